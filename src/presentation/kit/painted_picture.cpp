#include "painted_picture.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

PaintedPicture::PaintedPicture(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void PaintedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *PaintedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // A new picture gets a new node: the software scene graph keeps what a kept node showed.
    delete old;
    QQuickWindow *win = window();
    if (!win || width() <= 0 || height() <= 0)
        return nullptr;
    const qreal ratio = win->effectiveDevicePixelRatio();
    QImage picture(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return nullptr;
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        paint(&painter);
    }
    QSGImageNode *node = win->createImageNode();
    node->setTexture(win->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}
