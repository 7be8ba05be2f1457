#include "playlist_cover_art.h"

#include <QPainter>
#include <QRadialGradient>

PlaylistCoverArt::PlaylistCoverArt(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PlaylistCoverArt::paint(QPainter *painter)
{
    const double w = width();
    if (w <= 0 || height() <= 0)
        return;
    const QPointF centre(w / 2, height() / 2);
    // The gradient reaches twice as far as the disc, so its rim is still half as bright.
    QRadialGradient glow(centre, 0.8 * w);
    glow.setColorAt(0, QColor(255, 255, 255, 26));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(centre, 0.4 * w, 0.4 * w);
}
