/*
 * Chooses the root view from the sign-in state, the catalogue's loading state, the splash time and
 * a few user choices. Whatever changes one of these ends in evaluate(), which takes a snapshot,
 * lets decide() pick the view and signals if the result differs. Startup runs from
 * componentComplete() through started() to init(), which connects to the sign-in state after the
 * catalogue's flag has been read. Loads run in the background and come back as change signals.
 */
#include "auth_gate_state.h"

#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/stores/profile_stats_cache.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "foundation/secret_redaction.h"
#include "presentation/shell/app_lifecycle.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGate, "nivra.gate")

namespace {

// The gate starts loads and moves on; the bootstrap keeps its own error text.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    // Callers do not handle the result, so exceptions must end here. The message passes through
    // redaction before it is logged.
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCInfo(lcGate).noquote() << "background load failed:" << SecretRedaction::forLog(QString::fromUtf8(e.what()));
    } catch (...) {
        qCInfo(lcGate) << "background load failed";
    }
}

} // namespace

AuthGateState::AuthGateState(QObject *parent)
    : ScreenState(parent)
{
}

AuthGateState::AuthGateState(AuthProvider *auth, AppBootstrap *bootstrap, Preferences *prefs, Clock *clock,
                             QObject *parent)
    : ScreenState(parent)
    , m_auth(auth)
    , m_bootstrap(bootstrap)
    , m_prefs(prefs)
    , m_clock(clock ? clock : Clock::system())
{
}

AuthGateState::~AuthGateState() = default;

void AuthGateState::componentComplete()
{
    if (isStarted())
        return;
    const ScreenContext &ctx = screenContext();
    // A context with a session replaces what the constructor was given; without one, the
    // constructor's objects stay in use.
    if (ctx.session()) {
        m_auth = qobject_cast<AuthProvider *>(ctx.session());
        m_bootstrap = ctx.catalogue();
        if (AppServices *services = ctx.services) {
            m_prefs = services->preferences();
            m_clock = services->clock();
            m_minSplashMs = services->minSplashMs();
            if (AppStores *stores = services->stores()) {
                QPointer<ProfileStatsCache> stats = stores->profileStats();
                // The function is kept in a member of this object, so capturing this is sound. The
                // cache belongs to others and may go first, hence the guarded pointer.
                m_statsPreloader = [this, stats](qint64 userId) {
                    if (stats)
                        QCoro::connect(ignoringFailure(stats->preload(userId)), this, [] {});
                };
            }
        }
    }
    if (!m_clock)
        m_clock = Clock::system();
    // The root view starts behind a window that may not be on the screen yet.
    if (AppLifecycle *lifecycle = ctx.lifecycle; lifecycle && !lifecycle->firstFrameShown()) {
        // Must come before start(), or started() could begin the splash count while the window is
        // still hidden.
        setWindowShown(false);
        connect(lifecycle, &AppLifecycle::firstFrameShownChanged, this, [this, lifecycle] {
            if (lifecycle->firstFrameShown())
                setWindowShown(true);
        });
    }
    start();
}

void AuthGateState::setWindowShown(bool shown)
{
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    Q_EMIT windowShownChanged();
    if (shown)
        startSplashCount();
}

// The start and the window's appearance can come in either order, so both call this, and the later
// one finds the conditions met. The timer pointer stays set after it fires, which blocks a second
// count.
void AuthGateState::startSplashCount()
{
    // Once: the first frame comes once, and a count that has run out stays out.
    if (!isStarted() || !m_windowShown || m_splashTimer)
        return;
    m_splashTimer = m_clock->createTimer(this);
    m_splashTimer->setSingleShot(true);
    connect(m_splashTimer, &ClockTimer::timeout, this, [this] {
        m_minSplashElapsed = true;
        evaluate();
    });
    m_splashTimer->start(m_minSplashMs);
}

void AuthGateState::started()
{
    startSplashCount();

    // Connected before init() runs, so changes during its first wait are already followed.
    if (m_bootstrap)
        connect(m_bootstrap, &AppBootstrap::changed, this, &AuthGateState::evaluate);

    QCoro::connect(init(), this, [] {});

    // No update check is made on the desktop; the step only has to be finished before the
    // first frame.
    if (!m_updateCheckStarted) {
        m_updateCheckStarted = true;
        m_updateCheckDone = true;
    }
    evaluate();
}

QCoro::Task<> AuthGateState::init()
{
    QPointer<AuthGateState> self(this);
    // Without preferences the flag counts as unset, so onboarding is shown.
    m_seenOnboarding = m_prefs ? m_prefs->boolean(kSeenOnboardingKey) : false;

    // The first preload must know whether it may show the cache, so the flag comes first.
    if (m_bootstrap) {
        co_await ignoringFailure(m_bootstrap->initWasEverLoaded());
        if (!self)
            co_return;
    }
    // Subscribe before the first direct run, so a restore that ends in between is not missed.
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, &AuthGateState::onAuthChanged);
    // Covers a restore that ended before the connection was made, for which no further signal need
    // come.
    onAuthChanged();

    m_showOnboarding = !m_seenOnboarding;
    evaluate();
}

