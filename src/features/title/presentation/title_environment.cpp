#include "title_environment.h"

#include "data/session/user_session.h"
#include "features/title/domain/links_cache.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"

#include <QPointer>

namespace {

std::optional<TitleEnvironment> &defaultEnvironment()
{
    static std::optional<TitleEnvironment> env;
    return env;
}

TitleEnvironment::FolderPrompt &folderPrompt()
{
    static TitleEnvironment::FolderPrompt prompt;
    return prompt;
}

} // namespace

void TitleEnvironment::setDownloadFolderPrompt(FolderPrompt prompt)
{
    folderPrompt() = std::move(prompt);
}

const TitleEnvironment::FolderPrompt &TitleEnvironment::downloadFolderPrompt()
{
    return folderPrompt();
}

TitleEnvironment TitleEnvironment::fromServices(AppServices *services)
{
    TitleEnvironment env;
    if (!services)
        return env;
    env.clock = services->clock();
    env.api = services->api();
    env.links = LinksCache::shared(services->preferences(), services->clock());
    env.downloads = services->downloadManager();
    env.ensureDownloadFolder = folderPrompt();
    return env;
}

void TitleEnvironment::setDefault(std::optional<TitleEnvironment> environment)
{
    defaultEnvironment() = std::move(environment);
}

TitleEnvironment TitleEnvironment::fromApp()
{
    if (defaultEnvironment())
        return *defaultEnvironment();
    AppState *state = AppState::current();
    TitleEnvironment env = fromServices(state ? state->services() : AppServices::instance());
    if (state) {
        env.navigation = state->navigation();
        env.bootstrap = state->bootstrap();
        QPointer<UserSession> auth = state->auth();
        env.currentUserId = [auth]() -> std::optional<qint64> { return auth ? auth->userId() : std::nullopt; };
    }
    env.toast = AppToast::instance();
    return env;
}
