#pragma once

// Internal to the media layer: the libmpv handle shared by an engine and the video items
// that draw it. Kept out of media_engine.h so that only the media layer sees the C headers.

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <QSize>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Where libmpv's wakeup callback (called on mpv threads) posts a drain of the engine's events.
// The core owns it and keeps it set on its handle until the handle is destroyed: a teardown still
// calls into the handle after its engine went (a video item turning video off so that its render
// context can go), and libmpv then wakes a relay with nobody behind it, never a freed engine.
class MpvWakeupRelay
{
public:
    void attach(QObject *target, const char *method)
    {
        std::lock_guard lock(m_mutex);
        m_target = target;
        m_method = method;
        m_posted = false;
    }
    // Once it returns no drain reaches the target: onWakeup() posts under the same lock.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }
    // The target is about to drain the handle's events: the next wakeup posts another drain.
    void draining() { m_posted = false; }
    // Called by libmpv on its own threads: only posts, never calls libmpv. One drain at a time is
    // posted; libmpv may wake for every event.
    static void onWakeup(void *ctx)
    {
        auto *self = static_cast<MpvWakeupRelay *>(ctx);
        std::lock_guard lock(self->m_mutex);
        if (self->m_target && !self->m_posted.exchange(true))
            QMetaObject::invokeMethod(self->m_target, self->m_method, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    QObject *m_target = nullptr;
    const char *m_method = nullptr;
    std::atomic<bool> m_posted{false};
};

// The player core. An engine and the render contexts of its video items each hold a
// reference; the core is destroyed when the last one lets go, so a render context is always
// freed before the core it belongs to (libmpv requires that order). The core's own end is the
// rest of libmpv's order: its wakeup callback is cleared, which waits for a callback under way,
// and the only call into the handle after that is mpv_terminate_destroy().
struct MpvCore
{
    explicit MpvCore(mpv_handle *h);
    ~MpvCore();
    // Cores not yet destroyed, in this process.
    static int living();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle = nullptr;
    // Set as the handle's wakeup callback by the engine that made the core.
    MpvWakeupRelay wakeups;
    // Render contexts currently created on this core. A file loaded while there is none
    // ends at once with "No render context set", so engines queue their loads until then.
    std::atomic<int> renderContexts{0};
    // Render contexts of this core let go of by their video items and not yet freed.
    std::atomic<int> retiringContexts{0};
    // Video was turned off so that a render context could be freed without waiting for the
    // core (shutVideoOutput()); the next render target turns it back on.
    std::atomic<bool> videoShut{false};
    // The video's size as the engine last heard it from the core, 0 while unknown: the display
    // size, known from the first frame on (libmpv may announce it only after that frame has
    // reached the video output), and before it the selected video track's coded size, known
    // from the load.
    std::atomic<int> videoWidth{0};
    std::atomic<int> videoHeight{0};
    std::atomic<int> trackWidth{0};
    std::atomic<int> trackHeight{0};
    [[nodiscard]] QSize videoSize() const
    {
        const QSize shown(videoWidth.load(), videoHeight.load());
        return shown.isEmpty() ? QSize(trackWidth.load(), trackHeight.load()) : shown;
    }

    // libmpv takes one render context per core: true while one is created or still being freed.
    [[nodiscard]] bool holdsRenderContext() const { return renderContexts.load() > 0 || retiringContexts.load() > 0; }
};

// Frees a render context without the wait libmpv would otherwise add: a frame its video
// output queued and nobody takes holds that output for up to 200 ms, and the free waits for
// the output to shut down. The queued frame is taken without drawing it first. Call it where
// the context may be used (for OpenGL, with its context current), never during a render.
void freeRenderContext(mpv_render_context *context);
// Takes the frame the context's video output queued, if any, without drawing it. Same rules.
void takeQueuedFrame(mpv_render_context *context);

// How soon a video item looks again for a core whose previous render context is still being
// freed.
constexpr int kRetiringRetryMs = 20;

// Lets go of a core and, first, of a render context on it (or none), without making the
// calling thread wait for libmpv. Freeing a render context waits until the core has shut its
// video output down, and destroying the core waits for its threads: on a machine with every
// core busy about 10 ms and 7 ms, up to 45 ms each, a frame or more that the GUI thread (where
// software video renders) cannot give at every drop. Both happen on a teardown thread. Neither
// waits for ever: libmpv withdraws the context before it asks the core to let go, so no video
// output can take it again, also on a core still opening a file. Until the context is gone the
// core is counted as retiring one, and a video item waits with its own context until then
// (libmpv takes one render context per core). The context must be one a teardown thread may free (a
// software one); an OpenGL item frees its own (see shutVideoOutput()) and passes none. Call it
// on the GUI thread or a render thread; without a teardown thread (no application, or it is
// closing) it all happens right here.
void retireMpvCore(std::shared_ptr<MpvCore> core, mpv_render_context *context);

// Makes the core shut its video output down and keep it so, off the calling thread: `done`
// runs on a teardown thread once the core has none. A render context of the core is then freed
// at once, where it may be used, without waiting for the core: an OpenGL one on the render
// thread, with its context current. Video stays off until an engine gets a render target again
// (LibmpvEngine::renderTargetReady()). False where there is no teardown thread (no
// application, or it is closing); `done` never runs then. Callable from any thread.
bool shutVideoOutput(std::shared_ptr<MpvCore> core, std::function<void()> done);

// Where libmpv's render-update callback (called on an mpv thread) posts a redraw. The item
// clears the target in its destructor; the lock makes sure no post reaches a deleted item.
class MpvUpdateRelay
{
public:
    explicit MpvUpdateRelay(QObject *target, const char *method)
        : m_target(target)
        , m_method(method)
    {
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }
    // Called by libmpv on its own threads: only posts, never calls libmpv.
    static void onUpdate(void *ctx)
    {
        auto *self = static_cast<MpvUpdateRelay *>(ctx);
        std::lock_guard lock(self->m_mutex);
        if (self->m_target)
            QMetaObject::invokeMethod(self->m_target, self->m_method, Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    QObject *m_target;
    const char *m_method;
};
