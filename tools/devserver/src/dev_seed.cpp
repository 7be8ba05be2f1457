/*
 * Writes test data straight into the server's SQLite tables through one Database, and hands rooms
 * to WatchParty as objects instead of rows. Titles live twice in their row: as columns that the
 * queries here sort and filter by, and as a JSON record that is returned whole, so a change to one
 * copy may need the same change in the other. The add methods for users, titles and comments
 * return the new id, which later calls take as their argument. Both the database and the
 * WatchParty are held by reference and must outlive the seed.
 */
#include "dev_seed.h"

#include "api.h"
#include "database.h"
#include "sample_data.h"
#include "watch_party.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace devserver {

namespace {

// A query that finds no row yields an invalid QVariant, whose text is empty; that parses to a null
// document and so to an empty object. Text that is not valid JSON, or holds an array, ends the
// same way, so callers can look up keys without checking first.
QJsonObject parsedRecord(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Whole seconds, so rows written within the same second carry equal times and cannot be ordered by
// time alone. Rooms take their times from WatchParty in milliseconds instead.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

DevSeed::DevSeed(Database &db, WatchParty &watchParty)
    : m_db(db)
    , m_watchParty(watchParty)
{
}

// ---- Users ----------------------------------------------------------------------------------

qint64 DevSeed::addUser(const User &user)
{
    // The 16 bytes start uninitialised, and the next line must fill them all: 4 values of 32 bits
    // are exactly 16 bytes. Changing the size means changing that count too.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QString password = user.password.isEmpty() ? SampleData::samplePassword() : user.password;
    // The salt is stored beside the hash made with it, since the same hash can only be computed
    // again from the same salt. An empty display name falls back to the username.
    return m_db.insert(QStringLiteral("INSERT INTO users (username, display_name, contact, password_salt, password_hash, bio,"
                                      " is_verified, is_private, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {user.username, user.displayName.isEmpty() ? user.username : user.displayName,
                        user.username + QStringLiteral("@example.com"), salt, ApiHandler::hashPassword(password, salt), user.bio,
                        user.verified ? 1 : 0, user.isPrivate ? 1 : 0, nowSeconds()});
}

void DevSeed::setPrivate(qint64 userId, bool isPrivate)
{
    m_db.exec(QStringLiteral("UPDATE users SET is_private = ? WHERE id = ?"), {isPrivate ? 1 : 0, userId});
}

bool DevSeed::isPrivate(qint64 userId)
{
    // Here the query selects the flag itself, not a number of rows, hence the comparison with 1
    // rather than a test for more than 0.
    return m_db.count(QStringLiteral("SELECT is_private FROM users WHERE id = ?"), {userId}) == 1;
}

// ---- Follows --------------------------------------------------------------------------------

void DevSeed::addFollow(qint64 follower, qint64 following, bool pending)
{
    // OR REPLACE makes a row that clashes with a unique key take the old one's place, so the later
    // call decides status and time.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO follows (follower_id, following_id, status, created_at) VALUES (?, ?, ?, ?)"),
              {follower, following, pending ? QStringLiteral("pending") : QStringLiteral("accepted"), nowSeconds()});
}

int DevSeed::pendingFollowRequestsTo(qint64 userId)
{
    return int(m_db.count(QStringLiteral("SELECT COUNT(*) FROM follows WHERE following_id = ? AND status = 'pending'"), {userId}));
}

void DevSeed::clearPendingFollows()
{
    m_db.exec(QStringLiteral("DELETE FROM follows WHERE status = 'pending'"));
}

// ---- Titles ---------------------------------------------------------------------------------

qint64 DevSeed::addTitle(const Title &title)
{
    // COALESCE covers the empty table, where MAX is NULL: the first id is then 1. With 13 as the
    // highest id, the next title gets 14.
    const qint64 id = title.id > 0 ? title.id : m_db.count(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM titles"));
    QJsonObject record{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title.title},
        {QStringLiteral("is_series"), title.series ? 1 : 0},
        {QStringLiteral("is_anime"), title.anime ? 1 : 0},
        {QStringLiteral("is_trending"), title.trending ? 1 : 0},
        {QStringLiteral("rating"), title.rating},
        {QStringLiteral("views_count"), title.views},
    };
    if (!title.persianTitle.isEmpty())
        record.insert(QStringLiteral("persian_title"), title.persianTitle);
    // The record carries the year as text, 2020 becoming "2020", while the year column below gets
    // the number. Without a year the key is left out, but the column still stores 0.
    if (title.year > 0)
        record.insert(QStringLiteral("year"), QString::number(title.year));
    if (!title.genres.isEmpty())
        record.insert(QStringLiteral("genres"), QJsonArray::fromStringList(title.genres));
    // This runs last so that the caller's keys win over those made above. Apart from the search
    // names, the columns are filled from the struct's fields, so an overriding "rating" changes
    // the stored record but not the order BestRated gives.
    for (auto it = title.record.begin(); it != title.record.end(); ++it)
        record.insert(it.key(), it.value());

    // What the search matches: every name of the title, in lower case.
    QStringList names{title.title};
    // Both names are read from the merged record, so one given only through title.record is
    // searchable too. A value that is not a string reads as empty and is skipped.
    for (const QString &key : {QStringLiteral("persian_title"), QStringLiteral("original_title")}) {
        const QString name = record.value(key).toString();
        if (!name.isEmpty())
            names.append(name);
    }
    // The newest lists sort by the order of adding; 0 puts a title behind every sample title.
    const qint64 seq = title.newest ? m_db.count(QStringLiteral("SELECT COALESCE(MAX(added_seq), 0) + 1 FROM titles")) : 0;
    const qint64 updatedSeq = title.newest ? m_db.count(QStringLiteral("SELECT COALESCE(MAX(updated_seq), 0) + 1 FROM titles")) : 0;
    // Anime is tested before series: an anime series gets the kind "anime" and still has is_series
    // = 1, which is how seriesIds() finds it. The literal 0 in the values is is_new, so the list
    // binds 13 values for 14 columns.
    m_db.exec(QStringLiteral("INSERT INTO titles (id, kind, is_series, is_anime, year, views, rating, added_seq, updated_seq,"
                             " is_trending, is_new, search, genres, json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
              {id, title.anime ? QStringLiteral("anime") : (title.series ? QStringLiteral("series") : QStringLiteral("movie")),
               title.series ? 1 : 0, title.anime ? 1 : 0, title.year, title.views, title.rating, seq, updatedSeq,
               title.trending ? 1 : 0, names.join(QLatin1Char(' ')).toLower(), title.genres.join(QLatin1Char(',')), compact(record)});
    return id;
}

QJsonObject DevSeed::titleRecord(qint64 id)
{
    return parsedRecord(m_db.value(QStringLiteral("SELECT json FROM titles WHERE id = ?"), {id}));
}

// The id breaks ties between equal views or ratings, which keeps the order the same from run to
// run. A limit of 0 is passed on and gives an empty list; only a negative one leaves the LIMIT
// out.
QList<QJsonObject> DevSeed::titleRecords(Order order, int limit)
{
    QString sql = QStringLiteral("SELECT json FROM titles ORDER BY ");
    switch (order) {
    case Order::ById:
        sql += QStringLiteral("id");
        break;
    case Order::MostViewed:
        sql += QStringLiteral("views DESC, id");
        break;
    case Order::BestRated:
        sql += QStringLiteral("rating DESC, id");
        break;
    }
    QVariantList values;
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values.append(limit);
    }
    QList<QJsonObject> out;
    for (const QJsonValue &row : m_db.rows(sql, values))
        out.append(parsedRecord(row.toObject().value(QStringLiteral("json")).toVariant()));
    return out;
}

void DevSeed::setTrending(const QList<qint64> &ids)
{
    m_db.begin();
    // Clearing comes first, so only the ids given below end up flagged. Column and JSON change
    // together: trendingTitles() reads the column, titleRecord() the JSON. An id without a title
    // matches no row, and a repeated id has no further effect.
    m_db.exec(QStringLiteral("UPDATE titles SET is_trending = 0, json = json_set(json, '$.is_trending', 0) WHERE is_trending <> 0"));
    for (const qint64 id : ids)
        m_db.exec(QStringLiteral("UPDATE titles SET is_trending = 1, json = json_set(json, '$.is_trending', 1) WHERE id = ?"), {id});
    m_db.commit();
}

QList<qint64> DevSeed::trendingTitles()
{
    QList<qint64> out;
    for (const QJsonValue &row : m_db.rows(QStringLiteral("SELECT id FROM titles WHERE is_trending = 1 ORDER BY id")))
        out.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return out;
}

QList<qint64> DevSeed::seriesIds()
{
    QList<qint64> out;
    for (const QJsonValue &row : m_db.rows(QStringLiteral("SELECT id FROM titles WHERE is_series = 1 ORDER BY id")))
        out.append(row.toObject().value(QStringLiteral("id")).toInteger());
    return out;
}

// ---- Episodes -------------------------------------------------------------------------------

QList<DevSeed::Episode> DevSeed::episodesOf(qint64 titleId)
{
    QList<Episode> out;
    // The subquery counts links per episode, so an episode without links is still listed, with 0.
    // The id settles the order of episodes that share season and number.
    const QJsonArray rows = m_db.rows(QStringLiteral("SELECT e.id, e.season_number, e.episode_number,"
                                                     " (SELECT COUNT(*) FROM links l WHERE l.episode_id = e.id) AS links"
                                                     " FROM episodes e WHERE e.title_id = ? ORDER BY e.season_number, e.episode_number, e.id"),
                                      {titleId});
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        out.append(Episode{row.value(QStringLiteral("id")).toInteger(), titleId, row.value(QStringLiteral("season_number")).toInt(),
                           row.value(QStringLiteral("episode_number")).toInt(), row.value(QStringLiteral("links")).toInt()});
    }
    return out;
}

