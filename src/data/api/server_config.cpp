/*
 * Holds the server's origin and API folder and builds endpoint and media URLs from them. Both
 * parts lose their outer blanks and surplus slashes on construction, so the builders can join them
 * with single slashes and no further checks.
 */
#include "server_config.h"

#include <QProcessEnvironment>

namespace {
// Trailing slashes always go, leading ones only on request: "/api/v1/" becomes "api/v1" for the
// folder. A string of slashes alone ends up empty.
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
    // A non-blank environment value replaces the built-in origin; a blank one counts as unset.
    const QString env = qEnvironmentVariable("NIVRA_SERVER_ORIGIN").trimmed();
    if (!env.isEmpty())
        origin = env;
    return ServerConfig(origin, QString::fromUtf8(NIVRA_API_FOLDER));
}

QString ServerConfig::apiFolderUrl() const
{
    // With no folder the separator is dropped too, or apiUrl would contain a double slash.
    return m_apiFolder.isEmpty() ? m_origin : m_origin + QLatin1Char('/') + m_apiFolder;
}

QString ServerConfig::apiUrl() const
{
    return apiFolderUrl() + QStringLiteral("/api.php");
}

QString ServerConfig::absoluteMediaUrl(const QString &path, AbsoluteTest test) const
{
    if (path.isEmpty())
        return path;
    const bool absolute = test == AbsoluteTest::HttpPrefix
        ? path.startsWith(QLatin1String("http"))
        : path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
    if (absolute)
        return path;
    // Built in one allocation: catalogue answers run this thousands of times per load.
    QString url;
    // A leading slash means relative to the origin, bypassing the API folder: with folder "api",
    // "/m/a.jpg" gives origin + "/m/a.jpg", while "m/a.jpg" gives origin + "/api/m/a.jpg".
    if (path.startsWith(QLatin1Char('/'))) {
        url.reserve(m_origin.size() + path.size());
        url.append(m_origin).append(path);
        return url;
    }
    // The extra 2 leaves room for the two joining slashes.
    url.reserve(m_origin.size() + m_apiFolder.size() + path.size() + 2);
    url.append(m_origin);
    if (!m_apiFolder.isEmpty())
        url.append(QLatin1Char('/')).append(m_apiFolder);
    url.append(QLatin1Char('/')).append(path);
    return url;
}
