/*
 * Keeps two per-reel maps in the preferences, each with a copy in memory: the user's own edits and
 * the watch totals. Both save in the same way: read the stored object again, change the entry of
 * one reel, write the whole object back. The edit store loads itself on first use and lays its
 * entries over reel lists. The watch-time store waits for init() to load, yet it can count before
 * that, because adding starts from the stored totals and not from memory.
 */
#include "reel_stores.h"

#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

#include <algorithm>
#include <limits>

// ---- ReelEditStore ----

ReelEditStore::ReelEditStore(Preferences *prefs)
    : m_prefs(prefs)
{
}

// Builds the map from the stored object. An entry of the wrong type is skipped with a warning but
// stays in the preferences until a write replaces or removes it.
QHash<QString, QJsonObject> ReelEditStore::readStored() const
{
    QHash<QString, QJsonObject> out;
    const StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey));
    for (auto it = stored.object.begin(); it != stored.object.end(); ++it) {
        if (it.value().isObject())
            out.insert(it.key(), it.value().toObject());
        else
            qCWarning(lcStores) << "ReelEditStore: edit of reel" << it.key() << "is not an object - read as absent";
    }
    return out;
}

void ReelEditStore::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before the read, so the preferences are read into memory once, whatever that read gives.
    m_loaded = true;
    m_map = readStored();
}

std::optional<QJsonObject> ReelEditStore::editFor(const QString &reelId)
{
    ensureLoaded();
    auto it = m_map.constFind(reelId);
    if (it == m_map.cend())
        return std::nullopt;
    return *it;
}

QList<QJsonObject> ReelEditStore::overlayList(const QList<QJsonObject> &reels)
{
    ensureLoaded();
    if (m_map.isEmpty())
        return reels;
    QList<QJsonObject> out;
    out.reserve(reels.size());
    for (const QJsonObject &reel : reels) {
        // The map is keyed by text, so the reel's id is turned into text before the lookup.
        const QString id = JsonRead::text(reel.value(QStringLiteral("id")));
        const auto it = m_map.constFind(id);
        if (it == m_map.cend()) {
            out.append(reel);
            continue;
        }
        // The changes go into a copy; the caller's reel keeps the server's values.
        QJsonObject copy = reel;
        const QJsonObject &edit = *it;
        const QJsonValue caption = edit.value(QStringLiteral("caption"));
        // An empty caption counts as an edit too: a user who cleared the caption sees it empty.
        if (caption.isString())
            copy.insert(QStringLiteral("caption"), caption);
        const QJsonValue movieId = edit.value(QStringLiteral("movie_id"));
        // Only a number that reads as an integer replaces the server's id; a text or a fraction
        // leaves it as it was.
        if (movieId.isDouble() && JsonRead::integerFrom(movieId.toDouble()))
            copy.insert(QStringLiteral("movie_id"), movieId);
        const QJsonValue movieTitle = edit.value(QStringLiteral("movie_title"));
        if (movieTitle.isString())
            copy.insert(QStringLiteral("movie_title"), movieTitle);
        const QJsonValue cover = edit.value(QStringLiteral("cover_path"));
        // The local path gets a key of its own, so the server's cover keys stay intact. An empty
        // path counts as no cover.
        if (cover.isString() && !cover.toString().isEmpty())
            copy.insert(QStringLiteral("_cover_override"), cover);
        out.append(copy);
    }
    return out;
}

void ReelEditStore::applyEdit(const QString &reelId, const QString &caption, const std::optional<QString> &coverPath,
                              qint64 movieId, const QString &movieTitle)
{
    if (reelId.isEmpty() || reelId == QLatin1String("0") || reelId == QLatin1String("null"))
        return;
    ensureLoaded();
    // Starting from the earlier edit is what keeps its `cover_path` when `coverPath` is none; a
    // reel without an edit starts from an empty object.
    QJsonObject edit = m_map.value(reelId);
    edit.insert(QStringLiteral("caption"), caption);
    edit.insert(QStringLiteral("movie_id"), movieId);
    edit.insert(QStringLiteral("movie_title"), movieTitle);
    if (coverPath)
        edit.insert(QStringLiteral("cover_path"), *coverPath);
    m_map.insert(reelId, edit);

    StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey));
    stored.object.insert(reelId, edit);
    StoreJson::writeObject(m_prefs, QString::fromLatin1(kKey), stored.object);
}

void ReelEditStore::clearEdit(const QString &reelId)
{
    ensureLoaded();
    m_map.remove(reelId);
    StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey));
    // With nothing to remove the write is skipped. A broken read still goes on, so the unreadable
    // text is replaced.
    if (!stored.object.contains(reelId) && !stored.broken)
        return;
    stored.object.remove(reelId);
    StoreJson::writeObject(m_prefs, QString::fromLatin1(kKey), stored.object);
}

// ---- ReelWatchTimeStore ----

ReelWatchTimeStore::ReelWatchTimeStore(Preferences *prefs)
    : m_prefs(prefs)
{
}

void ReelWatchTimeStore::init()
{
    if (m_loaded)
        return;
    m_loaded = true;
    const QJsonObject stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey)).object;
    // Totals added before the read were already written into the stored object.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        m_cache.insert(it.key(), it.value());
}

// Answers from memory alone: before init() it knows only the reels counted by this object.
std::pair<double, qint64> ReelWatchTimeStore::totals(qint64 reelId) const
{
    const QJsonValue v = m_cache.value(QString::number(reelId));
    if (!v.isObject())
        return {0.0, 0};
    const QJsonObject o = v.toObject();
    return {JsonRead::number(o.value(QStringLiteral("t"))), JsonRead::integer(o.value(QStringLiteral("v")))};
}

void ReelWatchTimeStore::addSeconds(qint64 reelId, double seconds)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (reelId <= 0 || !(seconds > 0))
        return;
    const QString id = QString::number(reelId);
    const double counted = std::min(seconds, kMaxSecondsPerCall);

    // The stored totals are the truth (this may run before init); memory follows them.
    StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey));
    QJsonValue current = stored.object.value(id);
    // A reel with no usable stored entry goes on from the totals in memory, so its count does not
    // restart at zero.
    if (!current.isObject())
        current = m_cache.value(id);
    if (stored.broken) {
        // Unreadable stored text: keep what this process holds instead.
        stored.object = m_cache;
    }
    // Each call adds its seconds and one view. Stored {"t": 30, "v": 2} and a call with 200
    // seconds give {"t": 210, "v": 3}, since 180 of the 200 count.
    const QJsonObject o = current.toObject();
    QJsonObject next;
    next.insert(QStringLiteral("t"), JsonRead::number(o.value(QStringLiteral("t"))) + counted);
    // The stored count may be anything a file can hold: it stops at the top instead of overflowing.
    const qint64 views = JsonRead::integer(o.value(QStringLiteral("v")));
    next.insert(QStringLiteral("v"), views < std::numeric_limits<qint64>::max() ? views + 1 : views);
    stored.object.insert(id, next);
    m_cache.insert(id, next);
    StoreJson::writeObject(m_prefs, QString::fromLatin1(kKey), stored.object);
}
