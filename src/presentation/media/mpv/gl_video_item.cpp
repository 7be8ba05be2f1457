#include "gl_video_item.h"

#include "libmpv_engine.h"
#include "mpv_core.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

// Rendered even while the item has no size: a frame libmpv announced and nobody rendered
// holds its video output back for a while on every frame.
constexpr int kMinSide = 16;

} // namespace

// The item's scene-graph node, on the render thread. sync() runs there with the GUI thread
// blocked and the OpenGL context current, which is where the render context is created and
// freed; renderIfNew() runs before each scene-graph frame and asks libmpv whether it has a
// frame the texture does not show yet.
class GlVideoNode final : public QObject, public QSGSimpleTextureNode
{
public:
    explicit GlVideoNode(QQuickWindow *window)
        : m_window(window)
    {
        // The texture always has the item's size in pixels, so it is shown one texel to a
        // pixel: nearest sampling looks the same and is markedly cheaper on a software
        // rasteriser (llvmpipe), where this quad is a good part of each frame's cost.
        setFiltering(QSGTexture::Nearest);
        connect(window, &QQuickWindow::beforeRendering, this, &GlVideoNode::renderIfNew, Qt::DirectConnection);
    }

    ~GlVideoNode() override
    {
        // The texture and framebuffer go with the members; the context is still current
        // here (nodes are deleted while the scene graph synchronises or is invalidated).
        freeContext();
    }

    void sync(GlVideoItem *item)
    {
        m_frames = item->m_frames;
        m_drawnRelay = item->m_drawnRelay;
        auto *mpv = qobject_cast<LibmpvEngine *>(item->m_engine.data());
        std::shared_ptr<MpvCore> core = mpv && mpv->isStarted() ? mpv->core() : nullptr;
        if (core != m_core) {
            freeContext();
            if (core)
                createContext(std::move(core), item->m_relay, mpv);
        }

        const qreal dpr = m_window->effectiveDevicePixelRatio();
        const QSize size(std::max(kMinSide, qRound(item->width() * dpr)), std::max(kMinSide, qRound(item->height() * dpr)));
        if (!m_fbo || m_fbo->size() != size) {
            auto fbo = std::make_unique<QOpenGLFramebufferObject>(size);
            std::unique_ptr<QSGTexture> texture(
                QNativeInterface::QSGOpenGLTexture::fromNative(fbo->texture(), m_window, size, {}));
            // The new texture shows nothing yet: the current frame is drawn into it again,
            // black until libmpv has one.
            auto *gl = QOpenGLContext::currentContext()->functions();
            fbo->bind();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            fbo->bindDefault();
            setTexture(texture.get());
            m_texture = std::move(texture);
            m_fbo = std::move(fbo);
            m_redraw = true;
        }
        setRect(item->boundingRect());
    }

private:
    void createContext(std::shared_ptr<MpvCore> core, std::shared_ptr<MpvUpdateRelay> relay, LibmpvEngine *engine)
    {
        mpv_opengl_init_params gl{&glProcAddress, nullptr};
        const char *apiType = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(apiType)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = mpv_render_context_create(&m_context, core->handle, params);
        if (rc < 0) {
            qCWarning(lcMedia) << "OpenGL video: no render context:" << mpv_error_string(rc);
            m_context = nullptr;
            return;
        }
        m_core = std::move(core);
        m_relay = std::move(relay);
        ++m_core->renderContexts;
        mpv_render_context_set_update_callback(m_context, &MpvUpdateRelay::onUpdate, m_relay.get());
        m_redraw = true;
        // The engine is alive while the GUI thread is blocked here; the call runs over there.
        QMetaObject::invokeMethod(engine, "renderTargetReady", Qt::QueuedConnection);
    }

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

    void renderIfNew()
    {
        if (!m_context || !m_fbo)
            return;
        // Asked before every scene-graph frame: cheap, and it also consumes the update the
        // callback announced, as libmpv expects.
        const bool newFrame = (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
        if (!newFrame && !m_redraw)
            return;
        m_redraw = false;

        m_window->beginExternalCommands();
        mpv_opengl_fbo fbo{static_cast<int>(m_fbo->handle()), m_fbo->width(), m_fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = mpv_render_context_render(m_context, params);
        QOpenGLContext::currentContext()->functions()->glBindFramebuffer(
            GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
        m_window->endExternalCommands();
        if (rc < 0) {
            qCWarning(lcMedia) << "OpenGL video: render failed:" << mpv_error_string(rc);
            return;
        }
        markDirty(QSGNode::DirtyMaterial);
        if (m_frames)
            ++*m_frames;
        if (m_drawnRelay)
            MpvUpdateRelay::onUpdate(m_drawnRelay.get());
    }

    QQuickWindow *m_window;
    // Shared with the item: the item may be gone while its node still renders a last frame.
    std::shared_ptr<std::atomic<int>> m_frames;
    std::shared_ptr<MpvUpdateRelay> m_drawnRelay;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    mpv_render_context *m_context = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::unique_ptr<QSGTexture> m_texture;
    // The texture lost its frame (new context, new size): draw the current one again.
    bool m_redraw = false;
};

GlVideoItem::GlVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_relay(std::make_shared<MpvUpdateRelay>(this, "onMpvUpdate"))
    , m_drawnRelay(std::make_shared<MpvUpdateRelay>(this, "onFrameDrawn"))
    , m_frames(std::make_shared<std::atomic<int>>(0))
{
    setFlag(ItemHasContents, true);
}

GlVideoItem::~GlVideoItem()
{
    m_relay->clear();
    m_drawnRelay->clear();
}

void GlVideoItem::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = engine;
    // The node lets go of a destroyed engine's core at the next synchronisation.
    if (m_engine)
        connect(m_engine, &QObject::destroyed, this, [this] { update(); });
    update();
    Q_EMIT engineChanged();
}

QSGNode *GlVideoItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<GlVideoNode *>(oldNode);
    if (!window())
        return node;
    if (!node)
        node = new GlVideoNode(window());
    node->sync(this);
    return node;
}

void GlVideoItem::onMpvUpdate()
{
    // A scene-graph frame lets the node ask libmpv whether a new frame is there.
    update();
}

void GlVideoItem::onFrameDrawn()
{
    const int frames = m_frames->load();
    if (frames != m_reportedFrames) {
        m_reportedFrames = frames;
        Q_EMIT framesRenderedChanged();
    }
}
