#include "ambient_decor.h"
#include "render_profile.h"

#include "foundation/off_thread.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGOpacityNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTransformNode>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace AmbientArt {
namespace {

struct Shape
{
    int kind;
    double x;
    double y;
    double size;
    double opacity;
};

// kind, centre x and y as shares of the area, size as a share of its shorter side, opacity.
constexpr std::array<Shape, kShapeCount> kShapes{{
    {0, 0.07, 0.16, 0.052, 0.86},  {1, 0.22, 0.07, 0.04, 0.78},   {6, 0.4, 0.18, 0.034, 0.72},
    {2, 0.6, 0.09, 0.044, 0.8},    {5, 0.78, 0.2, 0.03, 0.68},    {0, 0.92, 0.12, 0.038, 0.75},
    {3, 0.1, 0.42, 0.036, 0.7},    {4, 0.3, 0.55, 0.042, 0.76},   {6, 0.5, 0.66, 0.048, 0.82},
    {1, 0.68, 0.8, 0.038, 0.74},   {0, 0.86, 0.46, 0.058, 0.9},   {2, 0.05, 0.72, 0.046, 0.78},
    {5, 0.36, 0.88, 0.026, 0.62},  {3, 0.6, 0.38, 0.03, 0.66},    {4, 0.93, 0.78, 0.034, 0.7},
    {5, 0.15, 0.93, 0.024, 0.6},   {6, 0.78, 0.94, 0.028, 0.64},  {0, 0.48, 0.3, 0.026, 0.62},
    {1, 0.55, 0.06, 0.03, 0.64},   {2, 0.18, 0.6, 0.026, 0.62},   {6, 0.7, 0.32, 0.024, 0.6},
    {4, 0.32, 0.24, 0.026, 0.62},  {8, 0.03, 0.05, 0.014, 0.4},   {9, 0.14, 0.28, 0.012, 0.36},
    {10, 0.26, 0.36, 0.013, 0.38}, {7, 0.5, 0.04, 0.016, 0.42},   {5, 0.66, 0.24, 0.012, 0.34},
    {8, 0.84, 0.08, 0.013, 0.36},  {9, 0.96, 0.3, 0.011, 0.32},   {7, 0.04, 0.56, 0.014, 0.36},
    {10, 0.2, 0.78, 0.012, 0.34},  {5, 0.42, 0.48, 0.011, 0.3},   {8, 0.58, 0.56, 0.013, 0.34},
    {9, 0.74, 0.44, 0.012, 0.32},  {7, 0.9, 0.6, 0.015, 0.38},    {10, 0.62, 0.92, 0.012, 0.32},
    {8, 0.08, 0.86, 0.012, 0.32},  {9, 0.27, 0.68, 0.011, 0.3},   {5, 0.38, 0.1, 0.01, 0.28},
    {7, 0.46, 0.78, 0.013, 0.34},  {10, 0.82, 0.7, 0.011, 0.3},   {8, 0.65, 0.14, 0.011, 0.3},
    {9, 0.95, 0.88, 0.012, 0.32},  {7, 0.24, 0.16, 0.012, 0.32},  {11, 0.55, 0.4, 0.013, 0.34},
    {12, 0.88, 0.34, 0.012, 0.32}, {11, 0.72, 0.66, 0.011, 0.3},  {12, 0.35, 0.75, 0.013, 0.34},
    {11, 0.12, 0.68, 0.012, 0.32}, {12, 0.92, 0.52, 0.011, 0.3},  {0, 0.5, 0.86, 0.012, 0.3},
    {3, 0.68, 0.44, 0.01, 0.28},   {4, 0.16, 0.44, 0.012, 0.3},   {1, 0.98, 0.68, 0.011, 0.28},
}};

constexpr double kPi = std::numbers::pi;

void circle(QPainter &p, double cx, double cy, double r)
{
    p.drawEllipse(QPointF(cx, cy), r, r);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// An arc of the ellipse inside `box`, from `start` sweeping `sweep` (radians, clockwise on
// screen for positive values), not joined to the centre.
void ellipseArc(QPainter &p, const QRectF &box, double start, double sweep)
{
    QPainterPath path;
    // QPainterPath angles run counter-clockwise in degrees with y up; ours run clockwise.
    path.arcMoveTo(box, -start * 180.0 / kPi);
    path.arcTo(box, -start * 180.0 / kPi, -sweep * 180.0 / kPi);
    p.drawPath(path);
}

} // namespace

double phaseForTicks(qint64 ticks)
{
    const double t = std::fmod(double(ticks) * kTickMs / 16000.0, 1.0);
    return t < 0.5 ? 2 * t : 2 - 2 * t;
}

void drawShape(QPainter &p, int kind, double s)
{
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0: // film reel
        circle(p, 0, 0, s);
        circle(p, 0, 0, 0.16 * s);
        for (int j = 0; j < 5; ++j) {
            const double a = j * 72.0 * kPi / 180.0;
            circle(p, 0.58 * s * std::cos(a), 0.58 * s * std::sin(a), 0.17 * s);
        }
        break;
    case 1: // clapperboard
        p.drawRect(QRectF(QPointF(-0.85 * s, -0.368 * s), QPointF(0.85 * s, 0.782 * s)));
        p.drawPath(polygon({{-0.85 * s, -0.483 * s}, {0.85 * s, -0.483 * s}, {0.85 * s, -0.828 * s}, {-0.85 * s, -0.828 * s}}));
        for (int j = 0; j < 3; ++j)
            p.drawLine(QPointF((-0.714 + 0.5 * j) * s, -0.483 * s), QPointF((-0.442 + 0.5 * j) * s, -0.828 * s));
        break;
    case 2: // video camera
        p.drawRoundedRect(QRectF(-0.75 * s, -0.475 * s, 1.5 * s, 0.95 * s), 0.18 * s, 0.18 * s);
        p.drawPath(polygon({{-0.75 * s, -0.209 * s}, {-1.37 * s, -0.494 * s}, {-1.37 * s, 0.494 * s}, {-0.75 * s, 0.209 * s}}));
        circle(p, 0.33 * s, -0.741 * s, 0.3 * s);
        break;
    case 3: // film strip
        p.drawRect(QRectF(QPointF(-0.36 * s, -0.95 * s), QPointF(0.36 * s, 0.95 * s)));
        for (double cx : {-0.216, 0.216}) {
            for (double cy : {-0.7125, -0.2375, 0.2375, 0.7125})
                p.drawRect(QRectF((cx - 0.0792) * s, (cy - 0.0792) * s, 0.1584 * s, 0.1584 * s));
        }
        break;
    case 4: { // ticket: the two ends curve in as half circles of radius 0.475
        QPainterPath path;
        const double hx = 0.5675 * s;
        const double hy = 0.475 * s;
        const QRectF right(hx - hy, -hy, 2 * hy, 2 * hy);
        const QRectF left(-hx - hy, -hy, 2 * hy, 2 * hy);
        path.moveTo(-hx, -hy);
        path.lineTo(hx, -hy);
        // From the top of the right end's circle round its left side to the bottom.
        path.arcTo(right, 90, 180);
        path.lineTo(-hx, hy);
        // From the bottom of the left end's circle round its right side to the top.
        path.arcTo(left, 270, 180);
        path.closeSubpath();
        p.drawPath(path);
        for (double y : {-0.209, -0.038, 0.133})
            p.drawLine(QPointF(-0.252 * s, y * s), QPointF(0.252 * s, y * s));
        break;
    }
    case 5: { // star
        QPainterPath path;
        for (int j = 0; j < 10; ++j) {
            const double a = (-90.0 + 36.0 * j) * kPi / 180.0;
            const double r = (j % 2 == 0 ? 1.0 : 0.44) * s;
            const QPointF pt(r * std::cos(a), r * std::sin(a));
            if (j == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case 6: // play button
        circle(p, 0, 0, s);
        p.drawPath(polygon({{-0.3 * s, -0.42 * s}, {0.48 * s, 0}, {-0.3 * s, 0.42 * s}}));
        break;
    case 7: // popcorn
        p.drawPath(polygon({{-0.468 * s, -0.27 * s}, {0.468 * s, -0.27 * s}, {0.364 * s, 0.75 * s}, {-0.364 * s, 0.75 * s}}));
        circle(p, -0.234 * s, -0.48 * s, 0.16 * s);
        circle(p, 0, -0.6 * s, 0.18 * s);
        circle(p, 0.234 * s, -0.48 * s, 0.16 * s);
        p.drawLine(QPointF(-0.416 * s, 0.12 * s), QPointF(0.416 * s, 0.12 * s));
        break;
    case 8: // sparkle
        p.drawPath(polygon({{0, -s}, {0.35 * s, 0}, {0, s}, {-0.35 * s, 0}}));
        p.drawPath(polygon({{0, -0.35 * s}, {s, 0}, {0, 0.35 * s}, {-s, 0}}));
        break;
    case 9: { // heart
        QPainterPath path;
        path.moveTo(0, 0.55 * s);
        path.cubicTo(-1.1 * s, -0.25 * s, -0.45 * s, -0.95 * s, 0, -0.35 * s);
        path.cubicTo(0.45 * s, -0.95 * s, 1.1 * s, -0.25 * s, 0, 0.55 * s);
        p.drawPath(path);
        break;
    }
    case 10: // speech bubble
        p.drawRoundedRect(QRectF(QPointF(-0.75 * s, -0.62 * s), QPointF(0.75 * s, 0.38 * s)), 0.45 * s, 0.45 * s);
        p.drawPath(polygon({{-0.24 * s, 0.26 * s}, {-0.42 * s, 0.62 * s}, {0.06 * s, 0.28 * s}}));
        break;
    case 11: // mask
        p.drawEllipse(QRectF(QPointF(-0.725 * s, -0.9 * s), QPointF(0.725 * s, 0.9 * s)));
        circle(p, -0.32 * s, -0.3 * s, 0.15 * s);
        circle(p, 0.32 * s, -0.3 * s, 0.15 * s);
        ellipseArc(p, QRectF(QPointF(-0.45 * s, -0.22 * s), QPointF(0.45 * s, 0.5 * s)), 0.12 * kPi, 0.76 * kPi);
        break;
    case 12: { // trophy
        QPainterPath cup;
        cup.moveTo(-0.55 * s, -0.85 * s);
        cup.lineTo(0.55 * s, -0.85 * s);
        cup.lineTo(0.38 * s, 0.02 * s);
        cup.quadTo(0, 0.38 * s, -0.38 * s, 0.02 * s);
        cup.closeSubpath();
        p.drawPath(cup);
        ellipseArc(p, QRectF(QPointF(-1.04 * s, -0.84 * s), QPointF(-0.52 * s, -0.12 * s)), -kPi / 2, -kPi);
        ellipseArc(p, QRectF(QPointF(0.52 * s, -0.84 * s), QPointF(1.04 * s, -0.12 * s)), kPi / 2, -kPi);
        p.drawLine(QPointF(0, 0.18 * s), QPointF(0, 0.55 * s));
        p.drawLine(QPointF(-0.42 * s, 0.82 * s), QPointF(0.42 * s, 0.82 * s));
        break;
    }
    default:
        break;
    }
}

Pose poseAt(int i, QSizeF size, double phase, double intensity)
{
    Pose pose;
    const double w = size.width();
    const double h = size.height();
    if (i < 0 || i >= kShapeCount || !(w > 0) || !(h > 0))
        return pose;
    const double m = std::min(w, h);
    const double d = 2 * kPi * phase;
    const Shape &row = kShapes[size_t(i)];
    double o = row.opacity;
    if (o < 0.5)
        o = (o - 0.28) / (0.42 - 0.28) * 0.24 + 0.58;
    pose.alpha = std::clamp(o * (0.88 + 0.12 * std::sin(0.9 * i + 1.6 * d)) * intensity, 0.0, 1.0);
    pose.shown = pose.alpha >= 0.01;
    const double g = 0.618 * i;
    const double hs = 0.7 + 0.15 * (i % 7);
    const double ax = 14 + 5 * (i % 3);
    const double ay = 11 + 4 * (i % 4);
    const double dx = ax * std::sin(0.9 * d * hs + g) + 0.55 * ax * std::sin(0.32 * d * hs + 2.1 * g);
    const double dy = ay * std::cos(0.7 * d * hs + 1.3 * g) + 0.5 * ay * std::sin(0.26 * d * hs + 0.7 * g);
    pose.centre = QPointF(row.x * w + dx, row.y * h + dy);
    pose.turn = 0.32 * std::sin(0.55 * d * hs + g) * 180.0 / kPi;
    pose.scale = 1 + 0.07 * std::sin(0.85 * d * hs + 1.9 * g);
    pose.kind = row.kind;
    pose.size = row.size * m;
    pose.lineWidth = pose.size >= 0.02 * m ? 1.3 : 1.15;
    return pose;
}

QImage sprite(const Pose &pose, bool shadow, qreal dpr)
{
    const double r = spriteRadius(pose.size);
    const int side = std::max(1, int(std::ceil(2 * r * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(dpr, dpr);
    p.translate(r, r);
    p.setPen(shadow ? QPen(QColor(0, 0, 0, 128), 1.3) : QPen(QColor(0x3E, 0x44, 0x4E), pose.lineWidth));
    drawShape(p, pose.kind, pose.size);
    return image;
}

double inkReach(const QImage &sprite, double centre)
{
    double reach = 0;
    for (int y = 0; y < sprite.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(sprite.constScanLine(y));
        for (int x = 0; x < sprite.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                reach = std::max(reach, std::hypot(x + 0.5 - centre, y + 0.5 - centre));
        }
    }
    return reach;
}

QRect inkedPart(const QImage &sprite)
{
    int left = sprite.width();
    int top = sprite.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < sprite.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(sprite.constScanLine(y));
        for (int x = 0; x < sprite.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-2, -2, 2, 2) & sprite.rect();
}

QRect placedBox(const Pose &pose, double reach, qreal dpr)
{
    // The ink stays within a disc round each centre; a pixel more on every side leaves room for
    // the filtering at its rim.
    const double r = reach * pose.scale + 1.0;
    const QPointF outline = pose.centre * dpr;
    const QPointF shadow = (pose.centre + kShadowOffset) * dpr;
    const QPoint topLeft(int(std::floor(std::min(outline.x(), shadow.x()) - r)), int(std::floor(std::min(outline.y(), shadow.y()) - r)));
    const QPoint pastRight(int(std::ceil(std::max(outline.x(), shadow.x()) + r)), int(std::ceil(std::max(outline.y(), shadow.y()) + r)));
    return {topLeft, QSize(pastRight.x() - topLeft.x(), pastRight.y() - topLeft.y())};
}

int placedOverhang(const Pose &pose, double reach)
{
    // The square of the sprite that holds the ink, turned, reaches past the disc by at most
    // the share of its diagonal beyond its side.
    return int(std::ceil((reach + 1.0) * pose.scale * (std::numbers::sqrt2 - 1.0))) + 1;
}

HoleCut cutByHole(const Pose &pose, double radius, const QRectF &hole)
{
    // Both squares, as the scene graph rasterises them: turned and scaled about their centres,
    // the shadow's moved by its offset.
    const double turn = pose.turn * kPi / 180.0;
    const double half = radius * pose.scale * (std::abs(std::cos(turn)) + std::abs(std::sin(turn)));
    const QRectF outline(pose.centre.x() - half, pose.centre.y() - half, 2 * half, 2 * half);
    const QRectF box = outline.united(outline.translated(kShadowOffset));
    if (hole.isEmpty() || !box.intersects(hole))
        return {};
    if (hole.contains(box))
        return {HoleCut::Hidden, {}};
    const bool spansHeight = hole.top() <= box.top() && hole.bottom() >= box.bottom();
    const bool spansWidth = hole.left() <= box.left() && hole.right() >= box.right();
    if (spansHeight && (box.left() < hole.left()) != (box.right() > hole.right())) {
        if (box.left() < hole.left())
            return {HoleCut::Cut, QRectF(QPointF(box.left(), box.top()), QPointF(hole.left(), box.bottom()))};
        return {HoleCut::Cut, QRectF(QPointF(hole.right(), box.top()), box.bottomRight())};
    }
    if (spansWidth && (box.top() < hole.top()) != (box.bottom() > hole.bottom())) {
        if (box.top() < hole.top())
            return {HoleCut::Cut, QRectF(box.topLeft(), QPointF(box.right(), hole.top()))};
        return {HoleCut::Cut, QRectF(QPointF(box.left(), hole.bottom()), box.bottomRight())};
    }
    return {};
}

void drawPlaced(QPainter &p, const Pose &pose, const QImage &shadow, const QImage &outline, double reach,
                const QRect &box, QPoint at, qreal dpr)
{
    p.save();
    // The sprites' own edges are transparent: no antialiased edge is needed, only filtering
    // inside the picture, as a texture gets from the GPU.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Only the square round the sprite's centre that holds its ink.
    const double centre = spriteRadius(pose.size) * dpr;
    const double half = reach + 1.0;
    const QRectF source(centre - half, centre - half, 2 * half, 2 * half);
    const auto draw = [&](const QImage &sprite, QPointF where) {
        QTransform t;
        t.translate(where.x() * dpr - box.x() + at.x(), where.y() * dpr - box.y() + at.y());
        t.rotate(pose.turn);
        t.scale(pose.scale, pose.scale);
        p.setTransform(t);
        p.drawImage(QRectF(-half, -half, 2 * half, 2 * half), sprite, source);
    };
    // In bands of a few rows: the painter hands a taller blend to its thread pool, and on a
    // busy machine waiting for those threads costs more than the blend.
    constexpr int kBand = 48;
    for (int top = 0; top < box.height(); top += kBand) {
        // The clip is in device pixels: the turn of the last draw must not apply to it.
        p.resetTransform();
        p.setClipRect(QRect(at.x(), at.y() + top, box.width(), std::min(kBand, box.height() - top)));
        p.setOpacity(1.0);
        draw(shadow, pose.centre + kShadowOffset);
        p.setOpacity(pose.alpha);
        draw(outline, pose.centre);
    }
    p.restore();
}

QList<QRect> gatherBoxes(const QList<QRect> &boxes, QList<int> *areaOf)
{
    QList<QRect> areas;
    QList<QList<int>> members;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (boxes[i].isEmpty())
            continue;
        areas.append(boxes[i]);
        members.append(QList<int>{int(i)});
    }
    // Areas only grow, so a pair that stays apart now may meet after another merge: go round
    // until a whole pass merges nothing.
    for (bool merged = true; merged;) {
        merged = false;
        for (qsizetype a = 0; a < areas.size(); ++a) {
            for (qsizetype b = a + 1; b < areas.size(); ++b) {
                if (!areas[a].intersects(areas[b]))
                    continue;
                areas[a] |= areas[b];
                members[a] += members[b];
                areas.removeAt(b);
                members.removeAt(b);
                merged = true;
                b = a; // the grown area meets the others again
            }
        }
    }
    if (areaOf) {
        areaOf->fill(-1, boxes.size());
        for (qsizetype a = 0; a < members.size(); ++a) {
            for (const int i : members[a])
                (*areaOf)[i] = int(a);
        }
    }
    return areas;
}

FieldPicture drawField(const QList<Pose> &poses, const QList<QImage> &shadows, const QList<QImage> &outlines,
                       const QList<double> &reach, qreal dpr)
{
    const qsizetype n = poses.size();
    QList<QRect> boxes(n);
    int margin = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!poses[i].shown)
            continue;
        boxes[i] = placedBox(poses[i], reach[i], dpr);
        margin = std::max(margin, placedOverhang(poses[i], reach[i]));
    }
    QList<int> areaOf;
    const QList<QRect> areas = gatherBoxes(boxes, &areaOf);

    // Shelves of pieces, a pixel apart, in a picture about as wide as the widest shelf needs. A
    // turned sprite reaches past its box (the box's clip keeps it off its neighbours); the margin
    // keeps it inside the picture too, whose edge the painter would otherwise round off by a
    // pixel.
    constexpr int kShelfWidth = 1024;
    FieldPicture field;
    QPoint cursor(margin, margin);
    int shelfHeight = 0;
    int width = 1;
    for (const QRect &area : areas) {
        if (cursor.x() > margin && cursor.x() + area.width() > kShelfWidth) {
            cursor = QPoint(margin, cursor.y() + shelfHeight + 1);
            shelfHeight = 0;
        }
        field.pieces.append({area, cursor});
        cursor.rx() += area.width() + 1;
        width = std::max(width, cursor.x() + margin);
        shelfHeight = std::max(shelfHeight, area.height());
    }
    field.picture = QImage(width, std::max(1, cursor.y() + shelfHeight + margin), QImage::Format_ARGB32_Premultiplied);
    field.picture.fill(Qt::transparent);
    QPainter painter(&field.picture);
    // In the order of the table, as the pictograms stack on the field.
    for (qsizetype i = 0; i < n; ++i) {
        if (areaOf[i] < 0)
            continue;
        const FieldPiece &piece = field.pieces[areaOf[i]];
        drawPlaced(painter, poses[i], shadows[i], outlines[i], reach[i], boxes[i],
                   piece.at + (boxes[i].topLeft() - piece.box.topLeft()), dpr);
    }
    return field;
}

int paint(QPainter &painter, QSizeF size, double phase, double intensity)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen shadow(QColor(0, 0, 0, 128), 1.3);
    int drawn = 0;
    for (int i = 0; i < kShapeCount; ++i) {
        const Pose pose = poseAt(i, size, phase, intensity);
        if (!pose.shown)
            continue;
        painter.save();
        painter.translate(pose.centre + kShadowOffset);
        painter.rotate(pose.turn);
        painter.scale(pose.scale, pose.scale);
        painter.setPen(shadow);
        drawShape(painter, pose.kind, pose.size);
        painter.restore();

        QColor colour(0x3E, 0x44, 0x4E);
        colour.setAlpha(int(std::lround(255 * pose.alpha)));
        painter.save();
        painter.translate(pose.centre);
        painter.rotate(pose.turn);
        painter.scale(pose.scale, pose.scale);
        painter.setPen(QPen(colour, pose.lineWidth));
        drawShape(painter, pose.kind, pose.size);
        painter.restore();
        ++drawn;
    }
    return drawn;
}

} // namespace AmbientArt

AmbientDecor::AmbientDecor(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemHasContents, true);
}

