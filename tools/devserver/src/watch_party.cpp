/*
 * Keeps watch-party rooms and realtime tokens in memory, and turns rooms, members and chat
 * messages into the JSON that clients receive. Rooms are found by their code and store only ids;
 * names, pictures and titles are read from the database each time JSON is built. A room's playback
 * position is stored with the moment it was set and worked out on demand. For realtime access, a
 * token is first resolved to a user, and that user is then checked against a channel name, which
 * for room and chat channels depends on current membership.
 */
#include "watch_party.h"

#include "database.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace devserver {

namespace {

// A missing row or malformed text gives an empty object, so callers read empty texts and zeros
// instead of having to handle an error.
QJsonObject parsed(const QVariant &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

[[maybe_unused]] QJsonObject parsed(const QJsonValue &v)
{
    return QJsonDocument::fromJson(v.toString().toUtf8()).object();
}

} // namespace

// The pointer leads into the room's own member list, so use it before that list changes. Null
// means the user is not in the room.
const WatchParty::Member *WatchParty::Room::member(qint64 userId) const
{
    for (const Member &m : members) {
        if (m.userId == userId)
            return &m;
    }
    return nullptr;
}

WatchParty::WatchParty(Database &db)
    : m_db(db)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
#ifdef NIVRA_DEVSERVER_SITE_HOST
    m_webHost = QStringLiteral("https://") + QStringLiteral(NIVRA_DEVSERVER_SITE_HOST);
#else
    m_webHost = QStringLiteral("https://nivra.app");
#endif
}

// Gives the stored room itself, not a copy, so edits through the pointer take effect. Look it up
// again after rooms are added or removed.
WatchParty::Room *WatchParty::room(const QString &code)
{
    const auto it = m_rooms.find(code);
    return it == m_rooms.end() ? nullptr : &it.value();
}

QString WatchParty::newCode()
{
    // No 0/O or 1/I: codes are read aloud and typed by hand.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    // Draws again until the code is unused. Six places of 32 characters give about 1.07 billion
    // codes, so a repeat is rare. The code is not reserved here; it counts as taken only once a
    // room is stored under it.
    for (;;) {
        QString code;
        for (int i = 0; i < 6; ++i)
            code.append(alphabet.at(int(QRandomGenerator::global()->bounded(alphabet.size()))));
        if (!m_rooms.contains(code))
            return code;
    }
}

WatchParty::Room &WatchParty::addRoom(Room room)
{
    // Copied out first because the room is moved in the same call, which could leave its own code
    // empty before the key is read. A room already stored under this code would be replaced.
    const QString code = room.code;
    return m_rooms.insert(code, std::move(room)).value();
}

// Hands the room to the longest-present member other than the current host, whether or not that
// host is still in the list. Join times of 5,900 ms and 5,200 ms both count as second 5, so the
// one listed first wins. With nobody else present, the host stays as it is.
void WatchParty::passHost(Room &room)
{
    const Member *next = nullptr;
    for (const Member &m : room.members) {
        if (m.userId == room.creatorId)
            continue;
        // The clients compare join times as "YYYY-MM-DD HH:MM:SS" texts: whole seconds, ties in
        // list order. The same rule here, so that every side names the same host.
        if (!next || m.joinedAtMs / 1000 < next->joinedAtMs / 1000)
            next = &m;
    }
    if (next)
        room.creatorId = next->userId;
}

double WatchParty::currentPosition(const Room &room) const
{
    if (!room.playing)
        return room.position;
    // A playing room's position grows with the clock: 60.0 set at 10,000 ms reads 62.5 at 12,500
    // ms. So whoever changes the position or the playing state must renew positionAtMs too. A
    // clock that steps back counts as no time passed.
    return room.position + double(qMax<qint64>(0, nowMs() - room.positionAtMs)) / 1000.0;
}

bool WatchParty::isMember(const QString &code, qint64 userId) const
{
    const auto it = m_rooms.constFind(code);
    // Being listed is not enough: a room whose status is anything but "active" has no members for
    // this check.
    return it != m_rooms.constEnd() && it->status == QLatin1String("active") && it->member(userId);
}

void WatchParty::publish(const QString &channel, const QJsonObject &data) const
{
    // Without a publisher set, the event is dropped silently.
    if (m_publish)
        m_publish(channel, data);
}

