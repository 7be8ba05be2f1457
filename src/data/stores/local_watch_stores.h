#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class Clock;
class Preferences;

// The entry key shared by the per-user watch stores: "<user>:<title>:<episode>", with "movie"
// in place of the episode when there is none ("17:452:movie", "17:452:908").
QString watchEntryKey(qint64 userId, qint64 titleId, std::optional<qint64> episodeId);

// Common part of the three per-user watch stores: one JSON object per user under
// "<prefix><user id>", and an in-memory copy of the user loaded last, so reads never wait.
//
// Every write re-reads the stored object and changes only its own entry, so entries that
// other code wrote meanwhile survive. Preferences reads and writes are synchronous on the UI
// thread, so two writes in a row can never interleave and lose each other's entry.
class PerUserWatchStore
{
public:
    PerUserWatchStore(const PerUserWatchStore &) = delete;
    PerUserWatchStore &operator=(const PerUserWatchStore &) = delete;

    // Loads the user's entries, unless that user is loaded already with a non-empty copy.
    void init(qint64 userId);
    [[nodiscard]] std::optional<qint64> loadedUserId() const { return m_loadedUserId; }
    [[nodiscard]] QString storeKey(qint64 userId) const;

protected:
    PerUserWatchStore(Preferences *prefs, QString keyPrefix);
    ~PerUserWatchStore() = default;

    // Turns a stored member into the in-memory value; absent drops it.
    virtual std::optional<QJsonValue> fromStored(const QString &entryKey, const QJsonValue &stored) const = 0;

    // The in-memory value of an entry, when `userId` is the loaded user.
    [[nodiscard]] std::optional<QJsonValue> cached(qint64 userId, const QString &entryKey) const;
    void writeEntry(qint64 userId, const QString &entryKey, const QJsonValue &value);
    // The stored object of a user; a broken one is replaced by the user's in-memory entries.
    [[nodiscard]] QJsonObject storedOrCached(qint64 userId) const;

    Preferences *m_prefs;
    QString m_keyPrefix;
    QHash<QString, QJsonValue> m_cache;
    std::optional<qint64> m_loadedUserId;
};

// A playback position as the position store answers it.
struct LocalPositionRecord
{
    qint64 pos = 0;
    qint64 dur = 0;
    friend bool operator==(const LocalPositionRecord &, const LocalPositionRecord &) = default;
};

// The last playback position and duration of each title or episode on this device
// ("local_watch_pos_<user>": entry key -> {"pos", "dur", "at"}).
class LocalPositionStore final : public PerUserWatchStore
{
public:
    LocalPositionStore(Preferences *prefs, Clock *clock);

    // A record only when the user is the loaded one and the position or duration is above 0.
    [[nodiscard]] std::optional<LocalPositionRecord> get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const;
    // Negative values are stored as 0; `at` is now in UTC.
    void record(qint64 userId, qint64 titleId, std::optional<qint64> episodeId, qint64 positionSec, qint64 durationSec);

private:
    std::optional<QJsonValue> fromStored(const QString &entryKey, const QJsonValue &stored) const override;
    Clock *m_clock;
};

// When each title or episode was last watched on this device
// ("local_watched_at_<user>": entry key -> UTC ISO 8601 text).
class LocalWatchTracker final : public PerUserWatchStore
{
public:
    LocalWatchTracker(Preferences *prefs, Clock *clock);

    [[nodiscard]] std::optional<QString> get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const;
    // Stores now as the last-watched time.
    void record(qint64 userId, qint64 titleId, std::optional<qint64> episodeId);
    // Copies the server's last-watched times of the series' other episodes that have no local
    // time yet, so that their local order stops following later server changes. `serverItems`
    // is the list of continue-watching maps of the server.
    void freezeOtherEpisodes(qint64 userId, qint64 seriesId, std::optional<qint64> currentEpisodeId, const QJsonArray &serverItems);

private:
    std::optional<QJsonValue> fromStored(const QString &entryKey, const QJsonValue &stored) const override;
    Clock *m_clock;
};

// The stream link URL last played for each title or episode ("link_pref_<user>").
class LocalLinkPreference final : public PerUserWatchStore
{
public:
    explicit LocalLinkPreference(Preferences *prefs);

    [[nodiscard]] std::optional<QString> get(qint64 userId, qint64 titleId, std::optional<qint64> episodeId) const;
    // An empty URL changes nothing.
    void set(qint64 userId, qint64 titleId, std::optional<qint64> episodeId, const QString &url);

private:
    std::optional<QJsonValue> fromStored(const QString &entryKey, const QJsonValue &stored) const override;
};
