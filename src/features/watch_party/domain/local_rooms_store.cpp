#include "local_rooms_store.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"

#include <QJsonDocument>

#include <algorithm>

namespace {

// Numbers of the stored list: a JSON number cut toward zero; anything else (a number written
// as text included) is 0.
qint64 storedInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
}

QString storedText(const QJsonValue &v)
{
    return JsonRead::text(v);
}

// A time of the list; a text without a zone is the device's local time.
std::optional<qint64> storedTimeMs(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

} // namespace

QJsonObject LocalRoomRecord::toJson() const
{
    QJsonObject o{
        {QStringLiteral("title"), title},
        {QStringLiteral("poster"), poster},
        {QStringLiteral("movie_id"), movieId},
        {QStringLiteral("is_series"), isSeries},
        {QStringLiteral("created_at"), createdAt},
    };
    if (!lastActiveAt.isEmpty())
        o.insert(QStringLiteral("last_active_at"), lastActiveAt);
    if (seasonNumber > 0)
        o.insert(QStringLiteral("season_number"), seasonNumber);
    if (episodeNumber > 0)
        o.insert(QStringLiteral("episode_number"), episodeNumber);
    if (!episodeTitle.isEmpty())
        o.insert(QStringLiteral("episode_title"), episodeTitle);
    return o;
}

LocalRoomRecord LocalRoomRecord::fromJson(const QString &roomId, const QJsonValue &json)
{
    LocalRoomRecord r;
    r.roomId = roomId;
    if (!json.isObject())
        return r;
    const QJsonObject o = json.toObject();
    r.title = storedText(o.value(QStringLiteral("title")));
    r.poster = storedText(o.value(QStringLiteral("poster")));
    r.movieId = storedInteger(o.value(QStringLiteral("movie_id")));
    const QJsonValue series = o.value(QStringLiteral("is_series"));
    r.isSeries = series == QJsonValue(true) || (series.isDouble() && series.toDouble() == 1.0);
    r.createdAt = storedText(o.value(QStringLiteral("created_at")));
    r.lastActiveAt = storedText(o.value(QStringLiteral("last_active_at")));
    r.seasonNumber = storedInteger(o.value(QStringLiteral("season_number")));
    r.episodeNumber = storedInteger(o.value(QStringLiteral("episode_number")));
    r.episodeTitle = storedText(o.value(QStringLiteral("episode_title")));
    return r;
}

LocalRoomsStore::LocalRoomsStore(Preferences *prefs, Clock *clock)
    : m_prefs(prefs)
    , m_clock(clock)
{
}

QString LocalRoomsStore::keyFor(qint64 userId)
{
    return QStringLiteral("wp_my_rooms_") + QString::number(userId);
}

qint64 LocalRoomsStore::nowMs() const
{
    return (m_clock ? m_clock : Clock::system())->nowMs();
}

bool LocalRoomsStore::load(qint64 userId)
{
    const QString stored = m_prefs ? m_prefs->string(keyFor(userId), QStringLiteral("{}")) : QStringLiteral("{}");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    m_cache.clear();
    for (auto it = object.begin(); it != object.end(); ++it)
        m_cache.append(LocalRoomRecord::fromJson(it.key(), it.value()));
    m_userId = userId;
    return true;
}

void LocalRoomsStore::init(qint64 userId)
{
    if (m_userId == userId && !m_cache.isEmpty())
        return;
    load(userId);
}

QList<LocalRoomRecord> LocalRoomsStore::getAll(qint64 userId) const
{
    if (m_userId != userId)
        return {};
    QList<LocalRoomRecord> out = m_cache;
    std::stable_sort(out.begin(), out.end(),
                     [](const LocalRoomRecord &a, const LocalRoomRecord &b) { return a.createdAt > b.createdAt; });
    return out;
}

QList<LocalRoomRecord> LocalRoomsStore::staleRecords(qint64 userId) const
{
    if (m_userId != userId)
        return {};
    const qint64 now = nowMs();
    QList<LocalRoomRecord> out;
    for (const LocalRoomRecord &r : m_cache) {
        const std::optional<qint64> last = storedTimeMs(r.lastActiveAt.isEmpty() ? r.createdAt : r.lastActiveAt);
        if (last && now - *last > kStaleAfterMs)
            out.append(r);
    }
    return out;
}

qsizetype LocalRoomsStore::indexOf(const QString &roomId) const
{
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache.at(i).roomId == roomId)
            return i;
    }
    return -1;
}

void LocalRoomsStore::putInCache(const LocalRoomRecord &record)
{
    const qsizetype at = indexOf(record.roomId);
    if (at >= 0)
        m_cache[at] = record;
    else
        m_cache.append(record);
}

void LocalRoomsStore::add(qint64 userId, const LocalRoomRecord &record)
{
    // Another user's list is read first, so that the lobby still shows (and closes when
    // stale) that user's other rooms; an unreadable list starts empty.
    if (m_userId != userId && !load(userId)) {
        m_cache.clear();
        m_userId = userId;
    }
    putInCache(record);
    writeEntry(userId, record.roomId, record);
}

void LocalRoomsStore::touch(qint64 userId, const QString &roomId)
{
    const qsizetype at = indexOf(roomId);
    if (at < 0)
        return;
    LocalRoomRecord record = m_cache.at(at);
    record.lastActiveAt = isoUtc(QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC));
    m_cache[at] = record;
    writeEntry(userId, roomId, record);
}

void LocalRoomsStore::updateEpisode(qint64 userId, const QString &roomId, qint64 seasonNumber, qint64 episodeNumber,
                                    const QString &episodeTitle)
{
    const qsizetype at = indexOf(roomId);
    if (at < 0)
        return;
    LocalRoomRecord record = m_cache.at(at);
    if (record.seasonNumber == seasonNumber && record.episodeNumber == episodeNumber && record.episodeTitle == episodeTitle)
        return;
    record.seasonNumber = seasonNumber;
    record.episodeNumber = episodeNumber;
    record.episodeTitle = episodeTitle;
    m_cache[at] = record;
    writeEntry(userId, roomId, record);
}

void LocalRoomsStore::remove(qint64 userId, const QString &roomId)
{
    const qsizetype at = indexOf(roomId);
    if (at >= 0)
        m_cache.removeAt(at);
    writeEntry(userId, roomId, std::nullopt);
}

void LocalRoomsStore::writeEntry(qint64 userId, const QString &roomId, const std::optional<LocalRoomRecord> &record)
{
    if (!m_prefs)
        return;
    const QString key = keyFor(userId);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(m_prefs->string(key, QStringLiteral("{}")).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return; // never overwrite a list that could not be read
    QJsonObject object = doc.object();
    if (record)
        object.insert(roomId, record->toJson());
    else
        object.remove(roomId);
    m_prefs->setString(key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}
