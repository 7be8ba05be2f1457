/*
 * Draws the ring round a poster, as a moving coloured glow or as frosted glass, and finds the
 * glow's colour for an image URL. RingBand picks the route: a QPainter picture under the software
 * renderer, otherwise a mesh coloured at its vertices; RingGlow and GlassFrost supply both forms.
 * The two routes share circles, base and line colours, so a change to one usually needs its match
 * in the other. PosterGlowRingState is separate: it asks the palette cache for a colour and keeps
 * the last one until another arrives.
 */
#include "poster_glow_ring.h"

#include "data/stores/slider_palette_cache.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


// Replaces the alpha whatever the colour had before; it doesn't scale it.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// `at` is a fraction of the radius. Stops must be in rising order, as circleAt() walks them from
// the centre outwards.
struct Stop
{
    double at;
    QColor color;
};

// A circle filled with a radial gradient that reaches exactly its rim.
struct GlowCircle
{
    QPointF centre;
    double radius;
    std::vector<Stop> stops;
};

// Opaque, so the glow laid over it is opaque too, however faint the circles are.
const QColor kGlowBase(0x13, 0x13, 0x19);

// The glows over an area of `size` at `phase` of their turn, bottom first.
std::vector<GlowCircle> glowCircles(QSizeF size, std::optional<QColor> color, double phase)
{
    const double w = size.width();
    const double h = size.height();
    // Without a colour there is a single faint white glow that ignores the phase and so stands
    // still.
    if (!color)
        return {{{0.5 * w, 0.42 * h}, 0.62 * w, {{0, withAlpha(Qt::white, 0.05)}, {1, withAlpha(Qt::white, 0)}}}};
    // The phase is clamped, not wrapped: 1.2 stays at the end of the turn. The sines use whole
    // multiples of `c`, so 0 and 1 look the same and a caller can jump from one to the other.
    const double c = 2 * std::numbers::pi * std::clamp(phase, 0.0, 1.0);
    // Pulses three times a turn between 0.76 and 1, so the main glow's centre alpha moves between
    // 0.418 and 0.55.
    const double s = 0.88 + 0.12 * std::sin(3 * c);
    // The first two circles sway sideways in opposite directions. The last stop of each is fully
    // transparent, so no rim shows where a circle ends.
    return {
        {{(0.5 + 0.06 * std::sin(c)) * w, (0.4 + 0.05 * std::cos(c)) * h},
         0.78 * w * (1 + 0.07 * std::sin(2 * c)),
         {{0, withAlpha(*color, 0.55 * s)}, {0.55, withAlpha(*color, 0.3 * s)}, {1, withAlpha(*color, 0)}}},
        {{(0.5 + 0.04 * std::sin(c + std::numbers::pi)) * w, 0.88 * h},
         0.66 * w * (1 + 0.05 * std::sin(2 * c + std::numbers::pi / 2)),
         {{0, withAlpha(*color, 0.46 * (0.85 + 0.15 * std::sin(2 * c)))}, {1, withAlpha(*color, 0)}}},
        {{(0.34 + 0.06 * std::sin(c + std::numbers::pi / 2)) * w, (0.1 + 0.03 * std::cos(c)) * h},
         0.5 * w * (1 + 0.08 * std::sin(2 * c + std::numbers::pi)),
         {{0, withAlpha(*color, 0.28 * (0.85 + 0.15 * std::sin(4 * c)))}, {1, withAlpha(*color, 0)}}},
    };
}

// The painter's side of circleAt(): both must read the same stops in the same way.
void paintCircle(QPainter &p, const GlowCircle &circle)
{
    if (!(circle.radius > 0))
        return;
    QRadialGradient gradient(circle.centre, circle.radius);
    for (const Stop &stop : circle.stops)
        gradient.setColorAt(stop.at, stop.color);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(circle.centre, circle.radius, circle.radius);
}

// Premultiplied colour, to mix and lay colours over each other as the painter does.
struct Premul
{
    double r = 0, g = 0, b = 0, a = 0;