void AmbientDecor::setIntensity(double intensity)
{
    if (qFuzzyCompare(m_intensity, intensity))
        return;
    m_intensity = intensity;
    m_due = 3;
    update();
    Q_EMIT intensityChanged();
}

void AmbientDecor::setZones(const QStringList &zones)
{
    if (m_zones == zones)
        return;
    m_zones = zones;
    Q_EMIT zonesChanged();
}

void AmbientDecor::setIsStatic(bool isStatic)
{
    if (m_static == isStatic)
        return;
    m_static = isStatic;
    updateTimer();
    Q_EMIT isStaticChanged();
}

void AmbientDecor::tick()
{
    ++m_ticks;
    m_due = 3;
    update();
    Q_EMIT tickCountChanged();
}

namespace {

// One pictogram in the scene graph: its shadow and its outline, each a texture drawn once and
// then only moved, turned and faded. A step of the drift rewrites matrices and opacities; nothing
// is rasterised again until the size of the field changes.
struct PictogramNodes
{
    QSGOpacityNode *group = nullptr;
    QSGTransformNode *shadowPlace = nullptr;
    QSGTransformNode *outlinePlace = nullptr;
    QSGOpacityNode *outlineFade = nullptr;
    // How far the parts of its sprites' squares that are drawn reach from its centre.
    double radius = 0;
    // Made the first time the field's hole cuts the pictogram; its sprites hang below it while
    // it cuts, below the group otherwise (a clip of its own keeps a pictogram out of the batch
    // the others are drawn in).
    QSGClipNode *cut = nullptr;
};

// Hangs the pictogram's sprites below a rectangular clip to `keep` (the scene graph scissors
// it), or straight below its group.
void placeCut(PictogramNodes &nodes, const std::optional<QRectF> &keep)
{
    if (keep && !nodes.cut) {
        nodes.cut = new QSGClipNode;
        nodes.cut->setIsRectangular(true);
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4);
        nodes.cut->setGeometry(geometry);
        nodes.cut->setFlag(QSGNode::OwnsGeometry);
        nodes.group->appendChildNode(nodes.cut);
    }
    if (keep && nodes.cut->clipRect() != *keep) {
        nodes.cut->setClipRect(*keep);
        QSGGeometry::updateRectGeometry(nodes.cut->geometry(), *keep);
        nodes.cut->markDirty(QSGNode::DirtyGeometry);
    }
    QSGNode *parent = keep ? static_cast<QSGNode *>(nodes.cut) : static_cast<QSGNode *>(nodes.group);
    if (nodes.shadowPlace->parent() == parent)
        return;
    nodes.shadowPlace->parent()->removeChildNode(nodes.shadowPlace);
    nodes.outlineFade->parent()->removeChildNode(nodes.outlineFade);
    parent->appendChildNode(nodes.shadowPlace);
    parent->appendChildNode(nodes.outlineFade);
}

