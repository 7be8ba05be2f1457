#include "continuous_glass_image.h"

#include "image_blur.h"
#include "network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

constexpr QRgb kDarkBox = 0xFF141414;

std::optional<double> optionalNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

} // namespace

ContinuousGlassImage::ContinuousGlassImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_tileWatcher(new QFutureWatcher<OffThread::Result<QImage>>(this))
{
    connect(this, &ContinuousGlassImage::layoutChanged, this, [this] {
        update();
        Q_EMIT stateChanged();
    });
    connect(m_tileWatcher, &QFutureWatcherBase::finished, this, [this] {
        const QFuture<OffThread::Result<QImage>> done = m_tileWatcher->future();
        if (m_pendingKey.isEmpty() || done.isCanceled() || done.resultCount() < 1)
            return;
        // Blurring cannot fail but for memory: then the placeholder stays.
        OffThread::Result<QImage> result = done.result();
        if (result.failure)
            return;
        m_tile = std::move(result.value);
        m_tileKey = std::exchange(m_pendingKey, QString());
        m_tileSource = m_pendingSource;
        update();
        Q_EMIT stateChanged();
        // The item may have changed while the tile was made.
        scheduleTile();
    });
}

void ContinuousGlassImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    // A new picture starts afresh: its own fallback chance and its own measurement.
    m_shownUrl = url;
    m_triedFallback = false;
    m_failed = false;
    m_aspect.reset();
    m_image = QImage();
    ++m_generation;
    if (isComponentComplete() && !m_shownUrl.isEmpty())
        resolveAspect();
    update();
    Q_EMIT urlChanged();
    Q_EMIT stateChanged();
}

void ContinuousGlassImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    if (!m_aspect && !m_shownUrl.isEmpty())
        resolveAspect();
}

void ContinuousGlassImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        Q_EMIT stateChanged();
}

void ContinuousGlassImage::resolveAspect()
{
    const QString wanted = m_shownUrl;
    const int generation = m_generation;
    if (!NetworkImageLoader::loadable(wanted)) {
        onImageError();
        return;
    }
    // The same request as every tile of the run: one decoded picture in the loader's cache.
    NetworkImageLoader::instance()->load(QUrl(wanted), m_decodeWidth, this, [this, generation](const QImage &image) {
        if (generation != m_generation)
            return;
        if (image.isNull()) {
            onImageError();
            return;
        }
        m_image = image;
        m_failed = false;
        scheduleTile();
        if (image.height() > 0) {
            const double aspect = double(image.width()) / image.height();
            if (!m_aspect || *m_aspect != aspect)
                m_aspect = aspect;
        }
        update();
        Q_EMIT stateChanged();
    });
}

void ContinuousGlassImage::onImageError()
{
    m_failed = true;
    update();
    Q_EMIT stateChanged();
    if (m_triedFallback)
        return;
    m_triedFallback = true;
    if (m_fallbackUrl.isEmpty() || m_fallbackUrl == m_shownUrl)
        return;
    m_shownUrl = m_fallbackUrl;
    m_aspect.reset();
    m_image = QImage();
    const int generation = ++m_generation;
    // Reached from inside a load's answer: switch once the current event is done.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_failed = false;
        resolveAspect();
        Q_EMIT stateChanged();
    });
}

GlassSlice ContinuousGlassImage::slice() const
{
    GlassSliceInput in;
    in.width = width();
    in.height = height();
    in.aspect = m_aspect;
    in.index = m_index;
    if (const auto c = optionalNumber(m_count))
        in.count = int(*c);
    in.startFraction = optionalNumber(m_startFraction);
    in.sliceTop = optionalNumber(m_sliceTop);
    in.referenceWidth = optionalNumber(m_referenceWidth);
    in.smear = m_smear;
    return glassSliceFor(in);
}

QString ContinuousGlassImage::modeName() const
{
    switch (slice().mode) {
    case GlassSlice::Mode::Run:
        return QStringLiteral("run");
    case GlassSlice::Mode::Single:
        return QStringLiteral("single");
    case GlassSlice::Mode::Smear:
        return QStringLiteral("smear");
    case GlassSlice::Mode::Plain:
        break;
    }
    return QStringLiteral("plain");
}

