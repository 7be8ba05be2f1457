/*
 * Paints the home tab's drawn effects: a scratch ticket's cover and flakes, a confetti burst, a
 * drifting coloured mist and a card's artwork. Setters store a changed value and ask for a
 * repaint, and the painting works from what is stored at that moment. Scattered details come from
 * seeded sequences, so an animation moves or fades them without reshuffling them. Costly parts
 * (the cover's still layers, the mist's blobs, the blurred artwork) are kept as pictures beside
 * the values they were made for; a new input to such a picture must join that comparison, or a
 * stale picture stays on screen. Network pictures arrive later and count only while their address
 * is still the current one.
 */
#include "home_feature_painters.h"

#include "home_feature_states.h"
#include "presentation/kit/image_blur.h"
#include "presentation/kit/network_image.h"
#include "presentation/theme/app_theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGNode>
#include <QtMath>

#include <random>

namespace {

// A repeatable uniform sequence in [0, 1): a ticket's texture is the same on every frame.
class Seeded
{
public:
    explicit Seeded(quint32 seed)
        : m_engine(seed)
    {
    }
    // The distribution is made anew for each draw, so only the engine carries state. What a draw
    // decides therefore depends on how many came before it: adding or removing one shifts
    // everything drawn after it from the same sequence.
    double u() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }
    // Uses up one draw like u() does, so it counts in the sequence's order.
    int choice() { return u() < 0.5 ? 0 : 1; }

private:
    std::mt19937 m_engine;
};

// Replaces the colour's alpha and does not multiply it. A caller that wants to weaken an existing
// alpha passes the product itself, as paintBlob does.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// The inner points steer the curve and the midpoints between neighbours are where its pieces join,
// which leaves no corners. For A, B, C it curves from A toward B, ends at the middle of B and C,
// then runs straight to C; two points give a plain line. The list must not be empty, since the
// path starts at its first point.
QPainterPath smoothPath(const QList<QPointF> &points)
{
    QPainterPath path(points.first());
    for (qsizetype k = 1; k + 1 < points.size(); ++k)
        path.quadTo(points[k], (points[k] + points[k + 1]) / 2);
    path.lineTo(points.last());
    return path;
}

// Dashes of 7 with gaps of 5, the last one cut at the end point: a length of 30 gives 0 to 7, 12
// to 19 and 24 to 30. A zero length returns early because the direction is found by dividing by
// it.
void dashLine(QPainter *p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return;
    const QPointF u = d / length;
    for (double s = 0; s < length; s += 12)
        p->drawLine(a + u * s, a + u * std::min(s + 7, length));
}

} // namespace

// ---- cover ----

ScratchCoverItem::ScratchCoverItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ScratchCoverItem::setTicket(ScratchTicketState *ticket)
{
    if (m_ticket == ticket)
        return;
    // Without this the previous ticket would go on repainting the item with its own changes.
    if (m_ticket)
        disconnect(m_ticket, nullptr, this, nullptr);
    m_ticket = ticket;
    if (m_ticket)
        connect(m_ticket, &ScratchTicketState::changed, this, [this] { update(); });
    Q_EMIT inputsChanged();
    update();
}

void ScratchCoverItem::setSheen(double v)
{
    // The comparison is relative, so next to 0 only an exact 0 counts as equal. A tiny step away
    // from 0 costs one repaint and is not lost.
    if (qFuzzyCompare(m_sheen, v))
        return;
    m_sheen = v;
    Q_EMIT inputsChanged();
    update();
}

void ScratchCoverItem::setTwinkle(double v)
{
    if (qFuzzyCompare(m_twinkle, v))
        return;
    m_twinkle = v;
    Q_EMIT inputsChanged();
    update();
}

void ScratchCoverItem::setTicketIndex(int v)
{
    if (m_index == v)
        return;
    m_index = v;
    Q_EMIT inputsChanged();
    update();
}

// A fifth of the card's width, held between 20 and 34: a width of 80 gives 20, 150 gives 30 and
// 300 gives 34. The erasing strokes take all their widths from this value.
double ScratchCoverItem::brushWidth(double width)
{
    return std::clamp(0.2 * width, 20.0, 34.0);
}

// Three tenths of the width, held between 22 and 128: a width of 200 gives 60. The label under the
// glyph is placed by this size too.
double ScratchCoverItem::glyphSize(double width)
{
    return std::clamp(0.3 * width, 22.0, 128.0);
}

