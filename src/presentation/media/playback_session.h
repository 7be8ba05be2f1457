#pragma once

#include "presentation/media/media_engine.h"
#include "presentation/media/mpv_properties.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class KeepAwake;
class PlaybackKeepAwake;

// One player's playback, whatever it plays: makes the player's engine, opens a source (a stream
// with its fixed request headers), mirrors the engine's events (position, duration, buffered
// end, buffering, playing), applies the engine's error rules (transient errors waited out,
// others shown two seconds later, in their texts), keeps the system awake while it plays, and
// closes the engine a moment after the player (or at once, for a player that rebuilds its engine
// for every stream). What is played, from where it resumes and what is saved belong to the
// screen that owns the session (the title player, a room, the reels).
// A session may also borrow engines its owner makes, opens and closes (a reel card shows the
// engine of its pool entry, opened ahead of the card): it then only follows them.
class PlaybackSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A player's state object owns its playback session")

    Q_PROPERTY(MediaEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY positionChanged)
    Q_PROPERTY(qint64 buffered READ buffered NOTIFY positionChanged)

public:
    static constexpr qint64 kEngineDisposeDelayMs = 450;
    static constexpr qint64 kTransientQuietMs = 3000;
    static constexpr qint64 kErrorPanelDelayMs = 2000;

    struct Setup
    {
        // Null: the system clock.
        Clock *clock = nullptr;
        // Null: the system's own lock.
        KeepAwake *keepAwake = nullptr;
        // Makes the engine (parentless; the session owns and closes it). Empty: the media
        // module's engine, drawing into the video item.
        std::function<MediaEngine *()> createEngine;

        // The owner makes, opens and closes the engines and hands each over with follow(): the
        // session makes none, opens none and closes none.
        bool borrowsEngine = false;
        // Holds the system awake while the engine plays; off for clips scrolled through (reels).
        bool keepsAwake = true;
        // Mirrors buffering and the buffered end; off where neither shows, which spares a
        // signal at every update of the engine's cache.
        bool followsBuffering = true;
        // Applies the error rules up to the error panel; off where a failure shows otherwise
        // (a reel that cannot play keeps its cover).
        bool showsErrors = true;
        // Starts playback for play/pause in place of the engine's own play: a reel plays through
        // its pool entry, which first applies the feed's mute, so reels play muted or not as the
        // feed says. Empty: the engine plays.
        std::function<void()> play;
        // An engine is closed at once (stopped, then deleted) instead of a moment later: a
        // player that rebuilds its engine (a room, on an episode switch or a retry) never keeps
        // two alive.
        bool closeAtOnce = false;
    };

    struct OpenRequest
    {
        QString source;
        // Plays once opened; otherwise it stays paused.
        bool autoPlay = true;
        // Leaves the loading state on: the caller ends it (it seeks or asks something first).
        bool keepLoading = false;
        // From 1 s on, the media opens paused, is sought there, then plays.
        std::optional<qint64> startAtMs;
        // Whether `source` may reach the engine at all; asked after the media before is
        // unloaded. Empty: http and https streams only.
        std::function<bool(const QString &source)> accepts;
    };

    explicit PlaybackSession(QObject *parent = nullptr);
    ~PlaybackSession() override;

    // True when no engine can be made yet for `setup`: it has no factory of its own and the
    // media module, which loads after the app's first frame, is still loading. `ready` then
    // runs once the module has finished, while `context` lives.
    static bool waitForEngine(const Setup &setup, QObject *context, std::function<void()> ready);
    // Text of a failure of the media layer, without the query of any URL in it.
    static QString failureText(const std::exception &e);

    // The engine `createEngine` makes, or else the media module's (drawing into the video item).
    static MediaEngine *createEngine(const std::function<MediaEngine *()> &createEngine);

    // Makes the engine and starts following it (with Setup::borrowsEngine: waits for follow());
    // once only.
    void start(Setup setup);
    // A session that borrows its engines: follows `engine` from now on, its position, duration
    // and playing mirrored at once, in place of the one before; null lets go of it (the last
    // values stay shown). An engine that goes is let go of by itself.
    void follow(MediaEngine *engine);
    // Stops following the engine, pauses it and closes it kEngineDisposeDelayMs later (or when
    // the application ends first, or at once with `closeAtOnce`); once only. The destructor
    // runs it when nobody did.
    void dispose();
    // Closes the engine and makes another from the same factory, kept awake and followed as
    // the first was (engineChanged() says so twice: none, then the new one). Only while active.
    void replaceEngine();
    // Started and not disposed.
    [[nodiscard]] bool isActive() const { return m_started && !m_disposed; }

    // Opens `request.source`, replacing what was loaded; true once it is loaded (and playing when
    // asked to). Any failure shows the error panel ("خطا در بارگذاری ویدیو: " and its text).
    // A session that borrows its engines opens nothing (false).
    QCoro::Task<bool> open(OpenRequest request);
    // Sets libmpv's own properties on the engine, in their order (best-effort; see
    // mpv_properties.h). Nothing is set once the engine is closed.
    QCoro::Task<MpvPropertyResult> applyMpvProperties(MpvProperties properties);

    // Play, pause, and from the end back to the start.
    void togglePlay();
    // Moves to `ms` (0 at least); the position shows the target at once.
    void seekTo(qint64 ms);
    // The rate of this and every later media of the session (clamped by the caller).
    void setSpeed(double rate);
    [[nodiscard]] double speed() const { return m_speed; }

    // The error panel with `message`; nothing once the session is closed.
    void showError(const QString &message);
    void setLoading(bool on);
    // Clears the error panel before a retry and shows the loading state; false once closed.
    bool beginRetry();
    // Where a retry reopens: a little before the last known position, or the start.
    [[nodiscard]] qint64 retryPosition() const;
    // Another media is about to replace this one: loading, no error, no position.
    void resetForNewMedia();

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool isBuffering() const { return m_isBuffering; }
    [[nodiscard]] bool hasError() const { return m_hasError; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 duration() const { return m_duration; }
    [[nodiscard]] qint64 buffered() const { return m_buffered; }
    // The last position of a second or more that playback reached (what a retry goes back to).
    [[nodiscard]] qint64 lastKnownPosition() const { return m_lastKnownPosition; }
    // Engine errors since playback last advanced.
    [[nodiscard]] int errorRetryCount() const { return m_errorRetryCount; }
    [[nodiscard]] Clock *clock() const { return m_clock; }
    // Connections held to the engine's signals (0 once it was let go of).
    [[nodiscard]] int engineSubscriptions() const;

Q_SIGNALS:
    void engineChanged();
    void changed();
    void positionChanged();
    // The engine reached the end of the media.
    void completed();

private:
    void attachEngine(MediaEngine *engine);
    void closeEngine();
    void startListening();
    void stopListening();
    void onPosition(qint64 ms);
    void onEngineError(const QString &message);
    // Holds the lock while `engine` plays and mirrors its playing.
    void followPlaying(MediaEngine *engine);
    // Undoes startListening() and followPlaying(): the engine stays, unheard.
    void stopFollowing();

    Clock *m_clock = nullptr;
    std::function<MediaEngine *()> m_createEngine;
    bool m_closeAtOnce = false;
    bool m_started = false;
    bool m_disposed = false;
    QPointer<MediaEngine> m_engine;
    std::unique_ptr<KeepAwake> m_ownKeepAwake;
    std::unique_ptr<PlaybackKeepAwake> m_keepAwakeFollower;
    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_playingSubscription;
    ClockTimer *m_errorTimer = nullptr;
    // The options of Setup that outlive start().
    KeepAwake *m_lock = nullptr;
    bool m_borrowsEngine = false;
    bool m_followsBuffering = true;
    bool m_showsErrors = true;
    std::function<void()> m_play;

    bool m_isLoading = true;
    bool m_hasError = false;
    QString m_errorMessage;
    bool m_isPlaying = false;
    bool m_isBuffering = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_buffered = 0;
    qint64 m_lastKnownPosition = 0;
    int m_errorRetryCount = 0;
    double m_speed = 1.0;
};
