#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Preferences;

// Every links answer the client fetched ("movie_<id>" or "episode_<id>" to the answer as the
// server gave it), in memory for the process and in the preference store across runs, so the
// link picker opens with its list at once and refreshes it behind the shown list.
//
// Only a usable answer is kept (see LinkRules::isUsableAnswer); a malformed one fails the fetch
// and is neither kept nor written. At most kCapacity answers are kept: adding one more drops
// the oldest by first insertion (a refreshed key keeps its place). Saves are coalesced into one
// write of the whole map after the current event; the preference store writes its file
// atomically.
class LinksCache : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCapacity = 120;
    static inline const QString kPreferenceKey = QStringLiteral("nivra_links_cache_v1");

    using Loader = std::function<QCoro::Task<QJsonObject>()>;

    LinksCache(Preferences *prefs, Clock *clock, QObject *parent = nullptr);
    ~LinksCache() override;

    // The process-wide cache over `prefs` (created at the first call; lives as long as `prefs`).
    static LinksCache *shared(Preferences *prefs, Clock *clock);

    static QString movieKey(qint64 movieId) { return QStringLiteral("movie_%1").arg(movieId); }
    static QString episodeKey(qint64 episodeId) { return QStringLiteral("episode_%1").arg(episodeId); }

    // Merges the stored answers into memory once per process (an entry in memory wins). An
    // unreadable stored text leaves the cache as memory holds it.
    void ensureDiskLoaded();
    [[nodiscard]] bool diskLoaded() const { return m_diskLoaded; }

    [[nodiscard]] bool contains(const QString &key) const { return m_entries.contains(key); }
    [[nodiscard]] std::optional<QJsonObject> get(const QString &key) const;
    // Keys, oldest first.
    [[nodiscard]] QStringList keys() const { return m_order; }

    // Keeps a usable answer and schedules a save; false (nothing kept) for a malformed one.
    bool put(const QString &key, const QJsonObject &answer);

    // Calls the loader, keeps its answer and gives it. A malformed answer raises ApiException
    // and is not kept; a failing loader's exception reaches the caller. While a fetch of the
    // same key is on its way, this one asks nothing and is given that request's answer or
    // failure: a background prefetch, a season download and an opened picker ask the server once.
    QCoro::Task<QJsonObject> fetch(QString key, Loader loader);
    // Whether a fetch of `key` is on its way.
    [[nodiscard]] bool fetching(const QString &key) const { return m_flights.contains(key); }
    // Fills `key` when it is missing; failures are dropped.
    QCoro::Task<> prefetch(QString key, Loader loader);

    // Writes the whole map now (the coalesced save calls it).
    void saveNow();
    [[nodiscard]] bool savePending() const { return m_savePending; }
    // Number of writes to the store so far (tests of the coalescing).
    [[nodiscard]] int saveCount() const { return m_saveCount; }

private:
    // One request on its way and everyone waiting for it (defined with fetch).
    class Flight;

    void scheduleSave();
    void trim();

    QPointer<Preferences> m_prefs;
    Clock *m_clock;
    QHash<QString, QJsonObject> m_entries;
    QHash<QString, std::shared_ptr<Flight>> m_flights;
    QStringList m_order;
    bool m_diskLoaded = false;
    bool m_savePending = false;
    int m_saveCount = 0;
};