// Layers go down in a fixed order: the still under-picture, the twinkles, the marks, then the
// sheen, the trail and the erasing. Erasing has to be last, as it can only remove what is already
// painted. The card is drawn whole on each call, so the full list of strokes is cut out again each
// time.
void ScratchCoverItem::paint(QPainter *painter)
{
    QList<QList<QPointF>> strokes;
    QList<QPointF> trail;
    if (m_ticket) {
        strokes = m_ticket->model().strokes();
        trail = m_ticket->model().trail();
    }
    const QSizeF box = size();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // The sheen and the twinkles move on every frame of the section's sweep; the texture, the
    // glow, the frame and the labels do not. Those are painted once into two pictures at the
    // item's own pixel size and only copied on each frame.
    const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    // The pixel size is rounded up so that a partly covered last row or column still has room:
    // 100.5 wide at a ratio of 1.5 needs 151 pixels. The box is compared as well, because two
    // slightly different boxes can round to the same pixel size. The radius belongs here because
    // the rounded clip is painted into the pictures.
    if (m_cacheUnder.size() != pixels || m_cacheDpr != dpr || m_cacheIndex != m_index || m_cacheRadius != m_radius
        || m_cacheBox != box) {
        // Setting the ratio on the image before the painter opens lets the drawing code keep using
        // item coordinates while the picture holds device pixels.
        const auto layer = [&](auto &&draw) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter p(&image);
            clipToCard(&p, box);
            draw(&p);
            return image;
        };
        m_twinkles.clear();
        // The twinkles' places come out of the same seeded run as the specks, so they are renewed
        // together with this picture and stay valid exactly as long as it does.
        m_cacheUnder = layer([&](QPainter *p) { m_twinkles = paintCoverUnder(p, box, m_index); });
        m_cacheMarks = layer([&](QPainter *p) { paintCoverMarks(p, box); });
        m_cacheDpr = dpr;
        m_cacheIndex = m_index;
        m_cacheRadius = m_radius;
        m_cacheBox = box;
    }
    // The pictures hold the clip already: copied unclipped, their edges are not cut twice.
    painter->drawImage(QPointF(0, 0), m_cacheUnder);
    clipToCard(painter, box);
    paintTwinkles(painter, m_twinkles, m_twinkle);
    // The clip is lifted only for this copy. Restoring brings it back for the sheen, the trail and
    // the strokes, which are drawn straight onto the item.
    painter->save();
    painter->setClipping(false);
    painter->drawImage(QPointF(0, 0), m_cacheMarks);
    painter->restore();
    paintCoverMoving(painter, box, strokes, trail, m_sheen);
}

// Sets the clip outright, replacing one already on the painter, so it must run before the painting
// methods narrow it further. With a radius of 0 it sets none and the methods' own rectangles do
// the limiting.
void ScratchCoverItem::clipToCard(QPainter *p, QSizeF size) const
{
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), size), m_radius, m_radius);
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipPath(clip);
    }
}

// The same layers in the same order as paint(), but with nothing cached and no rounded corners. It
// works from its arguments alone. The strokes clear whatever the painter's target holds beneath
// them, including anything drawn there before the call, so the target should be a picture kept for
// the cover.
void ScratchCoverItem::paintCover(QPainter *p, QSizeF size, const QList<QList<QPointF>> &strokes,
                                  const QList<QPointF> &trail, double sheen, double twinkle, int index)
{
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QList<Twinkle> twinkles = paintCoverUnder(p, size, index);
    paintTwinkles(p, twinkles, twinkle);
    paintCoverMarks(p, size);
    paintCoverMoving(p, size, strokes, trail, sheen);
}

