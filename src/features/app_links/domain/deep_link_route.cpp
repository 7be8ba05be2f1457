/*
 * Turns a URL into a typed route or a refusal with a reason. The scheme picks the grammar: https
 * links are judged by host, nivra links by the words in their path. Both work on the decoded
 * segments from pathSegments, and both share the user name pattern. Refusals go through one
 * helper, so a caller receives either a route or an empty result with the reason filled in.
 */
#include "deep_link_route.h"

#include <QRegularExpression>

namespace {

// Three to 32 ASCII letters, digits or underscores: "abc" passes, "ab" and "a-b" do not.
const QRegularExpression &userNamePattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{3,32}$"));
    return re;
}

// An optional sign and decimal digits, nothing else (no spaces, no hexadecimal).
std::optional<qint64> parseInteger(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // The pattern puts no limit on length, so the conversion can still overflow:
    // 9223372036854775808 is one above the qint64 maximum and gives nothing.
    if (!ok)
        return std::nullopt;
    return value;
}

// Returns the empty route so that a caller can set the reason and leave in one statement; `why`
// may be null.
std::optional<DeepLinkRoute> ignored(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

std::optional<DeepLinkRoute> parseHttps(const QUrl &link, const DeepLinkHosts &hosts, QString *why)
{
    const QString host = link.host().toLower();
    const QStringList segments = DeepLinkParser::pathSegments(link);
    // Lowered again because DeepLinkHosts can be filled directly, without fromBuild. The host
    // comparison relies on both sides being lower case.
    const QString site = hosts.siteHost.toLower();
    const QString shortHost = hosts.shortHost.toLower();

    // An empty setting must match nothing, or a link without a host would count as the site. Once
    // the site matches, the result is final and the short host is not tried.
    if (!site.isEmpty() && host == site) {
        // Further segments are ignored, so /watch/ABC/x opens room ABC. The word "watch" must be
        // in lower case.
        if (segments.size() >= 2 && segments.at(0) == QLatin1String("watch") && !segments.at(1).isEmpty())
            return DeepLinkRoute{QStringLiteral("watch"), 0, std::nullopt, segments.at(1)};
        return ignored(why, QStringLiteral("not a room link of the site"));
    }
    if (!shortHost.isEmpty() && (host == shortHost || host == QLatin1String("www.") + shortHost)) {
        // Dropping empty segments lets /some_name/ count as one name, although its trailing slash
        // yields an empty last segment.
        QStringList names;
        for (const QString &s : segments) {
            if (!s.isEmpty())
                names << s;
        }
        if (names.size() != 1)
            return ignored(why, QStringLiteral("not exactly one name"));
        const QString &name = names.constFirst();
        // The name is lowered only for this comparison, so "Admin" is refused too; the route keeps
        // the spelling of the link.
        if (DeepLinkParser::reservedNames().contains(name.toLower()))
            return ignored(why, QStringLiteral("a reserved name"));
        // The user name pattern would refuse a dot as well; testing it first gives the log a more
        // precise reason.
        if (name.contains(QLatin1Char('.')))
            return ignored(why, QStringLiteral("a file name"));
        if (!userNamePattern().match(name).hasMatch())
            return ignored(why, QStringLiteral("not a user name"));
        return DeepLinkRoute{QStringLiteral("user"), 0, std::nullopt, name};
    }
    return ignored(why, QStringLiteral("another host"));
}

std::optional<DeepLinkRoute> parseNivra(const QUrl &link, QString *why)
{
    // The host is not looked at: the type word stands in the path.
    const QStringList segments = DeepLinkParser::pathSegments(link);
    if (segments.size() < 2)
        return ignored(why, QStringLiteral("fewer than two path segments"));
    const QString &first = segments.at(0);
    const QString &second = segments.at(1);
    if (first == QLatin1String("watch")) {
        if (second.isEmpty())
            return ignored(why, QStringLiteral("no room code"));
        return DeepLinkRoute{QStringLiteral("watch"), 0, std::nullopt, second};
    }
    if (first == QLatin1String("user")) {
        if (second.isEmpty() || !userNamePattern().match(second).hasMatch())
            return ignored(why, QStringLiteral("not a user name"));
        return DeepLinkRoute{QStringLiteral("user"), 0, std::nullopt, second};
    }
    const std::optional<qint64> id = parseInteger(second);
    // A sign is allowed but the value must be above zero: "+7" gives 7, while "0" and "-3" are
    // refused.
    if (!id || *id <= 0)
        return ignored(why, QStringLiteral("no positive number"));
    DeepLinkRoute route{first, *id, std::nullopt, std::nullopt};
    // An unreadable third segment does not spoil the link: movie/42/abc still opens movie 42
    // without a subId. Unlike the main id, a subId may be zero or negative.
    if (segments.size() >= 3)
        route.subId = parseInteger(segments.at(2));
    return route;
}

} // namespace

