#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPointF>
#include <QQuickItem>
#include <QVariantList>

#include "painted_picture.h"

// Effect primitives of the design kit, painted in C++ (Qt 6.4 has no MultiEffect, and these are
// cheaper than a shader layer per card in long lists).

// The kit's blurs. The design's shadow "blur" values are blur radii; the whole kit maps a blur
// radius b to a Gaussian of sigma = b * 0.57735 + 0.5 (`sigmaForBlur`). Frosted backdrops give
// their sigma directly.
namespace KitBlur {
qreal sigmaForBlur(qreal blur);
// How far a Gaussian of `sigma` reaches beyond what it blurs (3 sigma, whole pixels).
int reach(qreal sigma);
// Blurs `image` in place with a Gaussian of `sigma` (in the image's own pixels): the true kernel,
// cut at 3 sigma, for small images; three box blurs that approximate it for large ones. A
// Format_Alpha8 image takes pixels beyond its edges as clear (shadow masks); a
// Format_ARGB32_Premultiplied image repeats its edge pixels (frosted backdrops).
void gaussian(QImage &image, qreal sigma);
} // namespace KitBlur

class QPainter;

namespace KitPaint {
// Clips `p` to `box` with its corners rounded by `radius` (at most half the box's side); no clip
// for a radius of 0.
void clipRounded(QPainter *p, const QRectF &box, qreal radius);
// Draws `image` to cover `box`: scaled to fill it, centred, the overflow cropped.
void drawCover(QPainter *p, const QRectF &box, const QImage &image);
} // namespace KitPaint

// A rounded box filled with a linear gradient between two relative points (-1..1 of the box,
// as the design gives its gradients) and an optional hairline edge. `colors` and `stops` are
// parallel lists; one colour fills plainly. `topOnly` rounds only the top corners (sheets).
class GradientBox : public PaintedPicture
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY changed)
    Q_PROPERTY(QPointF start READ start WRITE setStart NOTIFY changed)
    Q_PROPERTY(QPointF end READ end WRITE setEnd NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(bool topOnly READ topOnly WRITE setTopOnly NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    // When set, painting is clipped to this ellipse (in item coordinates): a badge inside a
    // round button is cut by the button's circle.
    Q_PROPERTY(QRectF clipEllipse READ clipEllipse WRITE setClipEllipse NOTIFY changed)

public:
    explicit GradientBox(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // The kit's violet gradient, from (-0.87, -0.5) to (0.87, 0.5).
    static QLinearGradient violet(const QRectF &box);
    // The gradient's end points in item coordinates for relative points of `box`.
    static QPointF relativePoint(const QRectF &box, QPointF rel);

    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &v);
    QVariantList stops() const { return m_stops; }
    void setStops(const QVariantList &v);
    QPointF start() const { return m_start; }
    void setStart(QPointF p);
    QPointF end() const { return m_end; }
    void setEnd(QPointF p);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    bool topOnly() const { return m_topOnly; }
    void setTopOnly(bool v);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal w);
    QRectF clipEllipse() const { return m_clipEllipse; }
    void setClipEllipse(const QRectF &r);

Q_SIGNALS:
    void changed();

private:
    QVariantList m_colors;
    QVariantList m_stops;
    QPointF m_start{0, -1};
    QPointF m_end{0, 1};
    qreal m_radius = 0;
    bool m_topOnly = false;
    QColor m_borderColor{Qt::transparent};
    qreal m_borderWidth = 0;
    QRectF m_clipEllipse;
};

// The soft shadow of a rounded box, its "blur" a blur radius (KitBlur's mapping). The item is
// placed over the box it shades (same geometry) and reaches outside it by `extent` px; the
// offset moves the shadow. The blurred picture is made once for the whole process, and each
// window keeps one texture of it that every shadow of that kind shows: a row of cards uploads
// and draws one picture, not one per card (and under OpenGL the cards' shadows batch). A box
// long enough on both sides is drawn as a nine-patch of the picture of a small box with the same
// corners, so a widening card blurs nothing new while its width changes.
class ShadowBox : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY changed)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY changed)
    Q_PROPERTY(bool circle READ circle WRITE setCircle NOTIFY changed)
    Q_PROPERTY(qreal extent READ extent NOTIFY changed)

public:
    explicit ShadowBox(QQuickItem *parent = nullptr);

    Q_INVOKABLE static qreal sigmaForBlur(qreal blur);
    // How far a shadow of `blur` reaches beyond its box.
    static qreal extentForBlur(qreal blur);
    // The blurred alpha mask of a w x h box with corner radius r, padded by the extent.
    static QImage mask(int w, int h, qreal radius, qreal blur);
    // The coloured shadow picture of an item of this geometry, whole (premultiplied; null when it
    // shows nothing): what the item shows, tiled or not. Made once per set of arguments.
    static QImage picture(QSizeF itemSize, qreal radius, qreal blur, const QColor &color, bool circle);
    // Textures the windows keep for shadows now (shown, or kept for reuse); for tests.
    static int windowTextureCount();
    // Shadow pictures blurred so far in the process; for tests.
    static int picturesMade();

    qreal radius() const { return m_radius; }
    void setRadius(qreal v);
    qreal blur() const { return m_blur; }
    void setBlur(qreal v);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal offsetX() const { return m_offsetX; }
    void setOffsetX(qreal v);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal v);
    bool circle() const { return m_circle; }
    void setCircle(bool v);
    qreal extent() const;

Q_SIGNALS:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_radius = 0;
    qreal m_blur = 0;
    QColor m_color{0, 0, 0, 115};
    qreal m_offsetX = 0;
    qreal m_offsetY = 0;
    bool m_circle = false;
};

// The generated art in place of a missing poster: a faint glow and three hairlines, drawn over
// whatever dark ground lies beneath.
class PosterArt : public PaintedPicture
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PosterArt(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    static void paintArt(QPainter *painter, const QSizeF &size);
};

// Two highlight arcs along the top and bottom of a circle (the rim of the round top-bar
// buttons), each fading out towards its ends.
class TopBottomStroke : public PaintedPicture
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit TopBottomStroke(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal strokeWidth() const { return m_width; }
    void setStrokeWidth(qreal w);

Q_SIGNALS:
    void changed();

private:
    QColor m_color{255, 255, 255, 15};
    qreal m_width = 1.2;
};
