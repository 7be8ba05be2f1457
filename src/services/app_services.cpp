/*
 * Builds the shared services in order of need and takes them down in a fixed order. Later services
 * receive raw pointers to earlier ones, such as the preferences, the clock and the API client, so
 * the order of construction matters. The object also publishes itself as the current instance and
 * remembers the one before it.
 */
#include "app_services.h"

#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/stores/actor_photo_store.h"
#include "features/app_links/domain/deep_link_service.h"
#include "data/stores/profile_stats_cache.h"
#include "data/search/movie_search_engine.h"
#include "foundation/clock.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "foundation/scratch_files.h"
#include "app_stores.h"
#include "change_channels.h"
#include "feature_wiring.h"
#include "search_catalog_link.h"

#include <QDir>

namespace {
AppServices *g_instance = nullptr;
}

AppServices::AppServices(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : Clock::system())
{
    // What a killed run left to hand on (a cropped avatar before its upload) goes now.
    ScratchFiles::sweepLeftovers();
    if (m_options.memoryPreferences) {
        m_prefs = std::make_unique<Preferences>();
    } else {
        // The folder must exist before a file can be created in it; preferences held in memory
        // need none.
        QDir().mkpath(m_options.paths.dataDir);
        m_prefs = std::make_unique<Preferences>(QDir(m_options.paths.dataDir).filePath(QStringLiteral("preferences.json")));
    }
    // A store passed in wins over the factory and stays the caller's: m_ownedCredentials remains
    // null, so the destructor does not delete it.
    if (m_options.credentialStore) {
        m_credentials = m_options.credentialStore;
    } else {
        m_ownedCredentials = m_options.credentialStoreFactory ? m_options.credentialStoreFactory()
                                                               : std::make_unique<MemoryCredentialStore>(false);
        // A factory may itself return null; this second fallback is what keeps credentialStore()
        // from ever being null.
        if (!m_ownedCredentials)
            m_ownedCredentials = std::make_unique<MemoryCredentialStore>(false);
        m_credentials = m_ownedCredentials.get();
    }
    m_downloadDb = std::make_unique<DownloadDatabase>(m_options.paths.documentsDir, m_options.paths.supportDir, m_prefs.get());
    m_downloads = std::make_unique<DownloadManager>(m_downloadDb.get(), m_clock);
    m_api = std::make_unique<ApiService>(ApiService::Options{m_options.server, m_clock, {}});
    ActorPhotoStore::Options photoOptions;
    photoOptions.clock = m_clock;
    photoOptions.preferences = m_prefs.get();
    photoOptions.userAgentSite = m_options.server.origin();
    m_actorPhotos = std::make_unique<ActorPhotoStore>(photoOptions);
    m_stores = std::make_unique<AppStores>(m_prefs.get(), m_clock);
    m_stores->profileStats()->setSource(FeatureWiring::profileStatsSource(m_api.get()));
    m_deepLinks = std::make_unique<DeepLinkService>();
    m_searchEngine = std::make_unique<MovieSearchEngine>(m_clock, m_options.server, MovieSearchEngine::sourcesFrom(m_api.get()));
    m_homeSearchCatalog = std::make_unique<SearchCatalogLink>(m_searchEngine.get());
    m_channels = std::make_unique<ChangeChannels>();

    // Instances nest: with A alive, building B makes instance() return B, and destroying B brings
    // A back. This relies on the newest being destroyed first.
    m_previousInstance = g_instance;
    g_instance = this;
}

AppServices::~AppServices()
{
    // Done before the services go, so instance() already stops returning this object while they
    // are torn down.
    if (g_instance == this)
        g_instance = m_previousInstance;
    // Reset by hand because the members' own reverse order would destroy the stores before the API
    // client. The link goes before the engine it points to, and the preferences outlive the
    // stores, photos and download database that were given their pointer.
    m_channels.reset();
    m_homeSearchCatalog.reset();
    m_searchEngine.reset();
    m_deepLinks.reset();
    // The API client ends its open requests as it goes, and their callers resume then: a last
    // save of a closed player still writes its local stores, so those go after it.
    m_api.reset();
    m_stores.reset(); // flushes pending store writes into the preferences before they go
    m_actorPhotos.reset();
    m_downloads.reset();
    m_downloadDb.reset();
    m_prefs.reset();
    m_ownedCredentials.reset();
}

QString AppServices::tokenFilePath() const
{
    return QDir(m_options.paths.dataDir).filePath(QStringLiteral("session_token.json"));
}

AppServices *AppServices::instance()
{
    // Null while no AppServices exists.
    return g_instance;
}
