/*
 * Paints a soft, moving glow of several colours around a card and shows it as a Quick item.
 * render() checks and clamps the parameters into a Frame, which the drawing helpers read in
 * logical pixels; the layers go down in a fixed order, ending with a fade that works on everything
 * drawn before it. Movement comes from `Frame::u`, used in sines at whole multiples, so phase 0
 * and phase 1 give the same picture and the motion loops without a jump. The item's setters store
 * a value and ask for a repaint, which renders anew.
 */
#include "poster_aura.h"

#include "image_blur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {


// Mixes the four channels separately, without premultiplying; `t` is clamped, so a value outside
// 0..1 gives one of the two ends.
QColor lerp(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Scales the colour's own alpha instead of replacing it, so a translucent palette colour stays
// weaker: 0.4 on a colour of alpha 0.5 gives 0.2.
QColor faded(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha * c.alphaF(), 0.0, 1.0)));
    return c;
}

// One moment of the animation, filled by render(). The helpers rely on its lists having the sizes
// noted here and don't check again.
struct Frame
{
    QList<QColor> colors;   // two or more
    QList<QColor> regions;  // empty or two or more
    double u = 0;
    double intensity = 1;
    double breath = 1;
    QRectF card;
    double width = 0;
    double height = 0;

    // Wraps round the palette, so callers may count past its end: with 3 colours, k = 4 gives
    // colors[1]. An empty list would divide by zero.
    [[nodiscard]] QColor colour(qsizetype k) const { return colors[k % colors.size()]; }
    // `x` is in area coordinates. Points left or right of the card take the colour of its nearest
    // side, and the divisor never drops below 1.
    [[nodiscard]] QColor regionAcross(double x) const
    {
        const double w = card.width();
        return PosterAura::regionColorAt(regions, std::clamp(x - card.left(), 0.0, w) / (w > 1 ? w : 1));
    }
};

