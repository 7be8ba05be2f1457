#include "signed_in_app.h"

#include "data/catalogue/app_bootstrap.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"

#include <QCoroTask>
#include <QTest>

namespace nivra::test {

namespace {

// The home data of a fresh installation comes in several server reads; on a loaded machine
// they take seconds.
constexpr int kHomeDataTimeoutMs = 20000;

} // namespace

SignedInApp::SignedInApp()
    : SignedInApp(Options{})
{
}

SignedInApp::SignedInApp(Options options)
    : m_options(std::move(options))
    , m_fx(std::make_unique<DevServerFixture>(m_options.server))
{
}

SignedInApp::~SignedInApp()
{
    // The app first: it may still have requests out to the server.
    m_app.reset();
    m_fx.reset();
}

bool SignedInApp::fail(const QString &why)
{
    m_failure = why;
    return false;
}

bool SignedInApp::start()
{
    return startApp() && signIn();
}

bool SignedInApp::startApp()
{
    if (!m_fx->isListening())
        return fail(QStringLiteral("the dev server is not listening"));
    // The screens under test live inside the shell: no splash time to wait through.
    m_app = std::make_unique<AppHarness>(QString(), nullptr, 0);
    if (!m_app->start())
        return fail(QStringLiteral("the app's root view did not start"));
    if (m_options.skipOnboarding) {
        AuthGateState *g = gate();
        if (!g)
            return fail(QStringLiteral("the root view has no sign-in gate"));
        g->onOnboardingDone();
    }
    return true;
}

bool SignedInApp::signIn()
{
    if (!m_app)
        return fail(QStringLiteral("the app is not started"));
    AuthProvider *a = auth();
    if (!QTest::qWaitFor([a] { return a->isRestored(); }))
        return fail(QStringLiteral("the saved sign-in was not looked for"));
    if (!QCoro::waitFor(a->login(m_options.user, m_options.password)))
        return fail(QStringLiteral("%1 could not sign in").arg(m_options.user));
    // The gate starts the home data for a signed-in user; a start that has not got so far yet
    // is made here.
    AppBootstrap *home = state()->bootstrap();
    if (!home->isLoading() && !home->hasData())
        QCoro::connect(home->preload(), home, [] {});
    if (!QTest::qWaitFor([home] { return home->hasData() && !home->isLoading(); }, kHomeDataTimeoutMs))
        return fail(QStringLiteral("the home data did not load: %1").arg(home->fatalError()));
    return true;
}

bool SignedInApp::startFreshApp()
{
    m_app.reset();
    m_app = std::make_unique<AppHarness>();
    if (!m_app->start())
        return fail(QStringLiteral("the app's root view did not start"));
    return true;
}

AppState *SignedInApp::state() const
{
    return m_app->runtime()->state();
}

AppServices *SignedInApp::services() const
{
    return m_app->runtime()->services();
}

AuthProvider *SignedInApp::auth() const
{
    return state()->auth();
}

NavigationProvider *SignedInApp::nav() const
{
    return state()->navigation();
}

AuthGateState *SignedInApp::gate() const
{
    return find<AuthGateState>(m_app->window(), QStringLiteral("authGateState"));
}

} // namespace nivra::test
