#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One parsed app link: a title or reel by number, a watch-party room by code, a user by name.
struct DeepLinkRoute
{
    // "watch", "user", or the first path word of a numeric link ("movie", "reel", any word).
    QString type;
    // The number of a numeric link; 0 for watch and user links.
    qint64 id = 0;
    // The third path segment of a numeric link, when it reads as an integer.
    std::optional<qint64> subId;
    // The room code of a watch link or the user name of a user link.
    std::optional<QString> slug;

    // "DeepLinkRoute(type/slug-or-id[/subId])"
    [[nodiscard]] QString toString() const;
    bool operator==(const DeepLinkRoute &other) const = default;
};
Q_DECLARE_METATYPE(DeepLinkRoute)

// The product's web hosts whose links open inside the app. The site host serves watch-party
// rooms; the short host (also under "www.") serves user names.
struct DeepLinkHosts
{
    QString siteHost;
    QString shortHost;

    // The build settings NIVRA_SITE_HOST and NIVRA_SHORT_HOST.
    static DeepLinkHosts fromBuild();
};

// The grammar of app links. Pure: no state, no logging (the caller logs what it ignores).
class DeepLinkParser
{
public:
    // The route of `link`, or nothing when the link is not one of ours. `whyIgnored` (optional)
    // receives a short reason for the log when nothing is returned.
    static std::optional<DeepLinkRoute> parse(const QUrl &link, const DeepLinkHosts &hosts,
                                              QString *whyIgnored = nullptr);

    // The path segments of `link`: split on "/" before percent-decoding (an encoded "/" stays
    // inside its segment), the leading "/" dropped, a trailing "/" giving an empty last segment.
    static QStringList pathSegments(const QUrl &link);

    // Names on the short host that belong to the site's own files and pages, never to a user.
    static const QStringList &reservedNames();

    // True when `arg` (a command-line argument) is a link the system may hand over: it starts
    // with "nivra:", "https:" or "http:" in any case. Options, file paths and other words are
    // not links; an http link counts so that its refusal shows in the log.
    static bool looksLikeLink(const QString &arg);

    // "scheme://host/path" without query, fragment or user info, for log lines.
    static QString forLog(const QUrl &link);
};
