#include "painted_picture.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <atomic>
#include <cmath>

namespace {
std::atomic<qint64> picturesHeld{0};

// The node a picture is shown through: counts the picture's bytes while the scene graph holds it.
class PictureNode : public QSGNode
{
public:
    explicit PictureNode(qint64 bytes)
        : m_bytes(bytes)
    {
        picturesHeld += m_bytes;
    }
    ~PictureNode() override { picturesHeld -= m_bytes; }

private:
    qint64 m_bytes;
};
} // namespace

qint64 PaintedPicture::heldBytes()
{
    return picturesHeld.load();
}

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

void PaintedPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Sent for a change of any item above too. The scene graph keeps a hidden item's node, and
    // with it the pixels: the home tab, kept alive under every other tab, held every poster it
    // had drawn (and its rows scrolled out of view, hidden by their lists, theirs).
    if (change == ItemVisibleHasChanged)
        update();
}

QSGNode *PaintedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // A new picture gets a new node: the software scene graph keeps what a kept node showed.
    delete old;
    QQuickWindow *win = window();
    if (!win || !isVisible() || width() <= 0 || height() <= 0)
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
    QSGImageNode *image = win->createImageNode();
    image->setTexture(win->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
    image->setOwnsTexture(true);
    image->setFiltering(QSGTexture::Linear);
    image->setRect(QRectF(0, 0, width(), height()));
    auto *node = new PictureNode(picture.sizeInBytes());
    node->appendChildNode(image);
    return node;
}
