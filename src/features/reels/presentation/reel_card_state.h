#pragma once

#include "features/reels/domain/reel_feed_rules.h"
#include "features/reels/domain/reel_player_pool.h"
#include "presentation/media/media_engine.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class Clock;
class ClockTimer;

// One reel card's behaviour: a tap plays or pauses with the indicator, a double tap likes (and
// never unlikes) with the heart, Space toggles the current card only, the progress bar seeks.
// The card follows its entry's player while both exist; its connections end with the card or
// when it takes another entry, so a card never holds on to a disposed player.
class ReelCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The reel's pool entry (a ReelController), or null.
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool liked READ liked WRITE setLiked NOTIFY likedChanged)
    // The entry is opened and not disposed: the video surface shows.
    Q_PROPERTY(bool usable READ usable NOTIFY playbackChanged)
    // The entry's engine from its creation on: a libmpv engine opens only once a surface draws
    // it, so the card's video view takes it at once and shows it when the entry is usable.
    Q_PROPERTY(MediaEngine *engine READ engineObject NOTIFY playbackChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(double progress READ progress NOTIFY playbackChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY playbackChanged)
    Q_PROPERTY(bool showPlayPause READ showPlayPause NOTIFY indicatorChanged)

public:
    static constexpr int kIndicatorMs = 900;

    explicit ReelCardState(QObject *parent = nullptr);
    ~ReelCardState() override;

    // Tests use a clock of their own.
    void setClock(Clock *clock);

    [[nodiscard]] ReelController *controller() const { return m_controller; }
    void setController(ReelController *controller);
    [[nodiscard]] QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool muted() const { return m_muted; }
    void setMuted(bool muted);
    [[nodiscard]] bool liked() const { return m_liked; }
    void setLiked(bool liked);
    [[nodiscard]] bool usable() const;
    [[nodiscard]] MediaEngine *engineObject() const;
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] qint64 positionMs() const { return m_position; }
    [[nodiscard]] qint64 durationMs() const { return m_duration; }
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool showPlayPause() const { return m_showPlayPause; }
    // Connections the card holds to its player (0 once detached).
    [[nodiscard]] int connectionCount() const { return int(m_connections.size()); }

    Q_INVOKABLE void tap();
    // The screen's Space: only the current card toggles.
    Q_INVOKABLE void spaceToggle();
    // 0..1 of the duration; nothing without a usable entry and a duration.
    Q_INVOKABLE void seekFraction(double fraction);
    // A tap or a drag on the progress bar at `x` of `width` (limited to the bar).
    Q_INVOKABLE void seekAt(double x, double width);

Q_SIGNALS:
    void controllerChanged();
    void activeChanged();
    void mutedChanged();
    void likedChanged();
    void playbackChanged();
    void indicatorChanged();
    // The indicator (re)starts its 900 ms life.
    void indicatorStarted();
    void heartRequested();
    void likeRequested();
    void seekRequested(qint64 ms);

private:
    void attach();
    void detach();
    void singleTap();
    void togglePlayback();
    void setShowPlayPause(bool on);
    [[nodiscard]] MediaEngine *engine() const;

    QPointer<ReelController> m_controller;
    QPointer<MediaEngine> m_engine;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_controllerConnection;
    Clock *m_clock = nullptr;
    ClockTimer *m_indicatorTimer = nullptr;
    ReelTapGesture m_taps;
    bool m_active = false;
    bool m_muted = false;
    bool m_liked = false;
    bool m_playing = true;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_showPlayPause = false;
};
