#include "software_video_item.h"

#include "libmpv_engine.h"
#include "mpv_core.h"

#include <QPainter>
#include <QQuickWindow>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace {
// libmpv's software renderer takes its fast paths with 64-byte aligned rows and buffers.
constexpr qsizetype kAlign = 64;
// Rendered even while the item has no size: an unrendered frame holds libmpv's video
// output back for a while on every frame.
constexpr int kMinSide = 16;
} // namespace

SoftwareVideoItem::SoftwareVideoItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    setFillColor(Qt::black);
}

SoftwareVideoItem::~SoftwareVideoItem()
{
    detach();
}

void SoftwareVideoItem::setEngine(MediaEngine *engine)
{
    if (m_engine == engine)
        return;
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    detach();
    m_engine = engine;
    if (m_engine)
        connect(m_engine, &QObject::destroyed, this, [this] { detach(); update(); });
    attach();
    Q_EMIT engineChanged();
}

void SoftwareVideoItem::attach()
{
    auto *mpv = qobject_cast<LibmpvEngine *>(m_engine.data());
    if (!mpv || !mpv->isStarted())
        return;
    m_core = mpv->core();
    if (m_core->retiringContexts.load() > 0) {
        // The core's last render context is still being freed: libmpv takes a new one after.
        m_core.reset();
        QTimer::singleShot(kRetiringRetryMs, this, [this] {
            if (!m_context)
                attach();
        });
        return;
    }
    const char *apiType = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(apiType)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_create(&m_context, m_core->handle, params);
    if (rc < 0) {
        qCWarning(lcMedia) << "software video: no render context:" << mpv_error_string(rc);
        m_context = nullptr;
        m_core.reset();
        return;
    }
    ++m_core->renderContexts;
    m_relay = std::make_unique<MpvUpdateRelay>(this, "onMpvUpdate");
    mpv_render_context_set_update_callback(m_context, &MpvUpdateRelay::onUpdate, m_relay.get());
    m_framesRendered = 0;
    mpv->renderTargetReady();
}

void SoftwareVideoItem::detach()
{
    mpv_render_context *context = std::exchange(m_context, nullptr);
    if (context) {
        mpv_render_context_set_update_callback(context, nullptr, nullptr);
        m_relay->clear();
        --m_core->renderContexts;
    }
    m_relay.reset();
    // The core goes with its last holder: the engine, or this item when the engine went first.
    retireMpvCore(std::move(m_core), context);
}

void SoftwareVideoItem::onMpvUpdate()
{
    if (!m_context)
        return;
    if (mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME)
        renderFrame();
}

void SoftwareVideoItem::renderFrame()
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QSize size(std::max(kMinSide, qRound(width() * dpr)), std::max(kMinSide, qRound(height() * dpr)));
    // A video smaller than the item is rendered at its own size and scaled up when painted:
    // libmpv's software renderer is slow to scale up, above all on the first frame of a file
    // (a 480x270 film to 1280x720 took 44-90 ms against 11-22 ms at its own size).
    const QSize video = m_core->videoSize();
    if (video.width() >= kMinSide && video.height() >= kMinSide && video.width() < size.width() && video.height() < size.height())
        size = video;
    if (size != m_backSize) {
        m_buffers[0].reset();
        m_buffers[1].reset();
        m_backSize = size;
        m_backStride = (size.width() * 4 + kAlign - 1) / kAlign * kAlign;
    }
    // Two buffers: libmpv renders into the one the shown frame does not hold.
    std::shared_ptr<uchar> *back = nullptr;
    for (auto &b : m_buffers) {
        if (!b || b.use_count() == 1) {
            back = &b;
            break;
        }
    }
    if (!back)
        return;
    if (!*back) {
        void *mem = std::aligned_alloc(kAlign, static_cast<size_t>(m_backStride * size.height()));
        if (!mem)
            return;
        back->reset(static_cast<uchar *>(mem), [](uchar *p) { std::free(p); });
    }
    int swSize[2] = {size.width(), size.height()};
    size_t stride = static_cast<size_t>(m_backStride);
    // "bgra" fills the alpha byte; "bgr0"/"rgb0" leave it 0 and the frame would be transparent.
    const char *format = "bgra";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, swSize},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(format)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, back->get()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const int rc = mpv_render_context_render(m_context, params);
    if (rc < 0) {
        qCWarning(lcMedia) << "software video: render failed:" << mpv_error_string(rc);
        return;
    }
    // The image holds its buffer until the last copy of it is gone.
    QImage frame(back->get(), size.width(), size.height(), m_backStride, QImage::Format_ARGB32_Premultiplied,
                 [](void *info) { delete static_cast<std::shared_ptr<uchar> *>(info); },
                 new std::shared_ptr<uchar>(*back));
    frame.setDevicePixelRatio(dpr);
    {
        QMutexLocker lock(&m_frameLock);
        m_frame = frame;
    }
    ++m_framesRendered;
    Q_EMIT framesRenderedChanged();
    update();
}

QImage SoftwareVideoItem::lastFrame() const
{
    QMutexLocker lock(&m_frameLock);
    if (m_frame.isNull())
        return QImage();
    // Callers keep the frame as the item shows it (a reel's first-frame cover): a video
    // rendered at its own, smaller size is placed the way paint() places it.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize shown(std::max(kMinSide, qRound(width() * dpr)), std::max(kMinSide, qRound(height() * dpr)));
    if (m_frame.size() == shown)
        return m_frame.copy();
    QImage composed(shown, m_frame.format());
    composed.fill(fillColor());
    QPainter painter(&composed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(QSizeF(shown), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((shown.width() - fitted.width()) / 2, (shown.height() - fitted.height()) / 2), fitted), m_frame);
    return composed;
}

QSize SoftwareVideoItem::renderedSize() const
{
    QMutexLocker lock(&m_frameLock);
    return m_frame.size();
}

void SoftwareVideoItem::paint(QPainter *painter)
{
    QMutexLocker lock(&m_frameLock);
    if (m_frame.isNull())
        return;
    // A frame at the item's size fills it; one at the video's own size keeps its shape, with
    // the fill colour around it as libmpv would have drawn.
    const QSizeF fitted = QSizeF(m_frame.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    painter->drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_frame);
}
