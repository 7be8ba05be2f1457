#include "mpv_core.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {

std::atomic<int> s_livingCores{0};

// Owned by the application, whose end waits for the teardowns still running.
QThreadPool *teardownPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || app->thread() != QThread::currentThread())
            return nullptr;
        pool = new QThreadPool(app);
        pool->setObjectName(QStringLiteral("mpv-teardown"));
        pool->setMaxThreadCount(2);
    }
    return pool;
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
