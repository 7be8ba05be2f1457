/*
 * Carries one image pick from the tap to the cropped file. pickFromFiles sets m_picking and starts
 * the pick coroutine, which awaits the dialog and then either emits editorRequested or clears the
 * flag and emits dialogEnded. After editorRequested the flag stays set until editorEnded is
 * called, so that call is needed even when the editor gives no file. Once m_closed is set, neither
 * a late dialog result nor a late editor result has any effect.
 */
#include "avatar_picker_state.h"

#include "data/api/error_messages.h"
#include "foundation/detached.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"

#include <QFileInfo>

namespace {

const QString kDialogTitle = QStringLiteral("انتخاب تصویر آواتار");
const QString kPickAction = QStringLiteral("انتخاب تصویر");
const QString kNotFound = QStringLiteral("فایل پیدا نشد");

} // namespace

AvatarPickerState::AvatarPickerState(QObject *parent)
    : ScreenState(parent)
{
}

AvatarPickerState::AvatarPickerState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
}

AvatarPickerState::~AvatarPickerState() = default;

void AvatarPickerState::setPicking(bool picking)
{
    if (m_picking == picking)
        return;
    m_picking = picking;
    Q_EMIT pickingChanged();
}

void AvatarPickerState::pickFromCamera()
{
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("برای گرفتن عکس با دوربین، از اپ Camera ویندوز استفاده کنید و سپس عکس "
                                   "گرفته‌شده را از «انتخاب از فایل» بارگذاری کنید."),
                    3000);
}

void AvatarPickerState::pickFromFiles(QQuickItem *context)
{
    if (m_picking || m_closed)
        return;
    setPicking(true);
    runDetached(pick(QPointer<QQuickItem>(context)));
}

QCoro::Task<> AvatarPickerState::pick(QPointer<QQuickItem> context)
{
    // This object may be destroyed while the dialog is open, so self is tested before m_closed or
    // any other member is read after the await.
    QPointer<AvatarPickerState> self(this);
    std::optional<QString> path;
    QString failure;
    const QString title = kDialogTitle;
    const QStringList filters{FilePicker::imageFilter()};
    try {
        path = co_await FilePickGuard::run(screenContext().fileDialog()->pickFile(title, filters, context.data()));
    } catch (...) {
        failure = friendlyError(std::current_exception(), kPickAction);
    }
    if (!self || m_closed)
        co_return;
    AppToast *toast = screenContext().toast;
    // Null means nothing was thrown. A missing or empty path then shows no message and simply ends
    // the pick.
    if (!failure.isNull()) {
        if (toast)
            toast->error(failure);
    } else if (path && !path->isEmpty()) {
        if (QFileInfo(*path).isFile()) {
            // The editor decides; `picking` holds until it ends.
            Q_EMIT editorRequested(*path);
            co_return;
        }
        if (toast)
            toast->error(kNotFound);
    }
    setPicking(false);
    Q_EMIT dialogEnded();
}

void AvatarPickerState::editorEnded(const QString &file)
{
    if (m_closed)
        return;
    // Cleared for an empty file too, so the sheet can start another pick.
    setPicking(false);
    if (!file.isEmpty())
        Q_EMIT picked(file);
}