// Draws a round gradient squashed vertically. The squash is clamped to 0.18..1, so the shape is
// never taller than wide: rx 300 with ry 30 comes out 54 high from the centre, and rx 200 with ry
// 400 only 200.
void ellipseField(QPainter &p, QPointF centre, const QColor &colour, double rx, double ry, double alpha)
{
    // Too faint or too small to matter: skipping it saves filling a gradient.
    if (alpha <= 0.003 || rx < 20 || ry < 12)
        return;
    p.save();
    p.translate(centre);
    p.scale(1, std::clamp(ry / rx, 0.18, 1.0));
    QRadialGradient g(QPointF(0, 0), rx);
    g.setColorAt(0, faded(colour, alpha));
    g.setColorAt(0.5, faded(colour, 0.78 * alpha));
    g.setColorAt(0.76, faded(colour, 0.42 * alpha));
    g.setColorAt(0.92, faded(colour, 0.16 * alpha));
    g.setColorAt(1, faded(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

// Shrinks the circle until it passes the area's border by at most a pixel, so no puff is cut off
// in a hard line: a centre at x = 40 allows a radius of 41. A centre well outside gives a negative
// radius and draws nothing.
void blob(QPainter &p, QSizeF area, const QColor &colour, double x, double y, double r, double alpha)
{
    const double radius = std::min({r, x + 1, area.width() - x + 1, y + 1, area.height() - y + 1});
    if (radius < 30 || alpha <= 0.003)
        return;
    QRadialGradient g(QPointF(x, y), radius);
    g.setColorAt(0, faded(colour, alpha));
    g.setColorAt(0.28, faded(colour, 0.62 * alpha));
    g.setColorAt(0.52, faded(colour, 0.32 * alpha));
    g.setColorAt(0.74, faded(colour, 0.14 * alpha));
    g.setColorAt(0.9, faded(colour, 0.04 * alpha));
    g.setColorAt(1, faded(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(x, y), radius, radius);
}

void backField(QPainter &p, const Frame &f)
{
    const QRectF &r = f.card;
    const double w = r.width();
    const double h = r.height();
    // Room beside the card, taken from its narrower side and at least 24. The vertical room below
    // is capped by it, so a tall empty margin doesn't stretch the glow upwards.
    const double e = std::max(std::min(r.left(), f.width - r.right()), 24.0);
    const double fv = std::min(e, std::max(std::min(r.top(), f.height - r.bottom()), 20.0));
    const double ib = f.intensity * f.breath;
    const qsizetype regions = f.regions.size();
    for (qsizetype k = 0; k < regions; ++k) {
        // Odd and even regions sway in opposite directions, so the row doesn't shift as one block.
        const double s = k % 2 == 1 ? 6 : -6;
        const double s2 = k % 2 == 1 ? 5 : -5;
        // Samples the middle of each region's slot. With 3 regions the first is at 1/6, where
        // regionColorAt() already mixes in about 22% of the second colour.
        const QColor c = PosterAura::regionColorAt(f.regions, (k + 0.5) / double(regions));
        const QPointF centre(r.left() + (k + 0.5) * w / double(regions) + s * std::sin(2 * f.u + double(k)),
                             r.center().y() + s2 * std::cos(0.7 * double(k) + 2 * f.u));
        // The horizontal radius is over 0.88 of a slot where half a slot would do, so neighbouring
        // glows overlap and blend.
        ellipseField(p, centre, c, 0.88 * w / double(regions) + 0.62 * e, h / 2 + 0.94 * fv, 0.115 * ib);
    }
    const qsizetype n = f.colors.size();
    // One wide glow over card and margins. It is weaker when region glows already lie under it, as
    // their strengths add up.
    ellipseField(p, r.center() + QPointF(26 * std::sin(0.3 + 2 * f.u), 16 * std::cos(0.8 + 2 * f.u)),
                 lerp(f.colour(0), f.colour(n - 1), 0.5 + 0.5 * std::sin(2.4 + f.u)), e + w / 2, fv + h / 2,
                 (regions >= 2 ? 0.085 : 0.14) * ib);
    // A tighter glow that reaches 16 px past the card's sides and 13 px past its top and bottom.
    ellipseField(p, r.center(), lerp(f.colour(0), f.colour(n / 2), 0.5 + 0.5 * std::sin(f.u + 1.1)), w / 2 + 16, h / 2 + 13,
                 0.105 * ib);
}

void clouds(QPainter &p, QSizeF area, const Frame &f)
{
    const QRectF &r = f.card;
    const double w = r.width();
    const double h = r.height();
    // Puff size follows the card's longer side within limits: a 300 x 450 card gives 144, and the
    // factor 0.64..1.08 below makes that 92 to 156.
    const double base = std::clamp(0.32 * std::max(w, h), 112.0, 430.0);
    for (int k = 0; k < 12; ++k) {
        // Twelve steps of 30 degrees round an ellipse a little larger than the card, starting at
        // its right side; the sine term makes the spacing uneven.
        const double a = 2 * std::numbers::pi * k / 12 + 0.22 * std::sin(2.1 * k + f.u);
        const double x = r.left() + w / 2 + std::cos(a) * (1.05 * w / 2 + 2) + 32 * std::sin(1.7 * k + 2 * f.u);
        const double y = r.top() + h / 2 + std::sin(a) * (1.09 * h / 2 + 8) + 25 * std::cos(1.3 * k + 2 * f.u);
        // Mixes entries two apart. With a two-colour palette both are the same entry, so the puffs
        // simply alternate between the two colours.
        const QColor c = f.regions.isEmpty() ? lerp(f.colour(k), f.colour(k + 2), 0.5 + 0.5 * std::sin(1.37 * k + f.u))
                                             : f.regionAcross(x);
        // Ranges from 0.082 to 0.172 before intensity. The puffs shimmer by their own sines and
        // don't use `breath`.
        const double alpha = (0.082 + 0.072 * (0.5 + 0.5 * std::sin(1.9 * k + 2 * f.u))
                              + 0.018 * (0.5 + 0.5 * std::sin(2.7 * k + 3 * f.u)))
                             * f.intensity;
        blob(p, area, c, x, y, (0.86 + 0.22 * std::sin(1.1 * k + 2 * f.u)) * base, alpha);
    }
}

// The bands above (top) and below (bottom) the card.
void band(QPainter &p, const Frame &f, double spread, bool top)
{
    const QRectF &r = f.card;
    const double w = r.width();
    const double h = r.height();
    // Spread raises both the height and the strength of the band: 1.5 makes the first alpha 0.125
    // * 1.5 = 0.1875.
    const double s = std::clamp(spread, 1.0, 2.4);
    // Unlike in backField(), the side margins don't cap this, so a band can fill a tall margin.
    const double fv = std::max(std::min(r.top(), f.height - r.bottom()), 20.0);
    const double g = std::max(std::min(r.left(), f.width - r.right()), 24.0);
    const double ib = f.intensity * f.breath;
    for (int k = 0; k < 3; ++k) {
        const double x = r.left() + w / 2 + 0.28 * w * (k - 1) + 24 * std::sin((top ? 1.9 : 2.3) * k + 2 * f.u);
        const QColor c = f.regions.isEmpty()
                             ? lerp(f.colour(k), f.colour(k + 1), 0.5 + 0.5 * std::sin((top ? 1.37 : 1.61) * k + f.u))
                             : f.regionAcross(x);
        if (top) {
            // The broad field, centred 0.18 to 0.42 of the margin away from the card; the smaller
            // one after it sits close to the card's edge and ties the two together.
            ellipseField(p, QPointF(x, r.top() - (0.3 + 0.12 * std::cos(0.8 * k + 2 * f.u)) * fv), c, 0.34 * w + 0.22 * g,
                         (0.66 + 0.18 * (s - 1)) * fv + 0.1 * h, 0.125 * s * ib);
            ellipseField(p, QPointF(x + 10 * std::cos(k + 2 * f.u), r.top() - 0.08 * fv), c, 0.22 * w, 0.3 * h + 0.3 * fv,
                         0.1 * s * ib);
        } else {
            ellipseField(p, QPointF(x, r.bottom() + (0.3 + 0.12 * std::cos(1.1 * k + 2 * f.u)) * fv), c, 0.34 * w + 0.22 * g,
                         (0.66 + 0.22 * (s - 1)) * fv + 0.1 * h, 0.125 * s * ib);
            ellipseField(p, QPointF(x + 10 * std::cos(k + 2 * f.u), r.bottom() + 0.08 * fv), c, 0.22 * w, 0.3 * h + 0.34 * fv,
                         0.1 * s * ib);
        }
    }
}

void fadeEdges(QPainter &p, double w, double h)
{
    if (w < 12 || h < 12)
        return;
    // About a quarter of the shorter side, 10 to 96 px. The 0.45 caps keep the rising stop before
    // the falling one. For 600 x 800: 96 px, so fy = 0.12 and fx = 0.16.
    const double fade = std::clamp(0.24 * std::min(w, h), 10.0, 96.0);
    const double fy = std::clamp(fade / h, 0.0, 0.45);
    const double fx = std::clamp(fade / w, 0.0, 0.45);
    p.save();
    // Multiplies what is already drawn by the gradient's alpha; its white never shows. The two
    // passes multiply, so corners fade in both directions.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient vertical(QPointF(0, 0), QPointF(0, h));
    vertical.setColorAt(0, QColor(255, 255, 255, 0));
    vertical.setColorAt(fy, Qt::white);
    vertical.setColorAt(1 - fy, Qt::white);
    vertical.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h), vertical);
    QLinearGradient horizontal(QPointF(0, 0), QPointF(w, 0));
    horizontal.setColorAt(0, QColor(255, 255, 255, 0));
    horizontal.setColorAt(fx, Qt::white);
    horizontal.setColorAt(1 - fx, Qt::white);
    horizontal.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, w, h), horizontal);
    p.restore();
}

} // namespace

