#include "gl_video_item.h"

#include "libmpv_engine.h"
#include "mpv_core.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// Lives on the render thread. synchronize() runs there with the GUI thread blocked and the
// OpenGL context current, which is where the render context is created and freed.
class GlVideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~GlVideoRenderer() override { freeContext(); }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<GlVideoItem *>(item);
        m_frames = video->m_frames;
        auto *mpv = qobject_cast<LibmpvEngine *>(video->m_engine.data());
        std::shared_ptr<MpvCore> core = mpv && mpv->isStarted() ? mpv->core() : nullptr;
        if (core == m_core)
            return;
        freeContext();
        if (!core)
            return;
        m_core = std::move(core);
        m_relay = video->m_relay;
        mpv_opengl_init_params gl{&glProcAddress, nullptr};
        const char *apiType = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(apiType)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = mpv_render_context_create(&m_context, m_core->handle, params);
        if (rc < 0) {
            qCWarning(lcMedia) << "OpenGL video: no render context:" << mpv_error_string(rc);
            m_context = nullptr;
            m_core.reset();
            return;
        }
        ++m_core->renderContexts;
        mpv_render_context_set_update_callback(m_context, &MpvUpdateRelay::onUpdate, m_relay.get());
        // The engine is alive while the GUI thread is blocked here; the call runs over there.
        QMetaObject::invokeMethod(mpv, "renderTargetReady", Qt::QueuedConnection);
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        if (!m_context)
            return;
        QOpenGLFramebufferObject *target = framebufferObject();
        mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = mpv_render_context_render(m_context, params);
        if (rc < 0) {
            qCWarning(lcMedia) << "OpenGL video: render failed:" << mpv_error_string(rc);
            return;
        }
        if (m_frames)
            ++*m_frames;
    }

private:
    void freeContext()
    {
        if (m_context) {
            mpv_render_context_set_update_callback(m_context, nullptr, nullptr);
            mpv_render_context_free(m_context);
            m_context = nullptr;
            --m_core->renderContexts;
        }
        m_core.reset();
        m_relay.reset();
    }

    // Shared with the item: the item may be gone while its node still renders a last frame.
    std::shared_ptr<std::atomic<int>> m_frames;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    mpv_render_context *m_context = nullptr;
};

GlVideoItem::GlVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_relay(std::make_shared<MpvUpdateRelay>(this, "onMpvUpdate"))
    , m_frames(std::make_shared<std::atomic<int>>(0))
{
    // libmpv draws top-down into the framebuffer (FLIP_Y 0).
    setMirrorVertically(false);
}

GlVideoItem::~GlVideoItem()
{
    m_relay->clear();
}

void GlVideoItem::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    // The renderer lets go of a destroyed engine's core at the next synchronisation.
    if (m_engine)
        connect(m_engine, &QObject::destroyed, this, [this] { update(); });
    update();
    Q_EMIT engineChanged();
}

QQuickFramebufferObject::Renderer *GlVideoItem::createRenderer() const
{
    return new GlVideoRenderer;
}

void GlVideoItem::onMpvUpdate()
{
    update();
    const int frames = m_frames->load();
    if (frames != m_reportedFrames) {
        m_reportedFrames = frames;
        Q_EMIT framesRenderedChanged();
    }
}
