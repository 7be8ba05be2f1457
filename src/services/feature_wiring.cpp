#include "feature_wiring.h"

#include "app_services.h"
#include "app_stores.h"
#include "features/auth/domain/auth_provider.h"
#include "features/home/domain/app_bootstrap.h"

#include <QPointer>

namespace FeatureWiring {

std::unique_ptr<AuthProvider> makeAuthProvider(AppServices *services, QObject *parent)
{
    AuthProvider::Collaborators with;
    if (services) {
        with.prefs = services->preferences();
        with.credentials = services->credentialStore();
        with.api = services->api();
        with.server = services->server();
        QPointer<AppServices> guard(services);
        with.clearUserCaches = [guard] {
            if (guard && guard->stores())
                guard->stores()->clearUserCaches();
        };
    }
    return std::make_unique<AuthProvider>(std::move(with), parent);
}

std::unique_ptr<AppBootstrap> makeAppBootstrap(AppServices *services, QObject *parent)
{
    AppBootstrap::Sources sources = AppBootstrap::sourcesFrom(services ? services->api() : nullptr);
    if (services && services->stores()) {
        AppBootstrap::connectDailyPicks(sources, services->stores()->dailyPicks());
        AppBootstrap::connectSliderPalette(sources, services->stores()->sliderPalette());
    }
    return std::make_unique<AppBootstrap>(services ? services->preferences() : nullptr,
                                          services ? services->clock() : nullptr,
                                          services ? services->server() : ServerConfig::fromEnvironment(),
                                          std::move(sources), parent);
}

} // namespace FeatureWiring
