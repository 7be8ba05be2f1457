/*
 * Builds the actor screens' set of services from a screen context, choosing where portrait
 * look-ups go.
 */
#include "actor_environment.h"

#include "data/stores/actor_photo_store.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"

#include <QPointer>

namespace {

// A plain function, not a capturing coroutine lambda: its frame owns its arguments.
QCoro::Task<std::optional<QString>> askPhoto(QPointer<ActorPhotoStore> photos, qint64 id, QString name, QString nameEn)
{
    // The store may be destroyed after the look-up was set up; that counts as no portrait.
    if (!photos)
        co_return std::nullopt;
    co_return co_await photos->photoFor(id, std::move(name), std::move(nameEn));
}

} // namespace

ActorEnvironment ActorEnvironment::from(const ScreenContext &context)
{
    ActorEnvironment env;
    env.api = context.api();
    env.cache = context.cache();
    env.navigation = context.navigation();
    env.toast = context.toast;
    // Captures a copy of the context, so the function does not depend on the caller's reference.
    env.currentUserId = [context] { return context.userId(); };
    // The context's own look-up wins over the store; with neither, photoFor stays empty and must
    // be tested before a call.
    if (context.portraitFor) {
        env.photoFor = context.portraitFor;
    } else if (context.services) {
        QPointer<ActorPhotoStore> photos = context.services->actorPhotos();
        env.photoFor = [photos](qint64 id, QString name, QString nameEn) {
            return askPhoto(photos, id, std::move(name), std::move(nameEn));
        };
    }
    return env;
}
