#include "reel_card_state.h"

#include "features/reels/domain/reel_player_pool.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/media/media_engine.h"
#include "presentation/shell/screen_context.h"

#include <algorithm>
#include <cmath>

ReelCardState::ReelCardState(QObject *parent)
    : QObject(parent)
{
    setClock(ScreenContext::current().clock());
}

ReelCardState::~ReelCardState()
{
    detach();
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
    detach();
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

MediaEngine *ReelCardState::engine() const
{
    return m_engine;
}

bool ReelCardState::usable() const
{
    return m_controller && m_controller->isUsable();
}

MediaEngine *ReelCardState::engineObject() const
{
    // Also while the entry opens: the engine loads only once a video surface draws it.
    return m_controller && !m_controller->isDisposed() ? m_engine.data() : nullptr;
}

QObject *ReelCardState::controllerObject() const
{
    return m_controller;
}

void ReelCardState::setControllerObject(QObject *controller)
{
    setController(qobject_cast<ReelController *>(controller));
}

void ReelCardState::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_engine = nullptr;
}

void ReelCardState::attach()
{
    auto *engine = m_controller && !m_controller->isDisposed() ? qobject_cast<MediaEngine *>(m_controller->videoSource()) : nullptr;
    if (engine == m_engine && (engine || m_connections.isEmpty())) {
        Q_EMIT playbackChanged();
        return;
    }
    detach();
    if (engine) {
        m_engine = engine;
        m_connections.append(connect(engine, &MediaEngine::positionChanged, this, [this] {
            if (m_engine)
                m_position = m_engine->position();
            Q_EMIT playbackChanged();
        }));
        m_connections.append(connect(engine, &MediaEngine::playingChanged, this, [this] {
            if (m_engine)
                m_playing = m_engine->isPlaying();
            Q_EMIT playbackChanged();
        }));
        m_connections.append(connect(engine, &MediaEngine::durationChanged, this, [this] {
            if (m_engine)
                m_duration = m_engine->duration();
            Q_EMIT playbackChanged();
        }));
        m_connections.append(connect(engine, &QObject::destroyed, this, [this] {
            detach();
            Q_EMIT playbackChanged();
        }));
        m_position = engine->position();
        m_duration = engine->duration();
        m_playing = engine->isPlaying();
    }
    Q_EMIT playbackChanged();
}

double ReelCardState::progress() const
{
    if (m_duration < 1)
        return 0;
    return std::clamp(double(m_position) / double(m_duration), 0.0, 1.0);
}

QString ReelCardState::timeText() const
{
    return ReelFormat::duration(m_position) + QStringLiteral(" / ") + ReelFormat::duration(m_duration);
}

void ReelCardState::setShowPlayPause(bool on)
{
    if (m_showPlayPause == on)
        return;
    m_showPlayPause = on;
    Q_EMIT indicatorChanged();
}

void ReelCardState::togglePlayback()
{
    MediaEngine *e = engine();
    if (e && e->isPlaying())
        m_controller->pause();
    else
        runDetached(m_controller->play(m_muted));
}

void ReelCardState::singleTap()
{
    if (!usable())
        return;
    setShowPlayPause(true);
    Q_EMIT indicatorStarted();
    if (m_indicatorTimer)
        m_indicatorTimer->start(kIndicatorMs);
    togglePlayback();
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
        togglePlayback();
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

void ReelCardState::seekFraction(double fraction)
{
    if (!usable() || m_duration < 1)
        return;
    const qint64 ms = qint64(std::floor(std::clamp(fraction, 0.0, 1.0) * double(m_duration)));
    if (MediaEngine *e = engine())
        runDetached(e->seek(ms));
    Q_EMIT seekRequested(ms);
}

void ReelCardState::seekAt(double x, double width)
{
    if (width <= 0)
        return;
    seekFraction(std::clamp(x, 0.0, width) / width);
}
