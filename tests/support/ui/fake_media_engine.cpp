#include "fake_media_engine.h"

#include "foundation/signal_wait.h"

#include <chrono>

FakeMediaEngine::~FakeMediaEngine()
{
    m_gate->closed = true;
    if (m_gate->waiting > 0) {
        const std::shared_ptr<FakeOpenGate> gate = m_gate;
        QMetaObject::invokeMethod(gate.get(), [gate] { Q_EMIT gate->released(); }, Qt::QueuedConnection);
    }
}

void FakeMediaEngine::releaseOpens()
{
    Q_EMIT m_gate->released();
}

QCoro::Task<bool> FakeMediaEngine::open(QString source, MediaOpenOptions options)
{
    m_calls.append(QStringLiteral("open %1 %2").arg(source, options.startPaused ? QStringLiteral("paused") : QStringLiteral("playing")));
    if (holdOpens) {
        const std::shared_ptr<FakeOpenGate> gate = m_gate;
        ++gate->waiting;
        co_await signalWithin(gate.get(), &FakeOpenGate::released, std::chrono::hours(1));
        --gate->waiting;
        if (gate->closed)
            throw MediaEngineError(QStringLiteral("the media engine is closed"));
    }
    m_lastSource = source;
    m_lastOptions = options;
    updateCompleted(false);
    updatePosition(0);
    if (!openError.isEmpty()) {
        m_loaded = false;
        throw MediaEngineError(openError);
    }
    m_loaded = true;
    updateDuration(openDuration);
    if (!openTracks.isEmpty())
        updateTracks(openTracks);
    updatePlaying(!options.startPaused);
    Q_EMIT loaded();
    co_return true;
}

void FakeMediaEngine::play()
{
    m_calls.append(QStringLiteral("play"));
    updatePlaying(m_loaded);
}

void FakeMediaEngine::pause()
{
    m_calls.append(QStringLiteral("pause"));
    updatePlaying(false);
}

void FakeMediaEngine::stop()
{
    m_calls.append(QStringLiteral("stop"));
    m_loaded = false;
    updatePlaying(false);
    updatePosition(0);
    updateDuration(0);
    updateBufferedEnd(0);
    updateCompleted(false);
}

QCoro::Task<> FakeMediaEngine::seek(qint64 positionMs)
{
    m_calls.append(QStringLiteral("seek %1").arg(positionMs));
    if (seekFails || !m_loaded)
        throw MediaEngineError(QStringLiteral("seek failed"));
    updateCompleted(false);
    updatePosition(std::max<qint64>(0, positionMs + seekOffset));
    co_return;
}

void FakeMediaEngine::setVolume(double volume)
{
    m_calls.append(QStringLiteral("volume %1").arg(volume));
    updateVolume(volume);
}

void FakeMediaEngine::setSpeed(double speed)
{
    m_calls.append(QStringLiteral("speed %1").arg(speed));
    updateSpeed(speed);
}

void FakeMediaEngine::setMuted(bool muted)
{
    m_calls.append(QStringLiteral("mute %1").arg(muted ? 1 : 0));
    updateMuted(muted);
}

void FakeMediaEngine::selectAudioTrack(int id)
{
    m_calls.append(QStringLiteral("aid %1").arg(id));
    QList<MediaTrack> list = tracks();
    for (MediaTrack &t : list) {
        if (t.type == MediaTrack::kAudio)
            t.selected = t.id == id;
    }
    updateTracks(list);
}

void FakeMediaEngine::selectSubtitleTrack(int id)
{
    m_calls.append(QStringLiteral("sid %1").arg(id));
    QList<MediaTrack> list = tracks();
    for (MediaTrack &t : list) {
        if (t.type == MediaTrack::kSubtitle)
            t.selected = t.id == id;
    }
    updateTracks(list);
}

QCoro::Task<> FakeMediaEngine::setRawProperty(QString name, QString value)
{
    m_calls.append(QStringLiteral("set %1=%2").arg(name, value));
    if (failingProperties.contains(name))
        throw MediaEngineError(QStringLiteral("cannot set %1").arg(name));
    m_raw.insert(name, value);
    co_return;
}

QVariant FakeMediaEngine::rawProperty(const QString &name) const
{
    return m_raw.value(name);
}

void FakeMediaEngine::emitCompleted(bool completed)
{
    if (completed) {
        updatePosition(duration());
        updatePlaying(false);
    }
    updateCompleted(completed);
}
