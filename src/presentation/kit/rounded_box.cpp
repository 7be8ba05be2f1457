#include "rounded_box.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <QtMath>

#include <vector>

namespace {

// Premultiplied, as the vertex colour material expects.
QSGGeometry::ColoredPoint2D vertex(float x, float y, const QColor &c, float alpha = 1.0f)
{
    const float a = float(c.alphaF()) * alpha;
    QSGGeometry::ColoredPoint2D v;
    v.set(x, y, uchar(qRound(c.redF() * a * 255)), uchar(qRound(c.greenF() * a * 255)), uchar(qRound(c.blueF() * a * 255)),
          uchar(qRound(a * 255)));
    return v;
}

// One outline of the box moved `inset` px inwards (outwards when negative), with its colour.
struct Contour
{
    qreal inset;
    QColor color;
    float alpha;
};

// The box's geometry: rings between consecutive outlines (each corner arc in `segments` steps),
// then the inside of the innermost one as four corner fans and three bands.
void buildGeometry(QSGGeometry *g, qreal w, qreal h, qreal radius, const std::vector<Contour> &contours)
{
    const qreal r = qBound<qreal>(0, radius, qMin(w, h) / 2);
    const int segments = qBound(1, qCeil(r / 2), 16);
    const int perCorner = segments + 1;
    const int perContour = 4 * perCorner;
    const QPointF centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    const qreal startAngle[4] = {-M_PI / 2, 0, M_PI / 2, M_PI};
    const QPointF outward[4] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

    const int k = int(contours.size());
    const int vertexCount = k * perContour + 4;
    const int ringTriangles = (k - 1) * perContour * 2;
    const int fillTriangles = 4 * segments + 5 * 2;
    g->allocate(vertexCount, 3 * (ringTriangles + fillTriangles));
    auto *v = g->vertexDataAsColoredPoint2D();
    quint16 *idx = g->indexDataAsUShort();

    for (int c = 0; c < k; ++c) {
        const Contour &ct = contours[size_t(c)];
        const qreal rr = r - ct.inset;
        for (int corner = 0; corner < 4; ++corner) {
            for (int s = 0; s <= segments; ++s) {
                const qreal a = startAngle[corner] + (M_PI / 2) * s / segments;
                // A corner the inset passes is a sharp corner moved inwards.
                const QPointF pt = rr > 0 ? centres[corner] + QPointF(rr * qCos(a), rr * qSin(a)) : centres[corner] + outward[corner] * rr;
                const qreal px = pt.x();
                const qreal py = pt.y();
                v[c * perContour + corner * perCorner + s] = vertex(float(px), float(py), ct.color, ct.alpha);
            }
        }
    }
    const int centreBase = k * perContour;
    const QColor fill = contours.back().color;
    const qreal innerRadius = r - contours.back().inset;
    for (int corner = 0; corner < 4; ++corner) {
        const QPointF c = centres[corner] + outward[corner] * qMin<qreal>(0, innerRadius);
        v[centreBase + corner] = vertex(float(c.x()), float(c.y()), fill, contours.back().alpha);
    }

    int n = 0;
    const auto tri = [&](int a, int b, int c) {
        idx[n++] = quint16(a);
        idx[n++] = quint16(b);
        idx[n++] = quint16(c);
    };
    for (int c = 0; c + 1 < k; ++c) {
        const int outer = c * perContour;
        const int inner = (c + 1) * perContour;
        for (int i = 0; i < perContour; ++i) {
            const int j = (i + 1) % perContour;
            tri(outer + i, outer + j, inner + i);
            tri(inner + i, outer + j, inner + j);
        }
    }
    const int in = (k - 1) * perContour;
    for (int corner = 0; corner < 4; ++corner) {
        for (int s = 0; s < segments; ++s)
            tri(centreBase + corner, in + corner * perCorner + s, in + corner * perCorner + s + 1);
    }
    const auto first = [&](int corner) { return in + corner * perCorner; };
    const auto last = [&](int corner) { return in + corner * perCorner + segments; };
    const auto quad = [&](int a, int b, int c, int d) {
        tri(a, b, c);
        tri(a, c, d);
    };
    // Corners: 0 top right, 1 bottom right, 2 bottom left, 3 top left.
    quad(centreBase + 3, centreBase + 0, centreBase + 1, centreBase + 2); // the middle
    quad(last(3), first(0), centreBase + 0, centreBase + 3);               // the top band
    quad(centreBase + 2, centreBase + 1, last(1), first(2));               // the bottom band
    quad(centreBase + 0, last(0), first(1), centreBase + 1);               // the right band
    quad(last(2), centreBase + 2, centreBase + 3, first(3));               // the left band
    Q_ASSERT(n == g->indexCount());
}

} // namespace

