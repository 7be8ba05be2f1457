#pragma once

// The shell's world without a window: the dev server in this process, the app's services on a
// fake clock over a temporary folder with preferences in memory, the application-wide state
// objects, and the demo user signed in or nobody; the shell's state object takes what it
// depends on from it.
#include "data/session/auth_provider.h"
#include "foundation/credential_store.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/main_app_state.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"
#include "fake_clock.h"
#include "test_support.h"

#include <memory>

namespace nivra::test {

// What the shell asks the server for, over and over, while someone is signed in.
inline const QString kUnreadCountAction = QStringLiteral("get_unread_notification_count");

struct ShellWorld
{
    DevServerFixture fx;
    TempDir dir;
    FakeClock clock;
    MemoryCredentialStore credentials;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> state;

    explicit ShellWorld(bool signIn)
    {
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.server = ServerConfig::fromEnvironment();
        o.clock = &clock;
        o.memoryPreferences = true;
        o.credentialStore = &credentials;
        services = std::make_unique<AppServices>(o);
        state = std::make_unique<AppState>(services.get());
        await(state->auth()->restored());
        if (signIn)
            await(state->auth()->login(devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword()));
    }
    ~ShellWorld()
    {
        state.reset();
        services.reset();
    }
    MainAppState::Dependencies deps()
    {
        return {state->navigation(), state->auth(), state->watchParty(), services->api(), &clock};
    }
    // The unread-notification polls the server has answered.
    int polls() { return fx.server().requestCount(kUnreadCountAction); }
};

} // namespace nivra::test
