#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class Clock;
class ClockTimer;
class CwHiddenStore;
class LocalLinkPreference;
class LocalPositionStore;
class LocalWatchTracker;
class OfflineWatchStore;

// Where playback stands, as a save writes it. The player fills one at the moment of each save.
struct WatchProgress
{
    qint64 titleId = 0;
    std::optional<qint64> episodeId;
    QString quality;
    // The link (online) or the downloaded file (offline) being played.
    QString videoUrl;
    bool isSeries = false;
    qint64 positionMs = 0;
    // Where playback was before the position fell back under 1 s (a failed reopen).
    qint64 lastKnownPositionMs = 0;
    qint64 durationMs = 0;

    // A downloaded file: the progress goes to the offline record instead of the server.
    bool offline = false;
    // The engine's own duration, used when the player knows none yet.
    qint64 engineDurationMs = 0;
    QString title;
    // An episode's record is named after its series when the series' title is known.
    QString seriesTitle;
    QString rowTitle;
    QString posterUrl;
    QString backdropUrl;
    qint64 seriesId = 0;
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
};

// Saves watch progress of a player on its schedule: 3 s after playback starts, then every
// 10 s; and on request (leaving, minimising, the end, another episode), and one last time when
// the player closes. An online save keeps the position on this computer first, then sends it to
// the server and, once the server took it, marks the title watched, remembers the link and
// shows the title again in "continue watching". The first save of a new episode first freezes
// the series' other episodes in the watch tracker. An offline save updates the downloaded
// file's record. Nothing is saved without a user or when neither position nor duration is known.
class WatchProgressSaver : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kFirstSaveMs = 3000;
    static constexpr qint64 kAutoSaveMs = 10000;

    // The per-user stores a save writes; all of them, or none (nothing is saved).
    struct Stores
    {
        LocalPositionStore *positions = nullptr;
        LocalWatchTracker *watchTracker = nullptr;
        LocalLinkPreference *linkPreference = nullptr;
        CwHiddenStore *cwHidden = nullptr;
        OfflineWatchStore *offlineWatch = nullptr;
    };
    // The signed-in user, asked at every save; may throw or be empty (no user).
    using CurrentUser = std::function<std::optional<qint64>()>;
    // The player's progress at the moment of a save.
    using Progress = std::function<WatchProgress()>;

    // `api` may be null (nothing goes to the server). The stores must outlive every save,
    // including the last one, which outlives this object.
    WatchProgressSaver(Clock *clock, ApiService *api, Stores stores, CurrentUser currentUser, Progress progress,
                       QObject *parent = nullptr);

    // The user the saves are written for: set by the player when it starts, and by every save
    // that found one.
    [[nodiscard]] std::optional<qint64> userId() const { return m_userId; }
    void setUserId(std::optional<qint64> userId) { m_userId = userId; }
    // The signed-in user now; none when nobody is or the question failed.
    [[nodiscard]] std::optional<qint64> currentUser() const;

    // (Re)starts the schedule from now.
    void start();
    void stop();
    [[nodiscard]] bool isRunning() const;

    // Saves once; `positionSeconds` overrides the position.
    QCoro::Task<> save(std::optional<qint64> positionSeconds = {});
    // Saves once without waiting; failures are logged.
    void saveNow();
    // Stops the schedule and saves one last time for the known user. The server part runs on
    // after this object is gone, with the values taken now.
    void saveOnClose();

Q_SIGNALS:
    // One save finished its server step (true) or failed there (false); for diagnostics.
    void saveFinished(bool ok);
    // An offline record was written.
    void offlineRecorded();

private:
    [[nodiscard]] bool hasStores() const;
    void saveOffline(const WatchProgress &progress, std::optional<qint64> positionSeconds);

    Clock *m_clock;
    QPointer<ApiService> m_api;
    Stores m_stores;
    CurrentUser m_currentUser;
    Progress m_progress;
    std::optional<qint64> m_userId;
    // The episode whose siblings were frozen in the watch tracker.
    std::optional<qint64> m_frozenEpisodeId;
    ClockTimer *m_firstSaveTimer = nullptr;
    ClockTimer *m_autoSaveTimer = nullptr;
};