namespace PosterAura {

// Each gap between stops holds the left colour for its first 20% and the right one for its last
// 20%, blending between. With 3 colours, x = 0.1 gives c = 0.2 and still the first colour; x =
// 0.25 gives c = 0.5, halfway to the second. An empty list gives an invalid colour.
QColor regionColorAt(const QList<QColor> &colors, double x)
{
    const qsizetype n = colors.size();
    if (n == 0)
        return {};
    if (n == 1)
        return colors.first();
    const double c = std::clamp(x, 0.0, 1.0) * double(n - 1);
    const qsizetype i = std::clamp<qsizetype>(qsizetype(std::floor(c)), 0, n - 1);
    const qsizetype j = std::clamp<qsizetype>(i + 1, 0, n - 1);
    const double t = std::clamp((c - double(i) - 0.2) / 0.6, 0.0, 1.0);
    return lerp(colors[i], colors[j], t);
}

// Centres the card and trims it to the area, keeping at least 8 px each way. A 260 px card in a
// 200 px area becomes 0..200. The inner max() calls keep each upper bound from falling below its
// lower one, which std::clamp requires.
QRectF cardRect(const PosterAuraParams &params, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double left = std::clamp((w - params.cardWidth) / 2, 0.0, std::max(0.0, w - 8));
    const double top = std::clamp(params.topPad, 0.0, std::max(0.0, h - 16));
    const double right = std::clamp(left + params.cardWidth, left + 8, std::max(left + 8, w));
    const double bottom = std::clamp(top + params.cardHeight, top + 8, std::max(top + 8, h));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QImage render(QSizeF size, const PosterAuraParams &params, double resolution)
{
    const double w = size.width();
    const double h = size.height();
    // `!(w > 0)` also refuses NaN, which `w <= 0` would let through.
    if (params.colors.isEmpty() || !(w > 0) || !(h > 0) || params.cardWidth < 8 || w < 16 || h < 24)
        return {};
    resolution = std::clamp(resolution, 0.1, 1.0);
    Frame f;
    // A single colour is doubled so the helpers can count on two entries; a single region colour
    // is dropped and the palette is used instead.
    f.colors = params.colors.size() == 1 ? QList<QColor>{params.colors.first(), params.colors.first()} : params.colors;
    if (params.regionColors.size() >= 2)
        f.regions = params.regionColors;
    f.u = 2 * std::numbers::pi * params.phase;
    f.intensity = std::clamp(params.intensity, 0.8, 1.3);
    f.breath = 0.86 + 0.14 * std::sin(2 * f.u + 0.7);
    f.card = cardRect(params, size);
    f.width = w;
    f.height = h;

    // Rounded up so that a fractional last pixel is covered: 300.5 at 0.5 needs 151.
    const QSize pixels(std::max(1, int(std::ceil(w * resolution))), std::max(1, int(std::ceil(h * resolution))));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before blending.
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(resolution, resolution);
        p.setClipRect(QRectF(0, 0, w, h));
        backField(p, f);
    }
    // The puffs are blurred together on a layer of their own: a blur of the sum is the sum
    // of the blurs, at a twelfth of the cost.
    {
        QImage puffs(pixels, QImage::Format_ARGB32_Premultiplied);
        puffs.fill(Qt::transparent);
        {
            // This painter must end before the blur reads `puffs`, hence the inner scope.
            QPainter p(&puffs);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.scale(resolution, resolution);
            clouds(p, size, f);
        }
        QPainter p(&layer);
        // Both layers have the same pixel size, so this painter isn't scaled. The blur radius is
        // in real pixels: 6 at resolution 0.5, which looks like 12 once enlarged.
        p.drawImage(0, 0, blurredImage(puffs, 12 * resolution));
    }
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(resolution, resolution);
        p.setClipRect(QRectF(0, 0, w, h));
        if (params.topSpread > 1.01)
            band(p, f, params.topSpread, true);
        if (params.bottomSpread > 1.01)
            band(p, f, params.bottomSpread, false);
        // Must come last: anything drawn after it would keep a hard edge at the border.
        fadeEdges(p, w, h);
    }
    return layer;
}

} // namespace PosterAura

