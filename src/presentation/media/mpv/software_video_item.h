#pragma once

#include "presentation/media/media_engine.h"

#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickPaintedItem>

#include <memory>

struct MpvCore;
struct mpv_render_context;
class MpvUpdateRelay;

// Draws a libmpv engine's video with libmpv's software render API into an image. Works on
// every scene graph backend, and is the one used where there is no OpenGL (offscreen tests,
// the software backend). Frames are rendered on the GUI thread when libmpv announces one;
// paint() only draws the last finished image.
class SoftwareVideoItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(MediaEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)

public:
    explicit SoftwareVideoItem(QQuickItem *parent = nullptr);
    ~SoftwareVideoItem() override;

    [[nodiscard]] MediaEngine *engine() const { return m_engine; }
    void setEngine(MediaEngine *engine);
    // Frames drawn since the engine was attached.
    [[nodiscard]] int framesRendered() const { return m_framesRendered; }
    // A copy of the last frame as the item shows it, at the item's size in pixels (empty
    // before the first one).
    [[nodiscard]] QImage lastFrame() const;
    // The size libmpv last rendered at: the item's, or the video's own when that is smaller.
    [[nodiscard]] QSize renderedSize() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void engineChanged();
    void framesRenderedChanged();

private Q_SLOTS:
    void onMpvUpdate();

private:
    void attach();
    void detach();
    void renderFrame();

    QPointer<MediaEngine> m_engine;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    std::unique_ptr<MpvUpdateRelay> m_relay;
    std::shared_ptr<uchar> m_buffers[2];
    QSize m_backSize;
    qsizetype m_backStride = 0;
    mutable QMutex m_frameLock;
    QImage m_frame;
    int m_framesRendered = 0;
};
