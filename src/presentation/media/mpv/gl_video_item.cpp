#include "gl_video_item.h"

#include "foundation/thread_handover.h"
#include "libmpv_engine.h"
#include "mpv_core.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

// Rendered even while the item has no size: a frame libmpv announced and nobody rendered
// holds its video output back for a while on every frame.
constexpr int kMinSide = 16;

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5;
}

// How long a closing window waits for the cores of its last render contexts to shut their
// video outputs down (usually well under a fifth of a second).
constexpr auto kClosingWait = std::chrono::milliseconds(1500);

} // namespace

// The render contexts a window's items let go of. Each is freed on the render thread, with the
// scene graph's context current, but only once a teardown thread saw its core without a video
// output: the free then has nothing to wait for, and happens before a frame is drawn, not while
// the GUI thread waits for the synchronisation. One per window and scene graph, on the render
// thread.
class GlRetirements final : public QObject
{
public:
    // The window's, made on first use. On the render thread.
    static GlRetirements *of(QQuickWindow *window)
    {
        std::lock_guard lock(s_lock);
        GlRetirements *&retirements = s_windows[window];
        if (!retirements)
            retirements = new GlRetirements(window);
        return retirements;
    }

    // Takes a render context its item let go of (its update callback cleared). Called while
    // the GUI thread is blocked (a synchronisation, the scene graph's end).
    void retire(std::shared_ptr<MpvCore> core, mpv_render_context *context)
    {
        ++core->retiringContexts;
        auto ready = std::make_shared<std::atomic<bool>>(false);
        // A frame frees it once the core is ready; the window may be gone by then.
        const QPointer<QQuickWindow> window(m_window);
        const bool shutting = shutVideoOutput(core, [ready, window] {
            ready->store(true);
            // From a teardown thread to the GUI thread, where the window is looked at: Qt hands
            // the call over, and may let the teardown thread destroy it after the GUI thread ran
            // it, so the guard it carries marks both ways.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [window = ThreadHandover::Carried<QPointer<QQuickWindow>>(window)] {
                    window.use([](const QPointer<QQuickWindow> &w) {
                        if (w)
                            w->update();
                    });
                },
                Qt::QueuedConnection);
        });
        // The application closes: freed at the next frame or at the scene graph's end.
        if (!shutting)
            ready->store(true);
        m_pending.push_back({std::move(core), context, std::move(ready)});
    }

private:
    struct Pending
    {
        std::shared_ptr<MpvCore> core;
        mpv_render_context *context = nullptr;
        std::shared_ptr<std::atomic<bool>> ready;
    };

    explicit GlRetirements(QQuickWindow *window)
        : m_window(window)
    {
        connect(window, &QQuickWindow::beforeRendering, this, &GlRetirements::freeReady, Qt::DirectConnection);
        connect(window, &QQuickWindow::sceneGraphInvalidated, this, &GlRetirements::closing, Qt::DirectConnection);
    }

    // Before a frame, outside the synchronisation.
    void freeReady()
    {
        if (std::none_of(m_pending.begin(), m_pending.end(), [](const Pending &p) { return p.ready->load(); }))
            return;
        m_window->beginExternalCommands();
        freeWhatIsReady();
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
    }

    // The scene graph goes, with its OpenGL context (current here): what is not ready yet gets
    // a moment, then is freed all the same, here, before its core goes. The free then waits for
    // the core to drop its video output; it cannot wait for ever, since libmpv withdraws the
    // context before it asks the core to let go, so no output can take the context again. (Left
    // unfreed, the context kept its core, threads and all, to the end of the process.)
    void closing()
    {
        const auto until = std::chrono::steady_clock::now() + kClosingWait;
        while (std::chrono::steady_clock::now() < until
               && std::any_of(m_pending.begin(), m_pending.end(), [](const Pending &p) { return !p.ready->load(); })) {
            // A frame the output queued would hold it back while it shuts down.
            for (const Pending &p : m_pending) {
                if (!p.ready->load() && (mpv_render_context_update(p.context) & MPV_RENDER_UPDATE_FRAME))
                    takeQueuedFrame(p.context);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (Pending &p : m_pending)
            p.ready->store(true);
        freeWhatIsReady();
        {
            std::lock_guard lock(s_lock);
            s_windows.erase(m_window);
        }
        disconnect(m_window, nullptr, this, nullptr);
        deleteLater();
    }

    void freeWhatIsReady()
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (!it->ready->load()) {
                ++it;
                continue;
            }
            freeRenderContext(it->context);
            --it->core->retiringContexts;
            retireMpvCore(std::move(it->core), nullptr);
            it = m_pending.erase(it);
        }
    }

    QQuickWindow *m_window;
    std::vector<Pending> m_pending;

    static inline std::mutex s_lock;
    static inline std::unordered_map<QQuickWindow *, GlRetirements *> s_windows;
};

