#include "video_view.h"

#include "gl_video_item.h"
#include "software_video_item.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

VideoView::VideoView(QQuickItem *parent)
    : QQuickItem(parent)
{
}

VideoView::~VideoView() = default;

void VideoView::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    m_engine = engine;
    if (auto *gl = qobject_cast<GlVideoItem *>(m_surface.data()))
        gl->setEngine(engine);
    else if (auto *sw = qobject_cast<SoftwareVideoItem *>(m_surface.data()))
        sw->setEngine(engine);
    Q_EMIT engineChanged();
}

void VideoView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && !m_surface)
        createSurface();
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_surface)
        m_surface->setSize(newGeometry.size());
}

void VideoView::createSurface()
{
    // The graphics API is known from the window's creation on, before its scene graph starts.
    const auto api = window()->rendererInterface()->graphicsApi();
    if (api == QSGRendererInterface::OpenGL) {
        auto *gl = new GlVideoItem(this);
        gl->setEngine(m_engine);
        m_surface = gl;
        m_backend = kOpenGl;
    } else {
        auto *sw = new SoftwareVideoItem(this);
        sw->setEngine(m_engine);
        m_surface = sw;
        m_backend = kSoftware;
    }
    m_surface->setSize(size());
    Q_EMIT backendChanged();
}
