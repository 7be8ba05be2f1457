/*
 * Holds the state behind a player's on-screen controls and turns touches, pointer moves and keys
 * into calls on the playback session, the engine and the stored preferences. Presses on the video
 * go through VideoDragClassifier, which settles on a tap, a horizontal seek or a vertical level
 * drag and calls back into the matching handlers. start() has to run before the controls do
 * anything, because it creates PlayerControls, which keeps visibility, lock, pickers and the hide
 * timer. Drags keep their target or level here while the finger moves; seeks and stored levels are
 * committed on release. A timeline or hooks given in the setup replace parts of the default
 * behaviour.
 */
#include "player_controls_state.h"

#include "data/playback/playback_rules.h"
#include "data/playback/player_controls.h"
#include "data/playback/player_log.h"
#include "data/playback/player_prefs.h"
#include "data/playback/player_rules.h"
#include "foundation/clock.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/key_scope.h"
#include "presentation/navigation/navigation_provider.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QKeyEvent>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace PlayerControlRules;

VideoDragClassifier::VideoDragClassifier(Handlers handlers, bool startsAtPress)
    : m_handlers(std::move(handlers))
    , m_startsAtPress(startsAtPress)
{
}

void VideoDragClassifier::pressed(double x, double y)
{
    m_pressed = true;
    m_pressX = x;
    m_pressY = y;
    // Each press starts undecided, so the axis of the previous drag does not carry over.
    m_mode = Mode::None;
}

void VideoDragClassifier::moved(double x, double y, double windowWidth, double windowHeight)
{
    // Moves without a press, such as plain hovering, start no drag.
    if (!m_pressed)
        return;
    if (m_mode == Mode::None) {
        const double dx = x - m_pressX;
        const double dy = y - m_pressY;
        const int threshold = QGuiApplication::styleHints()->startDragDistance();
        // Until one axis reaches the platform's drag distance the gesture may still be a tap, so
        // no handler hears of it.
        if (std::abs(dx) < threshold && std::abs(dy) < threshold)
            return;
        // Decided once per press and kept until release, so a seek cannot turn into a volume
        // change halfway. Equal distances count as horizontal: 12 by 12 seeks, 4 by 15 changes a
        // level.
        m_mode = std::abs(dx) >= std::abs(dy) ? Mode::Horizontal : Mode::Vertical;
        // Decides what the drag is measured from. Pressed at 100 and recognised at 112, a drag
        // that starts at the press has already covered 12, while the other kind starts at 112 with
        // no jump.
        const double startX = m_startsAtPress ? m_pressX : x;
        const double startY = m_startsAtPress ? m_pressY : y;
        if (m_mode == Mode::Horizontal)
            m_handlers.horizontalStarted(startX);
        else
            m_handlers.verticalStarted(startX, startY, windowWidth);
    }
    // The move that settles the axis is delivered as well, so a single long move both starts the
    // drag and sets its first value.
    if (m_mode == Mode::Horizontal)
        m_handlers.horizontalMoved(x, windowWidth);
    else
        m_handlers.verticalMoved(y, windowHeight);
}

void VideoDragClassifier::released()
{
    if (!m_pressed)
        return;
    // A press that never became a drag is a tap.
    if (m_mode == Mode::None)
        m_handlers.tapped();
    else
        end();
    m_pressed = false;
    m_mode = Mode::None;
}

void VideoDragClassifier::canceled()
{
    // A cancelled drag is ended like a released one, so its handlers can clean up, but a cancelled
    // press is no tap.
    if (m_pressed && m_mode != Mode::None)
        end();
    m_pressed = false;
    m_mode = Mode::None;
}

void VideoDragClassifier::end()
{
    if (m_mode == Mode::Horizontal)
        m_handlers.horizontalEnded();
    else if (m_mode == Mode::Vertical)
        m_handlers.verticalEnded();
}

