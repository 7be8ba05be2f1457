#include "reel_first_frame_cover.h"

#include "presentation/media/media_engine.h"
#include "presentation/media/media_module.h"
#include "foundation/signal_wait.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickItem>

#include <chrono>

namespace {

// Hears an item's frame counter change through its property's notify signal: the media
// module's image-drawing item is not a type this side of the module knows.
class FrameWatch : public QObject
{
    Q_OBJECT

public:
    explicit FrameWatch(QObject *item)
    {
        const QMetaObject *meta = item->metaObject();
        const int index = meta->indexOfProperty("framesRendered");
        if (index < 0)
            return;
        const QMetaMethod notify = meta->property(index).notifySignal();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("poke()"));
        if (notify.isValid())
            connect(item, notify, this, slot);
    }

Q_SIGNALS:
    void poked();

public Q_SLOTS:
    void poke() { Q_EMIT poked(); }
};

// Tells the covers that share a preparation that it ended.
class PreparationDone : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void done();
};

// Longer than any preparation: a preparation ends by its own time-outs.
constexpr std::chrono::hours kWaitLimit(12);

} // namespace

struct ReelCoverFrames::Pending
{
    QImage image;
    PreparationDone ended;
};

ReelCoverFrames *ReelCoverFrames::instance()
{
    // Lives as long as the process, as the covers that share it may.
    static auto *frames = new ReelCoverFrames;
    return frames;
}

void ReelCoverFrames::setPreparer(Preparer preparer)
{
    m_preparer = std::move(preparer);
    clear();
}

void ReelCoverFrames::setEngineFactory(std::function<MediaEngine *()> createEngine)
{
    m_createEngine = std::move(createEngine);
}

void ReelCoverFrames::clear()
{
    m_entries.clear();
    // Preparations under way finish for those who wait on them, but store nothing.
    m_pending.clear();
    ++m_epoch;
}

std::optional<QImage> ReelCoverFrames::frameFor(const QString &url)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == url) {
            auto entry = std::move(*it);
            m_entries.erase(it);
            m_entries.push_back(std::move(entry));
            return m_entries.back().second;
        }
    }
    return std::nullopt;
}

QStringList ReelCoverFrames::urls() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out.append(e.first);
    return out;
}

void ReelCoverFrames::store(const QString &url, const QImage &image)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == url) {
            m_entries.erase(it);
            break;
        }
    }
    m_entries.emplace_back(url, image);
    while (m_entries.size() > static_cast<size_t>(kCapacity))
        m_entries.erase(m_entries.begin());
}

QCoro::Task<QImage> ReelCoverFrames::obtain(QString url)
{
    if (std::optional<QImage> hit = frameFor(url))
        co_return *hit;
    if (const auto it = m_pending.constFind(url); it != m_pending.cend()) {
        const std::shared_ptr<Pending> pending = *it;
        co_await signalWithin(&pending->ended, &PreparationDone::done, kWaitLimit);
        if (std::optional<QImage> hit = frameFor(url))
            co_return *hit;
        co_return pending->image;
    }
    const auto pending = std::make_shared<Pending>();
    m_pending.insert(url, pending);
    const quint64 epoch = m_epoch;
    // The signal comes once for every preparation that ends; each waiter hears it at most once.
    while (m_running >= kConcurrentPreparations)
        co_await signalWithin(this, &ReelCoverFrames::preparationEnded, kWaitLimit);
    ++m_running;
    QImage image;
    try {
        image = co_await prepare(url);
    } catch (...) {
        image = QImage();
    }
    --m_running;
    if (epoch == m_epoch) {
        store(url, image);
        m_pending.remove(url);
    }
    pending->image = image;
    Q_EMIT pending->ended.done();
    Q_EMIT preparationEnded();
    co_return image;
}

