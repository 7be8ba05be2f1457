/*
 * Makes this program the user's handler for nivra links by writing a desktop entry and then asking
 * xdg-mime to make it the default. The wanted entry is built first and compared with the file on
 * disk; if they match, nothing is written and no command is run. The folder and the command runner
 * are fixed in the constructor, which fills in the real ones when none are given.
 */
#include "app_link_registration_linux.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLinkRegistration, "nivra.platform.links")

namespace {
// One argument of an Exec line: quoted, with the characters the desktop entry format
// reserves inside quotes escaped, then the backslashes doubled once more for the string
// level of the file (the format applies that level first when reading).
QString execArgument(const QString &path)
{
    // The reserved characters are escaped before the final doubling, because the doubling must
    // also cover the backslashes added here. A dollar sign becomes \$ and then \\$; a single
    // backslash ends up as four.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A lone percent sign would start a field code such as %u, so /opt/50%/nivra is written as
    // /opt/50%%/nivra.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

std::unique_ptr<AppLinkRegistration> AppLinkRegistration::createSystem()
{
    return std::make_unique<LinuxAppLinkRegistration>();
}

LinuxAppLinkRegistration::LinuxAppLinkRegistration(QString applicationsDir, Runner runner)
    : m_dir(std::move(applicationsDir))
    , m_runner(std::move(runner))
{
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (!m_runner) {
        m_runner = [](const QString &program, const QStringList &args) {
            const QString path = QStandardPaths::findExecutable(program);
            if (path.isEmpty()) {
                qCInfo(lcLinkRegistration) << program << "is not installed; the desktop entry alone is written";
                return;
            }
            QProcess::startDetached(path, args);
        };
    }
}

QByteArray LinuxAppLinkRegistration::desktopEntry(const QString &executable)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Nivra\n");
    text += QStringLiteral("Name[fa]=نیورا\n");
    // The %u stays outside the quotes, since field codes are not allowed inside a quoted argument;
    // the launcher puts the link there.
    text += QStringLiteral("Exec=") + execArgument(executable) + QStringLiteral(" %u\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("MimeType=x-scheme-handler/nivra;\n");
    return text.toUtf8();
}

bool LinuxAppLinkRegistration::ensureRegistered(const QString &executable)
{
    if (m_dir.isEmpty() || executable.isEmpty())
        return false;
    const QString path = QDir(m_dir).filePath(kDesktopFileName);
    const QByteArray wanted = desktopEntry(executable);
    QFile existing(path);
    // The whole file is compared byte for byte, so a moved program or any change to the template
    // causes a rewrite.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wanted)
        return true;
    existing.close();
    if (!QDir().mkpath(m_dir)) {
        qCWarning(lcLinkRegistration) << "cannot create the applications folder" << m_dir;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves the earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wanted) != wanted.size() || !file.commit()) {
        qCWarning(lcLinkRegistration) << "cannot write" << path << file.errorString();
        return false;
    }
    // Runs after the commit because xdg-mime refers to the entry by file name, not by path. The
    // runner reports nothing back, so the result returned below speaks for the entry file alone.
    m_runner(QStringLiteral("xdg-mime"), {QStringLiteral("default"), kDesktopFileName, QStringLiteral("x-scheme-handler/nivra")});
    qCInfo(lcLinkRegistration) << "registered the nivra scheme in" << path;
    return true;
}