class GlVideoNode;

// libmpv drawing straight into the framebuffer the scene graph renders to, in its place in
// the stacking order. It draws every pixel of the target, so it only stands for an item that
// covers the window; no flags, so the scene graph draws back to front without a depth
// buffer and whatever lies above the video is drawn after it.
class GlVideoDirectNode final : public QSGRenderNode
{
public:
    explicit GlVideoDirectNode(GlVideoNode *owner)
        : m_owner(owner)
    {
    }

    // Before the render pass: where the scene graph puts the item in this frame (the matrix
    // is only valid here).
    void prepare() override
    {
        const QMatrix4x4 *m = matrix();
        m_placed = m && inheritedOpacity() > 0.999 && near(m->map(QPointF(0, 0)), QPointF(0, 0))
                   && near(m->map(QPointF(m_rect.width(), m_rect.height())), QPointF(m_windowSize.width(), m_windowSize.height()));
    }
    void render(const RenderState *state) override;
    [[nodiscard]] StateFlags changedStates() const override
    {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState | ViewportState
               | RenderTargetState;
    }
    [[nodiscard]] RenderingFlags flags() const override { return {}; }
    [[nodiscard]] QRectF rect() const override { return m_rect; }

    QRectF m_rect;
    // The window's size in its own coordinates and in pixels at the last synchronisation.
    QSize m_windowSize;
    QSize m_pixels;
    // Whether prepare() found the item covering the window.
    bool m_placed = false;

private:
    GlVideoNode *m_owner;
};

// The item's scene-graph node, on the render thread. sync() runs there with the GUI thread
// blocked and the OpenGL context current, which is where the render context is created and
// freed. Its one child draws the picture: a render node (straight into the window) or a
// texture node over a framebuffer object libmpv renders into.
class GlVideoNode final : public QObject, public QSGNode
{
public:
    explicit GlVideoNode(QQuickWindow *window)
        : m_window(window)
    {
        connect(window, &QQuickWindow::beforeRendering, this, &GlVideoNode::renderIntoTexture, Qt::DirectConnection);
    }

    ~GlVideoNode() override
    {
        // Nodes are deleted while the scene graph synchronises or is invalidated, with the
        // context current: the framebuffer and texture can go with it, the render context goes
        // to the window's retirements.
        dropChild();
        retireContext();
    }

    void sync(GlVideoItem *item)
    {
        m_frames = item->m_frames;
        m_drawnRelay = item->m_drawnRelay;
        m_directRefused = item->m_directRefused;
        m_updateRelay = item->m_relay;
        auto *mpv = qobject_cast<LibmpvEngine *>(item->m_engine.data());
        std::shared_ptr<MpvCore> core = mpv && mpv->isStarted() ? mpv->core() : nullptr;
        if (core != m_core) {
            retireContext();
            if (core && core->holdsRenderContext()) {
                // libmpv takes one render context per core: the core's last one is not freed
                // yet, or another item holds one (which may let go later in this very
                // synchronisation). The item is alive while the GUI thread is blocked here.
                QMetaObject::invokeMethod(item, "retryContext", Qt::QueuedConnection);
            } else if (core) {
                createContext(std::move(core), item->m_relay, mpv);
            }
        }

        const bool direct = !item->m_directRefused->load() && item->coversWindow();
        item->m_direct = direct;
        if (direct)
            syncDirect(item);
        else
            syncTexture(item);
    }