// The drag handlers are given by position and have to keep the order of the Handlers fields.
// PlayerControls does not exist until start(), which is why the methods below test m_controls.
PlayerControlsState::PlayerControlsState(PlaybackSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_videoDrag({[this](double x) { horizontalDragStarted(x); },
                   [this](double x, double w) { horizontalDragMoved(x, w); },
                   [this] { horizontalDragEnded(); },
                   [this](double x, double y, double w) { verticalDragStarted(x, y, w); },
                   [this](double y, double h) { verticalDragMoved(y, h); },
                   [this] { verticalDragEnded(); },
                   [this] { videoTapped(); }})
{
    connect(m_session, &PlaybackSession::positionChanged, this, &PlayerControlsState::positionChanged);
}

PlayerControlsState::~PlayerControlsState()
{
    dispose();
}

// ---------------------------------------------------------------------------------------------
// Start and end

void PlayerControlsState::start(Setup setup)
{
    if (m_started)
        return;
    m_started = true;
    m_prefs = setup.prefs;
    m_navigation = setup.navigation;
    m_routeName = setup.routeName;
    m_setFullscreen = std::move(setup.setFullscreen);

    m_isActive = std::move(setup.isActive);
    m_takesKeys = setup.takesKeys;
    m_levelsPerEngine = setup.levelsPerEngine;
    m_storesVolumeOnUnmute = setup.storesVolumeOnUnmute;
    m_takesGestures = std::move(setup.takesGestures);
    m_playPause = std::move(setup.playPause);
    m_timeline = std::move(setup.timeline);
    m_videoDrag.setStartsAtPress(setup.dragsFromPress);
    m_inFront = std::move(setup.inFront);
    m_ownKey = std::move(setup.ownKey);
    m_seekBy = std::move(setup.seekBy);
    m_escape = std::move(setup.escape);

    // The setup's clock comes first, then the session's, which is null until the session has
    // started, then the system's.
    Clock *clock = setup.clock ? setup.clock : m_session->clock();
    m_controls = new PlayerControls(clock ? clock : Clock::system(), this, setup.fadeMs.value_or(PlayerControls::kFadeMs));
    if (setup.holdShown)
        m_controls->setHideHold(std::move(setup.holdShown));
    connect(m_controls, &PlayerControls::changed, this, &PlayerControlsState::controlsChanged);
    // Reads the volume and tracks of an engine that exists already; one that comes later is picked
    // up only with followsEngine.
    if (MediaEngine *engine = m_session->engine()) {
        m_volume = clampVolume(engine->volume());
        m_tracksConnection = connect(engine, &MediaEngine::tracksChanged, this, &PlayerControlsState::refreshAudioTracks);
        m_currentTrackConnection = connect(engine, &MediaEngine::currentTracksChanged, this, &PlayerControlsState::refreshAudioTracks);
        refreshAudioTracks();
    }
    if (setup.followsEngine)
        connect(m_session, &PlaybackSession::engineChanged, this, &PlayerControlsState::followEngine);
    if (m_takesKeys)
        HardwareKeyboard::instance()->addHandler(this, [this](const QKeyEvent &event) { return handleKey(event); });
    // Levels kept per engine are not loaded here; restoreLevels() applies them to the engine of
    // the moment.
    if (!m_levelsPerEngine)
        loadPlaybackPrefs();
}

void PlayerControlsState::followEngine()
{
    if (m_disposed)
        return;
    // The old connections go first: if the engine is still the same one, a second pair would
    // refresh the tracks twice per signal.
    if (m_tracksConnection)
        disconnect(m_tracksConnection);
    if (m_currentTrackConnection)
        disconnect(m_currentTrackConnection);
    MediaEngine *engine = m_session->engine();
    if (!engine) {
        // Without an engine there is nothing to choose from. The signal is sent only if the list
        // had entries.
        if (!m_audioTracks.isEmpty()) {
            m_audioTracks.clear();
            m_currentAudioTrackId = 0;
            Q_EMIT audioTracksChanged();
        }
        return;
    }
    // The new engine may have its tracks already and send no signal for them, hence the refresh
    // right after connecting.
    m_tracksConnection = connect(engine, &MediaEngine::tracksChanged, this, &PlayerControlsState::refreshAudioTracks);
    m_currentTrackConnection = connect(engine, &MediaEngine::currentTracksChanged, this, &PlayerControlsState::refreshAudioTracks);
    refreshAudioTracks();
}

void PlayerControlsState::dispose()
{
    if (!m_started || m_disposed)
        return;
    m_disposed = true;
    // The keyboard's handler captures this object, so it has to be removed before the object goes.
    if (m_takesKeys)
        HardwareKeyboard::instance()->removeHandler(this);
    if (m_tracksConnection)
        disconnect(m_tracksConnection);
    if (m_currentTrackConnection)
        disconnect(m_currentTrackConnection);
    if (m_controls)
        m_controls->stop();
    // The window does not stay in full screen after the player.
    if (m_isFullscreen && m_setFullscreen && m_setFullscreen(false))
        m_isFullscreen = false;
}

void PlayerControlsState::loadPlaybackPrefs()
{
    if (!m_prefs)
        return;
    const std::optional<double> volume = m_prefs->volume();
    const std::optional<bool> muted = m_prefs->muted();
    const std::optional<double> brightness = m_prefs->brightness();
    if (brightness)
        m_brightness = clampBrightness(*brightness);
    // The volume is set before the mute is looked at. With 70 stored and muted, the engine gets
    // 70, then 70 is remembered for unmuting and the engine goes to 0.
    if (volume)
        setEngineVolume(*volume);
    if (muted) {
        m_muted = *muted;
        if (m_muted) {
            // Unmuting returns to the stored volume, not to full volume.
            if (volume && *volume > 0)
                m_volumeBeforeMute = *volume;
            setEngineVolume(0);
        } else if (volume) {
            setEngineVolume(*volume);
        }
    }
    const auto text = [](const auto &v) { return v ? QString::number(double(*v)) : QStringLiteral("null"); };
    qCDebug(lcPlayer).noquote() << "player: playback prefs: vol=" + text(volume) + " muted="
            + (muted ? QString::fromLatin1(*muted ? "true" : "false") : QStringLiteral("null")) + " brightness=" + text(brightness);
    Q_EMIT controlsChanged();
}

void PlayerControlsState::restoreLevels()
{
    MediaEngine *engine = m_session->engine();
    // With no engine or no preferences the levels stay as they are, though the signal is still
    // sent.
    if (m_prefs && engine) {
        if (const std::optional<double> brightness = m_prefs->brightness())
            m_brightness = *brightness;
        // Mute wins over the stored volume, and a mute that was never stored counts as off.
        if (m_prefs->muted().value_or(false)) {
            m_muted = true;
            setEngineVolume(0);
        } else if (const std::optional<double> volume = m_prefs->volume()) {
            setEngineVolume(*volume);
        }
    }
    Q_EMIT controlsChanged();
}

double PlayerControlsState::volume() const
{
    // Where each engine has its own level the engine is asked afresh, since m_volume may belong to
    // the one before; without an engine the answer is 100.
    if (!m_levelsPerEngine)
        return m_volume;
    const MediaEngine *engine = m_session->engine();
    return engine ? clampVolume(engine->volume()) : 100.0;
}

void PlayerControlsState::setEngineVolume(double volume)
{
    // The clamped value is kept even when no engine can take it, so m_volume may be ahead of the
    // engine.
    m_volume = clampVolume(volume);
    if (MediaEngine *engine = m_session->engine())
        engine->setVolume(m_volume);
}

void PlayerControlsState::refreshAudioTracks()
{
    MediaEngine *engine = m_session->engine();
    if (!engine)
        return;
    const QList<AudioTrack> listed = listedAudioTracks(*engine);
    const int current = engine->currentAudioTrack().id;
    // Both track signals lead here, often with nothing new, and an unchanged list is not
    // announced. The sizes are compared first because this form of std::equal reads as many
    // entries from the second list as the first one has.
    const bool same = current == m_currentAudioTrackId && listed.size() == m_audioTracks.size()
        && std::equal(listed.cbegin(), listed.cend(), m_audioTracks.cbegin(),
                      [](const AudioTrack &a, const AudioTrack &b) { return a.id == b.id && a.label == b.label; });
    if (same)
        return;
    m_audioTracks = listed;
    m_currentAudioTrackId = current;
    Q_EMIT audioTracksChanged();
}

// ---------------------------------------------------------------------------------------------
// What the controls show

bool PlayerControlsState::hideTimerActive() const
{
    return m_controls && m_controls->hideTimerActive();
}

bool PlayerControlsState::controlsVisible() const
{
    // Before start() the controls count as visible, while the lock, the pickers and the hide timer
    // count as off.
    return m_controls ? m_controls->visible() : true;
}

bool PlayerControlsState::controlsShown() const
{
    return m_controls ? m_controls->shown() : true;
}

bool PlayerControlsState::locked() const
{
    return m_controls && m_controls->locked();
}

bool PlayerControlsState::lockButtonShown() const
{
    return m_controls ? m_controls->lockButtonShown() : true;
}

bool PlayerControlsState::speedPickerOpen() const
{
    return m_controls && m_controls->speedPickerOpen();
}

bool PlayerControlsState::audioPickerOpen() const
{
    return m_controls && m_controls->audioPickerOpen();
}

bool PlayerControlsState::levelShown() const
{
    // Volume and brightness share one indicator; levelIsBrightness() tells which of them it shows.
    return m_controls && (m_controls->levelVolume() || m_controls->levelBrightness());
}

bool PlayerControlsState::levelIsBrightness() const
{
    return m_controls && m_controls->levelBrightness().has_value();
}

QString PlayerControlsState::levelText() const
{
    return m_controls ? m_controls->levelText() : QString();
}

QList<PlayerControlsState::AudioTrack> PlayerControlsState::listedAudioTracks(const MediaEngine &engine)
{
    QList<AudioTrack> listed;
    for (const MediaTrack &t : engine.audioTracks()) {
        // Tracks that the rules do not list are left out here, and selectAudioTrack() therefore
        // refuses them too.
        if (isListedAudioTrack(t.title, t.language))
            listed.append({t.id, audioTrackLabel(t.id, t.title, t.language)});
    }
    return listed;
}

QVariantList PlayerControlsState::audioTrackMaps(const QList<AudioTrack> &tracks)
{
    // QML reads these maps by their "id" and "label" keys, so the keys have to match what the
    // views use.
    QVariantList out;
    for (const AudioTrack &t : tracks)
        out.append(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}});
    return out;
}

