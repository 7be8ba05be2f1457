#pragma once

#include <QString>
#include <QUrl>

// Where the product's server lives. The origin and the API folder are build settings; the
// environment variable NIVRA_SERVER_ORIGIN overrides the origin at run time.
class ServerConfig
{
public:
    ServerConfig(QString origin, QString apiFolder);
    // The build settings, with NIVRA_SERVER_ORIGIN applied.
    static ServerConfig fromEnvironment();

    // Scheme and host (and port), no trailing "/".
    [[nodiscard]] QString origin() const { return m_origin; }
    [[nodiscard]] QString apiFolder() const { return m_apiFolder; }
    // origin + "/" + folder
    [[nodiscard]] QString apiFolderUrl() const;
    // origin + "/" + folder + "/api.php"
    [[nodiscard]] QString apiUrl() const;

    // How a path is recognised as an address already. Records of the catalogue and the signed-in
    // user's avatar test the two web schemes; some of the profile and playlist screens take any
    // path that starts with "http" as one, so there "httpfoo.jpg" is kept as it is too.
    enum class AbsoluteTest { WebScheme, HttpPrefix };

    // The media-path rule: empty stays empty; an address (see AbsoluteTest) stays unchanged; a
    // path starting with "/" goes after the origin; anything else after the API folder and "/".
    [[nodiscard]] QString absoluteMediaUrl(const QString &path, AbsoluteTest test = AbsoluteTest::WebScheme) const;

private:
    QString m_origin;
    QString m_apiFolder;
};