    // The direct node's drawing, inside the scene graph's render pass.
    void renderDirect(GlVideoDirectNode *node, const QSGRenderNode::RenderState *state)
    {
        if (!m_context)
            return;
        // The scene graph may draw the item otherwise than the last synchronisation saw
        // (a layer, a stencil clip): the texture takes over from the next one.
        if (!node->m_placed || state->stencilEnabled()) {
            refuseDirect();
            return;
        }

        m_window->beginExternalCommands();
        QOpenGLContext *ctx = QOpenGLContext::currentContext();
        auto *gl = ctx->functions();
        GLint target = 0;
        gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        // Only the window's own framebuffer (not a layer's texture): libmpv fills all of it.
        if (static_cast<GLuint>(target) != ctx->defaultFramebufferObject()
            || (state->scissorEnabled() && !state->scissorRect().contains(QRect(QPoint(0, 0), node->m_pixels)))) {
            m_window->endExternalCommands();
            refuseDirect();
            return;
        }
        // The framebuffer's rows go bottom-up.
        renderFrame(target, node->m_pixels.width(), node->m_pixels.height(), 1);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        gl->glViewport(0, 0, node->m_pixels.width(), node->m_pixels.height());
        m_window->endExternalCommands();
    }

private:
    void syncDirect(GlVideoItem *item)
    {
        if (!m_direct) {
            dropChild();
            m_direct = new GlVideoDirectNode(this);
            appendChildNode(m_direct);
        }
        m_direct->m_rect = item->boundingRect();
        m_direct->m_windowSize = item->window()->size();
        m_direct->m_pixels = item->window()->size() * item->window()->effectiveDevicePixelRatio();
        // A scene frame follows even when nothing else in the scene changed.
        m_direct->markDirty(QSGNode::DirtyMaterial);
    }

    void syncTexture(GlVideoItem *item)
    {
        if (!m_texture) {
            dropChild();
            m_texture = new QSGSimpleTextureNode;
            // The texture has the item's size in pixels, shown one texel to a pixel: nearest
            // sampling looks the same and is markedly cheaper on a software rasteriser.
            m_texture->setFiltering(QSGTexture::Nearest);
            appendChildNode(m_texture);
        }
        const qreal dpr = m_window->effectiveDevicePixelRatio();
        const QSize size(std::max(kMinSide, qRound(item->width() * dpr)), std::max(kMinSide, qRound(item->height() * dpr)));
        if (!m_fbo || m_fbo->size() != size) {
            auto fbo = std::make_unique<QOpenGLFramebufferObject>(size);
            // Opaque: libmpv fills every pixel, black around the picture.
            std::unique_ptr<QSGTexture> texture(
                QNativeInterface::QSGOpenGLTexture::fromNative(fbo->texture(), m_window, size, {}));
            m_texture->setTexture(texture.get());
            m_fboTexture = std::move(texture);
            m_fbo = std::move(fbo);
            // Drawn before the texture is first shown, in this very frame.
            m_redraw = true;
        }
        m_texture->setRect(item->boundingRect());
        // A scene frame follows, before which libmpv is asked for a new frame.
        m_texture->markDirty(QSGNode::DirtyMaterial);
    }

