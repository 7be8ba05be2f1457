#pragma once

// What every real-media test starts from: the media module loaded, the dev server with its
// sample clips, the app's services under a temporary folder with in-memory preferences, and a
// player environment whose engines are silent libmpv ones.
#include "presentation/shell/screen_context.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "libmpv_engines.h"
#include "ui_test_support.h"

#include <memory>
#include <optional>

namespace nivra::test {

struct LibmpvRig
{
    std::unique_ptr<DevServerFixture> fx;
    TempDir tmp;
    std::unique_ptr<AppServices> services;
    NavigationProvider nav;
    NullKeepAwake lock;
    // Every engine a screen created; a closed screen hands its engine back a moment later.
    SilentLibmpvEngines engines;

    // Empty when ready, else why not. Without the sample clips the services are not made:
    // check hasSampleMedia() and skip.
    QString start()
    {
        const QString mediaError = loadMediaModule();
        if (!mediaError.isEmpty())
            return mediaError;
        fx = std::make_unique<DevServerFixture>();
        if (!fx->hasSampleMedia())
            return {};
        AppServices::Options o;
        o.paths = AppPaths::under(tmp.path());
        o.server = ServerConfig(fx->origin(), QStringLiteral("nivra"));
        o.memoryPreferences = true;
        services = std::make_unique<AppServices>(o);
        return {};
    }

    [[nodiscard]] bool hasSampleMedia() const { return fx && fx->hasSampleMedia(); }

    // What the players made while it is in place (a ScreenContextScope) work with; `user` is the
    // signed-in user, if any.
    ScreenContext playerContext(std::optional<qint64> user = std::nullopt)
    {
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.navigationObject = &nav;
        ctx.keepAwake = &lock;
        ctx.currentUserId = [user] { return user; };
        ctx.createEngine = engines.factory();
        return ctx;
    }
};

} // namespace nivra::test

// The first lines of a real-media test's initTestCase.
#define NIVRA_START_LIBMPV_RIG(rig)                                                                                                        \
    do {                                                                                                                                   \
        const QString rigError = (rig).start();                                                                                            \
        QVERIFY2(rigError.isEmpty(), qPrintable(rigError));                                                                                \
        if (!(rig).hasSampleMedia())                                                                                                       \
            QSKIP("the sample clips are missing (scripts/make-sample-media.sh)");                                                          \
    } while (false)