class DecorNode : public QSGNode
{
public:
    QSizeF builtFor;
    qreal dpr = 1;
    std::array<PictogramNodes, AmbientArt::kShapeCount> shapes{};
};

// The sprite shown in the square of half side `radius` round the origin, drawn over the part
// of the square that holds its ink only: most of a sprite's square is transparent, and a window
// without a GPU shades every pixel a quad covers, at every frame. `reach` grows to the farthest
// side of that part from the origin.
QSGSimpleTextureNode *textureNode(QQuickWindow *window, const QImage &image, double radius, double *reach)
{
    auto *node = new QSGSimpleTextureNode;
    node->setTexture(window->createTextureFromImage(image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureHasAlphaChannel) | QQuickWindow::TextureCanUseAtlas));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    const QRect part = AmbientArt::inkedPart(image);
    const double unit = image.width() > 0 ? 2 * radius / image.width() : 0;
    const QRectF shown(-radius + part.x() * unit, -radius + part.y() * unit, part.width() * unit, part.height() * unit);
    node->setSourceRect(part);
    node->setRect(shown);
    if (!part.isEmpty())
        *reach = std::max({*reach, -shown.left(), shown.right(), -shown.top(), shown.bottom()});
    return node;
}

// The sprites every field of the process has drawn, kept: a page built again (the home tab, the
// next title page) places the same pictograms and need not paint them all again before its
// first frame. Render threads of several windows may ask at once.
QImage cachedSprite(const AmbientArt::Pose &pose, bool shadow, qreal dpr)
{
    static QMutex lock;
    static QHash<QString, QImage> sprites;
    const QString key = QStringLiteral("%1 %2 %3 %4 %5").arg(pose.kind).arg(pose.size, 0, 'g', 10).arg(pose.lineWidth, 0, 'g', 10)
                            .arg(int(shadow)).arg(dpr, 0, 'g', 6);
    {
        const QMutexLocker locked(&lock);
        const auto found = sprites.constFind(key);
        if (found != sprites.constEnd())
            return *found;
    }
    QImage image = AmbientArt::sprite(pose, shadow, dpr);
    const QMutexLocker locked(&lock);
    // Every window size draws its own set; a few sets are plenty.
    if (sprites.size() > 8 * 2 * AmbientArt::kShapeCount)
        sprites.clear();
    sprites.insert(key, image);
    return image;
}

