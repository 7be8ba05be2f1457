#pragma once

#include "presentation/media/media_engine.h"

#include <QPointer>
#include <QQuickFramebufferObject>

#include <atomic>
#include <memory>

class MpvUpdateRelay;

// Draws a libmpv engine's video with libmpv's OpenGL render API into a framebuffer object.
// Needs the OpenGL scene graph backend (QQuickWindow::setGraphicsApi(OpenGL) before the
// first window). The render context is created and freed on the render thread; the item
// itself only hands the engine over when the scene graph synchronises.
class GlVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(MediaEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)

public:
    explicit GlVideoItem(QQuickItem *parent = nullptr);
    ~GlVideoItem() override;

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    void setEngine(MediaEngine *engine);
    // Frames drawn by the render thread so far.
    [[nodiscard]] int framesRendered() const { return m_frames->load(); }

    Renderer *createRenderer() const override;

Q_SIGNALS:
    void engineChanged();
    void framesRenderedChanged();

private Q_SLOTS:
    void onMpvUpdate();

private:
    friend class GlVideoRenderer;

    QPointer<MediaEngine> m_engine;
    std::shared_ptr<MpvUpdateRelay> m_relay;
    std::shared_ptr<std::atomic<int>> m_frames;
    int m_reportedFrames = 0;
};
