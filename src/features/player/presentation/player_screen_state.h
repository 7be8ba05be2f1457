#pragma once

#include "presentation/shell/screen_state.h"
#include "data/models/movie.h"
#include "data/playback/player_log.h"
#include "features/player/domain/player_route.h"
#include "features/player/domain/player_source.h"
#include "features/player/domain/watch_progress_saver.h"
#include "features/player/presentation/episode_nav_state.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/playback_session.h"
#include "presentation/media/player_controls_state.h"
#include "presentation/media/subtitle_state.h"
#include "presentation/shell/app_lifecycle.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class AppStores;
class Clock;
class DownloadDatabase;
class KeepAwake;
class NavigationProvider;
class Preferences;
class WindowCloseGuard;

// The state of the title player screen (route "/player"): chooses the source, offers to resume
// where the user stopped (route, local position record or the server's watch status), saves
// progress on its schedule to the server and to the per-user stores, waits briefly for the
// last save when the window closes, and switches episodes. The decisions live in the player's
// GUI-free parts (the route reader, the source choice, the resume rules and the progress
// saver); playing itself is its playback session's (engine, open, events, errors, position,
// keep-awake), and the controls are its controls state's, the two pieces every player shares.
class PlayerScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariant routeArgument READ routeArgument WRITE setRouteArgument NOTIFY routeArgumentChanged)
    Q_PROPERTY(bool movieMissing READ movieMissing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString episodeBadge READ episodeBadge NOTIFY changed)
    Q_PROPERTY(bool showResumeDialog READ showResumeDialog NOTIFY changed)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed)
    // Playback (engine, loading, errors, position) and the controls; never null.
    Q_PROPERTY(PlaybackSession *session READ session CONSTANT)
    Q_PROPERTY(PlayerControlsState *controls READ controls CONSTANT)
    // Subtitles (overlay, style sheet, libmpv mirror) and the previous/next episode; never null.
    Q_PROPERTY(SubtitleState *subtitles READ subtitles CONSTANT)
    Q_PROPERTY(EpisodeNavState *episodes READ episodes CONSTANT)

