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

void retireMpvCore(std::shared_ptr<MpvCore> core, mpv_render_context *context)
{
    if (!core) {
        return;
    }
    QThreadPool *pool = core.use_count() == 1 ? teardownPool() : nullptr;
    if (!pool) {
        if (context)
            mpv_render_context_free(context);
        core.reset();
        return;
    }
    pool->start([core = std::move(core), context]() mutable {
        if (context)
            mpv_render_context_free(context);
        core.reset();
    });
}
