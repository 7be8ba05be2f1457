#pragma once

#include <QColor>
#include <QPointF>
#include <QSGGeometry>
#include <QSGGeometryNode>
#include <QSizeF>

#include <functional>
#include <vector>

// Coloured triangle meshes of a rounded box, drawn with the scene graph's vertex colour
// material: a band between outlines of the box moved inwards by given amounts, optionally with
// the inside of the innermost one filled. Mesa's software rasteriser (llvmpipe) fills such a
// mesh for the area it covers, where a picture of the box's size costs its whole area.
namespace RoundedMesh {

// One outline of the box moved `inset` px inwards (outwards when negative), with its colour.
struct Contour
{
    qreal inset = 0;
    QColor color;
    float alpha = 1.0f;
};

// The colour of a point of an outline; the contour's alpha still applies.
using Shade = std::function<QColor(QPointF at, const Contour &contour)>;

struct Options
{
    // The inside of the innermost outline, in its colour.
    bool fillInside = true;
    // Straight edges get a vertex every so many px (0: only at the corners), for a shade that
    // changes along them.
    qreal edgeStep = 0;
    // Without one every vertex has its contour's colour.
    Shade shade;
};

// A node for such a mesh: an empty geometry of coloured points drawn as triangles, with the
// vertex colour material; the node owns both.
[[nodiscard]] QSGGeometryNode *newNode();

// (Re)allocates `geometry` with the mesh of a `size` box with corners of `radius`; contours go
// from the outermost to the innermost.
void build(QSGGeometry *geometry, QSizeF size, qreal radius, const std::vector<Contour> &contours, const Options &options = {});

// `color` at `alpha`, premultiplied, as the vertex colour material expects.
[[nodiscard]] QSGGeometry::ColoredPoint2D vertex(QPointF at, const QColor &color, float alpha = 1.0f);

} // namespace RoundedMesh
