/*
 * Caches the state an engine reports and tells listeners only about differences. Each update
 * method compares, stores and then emits, so a slot that calls the getter already reads the new
 * value. Track updates feed two separate signals, one for the list and one for the audio or
 * subtitle selection. A process-wide counter follows construction and destruction.
 */
#include "media_engine.h"

#include "foundation/secret_redaction.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace {
std::atomic<int> g_liveEngines{0};
} // namespace

MediaEngine::MediaEngine(QObject *parent)
    : QObject(parent)
{
    ++g_liveEngines;
}

MediaEngine::~MediaEngine()
{
    --g_liveEngines;
}

int MediaEngine::liveInstances()
{
    return g_liveEngines.load();
}

void MediaEngine::updatePosition(qint64 ms)
{
    if (m_position == ms)
        return;
    m_position = ms;
    Q_EMIT positionChanged(ms);
}

void MediaEngine::updateDuration(qint64 ms)
{
    if (m_duration == ms)
        return;
    m_duration = ms;
    Q_EMIT durationChanged(ms);
}

void MediaEngine::updateBufferedEnd(qint64 ms)
{
    if (m_bufferedEnd == ms)
        return;
    m_bufferedEnd = ms;
    Q_EMIT bufferedEndChanged(ms);
}

void MediaEngine::updatePlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(playing);
}

void MediaEngine::updateBuffering(bool buffering)
{
    if (m_buffering == buffering)
        return;
    m_buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void MediaEngine::updateCompleted(bool completed)
{
    if (m_completed == completed)
        return;
    m_completed = completed;
    Q_EMIT completedChanged(completed);
}

void MediaEngine::updateVolume(double volume)
{
    // qFuzzyCompare is relative and hardly ever matches next to 0; adding 1 to both sides lets 0
    // and 1e-13 count as equal.
    if (qFuzzyCompare(m_volume + 1.0, volume + 1.0))
        return;
    m_volume = volume;
    Q_EMIT volumeChanged(volume);
}

void MediaEngine::updateSpeed(double speed)
{
    if (qFuzzyCompare(m_speed, speed))
        return;
    m_speed = speed;
    Q_EMIT speedChanged(speed);
}

void MediaEngine::updateMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    Q_EMIT mutedChanged(muted);
}

void MediaEngine::updateSubtitleText(const QString &text)
{
    if (m_subtitleText == text)
        return;
    m_subtitleText = text;
    Q_EMIT subtitleTextChanged(text);
}

void MediaEngine::updateTracks(const QList<MediaTrack> &tracks)
{
    if (m_tracks == tracks)
        return;
    // Both selections are read from m_tracks, so they must be taken before the new list replaces
    // it.
    const MediaTrack oldAudio = currentAudioTrack();
    const MediaTrack oldSub = currentSubtitleTrack();
    const bool listChanged = [&] {
        if (m_tracks.size() != tracks.size())
            return true;
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            MediaTrack a = m_tracks.at(i);
            MediaTrack b = tracks.at(i);
            // The selection is cleared on copies, so switching from one audio track to another
            // does not count as a list change. Tracks are compared by index, so a new order does.
            a.selected = b.selected = false;
            if (!(a == b))
                return true;
        }
        return false;
    }();
    m_tracks = tracks;
    if (listChanged)
        Q_EMIT tracksChanged();
    // Whole tracks are compared: a new title on the selected audio track emits both signals, while
    // a change of the selected video track alone emits neither.
    if (!(oldAudio == currentAudioTrack()) || !(oldSub == currentSubtitleTrack()))
        Q_EMIT currentTracksChanged();
}

QList<MediaTrack> MediaEngine::tracksOfType(const QString &type) const
{
    QList<MediaTrack> out;
    for (const MediaTrack &t : m_tracks) {
        if (t.type == type)
            out.append(t);
    }
    return out;
}

MediaTrack MediaEngine::selectedOfType(const QString &type) const
{
    for (const MediaTrack &t : m_tracks) {
        if (t.type == type && t.selected)
            return t;
    }
    // The placeholder keeps id 0 and carries the requested type, so two lookups that find nothing
    // compare equal and updateTracks() reports no change.
    MediaTrack none;
    none.type = type;
    return none;
}

QString scrubMediaMessage(const QString &message)
{
    return SecretRedaction::forDisplay(message).trimmed();
}
