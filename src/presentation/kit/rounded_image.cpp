/*
 * Shows a picture from a URL or a local file, cover-fitted into rounded corners, and limits the
 * decode width to what its box needs. reload() starts a load and take() receives the result; in
 * between, m_generation tells a late answer from the current one. m_askedWidth holds the width
 * last requested. When the box grows, or the picture's shape turns out to need more, a timer leads
 * to another load that leaves the current picture on screen. Nothing loads before
 * componentComplete(), so the properties set at creation lead to one request.
 */
#include "rounded_image.h"

#include "kit_painters.h"
#include "network_image.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kWidthStep = 32;
constexpr int kRegrowDelayMs = 150;
} // namespace

RoundedImage::RoundedImage(QQuickItem *parent)
    : PaintedPicture(parent)
{
    setAntialiasing(true);
    m_regrow.setSingleShot(true);
    m_regrow.setInterval(kRegrowDelayMs);
    connect(&m_regrow, &QTimer::timeout, this, &RoundedImage::regrowIfNeeded);
}

int RoundedImage::wantedDecodeWidth() const
{
    if (width() <= 0 || height() <= 0)
        return m_decodeWidth;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    qreal shown = width();
    // Cover-fit by height: a picture wider than its box is drawn wider than the box.
    if (m_aspect > 0 && m_aspect > width() / height())
        shown = height() * m_aspect;
    // A 100 x 150 box at ratio 2 needs 200 / 32 = 6.25, so 7 steps or 224 while the shape is
    // unknown. Once the aspect is known to be 1.5, shown is 225, 450 / 32 rounds up to 15 steps
    // and 480 is wanted. m_decodeWidth caps both.
    const int stepped = int(std::ceil(shown * ratio / kWidthStep)) * kWidthStep;
    return std::min(stepped, m_decodeWidth);
}

void RoundedImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    PaintedPicture::geometryChange(newGeometry, oldGeometry);
    // Only growth counts; a shrunk box keeps its larger decode. Each further growth restarts the
    // timer, so a box that is being enlarged reloads after it has rested for 150 ms.
    if (m_complete && m_askedWidth > 0 && wantedDecodeWidth() > m_askedWidth)
        m_regrow.start();
}

void RoundedImage::regrowIfNeeded()
{
    // Checked again, since the box may have shrunk during the delay.
    if (m_askedWidth > 0 && wantedDecodeWidth() > m_askedWidth)
        reload(true);
}

void RoundedImage::componentComplete()
{
    PaintedPicture::componentComplete();
    m_complete = true;
    // Laid out by the next frame: the first picture is asked for then, at the size it is shown.
    if (window() && (width() <= 0 || height() <= 0)) {
        m_loadOnPolish = true;
        polish();
        return;
    }
    reload();
}

void RoundedImage::updatePolish()
{
    PaintedPicture::updatePolish();
    if (!m_loadOnPolish)
        return;
    m_loadOnPolish = false;
    reload();
}

void RoundedImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    // The old picture's shape must not size the new request.
    m_aspect = 0;
    Q_EMIT urlChanged();
    reload();
}

void RoundedImage::setLocalFile(const QString &path)
{
    if (m_localFile == path)
        return;
    m_localFile = path;
    m_aspect = 0;
    Q_EMIT urlChanged();
    reload();
}

void RoundedImage::setDecodeWidth(int w)
{
    if (m_decodeWidth == w)
        return;
    m_decodeWidth = w;
    Q_EMIT urlChanged();
    reload();
}

void RoundedImage::setRadius(qreal r)
{
    if (m_radius == r)
        return;
    m_radius = r;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImage::setStatus(Status s)
{
    if (m_status == s)
        return;
    m_status = s;
    Q_EMIT statusChanged();
}

void RoundedImage::reload(bool keepShown)
{
    if (!m_complete)
        return;
    // Answers still on their way carry an older number and are dropped by their callbacks.
    ++m_generation;
    m_loadOnPolish = false;
    m_regrow.stop();
    // Stays 0 when the URL is empty or not loadable, which keeps geometryChange() from starting a
    // regrow with nothing to load.
    m_askedWidth = 0;
    if (!keepShown) {
        m_image = QImage();
        update();
    }
    if (!m_localFile.isEmpty()) {
        loadLocal();
        return;
    }
    if (m_url.isEmpty()) {
        setStatus(Null);
        return;
    }
    if (!NetworkImageLoader::loadable(m_url)) {
        setStatus(Error);
        return;
    }
    if (!keepShown || m_image.isNull())
        setStatus(Loading);
    const quint64 gen = m_generation;
    m_askedWidth = wantedDecodeWidth();
    QPointer<RoundedImage> self(this);
    NetworkImageLoader::instance()->load(QUrl(m_url), m_askedWidth, this, [self, gen](const QImage &image) {
        if (self && self->m_generation == gen)
            self->take(image);
    });
}

void RoundedImage::loadLocal()
{
    if (m_image.isNull())
        setStatus(Loading);
    const quint64 gen = m_generation;
    // Copied for the worker, which must not read members that the UI thread may change meanwhile.
    const QString path = m_localFile;
    m_askedWidth = wantedDecodeWidth();
    const int width = m_askedWidth;
    QPointer<RoundedImage> self(this);
    // The image loader lives as long as the process: the decoded picture comes back to the UI
    // thread through it, where this item (maybe gone by then) is looked at.
    QPointer<NetworkImageLoader> home(NetworkImageLoader::instance());
    QThreadPool::globalInstance()->start([self, home, gen, path, width] {
        QFile file(path);
        // A file that cannot be opened yields a null image, which take() turns into Error unless a
        // picture is already shown.
        const QImage image = file.open(QIODevice::ReadOnly) ? NetworkImageLoader::decode(file.readAll(), width) : QImage();
        if (!home)
            return;
        QMetaObject::invokeMethod(
            home.data(),
            [self, gen, image] {
                if (self && self->m_generation == gen)
                    self->take(image);
            },
            Qt::QueuedConnection);
    });
}

void RoundedImage::take(const QImage &image)
{
    // A sharper copy that failed leaves the picture on screen as it was.
    if (image.isNull() && !m_image.isNull())
        return;
    // Set before the status, so a statusChanged handler already finds the new image.
    m_image = image;
    setStatus(image.isNull() ? Error : Ready);
    update();
    if (image.isNull())
        return;
    m_aspect = qreal(image.width()) / image.height();
    // Now that its shape is known, a picture wider than its box may want more pixels.
    if (wantedDecodeWidth() > m_askedWidth)
        m_regrow.start();
}

void RoundedImage::paint(QPainter *p)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    KitPaint::clipRounded(p, box, m_radius);
    KitPaint::drawCover(p, box, m_image);
}
