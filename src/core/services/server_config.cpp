/*
 * Builds the addresses the API client uses from a server origin and an API folder. Both are
 * trimmed once, on construction, so the address methods can join parts with a single slash.
 */
#include "server_config.h"

#include <QProcessEnvironment>

namespace {
// With leading set, "/app/api//" becomes "app/api"; without it only the trailing slashes go.
QString trimSlashes(QString s, bool leading)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    while (leading && s.startsWith(QLatin1Char('/')))
        s.remove(0, 1);
    return s;
}
} // namespace

ServerConfig::ServerConfig(QString origin, QString apiFolder)
    : m_origin(trimSlashes(origin.trimmed(), false))
    , m_apiFolder(trimSlashes(apiFolder.trimmed(), true))
{
}

ServerConfig ServerConfig::fromEnvironment()
{
    QString origin = QString::fromUtf8(NIVRA_DEFAULT_SERVER_ORIGIN);
    const QString env = qEnvironmentVariable("NIVRA_SERVER_ORIGIN").trimmed();
    // A blank variable counts as unset.
    if (!env.isEmpty())
        origin = env;
    return ServerConfig(origin, QString::fromUtf8(NIVRA_API_FOLDER));
}

QString ServerConfig::apiFolderUrl() const
{
    return m_apiFolder.isEmpty() ? m_origin : m_origin + QLatin1Char('/') + m_apiFolder;
}

QString ServerConfig::apiUrl() const
{
    return apiFolderUrl() + QStringLiteral("/api.php");
}

QString ServerConfig::absoluteMediaUrl(const QString &path) const
{
    if (path.isEmpty())
        return path;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    // "/a.jpg" hangs off the origin, while "a.jpg" hangs off the API folder.
    if (path.startsWith(QLatin1Char('/')))
        return m_origin + path;
    return apiFolderUrl() + QLatin1Char('/') + path;
}