QTransform placeOf(QPointF centre, double turn, double scale)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(turn);
    t.scale(scale, scale);
    return t;
}

// The same field for the software renderer, where a turned or scaled picture is blended through
// its slowest path (an antialiased textured polygon per sprite: about 20 ms a step for the field
// on a machine without a GPU) while a picture drawn 1:1 at whole pixels is a plain blit. So each
// step turns and scales every pictogram's two sprites (drawn once, as above) into one shared
// picture (drawField), and a node per piece of it shows the piece 1:1 where it stands.
// A step's frame repaints whatever lies under the pieces (on the downloads screen: the cards'
// glass, text and buttons, all translucent over the field), so the pictograms take their steps
// in two halves, the even rows and half a step later the odd ones: each frame repaints under
// half of them, and a frame of a step costs half as much. Each pictogram still moves at the
// same pace. The halves stack even under odd, so where an even and an odd pictogram overlap
// (rarely, and both faint) the odd one lies on top whatever their order in the table.
class SoftwareDecorNode : public QSGNode
{
public:
    ~SoftwareDecorNode() override
    {
        for (QSGTexture *t : textures)
            delete t;
        delete blank;
    }

    static constexpr int kHalves = 2;
    QSizeF builtFor;
    qreal dpr = 1;
    QList<QImage> shadows;
    QList<QImage> outlines;
    QList<double> reach;
    // For each half of the pictograms (by the parity of their row), a node for each piece it
    // may have; those a step leaves unused are faded out and hold `blank`, so that no node keeps
    // a texture deleted under it.
    std::array<QSGOpacityNode *, kHalves * AmbientArt::kShapeCount> shown{};
    std::array<QSGSimpleTextureNode *, kHalves * AmbientArt::kShapeCount> pieces{};
    // Owned here: whether a texture node deletes the texture it is given a replacement for
    // differs between Qt releases.
    std::array<QSGTexture *, kHalves> textures{};
    QSGTexture *blank = nullptr;

