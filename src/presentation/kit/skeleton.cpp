/*
 * Paints placeholder boxes whose highlight runs across separate items as one band. A phase change
 * emits a signal that repaints each shape attached to that sweep; while painting, the shape asks
 * the sweep for its gradient end points and maps them into its own coordinates. The sweep is
 * looked up when the shape's parent or scene changes, not on each paint.
 */
#include "skeleton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

SkeletonSweep::SkeletonSweep(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void SkeletonSweep::setPhase(qreal p)
{
    if (m_phase == p)
        return;
    m_phase = p;
    Q_EMIT phaseChanged();
}

QPointF SkeletonSweep::gradientStart() const
{
    // With a width of 200 the gradient spans x -200 to 0 at phase 0, 0 to 200 at phase 0.5 and 200
    // to 400 at phase 1.
    return {(2 * m_phase - 1) * width(), 0};
}

QPointF SkeletonSweep::gradientEnd() const
{
    return {(2 * m_phase - 1) * width() + width(), height() / 2};
}

QColor SkeletonSweep::colorAt(QPointF p) const
{
    const QPointF a = gradientStart();
    const QPointF dir = gradientEnd() - a;
    const qreal len2 = dir.x() * dir.x() + dir.y() * dir.y();
    // Projects the point onto the gradient line. An item without size has a zero-length line, so t
    // stays 0 instead of dividing by zero.
    const qreal t = len2 > 0 ? std::clamp(((p.x() - a.x()) * dir.x() + (p.y() - a.y()) * dir.y()) / len2, 0.0, 1.0) : 0;
    if (t <= 0.35 || t >= 0.65)
        return kBase;
    // Ramps up to the middle and down again: t = 0.425 gives k = 0.5, halfway between the two
    // colours. The 0.35, 0.5 and 0.65 here must match the stops in SkeletonShape::paint().
    const qreal k = t < 0.5 ? (t - 0.35) / 0.15 : (0.65 - t) / 0.15;
    return QColor::fromRgbF(kBase.redF() + (kHighlight.redF() - kBase.redF()) * k,
                            kBase.greenF() + (kHighlight.greenF() - kBase.greenF()) * k,
                            kBase.blueF() + (kHighlight.blueF() - kBase.blueF()) * k);
}

SkeletonShape::SkeletonShape(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SkeletonShape::setRadius(qreal r)
{
    if (m_radius == r)
        return;
    m_radius = r;
    Q_EMIT radiusChanged();
    update();
}

void SkeletonShape::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        findSweep();
}

void SkeletonShape::findSweep()
{
    SkeletonSweep *found = nullptr;
    for (QQuickItem *p = parentItem(); p; p = p->parentItem()) {
        if (auto *s = qobject_cast<SkeletonSweep *>(p)) {
            found = s;
            break;
        }
    }
    if (found == m_sweep)
        return;
    // Without this the previous sweep would go on repainting a shape that has moved elsewhere.
    QObject::disconnect(m_conn);
    m_sweep = found;
    if (found)
        m_conn = connect(found, &SkeletonSweep::phaseChanged, this, [this] { update(); });
    update();
}

void SkeletonShape::paint(QPainter *painter)
{
    if (width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Caps the corners at half the shorter side: radius 8 on a box 10 high becomes 5.
    const qreal r = std::min({m_radius, width() / 2, height() / 2});
    path.addRoundedRect(QRectF(0, 0, width(), height()), r, r);
    if (!m_sweep) {
        painter->fillPath(path, SkeletonSweep::kBase);
        return;
    }
    const QPointF a = mapFromItem(m_sweep, m_sweep->gradientStart());
    const QPointF b = mapFromItem(m_sweep, m_sweep->gradientEnd());
    QLinearGradient g(a, b);
    g.setColorAt(0, SkeletonSweep::kBase);
    g.setColorAt(0.35, SkeletonSweep::kBase);
    g.setColorAt(0.5, SkeletonSweep::kHighlight);
    g.setColorAt(0.65, SkeletonSweep::kBase);
    g.setColorAt(1, SkeletonSweep::kBase);
    painter->fillPath(path, g);
}
