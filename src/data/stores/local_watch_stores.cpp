/*
 * Keeps three per-user records in Preferences, one JSON object per user and store: playback
 * positions, last-watched times and chosen links. init() loads one user into memory, and reads are
 * answered from that copy alone, so it has to run before get() can find that user's stored
 * entries. Writes go to memory and to the stored object together. Each store decides in
 * fromStored() what a stored member becomes in memory, while freezeOtherEpisodes() fills in many
 * missing entries with a single write.
 */
#include "local_watch_stores.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

#include <cmath>

QString watchEntryKey(qint64 userId, qint64 titleId, std::optional<qint64> episodeId)
{
    // The user id leads the key although each user has a separate object; storedOrCached() relies
    // on it to pick one user's entries out of the cache.
    return QStringLiteral("%1:%2:%3")
        .arg(userId)
        .arg(titleId)
        .arg(episodeId ? QString::number(*episodeId) : QStringLiteral("movie"));
}

namespace {

// An id that may arrive as an integer or as a text holding one.
std::optional<qint64> strictId(const QJsonValue &v)
{
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Truncate);
    if (v.isString()) {
        bool ok = false;
        // The whole trimmed text has to be an integer: " 42 " gives 42, while "42.5" or an empty
        // text gives no id.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

// ---- PerUserWatchStore ----

PerUserWatchStore::PerUserWatchStore(Preferences *prefs, QString keyPrefix)
    : m_prefs(prefs)
    , m_keyPrefix(std::move(keyPrefix))
{
}

QString PerUserWatchStore::storeKey(qint64 userId) const
{
    // The prefix keeps the stores apart within the same Preferences: the positions of user 17 lie
    // under "local_watch_pos_17", the links under "link_pref_17".
    return m_keyPrefix + QString::number(userId);
}

void PerUserWatchStore::init(qint64 userId)
{
    // A filled copy is kept as it is, so entries that other code has stored since then are not
    // seen by reads here.
    if (m_loadedUserId == userId && !m_cache.isEmpty())
        return;
    const StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, storeKey(userId));
    // A broken value reads as "nothing stored" for this user; the next write replaces it.
    m_cache.clear();
    for (auto it = stored.object.begin(); it != stored.object.end(); ++it) {
        if (auto v = fromStored(it.key(), it.value()))
            m_cache.insert(it.key(), *v);
    }
    m_loadedUserId = userId;
}

std::optional<QJsonValue> PerUserWatchStore::cached(qint64 userId, const QString &entryKey) const
{
    // The cache may also hold entries written for a user who is not loaded; this check keeps reads
    // from answering out of such a partial set.
    if (m_loadedUserId != userId)
        return std::nullopt;
    auto it = m_cache.constFind(entryKey);
    if (it == m_cache.cend())
        return std::nullopt;
    return *it;
}

QJsonObject PerUserWatchStore::storedOrCached(qint64 userId) const
{
    // The object is returned raw and not passed through fromStored(), so members that init() left
    // out of memory survive the next write.
    StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, storeKey(userId));
    if (!stored.broken)
        return stored.object;
    // The stored text is unreadable: keep what this process knows of the user rather than
    // failing every later write.
    QJsonObject fromMemory;
    // The colon ends the id, so the prefix "17:" does not take in "170:5:movie".
    const QString prefix = QString::number(userId) + QLatin1Char(':');
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it) {
        if (it.key().startsWith(prefix))
            fromMemory.insert(it.key(), it.value());
    }
    return fromMemory;
}

void PerUserWatchStore::writeEntry(qint64 userId, const QString &entryKey, const QJsonValue &value)
{
    // The loaded user is not checked here. An entry of another user stays hidden from cached() and
    // is cleared when init() next loads a user from the store.
    m_cache.insert(entryKey, value);
    QJsonObject object = storedOrCached(userId);
    object.insert(entryKey, value);
    StoreJson::writeObject(m_prefs, storeKey(userId), object);
}

// ---- LocalPositionStore ----

LocalPositionStore::LocalPositionStore(Preferences *prefs, Clock *clock)
    : PerUserWatchStore(prefs, QStringLiteral("local_watch_pos_"))
    , m_clock(clock)
{
}

std::optional<QJsonValue> LocalPositionStore::fromStored(const QString &entryKey, const QJsonValue &stored) const
{
    if (stored.isObject())
        return stored;
    qCWarning(lcStores) << "LocalPositionStore: entry" << entryKey << "is not an object - read as empty";
    // An empty object reads as position 0 and duration 0, which get() answers as no record.
    return QJsonValue(QJsonObject());
}