    // A half's next picture, drawn on a pool thread while the one before it shows: the drift is
    // known in advance, so the frame of a step only has to hand the picture over.
    struct Ahead
    {
        double phase = 0;
        double intensity = 0;
        QSizeF area;
        QFuture<OffThread::Result<AmbientArt::FieldPicture>> picture;
    };
    std::array<std::optional<Ahead>, kHalves> ahead;

    // The poses of one half; the other half's pictograms are left out.
    [[nodiscard]] static QList<AmbientArt::Pose> posesAt(int half, QSizeF area, double phase, double intensity)
    {
        QList<AmbientArt::Pose> poses;
        poses.reserve(AmbientArt::kShapeCount);
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            poses.append(AmbientArt::poseAt(i, area, phase, intensity));
            if (i % kHalves != half)
                poses.last().shown = false;
        }
        return poses;
    }
};

// `due` names the halves (bit 0 the even pictograms, bit 1 the odd) to show at `phase`;
// `nextHalves` those the timer will ask for next, at `nextPhase`, to be drawn ahead.
QSGNode *updateSoftwareNode(QQuickWindow *window, SoftwareDecorNode *root, QSizeF area, double phase, double intensity,
                           int due, int nextHalves, double nextPhase)
{
    const qreal dpr = window->effectiveDevicePixelRatio();
    const auto shorter = [](QSizeF s) { return std::min(s.width(), s.height()); };
    if (root && (!qFuzzyCompare(shorter(root->builtFor), shorter(area)) || !qFuzzyCompare(root->dpr, dpr))) {
        delete root;
        root = nullptr;
    }
    if (!root) {
        root = new SoftwareDecorNode;
        root->dpr = dpr;
        due = 3;
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        root->blank = window->createTextureFromImage(blank, QQuickWindow::TextureHasAlphaChannel);
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose pose = AmbientArt::poseAt(i, area, phase, 1.0);
            root->shadows.append(cachedSprite(pose, true, dpr));
            root->outlines.append(cachedSprite(pose, false, dpr));
            const double centre = AmbientArt::spriteRadius(pose.size) * dpr;
            root->reach.append(std::max(AmbientArt::inkReach(root->shadows.last(), centre),
                                        AmbientArt::inkReach(root->outlines.last(), centre)));
        }
        for (size_t n = 0; n < root->pieces.size(); ++n) {
            auto *shown = new QSGOpacityNode;
            shown->setOpacity(0.0);
            auto *piece = new QSGSimpleTextureNode;
            piece->setTexture(root->blank);
            shown->appendChildNode(piece);
            root->appendChildNode(shown);
            root->shown[n] = shown;
            root->pieces[n] = piece;
        }
    }
    root->builtFor = area;

    for (int half = 0; half < SoftwareDecorNode::kHalves; ++half) {
        if (!(due & (1 << half)))
            continue;
        AmbientArt::FieldPicture field;
        bool drawn = false;
        std::optional<SoftwareDecorNode::Ahead> &ahead = root->ahead[size_t(half)];
        if (ahead && ahead->phase == phase && ahead->intensity == intensity && ahead->area == area && ahead->picture.isFinished()
            && ahead->picture.resultCount() > 0) {
            OffThread::Result<AmbientArt::FieldPicture> result = ahead->picture.result();
            drawn = !result.failure;
            if (drawn)
                field = std::move(result.value);
        }
        ahead.reset();
        // Not drawn ahead (the first step, a jump, a new intensity) or not ready yet: drawn here
        // rather than waited for, and whatever the pool thread draws is dropped.
        if (!drawn)
            field = AmbientArt::drawField(SoftwareDecorNode::posesAt(half, area, phase, intensity), root->shadows, root->outlines,
                                          root->reach, dpr);
        QSGTexture *texture = window->createTextureFromImage(field.picture, QQuickWindow::TextureHasAlphaChannel);
        for (int c = 0; c < AmbientArt::kShapeCount; ++c) {
            const size_t n = size_t(half * AmbientArt::kShapeCount + c);
            QSGOpacityNode *shown = root->shown[n];
            QSGSimpleTextureNode *piece = root->pieces[n];
            if (c >= field.pieces.size()) {
                // Left as it stands, an unused node costs the renderer nothing on the next steps.
                if (piece->texture() != root->blank) {
                    shown->setOpacity(0.0);
                    piece->setTexture(root->blank);
                }
                continue;
            }
            const AmbientArt::FieldPiece &at = field.pieces[c];
            shown->setOpacity(1.0);
            piece->setTexture(texture);
            piece->setSourceRect(QRectF(at.at, at.box.size()));
            piece->setRect(QRectF(QPointF(at.box.topLeft()) / dpr, QSizeF(at.box.size()) / dpr));
        }
        delete root->textures[size_t(half)];
        root->textures[size_t(half)] = texture;
    }

    for (int half = 0; half < SoftwareDecorNode::kHalves; ++half) {
        if (!(nextHalves & (1 << half)))
            continue;
        std::optional<SoftwareDecorNode::Ahead> &ahead = root->ahead[size_t(half)];
        if (ahead && ahead->phase == nextPhase && ahead->intensity == intensity && ahead->area == area)
            continue;
        ahead = SoftwareDecorNode::Ahead{nextPhase, intensity, area, {}};
        ahead->picture = OffThread::run([poses = SoftwareDecorNode::posesAt(half, area, nextPhase, intensity), shadows = root->shadows,
                                         outlines = root->outlines, reach = root->reach, dpr] {
            return AmbientArt::drawField(poses, shadows, outlines, reach, dpr);
        });
    }
    return root;
}

} // namespace

