#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiService;
class AppBootstrap;
class AppLifecycle;
class AppServices;
class AppState;
class AppToast;
class ChangeChannels;
class Clock;
class CwEvents;
class FilePicker;
class FolderPicker;
class KeepAwake;
class LinksCache;
class MediaEngine;
class NavigationProvider;
class PlaylistEvents;
class Preferences;
class QQuickItem;
class ReelsEvents;
class ScreenCache;
class ServerConfig;
class UserSession;
class WatchPartyProvider;
class WindowCloseGuard;
struct Movie;

// What a screen's state object may use of the app: the shared services, the application-wide
// state objects and a few hooks into the window. Every state object reads its context once, at
// construction, from `ScreenContext::current()`: the running app's, or the one a test put in
// place with a ScreenContextScope. Any field may be null or empty; each screen says what it does
// without one.
struct ScreenContext
{
    // The composition root: API client, clock, preferences, stores, downloads.
    AppServices *services = nullptr;
    // The application-wide state objects. Null: the running app's, read when first asked for
    // (the root view makes each one at its first read, so a screen that never needs one does
    // not bring it into being). Read them through the functions below.
    NavigationProvider *navigationObject = nullptr;
    // The signed-in user.
    UserSession *sessionObject = nullptr;
    // The home data: rows of titles, the catalogue the search and lists are built from.
    AppBootstrap *catalogueObject = nullptr;
    WatchPartyProvider *watchPartyObject = nullptr;
    AppToast *toast = nullptr;
    // The window's close, which waits for the players' last saves.
    WindowCloseGuard *closeGuard = nullptr;
    // Suspend and resume of the app.
    AppLifecycle *lifecycle = nullptr;
    // Null: the players keep the system's own lock.
    KeepAwake *keepAwake = nullptr;
    // Null: the links cache shared by the services' preferences.
    LinksCache *links = nullptr;
    // True: no links cache at all, whatever `links` says (the title pages then prefetch nothing).
    bool noLinksCache = false;
    // Null: the services' clock.
    Clock *clockObject = nullptr;
    // Null: the services' screen cache.
    ScreenCache *screenCache = nullptr;
    // What screens announce their edits on and hear others' on. Null: the services' own.
    ChangeChannels *changeChannels = nullptr;
    // Null: the system's file dialog (the app's own where the system has none).
    FilePicker *filePicker = nullptr;
    // Null: the system's folder dialog.
    FolderPicker *folderPicker = nullptr;
    // A screen's own API client and preference file in place of the services' (a test with one
    // signed-in client per member, no composition root). Null: the services'.
    ApiService *apiObject = nullptr;
    Preferences *preferencesObject = nullptr;

    // The signed-in user's id, read at the moment of use. Empty: the session's.
    std::function<std::optional<qint64>()> currentUserId;
    // Puts a text on the clipboard. Empty: the system clipboard.
    std::function<void(const QString &)> copyText;
    // Asks for a download folder when none is set (true: go on). Empty: the engine's default.
    std::function<QCoro::Task<bool>(QQuickItem *context)> ensureDownloadFolder;
    // Opens the download-folder sheet over `context`'s window: the folder saved, or nothing when
    // it was closed without saving. Empty: the downloads feature's sheet.
    std::function<QCoro::Task<std::optional<QString>>(QQuickItem *context)> chooseDownloadFolder;
    // The home data's title lists, for a screen that finds a title again by its id or name.
    // Empty: the catalogue's rows.
    std::function<QList<QList<Movie>>()> homeLists;
    // Puts the window into full screen (true) or out of it; false when refused. Empty: none.
    std::function<bool(bool)> setFullscreen;
    // Creates a player's engine (parentless). Empty: the media module's engine.
    std::function<MediaEngine *()> createEngine;
    // An actor's portrait (id, name, Latin name); never fails. Empty: the services' portraits.
    std::function<QCoro::Task<std::optional<QString>>(qint64, QString, QString)> portraitFor;

    [[nodiscard]] NavigationProvider *navigation() const;
    [[nodiscard]] UserSession *session() const;
    [[nodiscard]] AppBootstrap *catalogue() const;
    [[nodiscard]] WatchPartyProvider *watchParty() const;
    // The session, only when the running app has already made it (never makes it).
    [[nodiscard]] UserSession *existingSession() const;
    [[nodiscard]] AppBootstrap *existingCatalogue() const;

    // Convenience readers of the services; null without services.
    // `clockObject`, else the services' clock.
    [[nodiscard]] Clock *clock() const;
    [[nodiscard]] ApiService *api() const;
    [[nodiscard]] Preferences *preferences() const;
    [[nodiscard]] ScreenCache *cache() const;
    // The services' server settings, else those of the environment (a context without services).
    [[nodiscard]] ServerConfig server() const;
    // The user id through `currentUserId`, else the session's.
    [[nodiscard]] std::optional<qint64> userId() const;
    // `changeChannels`, else the services'; null without either (nothing announced, nothing heard).
    [[nodiscard]] ChangeChannels *channels() const;
    // Its channels one by one; null without channels.
    [[nodiscard]] CwEvents *cwEvents() const;
    [[nodiscard]] PlaylistEvents *playlistEvents() const;
    [[nodiscard]] ReelsEvents *reelsEvents() const;
    // `filePicker`, else the system's dialog; never null.
    [[nodiscard]] FilePicker *fileDialog() const;
    // `folderPicker`, else the system's dialog; never null.
    [[nodiscard]] FolderPicker *folderDialog() const;

    // The shared services alone: no window, no app-wide state objects.
    static ScreenContext fromServices(AppServices *services);
    // The innermost ScreenContextScope's context, else the running app's.
    static ScreenContext current();
    // The context of the app whose application-wide state objects `app` holds.
    static ScreenContext of(AppState *app);

    using FolderPrompt = std::function<QCoro::Task<bool>(QQuickItem *context)>;
    // The app's download-folder prompt (the downloads feature's sheet), set once at start-up.
    static void setDownloadFolderPrompt(FolderPrompt prompt);

private:
    QPointer<AppState> m_app;
};

// Puts a context in place for the state objects created while it lives (tests). Scopes nest;
// the destructor brings back the one before, so a failed test function leaves nothing behind.
class ScreenContextScope
{
public:
    using Change = std::function<void(ScreenContext &)>;

    explicit ScreenContextScope(ScreenContext context);
    // Changes whatever context is around it, at each read, instead of fixing a whole one: the
    // running app's too, also one that starts while the scope lives (a stand-in for a system
    // dialog made before the app it answers).
    explicit ScreenContextScope(Change change);
    ~ScreenContextScope();
    ScreenContextScope(const ScreenContextScope &) = delete;
    ScreenContextScope &operator=(const ScreenContextScope &) = delete;

    // The context a state object made now takes.
    [[nodiscard]] ScreenContext context() const;

private:
    ScreenContext m_context;
    Change m_change;
    bool m_changes = false;
    ScreenContextScope *m_outer = nullptr;
};
