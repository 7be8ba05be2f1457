#pragma once

// One title page's services against the dev server: a fake clock, in-memory preferences, the
// demo user signed in (or nobody), a navigation model and the app's toast.
#include "features/title/domain/links_cache.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "fake_clock.h"
#include "services_rig.h"
#include "test_support.h"

#include "data/api/api_service.h"
#include "data/download/download_manager.h"
#include "foundation/preferences.h"

#include <memory>

class TitleRig : public nivra::test::ServicesRig
{
public:
    TitleRig(const QString &origin, std::optional<qint64> user, const QString &token = {})
        : ServicesRig(origin, user, token)
    {
        links = std::make_unique<LinksCache>(services->preferences(), &clock);
        toast = std::make_unique<AppToast>(&clock);
    }

    // What the title screens made while it is in place (a ScreenContextScope) work with.
    ScreenContext context()
    {
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.links = links.get();
        ctx.navigationObject = &nav;
        ctx.currentUserId = [this] { return m_user; };
        ctx.toast = toast.get();
        ctx.ensureDownloadFolder = [this](QQuickItem *) -> QCoro::Task<bool> {
            ++folderAsks;
            co_return folderPicked;
        };
        ctx.copyText = [this](const QString &text) { copied = text; };
        return ctx;
    }

    std::unique_ptr<LinksCache> links;
    std::unique_ptr<AppToast> toast;
    NavigationProvider nav;
    bool folderPicked = true;
    int folderAsks = 0;
    QString copied;
};

// The dev server and the demo user's title services, put in place as the screen context for the
// rig's life: the title screens made meanwhile use them.
class DefaultTitleRig
{
public:
    DefaultTitleRig()
        : rig(fx.origin(), fx.demoUserId(), fx.demoToken())
        , scope(rig.context())
    {
    }
    DefaultTitleRig(const DefaultTitleRig &) = delete;
    DefaultTitleRig &operator=(const DefaultTitleRig &) = delete;

    [[nodiscard]] bool ready() const { return fx.isListening(); }
    // A title's full record from the server.
    Movie details(qint64 id) { return QCoro::waitFor(rig.services->api()->getMovieDetails(id)); }

    nivra::test::DevServerFixture fx;
    TitleRig rig;
    ScreenContextScope scope;
};