QVariantList PlayerControlsState::speedOptionMaps()
{
    QVariantList out;
    for (double rate : speeds())
        out.append(QVariantMap{{QStringLiteral("value"), rate}, {QStringLiteral("label"), speedLabel(rate)}});
    return out;
}

QVariantList PlayerControlsState::speedOptions() const
{
    return speedOptionMaps();
}

QVariantList PlayerControlsState::audioTracks() const
{
    return audioTrackMaps(m_audioTracks);
}

QString PlayerControlsState::timeText(double ms) const
{
    // Not-a-number and infinity become 0 before the cast, because converting them to an integer is
    // undefined in C++; negative times become 0 as well.
    const qint64 value = std::isfinite(ms) ? std::max<qint64>(qint64(ms), 0) : 0;
    return m_timeline ? m_timeline->timeText(value) : PlayerRules::resumeTimeText(value);
}

double PlayerControlsState::pickerLeft(double anchorLeft, double anchorWidth, double pickerWidth, double screenWidth, double gap) const
{
    return PlayerControlRules::pickerLeft(anchorLeft, anchorWidth, pickerWidth, screenWidth, gap);
}

QString PlayerControlsState::positionText() const
{
    const qint64 position = timelinePosition();
    const qint64 total = timelineTotal(timelineDuration());
    // The shown time stops at the total, except with a timeline, whose position may run past it:
    // at 61000 of 60000 the plain player shows 60000 and the timeline 61000.
    return timeText(std::clamp<qint64>(position, 0, m_timeline ? std::max(total, position) : total));
}

