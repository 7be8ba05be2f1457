/*
 * Builds the triangle mesh of a rounded box out of nested outlines. All outlines of one mesh get
 * the same number of vertices in the same order, so neighbouring ones can be joined index by
 * index, and the inside of the last can be filled from the same vertices plus four extra ones.
 * newNode gives an empty node whose geometry build then sizes and fills; build computes its counts
 * first, allocates once, then writes vertices and after them indices. vertex turns a colour and an
 * alpha into the premultiplied bytes stored for each point.
 */
#include "rounded_mesh.h"

#include <QSGVertexColorMaterial>
#include <QtMath>

#include <array>

namespace RoundedMesh {

QSGGeometryNode *newNode()
{
    // The index type has to stay 16 bit, because build writes through indexDataAsUShort. The
    // geometry starts with no vertices and no indices, so the node draws nothing until build has
    // run.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    auto *node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

QSGGeometry::ColoredPoint2D vertex(QPointF at, const QColor &c, float alpha)
{
    // The colour's own alpha and the contour's multiply, and the colour channels are scaled by the
    // product: opaque red at alpha 0.5 is stored as 128, 0, 0, 128.
    const float a = float(c.alphaF()) * alpha;
    QSGGeometry::ColoredPoint2D v;
    v.set(float(at.x()), float(at.y()), uchar(qRound(c.redF() * a * 255)), uchar(qRound(c.greenF() * a * 255)),
          uchar(qRound(c.blueF() * a * 255)), uchar(qRound(a * 255)));
    return v;
}

// Each outline is the same walk round the box: a corner arc in `segments` steps, then the
// straight edge to the next corner, clockwise from the top right corner. Outline i's vertex j
// faces outline i+1's vertex j, so consecutive outlines are joined by quads.
void build(QSGGeometry *g, QSizeF size, qreal radius, const std::vector<Contour> &contours, const Options &options)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // A radius above half the shorter side would make the corner arcs overlap, so it is cut there:
    // 30 in a 100 x 40 box becomes 20.
    const qreal r = qBound<qreal>(0, radius, qMin(w, h) / 2);
    // About one step for every 2 px of radius: 10 gives 5 steps, anything above 30 stays at 16. At
    // radius 0 one step remains, its points all on the corner, so the index arithmetic below needs
    // no special case.
    const int segments = qBound(1, qCeil(r / 2), 16);
    const std::array<QPointF, 4> centres = {QPointF(w - r, r), QPointF(w - r, h - r), QPointF(r, h - r), QPointF(r, r)};
    // With y pointing down, -90 degrees is the top of a circle, so the top right arc runs from its
    // top to its right side and each following corner starts where the previous one ended.
    const std::array<qreal, 4> startAngle = {-M_PI / 2, 0, M_PI / 2, M_PI};
    const std::array<QPointF, 4> outward = {QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1), QPointF(-1, -1)};
    // The edge after corner c: right, bottom, left, top.
    const std::array<qreal, 4> edgeLength = {h - 2 * r, w - 2 * r, h - 2 * r, w - 2 * r};
    // Extra vertices inside each straight edge: an edge of 100 px with a step of 20 gets 4, which
    // cut it into 5 parts. They are counted on the box without inset, so each contour gets the
    // same number and facing vertices keep their indices.
    std::array<int, 4> between{};
    for (int c = 0; c < 4; ++c)
        between[size_t(c)] = options.edgeStep > 0 ? qMax(0, qCeil(edgeLength[size_t(c)] / options.edgeStep) - 1) : 0;
    std::array<int, 4> cornerStart{};
    int perContour = 0;
    for (int c = 0; c < 4; ++c) {
        cornerStart[size_t(c)] = perContour;
        perContour += segments + 1 + between[size_t(c)];
    }
    // Indices within one outline: the first and last vertex of a corner's arc. The vertices
    // between last(corner) and the next corner's first lie on the straight edge.
    const auto first = [&](int corner) { return cornerStart[size_t(corner)]; };
    const auto last = [&](int corner) { return cornerStart[size_t(corner)] + segments; };

