/*
 * Paints a blurred copy of what other items draw by calling their painters itself instead of
 * reading back the scene. A new area, source list or parent leads to rewatch, which ties the
 * signals of the sources, the area and the pane's ancestors to sourceChanged, and that schedules a
 * repaint. paint then has backdrop draw the sources into an image, blur it and cut out the pane's
 * part, and draws the result with rounded corners. Positions pass from item units to area units to
 * device pixels on the way.
 */
#include "frosted_pane.h"

#include "kit_painters.h"
#include "painted_picture.h"

#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>

namespace {
int s_blurs = 0;
}

FrostedPane::FrostedPane(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &FrostedPane::changed, this, [this] { update(); });
}

int FrostedPane::blurs()
{
    return s_blurs;
}

QVariantList FrostedPane::sources() const
{
    QVariantList out;
    for (const auto &s : m_sources)
        out << QVariant::fromValue<QObject *>(s.data());
    return out;
}

void FrostedPane::setArea(QQuickItem *area)
{
    if (m_area == area)
        return;
    m_area = area;
    rewatch();
    Q_EMIT changed();
}

void FrostedPane::setSources(const QVariantList &sources)
{
    m_sources.clear();
    for (const QVariant &v : sources) {
        if (auto *item = qobject_cast<QQuickItem *>(v.value<QObject *>()))
            m_sources << item;
    }
    rewatch();
    Q_EMIT changed();
}

void FrostedPane::setSigma(qreal s)
{
    if (m_sigma == s)
        return;
    m_sigma = s;
    Q_EMIT changed();
}

void FrostedPane::setFillColor(const QColor &c)
{
    if (m_fill == c)
        return;
    m_fill = c;
    Q_EMIT changed();
}

void FrostedPane::setRadius(qreal r)
{
    if (m_radius == r)
        return;
    m_radius = r;
    Q_EMIT changed();
}

void FrostedPane::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Under a new parent, a different chain of ancestors can move the pane.
    if (change == ItemParentHasChanged)
        rewatch();
}

void FrostedPane::watchGeometry(QQuickItem *item, bool place, bool size)
{
    // Signals and slot are found by signature text because the connections are made by index;
    // sourceChanged must stay a declared slot for this lookup to succeed.
    const int slot = metaObject()->indexOfSlot("sourceChanged()");
    const QMetaObject *meta = item->metaObject();
    auto on = [&](const char *signal) {
        m_connections << QMetaObject::connect(item, meta->indexOfSignal(signal), this, slot);
    };
    if (place) {
        on("xChanged()");
        on("yChanged()");
    }
    if (size) {
        on("widthChanged()");
        on("heightChanged()");
    }
}

// Repaints when what lies behind may have changed: a backdrop item's own properties (its image
// arriving, its colours), its place, size, visibility or opacity; the area's size; or the
// pane's place inside the area (its own or an ancestor's move).
void FrostedPane::rewatch()
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    const int slot = metaObject()->indexOfSlot("sourceChanged()");
    for (const auto &source : std::as_const(m_sources)) {
        if (!source)
            continue;
        const QMetaObject *meta = source->metaObject();
        // Its own properties: those after the painting base's.
        const int own = qobject_cast<PaintedPicture *>(source) ? PaintedPicture::staticMetaObject.propertyCount()
                                                               : QQuickPaintedItem::staticMetaObject.propertyCount();
        // Inherited properties come first in the index order, so a base's propertyCount is the
        // index of the first property its subclass adds.
        for (int i = own; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            // Several properties can share one notify signal, as this class's own share changed;
            // UniqueConnection keeps that to one call per emission.
            if (p.hasNotifySignal())
                m_connections << QMetaObject::connect(source, p.notifySignalIndex(), this, slot, Qt::UniqueConnection);
        }
        watchGeometry(source, true, true);
        m_connections << QMetaObject::connect(source, meta->indexOfSignal("visibleChanged()"), this, slot);
        m_connections << QMetaObject::connect(source, meta->indexOfSignal("opacityChanged()"), this, slot);
        // By the time the repaint runs the guarded pointer is null, so paint leaves the item out.
        m_connections << connect(source, &QObject::destroyed, this, &FrostedPane::sourceChanged);
    }
    if (!m_area)
        return;
    watchGeometry(m_area, false, true);
    // The pane's place is measured inside the area, so the walk stops before the area itself. If
    // the area is not an ancestor, the walk goes on to the root.
    for (QQuickItem *p = this; p && p != m_area; p = p->parentItem())
        watchGeometry(p, true, false);
}

