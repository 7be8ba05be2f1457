#include "reel_card_state.h"

#include "features/reels/domain/reel_player_pool.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/shell/screen_context.h"

#include <algorithm>

ReelCardState::ReelCardState(QObject *parent)
    : QObject(parent)
{
    Clock *clock = ScreenContext::current().clock();
    setClock(clock);

    PlaybackSession::Setup playback;
    playback.clock = clock;
    playback.borrowsEngine = true;
    // A reel loops for as long as it is on screen: the system may sleep meanwhile, as before.
    playback.keepsAwake = false;
    // The card shows no buffer bar and no error panel: a reel that cannot play keeps its cover.
    playback.followsBuffering = false;
    playback.showsErrors = false;
    // Through the entry, which applies the feed's mute before it plays.
    playback.play = [this] {
        if (usable())
            runDetached(m_controller->play(m_muted));
    };
    m_session->start(std::move(playback));
    connect(m_session, &PlaybackSession::positionChanged, this, &ReelCardState::positionChanged);
}

ReelCardState::~ReelCardState()
{
    disconnect(m_controllerConnection);
    // The QML around the card is going too: no binding hears of the engine it let go of.
    const QSignalBlocker quiet(m_session);
    m_session->dispose();
}

void ReelCardState::setClock(Clock *clock)
{
    delete m_indicatorTimer;
    m_indicatorTimer = nullptr;
    m_clock = clock;
    if (!m_clock)
        return;
    m_indicatorTimer = m_clock->createTimer(this);
    m_indicatorTimer->setSingleShot(true);
    connect(m_indicatorTimer, &ClockTimer::timeout, this, [this] { setShowPlayPause(false); });
}

void ReelCardState::setController(ReelController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (m_controller) {
        // The entry becomes ready (or is disposed) after the card took it.
        m_controllerConnection = connect(m_controller, &ReelController::stateChanged, this, [this] { attach(); });
    }
    attach();
    Q_EMIT controllerChanged();
}

void ReelCardState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

void ReelCardState::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    Q_EMIT mutedChanged();
}

void ReelCardState::setLiked(bool liked)
{
    if (m_liked == liked)
        return;
    m_liked = liked;
    Q_EMIT likedChanged();
}

bool ReelCardState::usable() const
{
    return m_controller && m_controller->isUsable();
}

QObject *ReelCardState::controllerObject() const
{
    return m_controller;
}

void ReelCardState::setControllerObject(QObject *controller)
{
    setController(qobject_cast<ReelController *>(controller));
}

void ReelCardState::attach()
{
    // Also while the entry opens: the engine loads only once a video surface draws it.
    m_session->follow(m_controller && !m_controller->isDisposed() ? qobject_cast<MediaEngine *>(m_controller->videoSource()) : nullptr);
    Q_EMIT usableChanged();
}

double ReelCardState::progress() const
{
    const qint64 duration = m_session->duration();
    if (duration < 1)
        return 0;
    return std::clamp(double(m_session->position()) / double(duration), 0.0, 1.0);
}

QString ReelCardState::timeText() const
{
    return ReelFormat::duration(m_session->position()) + QStringLiteral(" / ") + ReelFormat::duration(m_session->duration());
}

void ReelCardState::setShowPlayPause(bool on)
{
    if (m_showPlayPause == on)
        return;
    m_showPlayPause = on;
    Q_EMIT indicatorChanged();
}

void ReelCardState::singleTap()
{
    if (!usable())
        return;
    setShowPlayPause(true);
    Q_EMIT indicatorStarted();
    if (m_indicatorTimer)
        m_indicatorTimer->start(kIndicatorMs);
    m_controls->playPause();
}

void ReelCardState::tap()
{
    const qint64 now = m_clock ? m_clock->nowMs() : 0;
    if (m_taps.tap(now) == ReelTapGesture::Tap::Single) {
        singleTap();
        return;
    }
    // The first tap of a double tap played or paused: put that back.
    if (usable())
        m_controls->playPause();
    if (m_indicatorTimer)
        m_indicatorTimer->stop();
    setShowPlayPause(false);
    if (!m_liked)
        Q_EMIT likeRequested();
    Q_EMIT heartRequested();
}

void ReelCardState::spaceToggle()
{
    if (m_active)
        singleTap();
}

void ReelCardState::seekAt(double x, double width)
{
    if (width <= 0 || !usable() || m_session->duration() < 1)
        return;
    m_controls->timelineTapped(x, width);
}
