// The sign-in gate: 2 s of splash at least, then onboarding, the shell, register or login in
// that order of precedence; the splash's error state and its actions.
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QTest>

using namespace nivra::test;
using View = AuthGateState::View;

namespace {

// One installation: its preferences and credential store survive "restarts" (new objects).
struct Installation
{
    // The credential entry names below spell this origin out again; a change here has to be made
    // there too, or the stored tokens are filed under a different server and no longer found.
    static inline const QString kOrigin = QStringLiteral("http://127.0.0.1:1");

    // The services come last among the members because they hold the addresses of the clock and
    // the credential store: members are destroyed in reverse order, so the services go first.
    TempDir dir;
    FakeClock clock;
    MemoryCredentialStore credentials;
    std::unique_ptr<AppServices> services;

    // A restart in these tests is a second Start on the same installation, not a second
    // AppServices, so what one start writes to the preferences is there for the next.
    Installation()
    {
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.memoryPreferences = true;
        // Nothing listens there: the sign-out's server call fails at once and is ignored.
        o.server = ServerConfig(kOrigin, QStringLiteral("nivra"));
        // The gate gets this same clock in Start, so one advance() moves the time of the services
        // and of the gate together.
        o.clock = &clock;
        o.credentialStore = &credentials;
        services = std::make_unique<AppServices>(o);
    }
    Preferences *prefs() const { return services->preferences(); }
    // Files the user without any token. The restore test uses it alone, so that each row can
    // decide separately where a token lies.
    void storeUser(qint64 userId)
    {
        prefs()->setInt(QStringLiteral("nivra_user_id"), userId);
        prefs()->setString(QStringLiteral("nivra_username"), QStringLiteral("demo"));
    }
    void storeSignIn(qint64 userId)
    {
        storeUser(userId);
        QCoro::waitFor(credentials.write(QStringLiteral("session_token|http://127.0.0.1:1|%1").arg(userId), QStringLiteral("tok-1")));
    }
};

// The gate with its own sign-in state and home data, as one start of the app.
struct Start
{
    // The gate holds raw pointers to the two objects above it, so it is declared after them and
    // destroyed before them.
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<AppBootstrap> bootstrap;
    std::unique_ptr<AuthGateState> gate;

    // Restoring the sign-in reads the preferences and the credential store, so a test sets those
    // up before it creates a Start. The installation must outlive the Start, whose gate points to
    // its clock and preferences.
    explicit Start(Installation &inst)
    {
        auth = FeatureWiring::makeAuthProvider(inst.services.get());
        bootstrap = FeatureWiring::makeAppBootstrap(inst.services.get());
        gate = std::make_unique<AuthGateState>(auth.get(), bootstrap.get(), inst.prefs(), &inst.clock);
        gate->start();
    }
};

} // namespace