void FrostedPane::sourceChanged()
{
    update();
}

QImage FrostedPane::backdrop(QQuickItem *area, const QColor &fill, const QList<QQuickItem *> &sources,
                             const QRectF &pane, qreal sigma, qreal dpr)
{
    if (!area || pane.isEmpty())
        return {};
    const int reach = KitBlur::reach(sigma);
    // What the blur reads: the pane and its reach, inside the area (the blur repeats the
    // area's edges beyond it).
    const QRectF areaBox(0, 0, area->width(), area->height());
    const QRectF region = QRectF(pane.adjusted(-reach, -reach, reach, reach)).intersected(areaBox);
    if (region.isEmpty())
        return {};
    // Rounds outwards to include partly covered pixels; the -1 is there because QRect takes its
    // bottom right corner as inclusive. At dpr 1.5 a region from 3 to 10 spans 4.5 to 15 and gives
    // pixels 4 to 14.
    const QRect pixels(QPoint(int(std::floor(region.left() * dpr)), int(std::floor(region.top() * dpr))),
                       QPoint(int(std::ceil(region.right() * dpr)) - 1, int(std::ceil(region.bottom() * dpr)) - 1));
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The offset is in device pixels, so it must come before the scale; after it, the offset
        // would be multiplied by dpr.
        p.translate(-pixels.topLeft());
        p.scale(dpr, dpr);
        if (fill.alpha() > 0)
            p.fillRect(areaBox, fill);
        for (QQuickItem *source : sources) {
            auto *painted = qobject_cast<QQuickPaintedItem *>(source);
            auto *picture = qobject_cast<PaintedPicture *>(source);
            if ((!painted && !picture) || !source->isVisible() || source->opacity() <= 0 || source->width() <= 0 ||
                source->height() <= 0)
                continue;
            // A source draws with its own origin, opacity and clip and may change the painter
            // further; save and restore keep that from the next one.
            p.save();
            p.translate(source->mapToItem(area, QPointF(0, 0)));
            p.setOpacity(source->opacity());
            p.setClipRect(QRectF(0, 0, source->width(), source->height()), Qt::IntersectClip);
            if (painted)
                painted->paint(&p);
            else
                picture->paint(&p);
            p.restore();
        }
    }
    // The image is in device pixels, so sigma scales too: 6 at dpr 2 becomes 12.
    KitBlur::gaussian(image, sigma * dpr);
    ++s_blurs;
    // Finds the pane inside the larger image. With the pane at 20, a reach of 18 and dpr 2, the
    // image starts at pixel 4 and the pane at 40, so the cut begins at 36. Parts of the pane
    // outside the area come out transparent.
    const QRect mine(QPoint(int(std::round(pane.left() * dpr)), int(std::round(pane.top() * dpr))) - pixels.topLeft(),
                     QSize(int(std::round(pane.width() * dpr)), int(std::round(pane.height() * dpr))));
    QImage out = image.copy(mine);
    out.setDevicePixelRatio(dpr);
    return out;
}

void FrostedPane::paint(QPainter *painter)
{
    if (!m_area || width() <= 0 || height() <= 0)
        return;
    QList<QQuickItem *> sources;
    for (const auto &s : std::as_const(m_sources))
        if (s)
            sources << s.data();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF pane = mapRectToItem(m_area, QRectF(0, 0, width(), height()));
    const QImage blurred = backdrop(m_area, m_fill, sources, pane, m_sigma, dpr);
    if (blurred.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, width(), height());
    KitPaint::clipRounded(painter, box, m_radius);
    painter->drawImage(box, blurred);
}
