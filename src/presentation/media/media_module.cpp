#include "media_module.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>

#include <clocale>

namespace {

// Stands in for the engine when the module could not be loaded: the player opens, and its
// error panel says why instead of the app failing to start.
class UnavailableMediaEngine : public MediaEngine
{
public:
    explicit UnavailableMediaEngine(QString reason)
        : m_reason(std::move(reason))
    {
    }

    QCoro::Task<bool> open(QString, MediaOpenOptions) override
    {
        throw MediaEngineError(m_reason);
        co_return false;
    }
    void play() override {}
    void pause() override {}
    void stop() override {}
    QCoro::Task<> seek(qint64) override
    {
        throw MediaEngineError(m_reason);
        co_return;
    }
    void setVolume(double) override {}
    void setSpeed(double) override {}
    void setMuted(bool) override {}
    void selectAudioTrack(int) override {}
    void selectSubtitleTrack(int) override {}
    QCoro::Task<> setRawProperty(QString, QString) override { co_return; }
    [[nodiscard]] QVariant rawProperty(const QString &) const override { return {}; }

private:
    QString m_reason;
};

} // namespace

MediaModule::MediaModule() = default;

MediaModule::~MediaModule()
{
    if (m_worker.joinable())
        m_worker.join();
}

MediaModule *MediaModule::instance()
{
    static MediaModule module;
    return &module;
}

QStringList MediaModule::candidates()
{
    QStringList out;
    const QString chosen = qEnvironmentVariable("NIVRA_MEDIA_MODULE");
    if (!chosen.isEmpty())
        out << chosen;
    // QLibrary adds the platform's prefix and suffix to a name without a suffix.
    out << QDir(QCoreApplication::applicationDirPath()).filePath(kBaseName);
#ifdef NIVRA_MEDIA_MODULE_BUILD_PATH
    out << QStringLiteral(NIVRA_MEDIA_MODULE_BUILD_PATH);
#endif
    out.removeDuplicates();
    return out;
}

QCoro::Task<bool> MediaModule::whenLoaded()
{
    if (!isFinished()) {
        load();
        co_await qCoro(this, &MediaModule::finished);
    }
    co_return isReady();
}

void MediaModule::load()
{
    if (m_state != State::Idle)
        return;
    m_state = State::Loading;
    // libmpv refuses to start under a locale with another decimal separator, which
    // QGuiApplication installs from the environment. Set here, on the GUI thread, before the
    // worker exists.
    std::setlocale(LC_NUMERIC, "C");
    const QStringList files = candidates();
    // Connected here, on the GUI thread, so the hand-over is Qt's own event: nothing the worker
    // made crosses but through m_outcome, read once the worker is joined.
    connect(this, &MediaModule::workerDone, this, &MediaModule::onLoaded, Qt::QueuedConnection);
    m_worker = std::thread([this, files] {
        QElapsedTimer timer;
        timer.start();
        MediaBackend *backend = nullptr;
        QString from;
        QStringList errors;
        for (const QString &file : files) {
            QLibrary library(file);
            // Unloading never happens: the library stays for the life of the process.
            if (!library.load()) {
                errors << library.errorString();
                continue;
            }
            const auto entry = reinterpret_cast<MediaBackendEntry>(library.resolve(kMediaBackendEntry));
            if (!entry) {
                errors << QStringLiteral("%1 has no media backend").arg(library.fileName());
                continue;
            }
            MediaBackend *found = entry();
            QString probeError;
            if (!found || !found->probe(&probeError)) {
                errors << (probeError.isEmpty() ? QStringLiteral("the media backend did not start") : probeError);
                break;
            }
            backend = found;
            from = library.fileName();
            break;
        }
        qCDebug(lcMedia) << "media module:" << (backend ? "loaded from" : "not loaded") << from << "in" << timer.elapsed() << "ms";
        m_outcome = {backend, from, backend ? QString() : errors.join(QStringLiteral("; "))};
        Q_EMIT workerDone(QPrivateSignal());
    });
}

void MediaModule::onLoaded()
{
    if (m_worker.joinable())
        m_worker.join();
    m_backend = m_outcome.backend;
    m_loadedFrom = m_outcome.from;
    m_error = m_outcome.error;
    m_state = m_backend ? State::Ready : State::Failed;
    if (m_backend)
        qCInfo(lcMedia).noquote() << "media module ready:" << m_backend->version();
    else
        qCWarning(lcMedia).noquote() << "media module could not be loaded:" << m_error;
    Q_EMIT finished();
}

MediaEngine *MediaModule::createEngine(const MediaBackend::EngineOptions &options)
{
    if (m_backend)
        return m_backend->createEngine(options);
    const QString reason = m_state == State::Failed ? QStringLiteral("the media module could not be loaded")
                                                    : QStringLiteral("the media module is not loaded yet");
    return new UnavailableMediaEngine(reason);
}