QString PlayerControlsState::durationText() const
{
    return timeText(timelineDuration());
}

qint64 PlayerControlsState::barTarget(double x, double width) const
{
    if (!m_timeline)
        return timelineTarget(x, width, timelineDuration());
    // A bar without width, or an x that is not a number, gives the start. Otherwise x 150 on a bar
    // of 600 is 0.25, and a total of 200000 ms gives 50000; an x outside the bar is held to its
    // ends.
    const double fraction = width > 0 && !std::isnan(x) ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return qint64(std::trunc(fraction * double(timelineTotal(timelineDuration()))));
}

// ---------------------------------------------------------------------------------------------
// Keys

bool PlayerControlsState::inFront() const
{
    if (!active())
        return false;
    // The setup's own test replaces the route comparison. With neither that test nor a navigation
    // provider, this step lets the player through.
    if (m_inFront ? !m_inFront() : m_navigation && m_navigation->pushedRouteText() != m_routeName)
        return false;
    // Anything that can be popped from the root navigator lies over the player, which then leaves
    // the keys alone.
    return !RootNavigator::instance()->canPop();
}

bool PlayerControlsState::keysActive() const
{
    return inFront() && !KeyScope::textInputFocused();
}

bool PlayerControlsState::handleKey(const QKeyEvent &event)
{
    // A release is never the player's: its press was.
    if (event.type() != QEvent::KeyPress || !inFront())
        return false;
    // Asked before the text-input test, so the owner can take keys even while a field has focus.
    // An empty answer passes the key on; true or false ends the handling with that result.
    if (m_ownKey) {
        if (const std::optional<bool> taken = m_ownKey(event))
            return *taken;
    }
    // Letters and arrows typed into a field belong to the field.
    if (KeyScope::textInputFocused())
        return false;
    // The lock state goes into the decision, so which keys still work on a locked player is
    // settled there and not in the cases below.
    const PlayerKeys::Decision decision = PlayerKeys::decide(event.key(), true, event.isAutoRepeat(), locked());
    switch (decision.action) {
    case PlayerKeys::Action::None:
        break;
    case PlayerKeys::Action::TogglePlay:
        playPause();
        break;
    case PlayerKeys::Action::ToggleMute:
        toggleMute();
        break;
    case PlayerKeys::Action::SeekBack:
        seekBy(-kSeekStepMs);
        break;
    case PlayerKeys::Action::SeekForward:
        seekBy(kSeekStepMs);
        break;
    case PlayerKeys::Action::VolumeUp:
        adjustVolume(kVolumeStep);
        break;
    case PlayerKeys::Action::VolumeDown:
        adjustVolume(-kVolumeStep);
        break;
    case PlayerKeys::Action::Fullscreen:
        toggleFullscreen();
        break;
    case PlayerKeys::Action::Leave:
        // An open panel over the controls closes first; the next Escape leaves the player.
        if (m_closeOpenPanel && m_closeOpenPanel())
            break;
        if (m_escape)
            m_escape();
        else
            escape();
        break;
    case PlayerKeys::Action::Lock:
        toggleLock();
        break;
    }
    // Comes from the decision and not from the action's outcome: a key may be consumed although
    // its action found nothing to do.
    return decision.consumed;
}

