#pragma once

// The app's services for one screen under test: a fake clock, in-memory preferences and
// databases under a temporary folder, the given server, and the given user signed in (with a
// token) or nobody. The folder outlives the services that keep files open in it.
#include "services/app_services.h"
#include "data/api/api_service.h"
#include "fake_clock.h"
#include "test_support.h"

#include <memory>
#include <optional>

namespace nivra::test {

class ServicesRig
{
public:
    ServicesRig(const QString &origin, std::optional<qint64> user, const QString &token = {})
        : m_user(user)
    {
        AppServices::Options o;
        o.paths = AppPaths::under(m_tmp.path());
        o.server = ServerConfig(origin, QStringLiteral("nivra"));
        o.clock = &clock;
        o.memoryPreferences = true;
        services = std::make_unique<AppServices>(o);
        if (!token.isEmpty())
            services->api()->setToken(token);
    }

    // A path in the temporary folder the services keep their files in.
    [[nodiscard]] QString folder(const QString &name) const { return m_tmp.path(name); }

protected:
    TempDir m_tmp;
    std::optional<qint64> m_user;

public:
    FakeClock clock;
    std::unique_ptr<AppServices> services;
};

} // namespace nivra::test
