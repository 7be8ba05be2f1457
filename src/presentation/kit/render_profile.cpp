#include "render_profile.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickItem>
#include <QRunnable>
#include <QSGRendererInterface>

namespace render_profile {

bool isSoftwareRasteriser(QStringView glRenderer)
{
    // Mesa names its processor rasterisers so ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
    // "Software Rasterizer" of the old swrast driver); a GPU's string names the GPU.
    static constexpr QStringView kNames[] = {u"llvmpipe", u"softpipe", u"swrast", u"software rasterizer"};
    for (QStringView name : kNames) {
        if (glRenderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QByteArray renderLoopFor(QSGRendererInterface::GraphicsApi api, QStringView glRenderer, int softwareOverride)
{
    // Qt's software scene graph has a loop of its own; other APIs are left to Qt.
    if (api != QSGRendererInterface::OpenGL)
        return {};
    const bool noGpu = softwareOverride >= 0 ? softwareOverride == 1 : isSoftwareRasteriser(glRenderer);
    return noGpu ? QByteArrayLiteral("basic") : QByteArray();
}

namespace {

Q_LOGGING_CATEGORY(lcRender, "nivra.render")

int softwareOverride()
{
    bool given = false;
    const int wanted = qEnvironmentVariableIntValue("NIVRA_SOFTWARE_RENDERING", &given);
    return given ? (wanted != 0 ? 1 : 0) : -1;
}

// The renderer string of a context made and dropped here, empty when none can be made.
QString probeGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

// Another scene graph than the default one was asked for (QT_QUICK_BACKEND=software): it has a
// loop of its own. Qt reads the variable only when the first window is made, so before that the
// graphics API it reports does not show it.
bool otherBackendAsked()
{
    const QString asked = qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ? qEnvironmentVariable("QMLSCENE_DEVICE")
                                                                         : qEnvironmentVariable("QT_QUICK_BACKEND");
    for (const QString &backend : {asked, QQuickWindow::sceneGraphBackend()}) {
        if (!backend.isEmpty() && backend != QLatin1String("rhi"))
            return true;
    }
    return false;
}

} // namespace

QByteArray selectRenderLoop()
{
    // No context is made for the question where none is needed: it would load the OpenGL driver
    // into a process that draws without it.
    if (!qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP") || !QGuiApplication::instance() || otherBackendAsked())
        return {};
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    // Where Qt renders OpenGL on the window's own thread anyway, nothing is to choose.
    if (api != QSGRendererInterface::OpenGL || !QOpenGLContext::supportsThreadedOpenGL())
        return {};
    const int forced = softwareOverride();
    const QString renderer = forced >= 0 ? QString() : probeGlRenderer();
    const QByteArray loop = renderLoopFor(api, renderer, forced);
    if (!loop.isEmpty()) {
        qputenv("QSG_RENDER_LOOP", loop);
        qCInfo(lcRender).noquote() << QStringLiteral("render loop: %1, as no GPU draws (%2)")
                                          .arg(QString::fromLatin1(loop), forced >= 0 ? QStringLiteral("NIVRA_SOFTWARE_RENDERING") : renderer);
    }
    return loop;
}

} // namespace render_profile

WindowRenderProfile::WindowRenderProfile(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("windowRenderProfile"));
    m_override = render_profile::softwareOverride();
    // Direct: the threaded render loop starts the scene graph on its own thread, with the
    // context current there, the only place its renderer string can be read.
    connect(window, &QQuickWindow::sceneGraphInitialized, this, &WindowRenderProfile::readGlRenderer, Qt::DirectConnection);
    if (window->isSceneGraphInitialized()) {
        // Made after the scene graph started: read it with the next frame. The window owns the
        // profile and ends its render thread before its children go.
        window->scheduleRenderJob(QRunnable::create([this] { readGlRenderer(); }), QQuickWindow::BeforeSynchronizingStage);
        window->update();
    }
}

WindowRenderProfile *WindowRenderProfile::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (auto *own = window->findChild<WindowRenderProfile *>(QString(), Qt::FindDirectChildrenOnly))
        return own;
    return new WindowRenderProfile(window);
}

bool WindowRenderProfile::softwareRendering(const QQuickWindow *window)
{
    return window && of(const_cast<QQuickWindow *>(window))->softwareRendering();
}

bool WindowRenderProfile::softwareSceneGraph() const
{
    const QSGRendererInterface *renderer = m_window ? m_window->rendererInterface() : nullptr;
    return renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
}

bool WindowRenderProfile::softwareRendering() const
{
    if (m_override >= 0)
        return m_override == 1;
    return m_rasteriser || softwareSceneGraph();
}

bool WindowRenderProfile::settled() const
{
    return m_override >= 0 || m_rendererRead || softwareSceneGraph();
}

// On the render thread. Another graphics API than OpenGL has no renderer string to read: its
// verdict settles as it stands.
void WindowRenderProfile::readGlRenderer()
{
    QString renderer;
    if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
        const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
        renderer = name ? QString::fromLatin1(name) : QString();
    }
    QMetaObject::invokeMethod(this, [this, renderer] { setGlRenderer(renderer); });
}

void WindowRenderProfile::setGlRenderer(const QString &renderer)
{
    const bool before = softwareRendering();
    const bool wasSettled = settled();
    m_glRenderer = renderer;
    m_rasteriser = render_profile::isSoftwareRasteriser(renderer);
    m_rendererRead = true;
    if (softwareRendering() != before || !wasSettled)
        Q_EMIT softwareRenderingChanged();
}

RenderProfile::RenderProfile(QObject *owner)
    : QObject(owner)
{
    if (auto *item = qobject_cast<QQuickItem *>(owner)) {
        connect(item, &QQuickItem::windowChanged, this, &RenderProfile::follow);
        follow(item->window());
    } else if (auto *window = qobject_cast<QQuickWindow *>(owner)) {
        follow(window);
    }
}

RenderProfile *RenderProfile::qmlAttachedProperties(QObject *object)
{
    return new RenderProfile(object);
}

void RenderProfile::follow(QQuickWindow *window)
{
    disconnect(m_profileChanged);
    m_window = window;
    if (WindowRenderProfile *profile = WindowRenderProfile::of(window))
        m_profileChanged = connect(profile, &WindowRenderProfile::softwareRenderingChanged, this, &RenderProfile::refresh);
    refresh();
}

void RenderProfile::refresh()
{
    const WindowRenderProfile *profile = WindowRenderProfile::of(m_window);
    const bool software = profile && profile->softwareRendering();
    const bool live = profile && profile->settled() && !software;
    const bool softwareChanged = software != m_software;
    const bool liveChanged = live != m_liveEffects;
    m_software = software;
    m_liveEffects = live;
    if (softwareChanged)
        Q_EMIT softwareRenderingChanged();
    if (liveChanged)
        Q_EMIT liveEffectsChanged();
}
