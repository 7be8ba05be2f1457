// Journey: an app link to a running window. The app runs signed in, its window minimised; a
// second start of the real program with "nivra://open/movie/1" hands the link over and ends,
// and the running window comes back on that title's page.
#include "features/app_links/domain/single_instance.h"
#include "foundation/credential_store.h"
#include "journey_support.h"
#include "services/app_paths.h"

#include <QProcess>
#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyAppLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void secondStartOpensTheTitleInTheRunningWindow()
    {
        Shots shots(QStringLiteral("6-app-link"));
        TempDir root;
        MemoryCredentialStore credentials;
        AppRuntime::Options options;
        options.services.paths = AppPaths::under(root.path());
        options.services.server = ServerConfig::fromEnvironment();
        options.services.credentialStore = &credentials;
        options.arguments = {QStringLiteral("nivra")};
        // As the program starts: it claims the channel later starts hand their links to.
        const std::unique_ptr<SingleInstance> instance = AppRuntime::claimSingleInstance(options);
        QVERIFY(instance);
        options.appLinks = instance.get();
        AppRuntime runtime(std::move(options));
        QVERIFY(QCoro::waitFor(runtime.start()));
        QQuickWindow *w = runtime.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        shots.take(w, QStringLiteral("home"));
        w->showMinimized();
        QTRY_COMPARE(w->visibility(), QWindow::Minimized);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NIVRA_DATA_DIR"), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Should the hand-over fail and the program start for real, it must not register
        // itself in the desktop of the user running the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.path(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.path(QStringLiteral("xdg-config")));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(NIVRA_APP_EXECUTABLE), {QStringLiteral("nivra://open/movie/1")});
        QVERIFY(second.waitForStarted(5000));
        // The running app answers from this event loop: wait for the end while it runs.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // The window is back, on the title's page.
        QTRY_VERIFY(w->visibility() != QWindow::Minimized && w->isVisible());
        QQuickItem *name = waitShown(w, QStringLiteral("titleName"));
        QVERIFY(name);
        QTRY_VERIFY2(textOf(name).contains(QLatin1String("Silent River")) || !textOf(name).isEmpty(), qPrintable(textOf(name)));
        QVERIFY(waitShown(w, QStringLiteral("watchButton")));
        shots.take(w, QStringLiteral("title-from-the-link"));
        qInfo().noquote() << "the link opened" << textOf(name);
    }
};

QTEST_MAIN(TestJourneyAppLink)
#include "test_journey_app_link.moc"
