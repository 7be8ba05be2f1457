#pragma once

#include "data/models/movie.h"
#include "features/player/domain/player_log.h"
#include "features/player/domain/player_route.h"
#include "features/player/domain/player_source.h"
#include "features/player/domain/watch_progress_saver.h"
#include "features/player/presentation/episode_nav_state.h"
#include "features/player/presentation/subtitle_state.h"
#include "presentation/media/media_engine.h"
#include "presentation/shell/app_lifecycle.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class AppServices;
class AppStores;
class Clock;
class ClockTimer;
class DownloadDatabase;
class KeepAwake;
class NavigationProvider;
class PlaybackKeepAwake;
class PlayerControls;
class QKeyEvent;
class Preferences;
class WindowCloseGuard;

// What a title player uses of the app. fromApp() takes the running app's shared services;
// tests fill one with their own (fake clock, fake engine, their dev server).
struct PlayerEnvironment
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

    // The running app's services, or the one set with setDefault().
    static PlayerEnvironment fromApp();
    // The environment of player screens created from QML from now on (tests); none: the app's.
    static void setDefault(std::optional<PlayerEnvironment> environment);
    // The shared services of `services`; user, navigation, window and lifecycle stay empty.
    static PlayerEnvironment fromServices(AppServices *services);
};

// The state of the title player screen (route "/player"): chooses the source, opens it paused
// through the media engine with the stream's fixed request headers, offers to resume where the
// user stopped (route, local position record or the server's watch status), mirrors the
// engine's events, waits out transient engine errors, and saves progress on its schedule to
// the server and to the per-user stores. The decisions live in the player's GUI-free parts (the
// route reader, the source choice, the resume rules and the progress saver); this object wires
// them to the engine and the app, and holds what PlayerScreen.qml draws.
class PlayerScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QVariant routeArgument READ routeArgument WRITE setRouteArgument NOTIFY routeArgumentChanged)
    Q_PROPERTY(MediaEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool movieMissing READ movieMissing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString episodeBadge READ episodeBadge NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionChanged)
    Q_PROPERTY(qint64 buffered READ buffered NOTIFY positionChanged)
    Q_PROPERTY(bool showResumeDialog READ showResumeDialog NOTIFY changed)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY changed)
    // Subtitles (overlay, style sheet, libmpv mirror) and the previous/next episode; never null.
    Q_PROPERTY(SubtitleState *subtitles READ subtitles CONSTANT)
    Q_PROPERTY(EpisodeNavState *episodes READ episodes CONSTANT)

    // ---- controls, input, levels, speed, audio tracks, full screen and lock ----
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY controlsChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY controlsChanged)
    Q_PROPERTY(bool lockButtonShown READ lockButtonShown NOTIFY controlsChanged)
    Q_PROPERTY(bool speedPickerOpen READ speedPickerOpen NOTIFY controlsChanged)
    Q_PROPERTY(bool audioPickerOpen READ audioPickerOpen NOTIFY controlsChanged)
    Q_PROPERTY(bool levelShown READ levelShown NOTIFY controlsChanged)
    Q_PROPERTY(bool levelIsBrightness READ levelIsBrightness NOTIFY controlsChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY controlsChanged)
    Q_PROPERTY(bool seekDragging READ seekDragging NOTIFY controlsChanged)
    Q_PROPERTY(double seekDragMs READ seekDragMsValue NOTIFY controlsChanged)
    Q_PROPERTY(double volume READ volume NOTIFY controlsChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY controlsChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY controlsChanged)
    Q_PROPERTY(double speed READ speed NOTIFY controlsChanged)
    Q_PROPERTY(bool isFullscreen READ isFullscreen NOTIFY controlsChanged)
    Q_PROPERTY(QVariantList speedOptions READ speedOptions CONSTANT)
    Q_PROPERTY(QVariantList audioTracks READ audioTracks NOTIFY audioTracksChanged)
    Q_PROPERTY(int currentAudioTrackId READ currentAudioTrackId NOTIFY audioTracksChanged)
    Q_PROPERTY(bool audioButtonShown READ audioButtonShown NOTIFY audioTracksChanged)
    // The times as numbers for the timeline's geometry (milliseconds).
    Q_PROPERTY(double positionMs READ positionMsValue NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMsValue NOTIFY positionChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMsValue NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY positionChanged)

