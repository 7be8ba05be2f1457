/*
 * Assembles feature objects from the shared services, turning an AppServices into the separate
 * collaborators each class takes. The make functions accept null services: the collaborators then
 * keep their defaults or get null. The profile counts come from small coroutines that hold the API
 * client weakly, as they can run long after the wiring is done.
 */
#include "feature_wiring.h"

#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/session/user_session.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "watch_party_provider.h"
#include "app_services.h"
#include "app_stores.h"

#include <QPointer>

#include <stdexcept>

namespace {

using ListAction = QCoro::Task<ApiService::MapList> (ApiService::*)(qint64);

// A free coroutine (its arguments are copied into the frame), so nothing it uses lives in a
// closure that might be gone when it resumes.
QCoro::Task<qint64> lengthOf(QPointer<ApiService> api, ListAction action, qint64 userId)
{
    // The QPointer turns null once the client is destroyed. Throwing keeps a lost client from
    // reading as a count of 0.
    if (!api)
        throw std::runtime_error("the API client is gone");
    // The whole list is fetched for its length: three followers give 3.
    const ApiService::MapList list = co_await (api.data()->*action)(userId);
    co_return list.size();
}

std::function<QCoro::Task<qint64>(qint64)> counter(ApiService *api, ListAction action)
{
    // The lambda only forwards: guard and action are copied into the frame of lengthOf, so it may
    // be destroyed while the request runs.
    return [guard = QPointer<ApiService>(api), action](qint64 userId) { return lengthOf(guard, action, userId); };
}

} // namespace

namespace FeatureWiring {

ProfileStatsCache::Source profileStatsSource(ApiService *api)
{
    ProfileStatsCache::Source source;
    // No client gives a source whose four functions are left unset.
    if (!api)
        return source;
    source.followers = counter(api, &ApiService::getFollowers);
    source.following = counter(api, &ApiService::getFollowing);
    source.reels = counter(api, &ApiService::getUserReels);
    source.playlists = counter(api, &ApiService::getUserPlaylists);
    return source;
}

std::unique_ptr<AuthProvider> makeAuthProvider(AppServices *services, QObject *parent)
{
    AuthProvider::Collaborators with;
    if (services) {
        with.prefs = services->preferences();
        with.credentials = services->credentialStore();
        with.api = services->api();
        with.server = services->server();
        with.tokenFile = services->tokenFilePath();
        // Held weakly, since the callback goes to the AuthProvider and may be called after the
        // services have gone.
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
    // The sources are completed here, before the move below hands them over.
    if (services && services->stores()) {
        AppBootstrap::connectDailyPicks(sources, services->stores()->dailyPicks());
        AppBootstrap::connectSliderPalette(sources, services->stores()->sliderPalette());
    }
    if (services)
        sources.search = services->homeSearchCatalog();
    return std::make_unique<AppBootstrap>(services ? services->preferences() : nullptr,
                                          services ? services->clock() : nullptr,
                                          services ? services->server() : ServerConfig::fromEnvironment(),
                                          std::move(sources), parent);
}

std::unique_ptr<WatchPartyProvider> makeWatchPartyProvider(AppServices *services, UserSession *session, QObject *parent)
{
    WatchPartyProvider::Collaborators with;
    if (services) {
        with.api = std::make_shared<WatchPartyApi>(services->api(), services->clock());
        with.rooms = std::make_shared<LocalRoomsStore>(services->preferences(), services->clock());
        with.clock = services->clock();
        with.realtimeUrl = CentrifugoService::defaultUrl(services->server().origin());
    }
    auto provider = std::make_unique<WatchPartyProvider>(std::move(with), parent);
    if (session) {
        WatchPartyProvider *p = provider.get();
        // The signal reports later changes only, so a user already signed in is set here first.
        p->setCurrentUserId(session->userId());
        // With p as the context object, these connections end when the provider is destroyed.
        QObject::connect(session, &UserSession::changed, p, [p, session] { p->setCurrentUserId(session->userId()); });
        QObject::connect(session, &UserSession::signedOut, p, [p] { p->signOut(); });
    }
    return provider;
}

} // namespace FeatureWiring
