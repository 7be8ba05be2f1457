#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SliderPaletteCache;

// The light inside a poster's glass ring: three soft glows of the poster's colour that circle
// and breathe with `phase` (0..1 per turn), or a faint white glow while no colour is known.
class RingGlow : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // An invalid colour means none.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)
    // The frame's outer corner radius: nothing is painted outside it.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit RingGlow(QQuickItem *parent = nullptr);
    [[nodiscard]] double radius() const { return m_radius; }
    void setRadius(double radius);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] double phase() const { return m_phase; }
    void setPhase(double phase);
    void paint(QPainter *painter) override;

    static void paintGlow(QPainter &painter, QSizeF size, std::optional<QColor> color, double phase);

Q_SIGNALS:
    void changed();

private:
    QColor m_color;
    double m_phase = 0;
    double m_radius = 0;
};

// The frosted sheen over the ring strip (between the outer rounded edge and the inset content).
class GlassFrost : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double ringWidth READ ringWidth WRITE setRingWidth NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit GlassFrost(QQuickItem *parent = nullptr);
    [[nodiscard]] double ringWidth() const { return m_ringWidth; }
    void setRingWidth(double width);
    [[nodiscard]] double radius() const { return m_radius; }
    void setRadius(double radius);
    void paint(QPainter *painter) override;

    // False when the area is too small for a sheen (under 16 x 16).
    static bool paintFrost(QPainter &painter, QSizeF size, double ringWidth, double radius);

Q_SIGNALS:
    void changed();

private:
    double m_ringWidth = 6;
    double m_radius = 16;
};

// The ring's colour: the poster's dominant colour from the shared palette cache, asked from
// the cache first, otherwise computed once; until a new colour arrives the old one stays.
class PosterGlowRingState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imageUrl READ imageUrl WRITE setImageUrl NOTIFY imageUrlChanged)
    // Invalid while none is known.
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY glowColorChanged)

public:
    explicit PosterGlowRingState(QObject *parent = nullptr);
    // The cache to ask; without one the running app's is used.
    void setPalette(SliderPaletteCache *palette);

    [[nodiscard]] QString imageUrl() const { return m_imageUrl; }
    void setImageUrl(const QString &url);
    [[nodiscard]] QColor glowColor() const { return m_color; }
    // Colour changes that reached the view (for tests: an equal colour changes nothing).
    [[nodiscard]] int colorChanges() const { return m_colorChanges; }

Q_SIGNALS:
    void imageUrlChanged();
    void glowColorChanged();

private:
    void resolve();
    void take(const QColor &color);
    [[nodiscard]] SliderPaletteCache *palette() const;

    QPointer<SliderPaletteCache> m_palette;
    QString m_imageUrl;
    QColor m_color;
    int m_colorChanges = 0;
};
