#include "rounded_image.h"

#include "kit_painters.h"
#include "network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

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
