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

    // The media-path rule: empty stays empty; "http://" and "https://" stay unchanged; a path
    // starting with "/" goes after the origin; anything else after the API folder and "/".
    [[nodiscard]] QString absoluteMediaUrl(const QString &path) const;

private:
    QString m_origin;
    QString m_apiFolder;
};