    static Premul of(const QColor &c)
    {
        const double a = c.alphaF();
        return {c.redF() * a, c.greenF() * a, c.blueF() * a, a};
    }
    // Mixing premultiplied values keeps a transparent stop from pulling its hidden colour into the
    // blend.
    [[nodiscard]] Premul mix(const Premul &o, double t) const
    {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
    // `top` laid over this one.
    [[nodiscard]] Premul under(const Premul &top) const
    {
        // What `top` leaves uncovered. White at alpha 0.1 over opaque black gives 0.1 + 0 * 0.9 =
        // 0.1 in each channel and an alpha of 0.1 + 1 * 0.9 = 1.
        const double k = 1 - top.a;
        return {top.r + r * k, top.g + g * k, top.b + b * k, top.a + a * k};
    }
    [[nodiscard]] QColor color() const
    {
        // With no alpha there is no colour to get back, and the division below would be by zero.
        if (a <= 0)
            return QColor::fromRgbF(0, 0, 0, 0);
        return QColor::fromRgbF(float(std::clamp(r / a, 0.0, 1.0)), float(std::clamp(g / a, 0.0, 1.0)),
                                float(std::clamp(b / a, 0.0, 1.0)), float(std::clamp(a, 0.0, 1.0)));
    }
};

// Works out the radial gradient at one point, for vertices that have no painter. Outside the rim
// it returns full transparency, which leaves the colours below unchanged.
Premul circleAt(const GlowCircle &circle, QPointF at)
{
    if (!(circle.radius > 0) || circle.stops.empty())
        return {};
    const double t = std::hypot(at.x() - circle.centre.x(), at.y() - circle.centre.y()) / circle.radius;
    if (t >= 1)
        return {};
    if (t <= circle.stops.front().at)
        return Premul::of(circle.stops.front().color);
    for (size_t i = 1; i < circle.stops.size(); ++i) {
        const Stop &from = circle.stops[i - 1];
        const Stop &to = circle.stops[i];
        // With stops at 0, 0.55 and 1, a point at t = 0.775 lies halfway between the last two and
        // gets half the middle stop's alpha. Two stops at the same place would divide by zero, so
        // the later one is taken.
        if (t <= to.at)
            return Premul::of(from.color).mix(Premul::of(to.color), to.at > from.at ? (t - from.at) / (to.at - from.at) : 1);
    }
    return Premul::of(circle.stops.back().color);
}

// The glow's colour at a point: the circles over the dark fill, as the painter lays them.
QColor glowOver(const std::vector<GlowCircle> &circles, QPointF at)
{
    // Starts from the fill and lays the circles in list order, the order paintGlow() draws them
    // in.
    Premul mixed = Premul::of(kGlowBase);
    for (const GlowCircle &circle : circles)
        mixed = mixed.under(circleAt(circle, at));
    return mixed.color();
}

// The frost's sheen at a height (0 top .. 1 bottom).
Premul sheenAt(double y)
{
    const double t = std::clamp(y, 0.0, 1.0);
    // The same three stops as the gradient in paintFrost() (0.10, 0.045, 0.085), so change them
    // together. At a quarter of the height it gives 0.0725.
    const double alpha = t < 0.5 ? 0.10 + (0.045 - 0.10) * t / 0.5 : 0.045 + (0.085 - 0.045) * (t - 0.5) / 0.5;
    return Premul::of(withAlpha(Qt::white, alpha));
}

// Shared by the mesh contours and the painter, so the lines have the same strength on both routes.
const QColor kOuterLine = withAlpha(Qt::white, 0.16);
const QColor kInnerLine = withAlpha(Qt::white, 0.09);

} // namespace

RingBand::RingBand(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never asks the item for a node.
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
    // A subclass setter therefore needs only to emit changed() to be drawn again. Size changes
    // don't emit it and are handled in geometryChange().
    connect(this, &RingBand::changed, this, &QQuickItem::update);
}

void RingBand::setRingWidth(double width)
{
    if (m_ringWidth == width)
        return;
    m_ringWidth = width;
    Q_EMIT changed();
}

void RingBand::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
}

void RingBand::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no new picture or mesh, as the contents are in the item's own
    // coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// The item owns `old` here: each path must return it, or delete it and return something else.
