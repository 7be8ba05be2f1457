#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class Preferences;

// One stored offline position, read leniently.
struct OfflineWatchRecord
{
    QString kind = QStringLiteral("movie"); // "ep" or "movie"
    qint64 contentId = 0; // episode id for "ep", title id for "movie"
    qint64 pos = 0;
    qint64 dur = 0;
    QString at;
    QString title;
    QString poster;
    QString backdrop;
    qint64 seriesId = 0;
    qint64 season = 0;
    qint64 episode = 0;
    QString path;
    QString quality;

    [[nodiscard]] bool isEpisode() const { return kind == QLatin1String("ep"); }
    static OfflineWatchRecord fromMap(const QJsonObject &o);
};

// What the player knows when it records the position of a downloaded file.
// Every member has an initializer, so callers name only what they know ({.contentId = 1}).
struct OfflineWatchEntry
{
    qint64 contentId = 0;
    bool isEpisode = false;
    qint64 position = 0;
    qint64 duration = 0;
    QString title{};
    QString rowTitle{};
    QString poster{};
    QString backdrop{};
    qint64 seriesId = 0;
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    QString filePath{};
    QString quality{};
};

// Playback positions of downloaded files, per user ("offline_watch_<user>": "ep:<id>" or
// "movie:<id>" -> record object). Members keep the order in which they were first recorded.
class OfflineWatchStore
{
public:
    OfflineWatchStore(Preferences *prefs, Clock *clock);
    OfflineWatchStore(const OfflineWatchStore &) = delete;
    OfflineWatchStore &operator=(const OfflineWatchStore &) = delete;

    static QString storeKey(qint64 userId);
    static QString entryKey(qint64 contentId, bool isEpisode);

    // Loads the user's records unless that user is loaded with a non-empty copy.
    void init(qint64 userId);
    // Ignored unless the user id and the content id are above 0.
    void record(qint64 userId, const OfflineWatchEntry &entry);
    [[nodiscard]] std::optional<OfflineWatchRecord> get(qint64 userId, qint64 contentId, bool isEpisode) const;
    void remove(qint64 userId, qint64 contentId, bool isEpisode);
    // Every record of the loaded user, in stored order.
    [[nodiscard]] QList<OfflineWatchRecord> all(qint64 userId) const;
    [[nodiscard]] std::optional<qint64> loadedUserId() const { return m_loadedUserId; }

private:
    void persist(qint64 userId);

    Preferences *m_prefs;
    Clock *m_clock;
    QStringList m_order;
    QHash<QString, QJsonObject> m_cache;
    std::optional<qint64> m_loadedUserId;
};

// Adds rows for unfinished offline records, updates the offline rows added before and drops
// those whose offline playback has finished. Server rows are never touched. Changes `rows` in
// place and returns it; ordering is left to the caller.
QList<QJsonObject> &mergeOfflineIntoCwFlat(QList<QJsonObject> &rows, const QList<OfflineWatchRecord> &records);

// Milliseconds since the epoch of a server or store time (a time without zone is UTC), or 0.
qint64 cwTimestampMillis(const QString &text);
// The later of the server's and the local time, in milliseconds.
qint64 cwEffectiveTimeMillis(const QString &serverTime, const std::optional<QString> &localTime);