QSGNode *AmbientDecor::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QSizeF area = size();
    if (!(area.width() > 0) || !(area.height() > 0) || !window()) {
        delete oldNode;
        return nullptr;
    }
    // OpenGL over a software rasteriser pays for each sprite's turned, filtered quad, shadow and
    // outline apart, at every frame of the window (a slider's turn draws several): a field that
    // stands still is shown there as the software renderer shows it, in pieces of one picture
    // drawn 1:1, a fraction of the pixels.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    const bool inPieces = software || (!m_timer.isActive() && WindowRenderProfile::softwareRendering(window()));
    if (oldNode && inPieces != m_piecesNode.load()) {
        delete oldNode;
        oldNode = nullptr;
    }
    m_piecesNode = inPieces;
    if (inPieces)
    {
        // What the timer asks for next, to be drawn ahead: the odd half of this step, or the
        // even half (or, in whole steps, both) of the next.
        int nextHalves = 0;
        double nextPhase = 0;
        if (m_timer.isActive()) {
            nextHalves = !m_halfSteps ? 3 : m_nextHalf == 1 ? 2 : 1;
            nextPhase = AmbientArt::phaseForTicks(m_halfSteps && m_nextHalf == 1 ? m_ticks : m_ticks + 1);
        }
        const int due = std::exchange(m_due, 0);
        return updateSoftwareNode(window(), static_cast<SoftwareDecorNode *>(oldNode), area, phase(), m_intensity, due, nextHalves,
                                  nextPhase);
    }
    auto *root = static_cast<DecorNode *>(oldNode);
    const qreal dpr = window()->effectiveDevicePixelRatio();
    // The pictograms' sizes follow the shorter side only: a resize along the longer one moves
    // them without drawing them again.
    const auto shorter = [](QSizeF s) { return std::min(s.width(), s.height()); };
    if (root && (!qFuzzyCompare(shorter(root->builtFor), shorter(area)) || !qFuzzyCompare(root->dpr, dpr))) {
        delete root;
        root = nullptr;
    }
    const double phase = this->phase();
    if (!root) {
        root = new DecorNode;
        root->dpr = dpr;
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose pose = AmbientArt::poseAt(i, area, phase, 1.0);
            const double r = AmbientArt::spriteRadius(pose.size);
            PictogramNodes &nodes = root->shapes[size_t(i)];
            nodes.group = new QSGOpacityNode;
            nodes.shadowPlace = new QSGTransformNode;
            nodes.shadowPlace->appendChildNode(textureNode(window(), cachedSprite(pose, true, dpr), r, &nodes.radius));
            nodes.outlineFade = new QSGOpacityNode;
            nodes.outlinePlace = new QSGTransformNode;
            nodes.outlinePlace->appendChildNode(textureNode(window(), cachedSprite(pose, false, dpr), r, &nodes.radius));
            nodes.outlineFade->appendChildNode(nodes.outlinePlace);
            nodes.group->appendChildNode(nodes.shadowPlace);
            nodes.group->appendChildNode(nodes.outlineFade);
            root->appendChildNode(nodes.group);
        }
    }
    root->builtFor = area;
    for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
        const AmbientArt::Pose pose = AmbientArt::poseAt(i, area, phase, m_intensity);
        PictogramNodes &nodes = root->shapes[size_t(i)];
        const AmbientArt::HoleCut cut = AmbientArt::cutByHole(pose, nodes.radius, m_hole);
        const bool drawn = pose.shown && cut.kind != AmbientArt::HoleCut::Hidden;
        nodes.group->setOpacity(drawn ? 1.0 : 0.0);
        if (!drawn)
            continue;
        placeCut(nodes, cut.kind == AmbientArt::HoleCut::Cut ? std::optional<QRectF>(cut.keep) : std::nullopt);
        nodes.shadowPlace->setMatrix(placeOf(pose.centre + AmbientArt::kShadowOffset, pose.turn, pose.scale));
        nodes.outlinePlace->setMatrix(placeOf(pose.centre, pose.turn, pose.scale));
        nodes.outlineFade->setOpacity(pose.alpha);
    }
    return root;
}

