/*
 * Runs a file dialog as a coroutine and turns its outcome into a value, so that callers handle a
 * choice, a cancel or a failure without exceptions.
 */
#include "reel_file_pick.h"

#include "data/api/error_messages.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"

#include <QQuickItem>

QCoro::Task<ReelFilePick> pickReelFile(FilePicker *picker, QString title, QStringList filters,
                                       QPointer<QQuickItem> context, QString action)
{
    ReelFilePick pick;
    try {
        pick.path = co_await FilePickGuard::run(picker->pickFile(title, filters, context.data()));
    } catch (...) {
        pick.failure = friendlyError(std::current_exception(), action);
    }
    co_return pick;
}

bool takeReelFilePick(const ReelFilePick &pick, QString *file, AppToast *toast)
{
    // Checked first, since a failed pick has no path either and would otherwise pass for a silent
    // cancel.
    if (!pick.failure.isEmpty()) {
        if (toast)
            toast->error(pick.failure);
        return false;
    }
    if (!pick.path || pick.path->isEmpty())
        return false;
    *file = *pick.path;
    return true;
}
