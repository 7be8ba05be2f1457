#pragma once

#include <QColor>
#include <QQuickItem>

// A filled rounded box with an optional border: what a Rectangle with a radius draws, at a
// fraction of its cost where the scene graph is rasterised on the CPU (Mesa's llvmpipe). Qt's
// rounded rectangle cuts its whole area into rows as thin as the corner arcs, each as wide as
// the box; here the arcs' triangles stay inside the corners and the body is a few large ones.
// Edges are antialiased over one pixel; the border is whole pixels, as the Rectangle's. The
// software scene graph draws no custom geometry: there the box is a plain Rectangle.
class RoundedBox : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)

public:
    explicit RoundedBox(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);

Q_SIGNALS:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void makeStandIn();
    void syncStandIn();
    qreal pixelBorder() const;

    QQuickItem *m_standIn = nullptr;

    QColor m_color = Qt::white;
    qreal m_radius = 0;
    qreal m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
};
