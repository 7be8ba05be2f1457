#include "video_view.h"

#include "media_module.h"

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
    if (MediaBackend *backend = MediaModule::instance()->backend(); backend && m_surface)
        backend->setSurfaceEngine(m_surface, engine);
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
    if (m_surface || !window())
        return;
    MediaModule *module = MediaModule::instance();
    MediaBackend *backend = module->backend();
    if (!backend) {
        // Made once the module is ready; a module that failed leaves the view empty (the
        // player shows the error of its engine).
        if (!module->isFinished())
            connect(module, &MediaModule::finished, this, &VideoView::createSurface, Qt::UniqueConnection);
        return;
    }
    // The graphics API is known from the window's creation on, before its scene graph starts.
    const bool openGl = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    m_surface = backend->createVideoSurface(openGl, this);
    m_backend = openGl ? kOpenGl : kSoftware;
    backend->setSurfaceEngine(m_surface, m_engine);
    m_surface->setSize(size());
    Q_EMIT backendChanged();
}