QSGNode *RingBand::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    if (!win || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The software renderer doesn't draw custom geometry nodes, so there the ring has to be an
    // image.
    if (win->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        const qreal dpr = win->effectiveDevicePixelRatio();
        // Sized in device pixels; setting the ratio below lets paintPicture() go on drawing in
        // logical ones. A tiny item can round to zero, which gives a null image.
        QImage picture((size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) {
            delete old;
            return nullptr;
        }
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        {
            // The painter must be finished before the texture is made from the picture, hence the
            // scope.
            QPainter painter(&picture);
            paintPicture(painter);
        }
        // A fresh node owns the fresh picture; the old one takes its picture with it.
        delete old;
        QSGImageNode *node = win->createImageNode();
        node->setTexture(win->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
        node->setOwnsTexture(true);
        node->setRect(boundingRect());
        node->setFiltering(QSGTexture::Linear);
        return node;
    }
    // The mesh node is kept and refilled. The cast relies on the graphics API staying the same
    // between frames, as the other branch returns image nodes.
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node)
        node = RoundedMesh::newNode();
    RoundedMesh::Options options;
    options.fillInside = false;
    options.edgeStep = 8;
    options.shade = shade();
    RoundedMesh::build(node->geometry(), size(), m_radius, contours(), options);
    // The geometry was changed in place, so the scene graph has to be told or it may go on showing
    // the old vertices.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

RingGlow::RingGlow(QQuickItem *parent)
    : RingBand(parent)
{
}

void RingGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT changed();
}

// Each new phase redraws the whole band, mesh or picture, through changed().
void RingGlow::setPhase(double phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
}

std::vector<RoundedMesh::Contour> RingGlow::contours() const
{
    // A pixel of antialiasing on the outer edge; inwards, the glow reaches a pixel past the
    // ring, under the content's own antialiased edge.
    const double ring = ringWidth();
    // For a 10 px ring the insets are -0.5, 0.5, 5 and 11. The row in the middle of the ring gives
    // one more place where the glow is sampled, as colours between rows are only interpolated.
    return {{-0.5, {}, 0.0f}, {0.5, {}, 1.0f}, {ring / 2, {}, 1.0f}, {ring + 1, {}, 1.0f}};
}

RoundedMesh::Shade RingGlow::shade() const
{
    // The circles stand still for the whole mesh: made once, not for every vertex.
    return [circles = glowCircles(size(), glowColour(), m_phase)](
               QPointF at, const RoundedMesh::Contour &) { return glowOver(circles, at); };
}

void RingGlow::paintPicture(QPainter &painter) const
{
    // Clips to the outer outline only: unlike the mesh, the picture also covers the middle, under
    // the content.
    if (radius() > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), size()), radius(), radius());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipPath(outline);
    }
    paintGlow(painter, size(), glowColour(), m_phase);
}

void RingGlow::paintGlow(QPainter &p, QSizeF size, std::optional<QColor> color, double phase)
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(QPointF(0, 0), size), kGlowBase);
    for (const GlowCircle &circle : glowCircles(size, color, phase))
        paintCircle(p, circle);
}

// Gives the colour at one point without painting. It builds the circles on each call, so for many
// points build them once, as shade() does.
QColor RingGlow::glowAt(QPointF at, QSizeF size, std::optional<QColor> color, double phase)
{
    return glowOver(glowCircles(size, color, phase), at);
}

RoundedMesh::Shade GlassFrost::shade() const
{
    // Captures `this`, so the function must not outlive the item; updatePaintNode() uses it from a
    // local that ends with the call.
    return [this](QPointF at, const RoundedMesh::Contour &contour) { return shadeAt(at, contour); };
}

GlassFrost::GlassFrost(QQuickItem *parent)
    : RingBand(parent)
{
}

std::vector<RoundedMesh::Contour> GlassFrost::contours() const
{
    // The outer line, the sheen across the ring, the inner line half over the content. The
    // contour's colour says which (its alpha: how much of the line).
    const double ring = ringWidth();
    // For a 10 px ring: -0.5, 0.5, 1, 9, 9.5, 10.5 and 11. The rows without a colour end the
    // lines, so that they don't spread across the sheen.
    return {{-0.5, kOuterLine, 0.0f}, {0.5, kOuterLine, 1.0f}, {1.0, {}, 1.0f},       {ring - 1, {}, 1.0f},
            {ring - 0.5, kInnerLine, 1.0f}, {ring + 0.5, kInnerLine, 1.0f}, {ring + 1, kInnerLine, 0.0f}};
}