QString WatchParty::dateTime(qint64 ms)
{
    // Local time cut to whole seconds, the precision that passHost compares by.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QJsonObject WatchParty::roomJson(const Room &room)
{
    const QJsonObject title = parsed(m_db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {room.movieId}));
    const QJsonObject creator = m_db.row(QStringLiteral("SELECT username, display_name FROM users WHERE id = ?"), {room.creatorId});
    const QString display = creator.value(QStringLiteral("display_name")).toString();
    QJsonObject o{
        {QStringLiteral("id"), room.code},
        {QStringLiteral("movie_id"), room.movieId},
        {QStringLiteral("movie_title"), title.value(QStringLiteral("title")).toString()},
        {QStringLiteral("movie_poster"), title.value(QStringLiteral("poster_url")).toString()},
        {QStringLiteral("movie_is_series"), title.value(QStringLiteral("is_series")).toInt() == 1},
        {QStringLiteral("quality"), room.quality},
        {QStringLiteral("video_url"), room.videoUrl},
        {QStringLiteral("subtitle_url"), room.subtitleUrl},
        {QStringLiteral("creator_id"), room.creatorId},
        {QStringLiteral("creator_name"), display.isEmpty() ? creator.value(QStringLiteral("username")).toString() : display},
        {QStringLiteral("members_count"), int(room.members.size())},
        {QStringLiteral("max_members"), kMaxMembers},
        {QStringLiteral("status"), room.status},
        {QStringLiteral("current_position"), currentPosition(room)},
        {QStringLiteral("is_playing"), room.playing},
        {QStringLiteral("deep_link"), m_webHost + QStringLiteral("/watch/") + room.code},
        {QStringLiteral("app_link"), QStringLiteral("nivra://watch/") + room.code},
        {QStringLiteral("created_at"), dateTime(room.createdAtMs)},
    };
    // The episode keys are absent for a film, not zero or empty.
    if (room.episodeId > 0) {
        const QJsonObject ep = parsed(m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {room.episodeId}));
        o.insert(QStringLiteral("episode_id"), room.episodeId);
        o.insert(QStringLiteral("season_number"), ep.value(QStringLiteral("season_number")).toInt());
        // Falls back to "number" when "episode_number" is missing or is not a whole number, and to
        // 0 when neither can be read.
        o.insert(QStringLiteral("episode_number"), ep.value(QStringLiteral("episode_number")).toInt(ep.value(QStringLiteral("number")).toInt()));
        o.insert(QStringLiteral("episode_title"), ep.value(QStringLiteral("title")).toString());
    }
    return o;
}

QJsonObject WatchParty::memberJson(const Room &room, const Member &member)
{
    const QJsonObject u = m_db.row(QStringLiteral("SELECT username, display_name, avatar FROM users WHERE id = ?"), {member.userId});
    const QString display = u.value(QStringLiteral("display_name")).toString();
    // The "username" key carries the display name when there is one. Host status is compared at
    // this moment, so a member's earlier JSON is out of date after passHost.
    return QJsonObject{
        {QStringLiteral("user_id"), member.userId},
        {QStringLiteral("username"), display.isEmpty() ? u.value(QStringLiteral("username")).toString() : display},
        {QStringLiteral("avatar"), u.value(QStringLiteral("avatar")).toString()},
        {QStringLiteral("status"), member.status},
        {QStringLiteral("is_creator"), member.userId == room.creatorId},
        {QStringLiteral("joined_at"), dateTime(member.joinedAtMs)},
    };
}

QJsonObject WatchParty::messageJson(const Message &message)
{
    const QJsonObject u = m_db.row(QStringLiteral("SELECT username, display_name, avatar FROM users WHERE id = ?"), {message.userId});
    const QString display = u.value(QStringLiteral("display_name")).toString();
    return QJsonObject{
        {QStringLiteral("id"), message.id},
        {QStringLiteral("user_id"), message.userId},
        {QStringLiteral("username"), display.isEmpty() ? u.value(QStringLiteral("username")).toString() : display},
        {QStringLiteral("message"), message.text},
        {QStringLiteral("created_at"), dateTime(message.createdAtMs)},
        {QStringLiteral("avatar"), u.value(QStringLiteral("avatar")).toString()},
    };
}

QJsonObject WatchParty::roomAndMembers(const Room &room)
{
    QJsonArray members;
    // Keeps the room's list order, which decides between members who joined in the same second.
    for (const Member &m : room.members)
        members.append(memberJson(room, m));
    return QJsonObject{{QStringLiteral("room"), roomJson(room)}, {QStringLiteral("members"), members}};
}

QString WatchParty::issueToken(qint64 userId)
{
    // The bytes start uninitialized and are filled as 32-bit words, so the size must stay a
    // multiple of 4. Here 24 bytes make 6 words and 48 hex digits after the prefix.
    QByteArray raw(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QString token = QStringLiteral("rt.") + QString::fromLatin1(raw.toHex());
    m_tokens.insert(token, Token{userId, nowMs() + m_tokenLifetimeMs});
    return token;
}

WatchParty::TokenCheck WatchParty::checkToken(const QString &token, qint64 *userId) const
{
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.constEnd())
        return TokenCheck::Unknown;
    // The user is reported for an expired token as well, so callers must go by the result, not by
    // the id being set. An unknown token leaves it untouched. The exact moment of expiry already
    // counts as expired.
    if (userId)
        *userId = it->userId;
    return nowMs() >= it->expiresAtMs ? TokenCheck::Expired : TokenCheck::Valid;
}

// Gives 0 when the user may use the channel, 102 when the name has no usable prefix or an unknown
// one, and 103 when the prefix is known but the channel is not this user's. For user 7,
// "watch_party_personal:7" gives 0 and "watch_party_personal:8" gives 103.
int WatchParty::channelRefusal(const QString &channel, qint64 userId) const
{
    const qsizetype colon = channel.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return 102;
    const QString space = channel.left(colon);
    const QString rest = channel.mid(colon + 1);
    if (space == QLatin1String("watch_party_personal"))
        return rest == QString::number(userId) ? 0 : 103;
    // Both channels of a room follow isMember, so leaving the room or its ceasing to be active
    // turns 0 into 103 at the next check.
    if (space == QLatin1String("watch_party_room") || space == QLatin1String("watch_party_chat"))
        return isMember(rest, userId) ? 0 : 103;
    return 102;
}

} // namespace devserver