    const int k = int(contours.size());
    // Must come before the fill, which reads contours.back(). An empty box leaves an empty mesh
    // rather than the previous one.
    if (k == 0 || w <= 0 || h <= 0) {
        g->allocate(0, 0);
        return;
    }
    const int fillVertices = options.fillInside ? 4 : 0;
    int fillTriangles = 0;
    if (options.fillInside) {
        // One triangle for each arc step in the four corner fans and two for the middle box. Each
        // edge band then adds its inner vertices plus two. With 5 segments and no edge steps that
        // is 20 + 2 + 8 = 30.
        fillTriangles = 4 * segments + 2;
        for (int c = 0; c < 4; ++c)
            fillTriangles += between[size_t(c)] + 2;
    }
    const int ringTriangles = (k - 1) * perContour * 2;
    // These counts must match exactly what the tri calls below write, since idx is filled without
    // a bounds check. Two contours of 24 vertices with a fill take 52 vertices and 3 * (48 + 30) =
    // 234 indices.
    g->allocate(k * perContour + fillVertices, 3 * (ringTriangles + fillTriangles));
    auto *v = g->vertexDataAsColoredPoint2D();
    quint16 *idx = g->indexDataAsUShort();

    std::vector<QPointF> outline(static_cast<size_t>(perContour));
    for (int ci = 0; ci < k; ++ci) {
        const Contour &ct = contours[size_t(ci)];
        // Every contour keeps the corner centres and only changes the radius. With r = 4 and inset
        // 6, rr is -2 and the top right point becomes (w - 6, 6), the sharp corner of the box
        // moved in by 6.
        const qreal rr = r - ct.inset;
        for (int corner = 0; corner < 4; ++corner) {
            for (int s = 0; s <= segments; ++s) {
                const qreal a = startAngle[size_t(corner)] + (M_PI / 2) * s / segments;
                // A corner the inset passes is a sharp corner moved inwards.
                outline[size_t(first(corner) + s)] = rr > 0 ? centres[size_t(corner)] + QPointF(rr * qCos(a), rr * qSin(a))
                                                            : centres[size_t(corner)] + outward[size_t(corner)] * rr;
            }
        }
        for (int corner = 0; corner < 4; ++corner) {
            const QPointF from = outline[size_t(last(corner))];
            const QPointF to = outline[size_t(first((corner + 1) % 4))];
            const int n = between[size_t(corner)];
            for (int i = 1; i <= n; ++i)
                outline[size_t(last(corner) + i)] = from + (to - from) * (qreal(i) / (n + 1));
        }
        for (int i = 0; i < perContour; ++i) {
            const QPointF at = outline[size_t(i)];
            v[ci * perContour + i] = vertex(at, options.shade ? options.shade(at, ct) : ct.color, ct.alpha);
        }
    }

    int n = 0;
    const auto tri = [&](int a, int b, int c) {
        idx[n++] = quint16(a);
        idx[n++] = quint16(b);
        idx[n++] = quint16(c);
    };
    // Each outline vertex and its successor form a quad with the two facing vertices of the next
    // outline, split into two triangles. The modulo closes the ring. A single contour has no ring
    // and leaves only the fill.
    for (int ci = 0; ci + 1 < k; ++ci) {
        const int outer = ci * perContour;
        const int inner = (ci + 1) * perContour;
        for (int i = 0; i < perContour; ++i) {
            const int j = (i + 1) % perContour;
            tri(outer + i, outer + j, inner + i);
            tri(inner + i, outer + j, inner + j);
        }
    }
    if (options.fillInside) {
        // The inside of the innermost outline: a fan in each corner, a band along each edge and
        // the box between the corner centres.
        const Contour &innermost = contours.back();
        const int in = (k - 1) * perContour;
        const int centre = k * perContour;
        const qreal innerRadius = r - innermost.inset;
        for (int corner = 0; corner < 4; ++corner) {
            // While the innermost outline still has a radius this is the arc's centre. Once the
            // inset has passed the radius it is the sharp corner itself, so fans and bands shrink
            // to zero area and the middle box covers the whole inside.
            const QPointF at = centres[size_t(corner)] + outward[size_t(corner)] * qMin<qreal>(0, innerRadius);
            v[centre + corner] = vertex(at, options.shade ? options.shade(at, innermost) : innermost.color, innermost.alpha);
        }
        for (int corner = 0; corner < 4; ++corner) {
            for (int s = 0; s < segments; ++s)
                tri(centre + corner, in + first(corner) + s, in + first(corner) + s + 1);
        }
        tri(centre + 3, centre + 0, centre + 1);
        tri(centre + 3, centre + 1, centre + 2);
        for (int corner = 0; corner < 4; ++corner) {
            const int next = (corner + 1) % 4;
            // The edge after the last corner ends at vertex 0, not at a higher index, so its chain
            // runs to the end of the outline and the last step wraps back to the start.
            const int chainEnd = in + (next == 0 ? perContour : first(next));
            for (int p = in + last(corner); p < chainEnd; ++p)
                tri(centre + corner, p, p + 1 == in + perContour ? in : p + 1);
            tri(centre + corner, in + first(next), centre + next);
        }
    }
    Q_ASSERT(n == g->indexCount());
}

} // namespace RoundedMesh
