#pragma once

#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "services/watch_party_provider.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/theme/theme_provider.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>

class AppServices;

// The five application-wide state objects of the root view, outermost first: navigation,
// theme, sign-in, home data, watch party. Each is created at its first read, lives as long
// as the root view, and they are destroyed innermost first. Exposed to QML as `AppState`.
class AppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(NavigationProvider *navigation READ navigation CONSTANT)
    Q_PROPERTY(ThemeProvider *theme READ theme CONSTANT)
    Q_PROPERTY(AuthProvider *auth READ auth CONSTANT)
    Q_PROPERTY(AppBootstrap *bootstrap READ bootstrap CONSTANT)
    Q_PROPERTY(WatchPartyProvider *watchParty READ watchParty CONSTANT)

public:
    explicit AppState(AppServices *services, QObject *parent = nullptr);
    ~AppState() override;

    // The root view's instance (the last one constructed).
    static AppState *current();
    static AppState *create(QQmlEngine *, QJSEngine *);

    NavigationProvider *navigation();
    ThemeProvider *theme();
    AuthProvider *auth();
    AppBootstrap *bootstrap();
    WatchPartyProvider *watchParty();

    // Which state objects exist so far (for tests of the lazy creation).
    [[nodiscard]] bool hasNavigation() const { return bool(m_navigation); }
    [[nodiscard]] bool hasTheme() const { return bool(m_theme); }
    [[nodiscard]] bool hasAuth() const { return bool(m_auth); }
    [[nodiscard]] bool hasBootstrap() const { return bool(m_bootstrap); }
    [[nodiscard]] bool hasWatchParty() const { return bool(m_watchParty); }

    [[nodiscard]] AppServices *services() const { return m_services; }

    // Runs `made` with the navigation once it exists: now, or at its first read (never while
    // `context` is gone).
    void whenNavigationMade(QObject *context, std::function<void(NavigationProvider *)> made);

Q_SIGNALS:
    void navigationMade();

private:
    AppServices *m_services;
    // Declared outermost first, so members are destroyed innermost first.
    std::unique_ptr<NavigationProvider> m_navigation;
    std::unique_ptr<ThemeProvider> m_theme;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<AppBootstrap> m_bootstrap;
    std::unique_ptr<WatchPartyProvider> m_watchParty;
    AppState *m_previous = nullptr;
};