PosterAuraItem::PosterAuraItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void PosterAuraItem::paint(QPainter *painter)
{
    const QImage picture = PosterAura::render(size(), m_params, m_resolution);
    if (picture.isNull())
        return;
    // The picture is usually smaller than the item; without smoothing its pixels would show when
    // stretched.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(QRectF(QPointF(0, 0), size()), picture);
}

// Shared by the number setters. An equal value returns early, since each repaint renders the whole
// aura again.
void PosterAuraItem::set(double &field, double value)
{
    if (field == value)
        return;
    field = value;
    update();
    Q_EMIT changed();
}

// Assigning a list repaints and notifies even when it is equal to the old one.
void PosterAuraItem::setColors(const QList<QColor> &colors)
{
    m_params.colors = colors;
    update();
    Q_EMIT changed();
}

void PosterAuraItem::setRegionColors(const QList<QColor> &colors)
{
    m_params.regionColors = colors;
    update();
    Q_EMIT changed();
}

void PosterAuraItem::setPhase(double phase) { set(m_params.phase, phase); }
void PosterAuraItem::setIntensity(double v) { set(m_params.intensity, v); }
void PosterAuraItem::setTopPad(double v) { set(m_params.topPad, v); }
void PosterAuraItem::setCardWidth(double v) { set(m_params.cardWidth, v); }
void PosterAuraItem::setCardHeight(double v) { set(m_params.cardHeight, v); }
void PosterAuraItem::setTopSpread(double v) { set(m_params.topSpread, v); }
void PosterAuraItem::setBottomSpread(double v) { set(m_params.bottomSpread, v); }
// Stored as given; render() limits it to 0.1..1, so the getter may return a value outside that
// range.
void PosterAuraItem::setResolution(double v) { set(m_resolution, v); }
