#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>

// The skeleton family's sweep without shader effects (they do not exist on the software
// renderer): `SkeletonSweep` owns the phase of the moving highlight, and every `SkeletonShape`
// below it paints its own rounded box with the sweep's gradient placed in the sweep's
// coordinates, so the highlight runs across all shapes as one band. A shape with no sweep
// above it paints the plain base colour.
class SkeletonSweep : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)

public:
    static constexpr int kPeriodMs = 900;
    static inline const QColor kBase{0xFF1A1A1AU};
    static inline const QColor kHighlight{0xFF202020U};

    explicit SkeletonSweep(QQuickItem *parent = nullptr);
    qreal phase() const { return m_phase; }
    void setPhase(qreal p);

    // The gradient's start and end in this item's coordinates at the current phase: from the
    // top-left corner towards the middle of the right edge, slid by (2 * phase - 1) widths.
    QPointF gradientStart() const;
    QPointF gradientEnd() const;
    // The sweep colour at a point of this item.
    QColor colorAt(QPointF p) const;

Q_SIGNALS:
    void phaseChanged();

private:
    qreal m_phase = 0;
};

class SkeletonShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit SkeletonShape(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal r);

Q_SIGNALS:
    void radiusChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void findSweep();
    qreal m_radius = 4;
    QPointer<SkeletonSweep> m_sweep;
    QMetaObject::Connection m_conn;
};
