#pragma once

#include <QQuickItem>

class QPainter;

// An item that draws itself with QPainter into one picture the scene graph shows as a texture:
// for pictures that change seldom (a rounded poster, a gradient box). QQuickPaintedItem keeps
// its own pixels besides the texture's, and a repaint copies them again while the texture still
// holds the old ones; here, once drawn, only the texture holds the pixels.
//
// Drawn again at the next frame after `update()` and when the item's size or window changes;
// every draw makes a new picture, so use QQuickPaintedItem for something that changes each frame.
//
// A hidden picture (itself or any item above it, such as a tab page kept alive behind the shown
// one) lets its pixels go and is drawn again in the frame that shows it.
class PaintedPicture : public QQuickItem
{
    Q_OBJECT

public:
    explicit PaintedPicture(QQuickItem *parent = nullptr);

    // Draws the item in its own coordinates (0, 0, width, height).
    virtual void paint(QPainter *painter) = 0;

    // Bytes of the pictures that every painted picture of the process holds in the scene graph.
    static qint64 heldBytes();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
};
