#pragma once

#include "features/reels/domain/reel_player_pool.h"

#include <QPointer>

#include <functional>

class MediaEngine;

// A reel's player over the media layer: one engine, made as a playback session makes its own,
// opened without request headers, and lent to the playback session of the reel's card, whose
// video view draws it. Releasing it stops the engine and closes it on the next turn of the
// event loop, after the view has let go of it.
class ReelMediaPlayer final : public ReelPlayer
{
public:
    // `engine` is parentless and becomes this player's.
    explicit ReelMediaPlayer(MediaEngine *engine);
    ~ReelMediaPlayer() override;

    // Players over engines from `createEngine` (empty: the media module's).
    static ReelPlayerFactory factory(std::function<MediaEngine *()> createEngine = {});

    QCoro::Task<> applyProperties(QList<QPair<QString, QString>> properties) override;
    QCoro::Task<> open(QString url) override;
    QCoro::Task<bool> setMuteProperty(bool muted) override;
    void setVolume(double volume) override;
    void play() override;
    void pause() override;
    void stop() override;
    void release() override;
    [[nodiscard]] QObject *videoSource() const override;

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }

private:
    QPointer<MediaEngine> m_engine;
};
