/*
 * Turns an engine's playing signal into acquire and release calls on the lock; the constructor
 * also applies the current state, since an engine that is already playing would send no signal for
 * it.
 */
#include "playback_keep_awake.h"

#include "platform/keep_awake.h"
#include "media_engine.h"

PlaybackKeepAwake::PlaybackKeepAwake(MediaEngine *engine, KeepAwake *lock, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_lock(lock)
{
    if (!m_engine || !m_lock)
        return;
    connect(m_engine, &MediaEngine::playingChanged, this, &PlaybackKeepAwake::follow);
    connect(m_engine, &QObject::destroyed, this, [this] { follow(false); });
    follow(m_engine->isPlaying());
}

PlaybackKeepAwake::~PlaybackKeepAwake()
{
    follow(false);
}

void PlaybackKeepAwake::follow(bool playing)
{
    if (!m_lock)
        return;
    if (playing)
        m_lock->acquire(QStringLiteral("Playing a video"));
    else
        m_lock->release();
}