// Paints the ground, the hatching, the specks and the glow, and returns the twinkles without
// drawing them, since their brightness changes from frame to frame. An empty size gives an empty
// list.
QList<ScratchCoverItem::Twinkle> ScratchCoverItem::paintCoverUnder(QPainter *p, QSizeF size, int index)
{
    const double w = size.width();
    const double h = size.height();
    QList<Twinkle> twinkles;
    if (w <= 0 || h <= 0)
        return twinkles;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the rounded clip that clipToCard may have set; replacing it would let the
    // ground fill the corners.
    p->setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);

    QLinearGradient base(QPointF(0.2 * w, 0), QPointF(0.8 * w, h));
    base.setColorAt(0, QColor(0x5A, 0x4B, 0x93));
    base.setColorAt(0.55, QColor(0x24, 0x1D, 0x42));
    base.setColorAt(1, QColor(0x4A, 0x3E, 0x7A));
    p->fillRect(QRectF(0, 0, w, h), base);

    // Hatching.
    {
        // The hatching has a sequence apart from the specks': index 2 starts this one at 669 and
        // theirs at 1967. The number of hatch lines can change without moving a speck or a
        // twinkle.
        Seeded rnd(quint32(index * 331 + 7));
        p->save();
        p->translate(w / 2, h / 2);
        p->rotate(qRadiansToDegrees(-0.6));
        // Half a line's length, counted from the card's centre. It exceeds half the diagonal at
        // any shape, so the line ends stay outside the card even when tilted: a 100 by 100 card
        // gives 150 against about 71.
        const double d = 0.75 * (w + h);
        for (int i = 0; i < 30; ++i) {
            // Each draw gets its own statement because C++ leaves the evaluation order of a call's
            // arguments open. Drawn inside one call, the values could swap places from one
            // compiler to another.
            const double y = (rnd.u() - 0.5) * 1.6 * h;
            const int k = rnd.choice();
            const double a = rnd.u();
            const double width = 0.6 + 1.4 * rnd.u();
            const QColor c = k == 1 ? QColor(255, 255, 255, int(std::lround((0.05 * a + 0.02) * 255)))
                                    : QColor(0, 0, 0, int(std::lround((0.05 * a + 0.03) * 255)));
            p->setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
            p->drawLine(QPointF(-d, y), QPointF(d, y));
        }
        p->restore();
    }

    Seeded specks(quint32(index * 977 + 13));
    p->setPen(Qt::NoPen);
    for (int i = 0; i < 80; ++i) {
        const double x = specks.u() * w;
        const double y = specks.u() * h;
        const double r = 0.5 + 1.1 * specks.u();
        const int k = specks.choice();
        const double a = specks.u();
        p->setBrush(k == 1 ? QColor(0, 0, 0, int(std::lround((0.08 * a + 0.04) * 255)))
                           : QColor(255, 255, 255, int(std::lround((0.07 * a + 0.03) * 255))));
        p->drawEllipse(QPointF(x, y), r, r);
    }

    QRadialGradient glow(QPointF(w / 2, 0.425 * h), 0.9 * std::min(w, h));
    glow.setColorAt(0, QColor(0xA7, 0x8B, 0xFA, 51));
    glow.setColorAt(1, QColor(0xA7, 0x8B, 0xFA, 0));
    p->fillRect(QRectF(0, 0, w, h), glow);
    p->restore();

    // The twinkles' places follow the specks in the ticket's sequence.
    for (int i = 0; i < 12; ++i) {
        // These draws follow the 80 specks at five draws each, so a change to the specks' count or
        // to their draws moves the twinkles too.
        Twinkle t;
        t.centre.setX(specks.u() * w);
        t.centre.setY(specks.u() * h);
        t.radius = 0.8 + 1.4 * specks.u();
        twinkles.append(t);
    }
    return twinkles;
}

void ScratchCoverItem::paintTwinkles(QPainter *p, const QList<Twinkle> &twinkles, double twinkle)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (qsizetype i = 0; i < twinkles.size(); ++i) {
        // The inner wave runs from 0.1 to 1, which makes the alpha 0.122 to 0.32; the first
        // twinkle at phase 0 has 0.221, or 56 of 255. Each index is shifted by 1.7 radians so they
        // do not pulse together. A phase of 1 equals a phase of 0, so the animation can wrap
        // without a jump.
        const double alpha = (0.45 * std::sin(1.7 * double(i) + 2 * M_PI * twinkle) + 0.55) * 0.22 + 0.1;
        p->setBrush(QColor(255, 255, 255, int(std::lround(alpha * 255))));
        p->drawEllipse(twinkles[i].centre, twinkles[i].radius, twinkles[i].radius);
    }
    p->restore();
}

