#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// A failure raised by the media layer itself: an engine that could not start or is already
// disposed, a file that could not be loaded, a seek the engine refused.
class MediaEngineError : public std::runtime_error
{
public:
    explicit MediaEngineError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One audio, video or subtitle track of the loaded media, as the engine lists it.
struct MediaTrack
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(bool isDefault MEMBER isDefault)
    Q_PROPERTY(bool external MEMBER external)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    static inline const QString kAudio = QStringLiteral("audio");
    static inline const QString kVideo = QStringLiteral("video");
    static inline const QString kSubtitle = QStringLiteral("sub");

    int id = 0;
    QString type;
    QString title;
    QString language;
    QString codec;
    bool isDefault = false;
    bool external = false;
    bool selected = false;

    friend bool operator==(const MediaTrack &, const MediaTrack &) = default;
};

// How one media is opened.
struct MediaOpenOptions
{
    // Request header fields sent with every request of this load, in this order.
    QList<QPair<QString, QString>> httpHeaders;
    // Stay paused once loaded (true) or start playing at once.
    bool startPaused = true;
};

// The player engine behind a video: opens one media at a time, plays, pauses, seeks, and
// reports what happens as signals. Observed values are cached when the engine reports a
// change, so every getter is cheap and never waits for the engine. Times are milliseconds.
// All calls and all signals happen on the GUI thread.
class MediaEngine : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaEngine)
    QML_UNCREATABLE("A media engine is created by the player's state object")
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(qint64 bufferedEnd READ bufferedEnd NOTIFY bufferedEndChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool completed READ isCompleted NOTIFY completedChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool muted READ isMuted NOTIFY mutedChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)

public:
    explicit MediaEngine(QObject *parent = nullptr);
    ~MediaEngine() override;

    // Engines alive in this process, of every kind (each libmpv engine is one player core,
    // the costliest thing a screen holds). Tests and benchmarks read it to find players that
    // outlive their screen; it moves on the GUI thread only, where engines live.
    [[nodiscard]] static int liveInstances();

    // Opens `source` (an http(s) URL or a local file path), replacing what was loaded.
    // Resolves true once the media is loaded, false when a later open() or stop() replaced
    // it first; throws MediaEngineError when the media cannot be loaded or the engine is gone.
    virtual QCoro::Task<bool> open(QString source, MediaOpenOptions options = {}) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Unloads the media; the cached position, duration and buffered end go back to 0.
    virtual void stop() = 0;
    // Moves to `positionMs` and resolves once the engine shows the new position.
    // Throws MediaEngineError when nothing is loaded or the engine is gone.
    virtual QCoro::Task<> seek(qint64 positionMs) = 0;

    // 0 to 100.
    virtual void setVolume(double volume) = 0;
    // 1.0 is the normal rate.
    virtual void setSpeed(double speed) = 0;
    virtual void setMuted(bool muted) = 0;
    // A track id from tracks(); 0 selects no track of that kind.
    virtual void selectAudioTrack(int id) = 0;
    virtual void selectSubtitleTrack(int id) = 0;

    // The engine's own named properties (network and cache options, subtitle style ...).
    // Sets `name` from its text form once the engine has started. The engine's verdict on
    // the value is not reported; only a failure of the media layer throws (MediaEngineError).
    virtual QCoro::Task<> setRawProperty(QString name, QString value) = 0;
    // Reads a named property at once; an invalid QVariant when it has no value.
    [[nodiscard]] virtual QVariant rawProperty(const QString &name) const = 0;

    [[nodiscard]] qint64 position() const { return m_position; }
    [[nodiscard]] qint64 duration() const { return m_duration; }
    [[nodiscard]] qint64 bufferedEnd() const { return m_bufferedEnd; }
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] bool isBuffering() const { return m_buffering; }
    // The end of the media was reached (the last frame stays shown).
    [[nodiscard]] bool isCompleted() const { return m_completed; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] bool isMuted() const { return m_muted; }
    // The current text-subtitle lines of an embedded track, joined with line breaks.
    [[nodiscard]] QString subtitleText() const { return m_subtitleText; }
    [[nodiscard]] QList<MediaTrack> tracks() const { return m_tracks; }
    [[nodiscard]] QList<MediaTrack> audioTracks() const { return tracksOfType(MediaTrack::kAudio); }
    [[nodiscard]] QList<MediaTrack> subtitleTracks() const { return tracksOfType(MediaTrack::kSubtitle); }
    // The selected track of a kind; id 0 when none is selected.
    [[nodiscard]] MediaTrack currentAudioTrack() const { return selectedOfType(MediaTrack::kAudio); }
    [[nodiscard]] MediaTrack currentSubtitleTrack() const { return selectedOfType(MediaTrack::kSubtitle); }

Q_SIGNALS:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void bufferedEndChanged(qint64 bufferedEndMs);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void completedChanged(bool completed);
    void volumeChanged(double volume);
    void speedChanged(double speed);
    void mutedChanged(bool muted);
    void subtitleTextChanged(const QString &text);
    void tracksChanged();
    // The selection of the audio or subtitle track changed.
    void currentTracksChanged();
    // A media was loaded and is ready to play or seek.
    void loaded();
    // An error the engine reported while loading or playing; the engine keeps running.
    void errorOccurred(const QString &message);

protected:
    // Implementations report changes through these: each stores the value and emits its
    // signal only when the value really changed.
    void updatePosition(qint64 ms);
    void updateDuration(qint64 ms);
    void updateBufferedEnd(qint64 ms);
    void updatePlaying(bool playing);
    void updateBuffering(bool buffering);
    void updateCompleted(bool completed);
    void updateVolume(double volume);
    void updateSpeed(double speed);
    void updateMuted(bool muted);
    void updateSubtitleText(const QString &text);
    void updateTracks(const QList<MediaTrack> &tracks);

private:
    [[nodiscard]] QList<MediaTrack> tracksOfType(const QString &type) const;
    [[nodiscard]] MediaTrack selectedOfType(const QString &type) const;

    qint64 m_position = 0;
    qint64 m_duration = 0;
    qint64 m_bufferedEnd = 0;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_completed = false;
    double m_volume = 100.0;
    double m_speed = 1.0;
    bool m_muted = false;
    QString m_subtitleText;
    QList<MediaTrack> m_tracks;
};

Q_DECLARE_METATYPE(MediaTrack)

// Removes the query and fragment of every URL in an engine message, so a token carried by a
// stream URL never reaches a log line or the screen.
QString scrubMediaMessage(const QString &message);
