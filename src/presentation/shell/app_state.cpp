/*
 * Holds the providers the interface shares and builds each on first request, so later calls return
 * the same object. Sign-out is handled here too: the auth provider's signal clears the home rows
 * and the navigation if they exist by then. The newest instance is the current one, and destroying
 * it gives that place back to its predecessor.
 */
#include "app_state.h"

#include "presentation/kit/app_toast.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"

namespace {
AppState *g_current = nullptr;
}

AppState::AppState(AppServices *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_previous(g_current)
{
    g_current = this;
}

AppState::~AppState()
{
    if (g_current == this)
        g_current = m_previous;
    // Goes before m_auth because it was built with the auth provider.
    m_watchParty.reset();
    m_bootstrap.reset();
    m_auth.reset();
    m_theme.reset();
    m_navigation.reset();
}

AppState *AppState::current()
{
    return g_current;
}

AppState *AppState::create(QQmlEngine *, QJSEngine *)
{
    auto *s = current();
    Q_ASSERT_X(s, "AppState", "the root view creates AppState before loading QML");
    // Keeps the QML engine from deleting an object that C++ owns.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

NavigationProvider *AppState::navigation()
{
    if (!m_navigation) {
        m_navigation = std::make_unique<NavigationProvider>();
        // Emitted once the pointer is set, because the callbacks from whenNavigationMade read
        // m_navigation.
        Q_EMIT navigationMade();
    }
    return m_navigation.get();
}

void AppState::whenNavigationMade(QObject *context, std::function<void(NavigationProvider *)> made)
{
    if (m_navigation) {
        made(m_navigation.get());
        return;
    }
    // Runs at most once, and not at all if `context` is destroyed first.
    connect(this, &AppState::navigationMade, context, [this, made = std::move(made)] { made(m_navigation.get()); },
            Qt::SingleShotConnection);
}

ThemeProvider *AppState::theme()
{
    if (!m_theme)
        m_theme = std::make_unique<ThemeProvider>(m_services ? m_services->preferences() : nullptr);
    return m_theme.get();
}

AuthProvider *AppState::auth()
{
    if (!m_auth) {
        m_auth = FeatureWiring::makeAuthProvider(m_services);
        // The next user in this process must not see anything of the previous one: the home
        // rows, the navigation stacks (and the caches kept per user).
        connect(m_auth.get(), &AuthProvider::signedOut, this, [this] {
            // Tests the members because the getters would build a provider just to clear it; the
            // objects themselves stay, so pointers handed out remain valid.
            if (m_bootstrap)
                m_bootstrap->reset();
            if (m_navigation)
                m_navigation->reset();
        });
    }
    return m_auth.get();
}

AppBootstrap *AppState::bootstrap()
{
    if (!m_bootstrap)
        m_bootstrap = FeatureWiring::makeAppBootstrap(m_services);
    return m_bootstrap.get();
}

WatchPartyProvider *AppState::watchParty()
{
    if (!m_watchParty) {
        // auth() builds the auth provider here if nothing has asked for it yet.
        m_watchParty = FeatureWiring::makeWatchPartyProvider(m_services, auth());
        // A chat message that did not go out, a kick that failed: the user hears of it at once.
        connect(m_watchParty.get(), &WatchPartyProvider::errorToast, this, [](const QString &message) {
            if (AppToast *toast = AppToast::instance())
                toast->error(message);
        });
    }
    return m_watchParty.get();
}
