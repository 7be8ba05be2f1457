#pragma once

#include "data/api/server_config.h"
#include "app_paths.h"

#include <QObject>

#include <functional>
#include <memory>

class Clock;
class CredentialStore;
class Preferences;
class DownloadDatabase;
class DownloadManager;
class ApiService;
class ActorPhotoStore;
class AppStores;
class ChangeChannels;
class DeepLinkService;
class MovieSearchEngine;
class HomeSearchCatalog;

// The single shared services of the process (preferences, clock, server address, downloads,
// and whatever later features add). The application object owns one; tests build their own
// with fakes. Screens reach it through AppServices::instance().
class AppServices : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        AppPaths paths;
        ServerConfig server = ServerConfig::fromEnvironment();
        // Null: the system clock. Not owned.
        Clock *clock = nullptr;
        // True: preferences live in memory only (tests).
        bool memoryPreferences = false;
        // The least time the splash stays on screen after the window's first frame, in ms.
        // Tests of screens inside the shell set 0: they start the app once per case.
        int minSplashMs = 2000;
        // The operating system's credential store. The core cannot reach it itself, so the app
        // passes a factory (tests pass an in-memory double, or a store they keep: not owned).
        // With neither, no credential store is available and nothing secret is remembered.
        std::function<std::unique_ptr<CredentialStore>()> credentialStoreFactory;
        CredentialStore *credentialStore = nullptr;
    };

    explicit AppServices(Options options, QObject *parent = nullptr);
    ~AppServices() override;

    // The instance of the running app (the last one constructed and not yet destroyed).
    static AppServices *instance();

    [[nodiscard]] const AppPaths &paths() const { return m_options.paths; }
    [[nodiscard]] const ServerConfig &server() const { return m_options.server; }
    [[nodiscard]] Clock *clock() const { return m_clock; }
    [[nodiscard]] int minSplashMs() const { return m_options.minSplashMs; }
    [[nodiscard]] Preferences *preferences() const { return m_prefs.get(); }
    [[nodiscard]] DownloadDatabase *downloadDatabase() const { return m_downloadDb.get(); }
    [[nodiscard]] DownloadManager *downloadManager() const { return m_downloads.get(); }
    // Never null.
    [[nodiscard]] CredentialStore *credentialStore() const { return m_credentials; }
    // Where the sign-in keeps its token when the system has no credential store: a file of its
    // own in the data folder (the user's own application-data folder on Windows).
    [[nodiscard]] QString tokenFilePath() const;
    [[nodiscard]] ApiService *api() const { return m_api.get(); }
    [[nodiscard]] ActorPhotoStore *actorPhotos() const { return m_actorPhotos.get(); }
    // Watch progress, continue-watching items and the small caches.
    [[nodiscard]] AppStores *stores() const { return m_stores.get(); }
    // App links: parsed, then held or handed to the signed-in shell.
    [[nodiscard]] DeepLinkService *deepLinks() const { return m_deepLinks.get(); }
    // The one search engine of the process: the whole catalogue in memory.
    [[nodiscard]] MovieSearchEngine *searchEngine() const { return m_searchEngine.get(); }
    // The engine as the home data sees it.
    [[nodiscard]] HomeSearchCatalog *homeSearchCatalog() const { return m_homeSearchCatalog.get(); }
    // The app's change channels (continue watching, playlists, reels).
    [[nodiscard]] ChangeChannels *channels() const { return m_channels.get(); }

private:
    Options m_options;
    Clock *m_clock;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<CredentialStore> m_ownedCredentials;
    CredentialStore *m_credentials = nullptr;
    std::unique_ptr<DownloadDatabase> m_downloadDb;
    std::unique_ptr<DownloadManager> m_downloads;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<ActorPhotoStore> m_actorPhotos;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<DeepLinkService> m_deepLinks;
    std::unique_ptr<MovieSearchEngine> m_searchEngine;
    std::unique_ptr<HomeSearchCatalog> m_homeSearchCatalog;
    std::unique_ptr<ChangeChannels> m_channels;
    AppServices *m_previousInstance = nullptr;
};
