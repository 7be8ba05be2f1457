/*
 * Opens the file dialog with an image filter, run through FilePickGuard, and returns its answer.
 */
#include "playlist_cover_picker.h"

#include "platform/file_picker.h"
#include "presentation/navigation/back_handling.h"

#include <QQuickItem>
#include <QStringList>

QCoro::Task<std::optional<QString>> pickPlaylistCover(FilePicker *picker, QPointer<QQuickItem> context)
{
    const QString title = QStringLiteral("انتخاب کاور پلی‌لیست");
    const QStringList filters{QStringLiteral("تصاویر (*.bmp *.gif *.jpeg *.jpg *.png *.webp)")};
    // The picker is dereferenced here, so the caller must pass one that is not null.
    co_return co_await FilePickGuard::run(picker->pickFile(title, filters, context.data()));
}