void AmbientDecor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId()) {
        if (inSoftware() != m_halfSteps) {
            // The window's renderer is known once its scene graph runs.
            m_halfSteps = !m_halfSteps;
            m_nextHalf = 0;
            m_timer.start(m_halfSteps ? AmbientArt::kTickMs / 2 : AmbientArt::kTickMs, Qt::PreciseTimer, this);
        }
        if (!m_halfSteps) {
            tick();
            return;
        }
        // The even pictograms take the step, then half a step later the odd ones follow to it.
        if (m_nextHalf == 0) {
            ++m_ticks;
            Q_EMIT tickCountChanged();
        }
        m_due |= 1 << m_nextHalf;
        m_nextHalf ^= 1;
        update();
        return;
    }
    QQuickItem::timerEvent(event);
}

void AmbientDecor::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTimer();
}

void AmbientDecor::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_due = 3;
        update();
    }
}

// The drift runs only where somebody can see it: a static decor, a hidden one or one outside
// a window keeps its count and continues from it when it shows again.
void AmbientDecor::updateTimer()
{
    const bool wanted = !m_static && isVisible() && window() && !windowResting() && !softwareStill();
    if (wanted == m_timer.isActive())
        return;
    if (wanted) {
        m_halfSteps = inSoftware();
        m_nextHalf = 0;
        m_timer.start(m_halfSteps ? AmbientArt::kTickMs / 2 : AmbientArt::kTickMs, Qt::PreciseTimer, this);
    } else {
        m_timer.stop();
        // Stopped between two halves: the odd pictograms catch up with the step.
        if (m_nextHalf != 0) {
            m_nextHalf = 0;
            m_due = 3;
        }
    }
    // A field that starts or stops may be shown by another kind of node (see updatePaintNode).
    update();
    Q_EMIT tickingChanged();
}