std::optional<LocalPositionRecord> LocalPositionStore::get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const
{
    const auto v = cached(userId, watchEntryKey(userId, titleId, episodeId));
    if (!v)
        return std::nullopt;
    const QJsonObject o = v->toObject();
    // A missing member, a text or a number outside the 64-bit range counts as 0, and a fraction is
    // cut off: 12.7 gives 12.
    auto readInt = [](const QJsonValue &x) -> qint64 {
        if (!x.isDouble())
            return 0;
        return JsonRead::integerFrom(x.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
    };
    LocalPositionRecord r{readInt(o.value(QStringLiteral("pos"))), readInt(o.value(QStringLiteral("dur")))};
    // One value above 0 is enough: position 0 with duration 5400 is still a record.
    if (r.pos <= 0 && r.dur <= 0)
        return std::nullopt;
    return r;
}

void LocalPositionStore::record(qint64 userId, qint64 titleId, std::optional<qint64> episodeId, qint64 positionSec, qint64 durationSec)
{
    QJsonObject value;
    value.insert(QStringLiteral("pos"), std::max<qint64>(0, positionSec));
    value.insert(QStringLiteral("dur"), std::max<qint64>(0, durationSec));
    value.insert(QStringLiteral("at"), m_clock->nowIsoUtc());
    writeEntry(userId, watchEntryKey(userId, titleId, episodeId), value);
}

// ---- LocalWatchTracker ----

LocalWatchTracker::LocalWatchTracker(Preferences *prefs, Clock *clock)
    : PerUserWatchStore(prefs, QStringLiteral("local_watched_at_"))
    , m_clock(clock)
{
}

std::optional<QJsonValue> LocalWatchTracker::fromStored(const QString &entryKey, const QJsonValue &stored) const
{
    // toString() in get() gives an empty text for anything but a string, so numbers and booleans
    // are turned into text at load time.
    if (stored.isString() || stored.isDouble() || stored.isBool())
        return QJsonValue(JsonRead::text(stored));
    qCWarning(lcStores) << "LocalWatchTracker: entry" << entryKey << "is not a text - read as absent";
    return std::nullopt;
}

std::optional<QString> LocalWatchTracker::get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const
{
    const auto v = cached(userId, watchEntryKey(userId, titleId, episodeId));
    if (!v)
        return std::nullopt;
    return v->toString();
}

void LocalWatchTracker::record(qint64 userId, qint64 titleId, std::optional<qint64> episodeId)
{
    // Replaces an existing time, unlike freezeOtherEpisodes(), which only fills gaps.
    writeEntry(userId, watchEntryKey(userId, titleId, episodeId), m_clock->nowIsoUtc());
}

void LocalWatchTracker::freezeOtherEpisodes(qint64 userId, qint64 seriesId, std::optional<qint64> currentEpisodeId,
                                            const QJsonArray &serverItems)
{
    QJsonObject series;
    bool found = false;
    for (const QJsonValue &item : serverItems) {
        const QJsonObject o = item.toObject();
        const QJsonValue isSeries = o.value(QStringLiteral("is_series"));
        // Only the number 1 marks a series; a text "1" or a boolean true does not. This also keeps
        // a movie with the same id from matching.
        if (!isSeries.isDouble() || isSeries.toDouble() != 1)
            continue;
        // An unreadable id is an empty optional and equals no series id.
        if (strictId(o.value(QStringLiteral("id"))) != seriesId)
            continue;
        series = o;
        found = true;
        break;
    }
    if (!found)
        return;
    const QJsonArray episodes = JsonRead::array(series.value(QStringLiteral("episodes")));
    if (episodes.isEmpty())
        return;

    // The server's times of the other episodes, by entry key.
    QList<QPair<QString, QString>> candidates;
    for (const QJsonValue &ev : episodes) {
        const QJsonObject ep = ev.toObject();
        const auto episodeId = strictId(ep.value(QStringLiteral("episode_id")));
        // Without a current episode, each episode with a readable id is considered.
        if (!episodeId || (currentEpisodeId && *episodeId == *currentEpisodeId))
            continue;
        // Episodes without a server time are passed over, so that no empty time is frozen and
        // later mistaken for a local one.
        const QString at = JsonRead::text(ep.value(QStringLiteral("last_watched_at")));
        if (at.isEmpty())
            continue;
        candidates.append({watchEntryKey(userId, seriesId, *episodeId), at});
    }

    bool changed = false;
    for (const auto &[key, at] : candidates) {
        // An existing local time wins over the server's, and of an episode listed twice the first
        // time counts.
        if (!m_cache.contains(key)) {
            m_cache.insert(key, at);
            changed = true;
        }
    }
    // When memory already has all candidates, the store is neither read nor written, which keeps
    // repeated calls cheap.
    if (!changed)
        return;

    // The store gets its own check on a fresh read, because it may hold entries that memory lacks;
    // their times stay as they are.
    QJsonObject stored = storedOrCached(userId);
    bool storedChanged = false;
    for (const auto &[key, at] : candidates) {
        if (!stored.contains(key)) {
            stored.insert(key, at);
            storedChanged = true;
        }
    }
    if (storedChanged)
        StoreJson::writeObject(m_prefs, storeKey(userId), stored);
}

// ---- LocalLinkPreference ----

LocalLinkPreference::LocalLinkPreference(Preferences *prefs)
    : PerUserWatchStore(prefs, QStringLiteral("link_pref_"))
{
}

std::optional<QJsonValue> LocalLinkPreference::fromStored(const QString &entryKey, const QJsonValue &stored) const
{
    // Numbers and booleans become text here for the same reason as in LocalWatchTracker: get()
    // reads the value with toString().
    if (stored.isString() || stored.isDouble() || stored.isBool())
        return QJsonValue(JsonRead::text(stored));
    qCWarning(lcStores) << "LocalLinkPreference: entry" << entryKey << "is not a text - read as absent";
    return std::nullopt;
}

std::optional<QString> LocalLinkPreference::get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const
{
    const auto v = cached(userId, watchEntryKey(userId, titleId, episodeId));
    if (!v)
        return std::nullopt;
    return v->toString();
}

void LocalLinkPreference::set(qint64 userId, qint64 titleId, std::optional<qint64> episodeId, const QString &url)
{
    // The link stored earlier therefore stays, and set() cannot be used to clear it.
    if (url.isEmpty())
        return;
    writeEntry(userId, watchEntryKey(userId, titleId, episodeId), url);
}
