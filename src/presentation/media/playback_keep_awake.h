#pragma once

#include <QObject>
#include <QPointer>

class KeepAwake;
class MediaEngine;

// Holds a keep-awake lock for as long as an engine plays: taken when playback starts,
// given back when it pauses, ends, or the engine or this object goes.
class PlaybackKeepAwake : public QObject
{
    Q_OBJECT

public:
    // Neither is owned; `lock` must outlive this object.
    PlaybackKeepAwake(MediaEngine *engine, KeepAwake *lock, QObject *parent = nullptr);
    ~PlaybackKeepAwake() override;

private:
    void follow(bool playing);

    QPointer<MediaEngine> m_engine;
    KeepAwake *m_lock;
};
