#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>

// A frosted pane: what the given painted items draw behind it, blurred with a Gaussian of
// `sigma` and cut to corner `radius`. The backdrop is `fillColor` over the whole `area` and the
// items' own painters over it (back to front, at their places inside `area`), so plain fills
// stay cheap scene graph rectangles; beyond the edges of `area` the blur repeats
// its edge pixels. It repaints only when one of those items or its own place changes, so a
// badge over a still cover is blurred once, the same on every scene graph backend.
class FrostedPane : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY changed)
    Q_PROPERTY(QVariantList sources READ sources WRITE setSources NOTIFY changed)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)

public:
    explicit FrostedPane(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    QVariantList sources() const;
    void setSources(const QVariantList &sources);
    qreal sigma() const { return m_sigma; }
    void setSigma(qreal s);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);

    // The blurred backdrop of a w x h pane at `topLeft` in `area` coordinates, at `dpr`: the
    // pixels the pane shows before its corners are cut (tests compare it with a reference blur).
    static QImage backdrop(QQuickItem *area, const QColor &fill, const QList<QQuickItem *> &sources, const QRectF &pane,
                           qreal sigma, qreal dpr);
    // How many backdrops were blurred in this process.
    static int blurs();

Q_SIGNALS:
    void changed();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private Q_SLOTS:
    void sourceChanged();

private:
    void rewatch();
    void watchGeometry(QQuickItem *item, bool place, bool size);

    QPointer<QQuickItem> m_area;
    QList<QPointer<QQuickItem>> m_sources;
    QList<QMetaObject::Connection> m_connections;
    qreal m_sigma = 6;
    qreal m_radius = 0;
    QColor m_fill{Qt::transparent};
};
