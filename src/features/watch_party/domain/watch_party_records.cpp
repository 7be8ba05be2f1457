/*
 * Turns JSON into the watch party's records. Most fields pass through the strict readers below,
 * which are given the record's name and the key so that an error can say where it arose. A thrown
 * WatchPartyTypeError leaves fromJson and listFromJson alike, so the caller gets a complete result
 * or none. Join times, a title's qualities and its ratings are read more loosely.
 */
#include "watch_party_records.h"

#include "foundation/json_read.h"

#include <QRegularExpression>

namespace {

// The strict readers: absent or null gives the default; another JSON type throws.
[[noreturn]] void wrongType(const char *record, const QString &key, const char *expected)
{
    // Gives texts such as "room.id is not a string". As this never returns, the readers can use
    // the value right after their check.
    throw WatchPartyTypeError(QStringLiteral("%1.%2 is not %3").arg(QLatin1String(record), key, QLatin1String(expected)));
}

// The fallback stands in for an absent or null key, not for an empty string, which is returned as
// it is.
QString text(const QJsonObject &o, const char *record, const QString &key, const QString &fallback = {})
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        wrongType(record, key, "a string");
    return v.toString();
}

qint64 integer(const QJsonObject &o, const char *record, const QString &key, qint64 fallback)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    // A text such as "12" is not a JSON number and is refused, and so is a number for which
    // integerFrom has no value. Both end in the same error.
    const std::optional<qint64> n = v.isDouble() ? JsonRead::integerFrom(v.toDouble()) : std::nullopt;
    if (!n)
        wrongType(record, key, "an integer");
    return *n;
}

double real(const QJsonObject &o, const char *record, const QString &key, double fallback)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    // JSON has a single number type, so 12 and 12.5 both pass here.
    if (!v.isDouble())
        wrongType(record, key, "a number");
    return v.toDouble();
}

bool boolean(const QJsonObject &o, const char *record, const QString &key, bool fallback)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return fallback;
    // 0 and 1 are numbers in JSON, not booleans, so they throw.
    if (!v.isBool())
        wrongType(record, key, "a boolean");
    return v.toBool();
}

QJsonObject element(const QJsonValue &v, const char *record)
{
    // Checked first because toObject() would turn a non-object into an empty object, and the list
    // would gain a record made of defaults.
    if (!v.isObject())
        throw WatchPartyTypeError(QStringLiteral("an element of a %1 list is not an object").arg(QLatin1String(record)));
    return v.toObject();
}

} // namespace

// The text is stored as UTF-8, which text() relies on when it converts what() back.
WatchPartyTypeError::WatchPartyTypeError(const QString &what)
    : std::runtime_error(what.toStdString())
{
}

WatchPartyRoom WatchPartyRoom::fromJson(const QJsonObject &o)
{
    constexpr const char *r = "room";
    WatchPartyRoom room;
    room.id = text(o, r, QStringLiteral("id"));
    room.movieId = integer(o, r, QStringLiteral("movie_id"), 0);
    room.movieTitle = text(o, r, QStringLiteral("movie_title"));
    room.moviePoster = text(o, r, QStringLiteral("movie_poster"));
    room.movieIsSeries = boolean(o, r, QStringLiteral("movie_is_series"), false);
    room.quality = text(o, r, QStringLiteral("quality"));
    room.videoUrl = text(o, r, QStringLiteral("video_url"));
    room.subtitleUrl = text(o, r, QStringLiteral("subtitle_url"));
    room.creatorId = integer(o, r, QStringLiteral("creator_id"), 0);
    room.creatorName = text(o, r, QStringLiteral("creator_name"));
    // The defaults here and below repeat the initialisers of the struct. Change them together, or
    // a room read from JSON will differ from a default-built one.
    room.membersCount = integer(o, r, QStringLiteral("members_count"), 1);
    room.maxMembers = integer(o, r, QStringLiteral("max_members"), 6);
    room.status = text(o, r, QStringLiteral("status"), QStringLiteral("active"));
    room.currentPosition = real(o, r, QStringLiteral("current_position"), 0.0);
    room.isPlaying = boolean(o, r, QStringLiteral("is_playing"), false);
    room.deepLink = text(o, r, QStringLiteral("deep_link"));
    room.appLink = text(o, r, QStringLiteral("app_link"));
    room.createdAt = text(o, r, QStringLiteral("created_at"));
    return room;
}

WatchPartyRoom WatchPartyRoom::copyWith(const Changes &c) const
{
    // Starts from a full copy, so a field that Changes doesn't list is carried over. An optional
    // that holds an empty string counts as set: passing one for subtitleUrl clears the subtitle.
    WatchPartyRoom copy = *this;
    copy.creatorId = c.creatorId.value_or(creatorId);
    copy.currentPosition = c.currentPosition.value_or(currentPosition);
    copy.isPlaying = c.isPlaying.value_or(isPlaying);
    copy.membersCount = c.membersCount.value_or(membersCount);
    copy.quality = c.quality.value_or(quality);
    copy.subtitleUrl = c.subtitleUrl.value_or(subtitleUrl);
    copy.videoUrl = c.videoUrl.value_or(videoUrl);
    return copy;
}