    void dropChild()
    {
        if (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
        m_direct = nullptr;
        m_texture = nullptr;
        m_fboTexture.reset();
        m_fbo.reset();
    }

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

    // Lets go of the render context and the core, without waiting for libmpv here.
    void retireContext()
    {
        if (mpv_render_context *context = std::exchange(m_context, nullptr)) {
            mpv_render_context_set_update_callback(context, nullptr, nullptr);
            --m_core->renderContexts;
            GlRetirements::of(m_window)->retire(std::move(m_core), context);
        }
        m_core.reset();
        m_relay.reset();
    }

    // Before each scene-graph frame: libmpv draws into the texture when it has a frame the
    // texture does not show yet.
    void renderIntoTexture()
    {
        if (!m_context || !m_texture || !m_fbo)
            return;
        if (!hasNewFrame() && !m_redraw)
            return;
        m_redraw = false;
        m_window->beginExternalCommands();
        renderFrame(static_cast<GLint>(m_fbo->handle()), m_fbo->width(), m_fbo->height(), 0);
        QOpenGLContext::currentContext()->functions()->glBindFramebuffer(
            GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
        m_window->endExternalCommands();
        m_texture->markDirty(QSGNode::DirtyMaterial);
    }

    // Whether libmpv has a frame not drawn yet (and so the update it announced is taken).
    bool hasNewFrame()
    {
        if ((mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME) == 0)
            return false;
        m_newFrame = true;
        return true;
    }

    // libmpv's current frame into framebuffer `target`. libmpv expects OpenGL in its default
    // state, not in whatever state the scene graph's last draw left it.
    void renderFrame(GLint target, int width, int height, int flipY)
    {
        hasNewFrame();
        QQuickOpenGLUtils::resetOpenGLState();
        mpv_opengl_fbo fbo{target, width, height, 0};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = mpv_render_context_render(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if (rc < 0) {
            qCWarning(lcMedia) << "OpenGL video: render failed:" << mpv_error_string(rc);
            return;
        }
        if (!std::exchange(m_newFrame, false))
            return;
        if (m_frames)
            ++*m_frames;
        if (m_drawnRelay)
            MpvUpdateRelay::onUpdate(m_drawnRelay.get());
    }

    // The next synchronisation switches to the texture.
    void refuseDirect()
    {
        if (m_directRefused)
            m_directRefused->store(true);
        if (m_updateRelay)
            MpvUpdateRelay::onUpdate(m_updateRelay.get());
    }

    QQuickWindow *m_window;
    // Shared with the item: the item may be gone while its node still renders a last frame.
    std::shared_ptr<std::atomic<int>> m_frames;
    std::shared_ptr<MpvUpdateRelay> m_drawnRelay;
    std::shared_ptr<std::atomic<bool>> m_directRefused;
    std::shared_ptr<MpvUpdateRelay> m_updateRelay;
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    mpv_render_context *m_context = nullptr;
    // The child, one of these two.
    GlVideoDirectNode *m_direct = nullptr;
    QSGSimpleTextureNode *m_texture = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    std::unique_ptr<QSGTexture> m_fboTexture;
    // The texture lost its frame (new context, new size): draw the current one again.
    bool m_redraw = false;
    // libmpv announced a frame that is not drawn yet.
    bool m_newFrame = false;
};

void GlVideoDirectNode::render(const RenderState *state)
{
    m_owner->renderDirect(this, state);
}

GlVideoItem::GlVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_relay(std::make_shared<MpvUpdateRelay>(this, "onMpvUpdate"))
    , m_drawnRelay(std::make_shared<MpvUpdateRelay>(this, "onFrameDrawn"))
    , m_frames(std::make_shared<std::atomic<int>>(0))
    , m_directRefused(std::make_shared<std::atomic<bool>>(false))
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

void GlVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_directRefused->store(false);
    update();
}

void GlVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemParentHasChanged)
        m_directRefused->store(false);
}

bool GlVideoItem::coversWindow() const
{
    const QQuickWindow *w = window();
    if (!w || width() <= 0 || height() <= 0)
        return false;
    const QRectF windowRect(0, 0, w->width(), w->height());
    for (const QQuickItem *item = this; item; item = item->parentItem()) {
        if (item->opacity() < 1.0)
            return false;
        // An ancestor clipping to less than the window cuts the picture.
        if (item != this && item->clip() && !item->mapRectToScene(item->boundingRect()).contains(windowRect))
            return false;
    }
    return near(mapToScene(QPointF(0, 0)), QPointF(0, 0)) && near(mapToScene(QPointF(width(), 0)), QPointF(w->width(), 0))
           && near(mapToScene(QPointF(0, height())), QPointF(0, w->height()));
}

void GlVideoItem::onMpvUpdate()
{
    // A scene frame lets the node draw libmpv's new frame.
    update();
}

void GlVideoItem::retryContext()
{
    if (m_retrying)
        return;
    m_retrying = true;
    QTimer::singleShot(kRetiringRetryMs, this, [this] {
        m_retrying = false;
        // Looked at here first: a scene frame only once the core is free for a context.
        auto *mpv = qobject_cast<LibmpvEngine *>(m_engine.data());
        const std::shared_ptr<MpvCore> core = mpv && mpv->isStarted() ? mpv->core() : nullptr;
        if (core && core->holdsRenderContext())
            retryContext();
        else
            update();
    });
}

void GlVideoItem::onFrameDrawn()
{
    const int frames = m_frames->load();
    if (frames != m_reportedFrames) {
        m_reportedFrames = frames;
        Q_EMIT framesRenderedChanged();
    }
}
