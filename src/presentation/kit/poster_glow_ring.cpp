#include "poster_glow_ring.h"

#include "features/home/domain/slider_palette_cache.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// A circle filled with a radial gradient that reaches exactly its rim.
void glowCircle(QPainter &p, QPointF centre, double radius, const QList<QPair<double, QColor>> &stops)
{
    if (!(radius > 0))
        return;
    QRadialGradient gradient(centre, radius);
    for (const auto &[at, colour] : stops)
        gradient.setColorAt(at, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, radius, radius);
}

} // namespace

RingGlow::RingGlow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void RingGlow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
    Q_EMIT changed();
}

void RingGlow::setPhase(double phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    update();
    Q_EMIT changed();
}

void RingGlow::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT changed();
}

void RingGlow::paint(QPainter *painter)
{
    if (m_radius > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), size()), m_radius, m_radius);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setClipPath(outline);
    }
    paintGlow(*painter, size(), m_color.isValid() ? std::optional<QColor>(m_color) : std::nullopt, m_phase);
}

void RingGlow::paintGlow(QPainter &p, QSizeF size, std::optional<QColor> color, double phase)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0))
        return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(0x13, 0x13, 0x19));
    if (!color) {
        glowCircle(p, {0.5 * w, 0.42 * h}, 0.62 * w, {{0, withAlpha(Qt::white, 0.05)}, {1, withAlpha(Qt::white, 0)}});
        return;
    }
    const double c = 2 * kPi * std::clamp(phase, 0.0, 1.0);
    const double s = 0.88 + 0.12 * std::sin(3 * c);
    glowCircle(p, {(0.5 + 0.06 * std::sin(c)) * w, (0.4 + 0.05 * std::cos(c)) * h}, 0.78 * w * (1 + 0.07 * std::sin(2 * c)),
               {{0, withAlpha(*color, 0.55 * s)}, {0.55, withAlpha(*color, 0.3 * s)}, {1, withAlpha(*color, 0)}});
    glowCircle(p, {(0.5 + 0.04 * std::sin(c + kPi)) * w, 0.88 * h}, 0.66 * w * (1 + 0.05 * std::sin(2 * c + kPi / 2)),
               {{0, withAlpha(*color, 0.46 * (0.85 + 0.15 * std::sin(2 * c)))}, {1, withAlpha(*color, 0)}});
    glowCircle(p, {(0.34 + 0.06 * std::sin(c + kPi / 2)) * w, (0.1 + 0.03 * std::cos(c)) * h},
               0.5 * w * (1 + 0.08 * std::sin(2 * c + kPi)),
               {{0, withAlpha(*color, 0.28 * (0.85 + 0.15 * std::sin(4 * c)))}, {1, withAlpha(*color, 0)}});
}

GlassFrost::GlassFrost(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void GlassFrost::setRingWidth(double width)
{
    if (m_ringWidth == width)
        return;
    m_ringWidth = width;
    update();
    Q_EMIT changed();
}

void GlassFrost::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT changed();
}

void GlassFrost::paint(QPainter *painter)
{
    paintFrost(*painter, size(), m_ringWidth, m_radius);
}

bool GlassFrost::paintFrost(QPainter &p, QSizeF size, double ringWidth, double radius)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0) || w < 16 || h < 16)
        return false;
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF outer(0, 0, w, h);
    const QRectF inner(ringWidth, ringWidth, w - 2 * ringWidth, h - 2 * ringWidth);
    const double innerRadius = std::clamp(radius - ringWidth, 0.0, radius);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(outer, radius, radius);
    ring.addRoundedRect(inner, innerRadius, innerRadius);
    QLinearGradient sheen(QPointF(w / 2, 0), QPointF(w / 2, h));
    sheen.setColorAt(0, withAlpha(Qt::white, 0.10));
    sheen.setColorAt(0.5, withAlpha(Qt::white, 0.045));
    sheen.setColorAt(1, withAlpha(Qt::white, 0.085));
    p.fillPath(ring, sheen);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(Qt::white, 0.16), 1.0));
    p.drawRoundedRect(outer, radius, radius);
    p.setPen(QPen(withAlpha(Qt::white, 0.09), 1.0));
    p.drawRoundedRect(inner, innerRadius, innerRadius);
    return true;
}

PosterGlowRingState::PosterGlowRingState(QObject *parent)
    : QObject(parent)
{
}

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
    Q_EMIT imageUrlChanged();
    resolve();
}

void PosterGlowRingState::take(const QColor &color)
{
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
    if (const auto known = cache->cached(m_imageUrl)) {
        take(*known);
        return;
    }
    const QString wanted = m_imageUrl;
    QPointer<PosterGlowRingState> self(this);
    // The colour of an older URL that arrives late still lights the ring until the newer one
    // is known; a ring that is gone drops it.
    QCoro::connect(cache->resolve(wanted), this, [self](const std::optional<QColor> &color) {
        if (self && color)
            self->take(*color);
    });
}

void PosterGlowRingState::setPalette(SliderPaletteCache *palette)
{
    m_palette = palette;
}