// The data-driven decide() checks the precedence as a plain function of its inputs; the later gate
// tests run the real state object and move time by hand, so the 2 s limit can be checked to the
// millisecond without waiting.
class TestSigninGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<AuthGateState::Inputs>("in");
        QTest::addColumn<View>("view");
        QTest::addColumn<bool>("error");

        // The base of the rows: the three conditions that hold the splash are met and the rest
        // stays at its defaults. The first row shows that this alone leads to the login.
        AuthGateState::Inputs ready;
        ready.isRestored = true;
        ready.minSplashElapsed = true;
        ready.updateCheckDone = true;

        // Works on a copy, so a change made for one row does not leak into the next.
        auto with = [&](auto change) {
            AuthGateState::Inputs in = ready;
            change(in);
            return in;
        };
        QTest::newRow("signed out") << ready << View::Login << false;
        QTest::newRow("register chosen") << with([](auto &in) { in.showRegister = true; }) << View::Register << false;
        // Rows about precedence set the competing flags together: with onboarding and register
        // both wanted, a swapped order would give Register and fail.
        QTest::newRow("onboarding before login") << with([](auto &in) { in.showOnboarding = true; in.showRegister = true; })
                                                 << View::Onboarding << false;
        QTest::newRow("onboarding before the shell")
            << with([](auto &in) { in.showOnboarding = true; in.signedIn = true; in.wasEverLoaded = true; })
            << View::Onboarding << false;
        // Being signed in is not enough for the shell; one of hasData, isLoaded or wasEverLoaded
        // must be set as well. This row and the next two try them one at a time.
        QTest::newRow("shell before register")
            << with([](auto &in) { in.signedIn = true; in.hasData = true; in.showRegister = true; }) << View::Shell << false;
        QTest::newRow("shell once loaded") << with([](auto &in) { in.signedIn = true; in.isLoaded = true; }) << View::Shell
                                           << false;
        QTest::newRow("shell when loaded before") << with([](auto &in) { in.signedIn = true; in.wasEverLoaded = true; })
                                                  << View::Shell << false;
        QTest::newRow("signed in, never loaded") << with([](auto &in) { in.signedIn = true; }) << View::Splash << false;
        // The view stays Splash in the error state; only errorShown tells this row from the one
        // before.
        QTest::newRow("never loaded, failed") << with([](auto &in) { in.signedIn = true; in.hasFatalError = true; })
                                              << View::Splash << true;
        // A failure within the first 2 s is held back: the same inputs as the row before, less the
        // elapsed time, show no error yet.
        QTest::newRow("failed before 2 s") << with([](auto &in) {
            in.signedIn = true;
            in.hasFatalError = true;
            in.minSplashElapsed = false;
        }) << View::Splash << false;
        // errorShown stays true while the downloads are open, so it must not be read as saying
        // which view is showing.
        QTest::newRow("offline downloads from the error")
            << with([](auto &in) { in.signedIn = true; in.hasFatalError = true; in.showOfflineDownloads = true; })
            << View::OfflineDownloads << true;
        // Each of the last three rows takes away one condition from inputs that would otherwise
        // give Login, so each condition is shown to hold the splash by itself.
        QTest::newRow("not restored") << with([](auto &in) { in.isRestored = false; }) << View::Splash << false;
        QTest::newRow("before 2 s") << with([](auto &in) { in.minSplashElapsed = false; }) << View::Splash << false;
        QTest::newRow("update step pending") << with([](auto &in) { in.updateCheckDone = false; }) << View::Splash << false;
    }
    void decide()
    {
        QFETCH(AuthGateState::Inputs, in);
        QFETCH(View, view);
        QFETCH(bool, error);
        QCOMPARE(AuthGateState::decide(in), view);
        QCOMPARE(AuthGateState::errorShown(in), error);
    }

    void firstRunSplashOnboardingLogin()
    {
        Installation inst;
        Start s(inst);
        QCOMPARE(s.gate->view(), View::Splash);
        // 1999 ms must not be enough and 1999 + 1 = 2000 must be: the limit itself already counts
        // as elapsed.
        inst.clock.advance(1999);
        QCOMPARE(s.gate->view(), View::Splash);
        inst.clock.advance(1);
        QCOMPARE(s.gate->view(), View::Onboarding);

        s.gate->onOnboardingDone();
        QCOMPARE(s.gate->view(), View::Login);
        // The flag is stored as soon as onboarding is done. Comparing with an optional makes a
        // missing key fail as well as a false one.
        QCOMPARE(inst.prefs()->getBool(QStringLiteral("nivra_seen_onboarding")), std::optional<bool>(true));

        s.gate->goToRegister();
        QCOMPARE(s.gate->view(), View::Register);
        s.gate->backToLogin();
        QCOMPARE(s.gate->view(), View::Login);

        // The next start goes from the splash straight to the login screen.
        Start again(inst);
        // The clock has already moved 2000 ms for the first start; this gives the new one its own
        // full 2000 ms.
        inst.clock.advance(2000);
        QCOMPARE(again.gate->view(), View::Login);
    }

    void returningUserReachesTheShellAfterTwoSeconds()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        // No server answers here, so it is this flag that lets the shell open without freshly
        // loaded data.
        inst.prefs()->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        inst.storeSignIn(7);
        Start s(inst);
        // Checked before the clock moves: the sign-in is restored by the end of Start's
        // constructor, and only the minimum time still holds the splash.
        QVERIFY(s.auth->isRestored());
        QCOMPARE(s.auth->userId(), std::optional<qint64>(7));
        inst.clock.advance(1999);
        QCOMPARE(s.gate->view(), View::Splash);
        inst.clock.advance(1);
        QCOMPARE(s.gate->view(), View::Shell);
    }

    void storedSignInWithoutOnboardingShowsOnboardingFirst()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        inst.storeSignIn(7);
        Start s(inst);
        inst.clock.advance(2000);
        QCOMPARE(s.gate->view(), View::Onboarding);
        // The 2 s have passed and the sign-in is already restored, so the shell follows at once,
        // without another advance and without the login in between.
        s.gate->onOnboardingDone();
        QCOMPARE(s.gate->view(), View::Shell);
    }

    void neverLoadedKeepsTheSplash()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        inst.storeSignIn(7);
        Start s(inst);
        // Five times the minimum: time alone neither opens the shell for a user with nothing
        // loaded nor counts as an error.
        inst.clock.advance(10000);
        QCOMPARE(s.gate->view(), View::Splash);
        QVERIFY(!s.gate->splashShowsError());
    }

    void offlineDownloadsAndBack()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        inst.storeSignIn(7);
        Start s(inst);
        inst.clock.advance(2000);
        s.gate->openDownloads();
        QCOMPARE(s.gate->view(), View::OfflineDownloads);
        // The user is still signed in with nothing loaded, so closing the downloads leads back to
        // the splash and not to the login or the shell.
        s.gate->closeDownloads();
        QCOMPARE(s.gate->view(), View::Splash);
    }

    void clearCacheRemovesTheHomeKeysAndTheFlag()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        inst.prefs()->setString(QStringLiteral("nivra_home_cache"), QStringLiteral("{}"));
        inst.prefs()->setInt(QStringLiteral("nivra_home_cache_ts"), 1);
        inst.prefs()->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        inst.storeSignIn(7);
        Start s(inst);
        inst.clock.advance(2000);
        QCOMPARE(s.gate->view(), View::Shell);
        s.gate->clearCacheAndRetry();
        // Removal may finish in a later turn of the event loop, so this polls. The two home keys
        // are then checked without polling, which requires them to be gone by the time the flag
        // is.
        QTRY_VERIFY(!inst.prefs()->contains(QStringLiteral("nivra_was_ever_loaded")));
        QVERIFY(!inst.prefs()->contains(QStringLiteral("nivra_home_cache")));
        QVERIFY(!inst.prefs()->contains(QStringLiteral("nivra_home_cache_ts")));
        // Back to the never-loaded state: the splash stays until a load has data.
        QTRY_COMPARE(s.gate->view(), View::Splash);
    }

    // A session's credential-store entry names the server and the user; the origin's spelling
    // does not matter, so an origin written in capitals finds the entry filed before.
    void tokenEntryNamesServerAndUser_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("entry");
        QTest::newRow("as configured") << QStringLiteral("http://127.0.0.1:1") << qint64(7) << QStringLiteral("session_token|http://127.0.0.1:1|7");
        QTest::newRow("origin spelled in capitals") << QStringLiteral("HTTP://127.0.0.1:1") << qint64(7) << QStringLiteral("session_token|http://127.0.0.1:1|7");
        QTest::newRow("another server") << QStringLiteral("https://Other.Example") << qint64(8) << QStringLiteral("session_token|https://other.example|8");
    }
    void tokenEntryNamesServerAndUser()
    {
        QFETCH(QString, origin);
        QFETCH(qint64, user);
        // QTEST takes the expected value from the "entry" column itself, so that column needs no
        // QFETCH.
        QTEST(AuthProvider::tokenSecret(origin, user), "entry");
    }

    // A saved user comes back signed in only with a token of their own: one filed for this
    // server and this user, or the plain-text token this folder's preferences kept. Anything
    // else (nothing filed, no store, the entry older versions shared between folders, another
    // server's or another user's entry) shows the login screen instead of a shell whose every
    // request is refused.
    void restoreNeedsThisUsersToken_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::addColumn<QString>("storedUnder"); // credential-store entry holding "tok-1", or none
        QTest::addColumn<bool>("plainToken");     // an older installation's plain-text token
        QTest::addColumn<bool>("signedIn");
        // The name for user 7 at kOrigin. The entries that must be refused differ from it in one
        // respect each: the server, the user, or having neither.
        const QString mine = QStringLiteral("session_token|http://127.0.0.1:1|7");
        QTest::newRow("filed for this server and user") << true << mine << false << true;
        QTest::newRow("nothing filed") << true << QString() << false << false;
        QTest::newRow("no store") << false << QString() << false << false;
        QTest::newRow("only the entry older versions shared") << true << QStringLiteral("session_token") << false << false;
        QTest::newRow("another server's entry") << true << QStringLiteral("session_token|https://other.example|7") << false << false;
        QTest::newRow("another user's entry") << true << QStringLiteral("session_token|http://127.0.0.1:1|8") << false << false;
        QTest::newRow("plain-text token") << true << QString() << true << true;
        QTest::newRow("plain-text token, no store") << false << QString() << true << true;
    }
    void restoreNeedsThisUsersToken()
    {
        QFETCH(bool, storeAvailable);
        QFETCH(QString, storedUnder);
        QFETCH(bool, plainToken);
        QFETCH(bool, signedIn);
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        inst.prefs()->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        inst.storeUser(7);
        if (!storedUnder.isEmpty())
            QCoro::waitFor(inst.credentials.write(storedUnder, QStringLiteral("tok-1")));
        if (plainToken)
            inst.prefs()->setString(QStringLiteral("nivra_session_token"), QStringLiteral("tok-1"));
        // Has to be set before Start, which reads the store while it restores the sign-in.
        inst.credentials.setAvailable(storeAvailable);

        Start s(inst);
        QVERIFY(s.auth->isRestored());
        QCOMPARE(s.auth->signedIn(), signedIn);
        // The API's token must agree with the sign-in state: a refused restore leaves no token
        // behind for later requests.
        QCOMPARE(inst.services->api()->token(), signedIn ? std::optional<QString>(QStringLiteral("tok-1")) : std::nullopt);
        // The plain-text copy must be gone in every row, whether or not it led to a sign-in.
        QVERIFY(!inst.prefs()->contains(QStringLiteral("nivra_session_token")));
        // Signed out for good: the next start does not try again with the same leftovers.
        QCOMPARE(inst.prefs()->contains(QStringLiteral("nivra_user_id")), signedIn);
        QCOMPARE(inst.prefs()->contains(QStringLiteral("nivra_username")), signedIn);
        // Onboarding is marked as seen and the data as loaded before, so after 2 s the sign-in
        // alone decides between shell and login.
        inst.clock.advance(2000);
        QCOMPARE(s.gate->view(), signedIn ? View::Shell : View::Login);
        // A plain-text token moves to this user's entry; the shared entry is never adopted.
        inst.credentials.setAvailable(true);
        // Without a store during the restore there was nowhere to move the token, so that row is
        // left out of this check.
        if (plainToken && storeAvailable)
            QCOMPARE(inst.credentials.secrets().value(QStringLiteral("session_token|http://127.0.0.1:1|7")), QStringLiteral("tok-1"));
        if (storedUnder == QStringLiteral("session_token"))
            QVERIFY(!inst.credentials.secrets().contains(QStringLiteral("session_token|http://127.0.0.1:1|7")));
    }

    void signOutShowsTheLogin()
    {
        Installation inst;
        inst.prefs()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        inst.prefs()->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        inst.storeSignIn(7);
        Start s(inst);
        inst.clock.advance(2000);
        QCOMPARE(s.gate->view(), View::Shell);
        // The server call fails and is retried on the fake clock; sign-out happens regardless.
        bool done = false;
        // The callback runs when the sign-out coroutine finishes, with the provider as its context
        // object; it writes to a local variable, so the test stays in this function until then.
        QCoro::connect(s.auth->logout(), s.auth.get(), [&] { done = true; });
        // Each round needs both steps: the real 5 ms let the event loop deliver the failed
        // connection, and the fake 500 ms let a retry delay run out. 200 rounds allow 100 s of
        // fake time in about one real second, and a sign-out that never ends fails the test
        // instead of hanging it.
        for (int i = 0; i < 200 && !done; ++i) {
            QTest::qWait(5);
            inst.clock.advance(500);
        }
        QVERIFY(done);
        // No advance in between: the view must already have followed the sign-out. The ever-loaded
        // flag set above does not keep the shell open without a sign-in.
        QCOMPARE(s.gate->view(), View::Login);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below, after the class
// it refers to.
QTEST_MAIN(TestSigninGate)
#include "test_signin_gate.moc"
