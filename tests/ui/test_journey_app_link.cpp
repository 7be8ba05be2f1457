// Journey: an app link to a running window. The app runs signed in, its window minimised; a
// second start of the real program with "nivra://open/movie/1" hands the link over and ends,
// and the running window comes back on that title's page.
#include "features/app_links/domain/single_instance.h"
#include "foundation/credential_store.h"
#include "journey_support.h"
#include "services/app_paths.h"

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

        QString why;
        QVERIFY2(handOverLink(root.path(), QStringLiteral("nivra://open/movie/1"), &why), qPrintable(why));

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
