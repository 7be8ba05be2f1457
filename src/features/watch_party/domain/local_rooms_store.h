#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class Clock;
class Preferences;

// One room this device created or joined, as the lobby lists it.
struct LocalRoomRecord
{
    QString roomId;
    QString title;
    QString poster;
    qint64 movieId = 0;
    bool isSeries = false;
    QString createdAt;    // ISO-8601
    QString lastActiveAt; // ISO-8601, or empty
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    QString episodeTitle;

    // The stored object; the optional keys only when set.
    [[nodiscard]] QJsonObject toJson() const;
    // The same as compact JSON text with the keys in their written order.
    [[nodiscard]] QByteArray toJsonText() const;
    // Lenient: the stored list is this device's own and may come from older versions.
    static LocalRoomRecord fromJson(const QString &roomId, const QJsonValue &json);

    friend bool operator==(const LocalRoomRecord &, const LocalRoomRecord &) = default;
};

// The rooms of this device, per signed-in user, under the preference key "wp_my_rooms_<user id>"
// (a JSON object from room id to record), with an in-memory copy of one user's records.
//
// Every write reads the stored text anew and changes only its own entry, with no wait between
// the read and the write, so writes started together keep each other's entries. Nothing here
// fails: a store that cannot be read or decoded leaves the operation at what it did so far.
class LocalRoomsStore
{
public:
    static constexpr qint64 kStaleAfterMs = 12LL * 3600 * 1000;

    // `prefs` null: nothing is stored (the copy in memory still works). `clock` null: the
    // system clock. Neither is owned.
    LocalRoomsStore(Preferences *prefs, Clock *clock);

    static QString keyFor(qint64 userId);

    // Loads the user's records unless they are already held (and not empty).
    void init(qint64 userId);
    // The held records, newest first; empty when they belong to another user.
    [[nodiscard]] QList<LocalRoomRecord> getAll(qint64 userId) const;
    // The held records idle for more than 12 hours, in the order they were put in.
    [[nodiscard]] QList<LocalRoomRecord> staleRecords(qint64 userId) const;
    void add(qint64 userId, const LocalRoomRecord &record);
    // Marks the room as entered now.
    void touch(qint64 userId, const QString &roomId);
    void updateEpisode(qint64 userId, const QString &roomId, qint64 seasonNumber, qint64 episodeNumber,
                       const QString &episodeTitle);
    void remove(qint64 userId, const QString &roomId);

    [[nodiscard]] std::optional<qint64> cachedUserId() const { return m_userId; }

private:
    // Reads the user's stored records into the cache; false when the stored text is unreadable.
    bool load(qint64 userId);
    [[nodiscard]] qsizetype indexOf(const QString &roomId) const;
    void putInCache(const LocalRoomRecord &record);
    // Read, change one entry (none: remove it), write: one step.
    void writeEntry(qint64 userId, const QString &roomId, const std::optional<LocalRoomRecord> &record);
    [[nodiscard]] qint64 nowMs() const;

    Preferences *m_prefs;
    Clock *m_clock;
    std::optional<qint64> m_userId;
    QList<LocalRoomRecord> m_cache; // in the order room ids were first put in
};
