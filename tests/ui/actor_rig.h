#pragma once

// The actor screens' services against the dev server: in-memory preferences, a screen cache,
// the demo user signed in (or nobody), a navigation model, the app's toast and a portrait
// look-up that counts its questions and answers from a table.
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "data/stores/screen_cache.h"
#include "fake_clock.h"
#include "services_rig.h"
#include "test_support.h"

#include "data/api/api_service.h"

#include <QCoroTimer>
#include <QHash>

#include <memory>

class ActorRig : public nivra::test::ServicesRig
{
public:
    ActorRig(const QString &origin, std::optional<qint64> user, const QString &token = {})
        : ServicesRig(origin, user, token)
    {
        toast = std::make_unique<AppToast>(&clock);
    }

    // What the actor screens made while it is in place (a ScreenContextScope) work with.
    ScreenContext context()
    {
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.screenCache = &cache;
        ctx.navigationObject = &nav;
        ctx.toast = toast.get();
        ctx.currentUserId = [this] { return m_user; };
        ctx.portraitFor = [this](qint64 id, QString, QString) { return answerPortrait(this, id); };
        return ctx;
    }

    // A question still waiting when its test ends wakes after the rig is gone: it then answers
    // nothing and touches nothing.
    static QCoro::Task<std::optional<QString>> answerPortrait(ActorRig *rig, qint64 id)
    {
        ++rig->portraitAsks[id];
        const std::weak_ptr<int> alive = rig->m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (alive.expired())
            co_return std::nullopt;
        if (rig->portraits.contains(id))
            co_return rig->portraits.value(id);
        co_return std::nullopt;
    }

    std::unique_ptr<AppToast> toast;
    NavigationProvider nav;
    ScreenCache cache;
    QHash<qint64, QString> portraits;
    QHash<qint64, int> portraitAsks;

private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
