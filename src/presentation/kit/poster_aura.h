#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// A soft, slowly moving cloud of a few colours around a poster-sized card: a wide glow behind
// it, twelve blurred puffs round its edge and glowing bands above and below, faded out towards
// the edges of the area. It draws only; the caller moves `phase`.
struct PosterAuraParams
{
    QList<QColor> colors;
    QList<QColor> regionColors;  // laid left to right across the card; used with 2 or more
    double phase = 0;
    double intensity = 1.0;
    double topPad = 215;
    double cardWidth = 0;
    double cardHeight = 0;
    double topSpread = 1.5;
    double bottomSpread = 1.25;
};

namespace PosterAura {

// The colour at `x` (0..1) across `colors` (two or more), resting on each stop for a while.
[[nodiscard]] QColor regionColorAt(const QList<QColor> &colors, double x);
// The card's rectangle inside an area of `size`.
[[nodiscard]] QRectF cardRect(const PosterAuraParams &params, QSizeF size);
// The aura of an area of `size` (logical px) drawn at `resolution` (0.5: half the pixels each
// way); a null image when there is nothing to paint. Never throws.
[[nodiscard]] QImage render(QSizeF size, const PosterAuraParams &params, double resolution = 1.0);

} // namespace PosterAura

// The aura as an item. It paints a reduced picture (half the pixels each way by default) and
// scales it up: the cloud has no detail a full-size picture would show.
class PosterAuraItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QList<QColor> regionColors READ regionColors WRITE setRegionColors NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY changed)
    Q_PROPERTY(double topPad READ topPad WRITE setTopPad NOTIFY changed)
    Q_PROPERTY(double cardWidth READ cardWidth WRITE setCardWidth NOTIFY changed)
    Q_PROPERTY(double cardHeight READ cardHeight WRITE setCardHeight NOTIFY changed)
    Q_PROPERTY(double topSpread READ topSpread WRITE setTopSpread NOTIFY changed)
    Q_PROPERTY(double bottomSpread READ bottomSpread WRITE setBottomSpread NOTIFY changed)
    Q_PROPERTY(double resolution READ resolution WRITE setResolution NOTIFY changed)

public:
    explicit PosterAuraItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    [[nodiscard]] QList<QColor> colors() const { return m_params.colors; }
    void setColors(const QList<QColor> &colors);
    [[nodiscard]] QList<QColor> regionColors() const { return m_params.regionColors; }
    void setRegionColors(const QList<QColor> &colors);
    [[nodiscard]] double phase() const { return m_params.phase; }
    void setPhase(double phase);
    [[nodiscard]] double intensity() const { return m_params.intensity; }
    void setIntensity(double v);
    [[nodiscard]] double topPad() const { return m_params.topPad; }
    void setTopPad(double v);
    [[nodiscard]] double cardWidth() const { return m_params.cardWidth; }
    void setCardWidth(double v);
    [[nodiscard]] double cardHeight() const { return m_params.cardHeight; }
    void setCardHeight(double v);
    [[nodiscard]] double topSpread() const { return m_params.topSpread; }
    void setTopSpread(double v);
    [[nodiscard]] double bottomSpread() const { return m_params.bottomSpread; }
    void setBottomSpread(double v);
    [[nodiscard]] double resolution() const { return m_resolution; }
    void setResolution(double v);

Q_SIGNALS:
    void changed();

private:
    void set(double &field, double value);

    PosterAuraParams m_params;
    double m_resolution = 0.5;
};
