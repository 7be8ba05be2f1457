#include "mpv_core.h"

#include "presentation/media/media_engine.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <utility>

namespace {

std::atomic<int> s_livingCores{0};
constexpr int kTeardownGraceMs = 5000;

QThreadPool *s_teardowns = nullptr;

// At the application's end: the teardowns still running get a few seconds. One that libmpv
// keeps waiting for ever is left to the end of the process rather than holding the exit.
void drainTeardowns()
{
    QThreadPool *pool = std::exchange(s_teardowns, nullptr);
    if (!pool)
        return;
    if (pool->waitForDone(kTeardownGraceMs))
        delete pool;
    else
        qCWarning(lcMedia) << "media engine: a player's teardown did not finish; it ends with the process";
}

QThreadPool *teardownPool()
{
    if (!s_teardowns) {
        // Without an application, or while it closes, nothing would wait for the teardown.
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown() || app->thread() != QThread::currentThread())
            return nullptr;
        s_teardowns = new QThreadPool;
        s_teardowns->setObjectName(QStringLiteral("mpv-teardown"));
        // A teardown libmpv never lets return keeps its thread: room for the others.
        s_teardowns->setMaxThreadCount(4);
        qAddPostRoutine(drainTeardowns);
    }
    return s_teardowns;
}

} // namespace

MpvCore::MpvCore(mpv_handle *h)
    : handle(h)
{
    ++s_livingCores;
}

MpvCore::~MpvCore()
{
    if (handle)
        mpv_terminate_destroy(handle);
    --s_livingCores;
}

int MpvCore::living()
{
    return s_livingCores.load();
}

void freeRenderContext(mpv_render_context *context)
{
    if (!context)
        return;
    int skip = 1;
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context, params);
    mpv_render_context_free(context);
}

void retireMpvCore(std::shared_ptr<MpvCore> core, mpv_render_context *context)
{
    if (!core)
        return;
    QThreadPool *pool = teardownPool();
    if (!pool) {
        freeRenderContext(context);
        core.reset();
        return;
    }
    if (context)
        ++core->retiringContexts;
    pool->start([core = std::move(core), context]() mutable {
        if (context) {
            freeRenderContext(context);
            --core->retiringContexts;
        }
        core.reset();
    });
}
