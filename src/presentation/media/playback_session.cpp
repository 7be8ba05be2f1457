/*
 * Runs one player's engine from creation to closing and turns its signals into state a screen can
 * bind to. start() makes the engine, or leaves that to follow() when engines are borrowed; open()
 * then unloads the old media, subscribes to the engine, sets the properties, loads, seeks and
 * plays. Engine events update the mirrored fields and emit changed() or positionChanged(), while
 * errors pass a counter and one shared timer before they reach showError(). dispose() drops the
 * subscriptions and the keep-awake lock first and closes the engine last.
 */
#include "playback_session.h"

#include "data/playback/playback_rules.h"
#include "data/playback/player_log.h"
#include "foundation/clock.h"
#include "platform/keep_awake.h"
#include "presentation/media/media_module.h"
#include "presentation/media/playback_keep_awake.h"

#include <QCoreApplication>

#include <algorithm>

using namespace PlayerRules;

namespace {

// Goes in front of the failure's own text when open() fails.
const QString kVideoFailed = QStringLiteral("خطا در بارگذاری ویدیو: ");
// Shown when a source is refused before it reaches the engine.
const QString kSourceRefused = QStringLiteral("نشانی پخش پذیرفته نیست.");

// Runs a detached task to its end; its failures were handled inside.
void detach(QCoro::Task<> task)
{
    // A QCoro task starts running when it is called and goes on after its Task object is
    // destroyed, so dropping the object here does not cancel the work.
    Q_UNUSED(task)
}

} // namespace

PlaybackSession::PlaybackSession(QObject *parent)
    : QObject(parent)
{
}

PlaybackSession::~PlaybackSession()
{
    dispose();
}

bool PlaybackSession::waitForEngine(const Setup &setup, QObject *context, std::function<void()> ready)
{
    // False means the caller can start at once, and `ready` is then dropped without being called.
    if (setup.createEngine || MediaModule::instance()->isFinished())
        return false;
    MediaModule::instance()->load();
    connect(MediaModule::instance(), &MediaModule::finished, context, std::move(ready), Qt::SingleShotConnection);
    return true;
}

QString PlaybackSession::failureText(const std::exception &e)
{
    if (const auto *media = dynamic_cast<const MediaEngineError *>(&e))
        return scrubMediaMessage(media->message());
    return scrubMediaMessage(QString::fromUtf8(e.what()));
}

// ---------------------------------------------------------------------------------------------
// Start and end

MediaEngine *PlaybackSession::createEngine(const std::function<MediaEngine *()> &createEngine)
{
    return createEngine ? createEngine() : MediaModule::instance()->createEngine();
}

void PlaybackSession::start(Setup setup)
{
    if (m_started)
        return;
    m_started = true;
    m_clock = setup.clock ? setup.clock : Clock::system();
    m_createEngine = std::move(setup.createEngine);
    m_closeAtOnce = setup.closeAtOnce;
    m_borrowsEngine = setup.borrowsEngine;
    m_followsBuffering = setup.followsBuffering;
    m_showsErrors = setup.showsErrors;
    m_play = std::move(setup.play);
    // The setup's lock is used but not owned; a system lock made here is owned through
    // m_ownKeepAwake, and m_lock points at whichever of the two applies. Without keepsAwake it
    // stays null and followPlaying() makes no follower.
    if (setup.keepsAwake) {
        m_lock = setup.keepAwake;
        if (!m_lock) {
            m_ownKeepAwake = KeepAwake::createSystem();
            m_lock = m_ownKeepAwake.get();
        }
    }
    if (m_borrowsEngine)
        return;
    attachEngine(createEngine(m_createEngine));
}

// The lock is taken before the session hears of playing: both follow playingChanged, in this order.
void PlaybackSession::followPlaying(MediaEngine *engine)
{
    if (m_lock)
        m_keepAwakeFollower = std::make_unique<PlaybackKeepAwake>(engine, m_lock);
    // Kept apart from m_subscriptions, so the stopListening() in open() leaves this connection in
    // place and the playing state is mirrored across a change of media.
    m_playingSubscription = connect(engine, &MediaEngine::playingChanged, this, [this](bool playing) {
        if (playing == m_isPlaying)
            return;
        m_isPlaying = playing;
        Q_EMIT changed();
    });
}

void PlaybackSession::stopFollowing()
{
    stopListening();
    if (m_playingSubscription)
        disconnect(m_playingSubscription);
    m_playingSubscription = {};
    // Destroying the follower gives the lock back, even if the engine is still playing.
    m_keepAwakeFollower.reset();
}

