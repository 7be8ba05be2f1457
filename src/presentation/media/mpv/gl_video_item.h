#pragma once

#include "presentation/media/media_engine.h"

#include <QPointer>
#include <QQuickItem>

#include <atomic>
#include <memory>

class MpvUpdateRelay;

// Draws a libmpv engine's video with libmpv's OpenGL render API. Needs the OpenGL scene graph
// backend (QQuickWindow::setGraphicsApi(OpenGL) before the first window).
//
// Two ways of drawing, chosen at each synchronisation:
//  - while the item covers its whole window, unscaled, unclipped and fully opaque (the
//    player screens), libmpv draws straight into the window's framebuffer in the scene
//    graph's own pass, at the item's place in the stacking order: no copy of the picture;
//  - otherwise libmpv draws into a texture of the item's size whenever it has a new frame,
//    and the scene graph shows that texture like any other.
// The render context lives on the render thread, in the item's scene-graph node: it is
// created and freed there, with the OpenGL context current, before its core goes. Freeing it
// waits for the player core to shut its video output down (a frame or more on a busy machine),
// so it is freed only once a teardown thread saw the core without one, outside the
// synchronisation; a closing window frees its last ones without that wait.
class GlVideoItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(MediaEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)

public:
    explicit GlVideoItem(QQuickItem *parent = nullptr);
    ~GlVideoItem() override;

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    void setEngine(MediaEngine *engine);
    // Video frames libmpv has rendered for this item so far (a frame drawn again for a scene
    // frame of its own, while nothing new came, is not counted again).
    [[nodiscard]] int framesRendered() const { return m_frames->load(); }
    // Whether the last synchronisation chose to draw straight into the window.
    [[nodiscard]] bool drawsDirectly() const { return m_direct.load(); }

Q_SIGNALS:
    void engineChanged();
    void framesRenderedChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private Q_SLOTS:
    void onMpvUpdate();
    void onFrameDrawn();
    // The engine's core still frees the render context it had: the node looks again shortly.
    void retryContext();

private:
    friend class GlVideoNode;

    [[nodiscard]] bool coversWindow() const;

    QPointer<MediaEngine> m_engine;
    // libmpv's update callback (an mpv thread) and the node (render thread) post through these.
    std::shared_ptr<MpvUpdateRelay> m_relay;
    std::shared_ptr<MpvUpdateRelay> m_drawnRelay;
    std::shared_ptr<std::atomic<int>> m_frames;
    std::atomic<bool> m_direct{false};
    // Set by the render thread when the scene graph drew the item in a way drawing straight
    // into the window cannot follow (a layer, a stencil clip): the texture then stays until
    // the item's geometry or place changes.
    std::shared_ptr<std::atomic<bool>> m_directRefused;
    int m_reportedFrames = 0;
    bool m_retrying = false;
};
