/*
 * Adapts a MediaEngine to the player interface the reels use. The factory makes the engine and
 * wraps it, calls are passed on while it exists, and release() stops it and gives it up. After
 * that the playback controls do nothing, while open() throws.
 */
#include "reel_media_player.h"

#include "presentation/media/media_engine.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/media/playback_session.h"

ReelMediaPlayer::ReelMediaPlayer(MediaEngine *engine)
    : m_engine(engine)
{
}

ReelMediaPlayer::~ReelMediaPlayer()
{
    release();
}

ReelPlayerFactory ReelMediaPlayer::factory(std::function<MediaEngine *()> createEngine)
{
    return [createEngine = std::move(createEngine)]() -> std::shared_ptr<ReelPlayer> {
        // No engine means a null player, which the caller of the factory has to expect.
        MediaEngine *engine = PlaybackSession::createEngine(createEngine);
        if (!engine)
            return nullptr;
        return std::make_shared<ReelMediaPlayer>(engine);
    };
}

QCoro::Task<> ReelMediaPlayer::applyProperties(QList<QPair<QString, QString>> properties)
{
    if (!m_engine)
        co_return;
    // The outcome is not read: a property libmpv refuses keeps its default.
    co_await applyMpvProperties(m_engine, std::move(properties));
}

QCoro::Task<> ReelMediaPlayer::open(QString url)
{
    const QPointer<MediaEngine> engine = m_engine;
    if (!engine)
        throw MediaEngineError(QStringLiteral("the media engine is closed"));
    MediaOpenOptions options;
    // Loading does not start playback; that takes a call to play().
    options.startPaused = true;
    const bool loaded = co_await engine->open(std::move(url), options);
    // A false result becomes an exception, so a caller that gets past the wait knows its own url
    // was loaded.
    if (!loaded)
        throw MediaEngineError(QStringLiteral("the open was replaced"));
}

QCoro::Task<bool> ReelMediaPlayer::setMuteProperty(bool muted)
{
    if (!m_engine)
        co_return false;
    // Built before the co_await: g++ 12 cannot take a braced list inside one.
    MpvProperties mute;
    mute.append({QStringLiteral("mute"), muted ? QStringLiteral("yes") : QStringLiteral("no")});
    const MpvPropertyResult result = co_await applyMpvProperties(m_engine, std::move(mute));
    // False covers both a refused property and a released engine.
    co_return result.allOk();
}

void ReelMediaPlayer::setVolume(double volume)
{
    if (m_engine)
        m_engine->setVolume(volume);
}

void ReelMediaPlayer::play()
{
    if (m_engine)
        m_engine->play();
}

void ReelMediaPlayer::pause()
{
    if (m_engine)
        m_engine->pause();
}

void ReelMediaPlayer::stop()
{
    if (m_engine)
        m_engine->stop();
}

void ReelMediaPlayer::release()
{
    MediaEngine *engine = m_engine.data();
    // Cleared before stop(), so a second release(), such as the destructor's, finds nothing to do.
    // deleteLater() lets pending calls on the engine unwind before it is destroyed.
    m_engine.clear();
    if (!engine)
        return;
    engine->stop();
    engine->deleteLater();
}

QObject *ReelMediaPlayer::videoSource() const
{
    // Null once the player is released or the engine is destroyed.
    return m_engine.data();
}
