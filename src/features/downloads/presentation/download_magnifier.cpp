/*
 * Draws a magnifier that scales with the shorter side of the item and repaints when its colour
 * changes.
 */
#include "download_magnifier.h"

#include <QPainter>
#include <QPen>

DownloadMagnifier::DownloadMagnifier(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DownloadMagnifier::colorChanged, this, [this] { update(); });
}

void DownloadMagnifier::paint(QPainter *painter)
{
    const double s = qMin(width(), height());
    if (s <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 0.17 * s);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF centre(0.435 * s, 0.435 * s);
    // The stroke lies half on each side of its path, so half the pen width comes off the radius.
    // At s = 100 the pen is 17 wide and r is 21.5, which puts the ring's outer edge at 30, where
    // the handle starts.
    const double r = 0.3 * s - 0.085 * s;
    painter->drawEllipse(centre, r, r);
    const QPointF dir(0.7071, 0.7071);
    const QPointF from = centre + dir * (0.3 * s);
    painter->drawLine(from, from + dir * (0.235 * s));
}