void PlayerControlsState::escape()
{
    // Full screen is left first, because toggleFullscreen() does nothing once the player is
    // inactive.
    if (m_isFullscreen)
        toggleFullscreen();
    if (!active())
        return;
    if (MediaEngine *engine = m_session->engine())
        engine->pause();
    // Left after the key event has been dispatched: the shell's own Escape handling sees the
    // same event and must still find the player on top, so that one press goes back once.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT exitRequested(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Visibility and seeking

void PlayerControlsState::showControls()
{
    if (m_controls)
        m_controls->show();
}

void PlayerControlsState::hideControls()
{
    if (m_controls)
        m_controls->hide();
}

void PlayerControlsState::resetHideTimer()
{
    if (m_controls)
        m_controls->resetHideTimer();
}

void PlayerControlsState::playPause()
{
    // The hook takes over completely, including the restart of the hide timer.
    if (m_playPause) {
        m_playPause();
        return;
    }
    m_session->togglePlay();
    resetHideTimer();
}

void PlayerControlsState::seekTo(qint64 ms)
{
    // A timeline has its own notion of position, so its seeks do not go to the session directly.
    if (m_timeline)
        m_timeline->seekTo(ms);
    else
        m_session->seekTo(ms);
}

void PlayerControlsState::seekBy(qint64 offsetMs)
{
    if (m_seekBy) {
        m_seekBy(offsetMs);
        return;
    }
    // The session moves its position to the target as soon as it is asked to seek, so a quick
    // second press starts from the first press's target and not from the engine's older position.
    seekTo(seekByTarget(m_session->position(), offsetMs, m_session->duration()));
}

// ---------------------------------------------------------------------------------------------
// Pointer

void PlayerControlsState::pointerMoved(double x, double y)
{
    if (m_controls && active())
        m_controls->pointerMoved(QPointF(x, y));
}

void PlayerControlsState::videoPressed(double x, double y)
{
    m_videoDrag.pressed(x, y);
}

void PlayerControlsState::videoMoved(double x, double y, double windowWidth, double windowHeight)
{
    m_videoDrag.moved(x, y, windowWidth, windowHeight);
}

void PlayerControlsState::videoReleased()
{
    m_videoDrag.released();
}

void PlayerControlsState::videoCanceled()
{
    m_videoDrag.canceled();
}

void PlayerControlsState::videoTapped()
{
    // On a locked player a tap on the video does nothing, so it can neither pause nor bring up the
    // controls.
    if (!m_controls || locked() || !active() || !takesGestures())
        return;
    // The controls take the tap first; playback is toggled only when they answer true.
    if (m_controls->tap())
        playPause();
}

void PlayerControlsState::horizontalDragStarted(double x)
{
    // A refused start leaves m_hDragActive false, and the moves and the release that follow then
    // seek nowhere.
    if (!m_controls || locked() || !active() || !takesGestures() || !seeks())
        return;
    m_controls->cancelHideTimer();
    m_hDragStartX = x;
    // Fixed for the whole drag. Each move is worked out from this base and the starting x, so
    // moving the finger back returns to the original position without adding up rounding errors.
    m_hDragBasePosition = timelinePosition();
    m_hDragActive = true;
}

void PlayerControlsState::horizontalDragMoved(double x, double windowWidth)
{
    if (!m_hDragActive || locked())
        return;
    if (m_timeline && windowWidth <= 0)
        return;
    m_controls->cancelHideTimer();
    // Only the target changes here; the seek waits for the release, which spares the engine a seek
    // per move. With a timeline the largest possible duration is passed in, so that the timeline's
    // own bound() is the limit that counts.
    m_seekDragMs = m_timeline
        ? m_timeline->bound(dragSeekTarget(m_hDragStartX, x, windowWidth, m_hDragBasePosition, std::numeric_limits<qint64>::max()))
        : dragSeekTarget(m_hDragStartX, x, windowWidth, m_hDragBasePosition, m_session->duration());
    m_seekDragging = true;
    Q_EMIT controlsChanged();
}

void PlayerControlsState::horizontalDragEnded()
{
    if (m_hDragActive) {
        m_hDragActive = false;
        // Set by the first accepted move, so a drag that never produced a target does not seek.
        if (m_seekDragging) {
            // Sought before the flag is cleared: the session's position is then already at the
            // target when the bar goes back to following it.
            seekTo(m_seekDragMs);
            m_seekDragging = false;
            Q_EMIT controlsChanged();
        }
    }
    // Runs for refused drags too, so the controls are not left without a hide timer.
    resetHideTimer();
}

void PlayerControlsState::verticalDragStarted(double x, double y, double windowWidth)
{
    if (!m_controls || locked() || !active() || !takesGestures())
        return;
    m_controls->cancelHideTimer();
    m_vDragStartY = y;
    // The levels at the start are the base of every move, so the drag does not build on its own
    // results.
    m_vDragStartVolume = volume();
    m_vDragStartBrightness = m_brightness;
    // The side is chosen by where the drag starts and kept, so drifting across the middle does not
    // switch from brightness to volume.
    m_vDragAdjustsBrightness = dragAdjustsBrightness(x, windowWidth);
    m_vDragActive = true;
}

void PlayerControlsState::verticalDragMoved(double y, double windowHeight)
{
    if (!m_vDragActive || locked())
        return;
    m_controls->cancelHideTimer();
    if (m_vDragAdjustsBrightness) {
        m_brightness = dragBrightness(m_vDragStartBrightness, m_vDragStartY, y, windowHeight);
        // Brightness is held as a fraction and shown as a percentage: 0.35 appears as 35.
        m_controls->showBrightnessLevel(m_brightness * 100.0);
    } else {
        if (!hasVolume())
            return;
        setEngineVolume(dragVolume(m_vDragStartVolume, m_vDragStartY, y, windowHeight));
        // Mute follows the volume after clamping, so dragging to silence and back up changes the
        // mute state as well.
        m_muted = mutedAfter(m_volume);
        m_controls->showVolumeLevel(m_volume);
    }
    Q_EMIT controlsChanged();
}

void PlayerControlsState::verticalDragEnded()
{
    // Remembered before the flag is cleared: a refused drag restarts the hide timer but must not
    // write preferences.
    const bool wasActive = m_vDragActive;
    m_vDragActive = false;
    resetHideTimer();
    if (!wasActive)
        return;
    if (!m_prefs)
        return;
    if (m_levelsPerEngine) {
        // The engine's volume and the mute flag as they are.
        if (m_session->engine()) {
            m_prefs->setVolume(volume());
            m_prefs->setMuted(m_muted);
        }
    } else {
        // Shared levels store a mute as volume 0. This also runs after a brightness drag: with
        // m_volume at 70 and the mute on, 0 and muted are written.
        const double volume = m_muted ? 0.0 : m_volume;
        m_prefs->setVolume(volume);
        m_prefs->setMuted(volume <= 0);
    }
    m_prefs->setBrightness(m_brightness);
}

void PlayerControlsState::timelineTapped(double x, double width)
{
    if (locked() || !seeks() || (m_timeline && width <= 0))
        return;
    seekTo(barTarget(x, width));
}

void PlayerControlsState::timelineDragStarted()
{
    if (!m_controls || locked() || !active() || !seeks())
        return;
    m_controls->cancelHideTimer();
    // Starts from the current position, so letting go without a move seeks to where playback was
    // when the drag began.
    m_seekDragMs = std::clamp<qint64>(timelinePosition(), 0, timelineTotal(timelineDuration()));
    m_seekDragging = true;
    Q_EMIT controlsChanged();
}

void PlayerControlsState::timelineDragMoved(double x, double width)
{
    if (!m_seekDragging || locked())
        return;
    // Cancelled before the width is tested, so the controls stay up under the finger even when the
    // bar has no usable width.
    m_controls->cancelHideTimer();
    if (m_timeline && width <= 0)
        return;
    m_seekDragMs = barTarget(x, width);
    Q_EMIT controlsChanged();
}

void PlayerControlsState::timelineDragEnded()
{
    // The flag is shared with the horizontal drag on the video; whichever gesture set it, clearing
    // it here keeps the seek from being done twice.
    if (m_seekDragging) {
        seekTo(m_seekDragMs);
        m_seekDragging = false;
        Q_EMIT controlsChanged();
    }
    resetHideTimer();
}

// ---------------------------------------------------------------------------------------------
// Volume and brightness

void PlayerControlsState::toggleMute()
{
    if (!active() || !hasVolume())
        return;
    if (m_muted) {
        setEngineVolume(unmuteVolume(m_volumeBeforeMute));
        m_muted = false;
    } else {
        // Read before the engine is silenced, or 0 would be remembered. From 65, the engine goes
        // to 0 and the next toggle hands 65 to unmuteVolume().
        m_volumeBeforeMute = volume();
        setEngineVolume(0);
        m_muted = true;
    }
    if (m_prefs) {
        // Muting stores the flag alone, which leaves the stored volume as the level to return to
        // after a restart.
        m_prefs->setMuted(m_muted);
        if (!m_muted && m_storesVolumeOnUnmute)
            m_prefs->setVolume(volume());
    }
    Q_EMIT controlsChanged();
}

void PlayerControlsState::adjustVolume(double step)
{
    if (!active() || !m_controls || !hasVolume())
        return;
    // The mute flag goes in with the volume because m_volume is 0 while muted, and the rule needs
    // to tell that from a level the user chose.
    setEngineVolume(adjustedVolume(volume(), m_muted, step));
    m_muted = mutedAfter(m_volume);
    m_controls->showVolumeLevel(m_volume);
    Q_EMIT controlsChanged();
}

void PlayerControlsState::levelGroupEntered()
{
    resetHideTimer();
}

void PlayerControlsState::volumeSliderStarted()
{
    if (m_controls)
        m_controls->cancelHideTimer();
}

void PlayerControlsState::volumeSliderMoved(double volume)
{
    if (!active() || !m_controls)
        return;
    m_controls->cancelHideTimer();
    // Without an engine to hold it, the volume is only remembered, for the store on release.
    setEngineVolume(volume);
    if (!hasVolume())
        return;
    m_muted = mutedAfter(m_volume);
    Q_EMIT controlsChanged();
}

void PlayerControlsState::volumeSliderReleased(double volume)
{
    // The last value takes the same path as a move, so what is stored below is the clamped
    // m_volume and not the raw slider value.
    volumeSliderMoved(volume);
    resetHideTimer();
    if (m_prefs) {
        m_prefs->setVolume(m_volume);
        m_prefs->setMuted(mutedAfter(m_volume));
    }
}

void PlayerControlsState::brightnessSliderStarted()
{
    if (m_controls)
        m_controls->cancelHideTimer();
}

void PlayerControlsState::brightnessSliderMoved(double brightness)
{
    if (!active() || !m_controls)
        return;
    m_controls->cancelHideTimer();
    // Brightness is only kept and announced here; the engine is not told about it.
    m_brightness = clampBrightness(brightness);
    Q_EMIT controlsChanged();
}

void PlayerControlsState::brightnessSliderReleased(double brightness)
{
    // Applied first so that the stored value is the clamped one.
    brightnessSliderMoved(brightness);
    resetHideTimer();
    if (m_prefs)
        m_prefs->setBrightness(m_brightness);
}

void PlayerControlsState::resetBrightness()
{
    // Not stored: the stored brightness returns when the player opens again.
    m_brightness = 1.0;
    Q_EMIT controlsChanged();
}

// ---------------------------------------------------------------------------------------------
// Speed, audio tracks, pickers, full screen, lock

void PlayerControlsState::setSpeed(double rate)
{
    // With no volume control available the rate is not touched either, but an open picker still
    // closes.
    if (!hasVolume()) {
        closePickers();
        return;
    }
    // Clamped here because the session takes the rate as it comes.
    m_session->setSpeed(clampSpeed(rate));
    if (m_controls)
        m_controls->closePickers();
    Q_EMIT controlsChanged();
}

void PlayerControlsState::selectAudioTrack(int id)
{
    MediaEngine *engine = m_session->engine();
    // An id that is not in the shown list is ignored, for instance one from a picker opened before
    // the tracks changed. The picker closes either way.
    if (engine && std::any_of(m_audioTracks.cbegin(), m_audioTracks.cend(), [id](const AudioTrack &t) { return t.id == id; }))
        engine->selectAudioTrack(id);
    if (m_controls) {
        m_controls->closePickers();
        m_controls->resetHideTimer();
    }
}

void PlayerControlsState::toggleSpeedPicker()
{
    if (m_controls && !locked())
        m_controls->toggleSpeedPicker();
}

void PlayerControlsState::toggleAudioPicker()
{
    if (m_controls && !locked())
        m_controls->toggleAudioPicker();
}

void PlayerControlsState::closePickers()
{
    if (m_controls)
        m_controls->closePickers();
}

void PlayerControlsState::toggleFullscreen()
{
    // The hook is called last in the test below, so an inactive player never touches the window.
    const bool wanted = !m_isFullscreen;
    // The flag follows the window manager's answer, so the icon shows the real window state.
    if (!active() || !m_setFullscreen || !m_setFullscreen(wanted)) {
        qCWarning(lcPlayer).noquote() << "⚠️ _toggleFullscreen failed: the window manager refused";
        return;
    }
    m_isFullscreen = wanted;
    Q_EMIT fullscreenChanged();
}

void PlayerControlsState::toggleLock()
{
    // Does not test locked(), unlike the pickers, because this is also the way to unlock.
    if (m_controls && active())
        m_controls->toggleLock();
}
