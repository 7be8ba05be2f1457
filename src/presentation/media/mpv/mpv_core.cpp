#include "mpv_core.h"

#include "foundation/thread_handover.h"
#include "presentation/media/media_engine.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

std::atomic<int> s_livingCores{0};
constexpr int kTeardownGraceMs = 5000;
// How often a teardown looks whether the core's video output is gone: soon, then less often.
constexpr int kVideoOutputPollMs = 5;
constexpr int kVideoOutputPollMaxMs = 100;

// The GUI thread and the scene graph's render threads hand teardowns over.
std::mutex s_teardownLock;
QThreadPool *s_teardowns = nullptr;
bool s_drained = false;

// At the application's end: the teardowns still running get a few seconds. One that libmpv
// keeps waiting for ever is left to the end of the process rather than holding the exit.
void drainTeardowns()
{
    QThreadPool *pool = nullptr;
    {
        std::lock_guard lock(s_teardownLock);
        pool = std::exchange(s_teardowns, nullptr);
        s_drained = true;
    }
    if (!pool)
        return;
    if (pool->waitForDone(kTeardownGraceMs))
        delete pool;
    else
        qCWarning(lcMedia) << "media engine: a player's teardown did not finish; it ends with the process";
}

// A job for a teardown thread. ThreadSanitizer cannot see the lock inside Qt's pool (the
// system's Qt is built without it), so the job tells it of the hand-over itself: what the
// handing thread wrote before the job was made is seen by the thread that runs it. Without
// ThreadSanitizer it is a plain runnable.
class TeardownJob final : public QRunnable
{
public:
    explicit TeardownJob(std::function<void()> job)
        : m_job(std::move(job))
    {
        ThreadHandover::handOver(this);
    }

    void run() override
    {
        ThreadHandover::takeOver(this);
        m_job();
    }

private:
    std::function<void()> m_job;
};

// Hands `job` to a teardown thread. False where there is none (without an application, or
// while it closes, nothing would wait for the teardown): the job stays with the caller.
bool startTeardown(std::function<void()> &job)
{
    std::lock_guard lock(s_teardownLock);
    if (!s_teardowns) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || s_drained || QCoreApplication::closingDown())
            return false;
        s_teardowns = new QThreadPool;
        s_teardowns->setObjectName(QStringLiteral("mpv-teardown"));
        // A teardown libmpv never lets return keeps its thread: room for the others.
        s_teardowns->setMaxThreadCount(4);
        // Made on a render thread, perhaps: the application's end deletes it.
        s_teardowns->moveToThread(app->thread());
        qAddPostRoutine(drainTeardowns);
    }
    s_teardowns->start(new TeardownJob(std::move(job)));
    return true;
}

} // namespace

MpvCore::MpvCore(mpv_handle *h)
    : handle(h)
{
    ++s_livingCores;
}

MpvCore::~MpvCore()
{
    if (handle) {
        mpv_set_wakeup_callback(handle, nullptr, nullptr);
        mpv_terminate_destroy(handle);
    }
    --s_livingCores;
}

int MpvCore::living()
{
    return s_livingCores.load();
}

void takeQueuedFrame(mpv_render_context *context)
{
    int skip = 1;
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context, params);
}

void freeRenderContext(mpv_render_context *context)
{
    if (!context)
        return;
    takeQueuedFrame(context);
    mpv_render_context_free(context);
}

void retireMpvCore(std::shared_ptr<MpvCore> core, mpv_render_context *context)
{
    if (!core)
        return;
    if (context)
        ++core->retiringContexts;
    auto retirement = std::make_shared<std::shared_ptr<MpvCore>>(std::move(core));
    const auto run = [retirement, context] {
        std::shared_ptr<MpvCore> c = std::move(*retirement);
        if (context) {
            freeRenderContext(context);
            --c->retiringContexts;
        }
    };
    std::function<void()> job = run;
    // No teardown thread: right here.
    if (!startTeardown(job))
        run();
}

bool shutVideoOutput(std::shared_ptr<MpvCore> core, std::function<void()> done)
{
    std::function<void()> job = [core = std::move(core), done = std::move(done)]() mutable {
        // Waits for the core, which may be busy opening a file: here, nobody waits for it. Turning
        // video off makes the core drop its video chain and then its output; with it off, no new
        // file makes another.
        core->videoShut = true;
        mpv_set_property_string(core->handle, "vid", "no");
        for (int wait = kVideoOutputPollMs; char *output = mpv_get_property_string(core->handle, "current-vo");
             wait = std::min(2 * wait, kVideoOutputPollMaxMs)) {
            mpv_free(output);
            QThread::msleep(static_cast<unsigned long>(wait));
        }
        core.reset();
        done();
    };
    return startTeardown(job);
}