WatchPartyMember WatchPartyMember::fromJson(const QJsonObject &o)
{
    constexpr const char *r = "member";
    WatchPartyMember member;
    member.userId = integer(o, r, QStringLiteral("user_id"), 0);
    member.username = text(o, r, QStringLiteral("username"));
    member.avatar = text(o, r, QStringLiteral("avatar"));
    member.status = text(o, r, QStringLiteral("status"), QStringLiteral("buffering"));
    member.isCreator = boolean(o, r, QStringLiteral("is_creator"), false);
    // Falls back to created_at when joined_at is absent or null; an empty joined_at is kept. The
    // value skips the strict text reader, so another JSON type does not throw WatchPartyTypeError
    // here.
    QJsonValue joined = o.value(QStringLiteral("joined_at"));
    if (joined.isUndefined() || joined.isNull())
        joined = o.value(QStringLiteral("created_at"));
    member.joinedAt = JsonRead::textOrJson(joined);
    return member;
}

QList<WatchPartyMember> WatchPartyMember::listFromJson(const QJsonArray &json)
{
    QList<WatchPartyMember> out;
    out.reserve(json.size());
    // Order and duplicates are kept. One bad element throws out of the loop, and the members read
    // so far are dropped with the list.
    for (const QJsonValue &v : json)
        out.append(fromJson(element(v, "member")));
    return out;
}

WatchPartyMember WatchPartyMember::copyWith(const Changes &c) const
{
    WatchPartyMember copy = *this;
    // The optional tells "not given" from false, so a copy can take the creator mark away.
    copy.isCreator = c.isCreator.value_or(isCreator);
    copy.status = c.status.value_or(status);
    return copy;
}

WatchPartyMessage WatchPartyMessage::fromJson(const QJsonObject &o)
{
    constexpr const char *r = "message";
    WatchPartyMessage m;
    m.id = integer(o, r, QStringLiteral("id"), 0);
    m.userId = integer(o, r, QStringLiteral("user_id"), 0);
    m.username = text(o, r, QStringLiteral("username"));
    m.message = text(o, r, QStringLiteral("message"));
    m.createdAt = text(o, r, QStringLiteral("created_at"));
    m.avatar = text(o, r, QStringLiteral("avatar"));
    return m;
}

QList<WatchPartyMessage> WatchPartyMessage::listFromJson(const QJsonArray &json)
{
    QList<WatchPartyMessage> out;
    out.reserve(json.size());
    // As with the members, the first unreadable message ends the reading of the whole list.
    for (const QJsonValue &v : json)
        out.append(fromJson(element(v, "message")));
    return out;
}

WatchPartyMovie WatchPartyMovie::fromJson(const QJsonObject &o)
{
    constexpr const char *r = "movie";
    WatchPartyMovie m;
    m.id = integer(o, r, QStringLiteral("id"), 0);
    m.title = text(o, r, QStringLiteral("title"));
    m.posterUrl = text(o, r, QStringLiteral("poster_url"));
    m.isSeries = boolean(o, r, QStringLiteral("is_series"), false);
    const QJsonValue qualities = o.value(QStringLiteral("qualities"));
    if (!qualities.isUndefined() && !qualities.isNull()) {
        // The container is checked strictly, its elements are not: a list is required, but an
        // entry need not be a string.
        if (!qualities.isArray())
            wrongType(r, QStringLiteral("qualities"), "a list");
        for (const QJsonValue &q : qualities.toArray())
            m.qualities.append(JsonRead::textOrJson(q));
    }
    m.rating = parseRating(o.value(QStringLiteral("rating")));
    // 0.0 is what parseRating gives when it finds no rating, so the second key is tried then, and
    // also for a genuine 0. With rating "N/A" and imdb_score "8.1", the result is 8.1.
    if (m.rating == 0.0)
        m.rating = parseRating(o.value(QStringLiteral("imdb_score")));
    return m;
}

QList<WatchPartyMovie> WatchPartyMovie::listFromJson(const QJsonArray &json)
{
    QList<WatchPartyMovie> out;
    out.reserve(json.size());
    for (const QJsonValue &v : json)
        out.append(fromJson(element(v, "movie")));
    return out;
}

double parseRating(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0.0;
    // Compiled once and shared by later calls.
    static const QRegularExpression run(QStringLiteral("[\\d.]+"));
    const QRegularExpressionMatch match = run.match(value.toString());
    if (!match.hasMatch())
        return 0.0;
    bool ok = false;
    // The run may still be no number: "Score 8.1 of 10" gives "8.1" and parses, while "1.2.3" is
    // taken whole, fails to parse and becomes 0.0.
    const double parsed = match.captured().toDouble(&ok);
    return ok ? parsed : 0.0;
}

QString statusName(WatchPartyUserStatus status)
{
    switch (status) {
    case WatchPartyUserStatus::Watching:
        return QStringLiteral("watching");
    case WatchPartyUserStatus::Paused:
        return QStringLiteral("paused");
    case WatchPartyUserStatus::Buffering:
        // Leaves the switch for the final return, which also answers a value outside the
        // enumerators. Without a default label the compiler can warn when a new status is missing
        // here.
        break;
    }
    return QStringLiteral("buffering");
}
