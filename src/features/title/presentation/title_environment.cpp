/*
 * Gathers the services and callbacks the title screens use out of a screen context, falling back
 * to the shared links cache when the context has none and does not forbid one.
 */
#include "title_environment.h"

#include "features/title/domain/links_cache.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"

TitleEnvironment TitleEnvironment::from(const ScreenContext &context)
{
    TitleEnvironment env;
    AppServices *services = context.services;
    env.clock = context.clock();
    env.api = context.api();
    env.links = context.noLinksCache ? nullptr : context.links;
    if (!env.links && !context.noLinksCache && services)
        env.links = LinksCache::shared(services->preferences(), services->clock());
    env.downloads = services ? services->downloadManager() : nullptr;
    env.navigation = context.navigation();
    env.bootstrap = context.catalogue();
    // The context is captured by copy, so this function does not rely on the caller's reference.
    env.currentUserId = [context] { return context.userId(); };
    env.toast = context.toast;
    env.ensureDownloadFolder = context.ensureDownloadFolder;
    env.copyText = context.copyText;
    return env;
}
