/*
 * Registers the nivra URL scheme in the current user's registry classes through QSettings. Each
 * value is compared before it is written, so a start with nothing to change leaves the registry
 * alone and logs nothing. Success is judged once, after all the values have been flushed.
 */
#include "app_link_registration.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSettings>

Q_LOGGING_CATEGORY(lcLinkRegistration, "nivra.platform.links")

namespace {
// The per-user class of the "nivra" URL scheme: Windows reads HKCU\Software\Classes before
// the machine-wide classes, and writing there needs no administrator rights.
class WindowsAppLinkRegistration : public AppLinkRegistration
{
public:
    bool ensureRegistered(const QString &executable) override
    {
        if (executable.isEmpty())
            return false;
        const QString exe = QDir::toNativeSeparators(executable);
        // The quotes keep a path with spaces in one piece, and Windows replaces %1 with the link:
        // "C:\Program Files\Nivra\nivra.exe" "%1".
        const QString command = QLatin1Char('"') + exe + QStringLiteral("\" \"%1\"");
        const QString icon = QLatin1Char('"') + exe + QStringLiteral("\",0");
        QSettings reg(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\nivra"), QSettings::NativeFormat);
        bool changed = false;
        auto put = [&reg, &changed](const QString &key, const QString &value) {
            // An absent value reads as an empty string, so the contains() check is needed to
            // create a value whose wanted text is empty.
            if (reg.value(key).toString() != value || !reg.contains(key)) {
                reg.setValue(key, value);
                changed = true;
            }
        };
        // QSettings uses the name Default for a key's unnamed value, and slashes in the names
        // below lead into subkeys.
        put(QStringLiteral("Default"), QStringLiteral("URL:Nivra"));
        put(QStringLiteral("URL Protocol"), QString());
        put(QStringLiteral("DefaultIcon/Default"), icon);
        put(QStringLiteral("shell/open/command/Default"), command);
        reg.sync();
        if (reg.status() != QSettings::NoError) {
            qCWarning(lcLinkRegistration) << "cannot write the nivra scheme to the registry";
            return false;
        }
        if (changed)
            qCInfo(lcLinkRegistration) << "registered the nivra scheme for" << exe;
        return true;
    }
};
} // namespace

std::unique_ptr<AppLinkRegistration> AppLinkRegistration::createSystem()
{
    return std::make_unique<WindowsAppLinkRegistration>();
}
