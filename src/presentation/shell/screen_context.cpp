#include "screen_context.h"

#include "app_state.h"
#include "app_lifecycle.h"
#include "data/api/server_config.h"
#include "data/session/user_session.h"
#include "platform/file_picker.h"
#include "platform/folder_picker.h"
#include "presentation/kit/app_toast.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "window_close_guard.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QPointer>

namespace {

ScreenContextScope *&innermost()
{
    static ScreenContextScope *scope = nullptr;
    return scope;
}

ScreenContext::FolderPrompt &folderPrompt()
{
    static ScreenContext::FolderPrompt prompt;
    return prompt;
}

// The visible top-level Qt Quick window: the app's one window.
QQuickWindow *appWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(w); quick && w->isVisible())
            return quick;
    }
    return nullptr;
}

} // namespace

Clock *ScreenContext::clock() const
{
    if (clockObject)
        return clockObject;
    return services ? services->clock() : nullptr;
}

ApiService *ScreenContext::api() const
{
    if (apiObject)
        return apiObject;
    return services ? services->api() : nullptr;
}

Preferences *ScreenContext::preferences() const
{
    if (preferencesObject)
        return preferencesObject;
    return services ? services->preferences() : nullptr;
}

ServerConfig ScreenContext::server() const
{
    return services ? services->server() : ServerConfig::fromEnvironment();
}

ScreenCache *ScreenContext::cache() const
{
    if (screenCache)
        return screenCache;
    return services && services->stores() ? services->stores()->screenCache() : nullptr;
}

NavigationProvider *ScreenContext::navigation() const
{
    if (navigationObject || !m_app)
        return navigationObject;
    return m_app->navigation();
}

UserSession *ScreenContext::session() const
{
    if (sessionObject || !m_app)
        return sessionObject;
    return m_app->auth();
}

AppBootstrap *ScreenContext::catalogue() const
{
    if (catalogueObject || !m_app)
        return catalogueObject;
    return m_app->bootstrap();
}

WatchPartyProvider *ScreenContext::watchParty() const
{
    if (watchPartyObject || !m_app)
        return watchPartyObject;
    return m_app->watchParty();
}

UserSession *ScreenContext::existingSession() const
{
    if (sessionObject || !m_app)
        return sessionObject;
    return m_app->hasAuth() ? m_app->auth() : nullptr;
}

AppBootstrap *ScreenContext::existingCatalogue() const
{
    if (catalogueObject || !m_app)
        return catalogueObject;
    return m_app->hasBootstrap() ? m_app->bootstrap() : nullptr;
}

std::optional<qint64> ScreenContext::userId() const
{
    if (currentUserId)
        return currentUserId();
    const UserSession *user = existingSession();
    return user ? user->userId() : std::nullopt;
}

ChangeChannels *ScreenContext::channels() const
{
    if (changeChannels)
        return changeChannels;
    return services ? services->channels() : nullptr;
}

CwEvents *ScreenContext::cwEvents() const
{
    ChangeChannels *all = channels();
    return all ? all->cw() : nullptr;
}

PlaylistEvents *ScreenContext::playlistEvents() const
{
    ChangeChannels *all = channels();
    return all ? all->playlists() : nullptr;
}

ReelsEvents *ScreenContext::reelsEvents() const
{
    ChangeChannels *all = channels();
    return all ? all->reels() : nullptr;
}

FilePicker *ScreenContext::fileDialog() const
{
    return filePicker ? filePicker : FilePicker::standard();
}

FolderPicker *ScreenContext::folderDialog() const
{
    return folderPicker ? folderPicker : FolderPicker::standard();
}

void ScreenContext::setDownloadFolderPrompt(FolderPrompt prompt)
{
    folderPrompt() = std::move(prompt);
}

ScreenContext ScreenContext::fromServices(AppServices *services)
{
    ScreenContext context;
    context.services = services;
    return context;
}

ScreenContext ScreenContext::current()
{
    if (const ScreenContextScope *scope = innermost())
        return scope->context();
    return of(AppState::current());
}

ScreenContext ScreenContext::of(AppState *state)
{
    ScreenContext context = fromServices(state ? state->services() : AppServices::instance());
    context.m_app = state;
    context.toast = AppToast::instance();
    context.closeGuard = WindowCloseGuard::instance();
    context.lifecycle = AppLifecycle::instance();
    context.ensureDownloadFolder = folderPrompt();
    context.setFullscreen = [](bool on) {
        QQuickWindow *window = appWindow();
        if (!window)
            return false;
        if (on)
            window->showFullScreen();
        else
            window->showNormal();
        return true;
    };
    return context;
}

ScreenContextScope::ScreenContextScope(ScreenContext context)
    : m_context(std::move(context))
    , m_outer(innermost())
{
    innermost() = this;
}

ScreenContextScope::ScreenContextScope(Change change)
    : m_change(std::move(change))
    , m_changes(true)
    , m_outer(innermost())
{
    innermost() = this;
}

ScreenContextScope::~ScreenContextScope()
{
    innermost() = m_outer;
}

ScreenContext ScreenContextScope::context() const
{
    if (!m_changes)
        return m_context;
    ScreenContext around = m_outer ? m_outer->context() : ScreenContext::of(AppState::current());
    if (m_change)
        m_change(around);
    return around;
}