public:
    static constexpr qint64 kFirstSaveMs = WatchProgressSaver::kFirstSaveMs;
    static constexpr qint64 kAutoSaveMs = WatchProgressSaver::kAutoSaveMs;
    static constexpr qint64 kCloseSaveLimitMs = 5000;
    static constexpr qint64 kOfflineStartDelayMs = 380;
    static constexpr qint64 kEngineDisposeDelayMs = 450;
    static constexpr qint64 kTransientQuietMs = 3000;
    static constexpr qint64 kErrorPanelDelayMs = 2000;
    static inline const QString kRouteName = QStringLiteral("/player");

    explicit PlayerScreenState(QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // Reads the "/player" argument as PlayerRouteReader does, once QML's script values are
    // unwrapped, against the running app's server.
    static PlayerRouteConfig fromRouteArgument(const QVariant &argument);

    // Before start(): the services to use instead of the running app's.
    void setEnvironment(PlayerEnvironment environment);
    [[nodiscard]] QVariant routeArgument() const { return m_routeArgument; }
    void setRouteArgument(const QVariant &argument);
    // Runs the start of the screen once (QML: when the component is complete).
    void start();
    void start(PlayerRouteConfig config);
    // Everything the screen does when it closes; the destructor runs it when nobody did.
    void dispose();

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    [[nodiscard]] const PlayerRouteConfig &config() const { return m_config; }
    [[nodiscard]] const Movie &movie() const { return m_movie; }
    [[nodiscard]] std::optional<qint64> episodeId() const { return m_episodeId; }
    [[nodiscard]] QString quality() const { return m_quality; }
    [[nodiscard]] bool movieMissing() const { return !m_config.movie.has_value(); }
    [[nodiscard]] QString title() const { return m_movie.title; }
    [[nodiscard]] QString episodeBadge() const;
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isBuffering() const { return m_isBuffering; }
    [[nodiscard]] bool hasError() const { return m_hasError; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 duration() const { return m_duration; }
    [[nodiscard]] qint64 buffered() const { return m_buffered; }
    [[nodiscard]] qint64 lastKnownPosition() const { return m_lastKnownPosition; }
    [[nodiscard]] int errorRetryCount() const { return m_errorRetryCount; }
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
    Q_INVOKABLE void togglePlay();
    // Back: pause, save without waiting, leave the route.
    Q_INVOKABLE void leave();
    // The error panel's retry: reopens near where playback stopped.
    Q_INVOKABLE void retry();
    // The resume dialog's two buttons.
    Q_INVOKABLE void resumeContinue();
    Q_INVOKABLE void resumeFromStart();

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

    // ---- controls, input, levels, speed, audio tracks, full screen and lock ----
    [[nodiscard]] PlayerControls *controls() const { return m_controls; }
    [[nodiscard]] bool controlsVisible() const;
    [[nodiscard]] bool controlsShown() const;
    [[nodiscard]] bool locked() const;
    [[nodiscard]] bool lockButtonShown() const;
    [[nodiscard]] bool speedPickerOpen() const;
    [[nodiscard]] bool audioPickerOpen() const;
    [[nodiscard]] bool levelShown() const;
    [[nodiscard]] bool levelIsBrightness() const;
    [[nodiscard]] QString levelText() const;
    [[nodiscard]] bool seekDragging() const { return m_seekDragging; }
    [[nodiscard]] qint64 seekDragMs() const { return m_seekDragMs; }
    [[nodiscard]] double seekDragMsValue() const { return double(m_seekDragMs); }
    [[nodiscard]] double positionMsValue() const { return double(m_position); }
    [[nodiscard]] double durationMsValue() const { return double(m_duration); }
    [[nodiscard]] double bufferedMsValue() const { return double(m_buffered); }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] double volumeBeforeMute() const { return m_volumeBeforeMute; }
    [[nodiscard]] double brightness() const { return m_brightness; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] bool isFullscreen() const { return m_isFullscreen; }
    [[nodiscard]] QVariantList speedOptions() const;
    // The listed tracks as maps {id, label}, in the engine's order.
    [[nodiscard]] QVariantList audioTracks() const;
    [[nodiscard]] int currentAudioTrackId() const { return m_currentAudioTrackId; }
    [[nodiscard]] bool audioButtonShown() const { return m_audioTracks.size() > 1; }
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString durationText() const;
    // A time as the controls write it: "mm:ss", "h:mm:ss" at an hour or more, Persian digits.
    Q_INVOKABLE QString timeText(double ms) const;
    // Where a picker `pickerWidth` wide opens beside its button, kept 8 px inside the screen.
    Q_INVOKABLE double pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth) const;

    // Whether the player's keys act now: "/player" is the top pushed route, nothing is open on
    // the root navigator (dialog, sheet, menu or full screen) and no text field has the focus.
    [[nodiscard]] bool keysActive() const;
    // The player's key handling (the application-wide handler): true when the key was consumed.
    bool handleKey(const QKeyEvent &event);

    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void resetHideTimer();
    // Play/pause from a control: also restarts the hide timer.
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void seekBy(qint64 offsetMs);
    // Pointer input on the whole screen and the video area, in window coordinates.
    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void videoTapped();
    Q_INVOKABLE void horizontalDragStarted(double x);
    Q_INVOKABLE void horizontalDragMoved(double x, double windowWidth);
    Q_INVOKABLE void horizontalDragEnded();
    Q_INVOKABLE void verticalDragStarted(double x, double y, double windowWidth);
    Q_INVOKABLE void verticalDragMoved(double y, double windowHeight);
    Q_INVOKABLE void verticalDragEnded();
    // The timeline: x on a bar `width` wide.
    Q_INVOKABLE void timelineTapped(double x, double width);
    Q_INVOKABLE void timelineDragStarted();
    Q_INVOKABLE void timelineDragMoved(double x, double width);
    Q_INVOKABLE void timelineDragEnded();
    // Volume and brightness.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void adjustVolume(double step);
    Q_INVOKABLE void levelGroupEntered();
    Q_INVOKABLE void volumeSliderStarted();
    Q_INVOKABLE void volumeSliderMoved(double volume);
    Q_INVOKABLE void volumeSliderReleased(double volume);
    Q_INVOKABLE void brightnessSliderStarted();
    Q_INVOKABLE void brightnessSliderMoved(double brightness);
    Q_INVOKABLE void brightnessSliderReleased(double brightness);
    Q_INVOKABLE void resetBrightness();
    // Speed, audio tracks, pickers, full screen, lock.
    Q_INVOKABLE void setSpeed(double rate);
    Q_INVOKABLE void selectAudioTrack(int id);
    Q_INVOKABLE void toggleSpeedPicker();
    Q_INVOKABLE void toggleAudioPicker();
    Q_INVOKABLE void closePickers();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleLock();
    // Escape: leaves full screen and the player together.
    Q_INVOKABLE void escape();
    // The error panel's "کپی لینک": the stream URL to the clipboard, with a toast.
    Q_INVOKABLE void copyLink();

