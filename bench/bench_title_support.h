#pragma once

// What the title benchmarks share: the title screens' environment (API client against the dev
// server, preferences and the links cache), made the process's default for the screens.
#include "data/api/api_service.h"
#include "features/title/domain/links_cache.h"
#include "features/title/presentation/title_environment.h"
#include "foundation/preferences.h"

#include <QString>

struct BenchTitleEnvironment
{
    explicit BenchTitleEnvironment(const QString &origin)
        : api(apiOptions(origin))
        , links(&prefs, nullptr)
    {
        environment.api = &api;
        environment.links = &links;
        TitleEnvironment::setDefault(environment);
    }

    static ApiService::Options apiOptions(const QString &origin)
    {
        ApiService::Options options;
        options.server = ServerConfig(origin, QStringLiteral("nivra"));
        return options;
    }

    ApiService api;
    Preferences prefs;
    LinksCache links;
    TitleEnvironment environment;
};
