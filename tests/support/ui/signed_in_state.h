#pragma once

#include "data/session/auth_provider.h"
#include "foundation/credential_store.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QCoroTask>

#include <memory>

namespace nivra::test {

// A screen state's world without a window: the dev server in this process, the app's services
// over a temporary folder, the application-wide state objects and a fake clock for the screen's
// own delays, with the demo user signed in and the request log emptied. Members are destroyed
// in reverse order, the app before its services and the server last.
struct SignedInState
{
    std::unique_ptr<DevServerFixture> fx = std::make_unique<DevServerFixture>();
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    std::unique_ptr<FakeClock> clock = std::make_unique<FakeClock>();
    std::unique_ptr<MemoryCredentialStore> credentials = std::make_unique<MemoryCredentialStore>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> app;

    // False when the server did not listen or the sign-in failed.
    bool start()
    {
        if (!fx->isListening())
            return false;
        AppServices::Options o;
        o.paths = AppPaths::under(dir->path());
        o.credentialStore = credentials.get();
        services = std::make_unique<AppServices>(o);
        app = std::make_unique<AppState>(services.get());
        await(app->auth()->restored());
        QCoro::waitFor(app->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        fx->server().clearRequestLog();
        return app->auth()->signedIn();
    }
};

} // namespace nivra::test