QString DeepLinkRoute::toString() const
{
    // The slug wins over the number, since id is 0 on watch and user routes. Movie 42 with subId 3
    // reads DeepLinkRoute(movie/42/3).
    QString s = QStringLiteral("DeepLinkRoute(") + type + QLatin1Char('/') + (slug ? *slug : QString::number(id));
    if (subId)
        s += QLatin1Char('/') + QString::number(*subId);
    return s + QLatin1Char(')');
}

DeepLinkHosts DeepLinkHosts::fromBuild()
{
    return DeepLinkHosts{QString::fromUtf8(NIVRA_SITE_HOST).trimmed().toLower(),
                         QString::fromUtf8(NIVRA_SHORT_HOST).trimmed().toLower()};
}

std::optional<DeepLinkRoute> DeepLinkParser::parse(const QUrl &link, const DeepLinkHosts &hosts, QString *whyIgnored)
{
    if (!link.isValid())
        return ignored(whyIgnored, QStringLiteral("not a valid link"));
    const QString scheme = link.scheme().toLower();
    // Plain http has no branch and ends as "another scheme", even though looksLikeLink accepts it.
    if (scheme == QLatin1String("https"))
        return parseHttps(link, hosts, whyIgnored);
    if (scheme == QLatin1String("nivra"))
        return parseNivra(link, whyIgnored);
    return ignored(whyIgnored, QStringLiteral("another scheme"));
}

QStringList DeepLinkParser::pathSegments(const QUrl &link)
{
    // The encoded form keeps an escaped slash as %2F until the split is done: /watch/a%2Fb gives
    // "watch" and "a/b", not three segments.
    QString path = link.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Splitting an empty string would give one empty segment, so a link without a path returns an
    // empty list here.
    if (path.isEmpty())
        return {};
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString &s : segments)
        s = QUrl::fromPercentEncoding(s.toUtf8());
    return segments;
}

const QStringList &DeepLinkParser::reservedNames()
{
    // Entries must be in lower case, because parseHttps lowers the name before looking it up.
    static const QStringList names{
        QStringLiteral("admin"),          QStringLiteral("uploads"),           QStringLiteral("fonts"),
        QStringLiteral("woff"),           QStringLiteral("api.php"),           QStringLiteral("index.php"),
        QStringLiteral("profile.php"),    QStringLiteral("index.html"),        QStringLiteral("faq.html"),
        QStringLiteral("report.html"),    QStringLiteral("robots.txt"),        QStringLiteral("sitemap.xml"),
        QStringLiteral("site.webmanifest"), QStringLiteral("style.css"),       QStringLiteral("script.js"),
        QStringLiteral("watch"),          QStringLiteral("og-image.jpg"),      QStringLiteral("hero-reference.png"),
        QStringLiteral("phone-poster.jpg"),
    };
    return names;
}

bool DeepLinkParser::looksLikeLink(const QString &arg)
{
    static const QRegularExpression re(QStringLiteral("^(nivra|https?):"), QRegularExpression::CaseInsensitiveOption);
    return re.match(arg).hasMatch();
}

QString DeepLinkParser::forLog(const QUrl &link)
{
    return link.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