void ScratchCoverItem::paintCoverMarks(QPainter *p, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    p->setPen(QPen(QColor(255, 255, 255, int(std::lround(0.34 * 255))), 1.1, Qt::SolidLine, Qt::RoundCap));
    // The dashed frame stands 9 inside the card. Its sides are drawn one by one around it, so the
    // dash pattern starts afresh at each corner.
    const QRectF frame(9, 9, w - 18, h - 18);
    dashLine(p, frame.topLeft(), frame.topRight());
    dashLine(p, frame.topRight(), frame.bottomRight());
    dashLine(p, frame.bottomRight(), frame.bottomLeft());
    dashLine(p, frame.bottomLeft(), frame.topLeft());

    const double o = glyphSize(w);
    QFont glyphFont(AppTheme::latinFamily());
    glyphFont.setPixelSize(std::max(1, int(std::lround(o))));
    glyphFont.setWeight(QFont::Black);
    p->setFont(glyphFont);
    const QFontMetricsF gm(glyphFont);
    const QString mark = QStringLiteral("?");
    const double gw = gm.horizontalAdvance(mark);
    // The middle of the glyph's top edge. Text drawn at a point sits on its baseline, hence the
    // ascent added in drawGlyph. On a 200 by 200 card the glyph's line starts at 48.8 and the
    // label below it at 117.2.
    const QPointF anchor(w / 2, 0.4 * h - 0.52 * o);
    const auto drawGlyph = [&](QColor c, QPointF shift) {
        p->setPen(c);
        p->drawText(QPointF(anchor.x() - gw / 2 + shift.x(), anchor.y() + shift.y() + gm.ascent()), mark);
    };
    // The dark copy goes first, shifted right and down, so that the light glyph covers all but its
    // edge and it reads as a shadow.
    drawGlyph(QColor(0x1A, 0x14, 0x30), QPointF(2.5, 3));
    drawGlyph(QColor(255, 255, 255, 0xF2), QPointF(0, 0));

    const QFont label = AppTheme::persianFont(11, 700, 0.2);
    p->setFont(label);
    const QFontMetricsF lm(label);
    const QString text = QStringLiteral("قرعه‌ی شانس");
    const double lw = lm.horizontalAdvance(text);
    p->setPen(QColor(255, 255, 255, 0x8C));
    p->drawText(QRectF(w / 2 - lw / 2, 0.4 * h + 0.62 * o, lw + 2, lm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    p->restore();
}

void ScratchCoverItem::paintCoverMoving(QPainter *p, QSizeF size, const QList<QList<QPointF>> &strokes,
                                        const QList<QPointF> &trail, double sheen)
{
    const double w = size.width();
    const double h = size.height();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);

    // The band's centre travels from 0.6 widths left of the card to 1.6 widths, so both ends of
    // the sweep are off the card and a restart is not seen. It is drawn only for a sheen of about
    // 0.11 to 0.89; at 0.5 it crosses the middle.
    const double sx = (2.2 * sheen - 0.6) * w;
    if (sx > -0.35 * w && sx < 1.35 * w) {
        p->save();
        p->translate(sx, h / 2);
        p->rotate(qRadiansToDegrees(-0.24));
        QLinearGradient g(QPointF(-0.1 * w, 0), QPointF(0.1 * w, 0));
        g.setColorAt(0, QColor(255, 255, 255, 0));
        g.setColorAt(0.5, QColor(255, 255, 255, 0x30));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p->fillRect(QRectF(-0.1 * w, -0.75 * h, 0.2 * w, 1.5 * h), g);
        p->restore();
    }

    p->setPen(Qt::NoPen);
    // At least 16, so the glow stays visible on narrow cards: a width of 200 would give 15 and
    // gets 16, while 300 gives 22.5.
    const double trailRadius = std::max(0.075 * w, 16.0);
    for (const QPointF &pt : trail) {
        // A soft disc stands in for the blurred glow.
        QRadialGradient tg(pt, trailRadius * 1.8);
        tg.setColorAt(0, QColor(255, 255, 255, 26));
        tg.setColorAt(0.55, QColor(255, 255, 255, 18));
        tg.setColorAt(1, QColor(255, 255, 255, 0));
        p->setBrush(tg);
        p->drawEllipse(pt, trailRadius * 1.8, trailRadius * 1.8);
    }

    // Erasing: only this item's own layer loses its pixels.
    const double b = brushWidth(w);
    // In this mode only the source's alpha matters: it is the share removed from what is there.
    // The white below is never seen. The sheen and the trail are already down, so they vanish from
    // scratched places as well.
    p->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (const QList<QPointF> &stroke : strokes) {
        if (stroke.isEmpty())
            continue;
        // A single touch has no length to stroke, so it is cut as a disc of radius 0.66 b. It
        // clears fully out to about 0.46 b and then softens to nothing.
        if (stroke.size() == 1) {
            QRadialGradient dot(stroke.first(), b / 2 + 0.16 * b);
            dot.setColorAt(0, Qt::white);
            dot.setColorAt(0.7, Qt::white);
            dot.setColorAt(1, QColor(255, 255, 255, 0));
            p->setPen(Qt::NoPen);
            p->setBrush(dot);
            p->drawEllipse(stroke.first(), b / 2 + 0.16 * b, b / 2 + 0.16 * b);
            continue;
        }
        // Three passes of falling width make a stepped soft edge. The widest removes 40 percent,
        // the next about half of the rest, leaving roughly 30 percent, and the last clears the
        // core completely. Where strokes overlap, their edges wear away further.
        const QPainterPath path = smoothPath(stroke);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QColor(255, 255, 255, 0x66), 1.35 * b, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(path);
        p->setPen(QPen(QColor(255, 255, 255, 0x80), 1.12 * b, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(path);
        p->setPen(QPen(Qt::white, b, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(path);
    }
    p->restore();
}

// ---- flakes ----

ScratchFlakesItem::ScratchFlakesItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ScratchFlakesItem::setTicket(ScratchTicketState *ticket)
{
    if (m_ticket == ticket)
        return;
    if (m_ticket)
        disconnect(m_ticket, nullptr, this, nullptr);
    m_ticket = ticket;
    if (m_ticket)
        connect(m_ticket, &ScratchTicketState::changed, this, [this] { update(); });
    Q_EMIT ticketChanged();
    update();
}

void ScratchFlakesItem::paint(QPainter *p)
{
    if (!m_ticket || m_ticket->flakes().isEmpty() || width() <= 0 || height() <= 0)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (const ScratchFlake &f : m_ticket->flakes()) {
        // Life is clamped before it is scaled, so a value outside 0 to 1 cannot give an alpha out
        // of range.
        const double opacity = std::clamp(f.life, 0.0, 1.0) * 0.92;
        p->save();
        p->translate(f.position);
        p->rotate(qRadiansToDegrees(f.rotation));
        // The flake's length follows its rotation to suggest tumbling and repeats every half turn.
        // A quarter turn gives 0.5, so a flake of size 4 is 6.1 long and 1.52 thick. A negative
        // rotation gives a negative turn and a shorter flake, down to 0.7 of its size.
        const double turn = std::fmod(f.rotation, M_PI) / M_PI;
        const double fw = f.size * (1.25 + 0.55 * turn);
        const double fh = 0.38 * f.size;
        p->fillRect(QRectF(-fw / 2, -fh / 2, fw, fh), withAlpha(f.color, opacity));
        p->restore();
    }
}

// ---- confetti ----

LuckyConfettiItem::LuckyConfettiItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void LuckyConfettiItem::setProgress(double v)
{
    if (qFuzzyCompare(m_progress, v))
        return;
    m_progress = v;
    Q_EMIT inputsChanged();
    update();
}

void LuckyConfettiItem::setSeed(int v)
{
    if (m_seed == v)
        return;
    m_seed = v;
    Q_EMIT inputsChanged();
    update();
}

// Works out the whole burst afresh from the progress and the seed, with no state kept between
// frames. The random draws do not depend on the progress, so a piece keeps its direction, reach
// and size for the whole flight.
QList<ConfettiPiece> LuckyConfettiItem::pieces(QSizeF size, double a, int seed)
{
    QList<ConfettiPiece> out;
    const double w = size.width();
    const double h = size.height();
    // Nothing is shown at either end of the run, so a resting progress of 0 or 1 leaves the item
    // empty. Written this way round, the test also turns away a value that is not a number.
    if (!(a > 0 && a < 1) || w <= 0 || h <= 0)
        return out;
    static const QColor kColors[] = {QColor(0xA7, 0x8B, 0xFA), QColor(0xC4, 0xB0, 0xFD), QColor(Qt::white),
                                     QColor(0x7C, 0x3A, 0xED)};
    Seeded rnd(quint32(seed * 613 + 5));
    for (int i = 0; i < 28; ++i) {
        // Straight up, give or take one radian, as y grows downward.
        const double theta = (rnd.u() - 0.5) * 2 - M_PI / 2;
        const double dist = (0.42 + 0.55 * rnd.u()) * h;
        // Five starting columns, at 0.08, 0.29, 0.5, 0.71 and 0.92 of the width, taken in turn by
        // index.
        const double x = (0.5 + 0.21 * ((i % 5) - 2)) * w + std::cos(theta) * dist * 0.85 * a;
        // A steady climb plus a fall that grows with the square of the progress, starting from
        // 0.42 of the height. A piece thrown straight up with a reach of 0.5 h is at about 0.28 h
        // halfway through.
        const double y = std::sin(theta) * dist * a + 0.42 * h + 0.45 * h * a * a;
        // Stays above 1, and so is capped to full, until a progress of 0.13, then fades out
        // evenly. The first 0.08 fades in: at 0.04 the result is 0.552.
        double opacity = 1.15 * (1 - a);
        if (a < 0.08)
            opacity *= a / 0.08;
        // Drawn before the skip below, so each piece takes exactly three draws and a skipped one
        // cannot shift the pieces after it.
        const double s = 2.5 + 3.5 * rnd.u();
        if (opacity <= 0)
            continue;
        ConfettiPiece piece;
        piece.center = QPointF(x, y);
        piece.color = withAlpha(kColors[i % 4], std::min(1.0, opacity));
        piece.size = s;
        piece.round = i % 3 == 0;
        piece.rotation = std::fmod(0.9 * i + 5 * a, 2 * M_PI);
        out.append(piece);
    }
    return out;
}

void LuckyConfettiItem::paint(QPainter *p)
{
    const QList<ConfettiPiece> list = pieces(size(), m_progress, m_seed);
    if (list.isEmpty())
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (const ConfettiPiece &c : list) {
        if (c.round) {
            p->setBrush(c.color);
            p->drawEllipse(c.center, 0.55 * c.size, 0.55 * c.size);
            continue;
        }
        p->save();
        p->translate(c.center);
        p->rotate(qRadiansToDegrees(c.rotation));
        p->fillRect(QRectF(-0.85 * c.size, -0.4 * c.size, 1.7 * c.size, 0.8 * c.size), c.color);
        p->restore();
    }
}

// ---- mist ----

TodayMistItem::TodayMistItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never asks the item for a node and nothing would be drawn.
    setFlag(ItemHasContents);
}

void TodayMistItem::setImageUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT imageUrlChanged();
    if (!NetworkImageLoader::loadable(url))
        return;
    // The colour is sampled once per card; the loader's reply is dropped with the item.
    QPointer<TodayMistItem> self(this);
    NetworkImageLoader::instance()->load(QUrl(url), 24, this, [self, url](const QImage &image) {
        // A reply for an earlier address is ignored, and so is one that finds a colour already in
        // place, whether sampled or set through setMistColor. A new address does not clear the
        // colour.
        if (!self || self->m_url != url || self->m_color.isValid())
            return;
        self->setMistColor(todayMistColor(image));
    });
}

void TodayMistItem::setMistColor(const QColor &color)
{
    // An invalid colour is ignored, so a failed sample cannot take away a mist already showing.
    if (!color.isValid() || color == m_color)
        return;
    m_color = color;
    Q_EMIT mistColorChanged();
    update();
}

void TodayMistItem::setPhase(double v)
{
    if (qFuzzyCompare(m_phase, v))
        return;
    m_phase = v;
    Q_EMIT phaseChanged();
    // Before there is a colour updatePaintNode draws nothing, so phase steps need no repaint;
    // setMistColor asks for the first one.
    if (m_color.isValid())
        update();
}

void TodayMistItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// The one source of the blobs' places for both paintMist and updatePaintNode. The phase changes a
// blob's position and strength but never its size or colour, and the kept pictures in
// updatePaintNode rely on that.
std::array<TodayMistItem::Blob, 3> TodayMistItem::blobs(QSizeF size, const QColor &color, double phase)
{
    const double w = size.width();
    const double h = size.height();
    // Each channel moves 35 percent of its way to white: 0.2 becomes 0.48.
    const QColor light = QColor::fromRgbF(color.redF() + (1 - color.redF()) * 0.35f,
                                          color.greenF() + (1 - color.greenF()) * 0.35f,
                                          color.blueF() + (1 - color.blueF()) * 0.35f);
    struct Shape
    {
        QPointF center;
        double bw, bh;
        QColor color;
        double opacity, offset;
    };
    const Shape shapes[] = {
        {{0.6 * w, 0.38 * h}, 0.44 * w, 0.95 * h, color, 0.30, 0.00},
        {{0.5 * w, 0.72 * h}, 0.34 * w, 0.85 * h, light, 0.17, 0.33},
        {{0.78 * w, 0.3 * h}, 0.28 * w, 0.8 * h, color, 0.16, 0.61},
    };
    const double drift = 0.03 * w;
    // The blur widens each blob by about its sigma; the gradient's soft edge stands in for it.
    const double blur = 0.11 * w;
    std::array<Blob, 3> out;
    for (size_t i = 0; i < out.size(); ++i) {
        const Shape &b = shapes[i];
        // One sway per unit of phase and two brightness waves, so both are back where they began
        // when the phase wraps from 1 to 0. The strength stays between 0.7 and 1.
        const double s1 = std::sin(2 * M_PI * (phase + b.offset));
        const double s2 = std::sin(2 * M_PI * (2 * phase + 1.7 * b.offset));
        const QPointF c(b.center.x() + s1 * drift, b.center.y());
        // On a 400 wide card the first blob is 176 wide, grows by 44 on each side to 264, and
        // sways 12 either way.
        out[i] = {QRectF(c.x() - b.bw / 2 - blur, c.y() - b.bh / 2 - blur, b.bw + 2 * blur, b.bh + 2 * blur),
                  withAlpha(b.color, b.opacity), 0.85 + 0.15 * s2};
    }
    return out;
}

// The painter is scaled so that the rectangle becomes a circle of radius 1, which turns the round
// gradient into an ellipse. The gradient is clear from 0.9 outward, so the drawn shape's own edge
// never shows.
void TodayMistItem::paintBlob(QPainter *p, const QRectF &rect, const QColor &color, double strength)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->translate(rect.center());
    p->scale(rect.width() / 2, rect.height() / 2);
    QRadialGradient g(QPointF(0, 0), 0.9);
    g.setColorAt(0, withAlpha(color, color.alphaF() * strength));
    g.setColorAt(1, withAlpha(color, 0));
    p->setBrush(g);
    p->drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p->restore();
}

void TodayMistItem::paintMist(QPainter *p, QSizeF size, const QColor &color, double phase)
{
    if (size.width() <= 0 || size.height() <= 0 || !color.isValid())
        return;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    for (const Blob &b : blobs(size, color, phase))
        paintBlob(p, b.rect, b.color, b.strength);
    p->restore();
}

namespace {
constexpr double kMistPictureScale = 0.25;
// Keeps a very small blob from ending up with a picture too coarse for the gradient: a blob 10
// wide at a ratio of 1 would get 3 pixels and gets 8.
constexpr int kMistMinPicture = 8;
} // namespace

QSGNode *TodayMistItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *win = window();
    // Returning no node does not free the old one, so it is deleted here first.
    if (!win || !m_color.isValid() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    const qreal ratio = win->effectiveDevicePixelRatio();
    const std::array<Blob, 3> now = blobs(size(), m_color, m_phase);
    auto *clip = static_cast<QSGClipNode *>(old);
    // The phase is left out on purpose: an animation step then only moves and fades the nodes
    // already there, with no painting and no texture upload.
    if (!clip || m_paintedSize != size() || m_paintedRatio != ratio || m_paintedColor != m_color) {
        // New pictures get new nodes: the software scene graph places children added to a kept
        // node without the item's position.
        delete clip;
        clip = new QSGClipNode;
        clip->setIsRectangular(true);
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
        clip->setGeometry(geometry);
        // The clip node frees its geometry, its children go with it and each image node frees its
        // texture, so deleting this one node releases the whole tree.
        clip->setFlag(QSGNode::OwnsGeometry);
        m_picturePixels = 0;
        for (const Blob &b : now) {
            // The blob's size does not change with the phase: one picture serves every step. A blob
            // is a soft gradient over hundreds of pixels with no finer detail, so its picture is
            // kept at a quarter of its size each way and stretched where it is drawn: three
            // pictures at full size held several times the card's own pixels for each card.
            const QSize pictureSize(std::max(kMistMinPicture, int(std::ceil(b.rect.width() * ratio * kMistPictureScale))),
                                    std::max(kMistMinPicture, int(std::ceil(b.rect.height() * ratio * kMistPictureScale))));
            QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
            m_picturePixels += qint64(pictureSize.width()) * pictureSize.height();
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                // Painted at full strength because the opacity node applies the changing strength
                // later; using b.strength here would count it twice.
                paintBlob(&p, QRectF(QPointF(0, 0), QSizeF(picture.size())), b.color, 1.0);
            }
            auto *place = new QSGTransformNode;
            auto *strength = new QSGOpacityNode;
            QSGImageNode *image = win->createImageNode();
            image->setTexture(win->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
            image->setOwnsTexture(true);
            image->setFiltering(QSGTexture::Linear);
            image->setRect(QRectF(QPointF(0, 0), b.rect.size()));
            strength->appendChildNode(image);
            place->appendChildNode(strength);
            // The chain is clip, place, strength, image. The loop at the end of this method casts
            // by that order, so a node added in between must be matched there.
            clip->appendChildNode(place);
        }
        m_paintedSize = size();
        m_paintedRatio = ratio;
        m_paintedColor = m_color;
        ++m_painted;
    }
    const QRectF bounds(QPointF(0, 0), size());
    // A new node starts with an empty clip rectangle, so this also fills in the geometry after a
    // rebuild. The rectangle and the geometry describe the same area and have to change together.
    if (clip->clipRect() != bounds) {
        clip->setClipRect(bounds);
        QSGGeometry::updateRectGeometry(clip->geometry(), bounds);
        clip->markDirty(QSGNode::DirtyGeometry);
    }
    // The children were appended in the blobs' order, so stepping through both lists side by side
    // pairs each node with its own blob.
    QSGNode *place = clip->firstChild();
    for (const Blob &b : now) {
        QMatrix4x4 at;
        at.translate(float(b.rect.x()), float(b.rect.y()));
        static_cast<QSGTransformNode *>(place)->setMatrix(at);
        static_cast<QSGOpacityNode *>(place->firstChild())->setOpacity(b.strength);
        place = place->nextSibling();
    }
    return clip;
}

// ---- today card artwork ----

namespace {

// Cuts out the middle part with the box's proportions and leaves the scaling to the caller's draw.
// A 640 by 360 picture for a square box yields the 360 by 360 part starting at x 140. The image
// must not be null, since its sides are divisors; the size is kept to at least one pixel each way.
QImage coverFit(const QImage &image, QSizeF box)
{
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return image.copy(QRect(int((image.width() - shown.width()) / 2), int((image.height() - shown.height()) / 2),
                            std::max(1, int(shown.width())), std::max(1, int(shown.height()))));
}

} // namespace

TodayArtworkItem::TodayArtworkItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TodayArtworkItem::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    // Cleared at once so the previous card's picture is not shown while the new one loads. If the
    // address cannot be loaded, the item stays on its dark ground.
    m_source = QImage();
    m_sharp = QImage();
    m_blurred = QImage();
    Q_EMIT urlChanged();
    Q_EMIT readyChanged();
    update();
    if (!NetworkImageLoader::loadable(url))
        return;
    QPointer<TodayArtworkItem> self(this);
    // The two loads fill different layers: this one the muted, blurred ground, the one below the
    // sharp left part. They may arrive in either order, and each repaints with what is there so
    // far. A null picture leaves its layer out.
    NetworkImageLoader::instance()->load(QUrl(url), 220, this, [self, url](const QImage &image) {
        if (!self || self->m_url != url || image.isNull())
            return;
        self->m_source = muted(image);
        // The box may not have changed, so the size check in paint() alone would keep the old
        // blur.
        self->m_blurred = QImage();
        Q_EMIT self->readyChanged();
        self->update();
    });
    NetworkImageLoader::instance()->load(QUrl(url), 640, this, [self, url](const QImage &image) {
        if (!self || self->m_url != url || image.isNull())
            return;
        self->m_sharp = image;
        Q_EMIT self->readyChanged();
        self->update();
    });
}

// Mixes the channels to draw the colours toward grey. The three weights for each output add up to
// 1, so a grey pixel keeps its brightness, while pure red becomes 142, 63, 48. The conversion to
// plain ARGB32 matters: the pixels are read as QRgb and the mixing needs colours not yet
// multiplied by alpha.
QImage TodayArtworkItem::muted(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const auto clamp8 = [](double v) { return int(std::clamp(v, 0.0, 255.0)); };
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            const double r = qRed(c);
            const double g = qGreen(c);
            const double b = qBlue(c);
            line[x] = qRgba(clamp8(0.56 * r + 0.25 * g + 0.19 * b), clamp8(0.25 * r + 0.56 * g + 0.19 * b),
                            clamp8(0.19 * r + 0.25 * g + 0.56 * b), qAlpha(c));
        }
    }
    return out;
}

