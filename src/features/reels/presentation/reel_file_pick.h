#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class AppToast;
class FilePicker;
class QQuickItem;

// A file chosen in the system dialog for a reel screen: its path (none when the user cancelled),
// or, when the dialog failed, the failure's text for the user, phrased for `action`.
struct ReelFilePick
{
    std::optional<QString> path;
    QString failure;
};

// Opens `picker`'s dialog through FilePickGuard (one dialog at a time, the shell's back held
// meanwhile).
QCoro::Task<ReelFilePick> pickReelFile(FilePicker *picker, QString title, QStringList filters,
                                       QPointer<QQuickItem> context, QString action);

// Applies a pick to `file`: a chosen path replaces it (true); a failure shows as an error toast
// (when there is one); a cancel changes nothing.
bool takeReelFilePick(const ReelFilePick &pick, QString *file, AppToast *toast);