RoundedBox::RoundedBox(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void RoundedBox::setColor(const QColor &c)
{
    if (m_color == c)
        return;
    m_color = c;
    update();
    syncStandIn();
    Q_EMIT changed();
}

void RoundedBox::setRadius(qreal r)
{
    if (qFuzzyCompare(m_radius, r))
        return;
    m_radius = r;
    update();
    syncStandIn();
    Q_EMIT changed();
}

void RoundedBox::setBorderWidth(qreal w)
{
    if (qFuzzyCompare(m_borderWidth, w))
        return;
    m_borderWidth = w;
    update();
    syncStandIn();
    Q_EMIT changed();
}

void RoundedBox::setBorderColor(const QColor &c)
{
    if (m_borderColor == c)
        return;
    m_borderColor = c;
    update();
    syncStandIn();
    Q_EMIT changed();
}

void RoundedBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
        syncStandIn();
    }
}

qreal RoundedBox::pixelBorder() const
{
    // Whole device pixels, as the Rectangle's pixel-aligned border.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return m_borderWidth > 0 ? qRound(m_borderWidth * dpr) / dpr : 0;
}

QSGNode *RoundedBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    if (m_standIn) {
        delete old;
        return nullptr;
    }

    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // One pixel of antialiasing centred on the outer edge, then the border and the fill.
    const qreal bw = pixelBorder();
    std::vector<Contour> contours;
    const QColor edge = bw > 0 ? m_borderColor : m_color;
    contours.push_back({-0.5, edge, 0.0f});
    contours.push_back({0.5, edge, 1.0f});
    if (bw > 1)
        contours.push_back({bw - 0.5, m_borderColor, 1.0f});
    if (bw > 0)
        contours.push_back({bw + 0.5, m_color, 1.0f});
    buildGeometry(node->geometry(), width(), height(), m_radius, contours);
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

void RoundedBox::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && !m_standIn && value.window->rendererInterface()
        && value.window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        makeStandIn();
}

// The software scene graph draws no custom geometry, and its Rectangle costs little: there the
// box is a Rectangle, so it looks exactly as one.
void RoundedBox::makeStandIn()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return;
    auto *component = engine->findChild<QQmlComponent *>(QStringLiteral("roundedBoxStandIn"), Qt::FindDirectChildrenOnly);
    if (!component) {
        component = new QQmlComponent(engine, engine);
        component->setObjectName(QStringLiteral("roundedBoxStandIn"));
        component->setData("import QtQuick\nRectangle {}\n", QUrl(QStringLiteral("qrc:/Nivra/RoundedBoxStandIn.qml")));
    }
    m_standIn = qobject_cast<QQuickItem *>(component->create(qmlContext(this)));
    if (!m_standIn)
        return;
    m_standIn->setParent(this);
    m_standIn->setParentItem(this);
    m_standIn->setZ(-1);
    setFlag(ItemHasContents, false);
    syncStandIn();
}

void RoundedBox::syncStandIn()
{
    if (!m_standIn)
        return;
    m_standIn->setSize(size());
    m_standIn->setProperty("color", m_color);
    m_standIn->setProperty("radius", m_radius);
    QQmlProperty::write(m_standIn, QStringLiteral("border.width"), m_borderWidth);
    QQmlProperty::write(m_standIn, QStringLiteral("border.color"), m_borderColor);
}
