// The splash's 2 s count from the window's first frame: a window that appears late (a slow
// first start) still shows the splash for its 2 s, whether the gate is told by hand or the
// running app tells it from its window. All on a fake clock: no real waiting for the 2 s.
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/credential_store.h"
#include "presentation/shell/app_state.h"
#include "runtime/app_runtime.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "fake_clock.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QTest>

using namespace nivra::test;
using View = AuthGateState::View;

class TestSplashFirstFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // A first start (onboarding not seen, nobody signed in): the splash until 2 s after the
    // frame, however long the window took; a frame before the start counts from the start.
    void splashCountsFromTheFirstFrame_data()
    {
        QTest::addColumn<qint64>("shownAfterMs"); // -1: shown before the gate started
        QTest::newRow("shown before the start") << qint64(-1);
        QTest::newRow("shown 1 s late") << qint64(1000);
        QTest::newRow("shown 3 s late") << qint64(3000);
        QTest::newRow("shown 10 s late") << qint64(10000);
    }
    void splashCountsFromTheFirstFrame()
    {
        QFETCH(qint64, shownAfterMs);
        TempDir dir;
        FakeClock clock;
        MemoryCredentialStore credentials;
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.memoryPreferences = true;
        o.server = ServerConfig(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("nivra"));
        o.clock = &clock;
        o.credentialStore = &credentials;
        AppServices services(o);
        auto auth = FeatureWiring::makeAuthProvider(&services);
        auto bootstrap = FeatureWiring::makeAppBootstrap(&services);
        AuthGateState gate(auth.get(), bootstrap.get(), services.preferences(), &clock);
        gate.setWindowShown(shownAfterMs < 0);
        gate.start();
        QTRY_VERIFY(auth->isRestored());
        if (shownAfterMs >= 0) {
            clock.advance(shownAfterMs);
            QCOMPARE(gate.view(), View::Splash);
            gate.setWindowShown(true);
        }
        clock.advance(1999);
        QCOMPARE(gate.view(), View::Splash);
        clock.advance(1);
        QCOMPARE(gate.view(), View::Onboarding);
        // The frame is told once; a later word changes nothing.
        gate.setWindowShown(true);
        QCOMPARE(gate.view(), View::Onboarding);
    }

    // The running app: its root view starts behind a window that is not on the screen yet;
    // the splash stays until 2 s after the window's first frame.
    void runningAppWithALateWindow()
    {
        DevServerFixture fx;
        TempDir dir;
        FakeClock clock;
        AppRuntime::Options options;
        options.services.paths = AppPaths::under(dir.path());
        options.services.clock = &clock;
        options.services.credentialStoreFactory = [] { return std::make_unique<MemoryCredentialStore>(true); };
        options.showWindow = false;
        AppRuntime runtime(std::move(options));
        QVERIFY(QCoro::waitFor(runtime.start()));
        QTRY_VERIFY(find<AuthGateState>(runtime.window(), QStringLiteral("authGateState")));
        AuthGateState *gate = find<AuthGateState>(runtime.window(), QStringLiteral("authGateState"));
        QVERIFY(!gate->windowShown());
        QTRY_VERIFY(runtime.state()->auth()->isRestored());

        clock.advance(3000);
        QCOMPARE(gate->view(), View::Splash);
        runtime.window()->show();
        QTRY_VERIFY(gate->windowShown());
        QTRY_VERIFY(find(runtime.window(), QStringLiteral("splashPage")));
        clock.advance(1999);
        QCOMPARE(gate->view(), View::Splash);
        clock.advance(1);
        QCOMPARE(gate->view(), View::Onboarding);
    }
};

QTEST_MAIN(TestSplashFirstFrame)
#include "test_splash_first_frame.moc"
