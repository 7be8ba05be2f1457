#pragma once

#include "features/reels/domain/reel_feed_rules.h"
#include "features/reels/domain/reel_player_pool.h"
#include "presentation/media/playback_session.h"
#include "presentation/media/player_controls_state.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class Clock;
class ClockTimer;

// One reel card's behaviour: a tap plays or pauses with the indicator, a double tap likes (and
// never unlikes) with the heart, Space toggles the current card only, the progress bar seeks.
// What plays is the card's playback session, borrowing its entry's engine while both exist
// (the pool makes, opens and closes it, ahead of the card); the controls play, pause and seek
// over it. The session lets go when the card takes another entry or the entry is disposed,
// so a card never holds on to a disposed player.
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
    Q_PROPERTY(bool usable READ usable NOTIFY usableChanged)
    // The entry's engine from its creation on (a libmpv engine opens only once a surface draws
    // it, so the card's video view takes it at once and shows it when the entry is usable), its
    // playing flag and times; and the controls over them. Never null.
    Q_PROPERTY(PlaybackSession *session READ session CONSTANT)
    Q_PROPERTY(PlayerControlsState *controls READ controls CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY positionChanged)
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
    [[nodiscard]] PlaybackSession *session() const { return m_session; }
    [[nodiscard]] PlayerControlsState *controls() const { return m_controls; }
    [[nodiscard]] MediaEngine *engineObject() const { return m_session->engine(); }
    [[nodiscard]] qint64 positionMs() const { return m_session->position(); }
    [[nodiscard]] qint64 durationMs() const { return m_session->duration(); }
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] bool showPlayPause() const { return m_showPlayPause; }
    // Connections the card holds to its player (0 once detached).
    [[nodiscard]] int connectionCount() const { return m_session->engineSubscriptions(); }

    Q_INVOKABLE void tap();
    // The screen's Space: only the current card toggles.
    Q_INVOKABLE void spaceToggle();
    // A tap or a drag on the progress bar at `x` of `width` (limited to the bar); nothing
    // without a usable entry and a duration.
    Q_INVOKABLE void seekAt(double x, double width);

Q_SIGNALS:
    void controllerChanged();
    void activeChanged();
    void mutedChanged();
    void likedChanged();
    void usableChanged();
    void positionChanged();
    void indicatorChanged();
    // The indicator (re)starts its 900 ms life.
    void indicatorStarted();
    void heartRequested();
    void likeRequested();

private:
    void attach();
    void singleTap();
    void setShowPlayPause(bool on);

    QPointer<ReelController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    PlaybackSession *m_session = new PlaybackSession(this);
    PlayerControlsState *m_controls = new PlayerControlsState(m_session, this);
    Clock *m_clock = nullptr;
    ClockTimer *m_indicatorTimer = nullptr;
    ReelTapGesture m_taps;
    bool m_active = false;
    bool m_muted = false;
    bool m_liked = false;
    bool m_showPlayPause = false;
};
