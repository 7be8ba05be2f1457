/*
 * Turns the loosely typed argument of a route into a typed config, field by field. read() first
 * brings the argument to a map, then hands one key at a time to small helpers that check the
 * variant's type before converting it. A missing or ill-typed value therefore costs only its own
 * field, and the others are still filled. The film goes through readMovie(), which needs the
 * server config kept by the reader when the record comes as JSON.
 */
#include "player_route.h"

#include "data/playback/player_log.h"

#include "foundation/json_read.h"

#include <QJsonObject>

#include <exception>

namespace {

// Reads one value of the route map: absent and null are none; another type than the one
// asked for is the caller's mistake, logged and read as none.
std::optional<qint64> routeInt(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    // A double that integerFrom() gives no integer for breaks out to the warning below, so it ends
    // as none just as a string would.
    case QMetaType::Double: {
        // Numbers from QML arrive as doubles.
        if (const std::optional<qint64> whole = JsonRead::integerFrom(v.toDouble()))
            return whole;
        break;
    }
    default:
        break;
    }
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return std::nullopt;
}

std::optional<QString> routeText(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return std::nullopt;
}

// Only a real bool counts: the number 1 or the text "true" is logged and read as false. The caller
// cannot tell an absent flag from a false one.
bool routeFlag(const QVariantMap &map, const QString &key)
{
    const QVariant v = map.value(key);
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    qCWarning(lcPlayer) << "player route: ignoring" << key << "of type" << v.typeName();
    return false;
}

} // namespace

PlayerRouteReader::PlayerRouteReader(ServerConfig server)
    : m_server(std::move(server))
{
}

std::optional<Movie> PlayerRouteReader::readMovie(const QVariant &v) const
{
    // The exact type is tested first, since a ready Movie needs no parsing. An absent "movie" key
    // arrives as an invalid variant, matches none of the forms and gives none without a log line.
    if (v.metaType() == QMetaType::fromType<Movie>())
        return v.value<Movie>();
    QJsonObject json;
    if (v.typeId() == QMetaType::QJsonObject)
        json = v.toJsonObject();
    else if (v.typeId() == QMetaType::QVariantMap)
        json = QJsonObject::fromVariantMap(v.toMap());
    else
        return std::nullopt;
    // A record that fromJson() throws on loses only the movie; read() goes on with the remaining
    // keys.
    try {
        return Movie::fromJson(json, m_server);
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "player route: unreadable movie:" << QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

PlayerRouteConfig PlayerRouteReader::read(const QVariant &argument) const
{
    PlayerRouteConfig c;
    // With a bare Movie the other fields keep their defaults: no episode, no start position, not
    // offline.
    if (argument.metaType() == QMetaType::fromType<Movie>()) {
        c.movie = argument.value<Movie>();
        return c;
    }
    // The map stays empty when the argument is invalid or of another type, so the reads below find
    // nothing and the config comes out with its defaults.
    QVariantMap map;
    if (argument.typeId() == QMetaType::QVariantMap)
        map = argument.toMap();
    else if (argument.typeId() == QMetaType::QJsonObject)
        map = argument.toJsonObject().toVariantMap();
    else if (argument.isValid())
        qCWarning(lcPlayer) << "player route: an argument of type" << argument.typeName() << "is not a route argument";
    c.movie = readMovie(map.value(QStringLiteral("movie")));
    c.episodeId = routeInt(map, QStringLiteral("episode_id"));
    c.quality = routeText(map, QStringLiteral("quality"));
    c.startPositionMs = routeInt(map, QStringLiteral("start_position"));
    c.seasonNumber = routeInt(map, QStringLiteral("season_number"));
    c.episodeNumber = routeInt(map, QStringLiteral("episode_number"));
    c.episodeTitle = routeText(map, QStringLiteral("episode_title"));
    c.userSelectedLink = routeFlag(map, QStringLiteral("user_selected_link"));
    c.offline = routeFlag(map, QStringLiteral("offline"));
    // Here absent, null and ill-typed values collapse into 0, unlike the optional ids above, which
    // stay empty.
    c.offlineSeriesId = routeInt(map, QStringLiteral("offline_series_id")).value_or(0);
    c.offlineSeriesTitle = routeText(map, QStringLiteral("offline_series_title")).value_or(QString());
    c.offlineRowTitle = routeText(map, QStringLiteral("offline_row_title")).value_or(QString());
    c.offlineAskResume = routeFlag(map, QStringLiteral("offline_ask_resume"));
    return c;
}
