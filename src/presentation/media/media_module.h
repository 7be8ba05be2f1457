#pragma once

#include "media_engine.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <thread>

class QQuickItem;

// What the media module offers: the engine over libmpv and the items that draw its video. The
// module is a shared library of its own (nivra_media), so that libmpv and the many libraries
// it pulls in stay off the start-up path; the rest of the app sees it only through this
// interface, and nothing but the module links libmpv.
class MediaBackend
{
public:
    struct EngineOptions
    {
        // False: no video output (audio only, tests of the engine alone).
        bool video = true;
        // libmpv's audio output; empty takes the platform's list, "null" plays silently (tests).
        QString audioOutput;
    };

    virtual ~MediaBackend() = default;

    // Checks that a player can be created; false with `error` set when it cannot. Called once,
    // on the loading thread.
    virtual bool probe(QString *error) = 0;
    // The engine library's version, for the log.
    [[nodiscard]] virtual QString version() const = 0;
    // A new parentless engine (the caller owns it).
    virtual MediaEngine *createEngine(const EngineOptions &options) = 0;
    // A new item under `parent` that draws an engine's video: through OpenGL (`openGl`, the
    // scene graph must run on OpenGL) or into an image (any scene graph).
    virtual QQuickItem *createVideoSurface(bool openGl, QQuickItem *parent) = 0;
    // Hands an engine (or null) to an item made by createVideoSurface().
    virtual void setSurfaceEngine(QQuickItem *surface, MediaEngine *engine) = 0;
    // The last frame an item drawing into an image (createVideoSurface() without OpenGL) has
    // drawn, and how many it has drawn; a null image before the first one and for other items.
    virtual QImage surfaceFrame(QQuickItem *surface, int *framesDrawn = nullptr) = 0;
};

// The C function the module exports under this name; returns the module's one backend.
using MediaBackendEntry = MediaBackend *(*)();
inline constexpr char kMediaBackendEntry[] = "nivraMediaBackend";

// Loads the media module once per process, on a worker thread, and hands out its backend.
// The app starts the load right after its window's first frame (AppRuntime); a player opened
// before the load ends waits for finished().
class MediaModule : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Loading, Ready, Failed };

    // The module's file name without the platform's prefix and suffix ("lib…so", "….dll").
    static inline const QString kBaseName = QStringLiteral("nivra_media");
    static MediaModule *instance();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isReady() const { return m_state == State::Ready; }
    // Ready or failed: nothing more will happen.
    [[nodiscard]] bool isFinished() const { return m_state == State::Ready || m_state == State::Failed; }
    // Why the load failed; empty otherwise.
    [[nodiscard]] QString errorString() const { return m_error; }
    // The loaded module's backend; null until ready.
    [[nodiscard]] MediaBackend *backend() const { return m_backend; }
    // The file the module was loaded from.
    [[nodiscard]] QString loadedFrom() const { return m_loadedFrom; }

    // Starts loading on a worker thread; does nothing once started.
    void load();
    // Loads when nothing has started it yet and waits for the load to end: true when ready.
    QCoro::Task<bool> whenLoaded();

    // The files tried, in order: NIVRA_MEDIA_MODULE from the environment, the module next to
    // the executable (the installed layout), then the one of the build tree.
    [[nodiscard]] static QStringList candidates();

    // A new parentless engine from the module. Before the module is ready, or when it failed,
    // an engine whose every open fails with the reason, so that the player shows its error.
    MediaEngine *createEngine(const MediaBackend::EngineOptions &options = {});

Q_SIGNALS:
    // The load ended, ready or failed.
    void finished();
    // The worker's end, which the module hands to its own thread.
    void workerDone(QPrivateSignal);

private:
    MediaModule();
    ~MediaModule() override;
    void onLoaded();

    // What the worker found: written by the worker alone, read once it is joined.
    struct Outcome
    {
        MediaBackend *backend = nullptr;
        QString from;
        QString error;
    };
    Outcome m_outcome;

    State m_state = State::Idle;
    MediaBackend *m_backend = nullptr;
    QString m_error;
    QString m_loadedFrom;
    std::thread m_worker;
};