qint64 DevSeed::firstEpisodeOf(qint64 titleId)
{
    const QList<Episode> episodes = episodesOf(titleId);
    // First means the lowest season, then the lowest number in it, as episodesOf() sorts them, not
    // the lowest id.
    return episodes.isEmpty() ? 0 : episodes.first().id;
}

// ---- Comments -------------------------------------------------------------------------------

qint64 DevSeed::addComment(const Comment &comment)
{
    // A parentId of 0 is stored as NULL, not as 0, so a comment of its own refers to no parent
    // row.
    return m_db.insert(QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, rating, has_spoiler, is_pinned, created_at)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {comment.titleId, comment.userId, comment.parentId > 0 ? QVariant(comment.parentId) : QVariant(), comment.text,
                        comment.rating, comment.spoiler ? 1 : 0, comment.pinned ? 1 : 0,
                        comment.createdAt > 0 ? comment.createdAt : nowSeconds()});
}

// ---- Actors ---------------------------------------------------------------------------------

void DevSeed::setActorBio(qint64 actorId, const QString &bio)
{
    // The record is read, changed and written back whole, which keeps the actor's other keys. For
    // an unknown id the record starts empty and the UPDATE matches nothing, so no actor is
    // created.
    QJsonObject record = parsedRecord(m_db.value(QStringLiteral("SELECT json FROM actors WHERE id = ?"), {actorId}));
    record.insert(QStringLiteral("bio"), bio);
    m_db.exec(QStringLiteral("UPDATE actors SET json = ? WHERE id = ?"), {compact(record), actorId});
}