void PlaybackSession::attachEngine(MediaEngine *engine)
{
    // Position, duration and error signals are not connected here: open() does that through
    // startListening().
    m_engine = engine;
    Q_EMIT engineChanged();
    followPlaying(engine);
}

void PlaybackSession::replaceEngine()
{
    if (!isActive() || m_borrowsEngine)
        return;
    stopFollowing();
    closeEngine();
    attachEngine(createEngine(m_createEngine));
}

void PlaybackSession::follow(MediaEngine *engine)
{
    // An engine that went has already cleared m_engine, while its subscriptions are still listed.
    if (!m_borrowsEngine || !isActive() || (engine == m_engine && (engine || m_subscriptions.isEmpty())))
        return;
    stopFollowing();
    m_engine = engine;
    if (engine) {
        // Copied outright before startListening(), which only moves the position forward: coming
        // from an engine at 50000 ms to one at 2000 ms, it would keep 50000.
        m_position = engine->position();
        m_duration = engine->duration();
        m_buffered = m_followsBuffering ? engine->bufferedEnd() : 0;
        m_isBuffering = m_followsBuffering && engine->isBuffering();
        m_isPlaying = engine->isPlaying();
        m_lastKnownPosition = m_position >= 1000 ? m_position : 0;
        m_errorRetryCount = 0;
        startListening();
        // Before the lock's own: the lock is let go of once, as the engine goes.
        m_subscriptions << connect(engine, &QObject::destroyed, this, [this] { follow(nullptr); });
        followPlaying(engine);
    }
    Q_EMIT engineChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

int PlaybackSession::engineSubscriptions() const
{
    return int(m_subscriptions.size()) + (m_playingSubscription ? 1 : 0);
}

void PlaybackSession::dispose()
{
    if (!m_started || m_disposed)
        return;
    // Unfollowed before closing, so the pause and stop in closeEngine() do not come back as state
    // changes.
    stopFollowing();
    m_disposed = true;
    closeEngine();
}

void PlaybackSession::closeEngine()
{
    // A borrowed engine stays with its owner, playing or not.
    MediaEngine *engine = m_borrowsEngine ? nullptr : m_engine.data();
    if (m_closeAtOnce) {
        // The pointer is cleared and announced before the engine is deleted, so whoever listens to
        // engineChanged() can let go of it while it still exists.
        m_engine = nullptr;
        Q_EMIT engineChanged();
        if (!engine)
            return;
        try {
            engine->stop();
        } catch (const std::exception &e) {
            qCWarning(lcPlayer).noquote() << "player: stopping the engine failed:" << failureText(e);
        }
        delete engine;
        return;
    }
    if (engine) {
        // Paused right away so that playback does not run on during the delay; the stop and the
        // delete follow in the timer.
        engine->pause();
        // libmpv is closed a moment later, off the path of the closing screen; should the event
        // loop end first (the window was closed), the application object closes it on exit.
        if (engine->parent() == nullptr)
            engine->setParent(QCoreApplication::instance());
        m_clock->singleShot(kEngineDisposeDelayMs, engine, [engine] {
            engine->pause();
            engine->stop();
            delete engine;
        });
    }
    m_engine = nullptr;
    Q_EMIT engineChanged();
}

// ---------------------------------------------------------------------------------------------
// Opening

QCoro::Task<bool> PlaybackSession::open(OpenRequest request)
{
    if (m_borrowsEngine)
        co_return false;
    // The session or the engine can be deleted while a co_await is suspended. Both are held by
    // QPointer and tested after the waits, before they are used again.
    QPointer<PlaybackSession> self(this);
    QPointer<MediaEngine> engine = m_engine;
    try {
        // Thrown into the handler below, so a closed engine ends in the same error panel as a
        // failed load.
        if (!engine)
            throw MediaEngineError(QStringLiteral("the media engine is closed"));
        // The subscriptions are dropped around the stop, so what the engine reports while
        // unloading is not taken for the new media; they are back before the load begins, so none
        // of its events are missed.
        stopListening();
        engine->stop();
        startListening();

        const QString source = request.source;
        if (!(request.accepts ? request.accepts(source) : isOnlineSource(source))) {
            if (!request.accepts)
                qCWarning(lcPlayer) << "player: refused a source that is not a network stream";
            throw MediaEngineError(kSourceRefused);
        }

        const bool playNow = playAtOpen(request.autoPlay, request.startAtMs);
        MediaOpenOptions options;
        options.startPaused = !playNow;
        if (isStreamUrl(source))
            options.httpHeaders = streamHeaders();
        // The load is asked for right behind the properties, without waiting for their answers:
        // the engine hands requests to the player core in the order they are made, so the file
        // opens with them in place, and the wait for the answers overlaps the open.
        QCoro::Task<MpvPropertyResult> properties = ::applyMpvProperties(engine, openProperties(source, playNow));
        QCoro::Task<bool> opening = engine->open(source, options);
        co_await std::move(properties);
        const bool loaded = co_await std::move(opening);
        if (!self || !engine || !loaded)
            co_return false;

        // A start below one second is not worth a seek: 999 opens from the beginning, 1000 is
        // sought.
        if (request.startAtMs && *request.startAtMs >= 1000 && isActive()) {
            co_await engine->seek(*request.startAtMs);
            if (!self || !engine)
                co_return false;
        }
        // Text subtitles are drawn by the screen itself; libmpv only keeps bitmap ones.
        co_await setMpvProperty(engine, QStringLiteral("sub-visibility"), QStringLiteral("no"));
        if (!self || !engine)
            co_return false;
        // Applied at each open, so a rate chosen before the engine had any media, or during the
        // previous one, carries over.
        engine->setSpeed(m_speed);
        // Playback held back for the seek starts only now, so the opening frames are not played
        // before the jump.
        if (request.autoPlay && !playNow)
            engine->play();
        if (isActive() && !request.keepLoading)
            setLoading(false);
        co_return true;
    } catch (const std::exception &e) {
        // `self` is tested first because isActive() reads members of a session that may be gone; a
        // failure after dispose() is dropped silently.
        if (self && isActive()) {
            qCWarning(lcPlayer).noquote() << "player: open failed:" << failureText(e);
            showError(kVideoFailed + failureText(e));
        }
    }
    co_return false;
}

QCoro::Task<MpvPropertyResult> PlaybackSession::applyMpvProperties(MpvProperties properties)
{
    co_return co_await ::applyMpvProperties(m_engine, std::move(properties));
}

// ---------------------------------------------------------------------------------------------
// Engine events

void PlaybackSession::startListening()
{
    MediaEngine *engine = m_engine;
    if (!engine)
        return;
    // Catches up with what the engine reported while nobody listened. Position and buffered end
    // only move forward here: with m_position at 5000 and the engine at 0, 5000 stays until the
    // next positionChanged.
    if (engine->duration() >= 1000 && engine->duration() != m_duration)
        m_duration = engine->duration();
    if (engine->position() > m_position)
        m_position = engine->position();
    if (m_followsBuffering && engine->bufferedEnd() > m_buffered)
        m_buffered = engine->bufferedEnd();

    m_subscriptions << connect(engine, &MediaEngine::positionChanged, this, &PlaybackSession::onPosition);
    m_subscriptions << connect(engine, &MediaEngine::durationChanged, this, [this](qint64 ms) {
        // Mirrored values that did not change emit nothing, which spares the bindings a useless
        // update.
        if (!isActive() || ms == m_duration)
            return;
        m_duration = ms;
        Q_EMIT positionChanged();
    });
    if (m_followsBuffering) {
        m_subscriptions << connect(engine, &MediaEngine::bufferingChanged, this, [this](bool on) {
            if (!isActive() || on == m_isBuffering)
                return;
            m_isBuffering = on;
            Q_EMIT changed();
        });
    }
    if (m_showsErrors)
        m_subscriptions << connect(engine, &MediaEngine::errorOccurred, this, &PlaybackSession::onEngineError);
    m_subscriptions << connect(engine, &MediaEngine::completedChanged, this, [this](bool done) {
        if (done && isActive())
            Q_EMIT completed();
    });
    if (m_followsBuffering) {
        m_subscriptions << connect(engine, &MediaEngine::bufferedEndChanged, this, [this](qint64 ms) {
            if (!isActive() || ms == m_buffered)
                return;
            m_buffered = ms;
            Q_EMIT positionChanged();
        });
    }
}

void PlaybackSession::stopListening()
{
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    // Also calls off an error panel still waiting to show, so an error of the old media cannot
    // appear over the new one.
    if (m_errorTimer)
        m_errorTimer->stop();
}

void PlaybackSession::onPosition(qint64 ms)
{
    if (!isActive())
        return;
    m_position = ms;
    // Fills in a duration still missing or under a second from the engine, along with the
    // position.
    if (m_duration < 1000 && m_engine && m_engine->duration() >= 1000)
        m_duration = m_engine->duration();
    // Positions under a second leave the retry point alone: at 90000 ms, a reload that reports 0
    // keeps 90000. Reaching a second or more also counts as recovery and clears the error count.
    if (ms >= 1000) {
        m_lastKnownPosition = ms;
        m_errorRetryCount = 0;
    }
    Q_EMIT positionChanged();
}

void PlaybackSession::onEngineError(const QString &message)
{
    if (!isActive() || message.isEmpty())
        return;
    if (!m_errorTimer) {
        m_errorTimer = m_clock->createTimer(this);
        m_errorTimer->setSingleShot(true);
    }
    // The timer serves two purposes, forgiving errors and showing the panel. The previous handler
    // has to go first, or both would run at the next timeout.
    disconnect(m_errorTimer, &ClockTimer::timeout, this, nullptr);
    if (isTransientError(message)) {
        ++m_errorRetryCount;
        // The first kMaxTransientErrors errors only restart the quiet period; the next one, with
        // no recovery in between, falls through to the panel.
        if (m_errorRetryCount <= kMaxTransientErrors) {
            qCDebug(lcPlayer).noquote() << "player: waiting out" << message;
            // libmpv keeps trying by itself; a quiet stretch forgives the errors seen so far.
            connect(m_errorTimer, &ClockTimer::timeout, this, [this] {
                if (isActive() && !m_hasError)
                    m_errorRetryCount = 0;
            });
            m_errorTimer->start(kTransientQuietMs);
            return;
        }
    } else {
        ++m_errorRetryCount;
    }
    qCWarning(lcPlayer).noquote() << "player: engine error:" << message;
    // Taken even when it is below one second, unlike in onPosition(), so a retry aims at the place
    // where the error struck.
    m_lastKnownPosition = m_position;
    connect(m_errorTimer, &ClockTimer::timeout, this, [this, message] { showError(message); });
    m_errorTimer->start(kErrorPanelDelayMs);
}

// ---------------------------------------------------------------------------------------------
// Playback and state

void PlaybackSession::togglePlay()
{
    if (!m_engine || !isActive())
        return;
    if (m_engine->isPlaying()) {
        m_engine->pause();
    } else if (m_engine->isCompleted()) {
        // The engine is passed as a parameter, not captured: parameters are copied into the
        // coroutine, while captures would die with the temporary lambda at the first suspension.
        // Playback starts even if the seek fails.
        detach([](QPointer<MediaEngine> engine) -> QCoro::Task<> {
            try {
                co_await engine->seek(0);
            } catch (...) {
            }
            if (engine)
                engine->play();
        }(m_engine));
    } else if (m_play) {
        m_play();
    } else {
        m_engine->play();
    }
}

void PlaybackSession::seekTo(qint64 ms)
{
    if (!isActive() || !m_engine)
        return;
    const qint64 target = std::max<qint64>(ms, 0);
    detach([](QPointer<MediaEngine> engine, qint64 to) -> QCoro::Task<> {
        try {
            if (engine)
                co_await engine->seek(to);
        } catch (const std::exception &e) {
            qCDebug(lcPlayer).noquote() << "player: seek failed:" << failureText(e);
        }
    }(m_engine, target));
    // Set without waiting for the engine, so the bar does not snap back while the seek runs. A
    // negative request such as -4000 becomes 0.
    m_position = target;
    Q_EMIT positionChanged();
}

void PlaybackSession::setSpeed(double rate)
{
    if (m_engine)
        m_engine->setSpeed(rate);
    // Kept even without an engine; the next open() hands it over.
    m_speed = rate;
}

void PlaybackSession::showError(const QString &message)
{
    if (!isActive())
        return;
    m_hasError = true;
    m_errorMessage = message;
    m_isLoading = false;
    Q_EMIT changed();
}

void PlaybackSession::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT changed();
}

bool PlaybackSession::beginRetry()
{
    if (!isActive())
        return false;
    m_hasError = false;
    m_errorMessage.clear();
    // The transient allowance starts afresh, while m_lastKnownPosition is left alone because
    // retryPosition() needs it.
    m_errorRetryCount = 0;
    m_isLoading = true;
    Q_EMIT changed();
    return true;
}

qint64 PlaybackSession::retryPosition() const
{
    return retryStartMs(m_lastKnownPosition);
}

void PlaybackSession::resetForNewMedia()
{
    m_isLoading = true;
    m_hasError = false;
    m_errorMessage.clear();
    m_position = 0;
    // Unlike beginRetry(), this forgets the retry point, or a failure of the new media would
    // reopen it at a position of the old one.
    m_lastKnownPosition = 0;
    Q_EMIT changed();
    Q_EMIT positionChanged();
}