QColor GlassFrost::shadeAt(QPointF at, const RoundedMesh::Contour &contour) const
{
    const double h = height();
    // The same lower limit as in paintFrost(), so both routes leave a tiny item empty.
    if (width() < 16 || h < 16)
        return QColor::fromRgbF(0, 0, 0, 0);
    // The sheen belongs to the ring alone. With a 10 px ring the row at 9.5 has sheen and line,
    // the one at 10.5 just the line.
    const bool inRing = contour.inset >= 0 && contour.inset <= ringWidth();
    Premul colour = inRing ? sheenAt(at.y() / h) : Premul{};
    // A default QColor is invalid and marks a row without a line. Halfway down, the inner line
    // over the sheen gives 0.09 + 0.045 * 0.91, about 0.13 alpha.
    if (contour.color.isValid())
        colour = colour.under(Premul::of(contour.color));
    return colour.color();
}

void GlassFrost::paintPicture(QPainter &painter) const
{
    paintFrost(painter, size(), ringWidth(), radius());
}

// Returns false, with nothing painted, for sizes under 16 px or NaN.
bool GlassFrost::paintFrost(QPainter &p, QSizeF size, double ringWidth, double radius)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0) || w < 16 || h < 16)
        return false;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF outer(0, 0, w, h);
    const QRectF inner(ringWidth, ringWidth, w - 2 * ringWidth, h - 2 * ringWidth);
    // Keeps the inner corners concentric with the outer ones: radius 20 with an 8 px ring gives
    // 12, and a ring wider than the radius gives square corners. `radius` must not be negative.
    const double innerRadius = std::clamp(radius - ringWidth, 0.0, radius);
    QPainterPath ring;
    // A point inside the inner outline is within both shapes and so counts as outside: the sheen
    // fills the ring and leaves the middle clear.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(outer, radius, radius);
    ring.addRoundedRect(inner, innerRadius, innerRadius);
    QLinearGradient sheen(QPointF(w / 2, 0), QPointF(w / 2, h));
    sheen.setColorAt(0, withAlpha(Qt::white, 0.10));
    sheen.setColorAt(0.5, withAlpha(Qt::white, 0.045));
    sheen.setColorAt(1, withAlpha(Qt::white, 0.085));
    p.fillPath(ring, sheen);
    // Without this the rectangles below could be filled by a brush the caller had set.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOuterLine, 1.0));
    p.drawRoundedRect(outer, radius, radius);
    p.setPen(QPen(kInnerLine, 1.0));
    p.drawRoundedRect(inner, innerRadius, innerRadius);
    return true;
}

PosterGlowRingState::PosterGlowRingState(QObject *parent)
    : QObject(parent)
{
}

// A cache given by setPalette() wins over the application's. The lookup is made on each call, so
// services that start later are still found; null means there is none yet.
SliderPaletteCache *PosterGlowRingState::palette() const
{
    if (m_palette)
        return m_palette;
    AppServices *services = AppServices::instance();
    return services && services->stores() ? services->stores()->sliderPalette() : nullptr;
}

void PosterGlowRingState::setImageUrl(const QString &url)
{
    if (m_imageUrl == url)
        return;
    m_imageUrl = url;
    // Listeners hear of the new URL before any new colour; until then the ring keeps the old one.
    Q_EMIT imageUrlChanged();
    resolve();
}

void PosterGlowRingState::take(const QColor &color)
{
    // An invalid or equal colour is ignored, so `m_colorChanges` counts real changes and the ring
    // doesn't go dark on a bad result.
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    ++m_colorChanges;
    Q_EMIT glowColorChanged();
}

void PosterGlowRingState::resolve()
{
    if (m_imageUrl.isEmpty())
        return;
    SliderPaletteCache *cache = palette();
    if (!cache)
        return;
    // A known colour is taken at once, before setImageUrl() returns, so the ring doesn't show the
    // previous colour for a while.
    if (const auto known = cache->cached(m_imageUrl)) {
        take(*known);
        return;
    }
    const QString wanted = m_imageUrl;
    QPointer<PosterGlowRingState> self(this);
    // The colour of an older URL that arrives late still lights the ring until the newer one
    // is known; a ring that is gone drops it.
    QCoro::connect(cache->resolve(wanted), this, [self](const std::optional<QColor> &color) {
        // An empty result leaves the current colour in place.
        if (self && color)
            self->take(*color);
    });
}

// Takes effect at the next resolve(). It doesn't look up the current URL again, so set the cache
// before the URL.
void PosterGlowRingState::setPalette(SliderPaletteCache *palette)
{
    m_palette = palette;
}