// ---- Favourites -----------------------------------------------------------------------------

void DevSeed::addFavorite(qint64 userId, qint64 titleId)
{
    // Where a unique key already holds the pair, OR IGNORE keeps the existing row with its first
    // created_at.
    m_db.exec(QStringLiteral("INSERT OR IGNORE INTO favorites (user_id, title_id, created_at) VALUES (?, ?, ?)"),
              {userId, titleId, nowSeconds()});
}

void DevSeed::removeFavorite(qint64 userId, qint64 titleId)
{
    m_db.exec(QStringLiteral("DELETE FROM favorites WHERE user_id = ? AND title_id = ?"), {userId, titleId});
}

bool DevSeed::isFavorite(qint64 userId, qint64 titleId)
{
    return m_db.count(QStringLiteral("SELECT COUNT(*) FROM favorites WHERE user_id = ? AND title_id = ?"), {userId, titleId}) > 0;
}

// ---- Watch status ---------------------------------------------------------------------------

void DevSeed::clearWatchStatus(qint64 userId)
{
    m_db.exec(QStringLiteral("DELETE FROM watch_status WHERE user_id = ?"), {userId});
}

// ---- Notifications --------------------------------------------------------------------------

void DevSeed::setNotificationsRead(qint64 userId, bool read)
{
    m_db.exec(QStringLiteral("UPDATE notifications SET is_read = ? WHERE user_id = ?"), {read ? 1 : 0, userId});
}

