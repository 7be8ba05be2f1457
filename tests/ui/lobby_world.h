#pragma once

// The lobby's world without a window: the dev server in this process, the app's services on a
// fake clock over a temporary folder, the application-wide state objects (the room state
// object among them), and the demo user signed in or nobody. Members go in reverse order.
#include "data/session/auth_provider.h"
#include "foundation/credential_store.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"
#include "dev_seed.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QCoroTask>

#include <memory>

namespace nivra::test {

struct LobbyWorld
{
    std::unique_ptr<DevServerFixture> fx = std::make_unique<DevServerFixture>();
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    std::unique_ptr<FakeClock> clock = std::make_unique<FakeClock>();
    std::unique_ptr<MemoryCredentialStore> credentials = std::make_unique<MemoryCredentialStore>();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> app;

    bool start(bool signIn = true)
    {
        if (!fx->isListening())
            return false;
        // The clock stands at the present: the server's rooms carry real times.
        clock->setNow(QDateTime::currentMSecsSinceEpoch());
        AppServices::Options o;
        o.paths = AppPaths::under(dir->path());
        o.server = ServerConfig(fx->origin(), QStringLiteral("nivra"));
        o.clock = clock.get();
        o.credentialStore = credentials.get();
        services = std::make_unique<AppServices>(o);
        app = std::make_unique<AppState>(services.get());
        await(app->auth()->restored());
        if (signIn)
            QCoro::waitFor(app->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        app->navigation()->setCurrentIndex(1);
        fx->server().clearRequestLog();
        return !signIn || app->auth()->signedIn();
    }

    [[nodiscard]] ScreenContext context() const { return ScreenContext::of(app.get()); }
    [[nodiscard]] WatchPartyProvider *party() const { return app->watchParty(); }
    [[nodiscard]] devserver::DevServer &server() const { return fx->server(); }
    [[nodiscard]] qint64 demo() const { return fx->demoUserId(); }
    [[nodiscard]] qint64 user(const char *name) const { return fx->server().userId(QString::fromUtf8(name)); }

    // A room on the server with its members watching; its code.
    QString openRoom(qint64 host, QList<qint64> guests = {}, qint64 titleId = 3)
    {
        devserver::DevSeed::Room room;
        room.hostId = host;
        room.guests = std::move(guests);
        room.titleId = titleId;
        room.quality = QStringLiteral("720p");
        return fx->server().seed().addRoom(room);
    }
};

} // namespace nivra::test
