#pragma once

#include "rounded_mesh.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QPainter;
class SliderPaletteCache;

// A band round the inside of an item's rounded edge, `ringWidth` px wide, that shades each
// point of it. Under OpenGL (and the other hardware scene graphs) it is a coloured mesh of the
// band alone, so a frame that changes its colours builds a few hundred vertices and fills only
// the band; the software scene graph draws no custom geometry, and gets the band painted into
// a picture of the item's size instead.
class RingBand : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double ringWidth READ ringWidth WRITE setRingWidth NOTIFY changed)
    // The outer corner radius: nothing is drawn outside it.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit RingBand(QQuickItem *parent = nullptr);
    [[nodiscard]] double ringWidth() const { return m_ringWidth; }
    void setRingWidth(double width);
    [[nodiscard]] double radius() const { return m_radius; }
    void setRadius(double radius);

    // The band's outlines, outermost first, and the colour at a point of one of them, for one
    // build of the mesh (what every vertex shares is worked out once, when it is made).
    [[nodiscard]] virtual std::vector<RoundedMesh::Contour> contours() const = 0;
    [[nodiscard]] virtual RoundedMesh::Shade shade() const = 0;
    // The band as the software scene graph shows it.
    virtual void paintPicture(QPainter &painter) const = 0;

Q_SIGNALS:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double m_ringWidth = 6;
    double m_radius = 16;
};

// The light inside a poster's glass ring: three soft glows of the poster's colour that circle
// and breathe with `phase` (0..1 per turn), or a faint white glow while no colour is known,
// over a dark fill. Only the ring shows it: the content covers the rest, so the band reaches a
// pixel under the content's edge and no further.
class RingGlow : public RingBand
{
    Q_OBJECT
    QML_ELEMENT
    // An invalid colour means none.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)

public:
    explicit RingGlow(QQuickItem *parent = nullptr);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] double phase() const { return m_phase; }
    void setPhase(double phase);

    [[nodiscard]] std::vector<RoundedMesh::Contour> contours() const override;
    [[nodiscard]] RoundedMesh::Shade shade() const override;
    void paintPicture(QPainter &painter) const override;

    // The glow over an area of `size`, painted, and its colour at one point (opaque).
    static void paintGlow(QPainter &painter, QSizeF size, std::optional<QColor> color, double phase);
    [[nodiscard]] static QColor glowAt(QPointF at, QSizeF size, std::optional<QColor> color, double phase);

private:
    // The colour picked from the poster, or none yet (the ring then holds a faint white glow).
    [[nodiscard]] std::optional<QColor> glowColour() const
    {
        return m_color.isValid() ? std::optional<QColor>(m_color) : std::nullopt;
    }

    QColor m_color;
    double m_phase = 0;
};

// The frosted sheen over the ring strip (between the outer rounded edge and the inset content),
// with a fine light line along both of its edges.
class GlassFrost : public RingBand
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GlassFrost(QQuickItem *parent = nullptr);

    [[nodiscard]] std::vector<RoundedMesh::Contour> contours() const override;
    [[nodiscard]] RoundedMesh::Shade shade() const override;
    [[nodiscard]] QColor shadeAt(QPointF at, const RoundedMesh::Contour &contour) const;
    void paintPicture(QPainter &painter) const override;

    // False when the area is too small for a sheen (under 16 x 16).
    static bool paintFrost(QPainter &painter, QSizeF size, double ringWidth, double radius);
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
