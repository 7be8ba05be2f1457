#include "hero_fog_item.h"

#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QThreadPool>

#include <utility>

namespace {

// The small picture stretched to `size` inside `canvas`, drawn over its old pixels when it has
// that size already. A full-size picture at every drift step came and went in the allocator and
// left the process's resident memory swinging with the slider.
QImage stretchedInto(QImage canvas, const QImage &small, QSize size)
{
    if (canvas.size() != size || canvas.format() != small.format())
        canvas = QImage(size, small.format());
    QPainter p(&canvas);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRect(QPoint(0, 0), size), small);
    return canvas;
}

} // namespace

HeroFogItem::HeroFogItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void HeroFogItem::touch()
{
    scheduleSoon();
    Q_EMIT changed();
}

void HeroFogItem::scheduleSoon()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            schedule();
        },
        Qt::QueuedConnection);
}

void HeroFogItem::componentComplete()
{
    QQuickItem::componentComplete();
    schedule();
}

void HeroFogItem::schedule()
{
    // The parameters arrive one by one while the item is made: one picture once all are in.
    if (!isComponentComplete())
        return;
    if (m_working) {
        m_wantedAgain = true;
        return;
    }
    const QSizeF sz = size();
    if (sz.width() <= 0 || sz.height() <= 0)
        return;
    m_working = true;
    m_wantedAgain = false;
    const PosterAuraParams params = m_params;
    const double resolution = m_resolution;
    const bool stretchedWhenDrawn = m_stretchedWhenDrawn;
    // The picture shown before this one is drawn over: the worker holds the only reference to
    // it, so the painter finds it unshared and draws in place.
    QImage canvas = std::exchange(m_spare, QImage());
    QPointer<HeroFogItem> self(this);
    QThreadPool::globalInstance()->start([self, sz, params, resolution, stretchedWhenDrawn, canvas = std::move(canvas)]() mutable {
        // Stretched here, once per drift step, rather than by the scene graph on every frame:
        // the software renderer would scale it again for each frame of a card's move above it.
        QImage image = PosterAura::render(sz, params, resolution);
        if (!image.isNull() && !stretchedWhenDrawn)
            image = stretchedInto(std::move(canvas), image, sz.toSize());
        canvas = QImage();
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, image] {
                if (self)
                    self->pictureMade(image);
            },
            Qt::QueuedConnection);
    });
}

void HeroFogItem::pictureMade(const QImage &image)
{
    m_working = false;
    ++m_picturesMade;
    // The picture going off screen is the canvas of the next step; one of another size (the
    // item was resized, or the stretching moved to the scene graph) is of no use again.
    QImage shown = std::exchange(m_picture, image);
    m_spare = shown.size() == image.size() ? std::move(shown) : QImage();
    m_pictureFresh = true;
    // The first picture is never held: the fog fades in with it.
    if (m_holdsPictures && m_ready)
        m_pictureHeld = true;
    else
        update();
    if (!m_ready && !image.isNull()) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
    if (m_wantedAgain)
        schedule();
}

void HeroFogItem::setColors(const QList<QColor> &c)
{
    if (c == m_params.colors)
        return;
    m_params.colors = c;
    touch();
}

void HeroFogItem::setRegionColors(const QList<QColor> &c)
{
    if (c == m_params.regionColors)
        return;
    m_params.regionColors = c;
    touch();
}

#define HERO_FOG_SETTER(name, field)          \
    void HeroFogItem::name(double v)          \
    {                                         \
        if (v == field)                       \
            return;                           \
        field = v;                            \
        touch();                              \
    }
void HeroFogItem::setStretchedWhenDrawn(bool stretched)
{
    if (stretched == m_stretchedWhenDrawn)
        return;
    m_stretchedWhenDrawn = stretched;
    touch();
}

void HeroFogItem::setHoldsPictures(bool holds)
{
    if (holds == m_holdsPictures)
        return;
    m_holdsPictures = holds;
    if (!m_holdsPictures)
        showHeldPicture();
    Q_EMIT changed();
}

void HeroFogItem::showHeldPicture()
{
    if (!m_pictureHeld)
        return;
    m_pictureHeld = false;
    update();
}

HERO_FOG_SETTER(setPhase, m_params.phase)
HERO_FOG_SETTER(setCardWidth, m_params.cardWidth)
HERO_FOG_SETTER(setCardHeight, m_params.cardHeight)
HERO_FOG_SETTER(setTopPad, m_params.topPad)
HERO_FOG_SETTER(setResolution, m_resolution)
#undef HERO_FOG_SETTER

void HeroFogItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        scheduleSoon();
}

QSGNode *HeroFogItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (node && !m_pictureFresh) {
        node->setRect(boundingRect());
        return node;
    }
    if (m_picture.isNull()) {
        delete node;
        return nullptr;
    }
    const QImage image = m_picture;
    m_pictureFresh = false;
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(boundingRect());
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}