Q_SIGNALS:
    void controlsChanged();
    // The listed audio tracks or the current one changed (the picker's rows are rebuilt only then).
    void audioTracksChanged();
    void routeArgumentChanged();
    void engineChanged();
    void changed();
    void positionChanged();
    // Leaving was asked (the route is popped when a navigation model is known).
    void leaveRequested();
    // One save finished its server step (true) or failed there (false); for diagnostics.
    void saveFinished(bool ok);

protected:
    void classBegin() override {}
    void componentComplete() override;

private:
    // Source choice.
    void chooseSource();
    QCoro::Task<> initMovieLinksFromServer();
    QCoro::Task<> maybeOverrideVideoUrlWithSavedPreference();
    QCoro::Task<> initSeriesEpisodeFromServer();
    void showError(const QString &message);
    void useLink(const QJsonObject &answer, const QList<QJsonObject> &links, std::optional<qint64> preferenceEpisode);

    // Engine events.
    void setupListeners();
    void cancelListeners();
    void onPosition(qint64 ms);
    void onEngineError(const QString &message);
    void onCompleted(bool completed);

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

    void setLoading(bool on);
    [[nodiscard]] bool shown() const { return m_started && !m_disposed; }

    PlayerEnvironment m_env;
    bool m_envSet = false;
    QVariant m_routeArgument;
    PlayerRouteConfig m_config;
    bool m_started = false;
    bool m_disposed = false;
    bool m_qmlComplete = false;
    bool m_destroying = false;

    QPointer<MediaEngine> m_engine;
    std::unique_ptr<KeepAwake> m_ownKeepAwake;
    std::unique_ptr<PlaybackKeepAwake> m_keepAwakeFollower;
    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_playingSubscription;
    QPointer<WindowCloseGuard> m_closeGuard;
    QPointer<NavigationProvider> m_navProvider;
    QMetaObject::Connection m_navConnection;
    QMetaObject::Connection m_lifecycleConnection;

    // Playback.
    Movie m_movie;
    std::optional<qint64> m_episodeId;
    QString m_quality;
    std::optional<qint64> m_seasonNumber;
    std::optional<qint64> m_episodeNumber;
    QString m_offlineRowTitle;
    std::optional<QString> m_lastNavTop;

    bool m_isLoading = true;
    bool m_hasError = false;
    QString m_errorMessage;
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_buffered = 0;
    qint64 m_lastKnownPosition = 0;
    int m_errorRetryCount = 0;
    double m_speed = 1.0;
    QString m_embeddedSubtitleText;

    // Resume.
    qint64 m_resumePosition = 0;
    bool m_showResumeDialog = false;

    std::optional<PlayerSource> m_source;
    WatchProgressSaver *m_saver = nullptr;
    ClockTimer *m_errorTimer = nullptr;
    bool m_surfaceRepainted = true;

    // ---- controls, input, levels, speed, audio tracks, full screen and lock ----
    void setupControls();
    void disposeControls();
    void loadPlaybackPrefs();
    void refreshAudioTracks();
    void setEngineVolume(double volume);
    PlayerControls *m_controls = nullptr;
    bool m_seekDragging = false;
    qint64 m_seekDragMs = 0;
    double m_volume = 100.0;
    bool m_muted = false;
    double m_volumeBeforeMute = 100.0;
    double m_brightness = 1.0;
    bool m_isFullscreen = false;
    struct AudioTrack
    {
        int id = 0;
        QString label;
    };
    QList<AudioTrack> m_audioTracks;
    int m_currentAudioTrackId = 0;
    bool m_hDragActive = false;
    double m_hDragStartX = 0;
    qint64 m_hDragBasePosition = 0;
    bool m_vDragActive = false;
    bool m_vDragAdjustsBrightness = false;
    double m_vDragStartY = 0;
    double m_vDragStartVolume = 0;
    double m_vDragStartBrightness = 1.0;
    QMetaObject::Connection m_tracksConnection;
    QMetaObject::Connection m_currentTrackConnection;
    SubtitleState *m_subtitles = new SubtitleState(this);
    EpisodeNavState *m_episodes = new EpisodeNavState(this);
};
