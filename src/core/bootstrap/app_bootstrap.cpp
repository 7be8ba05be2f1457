/*
 * Holds the home feed's load state in memory and reads or removes its saved keys in preferences.
 */
#include "app_bootstrap.h"

#include "core/services/app_services.h"
#include "core/utils/preferences.h"

namespace {
const QString kCache = QStringLiteral("nivra_home_cache");
const QString kCacheTs = QStringLiteral("nivra_home_cache_ts");
const QString kEverLoaded = QStringLiteral("nivra_was_ever_loaded");
} // namespace

AppBootstrap::AppBootstrap(AppServices *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

QCoro::Task<> AppBootstrap::initWasEverLoaded()
{
    // Without preferences the flag keeps its current value.
    if (auto *prefs = m_services ? m_services->preferences() : nullptr)
        m_wasEverLoaded = prefs->boolean(kEverLoaded);
    co_return;
}

QCoro::Task<> AppBootstrap::preload(bool force)
{
    Q_UNUSED(force)
    co_return;
}

QCoro::Task<> AppBootstrap::retryFromError()
{
    co_await preload(true);
}

QCoro::Task<> AppBootstrap::clearCache()
{
    // Goes together with the in-memory flag below, so a later initWasEverLoaded() cannot bring the
    // old value back.
    if (auto *prefs = m_services ? m_services->preferences() : nullptr)
        prefs->removeAll({kCache, kCacheTs, kEverLoaded});
    m_wasEverLoaded = false;
    co_return;
}

// Leaves the saved keys alone: initWasEverLoaded() can turn the flag true again unless
// clearCache() ran too.
void AppBootstrap::reset()
{
    m_isLoading = false;
    m_isLoaded = false;
    m_hasData = false;
    m_wasEverLoaded = false;
    m_fatalError.clear();
    Q_EMIT changed();
}
