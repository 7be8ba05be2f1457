// App links inside the app: the shell's dispatch against the dev server (a title, a reel, a
// room, a user and an unknown user), the launch link reaching a shell made later, the guard
// against a shell that is gone, the system registration, and a second start of the real
// program handing its link to the running one.
#include "runtime/app_runtime.h"
#include "data/api/api_service.h"
#include "data/models/movie.h"
#include "features/app_links/domain/app_link_source.h"
#include "features/app_links/domain/deep_link_service.h"
#include "features/app_links/domain/single_instance.h"
#include "features/app_links/presentation/deep_link_dispatcher.h"
#include "services/watch_party_provider.h"
#include "foundation/credential_store.h"
#include "platform/app_link_registration.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_paths.h"
#include "services/app_services.h"
#include "test_support.h"
#include "ui_test_support.h"

#ifndef Q_OS_WIN
#include "platform/app_link_registration_linux.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

const DeepLinkHosts kHosts{QStringLiteral("nivra.app"), QStringLiteral("nivra.me")};

class RecordingWatchParty : public WatchPartyProvider
{
    Q_OBJECT

public:
    QStringList joined;
    QCoro::Task<bool> joinRoom(QString roomId) override
    {
        joined << roomId;
        co_return true;
    }
};

struct Shell
{
    NavigationProvider navigation;
    RecordingWatchParty watchParty;
    QStringList toasts;
    DeepLinkDispatcher::Deps deps(ApiService *api)
    {
        return {&navigation, api, &watchParty, [this](const QString &m) { toasts << m; }};
    }
};

// Writes the executables it is asked to register into a list the test keeps.
class ListRegistration : public AppLinkRegistration
{
public:
    explicit ListRegistration(QStringList *calls)
        : m_calls(calls)
    {
    }
    bool ensureRegistered(const QString &executable) override
    {
        *m_calls << executable;
        return false; // a refusal must not stop the start
    }

private:
    QStringList *m_calls;
};

DeepLinkRoute route(const QString &link)
{
    return DeepLinkParser::parse(QUrl(link), kHosts).value();
}

} // namespace

class TestDeepLinksApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_server;
    std::unique_ptr<ApiService> m_api;

    // Dispatches one route and waits until its dispatch is over.
    void dispatchAndWait(DeepLinkDispatcher &dispatcher, const DeepLinkRoute &r)
    {
        QSignalSpy finished(&dispatcher, &DeepLinkDispatcher::dispatchFinished);
        dispatcher.dispatch(r);
        QTRY_COMPARE(finished.count(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_server = std::make_unique<DevServerFixture>();
        QVERIFY(m_server->isListening());
        m_api = std::make_unique<ApiService>(ApiService::Options{ServerConfig::fromEnvironment(), nullptr, {}});
        m_api->setToken(m_server->demoToken());
    }
    void cleanupTestCase()
    {
        m_api.reset();
        m_server.reset();
    }

    void movieOpensTheLoadedTitle()
    {
        Shell shell;
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        dispatchAndWait(dispatcher, route(QStringLiteral("nivra://open/movie/12/5")));
        QCOMPARE(shell.navigation.depth(), 1);
        QCOMPARE(shell.navigation.pushedRouteText(), QStringLiteral("/movie"));
        const QVariant arg = shell.navigation.routeStackArgs().constLast();
        QVERIFY(arg.canConvert<Movie>());
        QCOMPARE(arg.value<Movie>().id, qint64(12));
        QVERIFY(!arg.value<Movie>().title.isEmpty());
        QVERIFY(shell.toasts.isEmpty());
    }

    void unknownTitleOpensNothing()
    {
        Shell shell;
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        dispatchAndWait(dispatcher, route(QStringLiteral("nivra://x/movie/987654")));
        QCOMPARE(shell.navigation.depth(), 0);
        QVERIFY(shell.toasts.isEmpty());
    }

    void reelPushesItsId()
    {
        Shell shell;
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        dispatcher.dispatch(route(QStringLiteral("nivra://x/reel/7")));
        QCOMPARE(shell.navigation.pushedRouteText(), QStringLiteral("/reels"));
        QCOMPARE(shell.navigation.routeStackArgs().constLast().toLongLong(), 7);
    }

    // Over a pushed screen, a room link selects the lobby behind it and starts joining.
    void watchSelectsTheLobbyAndJoins()
    {
        Shell shell;
        shell.navigation.push(QStringLiteral("/movie"));
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        dispatcher.dispatch(route(QStringLiteral("https://nivra.app/watch/room42")));
        QCOMPARE(shell.navigation.currentIndex(), 1);
        QCOMPARE(shell.navigation.depth(), 1);
        QCOMPARE(shell.watchParty.joined, QStringList{QStringLiteral("room42")});
    }

    void userOpensTheProfile_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("username");
        QTest::newRow("short host") << "https://nivra.me/sara" << "sara";
        QTest::newRow("nivra scheme") << "nivra://x/user/reza_film" << "reza_film";
        QTest::newRow("name in another case") << "https://nivra.me/John" << "john";
    }
    void userOpensTheProfile()
    {
        QFETCH(QString, link);
        QFETCH(QString, username);
        Shell shell;
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        dispatchAndWait(dispatcher, route(link));
        QCOMPARE(shell.navigation.pushedRouteText(), QStringLiteral("/public-profile"));
        QCOMPARE(shell.navigation.routeStackArgs().constLast().toLongLong(), m_server->server().userId(username));
        QVERIFY(shell.toasts.isEmpty());
    }

    void unknownUserShowsTheToast()
    {
        Shell shell;
        DeepLinkDispatcher dispatcher(shell.deps(m_api.get()));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^DeepLinkService: user lookup failed for \"nobody_here\": ApiException: .+")));
        dispatchAndWait(dispatcher, route(QStringLiteral("https://nivra.me/nobody_here")));
        QCOMPARE(shell.navigation.depth(), 0);
        QCOMPARE(shell.toasts, QStringList{QStringLiteral("کاربر یافت نشد")});
    }

    // An answer that arrives after the shell is gone opens nothing and shows nothing.
    void answerAfterTheShellIsGoneIsDropped()
    {
        Shell shell;
        devserver::Fault slow;
        slow.delayMs = 400;
        slow.onlyWith = {{QStringLiteral("username"), QStringLiteral("john")}};
        m_server->server().setFault(QStringLiteral("public_profile_by_username"), slow);
        auto gone = std::make_unique<DeepLinkDispatcher>(shell.deps(m_api.get()));
        gone->dispatch(route(QStringLiteral("https://nivra.me/sara")));
        gone->dispatch(route(QStringLiteral("nivra://x/movie/12")));
        gone.reset();
        DeepLinkDispatcher mounted(shell.deps(m_api.get()));
        dispatchAndWait(mounted, route(QStringLiteral("https://nivra.me/john")));
        m_server->server().clearFaults();
        QCOMPARE(shell.navigation.depth(), 1);
        QCOMPARE(shell.navigation.routeStackArgs().constLast().toLongLong(), m_server->server().userId(QStringLiteral("john")));
        QVERIFY(shell.toasts.isEmpty());
    }

    // The launch link, published before the shell exists, opens when the shell is made;
    // the shell leaves the stream when it goes.
    void launchLinkReachesTheShellMadeLater()
    {
        DeepLinkService links(kHosts);
        FixedAppLinkSource source(QStringLiteral("nivra://x/movie/12"));
        QSignalSpy published(&links, &DeepLinkService::routePublished);
        await(links.init(&source));
        QVERIFY(published.wait());

        Shell shell;
        auto binding = std::make_unique<DeepLinkShellBinding>(&links, shell.deps(m_api.get()));
        QCOMPARE(links.subscriberCount(), 1);
        QTRY_COMPARE(shell.navigation.pushedRouteText(), QStringLiteral("/movie"));

        links.handleText(QStringLiteral("nivra://x/reel/3"));
        QTRY_COMPARE(shell.navigation.pushedRouteText(), QStringLiteral("/reels"));

        binding.reset();
        QCOMPARE(links.subscriberCount(), 0);
        links.handleText(QStringLiteral("nivra://x/reel/4"));
        QTRY_VERIFY(links.heldRoute());
        QCOMPARE(shell.navigation.depth(), 2);
    }

    void startUpRegistersAndHoldsTheLaunchLink_data()
    {
        QTest::addColumn<bool>("ownFolder");
        QTest::newRow("standard folders") << false;
        QTest::newRow("own data folder (tests, shots)") << true;
    }

    // Start-up registers the scheme (a refusal changes nothing), unless the app's data lives in
    // a folder of its own, and holds the launch link of the arguments for the shell.
    void startUpRegistersAndHoldsTheLaunchLink()
    {
        QFETCH(bool, ownFolder);
        TempDir root;
        QStringList registered;
        AppRuntime::Options o;
        o.services.paths = AppPaths::under(root.path());
        o.services.paths.ownFolder = ownFolder;
        o.services.credentialStoreFactory = [] { return std::make_unique<MemoryCredentialStore>(true); };
        o.arguments = {QStringLiteral("nivra"), QStringLiteral("--verbose"), QStringLiteral("nivra://open/movie/12/5")};
        o.appLinkRegistration = [&registered] { return std::make_unique<ListRegistration>(&registered); };
        AppRuntime runtime(std::move(o));
        QVERIFY(QCoro::waitFor(runtime.start()));
        QCOMPARE(registered, ownFolder ? QStringList{} : QStringList{QCoreApplication::applicationFilePath()});
        QTRY_VERIFY(runtime.deepLinks()->heldRoute());
        QCOMPARE(runtime.deepLinks()->heldRoute()->toString(), QStringLiteral("DeepLinkRoute(movie/12/5)"));
        QCOMPARE(runtime.services()->deepLinks(), runtime.deepLinks());
    }

    void systemRegistrationIsWrittenOnce()
    {
#ifdef Q_OS_WIN
        QSKIP("the registry half is checked on Windows");
#else
        TempDir dir;
        QStringList commands;
        LinuxAppLinkRegistration reg(dir.path("applications"), [&commands](const QString &program, const QStringList &args) {
            commands << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
        });
        const QString exe = QStringLiteral("/opt/Nivra App/bin/nivra");
        QVERIFY(reg.ensureRegistered(exe));
        QFile file(dir.path("applications/") + QStringLiteral("nivra-link-handler.desktop"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/Nivra App/bin/nivra\" %u\n")));
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/nivra;\n")));
        QCOMPARE(commands, QStringList{QStringLiteral("xdg-mime default nivra-link-handler.desktop x-scheme-handler/nivra")});
        // Unchanged: nothing is written or run again.
        QVERIFY(reg.ensureRegistered(exe));
        QCOMPARE(commands.size(), 1);
        // Moved program: the entry follows it.
        QVERIFY(reg.ensureRegistered(QStringLiteral("/usr/bin/nivra")));
        QCOMPARE(commands.size(), 2);
        // Characters the entry format reserves are escaped.
        QVERIFY(LinuxAppLinkRegistration::desktopEntry(QStringLiteral("/a/50%$x/nivra"))
                    .contains("Exec=\"/a/50%%\\\\$x/nivra\" %u"));
        // A folder that cannot be made is reported, not fatal.
        QFile blocker(dir.path("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot create the applications folder"));
        LinuxAppLinkRegistration blocked(dir.path("blocked/applications"), [](const QString &, const QStringList &) {});
        QVERIFY(!blocked.ensureRegistered(exe));