public:
    static constexpr qint64 kFirstSaveMs = WatchProgressSaver::kFirstSaveMs;
    static constexpr qint64 kAutoSaveMs = WatchProgressSaver::kAutoSaveMs;
    static constexpr qint64 kCloseSaveLimitMs = 5000;
    static constexpr qint64 kOfflineStartDelayMs = 380;
    static inline const QString kRouteName = QStringLiteral("/player");

    explicit PlayerScreenState(QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // Reads the "/player" argument as PlayerRouteReader does, once QML's script values are
    // unwrapped, against the current screen context's server.
    static PlayerRouteConfig fromRouteArgument(const QVariant &argument);

    [[nodiscard]] QVariant routeArgument() const { return m_routeArgument; }
    void setRouteArgument(const QVariant &argument);
    // Runs the start of the screen once (QML: when the component is complete).
    using ScreenState::start;
    void start(PlayerRouteConfig config);
    // Everything the screen does when it closes; the destructor runs it when nobody did.
    void dispose();

    [[nodiscard]] PlaybackSession *session() const { return m_session; }
    [[nodiscard]] PlayerControlsState *controls() const { return m_controls; }
    [[nodiscard]] const PlayerRouteConfig &config() const { return m_config; }
    [[nodiscard]] const Movie &movie() const { return m_movie; }
    [[nodiscard]] std::optional<qint64> episodeId() const { return m_episodeId; }
    [[nodiscard]] QString quality() const { return m_quality; }
    [[nodiscard]] bool movieMissing() const { return !m_config.movie.has_value(); }
    // The title's name as the top bar shows it: a right-to-left line whatever its script.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString episodeBadge() const;
    [[nodiscard]] bool showResumeDialog() const { return m_showResumeDialog; }
    [[nodiscard]] qint64 resumePosition() const { return m_resumePosition; }
    [[nodiscard]] QString resumeText() const;
    [[nodiscard]] bool autoSaveRunning() const;
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    // Player screens alive in the process.
    [[nodiscard]] static int openPlayers();
    [[nodiscard]] SubtitleState *subtitles() const { return m_subtitles; }
    [[nodiscard]] EpisodeNavState *episodes() const { return m_episodes; }

    // ---- the screen's buttons ----
    // Back: pause, save without waiting, leave the route.
    Q_INVOKABLE void leave();
    // The error panel's retry: reopens near where playback stopped.
    Q_INVOKABLE void retry();
    // The resume dialog's two buttons.
    Q_INVOKABLE void resumeContinue();
    Q_INVOKABLE void resumeFromStart();
    // The error panel's "کپی لینک": the stream URL to the clipboard, with a toast.
    Q_INVOKABLE void copyLink();

    // ---- playback, saving and episodes (also driven by tests) ----
    // Opens the playing source; see the open rules in the .cpp.
    QCoro::Task<> initPlayer(bool autoPlay = true, bool keepLoading = false, std::optional<qint64> startAtMs = {});
    QCoro::Task<> initPlayerAndCheckHistory();
    // Saves once; `positionSeconds` overrides the position.
    QCoro::Task<> saveWatchStatus(std::optional<qint64> positionSeconds = {});
    // Switches to another episode of the series in place (an entry with "episode_id",
    // "season_number", "episode_number", and for offline playback "title", "file_path",
    // "quality"). The progress of the episode being left is saved first.
    QCoro::Task<> goToEpisode(QVariantMap entry);
    void onLifecycle(AppLifecycle::State state);
    // The work of the window's close request: one save, bounded by the close guard.
    QCoro::Task<> onWindowClose();

Q_SIGNALS:
    void routeArgumentChanged();
    void changed();
    // Leaving was asked (the route is popped when a navigation model is known).
    void leaveRequested();
    // One save finished its server step (true) or failed there (false); for diagnostics.
    void saveFinished(bool ok);

protected:
    void componentComplete() override;
    // Reads the route argument and starts.
    void started() override;

private:
    // What the player uses of the app: its screen context's, read when it starts.
    struct Environment
    {
        Clock *clock = nullptr;
        ApiService *api = nullptr;
        AppStores *stores = nullptr;
        // Lists the downloaded files that offline playback may open.
        DownloadDatabase *downloads = nullptr;
        // May be null: no route-stack watch, and leaving does not pop.
        NavigationProvider *navigation = nullptr;
        // The signed-in user, read at every save.
        std::function<std::optional<qint64>()> currentUserId;
        // May be null: the player keeps the system's own lock.
        KeepAwake *keepAwake = nullptr;
        // May be null: the window closes without waiting for the save.
        WindowCloseGuard *closeGuard = nullptr;
        // May be null: no lifecycle saves.
        AppLifecycle *lifecycle = nullptr;
        // May be null: the subtitle style and the subtitle cache live in memory only.
        Preferences *preferences = nullptr;
        // Creates the player's engine (parentless; the player owns and disposes it). Empty: the
        // media module's engine drawing into the video item, once the module has loaded.
        std::function<MediaEngine *()> createEngine;
        // Puts the window into full screen (true) or out of it; false when the window manager
        // refused. Empty: full screen is not available.
        std::function<bool(bool)> setFullscreen;

        static Environment from(const ScreenContext &context);
    };

    // Source choice.
    void chooseSource();
    QCoro::Task<> initMovieLinksFromServer();
    QCoro::Task<> maybeOverrideVideoUrlWithSavedPreference();
    QCoro::Task<> initSeriesEpisodeFromServer();
    void showError(const QString &message);
    void useLink(const QJsonObject &answer, const QList<QJsonObject> &links, std::optional<qint64> preferenceEpisode);
    [[nodiscard]] bool mayOpenSource(const QString &source) const;

    // Resume.
    QCoro::Task<> seekToResumePosition();
    QCoro::Task<> offerResume();
    void playFromStart();

    // Saving.
    void startAutoSave();
    void fireSave();
    [[nodiscard]] WatchProgress progress() const;
    [[nodiscard]] std::optional<qint64> currentUser() const;
    [[nodiscard]] std::optional<qint64> userId() const;
    void onNavTopChanged();
    QCoro::Task<> recoverVideoSurface();

    [[nodiscard]] MediaEngine *engine() const { return m_session->engine(); }
    [[nodiscard]] bool shown() const { return m_running && !m_disposed; }

    Environment m_env;
    QVariant m_routeArgument;
    PlayerRouteConfig m_config;
    bool m_running = false;
    bool m_disposed = false;
    bool m_qmlComplete = false;
    bool m_destroying = false;

    PlaybackSession *m_session = new PlaybackSession(this);
    PlayerControlsState *m_controls = new PlayerControlsState(m_session, this);
    QPointer<WindowCloseGuard> m_closeGuard;
    QPointer<NavigationProvider> m_navProvider;
    QMetaObject::Connection m_navConnection;
    QMetaObject::Connection m_lifecycleConnection;

    // What plays.
    Movie m_movie;
    std::optional<qint64> m_episodeId;
    QString m_quality;
    std::optional<qint64> m_seasonNumber;
    std::optional<qint64> m_episodeNumber;
    QString m_offlineRowTitle;
    std::optional<QString> m_lastNavTop;

    // Resume.
    qint64 m_resumePosition = 0;
    bool m_showResumeDialog = false;

    std::optional<PlayerSource> m_source;
    WatchProgressSaver *m_saver = nullptr;
    bool m_surfaceRepainted = true;

    SubtitleState *m_subtitles = new SubtitleState(this);
    EpisodeNavState *m_episodes = new EpisodeNavState(this);
};
