/*
 * Draws a filled rounded rectangle with an optional border in one of two ways. Normally the scene
 * graph calls updatePaintNode(), which builds a mesh from a list of insets and colours. Once
 * itemChange() finds a window on the software backend, a QML Rectangle child takes over and the
 * item stops drawing itself. The setters and a change of size therefore serve both paths: update()
 * for the mesh, and syncStandIn() for the child, which does nothing while there is none.
 */
#include "rounded_box.h"
#include "rounded_mesh.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>

#include <vector>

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
    // At a ratio of 1.5 a width of 1 becomes qRound(1.5) / 1.5 = 2 / 1.5, about 1.33 logical
    // pixels. A width under half a device pixel rounds to 0, and the mesh gets no border.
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
    if (!node)
        node = RoundedMesh::newNode();
    // One pixel of antialiasing centred on the outer edge, then the border and the fill.
    const qreal bw = pixelBorder();
    std::vector<RoundedMesh::Contour> contours;
    // Insets run from outside to inside: a border of 2 gives -0.5, 0.5, 1.5 and 2.5, with the
    // colour turning into the fill across the last two. At 1 the third would repeat 0.5 and is
    // left out.
    const QColor edge = bw > 0 ? m_borderColor : m_color;
    contours.push_back({-0.5, edge, 0.0f});
    contours.push_back({0.5, edge, 1.0f});
    if (bw > 1)
        contours.push_back({bw - 0.5, m_borderColor, 1.0f});
    if (bw > 0)
        contours.push_back({bw + 0.5, m_color, 1.0f});
    RoundedMesh::build(node->geometry(), size(), m_radius, contours);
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
    // One component per engine, found again by its object name, so the boxes of an engine share it
    // instead of each compiling the snippet.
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
    // Below the box's other children: as a later sibling of equal z it would paint over those
    // already there.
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
    // setProperty() does not resolve a dotted name, so the grouped border properties go through
    // QQmlProperty.
    QQmlProperty::write(m_standIn, QStringLiteral("border.width"), m_borderWidth);
    QQmlProperty::write(m_standIn, QStringLiteral("border.color"), m_borderColor);
}
