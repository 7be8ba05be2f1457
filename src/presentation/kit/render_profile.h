#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

namespace render_profile {

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that draws on the processor
// (Mesa's llvmpipe, softpipe and swrast): such a window has no GPU behind it, whatever its API.
[[nodiscard]] bool isSoftwareRasteriser(QStringView glRenderer);

// The render loop for a scene graph that draws with `api` over the OpenGL renderer `glRenderer`,
// `softwareOverride` as NIVRA_SOFTWARE_RENDERING gives it (-1 unset, 0 or 1): "basic" where no
// GPU draws, else empty (Qt's own choice).
//
// Qt's threaded loop steps its animations by one display refresh a frame. Where each frame costs
// the processor more than a refresh (a software rasteriser on a busy machine), the animations
// fall behind the clock and go on drawing well after they should have ended: the idle home drew
// twice the frames under load. The basic loop steps them by the clock, as Qt's software scene
// graph does.
[[nodiscard]] QByteArray renderLoopFor(QSGRendererInterface::GraphicsApi api, QStringView glRenderer, int softwareOverride);

// Chooses the render loop by renderLoopFor() before the first window is made, reading the
// renderer from a context of its own. A render loop set in QSG_RENDER_LOOP is kept. Answers the
// loop chosen (empty: Qt's own).
QByteArray selectRenderLoop();

} // namespace render_profile

// What one window draws with, as far as the cost of a frame goes. Every frame of a window
// without a GPU (Qt's software scene graph, or OpenGL over a software rasteriser) is paid for by
// the processor, for the whole window: the decoration that moves for its own sake rests there.
// Made once per window (a child of it) and kept; the OpenGL renderer is read on the render thread
// when the scene graph starts, so until then only the software scene graph is known.
// NIVRA_SOFTWARE_RENDERING=0 or 1 overrides the verdict (a fast processor may afford the motion;
// a weak GPU may want the rest).
class WindowRenderProfile : public QObject
{
    Q_OBJECT

public:
    // The window's own, made on first use.
    static WindowRenderProfile *of(QQuickWindow *window);
    // False for no window.
    static bool softwareRendering(const QQuickWindow *window);

    [[nodiscard]] bool softwareRendering() const;
    // Whether the verdict is final: from the window's creation for the software scene graph or
    // an override, else once the scene graph has started and the renderer is read.
    [[nodiscard]] bool settled() const;
    // The OpenGL renderer string, empty until known (or for another API).
    [[nodiscard]] QString glRenderer() const { return m_glRenderer; }

Q_SIGNALS:
    // Also when the verdict settles without changing.
    void softwareRenderingChanged();

private:
    explicit WindowRenderProfile(QQuickWindow *window);
    // The window draws with Qt's software scene graph (known from its creation).
    [[nodiscard]] bool softwareSceneGraph() const;
    void readGlRenderer();
    void setGlRenderer(const QString &renderer);

    QPointer<QQuickWindow> m_window;
    QString m_glRenderer;
    bool m_rasteriser = false;
    bool m_rendererRead = false;
    // -1: as the window draws; 0 or 1: as the environment says.
    int m_override = -1;
};

// The same for QML, attached to any item and following the item's window:
//
//     stepIntervalMs: RenderProfile.softwareRendering ? 30 : 0
class RenderProfile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RenderProfile is an attached property")
    QML_ATTACHED(RenderProfile)

    // The item's window draws without a GPU.
    Q_PROPERTY(bool softwareRendering READ softwareRendering NOTIFY softwareRenderingChanged)
    // The item is in a window known to draw with a GPU, where live shader effects (a blur of what
    // moves behind) are affordable. False without a window and until the verdict settles, so that
    // nothing made for a GPU is built first and dropped at the first frame.
    Q_PROPERTY(bool liveEffects READ liveEffects NOTIFY liveEffectsChanged)

public:
    explicit RenderProfile(QObject *owner);
    static RenderProfile *qmlAttachedProperties(QObject *object);

    [[nodiscard]] bool softwareRendering() const { return m_software; }
    [[nodiscard]] bool liveEffects() const { return m_liveEffects; }

Q_SIGNALS:
    void softwareRenderingChanged();
    void liveEffectsChanged();

private:
    void follow(QQuickWindow *window);
    void refresh();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_profileChanged;
    bool m_software = false;
    bool m_liveEffects = false;
};