void AmbientDecor::setRestsWithWindow(bool rests)
{
    if (m_restsWithWindow == rests)
        return;
    m_restsWithWindow = rests;
    updateTimer();
    Q_EMIT restsWithWindowChanged();
}

void AmbientDecor::setStillInSoftware(bool still)
{
    if (m_stillInSoftware == still)
        return;
    m_stillInSoftware = still;
    updateTimer();
    Q_EMIT stillInSoftwareChanged();
}

void AmbientDecor::setHole(const QRectF &hole)
{
    if (m_hole == hole)
        return;
    m_hole = hole;
    update();
    Q_EMIT holeChanged();
}

bool AmbientDecor::inSoftware() const
{
    const QQuickWindow *w = window();
    return w && w->rendererInterface() && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

// Without a GPU every step repaints on the processor whatever lies under the field. Qt's
// software scene graph repaints only the parts a step touched, and each half step half of them:
// a page with a lot under it (the home feed) asks for the field still there, the others keep the
// drift at a few percent of a core. OpenGL over a software rasteriser repaints the whole window
// for every step (the title page took most of a core): there the field rests on every page.
bool AmbientDecor::softwareStill() const
{
    if (!WindowRenderProfile::softwareRendering(window()))
        return false;
    return m_stillInSoftware || !inSoftware();
}

void AmbientDecor::watchWindow(QQuickWindow *window)
{
    disconnect(m_windowActive);
    disconnect(m_windowVisibility);
    disconnect(m_windowProfile);
    if (!window)
        return;
    m_windowActive = connect(window, &QWindow::activeChanged, this, &AmbientDecor::updateTimer);
    m_windowVisibility = connect(window, &QWindow::visibilityChanged, this, &AmbientDecor::updateTimer);
    // The OpenGL renderer is known only once the window's scene graph has started.
    // It also decides how a still field is shown (see updatePaintNode).
    m_windowProfile = connect(WindowRenderProfile::of(window), &WindowRenderProfile::softwareRenderingChanged, this, [this] {
        updateTimer();
        update();
    });
}

// Nobody watches a window in the background or out of sight: the drift waits there without a
// step or a frame, and goes on from the same step when the window is in front again.
bool AmbientDecor::windowResting() const
{
    const QQuickWindow *w = window();
    if (!m_restsWithWindow || !w)
        return false;
    const QWindow::Visibility shown = w->visibility();
    return !w->isActive() || shown == QWindow::Hidden || shown == QWindow::Minimized;
}