int DevSeed::unreadNotifications(qint64 userId)
{
    return int(m_db.count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0"), {userId}));
}

// ---- Watch-party rooms ----------------------------------------------------------------------

QString DevSeed::addRoom(const Room &room)
{
    WatchParty::Room r;
    r.code = room.code.isEmpty() ? m_watchParty.newCode() : room.code.toUpper();
    r.movieId = room.titleId;
    r.episodeId = room.episodeId;
    r.quality = room.quality;
    r.videoUrl = room.videoUrl;
    // The address is sought in steps: the link with the lowest id for the episode, or for the
    // title when there is no episode, then the title's own video_url. If neither exists it stays
    // empty.
    if (r.videoUrl.isEmpty()) {
        const bool episode = room.episodeId > 0;
        // A bound value cannot stand for a column name, so arg() puts in one of two fixed names
        // while the id itself is still bound.
        r.videoUrl = parsedRecord(m_db.value(QStringLiteral("SELECT json FROM links WHERE %1 = ? ORDER BY id LIMIT 1")
                                                 .arg(episode ? QStringLiteral("episode_id") : QStringLiteral("title_id")),
                                             {episode ? room.episodeId : room.titleId}))
                         .value(QStringLiteral("url"))
                         .toString();
        if (r.videoUrl.isEmpty())
            r.videoUrl = titleRecord(room.titleId).value(QStringLiteral("video_url")).toString();
        // A path such as "/media/a.mp4" becomes "{origin}/media/a.mp4". This applies only to an
        // address found here; one given by the caller is kept unchanged, unlike the subtitle
        // below, which gets the prefix in either case.
        if (r.videoUrl.startsWith(QLatin1Char('/')))
            r.videoUrl.prepend(QStringLiteral("{origin}"));
    }
    r.subtitleUrl = room.subtitleUrl;
    if (r.subtitleUrl.isEmpty() && room.titleSubtitle)
        r.subtitleUrl = titleRecord(room.titleId).value(QStringLiteral("subtitle_url")).toString();
    if (r.subtitleUrl.startsWith(QLatin1Char('/')))
        r.subtitleUrl.prepend(QStringLiteral("{origin}"));
    r.creatorId = room.hostId;
    // One clock reading serves the room, its position, its members and its messages, so their
    // times agree exactly.
    r.createdAtMs = m_watchParty.nowMs();
    r.positionAtMs = r.createdAtMs;
    r.position = room.position;
    r.playing = room.playing;
    // The host always comes first, and repeated guests are dropped while join order is kept: host
    // 1 with guests 2, 1, 2 gives the members 1, 2.
    QList<qint64> members{room.hostId};
    for (const qint64 guest : room.guests) {
        if (!members.contains(guest))
            members.append(guest);
    }
    for (const qint64 member : std::as_const(members))
        r.members.append(WatchParty::Member{member, r.createdAtMs, QStringLiteral("watching"), 0, 0});
    // Messages share one time, so their order rests on the list, and ids are drawn in that same
    // order.
    for (const auto &[sender, text] : room.chat)
        r.chat.append(WatchParty::Message{m_watchParty.nextMessageId(), sender, text, r.createdAtMs});
    return m_watchParty.addRoom(r).code;
}

} // namespace devserver
