#include "rounded_image.h"

#include "kit_painters.h"
#include "network_image.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

RoundedImage::RoundedImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_complete = true;
    reload();
}

void RoundedImage::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    reload();
}

void RoundedImage::setLocalFile(const QString &path)
{
    if (m_localFile == path)
        return;
    m_localFile = path;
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

void RoundedImage::reload()
{
    if (!m_complete)
        return;
    ++m_generation;
    m_image = QImage();
    update();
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
    setStatus(Loading);
    const quint64 gen = m_generation;
    QPointer<RoundedImage> self(this);
    NetworkImageLoader::instance()->load(QUrl(m_url), m_decodeWidth, this, [self, gen](const QImage &image) {
        if (!self || self->m_generation != gen)
            return;
        self->m_image = image;
        self->setStatus(image.isNull() ? Error : Ready);
        self->update();
    });
}

void RoundedImage::loadLocal()
{
    setStatus(Loading);
    const quint64 gen = m_generation;
    const QString path = m_localFile;
    const int width = m_decodeWidth;
    QPointer<RoundedImage> self(this);
    // The image loader lives as long as the process: the decoded picture comes back to the UI
    // thread through it, where this item (maybe gone by then) is looked at.
    QPointer<NetworkImageLoader> home(NetworkImageLoader::instance());
    QThreadPool::globalInstance()->start([self, home, gen, path, width] {
        QFile file(path);
        const QImage image = file.open(QIODevice::ReadOnly) ? NetworkImageLoader::decode(file.readAll(), width) : QImage();
        if (!home)
            return;
        QMetaObject::invokeMethod(
            home.data(),
            [self, gen, image] {
                if (!self || self->m_generation != gen)
                    return;
                self->m_image = image;
                self->setStatus(image.isNull() ? Error : Ready);
                self->update();
            },
            Qt::QueuedConnection);
    });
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
