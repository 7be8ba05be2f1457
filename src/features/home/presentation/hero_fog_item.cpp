#include "hero_fog_item.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

HeroFogItem::HeroFogItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void HeroFogItem::touch()
{
    m_dirty = true;
    update();
    Q_EMIT changed();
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
HERO_FOG_SETTER(setPhase, m_params.phase)
HERO_FOG_SETTER(setCardWidth, m_params.cardWidth)
HERO_FOG_SETTER(setCardHeight, m_params.cardHeight)
HERO_FOG_SETTER(setTopPad, m_params.topPad)
HERO_FOG_SETTER(setResolution, m_resolution)
#undef HERO_FOG_SETTER

void HeroFogItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QSGNode *HeroFogItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (node && !m_dirty) {
        node->setRect(boundingRect());
        return node;
    }
    // Stretched here, once per drift step, rather than by the scene graph on every frame: the
    // software renderer would scale it again for each frame of a card's move above it.
    QImage image = PosterAura::render(size(), m_params, m_resolution);
    if (!image.isNull())
        image = image.scaled(size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_dirty = false;
    if (image.isNull()) {
        delete node;
        return nullptr;
    }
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