#endif
    }

    // A second start of the program with a link hands it over and ends at once; the running
    // app publishes the route.
    void secondStartHandsItsLinkToTheRunningApp()
    {
        TempDir root;
        const AppPaths paths = AppPaths::under(root.path());
        SingleInstance running(SingleInstance::serverNameFor(paths.dataDir), std::nullopt);
        QCOMPARE(running.claim(500), SingleInstance::Role::Primary);
        DeepLinkService links(kHosts);
        await(links.init(&running));
        QSignalSpy published(&links, &DeepLinkService::routePublished);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);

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
        QElapsedTimer took;
        took.start();
        second.start(QStringLiteral(NIVRA_APP_EXECUTABLE), {QStringLiteral("nivra://open/movie/12/5")});
        QVERIFY(second.waitForStarted(5000));
        // The running app answers from this event loop, so wait for the end while it runs.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        qInfo() << "second start handed over and ended in" << took.elapsed() << "ms";
        QTRY_COMPARE(published.count(), 1);
        QCOMPARE(published.at(0).at(0).value<DeepLinkRoute>().toString(), QStringLiteral("DeepLinkRoute(movie/12/5)"));
        QCOMPARE(activations.count(), 1);
        // Nothing of the second start's own was made in the data folder.
        QVERIFY(!QFile::exists(paths.dataDir + QStringLiteral("/preferences.json")));
    }
};

QTEST_MAIN(TestDeepLinksApp)
#include "test_deep_links_app.moc"