void TodayArtworkItem::paint(QPainter *p)
{
    const QSizeF box = size();
    if (m_url.isEmpty() || box.isEmpty())
        return;
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), m_radius, m_radius);
    p->setClipPath(clip);
    p->fillRect(QRectF(QPointF(0, 0), box), QColor(0x1A, 0x1A, 0x1A));

    if (!m_source.isNull()) {
        // The blur is the costly step, so it is redone only for a new source or a new box size.
        if (m_blurred.isNull() || m_blurredFor != box) {
            // Cover-fit first, so the blur's sigma maps to screen pixels; the padding lets the
            // blur fade to clear beyond the picture's edges.
            const QImage cropped = coverFit(m_source, box);
            // A sigma of 30 on screen, turned into picture pixels: a crop 220 wide shown in a box
            // 440 wide needs 15, with 45 pixels of padding, the reach of three sigmas. The padding
            // is cut off again after the blur, so the result still fits the box.
            const double sigma = 30.0 * cropped.width() / box.width();
            const int pad = int(std::ceil(3 * sigma));
            QImage padded(cropped.width() + 2 * pad, cropped.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
            padded.fill(Qt::transparent);
            {
                QPainter pp(&padded);
                pp.drawImage(pad, pad, cropped);
            }
            m_blurred = blurredImage(padded, sigma).copy(pad, pad, cropped.width(), cropped.height());
            m_blurredFor = box;
        }
        p->drawImage(QRectF(QPointF(0, 0), box), m_blurred);
    }

    const QSizeF left(0.58 * box.width(), box.height());
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The sharp part gets a picture of its own because the fade works on everything in its target;
    // applied directly to the item it would also erase the blurred ground.
    QImage layer((left * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.setDevicePixelRatio(dpr);
    // Filled solid first, so until the sharp picture arrives the left side is a dark fade over the
    // blurred ground.
    layer.fill(QColor(0x1A, 0x1A, 0x1A));
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!m_sharp.isNull())
            lp.drawImage(QRectF(QPointF(0, 0), left), coverFit(m_sharp, left));
        // Faded out toward its right edge.
        QLinearGradient fade(QPointF(0, 0), QPointF(left.width(), 0));
        fade.setColorAt(0, QColor(0, 0, 0, 255));
        fade.setColorAt(0.36, QColor(0, 0, 0, 255));
        fade.setColorAt(0.58, QColor(0, 0, 0, 0xD1));
        fade.setColorAt(0.84, QColor(0, 0, 0, 77));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        // This mode multiplies what is painted by the gradient's alpha and ignores its colour:
        // untouched up to 0.36 of the width, about 82 percent at 0.58, gone at the right edge.
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.fillRect(QRectF(QPointF(0, 0), left), fade);
    }
    p->drawImage(QRectF(QPointF(0, 0), left), layer);
}
