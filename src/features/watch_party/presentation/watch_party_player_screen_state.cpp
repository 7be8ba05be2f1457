/*
 * Drives the player of a shared room, turning room commands into engine actions and the host's
 * actions into room commands. started() copies the services, wires the controls and the provider,
 * and runs initPlayer(), which makes an engine, opens the room's video and holds the starting
 * seek, pause or stored sync event back until a duration is known. Engine signals feed m_position,
 * m_duration and m_isBuffering, which the controls, the heartbeat and the sync rules read.
 * m_playerGeneration tells one set-up from the next, since a retry and an episode switch both run
 * initPlayer() again.
 */
#include "watch_party_player_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/server_config.h"
#include "data/playback/player_controls.h"
#include "data/playback/player_prefs.h"
#include "features/watch_party/domain/room_playback_rules.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/media/playback_session.h"
#include "presentation/media/media_module.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/watch_party_provider.h"
#include "foundation/detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace RoomPlaybackRules;

namespace {

// Shared by the engine's "user-agent" property and the request headers, so that both name the same
// client; a change here reaches the two together.
const QString kUserAgent = QStringLiteral(
    "Mozilla/5.0 (Linux; Android 12; Nivra/1.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36");
// Thrown by initPlayer() for an address that isRoomStreamUrl() refuses. The catch there puts
// kInitFailedText on the screen, so this text serves the log line and not the viewer.
const QString kRefusedSource = QStringLiteral("نشانی پخش پذیرفته نیست.");
// Marks which room player currently holds the provider's callbacks, so that a screen going away
// after its successor registered leaves the successor's callbacks alone.
const char kCallbackOwner[] = "nivraRoomPlayerOwner";

// The room's stream settings, in the order libmpv applies them (the later "demuxer-max-bytes"
// wins over the buffer size, as in the room's original configuration).
MpvProperties engineProperties(const QString &url)
{
    MpvProperties p{
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("268435456")},
        {QStringLiteral("user-agent"), kUserAgent},
        {QStringLiteral("network-timeout"), QStringLiteral("60")},
        {QStringLiteral("force-seekable"), QStringLiteral("yes")},
        {QStringLiteral("cache-secs"), QStringLiteral("60")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("64MiB")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("60")},
        {QStringLiteral("vd-lavc-dr"), QStringLiteral("yes")},
        {QStringLiteral("framedrop"), QStringLiteral("vo")},
        {QStringLiteral("video-sync"), QStringLiteral("audio")},
        {QStringLiteral("sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("sub-ass-override"), QStringLiteral("strip")},
        {QStringLiteral("sub-font"), QStringLiteral("Ravi")},
    };
    // The referrer is the stream's own scheme and host with a closing slash; path, query and port
    // stay out of it. An address without a host, such as an empty one, adds no referrer at all.
    const QUrl parsed(url);
    if (parsed.isValid() && !parsed.host().isEmpty())
        p.append({QStringLiteral("referrer"), parsed.scheme() + QStringLiteral("://") + parsed.host() + QLatin1Char('/')});
    return p;
}

QList<QPair<QString, QString>> roomHeaders()
{
    // "identity" asks the server for the bytes as they are stored, without compression, so that
    // byte offsets used for seeking match the media file itself.
    return {{QStringLiteral("User-Agent"), kUserAgent},
            {QStringLiteral("Accept"), QStringLiteral("*/*")},
            {QStringLiteral("Accept-Encoding"), QStringLiteral("identity")},
            {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Services

WatchPartyPlayerScreenState::Services WatchPartyPlayerScreenState::servicesOf(const ScreenContext &context)
{
    // A copy taken once, when started() runs. Before that m_env is empty, which is why clock() has
    // a fallback and other users of these pointers test them for null.
    Services env;
    env.clock = context.clock();
    env.api = context.api();
    env.provider = context.watchParty();
    env.preferences = context.preferences();
    env.lifecycle = context.lifecycle;
    env.keepAwake = context.keepAwake;
    env.toast = context.toast;
    env.createEngine = context.createEngine;
    env.setFullscreen = context.setFullscreen;
    return env;
}

WatchPartyPlayerScreenState::WatchPartyPlayerScreenState(QObject *parent)
    : ScreenState(parent)
    , m_subtitleState(new SubtitleState(this))
    , m_session(new PlaybackSession(this))
    , m_controlsState(new PlayerControlsState(m_session, this))
{
    // The panels get functions instead of values because the provider is set later, in started(),
    // and the room can be replaced at any time. Each call reads the state of that moment.
    const RoomPanelSource panelSource{[this] { return m_provider.data(); }, [this] { return room(); }, [this] { return isHost(); }};
    m_chat = new RoomChatPanelState(panelSource, this);
    m_membersPanel = new RoomMembersPanelState(panelSource, this);
    // The panels' rows, the host's badge and the kick buttons follow the room.
    connect(this, &WatchPartyPlayerScreenState::roomChanged, m_chat, &RoomChatPanelState::changed);
    connect(this, &WatchPartyPlayerScreenState::roomChanged, m_membersPanel, &RoomMembersPanelState::changed);
    connect(m_session, &PlaybackSession::engineChanged, this, &WatchPartyPlayerScreenState::engineChanged);
    // The room mirrors the style again 200 ms after a track report.
    m_subtitleState->setTrackMirrorDelay(kSubtitleTrackMirrorMs);
    connect(m_subtitleState, &SubtitleState::sheetOpenChanged, this, &WatchPartyPlayerScreenState::subtitleSheetChanged);
}

WatchPartyPlayerScreenState::~WatchPartyPlayerScreenState()
{
    // dispose() may already have run by then; its guard turns this second call into a no-op.
    dispose();
}

void WatchPartyPlayerScreenState::setViewRoom(std::optional<WatchPartyRoom> room)
{
    // This is the fallback room: room() returns it only while the provider has no current room of
    // its own.
    m_viewRoom = std::move(room);
    Q_EMIT roomChanged();
}

void WatchPartyPlayerScreenState::setRoomValue(const QVariantMap &room)
{
    m_roomValue = room;
    // An empty map means no room. A map that fromJson() refuses by throwing also ends as no room,
    // with a warning, so the exception does not escape into the property write. m_roomValue keeps
    // the map as it was given in both cases.
    try {
        m_viewRoom = room.isEmpty() ? std::nullopt : std::optional(WatchPartyRoom::fromJson(QJsonObject::fromVariantMap(room)));
    } catch (const std::exception &e) {
        qCWarning(lcWatchParty) << "WatchParty: the view's room does not read:" << e.what();
        m_viewRoom.reset();
    }
    Q_EMIT roomChanged();
}

Clock *WatchPartyPlayerScreenState::clock() const
{
    // Before started() has filled m_env, and in a context without a clock, the system clock
    // serves, so callers can use the result without a null test.
    return m_env.clock ? m_env.clock : Clock::system();
}

// ---------------------------------------------------------------------------------------------
// Start and end

void WatchPartyPlayerScreenState::started()
{
    m_env = servicesOf(screenContext());
    if (m_isDisposed)
        return;
    if (m_env.preferences)
        m_prefs = std::make_unique<PlayerPrefs>(m_env.preferences);
    // The controls fade out over 300 ms and never hide on their own under a side panel; they
    // hide 3 s after the player opens unless the pointer moves.
    // The controls act from the start, before the first engine is made. The volume and speed
    // are each engine's, the saved levels are applied to each new one, and unmuting saves the
    // volume too. The error panel takes the pointer; playing and seeking, by a tap, a swipe or
    // a key, are the host's, the swipe counted from the press point. Keys count while the view
    // is shown with nothing pushed over it; the lock and the side panels have their say first,
    // and Escape leaves full screen, then closes a panel, then minimises.
    PlayerControlsState::Setup controlsSetup;
    controlsSetup.clock = clock();
    controlsSetup.prefs = m_prefs.get();
    controlsSetup.fadeMs = kControlsFadeMs;
    // While a side panel is open the controls stay up; the two flags are read at each question, so
    // nothing has to be told when a panel opens or closes.
    controlsSetup.holdShown = [this] { return m_isChatOpen || m_isMembersOpen; };
    controlsSetup.setFullscreen = m_env.setFullscreen;
    controlsSetup.isActive = [this] { return !m_isDisposed; };
    controlsSetup.followsEngine = true;
    controlsSetup.levelsPerEngine = true;
    controlsSetup.storesVolumeOnUnmute = true;
    controlsSetup.takesGestures = [this] { return !m_hasError; };
    controlsSetup.playPause = [this] {
        if (isHost())
            togglePlayPause();
    };
    controlsSetup.dragsFromPress = true;
    // The timeline and the swipe show the room's position and seek the room: a target past the
    // end is kept to the duration once there is one.
    controlsSetup.timeline = PlayerControlsState::Setup::Timeline{
        .position = [this] { return m_position; },
        .duration = [this] { return m_duration; },
        .buffered = [this] { return m_bufferedPosition; },
        .seeks = [this] { return isHost(); },
        .seekTo =
            [this](qint64 ms) {
                if (!m_session->engine())
                    return;
                seekEngine(ms);
                sendSeek(ms);
            },
        .bound = [this](qint64 targetMs) { return clampTarget(targetMs, m_duration); },
        .timeText = [](qint64 ms) { return RoomPlaybackRules::timeText(ms); },
    };
    controlsSetup.inFront = [this] {
        const NavigationProvider *nav = screenContext().navigation();
        return !m_isExiting && m_shown && !(nav && nav->pushedRoute());
    };
    controlsSetup.ownKey = [this](const QKeyEvent &event) { return ownKey(event); };
    controlsSetup.seekBy = [this](qint64 offsetMs) {
        if (isHost())
            seekRelative(offsetMs);
    };
    controlsSetup.escape = [this] { escape(); };
    m_controlsState->start(std::move(controlsSetup));
    // The timeline hears of the room's position only while the controls can be seen: a moving
    // position handed to hidden controls still changes their items, and the window then draws a
    // whole frame for it between the video's own frames (a quarter more full-window frames on a
    // 10 frames/s stream, host and guest alike). It catches up as the controls come back. The
    // session's own position signal says nothing the room's does not, so it is not forwarded.
    disconnect(m_session, &PlaybackSession::positionChanged, m_controlsState, &PlayerControlsState::positionChanged);
    connect(this, &WatchPartyPlayerScreenState::positionChanged, m_controlsState, [this] {
        if (m_controlsState->controlsVisible())
            Q_EMIT m_controlsState->positionChanged();
    });
    // m_timelineShown remembers the last visibility, so the catch-up signal goes out only on the
    // change from hidden to shown. Other control changes while the controls stay visible do not
    // repeat it.
    connect(m_controlsState, &PlayerControlsState::controlsChanged, this, [this] {
        const bool visible = m_controlsState->controlsVisible();
        if (visible && !m_timelineShown)
            Q_EMIT m_controlsState->positionChanged();
        m_timelineShown = visible;
    });
    m_controls = m_controlsState->overlay();
    m_controls->resetHideTimer();
    connect(m_controlsState, &PlayerControlsState::fullscreenChanged, this, [this] {
        // Going in or out of full screen can leave the video surface stale, so it is nudged after
        // kSurfaceRecoverMs. The screen may be hidden, disposed or destroyed within that delay,
        // hence the three tests when the timer fires.
        QPointer<WatchPartyPlayerScreenState> self(this);
        clock()->singleShot(kSurfaceRecoverMs, this, [self] {
            if (self && self->m_shown && !self->m_isDisposed)
                runDetached(self->recoverVideoSurface());
        });
    });
    m_provider = m_env.provider;
    if (m_env.lifecycle)
        m_lifecycleConnection = connect(m_env.lifecycle, &AppLifecycle::stateChanged, this, &WatchPartyPlayerScreenState::onLifecycle);
    if (m_provider) {
        // Messages that were there before this screen opened form the baseline; without it the
        // first provider change would mark old chat as unread.
        m_lastSeenMessageCount = m_provider->messages().size();
        m_providerConnection = connect(m_provider, &WatchPartyProvider::changed, this, &WatchPartyPlayerScreenState::onProviderChanged);
        m_arrivalConnection = connect(m_provider, &WatchPartyProvider::memberArrived, this, &WatchPartyPlayerScreenState::welcomeMember);
        if (CentrifugoService *rt = m_provider->centrifugo())
            m_connectionConnection = connect(rt, &CentrifugoService::changed, this, &WatchPartyPlayerScreenState::connectionChanged);
    }

    PlaybackSession::Setup setup;
    setup.createEngine = m_env.createEngine;
    // The result tells whether the start was put off. If so, the callback runs initPlayer() later,
    // and it checks m_isDisposed because the screen can be closed in the meantime; otherwise the
    // set-up begins right here.
    const bool waiting = PlaybackSession::waitForEngine(setup, this, [this] {
        if (!m_isDisposed)
            runDetached(initPlayer());
    });
    if (!waiting)
        runDetached(initPlayer());
    if (isSeries())
        runDetached(loadSeriesEpisodes());
}

void WatchPartyPlayerScreenState::dispose()
{
    if (m_isDisposed)
        return;
    // Set before anything is torn down, because the steps below can make signals fire, and the
    // handlers in this class return early once they see the flag. The connections and provider
    // callbacks go next, the engine's session after them.
    m_isDisposed = true;
    disconnect(m_providerConnection);
    disconnect(m_arrivalConnection);
    disconnect(m_connectionConnection);
    disconnect(m_lifecycleConnection);
    clearProviderCallbacks();
    if (m_heartbeatTimer)
        m_heartbeatTimer->stop();
    // The window leaves full screen with the room player.
    m_controlsState->dispose();
    disposePlayer();
    m_session->dispose();
    m_subtitleState->detach();
}

void WatchPartyPlayerScreenState::registerProviderCallbacks()
{
    if (!m_provider)
        return;
    // The provider keeps these callbacks and can outlive the screen, so they hold a guarded
    // pointer and do nothing once the screen is gone. initPlayer() registers them again at each
    // set-up, which simply replaces the earlier ones and renews the ownership mark.
    QPointer<WatchPartyPlayerScreenState> self(this);
    m_provider->setProperty(kCallbackOwner, QVariant::fromValue<QObject *>(this));
    m_provider->setOnSyncEvent([self](const SyncEvent &event) {
        if (self)
            self->handleSyncEvent(event);
    });
    m_provider->setOnRoomClosed([self](const QString &text) {
        if (self)
            self->handleRoomClosed(text);
    });
    m_provider->setOnEpisodeSwitched([self] {
        if (self)
            self->handleEpisodeSwitched();
    });
}

void WatchPartyPlayerScreenState::clearProviderCallbacks()
{
    // After a first clearing the mark is empty and no longer equals this object, so the later call
    // from dispose(), following an exit or a minimise, does nothing.
    if (!m_provider || m_provider->property(kCallbackOwner).value<QObject *>() != this)
        return;
    m_provider->setProperty(kCallbackOwner, QVariant());
    m_provider->setOnSyncEvent(nullptr);
    m_provider->setOnRoomClosed(nullptr);
    m_provider->setOnEpisodeSwitched(nullptr);
}

void WatchPartyPlayerScreenState::disposePlayer()
{
    // Only the listeners and the error state go here; the engine itself belongs to m_session,
    // which replaces or disposes of it. Without the disconnecting, each new set-up would add a
    // second set of listeners to the list.
    for (const QMetaObject::Connection &c : std::as_const(m_engineConnections))
        disconnect(c);
    m_engineConnections.clear();
    m_hasError = false;
    m_errorMessage.clear();
}

// ---------------------------------------------------------------------------------------------
// The room and its host

std::optional<WatchPartyRoom> WatchPartyPlayerScreenState::room() const
{
    // The provider's live room wins over the room the view was opened with, so a new host, video
    // or quality is seen as soon as the provider has it.
    if (m_provider && m_provider->currentRoom())
        return m_provider->currentRoom();
    return m_viewRoom;
}

bool WatchPartyPlayerScreenState::isHost() const
{
    // Without a known user id nobody counts as host, so until the provider knows the user this
    // member behaves as a guest and sends no room commands.
    if (!m_provider || !m_provider->currentUserId())
        return false;
    const auto r = room();
    return r && *m_provider->currentUserId() == r->creatorId;
}

bool WatchPartyPlayerScreenState::isSeries() const
{
    const auto r = room();
    return r && r->movieIsSeries;
}

bool WatchPartyPlayerScreenState::isConnected() const
{
    return m_provider && m_provider->centrifugo() && m_provider->centrifugo()->isConnected();
}

qint64 WatchPartyPlayerScreenState::currentEpisodeId() const
{
    // 0 stands for no known episode; prevEpisode() and nextEpisode() test for it before they
    // search the list.
    return m_provider ? m_provider->currentEpisodeId().value_or(0) : 0;
}

QString WatchPartyPlayerScreenState::absoluteUrl(const QString &url) const
{
    // Only a path of the server is completed; an address of another scheme is left as it is
    // (and refused later unless it is a network stream).
    if (url.isEmpty() || url.contains(QLatin1String("://")))
        return url;
    return avatarUrl(url);
}

QString WatchPartyPlayerScreenState::avatarUrl(const QString &avatar) const
{
    // With no API service the server parts are empty strings, and absoluteMediaUrl() works from
    // those instead of a null pointer being followed.
    return ServerConfig(m_env.api ? m_env.api->server().origin() : QString(), m_env.api ? m_env.api->server().apiFolder() : QString())
        .absoluteMediaUrl(avatar);
}

QString WatchPartyPlayerScreenState::initialOf(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // One user-perceived letter: a surrogate pair stays whole.
    return name.left(name.size() > 1 && name.at(0).isHighSurrogate() ? 2 : 1);
}

// ---------------------------------------------------------------------------------------------
// Player set-up

QCoro::Task<> WatchPartyPlayerScreenState::initPlayer()
{
    if (m_isDisposed)
        co_return;
    QPointer<WatchPartyPlayerScreenState> self(this);
    disposePlayer();
    // Marks this run as the current one. If a retry starts while run 3 is waiting, the counter
    // becomes 4; run 3 then resumes, finds 3 != 4 and ends without touching the new engine or its
    // state. A step added after a co_await needs the same test.
    ++m_playerGeneration;
    const int generation = m_playerGeneration;
    registerProviderCallbacks();

    const bool host = isHost();
    if (m_provider) {
        // The stored event is taken out of the provider for a host too, but then dropped: the host
        // sets the room's state and does not follow it. A guest keeps it in m_pendingSyncEvent
        // until the engine has been opened.
        if (auto pending = m_provider->consumePendingSyncEvent(); pending && !host)
            m_pendingSyncEvent = pending;
    }
    const std::optional<WatchPartyRoom> current = room();
    // With a live room the provider's position is used; otherwise the position stored in the
    // view's room, or 0 when there is no room at all. Likewise, without a live room playback is
    // assumed to be on.
    const double startSeconds = m_provider && m_provider->currentRoom() ? m_provider->position()
                                                                          : (current ? current->currentPosition : 0.0);
    const bool playFlag = m_provider && m_provider->currentRoom() ? m_provider->currentRoom()->isPlaying : true;

    QPointer<MediaEngine> engine;
    try {
        // The player before is released first: an episode switch or a retry never leaves two
        // players alive.
        if (m_session->isActive()) {
            m_session->replaceEngine();
        } else {
            PlaybackSession::Setup setup;
            setup.clock = clock();
            setup.keepAwake = m_env.keepAwake;
            setup.createEngine = m_env.createEngine;
            setup.closeAtOnce = true;
            m_session->start(std::move(setup));
        }
        engine = m_session->engine();
        // The style is read afresh at every set-up: the last one either player saved holds.
        // Every load mirrors it (and again 500 ms later) and reads the room's own subtitle file,
        // whose path is handed on as the room gives it.
        m_subtitleState->attach(engine, m_env.preferences, clock(), [this] {
            const std::optional<WatchPartyRoom> r = room();
            return r ? r->subtitleUrl : QString();
        });

        const QString url = absoluteUrl(current ? current->videoUrl : QString());

        const MpvPropertyResult configured = co_await applyMpvProperties(engine, engineProperties(url));
        // The order of the tests matters: after a wait this object may be gone, and the two other
        // tests read its members. self therefore comes first.
        if (!self || m_isDisposed || generation != m_playerGeneration)
            co_return;
        if (!configured.allOk())
            qCWarning(lcWatchParty) << "WatchParty: engine settings refused:" << configured.failed;

        // The saved levels, shared with the title player.
        m_controlsState->restoreLevels();
        Q_EMIT playbackChanged();

        // A room without a video shows its message but does not leave the method: listeners and
        // heartbeat are still set up below, so the member goes on reporting to the room.
        if (url.isEmpty()) {
            m_hasError = true;
            m_errorMessage = kEmptyUrlText;
            m_isBuffering = false;
            Q_EMIT playbackChanged();
        } else {
            // Another member's URL must never reach local files.
            if (!isRoomStreamUrl(url))
                throw MediaEngineError(kRefusedSource);
            MediaOpenOptions options;
            options.startPaused = false;
            // The request headers mean something to HTTP alone; a stream of another accepted
            // scheme is opened without them.
            const QString scheme = QUrl(url).scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                options.httpHeaders = roomHeaders();
            const bool opened = co_await engine->open(url, options);
            if (!self || m_isDisposed || generation != m_playerGeneration)
                co_return;
            if (!opened)
                co_return;
            // A guest starts only if the room is playing. The host starts in either case, and for
            // a paused room the command below then brings the others along.
            if (playFlag || host)
                engine->play();
            // The host's own start of a paused room (re-entering it) starts the guests too, at the
            // position the host starts from: the engine has not reached it yet and would say 0.
            if (host && !playFlag && m_provider)
                runDetached(m_provider->play(startSeconds));
            // The buffering listener is not connected yet, so a buffering that ended during the
            // open would go unnoticed and leave the spinner up. The engine's present state is read
            // here instead.
            if (!engine->isBuffering()) {
                m_isBuffering = false;
                Q_EMIT playbackChanged();
            }
            runDetached(setMpvProperty(engine, QStringLiteral("sub-visibility"), QStringLiteral("no")));
        }

        setupPlayerListeners();
        reportWatching();
        // A start at 0 needs no seek, as the engine opens there. The seek is asked for before the
        // pause and before the stored sync event, so the event, being the newer word from the
        // room, comes last.
        if (startSeconds > 0)
            waitForPlayerAndSeek(startSeconds);
        if (!playFlag && !isHost())
            waitForPlayerAndPause();
        if (m_pendingSyncEvent && !isHost()) {
            const SyncEvent event = *m_pendingSyncEvent;
            // Emptied before use, so that a later retry or episode switch does not apply the same
            // old event again.
            m_pendingSyncEvent.reset();
            waitForPlayerAndApplySync(event);
        }
        startHeartbeat();
    } catch (const std::exception &e) {
        // A later set-up (retry, episode switch) may have closed this run's engine under it.
        if (!self || m_isDisposed || generation != m_playerGeneration)
            co_return;
        qCWarning(lcWatchParty).noquote() << "WatchParty: setting the player up failed:" << scrubMediaMessage(PlaybackSession::failureText(e));
        m_hasError = true;
        m_errorMessage = kInitFailedText;
        m_isBuffering = false;
        Q_EMIT playbackChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Engine listeners

void WatchPartyPlayerScreenState::setupPlayerListeners()
{
    MediaEngine *engine = m_session->engine();
    if (!engine)
        return;
    // Each connection is kept in m_engineConnections, which lets disposePlayer() and
    // stopForLeaving() cut exactly these listeners and leave the session's and the controls' own
    // connections to the engine alone.
    m_engineConnections << connect(engine, &MediaEngine::positionChanged, this, [this](qint64 ms) {
        if (m_isDisposed)
            return;
        m_position = ms;
        Q_EMIT positionChanged();
    });
    // The first positive duration is what counts as ready: it sets m_isInitialized, on which the
    // steps held by whenInitialized() wait. Zero or negative reports are ignored, so a known
    // duration is not wiped by them.
    const auto onDuration = [this](qint64 ms) {
        if (m_isDisposed || ms <= 0)
            return;
        m_duration = ms;
        m_isInitialized = true;
        Q_EMIT positionChanged();
    };
    m_engineConnections << connect(engine, &MediaEngine::durationChanged, this, onDuration);
    m_engineConnections << connect(engine, &MediaEngine::bufferedEndChanged, this, [this](qint64 ms) {
        if (m_isDisposed)
            return;
        m_bufferedPosition = ms;
        Q_EMIT positionChanged();
    });
    m_engineConnections << connect(engine, &MediaEngine::playingChanged, this, [this] {
        if (m_isDisposed)
            return;
        Q_EMIT playbackChanged();
        reportWatching();
    });
    m_engineConnections << connect(engine, &MediaEngine::bufferingChanged, this, [this](bool buffering) {
        if (m_isDisposed)
            return;
        m_isBuffering = buffering;
        Q_EMIT playbackChanged();
        reportWatching();
    });
    m_engineConnections << connect(engine, &MediaEngine::errorOccurred, this, &WatchPartyPlayerScreenState::onEngineError);
    // What the engine reported before the listeners were in place.
    if (engine->duration() > 0)
        onDuration(engine->duration());
    if (engine->position() > 0) {
        m_position = engine->position();
        Q_EMIT positionChanged();
    }
}

void WatchPartyPlayerScreenState::onEngineError(const QString &text)
{
    if (m_isDisposed)
        return;
    const QString shown = scrubMediaMessage(text);
    qCInfo(lcWatchParty) << "WatchParty: engine error:" << shown;
    // The raw text is what gets classified, while the log has the scrubbed one. An empty or
    // transient error changes nothing on the screen.
    if (text.isEmpty() || isTransientError(text))
        return;
    // An error during buffering is let pass while the engine still means to play, since the stream
    // can recover by itself. Otherwise the viewer gets a fixed message, not the engine's own
    // words.
    if (m_isBuffering && m_session->engine() && m_session->engine()->isPlaying())
        return;
    m_hasError = true;
    m_errorMessage = kPlaybackFailedText;
    m_isBuffering = false;
    Q_EMIT playbackChanged();
}

// ---------------------------------------------------------------------------------------------
// Guest synchronisation

void WatchPartyPlayerScreenState::handleSyncEvent(const SyncEvent &event)
{
    // The host is the source of these events and must not follow them, or an echo of its own
    // command could move its player back. A guest whose engine has no duration yet has the event
    // held until it does.
    if (m_isDisposed || !m_session->engine() || isHost())
        return;
    if (m_isInitialized)
        applySyncEvent(event);
    else
        waitForPlayerAndApplySync(event);
}

void WatchPartyPlayerScreenState::whenInitialized(std::function<void()> step)
{
    if (m_isDisposed || !m_session->engine())
        return;
    // If the engine is ready the step runs at once, inside this call; otherwise the method calls
    // itself again every kInitPollMs. The polling ends when the screen is disposed, the engine is
    // gone or a newer set-up has begun, and the step is then dropped, so a seek meant for one
    // episode cannot land in the next.
    if (m_isInitialized) {
        step();
        return;
    }
    const int generation = m_playerGeneration;
    // The lambda is mutable because it moves the step on to the next round; in a const lambda
    // std::move would quietly make a copy each time.
    clock()->singleShot(kInitPollMs, this, [this, generation, step = std::move(step)]() mutable {
        if (m_isDisposed || !m_session->engine() || generation != m_playerGeneration)
            return;
        whenInitialized(std::move(step));
    });
}

void WatchPartyPlayerScreenState::waitForPlayerAndApplySync(SyncEvent event)
{
    whenInitialized([this, event] {
        // The user may have become the host while waiting.
        if (!isHost())
            applySyncEvent(event);
    });
}

void WatchPartyPlayerScreenState::waitForPlayerAndSeek(double seconds)
{
    whenInitialized([this, seconds] { seekEngine(msOf(seconds)); });
}

void WatchPartyPlayerScreenState::waitForPlayerAndPause()
{
    whenInitialized([this] {
        if (!m_session->engine())
            return;
        m_session->engine()->pause();
        if (m_provider)
            runDetached(m_provider->updateStatus(WatchPartyUserStatus::Paused));
    });
}

void WatchPartyPlayerScreenState::welcomeMember(qint64 userId)
{
    Q_UNUSED(userId)
    // The host says where the room stands, in a command of the protocol every member follows:
    // the newcomer starts in step, and the others, already there, have nothing to change.
    if (m_isDisposed || !m_session->engine() || !m_isInitialized || !m_provider || !isHost())
        return;
    const double at = secondsOf(m_position);
    if (m_session->engine()->isPlaying())
        runDetached(m_provider->play(at));
    else
        runDetached(m_provider->pause(at));
}

void WatchPartyPlayerScreenState::reportWatching()
{
    // A stream that starts at once never reports the end of a buffering: its start counts too,
    // or the members would see this one loading for as long as it plays.
    if (m_session->engine() && m_session->engine()->isPlaying() && !m_isBuffering && m_provider && m_provider->myStatus() != WatchPartyUserStatus::Watching)
        runDetached(m_provider->updateStatus(WatchPartyUserStatus::Watching));
}

void WatchPartyPlayerScreenState::applySyncEvent(const SyncEvent &event)
{
    if (!m_session->engine())
        return;
    // For a play the seek is asked for first, so playback goes on from the room's position; for a
    // pause the engine is halted first, so it does not run on past the target. An event of another
    // type matches no branch and is ignored.
    if (event.type == QLatin1String("sync_play")) {
        forceSeekToPosition(event.position);
        m_session->engine()->play();
        if (m_provider)
            runDetached(m_provider->updateStatus(WatchPartyUserStatus::Watching));
    } else if (event.type == QLatin1String("sync_pause")) {
        m_session->engine()->pause();
        forceSeekToPosition(event.position);
        if (m_provider)
            runDetached(m_provider->updateStatus(WatchPartyUserStatus::Paused));
    } else if (event.type == QLatin1String("sync_seek")) {
        forceSeekToPosition(event.position);
    }
}

void WatchPartyPlayerScreenState::forceSeekToPosition(double seconds)
{
    if (!m_session->engine())
        return;
    const qint64 target = msOf(seconds);
    // needsSyncSeek() compares the room's position with this member's, so a guest already in step
    // is spared a jump and the buffering that comes with it.
    if (needsSyncSeek(target, m_position))
        seekEngine(target);
}

void WatchPartyPlayerScreenState::seekEngine(qint64 ms)
{
    QPointer<MediaEngine> engine = m_session->engine();
    if (!engine)
        return;
    // The new position is taken over before the engine confirms it, so quick seeks add up: from
    // 60000 ms, two steps of 10000 lead to 70000 and then 80000, although the engine may still
    // report the old place. The timeline moves at once for the same reason.
    m_position = ms;
    Q_EMIT positionChanged();
    // The lambda captures nothing and takes the engine and target as parameters, because a
    // coroutine keeps its parameters in its own frame, while captures would be lost with the
    // temporary lambda at the first wait. A failed seek is logged and playback stays where it is.
    runDetached([](QPointer<MediaEngine> e, qint64 target) -> QCoro::Task<> {
        try {
            if (e)
                co_await e->seek(target);
        } catch (const std::exception &ex) {
            qCInfo(lcWatchParty) << "WatchParty: seek failed:" << ex.what();
        }
    }(engine, ms));
}

void WatchPartyPlayerScreenState::sendSeek(qint64 ms)
{
    if (m_provider && isHost())
        runDetached(m_provider->seek(secondsOf(ms)));
}

// ---------------------------------------------------------------------------------------------
// Heartbeat, provider changes, lifecycle

void WatchPartyPlayerScreenState::startHeartbeat()
{
    // The timer is made once and restarted by later set-ups, so a retry does not leave two
    // heartbeats running. The position is read when the timer fires, not when it is started, and
    // host and guests both send it.
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = clock()->createTimer(this);
        connect(m_heartbeatTimer, &ClockTimer::timeout, this, [this] {
            if (!m_isDisposed && m_provider)
                runDetached(m_provider->heartbeat(secondsOf(m_position)));
        });
    }
    m_heartbeatTimer->stop();
    m_heartbeatTimer->start(kHeartbeatMs);
}

bool WatchPartyPlayerScreenState::heartbeatRunning() const
{
    return m_heartbeatTimer && m_heartbeatTimer->isActive();
}

void WatchPartyPlayerScreenState::onProviderChanged()
{
    if (m_isDisposed || !m_provider)
        return;
    const qint64 n = m_provider->messages().size();
    // A count of -1 means there is no baseline yet, and a count that stays or shrinks holds
    // nothing new; both just store the number. Going from 5 to 7 messages marks the chat unread,
    // but only while it is closed, and the signal is sent once until the mark is cleared.
    if (m_lastSeenMessageCount == -1 || m_lastSeenMessageCount >= n) {
        m_lastSeenMessageCount = n;
    } else {
        m_lastSeenMessageCount = n;
        if (!m_isChatOpen && !m_hasUnreadChat) {
            m_hasUnreadChat = true;
            Q_EMIT panelsChanged();
        }
    }
    // Host, connection and episode neighbours are read afresh by the view.
    Q_EMIT roomChanged();
    Q_EMIT connectionChanged();
}

void WatchPartyPlayerScreenState::setChatOpen(bool open)
{
    if (open == m_isChatOpen)
        return;
    m_isChatOpen = open;
    if (open)
        m_hasUnreadChat = false;
    Q_EMIT panelsChanged();
}

void WatchPartyPlayerScreenState::onLifecycle(AppLifecycle::State state)
{
    if (m_isDisposed)
        return;
    switch (state) {
    case AppLifecycle::State::Hidden:
    case AppLifecycle::State::Paused:
        // A hidden window pauses this member alone, host or guest: the others watch on, and
        // the members panel shows this one paused. The room's own minimise button is what
        // pauses the whole room.
        if (m_session->engine())
            m_session->engine()->pause();
        if (m_provider)
            runDetached(m_provider->updateStatus(WatchPartyUserStatus::Paused));
        break;
    case AppLifecycle::State::Resumed:
        runDetached(recoverVideoSurface());
        // Playback resumes only if the room itself is playing; if the host paused it while this
        // window was hidden, the member stays paused like the others.
        if (m_provider && m_provider->currentRoom() && m_provider->currentRoom()->isPlaying) {
            if (m_session->engine())
                m_session->engine()->play();
            if (isHost())
                runDetached(m_provider->updateStatus(WatchPartyUserStatus::Watching));
        }
        break;
    case AppLifecycle::State::Inactive:
        // Losing the focus is no pause on the desktop.
        break;
    }
}

QCoro::Task<> WatchPartyPlayerScreenState::recoverVideoSurface()
{
    QPointer<WatchPartyPlayerScreenState> self(this);
    QPointer<MediaEngine> engine = m_session->engine();
    if (!engine || m_hasError || m_isDisposed)
        co_return;
    try {
        // A nudge that makes the video surface draw a fresh frame after the window came back.
        if (engine->isPlaying()) {
            // The engine is driven directly and the provider is not asked to pause or play, so the
            // nudge sends the other members no command. A playing video is paused for 200 ms; a
            // paused one at 10000 ms goes to 10050 and, 100 ms later, back to 10000.
            engine->pause();
            co_await clock()->sleep(200);
            // During the sleep an episode switch or a retry may have replaced the engine. The old
            // one must then not be started again, so the run ends if the session now holds
            // another.
            if (!self || !engine || engine != m_session->engine() || m_isDisposed)
                co_return;
            engine->play();
        } else {
            const qint64 at = engine->position();
            co_await engine->seek(at + 50);
            co_await clock()->sleep(100);
            if (!self || !engine || engine != m_session->engine() || m_isDisposed)
                co_return;
            co_await engine->seek(at);
        }
    } catch (const std::exception &e) {
        qCInfo(lcWatchParty) << "WatchParty: surface recovery failed:" << e.what();
    }
}

void WatchPartyPlayerScreenState::handleRoomClosed(const QString &text)
{
    if (m_isDisposed || m_isExiting)
        return;
    // From here on exitRoom() and minimizeRoom() return at once, so a button pressed after the
    // room has closed does not start a second departure.
    m_isExiting = true;
    Q_EMIT roomClosed(text);
}

void WatchPartyPlayerScreenState::handleEpisodeSwitched()
{
    if (m_isDisposed)
        return;
    reinitForNewEpisode();
}

void WatchPartyPlayerScreenState::reinitForNewEpisode()
{
    if (m_isDisposed)
        return;
    // Everything known about the old video is cleared before the new set-up starts.
    // m_isInitialized matters most: left true, the starting seek would be sent before the new
    // video has reported its duration.
    m_hasError = false;
    m_errorMessage.clear();
    m_isBuffering = true;
    m_position = 0;
    m_duration = 0;
    m_bufferedPosition = 0;
    m_isInitialized = false;
    // No cue, text or track of the episode before; the next set-up reads the style again.
    m_subtitleState->resetForEpisode();
    Q_EMIT playbackChanged();
    Q_EMIT positionChanged();
    runDetached(initPlayer());
}

// ---------------------------------------------------------------------------------------------
// Host control

void WatchPartyPlayerScreenState::togglePlayPause()
{
    if (!m_session->engine())
        return;
    // The position is read before the engine is told anything, so the room hears the place at
    // which the host pressed. There is no early return for guests here: the callers ask isHost()
    // first, and a guest's call would act on the local engine alone.
    const double at = secondsOf(m_position);
    const bool host = isHost();
    if (m_session->engine()->isPlaying()) {
        m_session->engine()->pause();
        if (m_provider && host)
            runDetached(m_provider->pause(at));
    } else {
        m_session->engine()->play();
        if (m_provider && host)
            runDetached(m_provider->play(at));
    }
    if (m_controls)
        m_controls->resetHideTimer();
    Q_EMIT playbackChanged();
}

void WatchPartyPlayerScreenState::centerButtonTapped()
{
    if (isHost())
        togglePlayPause();
}

void WatchPartyPlayerScreenState::seekRelative(qint64 offsetMs)
{
    if (!m_session->engine())
        return;
    // The target is counted from m_position, not from the engine's last report, and kept within
    // the video: at 95000 ms of 100000, a step of 10000 gives 105000 and ends at 100000. The same
    // clamped value goes to the engine and to the room.
    const qint64 target = clampTarget(m_position + offsetMs, m_duration);
    seekEngine(target);
    sendSeek(target);
}

void WatchPartyPlayerScreenState::toggleControls()
{
    if (m_controls)
        m_controls->toggle();
}

void WatchPartyPlayerScreenState::retry()
{
    if (m_isDisposed)
        return;
    // Only the error and buffering state is reset here, unlike for a new episode; initPlayer()
    // then asks the provider again where the room stands and opens the video from there.
    m_hasError = false;
    m_isBuffering = true;
    Q_EMIT playbackChanged();
    runDetached(initPlayer());
}

void WatchPartyPlayerScreenState::exitRoom()
{
    if (m_isDisposed || m_isExiting)
        return;
    // The flag is set before the task starts, so a second press, a minimise or a room-closed
    // message arriving while the server is being told finds the departure under way and returns.
    m_isExiting = true;
    Q_EMIT exitingChanged();
    runDetached(exitRoomTask());
}

void WatchPartyPlayerScreenState::minimizeRoom()
{
    if (m_isDisposed || m_isExiting)
        return;
    m_isExiting = true;
    Q_EMIT exitingChanged();
    runDetached(minimizeRoomTask());
}

void WatchPartyPlayerScreenState::stopForLeaving()
{
    if (m_heartbeatTimer)
        m_heartbeatTimer->stop();
    if (m_controls)
        m_controls->stop();
    // The listeners are cut before the engine is paused or stopped, so the changes this causes no
    // longer reach reportWatching(), the error panel or m_position while the screen is leaving.
    for (const QMetaObject::Connection &c : std::as_const(m_engineConnections))
        disconnect(c);
    m_engineConnections.clear();
}

void WatchPartyPlayerScreenState::haltEngine()
{
    MediaEngine *engine = m_session->engine();
    if (!engine)
        return;
    try {
        engine->pause();
    } catch (const std::exception &e) {
        qCInfo(lcWatchParty) << "WatchParty: pausing before leaving failed:" << e.what();
        // An engine that fails to pause is not asked to stop either. The exceptions end here, so a
        // broken engine cannot keep the member from leaving the room.
        return;
    }
    try {
        engine->stop();
    } catch (const std::exception &e) {
        qCInfo(lcWatchParty) << "WatchParty: stopping before leaving failed:" << e.what();
    }
}

QCoro::Task<> WatchPartyPlayerScreenState::minimizeRoomTask()
{
    QPointer<WatchPartyPlayerScreenState> self(this);
    // The order matters: once the listeners are cut m_position stands still, and the position read
    // after that goes both to the room's pause and to minimizeRoom(). The engine is paused before
    // the wait, so no sound runs on while the provider works, and stopped after it.
    stopForLeaving();
    QPointer<WatchPartyProvider> provider = m_provider;
    const double at = secondsOf(m_position);
    if (MediaEngine *engine = m_session->engine()) {
        try {
            engine->pause();
        } catch (const std::exception &e) {
            qCInfo(lcWatchParty) << "WatchParty: pausing before minimising failed:" << e.what();
        }
    }
    // The host's leaving pauses the room for everybody, at the host's own position.
    if (provider && isHost())
        runDetached(provider->pause(at));
    // Done before the wait, so an event the provider delivers while minimising does not reach a
    // screen that is on its way out.
    clearProviderCallbacks();
    if (provider)
        co_await provider->minimizeRoom(at);
    if (!self)
        co_return;
    haltEngine();
}

QCoro::Task<> WatchPartyPlayerScreenState::exitRoomTask()
{
    QPointer<WatchPartyPlayerScreenState> self(this);
    stopForLeaving();
    // Cleared before leaveRoom(), so that a closing notice caused by the leaving itself does not
    // come back as a roomClosed signal on top of exitRequested. The engine is halted first as
    // well, so the viewer hears nothing while the server answers.
    clearProviderCallbacks();
    haltEngine();
    QPointer<WatchPartyProvider> provider = m_provider;
    if (provider)
        co_await provider->leaveRoom();
    if (!self)
        co_return;
    Q_EMIT exitRequested();
}

void WatchPartyPlayerScreenState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

std::optional<bool> WatchPartyPlayerScreenState::ownKey(const QKeyEvent &event)
{
    // The answer has three values: true means the key is dealt with, false leaves it to others,
    // such as the panel's text field, and an empty value lets the player's general key handling
    // decide. A locked screen swallows each key by answering true.
    if (isLocked())
        return true;
    // Over a side panel only Escape is the room's: the panel's field takes every other key.
    if (m_isChatOpen || m_isMembersOpen) {
        if (event.key() != Qt::Key_Escape || event.isAutoRepeat())
            return false;
        escape();
        return true;
    }
    return std::nullopt;
}

void WatchPartyPlayerScreenState::escape()
{
    // One press undoes one thing. In full screen with the chat open, the first press leaves full
    // screen, the second closes the chat and the third minimises the room.
    if (m_controlsState->isFullscreen())
        m_controlsState->toggleFullscreen();
    else if (m_isChatOpen || m_isMembersOpen)
        closePanels();
    else
        minimizeRoom();
}

QString WatchPartyPlayerScreenState::roomLink() const
{
    const auto r = room();
    if (!r)
        return {};
    // The server's deep link is preferred, then its app link; if both are empty the link is built
    // from the room's id. The result is empty only when there is no room, which copyRoomLink()
    // takes as nothing to copy.
    if (!r->deepLink.isEmpty())
        return r->deepLink;
    if (!r->appLink.isEmpty())
        return r->appLink;
    return QStringLiteral("nivra://watch/") + r->id;
}

void WatchPartyPlayerScreenState::copyRoomLink()
{
    const QString link = roomLink();
    if (link.isEmpty())
        return;
    // A copy function supplied by the context takes precedence over the system clipboard, so a
    // host of this screen can decide where the text goes.
    if (screenContext().copyText)
        screenContext().copyText(link);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(link);
    if (AppToast *toast = m_env.toast)
        toast->success(kLinkCopiedText);
}

QString WatchPartyPlayerScreenState::titleText() const
{
    const auto r = room();
    return r ? r->movieTitle : QString();
}

QString WatchPartyPlayerScreenState::episodeChipText() const
{
    const auto r = room();
    if (!r || !r->movieIsSeries || !m_provider)
        return {};
    const qint64 season = m_provider->currentSeasonNumber().value_or(0);
    const qint64 episode = m_provider->currentEpisodeNumber().value_or(0);
    // The chip is left out only if both numbers are missing. If one is known the other is shown as
    // at least 1: season 0 with episode 5 reads as season 1, episode 5.
    if (season <= 0 && episode <= 0)
        return {};
    const auto digits = [](qint64 n) { return PersianUtils::toFaDigits(QString::number(std::max<qint64>(1, n))); };
    return QStringLiteral("ف ") + digits(season) + QStringLiteral(" · ق ") + digits(episode);
}

QString WatchPartyPlayerScreenState::membersText() const
{
    const int count = m_provider ? m_provider->activeMembersCount() : 0;
    return PersianUtils::toFaDigits(QString::number(count)) + QStringLiteral(" نفر");
}

// ---------------------------------------------------------------------------------------------
// Episodes

QCoro::Task<> WatchPartyPlayerScreenState::loadSeriesEpisodes()
{
    if (!isSeries() || m_episodesLoaded || m_episodesRequested || !m_env.api)
        co_return;
    // Set before the wait and not cleared after a failure, so the list is asked for once per
    // screen. Reading current->movieId below is sound because isSeries() has just found a room and
    // nothing is awaited in between.
    m_episodesRequested = true;
    QPointer<WatchPartyPlayerScreenState> self(this);
    const std::optional<WatchPartyRoom> current = room();
    try {
        const QJsonObject answer = co_await m_env.api->getMovieEpisodes(current->movieId);
        const QList<QVariantMap> entries = episodeEntries(answer);
        if (!self || m_isDisposed)
            co_return;
        m_seriesEpisodes = entries;
        m_episodesLoaded = true;
        // The room has not changed, but this signal makes the view read the previous and next
        // episodes again, which exist only now that the list is there.
        Q_EMIT roomChanged();
    } catch (const std::exception &e) {
        // Without the list there are simply no previous and next buttons.
        qCInfo(lcWatchParty) << "WatchParty: the episode list did not load:" << e.what();
    }
}

std::optional<QVariantMap> WatchPartyPlayerScreenState::prevEpisode() const
{
    const qint64 id = currentEpisodeId();
    if (!m_episodesLoaded || id == 0)
        return std::nullopt;
    const qsizetype i = indexOfEpisode(m_seriesEpisodes, id);
    // Covers both an episode that is not in the list, a negative index, and the first one, index
    // 0, which has nothing before it.
    if (i <= 0)
        return std::nullopt;
    return m_seriesEpisodes.at(i - 1);
}

std::optional<QVariantMap> WatchPartyPlayerScreenState::nextEpisode() const
{
    const qint64 id = currentEpisodeId();
    if (!m_episodesLoaded || id == 0)
        return std::nullopt;
    const qsizetype i = indexOfEpisode(m_seriesEpisodes, id);
    // With 12 episodes the last index is 11, and 11 + 1 reaches the size, so there is no next one.
    // An episode missing from the list has none either; without that test an index of -1 would
    // yield the first episode.
    if (i < 0 || i + 1 >= m_seriesEpisodes.size())
        return std::nullopt;
    return m_seriesEpisodes.at(i + 1);
}

void WatchPartyPlayerScreenState::goToPrevEpisode()
{
    if (const auto entry = prevEpisode(); entry && isHost())
        runDetached(switchToEpisode(*entry));
}

void WatchPartyPlayerScreenState::goToNextEpisode()
{
    if (const auto entry = nextEpisode(); entry && isHost())
        runDetached(switchToEpisode(*entry));
}

QCoro::Task<> WatchPartyPlayerScreenState::switchToEpisode(QVariantMap entry)
{
    // The entry is taken by value because it is read again after the waits below, when the
    // caller's copy may be gone. The flag lets one switch run at a time, so two quick presses do
    // not send two changes to the room.
    if (m_isDisposed || m_isSwitchingEpisode)
        co_return;
    const qint64 episodeId = lenientInt(entry.value(QStringLiteral("episode_id")));
    // An entry without a usable id and the episode already playing are both turned away before
    // anything on the screen changes.
    if (episodeId <= 0 || episodeId == currentEpisodeId() || !m_env.api || !m_provider)
        co_return;
    // Only the host moves the room, judged at the moment of the action.
    if (!isHost())
        co_return;
    QPointer<WatchPartyPlayerScreenState> self(this);
    AppToast *toast = m_env.toast;
    m_isSwitchingEpisode = true;
    m_isBuffering = true;
    m_hasError = false;
    m_errorMessage.clear();
    Q_EMIT playbackChanged();

    bool switched = false;
    try {
        const QJsonObject answer = co_await m_env.api->getEpisodeLinks(episodeId);
        if (!self || m_isDisposed)
            co_return;
        const QList<QVariantMap> links = playableLinks(answer);
        const std::optional<WatchPartyRoom> current = room();
        // The room's present quality is handed in as the wish, so the choice of link can follow
        // what the members were watching. The link may be empty; the address is then empty too,
        // and the method ends below before link is read again.
        const std::optional<QVariantMap> link = chooseLink(links, current ? current->quality : QString());
        // Every member opens what the room announces: an address, never a path of this server.
        const QString videoUrl = absoluteUrl(link ? link->value(QStringLiteral("url")).toString() : QString());
        if (videoUrl.isEmpty()) {
            // The old video is still loaded and goes on, so the spinner and the switching flag are
            // taken back and the viewer is told that there is no link.
            m_isBuffering = false;
            m_isSwitchingEpisode = false;
            Q_EMIT playbackChanged();
            if (toast)
                toast->info(kNoLinkText);
            co_return;
        }
        const QString subtitleUrl = absoluteUrl(answer.value(QLatin1String("subtitle_url")).toVariant().toString());
        const bool applied = co_await m_provider->switchEpisode(episodeId, lenientOptionalInt(entry.value(QStringLiteral("episode_number"))),
                                           entry.value(QStringLiteral("title")).toString(),
                                           link->value(QStringLiteral("quality")).toString(),
                                           lenientOptionalInt(entry.value(QStringLiteral("season_number"))), subtitleUrl, videoUrl);
        if (!self || m_isDisposed)
            co_return;
        // A refused or unannounced switch leaves the room, and this player, where they were.
        switched = applied;
    } catch (const std::exception &e) {
        qCInfo(lcWatchParty) << "WatchParty: switching the episode failed:" << e.what();
    }
    if (!self)
        co_return;
    // Released after success, refusal and exception alike, or the episode buttons would stay dead.
    // On success the host's player is set up anew here; guests come to the same method through
    // handleEpisodeSwitched().
    m_isSwitchingEpisode = false;
    if (switched) {
        reinitForNewEpisode();
    } else if (!m_isDisposed) {
        m_isBuffering = false;
        Q_EMIT playbackChanged();
        if (toast)
            toast->error(kSwitchFailedText);
    }
}

// ---------------------------------------------------------------------------------------------
// The controls: visibility, pointer, lock, full screen, pickers, panels and the drawers

void WatchPartyPlayerScreenState::sideButtonPressed()
{
    // The lock covers this button too, so an accidental touch on a locked screen does not take the
    // member, and with a host the whole room's playback, out of the film.
    if (isLocked() || m_isExiting)
        return;
    minimizeRoom();
}

void WatchPartyPlayerScreenState::toggleChat()
{
    // The two side panels exclude each other, so opening one closes the other, and a single signal
    // reports both changes. The unread mark goes as well, since the messages are now in view.
    m_isChatOpen = !m_isChatOpen;
    m_isMembersOpen = false;
    m_hasUnreadChat = false;
    Q_EMIT panelsChanged();
}

void WatchPartyPlayerScreenState::toggleMembers()
{
    m_isMembersOpen = !m_isMembersOpen;
    m_isChatOpen = false;
    Q_EMIT panelsChanged();
}

void WatchPartyPlayerScreenState::closePanels()
{
    // With nothing open no signal is sent, so callers may call this without checking first and
    // without making the view update for nothing.
    if (!m_isChatOpen && !m_isMembersOpen)
        return;
    m_isChatOpen = false;
    m_isMembersOpen = false;
    Q_EMIT panelsChanged();
}

void WatchPartyPlayerScreenState::openSubtitleModal()
{
    m_subtitleState->openSheet();
}