void AuthGateState::onAuthChanged()
{
    // This runs again on later changes of a signed-in user. The catalogue load filters repeats
    // itself, while the statistics preloader is called each time.
    if (m_auth && m_auth->isRestored() && m_auth->userId()) {
        startPreloadIfNeeded();
        if (m_statsPreloader)
            m_statsPreloader(*m_auth->userId());
    }
    evaluate();
}

void AuthGateState::startPreloadIfNeeded()
{
    if (!m_auth || !m_bootstrap || !m_auth->userId())
        return;
    // Data already present or a load under way makes another preload needless, so repeated calls
    // are harmless.
    if (m_bootstrap->hasData() || m_bootstrap->isLoading())
        return;
    QCoro::connect(ignoringFailure(m_bootstrap->preload(false)), this, [] {});
}

// Missing collaborators count as "not restored", "signed out" or "nothing loaded". decide() works
// from this snapshot alone, so its rules can be checked without live objects.
AuthGateState::Inputs AuthGateState::inputs() const
{
    Inputs in;
    in.isRestored = m_auth && m_auth->isRestored();
    in.signedIn = m_auth && m_auth->userId().has_value();
    if (m_bootstrap) {
        in.hasData = m_bootstrap->hasData();
        in.isLoaded = m_bootstrap->isLoaded();
        in.wasEverLoaded = m_bootstrap->wasEverLoaded();
        in.hasFatalError = !m_bootstrap->fatalError().isEmpty();
    }
    in.minSplashElapsed = m_minSplashElapsed;
    in.updateCheckDone = m_updateCheckDone;
    in.showOnboarding = m_showOnboarding;
    in.showRegister = m_showRegister;
    in.showOfflineDownloads = m_showOfflineDownloads;
    return in;
}

AuthGateState::View AuthGateState::decide(const Inputs &in)
{
    // A signed-out user needs no catalogue. A signed-in one needs data, a finished load or a load
    // from an earlier run: with wasEverLoaded true and nothing loaded yet, the shell may open,
    // while on a first run the splash stays.
    const bool ready = !in.signedIn || in.hasData || in.isLoaded || in.wasEverLoaded;
    if (in.isRestored && ready && in.minSplashElapsed && in.updateCheckDone) {
        // The order sets the priority: onboarding comes before the shell even for a signed-in
        // user.
        if (in.showOnboarding)
            return View::Onboarding;
        if (in.signedIn)
            return View::Shell;
        if (in.showRegister)
            return View::Register;
        return View::Login;
    }
    // Offline downloads replace the splash only. Once the conditions above hold, the regular view
    // wins even if this flag is still set.
    if (in.showOfflineDownloads)
        return View::OfflineDownloads;
    return View::Splash;
}

void AuthGateState::evaluate()
{
    const Inputs in = inputs();
    const View view = decide(in);
    const bool error = errorShown(in);
    const QString message = m_bootstrap ? m_bootstrap->fatalError() : QString();
    // The message is compared too, since it can change while the view stays the same. Without this
    // test each catalogue change would signal a new view.
    if (view == m_view && error == m_splashError && message == m_errorMessage)
        return;
    // Stored before the signal, so slots read the new values and a nested evaluate() finds nothing
    // changed.
    m_view = view;
    m_splashError = error;
    m_errorMessage = message;
    Q_EMIT viewChanged();
}

void AuthGateState::onOnboardingDone()
{
    // The preference serves later starts, and the member below ends onboarding in this one even
    // without preferences.
    if (m_prefs)
        m_prefs->setBool(kSeenOnboardingKey, true);
    m_showOnboarding = false;
    evaluate();
}

void AuthGateState::onLoginSuccess()
{
    // Cleared so that a later sign-out leads to the login view and not back to registration.
    m_showRegister = false;
    startPreloadIfNeeded();
    evaluate();
}

void AuthGateState::onRegisterSuccess()
{
    onLoginSuccess();
}

void AuthGateState::goToRegister()
{
    m_showRegister = true;
    evaluate();
}

void AuthGateState::backToLogin()
{
    m_showRegister = false;
    evaluate();
}

void AuthGateState::openDownloads()
{
    m_showOfflineDownloads = true;
    evaluate();
}

void AuthGateState::closeDownloads()
{
    m_showOfflineDownloads = false;
    evaluate();
}

void AuthGateState::retry()
{
    // The error state is only shown to a signed-in user.
    if (!m_auth || !m_auth->userId() || !m_bootstrap)
        return;
    QCoro::connect(ignoringFailure(m_bootstrap->retryFromError()), this, [] {});
}

void AuthGateState::clearCacheAndRetry()
{
    QCoro::connect(clearCacheAndRetryTask(), this, [] {});
}

QCoro::Task<> AuthGateState::clearCacheAndRetryTask()
{
    QPointer<AuthGateState> self(this);
    QPointer<AppBootstrap> bootstrap = m_bootstrap;
    if (!bootstrap)
        co_return;
    // Order matters: the stored cache goes first, then the state in memory, then a fresh load
    // starts. A failed clearing is logged and does not stop the other two steps.
    co_await ignoringFailure(bootstrap->clearCache());
    // Either object may have been destroyed during the wait. After the last wait nothing is
    // touched, so no second test is needed.
    if (!self || !bootstrap)
        co_return;
    bootstrap->reset();
    co_await ignoringFailure(bootstrap->preload(true));
}
