#pragma once

#include "presentation/media/media_engine.h"

#include <memory>

struct MpvCore;

// The media engine over libmpv. The engine lives on the GUI thread; libmpv's wakeup callback
// only posts a drain of its event queue back to it, and every call that could wait on the
// player core is sent asynchronously, so the GUI thread never blocks on playback.
class LibmpvEngine : public MediaEngine
{
    Q_OBJECT

public:
    enum class VideoOutput {
        // Frames go to a video item (OpenGL or software render API); loads wait for one.
        RenderApi,
        // No video output (audio-only use, tests of the engine alone).
        None,
    };

    struct Options
    {
        VideoOutput video = VideoOutput::RenderApi;
        // libmpv audio output; empty takes the platform's list (AudioOutputs), "null" plays
        // silently (tests).
        QString audioOutput;
        // Log level requested from libmpv; messages at this level become errorOccurred.
        QString logLevel = QStringLiteral("error");
    };

    // Fixed configuration of the title player's engine.
    static inline const QString kTitle = QStringLiteral("Nivra Player");
    static constexpr qint64 kBufferBytes = 268435456; // 256 MiB
    // Protocols the demuxer may open. "tls" and "crypto" are what ffmpeg itself opens under
    // "https" and encrypted HLS segments; without them those streams fail to open.
    static inline const QString kProtocolWhitelist =
        QStringLiteral("http,https,file,tcp,udp,rtmp,rtsp,tls,crypto");

    explicit LibmpvEngine(QObject *parent = nullptr);
    explicit LibmpvEngine(Options options, QObject *parent = nullptr);
    ~LibmpvEngine() override;

    // False when libmpv could not start; every call then fails with startError().
    [[nodiscard]] bool isStarted() const;
    [[nodiscard]] QString startError() const;

    QCoro::Task<bool> open(QString source, MediaOpenOptions options = {}) override;
    void play() override;
    void pause() override;
    void stop() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;
    void setMuted(bool muted) override;
    void selectAudioTrack(int id) override;
    void selectSubtitleTrack(int id) override;
    QCoro::Task<> setRawProperty(QString name, QString value) override;
    [[nodiscard]] QVariant rawProperty(const QString &name) const override;

    // For the video items of the media layer: the shared core (null when not started).
    [[nodiscard]] std::shared_ptr<MpvCore> core() const;
    // A video item created a render context on core(): queued loads may go now.
    Q_INVOKABLE void renderTargetReady();

private Q_SLOTS:
    void drainEvents();

private:
    struct Private;
    void start();
    void issueLoad();
    void resetPlayback();
    void recomputePlaying();
    void setFlagAsync(const char *name, bool value);
    void setDoubleAsync(const char *name, double value);
    void setStringAsync(const char *name, const QString &value);
    void handleEvent(void *event);

    std::unique_ptr<Private> d;
};
