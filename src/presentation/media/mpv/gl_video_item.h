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
// libmpv renders into a texture of the item's size only when it has a new frame (or the size
// changed); the scene graph shows that texture like any other, so frames drawn for other
// reasons (controls fading, a cursor blinking) cost a textured quad, not a video render.
// The render context lives on the render thread, in the item's scene-graph node.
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
    // Video frames libmpv has rendered for this item so far.
    [[nodiscard]] int framesRendered() const { return m_frames->load(); }

Q_SIGNALS:
    void engineChanged();
    void framesRenderedChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private Q_SLOTS:
    void onMpvUpdate();
    void onFrameDrawn();

private:
    friend class GlVideoNode;

    QPointer<MediaEngine> m_engine;
    // libmpv's update callback (an mpv thread) and the node (render thread) post through these.
    std::shared_ptr<MpvUpdateRelay> m_relay;
    std::shared_ptr<MpvUpdateRelay> m_drawnRelay;
    std::shared_ptr<std::atomic<int>> m_frames;
    int m_reportedFrames = 0;
};
