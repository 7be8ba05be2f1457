#pragma once

// What the title benchmarks share: the app's services against the dev server (preferences in
// memory, files in a temporary folder), put in place for the title screens the bench makes.
#include "data/api/api_service.h"
#include "presentation/shell/screen_context.h"
#include "services/app_paths.h"
#include "services/app_services.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

struct BenchTitleEnvironment
{
    explicit BenchTitleEnvironment(const QString &origin)
        : services(std::make_unique<AppServices>(options(origin, folder.path())))
        , api(*services->api())
        , scope(ScreenContext::fromServices(services.get()))
    {
    }

    static AppServices::Options options(const QString &origin, const QString &path)
    {
        AppServices::Options o;
        o.paths = AppPaths::under(path);
        o.server = ServerConfig(origin, QStringLiteral("nivra"));
        o.memoryPreferences = true;
        return o;
    }

    QTemporaryDir folder;
    std::unique_ptr<AppServices> services;
    ApiService &api;
    ScreenContextScope scope;
};
