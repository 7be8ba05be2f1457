// The media module's entry point: the backend over libmpv that MediaModule loads.
#include "gl_video_item.h"
#include "libmpv_engine.h"
#include "software_video_item.h"
#include "presentation/media/media_module.h"

#include <mpv/client.h>

namespace {

// Puts libmpv behind the MediaBackend interface, so that a caller handles only MediaEngine and
// QQuickItem pointers. An engine and a surface are made separately and meet in setSurfaceEngine(),
// which finds the item's type by a cast at run time. The backend keeps no state between calls.
class MpvMediaBackend final : public MediaBackend
{
public:
    bool probe(QString *error) override
    {
        // Only creation is tried, without mpv_initialize(): an engine can still fail to start
        // after a successful probe.
        mpv_handle *player = mpv_create();
        if (!player) {
            if (error)
                *error = QStringLiteral("libmpv could not create a player");
            return false;
        }
        mpv_destroy(player);
        return true;
    }

    [[nodiscard]] QString version() const override
    {
        const unsigned long v = mpv_client_api_version();
        // Major number in the upper 16 bits, minor in the lower: 0x20003 gives "2.3".
        return QStringLiteral("libmpv client API %1.%2").arg(v >> 16).arg(v & 0xffff);
    }

    MediaEngine *createEngine(const EngineOptions &options) override
    {
        LibmpvEngine::Options engine;
        engine.video = options.video ? LibmpvEngine::VideoOutput::RenderApi : LibmpvEngine::VideoOutput::None;
        engine.audioOutput = options.audioOutput;
        // Made without a parent: the caller has to delete it or give it one.
        return new LibmpvEngine(engine);
    }

    QQuickItem *createVideoSurface(bool openGl, QQuickItem *parent) override
    {
        if (openGl)
            return new GlVideoItem(parent);
        return new SoftwareVideoItem(parent);
    }

    void setSurfaceEngine(QQuickItem *surface, MediaEngine *engine) override
    {
        if (auto *gl = qobject_cast<GlVideoItem *>(surface))
            gl->setEngine(engine);
        else if (auto *sw = qobject_cast<SoftwareVideoItem *>(surface))
            sw->setEngine(engine);
    }

    QImage surfaceFrame(QQuickItem *surface, int *framesDrawn) override
    {
        auto *sw = qobject_cast<SoftwareVideoItem *>(surface);
        // An OpenGL or null surface reports 0 frames and a null image.
        if (framesDrawn)
            *framesDrawn = sw ? sw->framesRendered() : 0;
        return sw ? sw->lastFrame() : QImage();
    }
};

} // namespace

extern "C" Q_DECL_EXPORT MediaBackend *nivraMediaBackend()
{
    static MpvMediaBackend backend;
    // The same static object on every call; callers must not delete it.
    return &backend;
}