namespace {

// The tile's picture: the slice of `image` (or a dark box for none) blurred with a transparent
// margin of three sigmas, so that the blur fades out at the tile's bounds instead of extending
// its edge pixels. Pure: it runs on a pool thread.
QImage renderTile(const QImage &image, const GlassSlice &s, QSize size, double sigma)
{
    const int margin = int(std::ceil(3 * std::max(0.0, sigma)));
    QImage canvas(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.translate(margin, margin);
    p.setClipRect(QRect(QPoint(0, 0), size));
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF tile(QPointF(0, 0), QSizeF(size));
    if (image.isNull() || s.mode == GlassSlice::Mode::Plain) {
        if (image.isNull()) {
            p.fillRect(tile, QColor::fromRgba(kDarkBox));
        } else {
            // Cover fit, cropped centrally.
            const double scale = std::max(tile.width() / image.width(), tile.height() / image.height());
            const QSizeF shown(image.width() * scale, image.height() * scale);
            p.drawImage(QRectF(QPointF((tile.width() - shown.width()) / 2, (tile.height() - shown.height()) / 2), shown), image);
        }
    } else {
        p.drawImage(s.image, image);
        if (s.mode == GlassSlice::Mode::Smear && !s.band.isEmpty()) {
            // The picture's last `strip` rows (of the W-wide picture) stretched over the band.
            const double g = s.image.height();
            const double fromRow = std::max(0.0, g - s.strip) / g * image.height();
            const QRectF source(0, fromRow, image.width(), image.height() - fromRow);
            p.save();
            p.setClipRect(s.band);
            p.drawImage(s.band, image, source);
            p.restore();
        }
    }
    p.end();
    if (sigma <= 0)
        return canvas.copy(margin, margin, size.width(), size.height());
    return blurredImage(canvas, sigma).copy(margin, margin, size.width(), size.height());
}

QSize tileSize(double width, double height)
{
    return {int(std::ceil(width)), int(std::ceil(height))};
}

} // namespace

QString ContinuousGlassImage::tileKey() const
{
    const QSize size = tileSize(width(), height());
    if (size.isEmpty())
        return {};
    const GlassSlice s = slice();
    return QStringLiteral("%1|%2x%3|%4|%5|%6,%7,%8,%9")
        .arg(m_image.cacheKey())
        .arg(size.width())
        .arg(size.height())
        .arg(m_blurSigma)
        .arg(int(s.mode))
        .arg(s.image.x())
        .arg(s.image.y())
        .arg(s.image.width())
        .arg(s.band.height());
}

bool ContinuousGlassImage::tileReady() const
{
    const QString key = tileKey();
    return !key.isEmpty() && key == m_tileKey;
}

void ContinuousGlassImage::scheduleTile()
{
    if (m_tileScheduled.exchange(true))
        return;
    // Posted, so that a burst of changes (a new size, slice and picture at once) makes one tile;
    // and so that the render thread may ask too.
    QMetaObject::invokeMethod(this, [this] {
        m_tileScheduled = false;
        makeTile();
    }, Qt::QueuedConnection);
}

// A blur of a card-sized tile takes longer than a frame: it is made on a pool thread, never
// while the scene graph waits for the item's picture.
void ContinuousGlassImage::makeTile()
{
    const QString key = tileKey();
    if (key.isEmpty() || key == m_tileKey || key == m_pendingKey)
        return;
    m_pendingKey = key;
    m_pendingSource = m_image.cacheKey();
    m_tileWatcher->setFuture(OffThread::run([image = m_image, s = slice(), size = tileSize(width(), height()), sigma = m_blurSigma] {
        return renderTile(image, s, size, sigma);
    }));
}

void ContinuousGlassImage::paint(QPainter *painter)
{
    const QSize size = tileSize(width(), height());
    if (size.isEmpty())
        return;
    const QString key = tileKey();
    if (key != m_tileKey && key != m_pendingKey)
        scheduleTile();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(clip);
    }
    if (key == m_tileKey) {
        painter->drawImage(QPointF(0, 0), m_tile);
    } else if (!m_tile.isNull() && !m_image.isNull() && m_tileSource == m_image.cacheKey()) {
        // The same picture's last tile, fitted to the new size, until the new one is made.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(0, 0, size.width(), size.height()), m_tile);
    } else {
        painter->fillRect(QRectF(0, 0, width(), height()), QColor::fromRgba(kDarkBox));
    }
}
