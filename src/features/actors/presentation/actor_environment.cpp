#include "actor_environment.h"

#include "data/stores/actor_photo_store.h"
#include "data/session/user_session.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QPointer>

namespace {

std::optional<ActorEnvironment> &defaultEnvironment()
{
    static std::optional<ActorEnvironment> env;
    return env;
}

// A plain function, not a capturing coroutine lambda: its frame owns its arguments.
QCoro::Task<std::optional<QString>> askPhoto(QPointer<ActorPhotoStore> photos, qint64 id, QString name, QString nameEn)
{
    if (!photos)
        co_return std::nullopt;
    co_return co_await photos->photoFor(id, std::move(name), std::move(nameEn));
}

} // namespace

void ActorEnvironment::setDefault(std::optional<ActorEnvironment> environment)
{
    defaultEnvironment() = std::move(environment);
}

ActorEnvironment ActorEnvironment::fromApp()
{
    if (defaultEnvironment())
        return *defaultEnvironment();
    ActorEnvironment env;
    AppState *state = AppState::current();
    AppServices *services = state ? state->services() : AppServices::instance();
    if (services) {
        env.api = services->api();
        env.cache = services->stores() ? services->stores()->screenCache() : nullptr;
        QPointer<ActorPhotoStore> photos = services->actorPhotos();
        env.photoFor = [photos](qint64 id, QString name, QString nameEn) {
            return askPhoto(photos, id, std::move(name), std::move(nameEn));
        };
    }
    if (state) {
        env.navigation = state->navigation();
        QPointer<UserSession> auth = state->auth();
        env.currentUserId = [auth]() -> std::optional<qint64> { return auth ? auth->userId() : std::nullopt; };
    }
    env.toast = AppToast::instance();
    return env;
}