QCoro::Task<QImage> ReelCoverFrames::prepare(QString url)
{
    if (m_preparer) {
        // Into a variable first: g++ 12 mishandles a co_await inside a co_return.
        QImage prepared = co_await m_preparer(std::move(url));
        co_return prepared;
    }
    if (!m_createEngine) {
        // The module loads when something first needs it; a grid of covers may be the first.
        const bool ready = co_await MediaModule::instance()->whenLoaded();
        if (!ready)
            co_return QImage();
    }
    MediaEngine *engine = m_createEngine ? m_createEngine() : MediaModule::instance()->createEngine();
    if (!engine)
        co_return QImage();
    const QPointer<MediaEngine> guard(engine);
    QImage image;
    try {
        image = co_await grabFirstFrame(engine, std::move(url));
    } catch (...) {
        image = QImage();
    }
    if (guard) {
        guard->stop();
        guard->deleteLater();
    }
    co_return image;
}

QCoro::Task<QImage> ReelCoverFrames::grabFirstFrame(MediaEngine *engineIn, QString url, int timeoutMs)
{
    MediaBackend *backend = MediaModule::instance()->backend();
    const QPointer<MediaEngine> engine(engineIn);
    if (!backend || !engine || url.isEmpty())
        co_return QImage();
    // An item of no window: it draws each frame into an image as libmpv hands it over.
    std::unique_ptr<QQuickItem> surface(backend->createVideoSurface(false, nullptr));
    surface->setSize(QSizeF(kFrameWidth, kFrameHeight));
    FrameWatch watch(surface.get());
    const auto detachSurface = [&] {
        if (surface)
            backend->setSurfaceEngine(surface.get(), nullptr);
    };

    engine->setMuted(true);
    backend->setSurfaceEngine(surface.get(), engine);
    try {
        MediaOpenOptions options;
        options.startPaused = true;
        const bool loaded = co_await engine->open(std::move(url), options);
        if (!loaded) {
            detachSurface();
            co_return QImage();
        }
        if (!engine) {
            detachSurface();
            co_return QImage();
        }
        engine->pause();
        co_await engine->seek(0);
    } catch (const std::exception &) {
        detachSurface();
        co_return QImage();
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int frames = 0;
    QImage frame = backend->surfaceFrame(surface.get(), &frames);
    while (frames == 0 && engine) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        co_await signalWithin(&watch, &FrameWatch::poked, left);
        frame = backend->surfaceFrame(surface.get(), &frames);
    }
    detachSurface();
    co_return frames > 0 ? frame : QImage();
}

// ---- ReelCoverFrame ----

ReelCoverFrame::ReelCoverFrame(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
    setOpaquePainting(true);
    setAntialiasing(false);
}

void ReelCoverFrame::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    if (url.isEmpty()) {
        // Nothing to prepare: black, without a spinner.
        show(QImage());
        return;
    }
    ReelCoverFrames *frames = ReelCoverFrames::instance();
    if (std::optional<QImage> hit = frames->frameFor(url)) {
        show(*hit);
        return;
    }
    m_image = QImage();
    if (m_ready) {
        m_ready = false;
        Q_EMIT readyChanged();
    }
    update();
    QCoro::connect(frames->obtain(url), this, [this, url](const QImage &image) {
        // A frame of a URL this cover no longer shows stays in the cache for the next one.
        if (m_url == url)
            show(image);
    });
}

void ReelCoverFrame::show(const QImage &image)
{
    m_image = image;
    if (!m_ready) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
    update();
}

void ReelCoverFrame::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius + 1, radius + 1))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void ReelCoverFrame::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    if (m_radius > 0) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
        painter->setClipPath(corners);
    }
    // Cover fit: the frame fills the box, centred, cut on the longer side.
    const QSizeF box(width(), height());
    const QSizeF source = m_image.deviceIndependentSize();
    const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
    const QSizeF shown = source * scale;
    const QRectF target((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2, shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, m_image);
}

#include "reel_first_frame_cover.moc"
