/*
 * Paints one radial glow from the item's current width and height at each call, keeping nothing
 * between paints.
 */
#include "ad_art.h"

#include <QPainter>
#include <QRadialGradient>

AdArt::AdArt(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AdArt::paint(QPainter *painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    const QPointF centre(0.7 * w, 0.3 * h);
    // On a 200 by 100 item the circle ends 100 from (140, 30), where the gradient is still half
    // its 10 % white.
    QRadialGradient glow(centre, w);
    glow.setColorAt(0.0, QColor(255, 255, 255, int(0.10 * 255)));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(centre, 0.5 * w, 0.5 * w);
}
