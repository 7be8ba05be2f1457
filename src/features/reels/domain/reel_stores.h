#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class Preferences;

// Edits the user made to their own reels (caption, linked title, cover), laid over the reel
// maps of the server so an edit shows at once. Stored under "nivra_reel_edits": reel id ->
// {"caption", "movie_id", "movie_title", "cover_path"}.
//
// The stored edits are read on first use; every write re-reads them and changes only its own
// reel, so an edit made before or beside another never loses the other.
class ReelEditStore
{
public:
    static constexpr auto kKey = "nivra_reel_edits";

    explicit ReelEditStore(Preferences *prefs);

    // The list with each edited reel replaced by an edited copy; reels without an edit pass
    // through unchanged.
    [[nodiscard]] QList<QJsonObject> overlayList(const QList<QJsonObject> &reels);
    // A cover path of none keeps an earlier cover. Reel ids "", "0" and "null" are ignored.
    void applyEdit(const QString &reelId, const QString &caption, const std::optional<QString> &coverPath,
                   qint64 movieId, const QString &movieTitle);
    void clearEdit(const QString &reelId);
    [[nodiscard]] std::optional<QJsonObject> editFor(const QString &reelId);

private:
    void ensureLoaded();
    QHash<QString, QJsonObject> readStored() const;

    Preferences *m_prefs;
    QHash<QString, QJsonObject> m_map;
    bool m_loaded = false;
};

// Seconds watched and views per reel ("reel_watch_time_v1": reel id -> {"t", "v"}).
class ReelWatchTimeStore
{
public:
    static constexpr auto kKey = "reel_watch_time_v1";
    static constexpr double kMaxSecondsPerCall = 180;

    explicit ReelWatchTimeStore(Preferences *prefs);

    void init();
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Ignored unless the reel id and the seconds are above 0; at most 180 s count per call.
    void addSeconds(qint64 reelId, double seconds);
    // Totals of a reel: seconds and views (0, 0 when none).
    [[nodiscard]] std::pair<double, qint64> totals(qint64 reelId) const;

private:
    Preferences *m_prefs;
    QJsonObject m_cache;
    bool m_loaded = false;
};
