#pragma once

#include "features/watch_party/domain/watch_party_records.h"
#include "features/watch_party/presentation/room_panel_states.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/playback_session.h"
#include "presentation/media/player_controls_state.h"
#include "presentation/media/subtitle_state.h"
#include "presentation/shell/app_lifecycle.h"
#include "presentation/shell/screen_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class AppToast;
class Clock;
class ClockTimer;
class KeepAwake;
class PlayerControls;
class PlayerPrefs;
class QKeyEvent;
class Preferences;
class WatchPartyProvider;

// The room player's state (WatchPartyPlayerScreen): one engine for the room's current stream,
// rebuilt on an episode change and on retry; the guests follow the host's sync events, the host's
// play, pause and seek are applied at once and sent to the room, every member reports its
// position every 30 s, and the engine's errors are sorted into those waited out and those the
// error panel shows. Every timer and delayed step belongs to this object, and the provider's
// three callbacks are cleared when it goes, so nothing reaches a screen that is gone.
class WatchPartyPlayerScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // The room the view was opened with (a room record's JSON as a map); the provider's room
    // wins whenever it has one.
    Q_PROPERTY(QVariantMap room READ roomValue WRITE setRoomValue NOTIFY roomChanged)
    // The room's playback: its engine (rebuilt for every stream, closed at once), kept awake
    // while it plays; never null.
    Q_PROPERTY(PlaybackSession *session READ session CONSTANT)
    // The controls over that session: their visibility and fade, the lock, the pickers, the
    // audio tracks and the level indicator; never null.
    Q_PROPERTY(PlayerControlsState *controls READ controls CONSTANT)
    Q_PROPERTY(MediaEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(int playerGeneration READ playerGeneration NOTIFY engineChanged)
    Q_PROPERTY(bool isHost READ isHost NOTIFY roomChanged)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY roomChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playbackChanged)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY playbackChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY playbackChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY playbackChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionChanged)
    Q_PROPERTY(bool hasPrevEpisode READ hasPrevEpisode NOTIFY roomChanged)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY roomChanged)
    Q_PROPERTY(bool isSwitchingEpisode READ isSwitchingEpisode NOTIFY playbackChanged)
    Q_PROPERTY(bool hasUnreadChat READ hasUnreadChat NOTIFY panelsChanged)
    Q_PROPERTY(bool isChatOpen READ isChatOpen WRITE setChatOpen NOTIFY panelsChanged)
    Q_PROPERTY(double positionMs READ positionMsValue NOTIFY positionChanged)
    Q_PROPERTY(double durationMs READ durationMsValue NOTIFY positionChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMsValue NOTIFY positionChanged)
    // The subtitles over the video (the room's file or the stream's own text track) in the
    // user's style, and their settings panel; never null.
    Q_PROPERTY(SubtitleState *subtitles READ subtitles CONSTANT)
    // The chat and members panels' own state; never null.
    Q_PROPERTY(RoomChatPanelState *chat READ chat CONSTANT)
    Q_PROPERTY(RoomMembersPanelState *membersPanel READ membersPanel CONSTANT)
    // The top bar's title block: the title, the episode chip (empty for a movie) and the count
    // of members still connected.
    Q_PROPERTY(QString titleText READ titleText NOTIFY roomChanged)
    Q_PROPERTY(QString episodeChipText READ episodeChipText NOTIFY roomChanged)
    Q_PROPERTY(QString membersText READ membersText NOTIFY roomChanged)
    Q_PROPERTY(bool isExiting READ isExiting NOTIFY exitingChanged)
    // The side panels (full screen and the controls' visibility are the composed controls').
    Q_PROPERTY(bool isMembersOpen READ isMembersOpen NOTIFY panelsChanged)
    Q_PROPERTY(bool isSubtitleModalOpen READ isSubtitleModalOpen NOTIFY subtitleSheetChanged)
    // The view is shown (its tab is current); keys reach the screen only then.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static inline const QString kEmptyUrlText = QStringLiteral("URL ویدیو خالی است");
    // The error panel's line is a Persian sentence alone; the engine's own words, English as
    // often as not, go to the log.
    static inline const QString kInitFailedText = QStringLiteral("خطا در مقداردهی پلیر");
    static inline const QString kPlaybackFailedText = QStringLiteral("ویدیو پخش نشد؛ دوباره تلاش کنید");
    static inline const QString kNoLinkText = QStringLiteral("لینکی برای این قسمت پیدا نشد");
    static inline const QString kSwitchFailedText = QStringLiteral("خطا در تغییر قسمت — دوباره تلاش کنید");
    static inline const QString kLinkCopiedText = QStringLiteral("لینک پلی‌روم کپی شد");
    static constexpr qint64 kControlsFadeMs = 300;
    static constexpr qint64 kSubtitleTrackMirrorMs = 200;
    // After a full-screen change the video surface is nudged to draw again.
    static constexpr qint64 kSurfaceRecoverMs = 300;

    explicit WatchPartyPlayerScreenState(QObject *parent = nullptr);
    ~WatchPartyPlayerScreenState() override;

    // The room the view was opened with.
    void setViewRoom(std::optional<WatchPartyRoom> room);
    // Stops everything: engine, timers, listeners, the provider's callbacks. The destructor runs it.
    void dispose();

    // ---- what the view reads ----
    [[nodiscard]] QVariantMap roomValue() const { return m_roomValue; }
    void setRoomValue(const QVariantMap &room);
    [[nodiscard]] PlaybackSession *session() const { return m_session; }
    [[nodiscard]] PlayerControlsState *controls() const { return m_controlsState; }
    [[nodiscard]] MediaEngine *engine() const { return m_session->engine(); }
    [[nodiscard]] int playerGeneration() const { return m_playerGeneration; }
    // The provider's room, else the view's.
    [[nodiscard]] std::optional<WatchPartyRoom> room() const;
    [[nodiscard]] bool isHost() const;
    [[nodiscard]] bool isSeries() const;
    [[nodiscard]] bool isPlaying() const { return engine() && engine()->isPlaying(); }
    [[nodiscard]] bool isBuffering() const { return m_isBuffering; }
    [[nodiscard]] bool hasError() const { return m_hasError; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool isInitialized() const { return m_isInitialized; }
    [[nodiscard]] bool isMembersOpen() const { return m_isMembersOpen; }
    [[nodiscard]] bool isSubtitleModalOpen() const { return m_subtitleState->sheetOpen(); }
    [[nodiscard]] SubtitleState *subtitles() const { return m_subtitleState; }
    [[nodiscard]] RoomChatPanelState *chat() const { return m_chat; }
    [[nodiscard]] RoomMembersPanelState *membersPanel() const { return m_membersPanel; }
    [[nodiscard]] WatchPartyProvider *provider() const { return m_provider; }
    [[nodiscard]] bool isConnected() const;
    [[nodiscard]] bool hasPrevEpisode() const { return prevEpisode().has_value(); }
    [[nodiscard]] bool hasNextEpisode() const { return nextEpisode().has_value(); }
    [[nodiscard]] bool isSwitchingEpisode() const { return m_isSwitchingEpisode; }
    [[nodiscard]] bool hasUnreadChat() const { return m_hasUnreadChat; }
    [[nodiscard]] bool isChatOpen() const { return m_isChatOpen; }
    void setChatOpen(bool open);
    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 duration() const { return m_duration; }
    [[nodiscard]] double positionMsValue() const { return double(m_position); }
    [[nodiscard]] double durationMsValue() const { return double(m_duration); }
    [[nodiscard]] double bufferedMsValue() const { return double(m_bufferedPosition); }
    [[nodiscard]] bool isDisposed() const { return m_isDisposed; }
    [[nodiscard]] bool isExiting() const { return m_isExiting; }
    [[nodiscard]] bool shown() const { return m_shown; }
    void setShown(bool shown);
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString episodeChipText() const;
    [[nodiscard]] QString membersText() const;
    // The link the copy pill puts on the clipboard: the deep link, else the app link, else one
    // made from the room id, so that the toast never reports an empty copy.
    [[nodiscard]] QString roomLink() const;
    [[nodiscard]] bool heartbeatRunning() const;
    [[nodiscard]] const QList<QVariantMap> &seriesEpisodes() const { return m_seriesEpisodes; }
    [[nodiscard]] bool episodesLoaded() const { return m_episodesLoaded; }
    [[nodiscard]] std::optional<QVariantMap> prevEpisode() const;
    [[nodiscard]] std::optional<QVariantMap> nextEpisode() const;

    // ---- the view's controls ----
    // The centre button: the host toggles playback and tells the room; a guest's tap does nothing.
    Q_INVOKABLE void centerButtonTapped();
    // ±10 s of the host's buttons (and keys).
    Q_INVOKABLE void seekRelative(qint64 offsetMs);
    Q_INVOKABLE void toggleControls();
    Q_INVOKABLE void goToPrevEpisode();
    Q_INVOKABLE void goToNextEpisode();
    // The error panel's buttons.
    Q_INVOKABLE void retry();
    // Leaves the room for good: the engine stops and the provider leaves; no pause is sent.
    Q_INVOKABLE void exitRoom();
    // Leaves the player but keeps the membership; the host pauses the whole room first.
    Q_INVOKABLE void minimizeRoom();
    Q_INVOKABLE void copyRoomLink();
    // The mouse back and forward buttons: minimise, unless locked or already leaving.
    Q_INVOKABLE void sideButtonPressed();
    // The side panels exclude each other; the chat button also clears the unread dot.
    Q_INVOKABLE void toggleChat();
    Q_INVOKABLE void toggleMembers();
    Q_INVOKABLE void closePanels();
    // The subtitle button: opens the settings panel (it closes itself, once).
    Q_INVOKABLE void openSubtitleModal();
    // The panels' avatars: the address of a chat or member row's avatar (empty stays empty, an
    // http(s) address is kept, a server path is made absolute; any other scheme counts as a
    // path of the server), and the letter tile under it: the name's first character, "?"
    // without a name.
    Q_INVOKABLE QString avatarUrl(const QString &avatar) const;
    Q_INVOKABLE static QString initialOf(const QString &name);

    // ---- also driven by tests ----
    // Plays or pauses the engine and sends it (no host check: the callers make it).
    void togglePlayPause();
    // Builds or rebuilds the player for the room's current stream.
    QCoro::Task<> initPlayer();
    void reinitForNewEpisode();
    QCoro::Task<> loadSeriesEpisodes();
    QCoro::Task<> switchToEpisode(QVariantMap entry);
    void handleSyncEvent(const SyncEvent &event);
    void handleRoomClosed(const QString &text);
    void handleEpisodeSwitched();
    void onLifecycle(AppLifecycle::State state);
    // A member came into the room or back: the host's player tells where the room stands.
    void welcomeMember(qint64 userId);

Q_SIGNALS:
    // One signal per group of properties, so that a change re-evaluates only the bindings that
    // read it: the room and its host, playback, the connection, the side panels, the subtitle
    // sheet, leaving, shown.
    void roomChanged();
    void playbackChanged();
    void connectionChanged();
    void panelsChanged();
    void subtitleSheetChanged();
    void exitingChanged();
    void shownChanged();
    void engineChanged();
    void positionChanged();
    // The room closed or this user was removed: the view shows the dialog with `text`.
    void roomClosed(const QString &text);
    // The room was left from the error panel (after the provider's leave).
    void exitRequested();

protected:
    void started() override;

private:
    void disposePlayer();
    [[nodiscard]] bool isLocked() const { return m_controlsState->locked(); }
    // Escape: leaves full screen, else closes a side panel, else minimises.
    void escape();
    // The room's say on a key before the controls' table: while locked every key is taken,
    // over a side panel only Escape.
    std::optional<bool> ownKey(const QKeyEvent &event);
    // What minimising and exiting stop before they talk to the provider.
    void stopForLeaving();
    // Pauses and then stops the engine; a failed pause skips the stop.
    void haltEngine();
    QCoro::Task<> minimizeRoomTask();
    QCoro::Task<> exitRoomTask();
    void registerProviderCallbacks();
    void clearProviderCallbacks();
    void setupPlayerListeners();
    void onEngineError(const QString &text);
    void applySyncEvent(const SyncEvent &event);
    // Tells the room this member watches, once its engine plays without buffering.
    void reportWatching();
    void forceSeekToPosition(double seconds);
    void waitForPlayerAndApplySync(SyncEvent event);
    void waitForPlayerAndSeek(double seconds);
    void waitForPlayerAndPause();
    // Runs `step` every 500 ms until the first duration report of the current player, then once.
    void whenInitialized(std::function<void()> step);
    void startHeartbeat();
    void onProviderChanged();
    QCoro::Task<> recoverVideoSurface();
    void seekEngine(qint64 ms);
    void sendSeek(qint64 ms);
    [[nodiscard]] qint64 currentEpisodeId() const;
    // A path of the server made absolute by the media-path rule.
    [[nodiscard]] QString absoluteUrl(const QString &url) const;
    [[nodiscard]] Clock *clock() const;
    [[nodiscard]] bool alive() const { return !m_isDisposed; }

    // What the room player uses of its screen context, read once it starts.
    struct Services
    {
        Clock *clock = nullptr;
        ApiService *api = nullptr;
        WatchPartyProvider *provider = nullptr;
        // May be null: the levels are not restored, subtitles are not cached.
        Preferences *preferences = nullptr;
        // May be null: no pause on minimising.
        AppLifecycle *lifecycle = nullptr;
        // May be null: the system's own lock.
        KeepAwake *keepAwake = nullptr;
        // May be null: no toast.
        AppToast *toast = nullptr;
        // Makes the room's engine (parentless; the screen owns it). Empty: the media module's.
        std::function<MediaEngine *()> createEngine;
        // Empty: full screen is not available.
        std::function<bool(bool)> setFullscreen;
    };
    static Services servicesOf(const ScreenContext &context);

    Services m_env;
    QVariantMap m_roomValue;
    std::optional<WatchPartyRoom> m_viewRoom;
    QPointer<WatchPartyProvider> m_provider;
    QMetaObject::Connection m_providerConnection;
    QMetaObject::Connection m_connectionConnection;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_arrivalConnection;
    std::unique_ptr<PlayerPrefs> m_prefs;
    SubtitleState *m_subtitleState;
    RoomChatPanelState *m_chat = nullptr;
    RoomMembersPanelState *m_membersPanel = nullptr;

    PlaybackSession *m_session;
    PlayerControlsState *m_controlsState;
    QList<QMetaObject::Connection> m_engineConnections;
    int m_playerGeneration = 0;

    bool m_isInitialized = false;
    PlayerControls *m_controls = nullptr;
    bool m_isChatOpen = false;
    bool m_isMembersOpen = false;
    bool m_isBuffering = true;
    bool m_isDisposed = false;
    bool m_isExiting = false;
    bool m_shown = true;
    bool m_hasError = false;
    QString m_errorMessage;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_bufferedPosition = 0;
    // The controls could be seen when they last changed (the timeline then heard the position).
    bool m_timelineShown = true;
    ClockTimer *m_heartbeatTimer = nullptr;
    std::optional<SyncEvent> m_pendingSyncEvent;
    QList<QVariantMap> m_seriesEpisodes;
    bool m_episodesLoaded = false;
    bool m_episodesRequested = false;
    bool m_isSwitchingEpisode = false;
    bool m_hasUnreadChat = false;
    qint64 m_lastSeenMessageCount = -1;
};
