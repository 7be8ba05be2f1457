// The sign-in on a system without a credential store: the token in an owner-only file of the
// data folder, a restart (also offline) signed in from it, a store that comes back taking the
// token over, no file when the store is there but refuses, the file gone at sign-out, the
// notice said once on the login screen and once in the log, what QtKeychain's answers mean,
// and the same with the system's own store missing (no session bus) and present (GNOME
// Keyring in a private D-Bus session, see tests/support/run-with-keyring.sh).
#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/auth/presentation/login_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "foundation/secret_file.h"
#include "platform/keychain_credential_store.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "started_services.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qt6keychain/keychain.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace nivra::test;
using Result = CredentialStore::Result;

namespace {

const QString kNotice = QStringLiteral(
    "ورود شما در یک فایل نگه داشته می\u200cشود، چون نگهدارندهٔ امن گذرواژه در این سیستم در دسترس نیست");
// What the log says, once a run, when the sign-in goes to the file.
const QString kLogLine = QStringLiteral("no credential store is available on this system");

// Every message logged while it lives, as "category: text".
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    [[nodiscard]] int count(const QString &part) const { return int(lines().filter(part).size()); }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        s_lines << QString::fromLatin1(context.category ? context.category : "default") + QStringLiteral(": ") + text;
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

using App = StartedServices;

QString tokenFileUnder(const TempDir &dir)
{
    return dir.path(QStringLiteral("data/session_token.json"));
}

// Whether only the owner may read and write the file (and nobody run it).
bool ownerOnly(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & 0777) == 0600;
#else
    const QFile::Permissions p = QFile::permissions(path);
    return p.testFlag(QFileDevice::ReadOwner) && p.testFlag(QFileDevice::WriteOwner);
#endif
}

bool sessionBusReachable()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace

class TestSigninWithoutStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // Signed in with no store: the token goes to a file of its own that only the owner can
    // read, never to the preferences or the log; the next start is signed in from it.
    void tokenKeptInOwnerOnlyFile()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore none(false);
        LogCapture log;
        QString token;
        {
            App app(dir.path(), &none);
            QVERIFY(!QFile::exists(tokenFileUnder(dir)));
            token = app.signIn();
            QVERIFY(!token.isEmpty());
            QVERIFY(app.auth->signedIn());
            QVERIFY(app.auth->signInKeptInFile());
            QVERIFY(QFile::exists(tokenFileUnder(dir)));
            QVERIFY(ownerOnly(tokenFileUnder(dir)));
            app.services->preferences()->flush();
            QFile prefs(app.services->preferences()->filePath());
            QVERIFY(prefs.open(QIODevice::ReadOnly));
            QVERIFY(!prefs.readAll().contains(token.toUtf8()));
        }

        App restarted(dir.path(), &none);
        QVERIFY(restarted.auth->signedIn());
        QCOMPARE(restarted.auth->userId(), std::optional<qint64>(fx.demoUserId()));
        QCOMPARE(restarted.api()->token(), std::optional<QString>(token));
        fx.server().clearRequestLog();
        QCoro::waitFor(restarted.api()->homePreload());
        QCOMPARE(fx.server().requestLog().first().queryValue(QStringLiteral("token")), token);
        QVERIFY(none.secrets().isEmpty());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(token), qPrintable(line));
    }

    // The fault a newcomer met: offline, the next start offered only a login that could not
    // succeed. Now it is signed in from the file, and the splash's error leads to the downloads.
    void offlineRestartIsSignedInWithTheDownloadsInReach()
    {
        TempDir dir;
        MemoryCredentialStore none(false);
        QString origin;
        {
            DevServerFixture fx;
            origin = fx.origin();
            App app(dir.path(), &none);
            QVERIFY(!app.signIn().isEmpty());
        }
        // Nothing listens on the server's port any more.
        App offline(dir.path(), &none, ServerConfig(origin, QStringLiteral("nivra")));
        QVERIFY(offline.auth->signedIn());
        auto bootstrap = FeatureWiring::makeAppBootstrap(offline.services.get());
        AuthGateState gate(offline.auth.get(), bootstrap.get(), offline.services->preferences(), nullptr);
        offline.services->preferences()->setBool(QStringLiteral("nivra_seen_onboarding"), true);
        gate.start();
        QTRY_VERIFY_WITH_TIMEOUT(gate.splashShowsError(), 30000);
        QCOMPARE(gate.view(), AuthGateState::View::Splash);
        gate.openDownloads();
        QCOMPARE(gate.view(), AuthGateState::View::OfflineDownloads);
    }

    // A store that appears later takes the token over at the next start: written to the
    // store, then the file removed; the start after that reads it from the store.
    void storeThatComesBackTakesTheTokenOver()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore keyring(false);
        QString token;
        {
            App app(dir.path(), &keyring);
            token = app.signIn();
            QVERIFY(QFile::exists(tokenFileUnder(dir)));
        }
        keyring.setAvailable(true);
        {
            App app(dir.path(), &keyring);
            QVERIFY(app.auth->signedIn());
            QCOMPARE(app.api()->token(), std::optional<QString>(token));
            QCOMPARE(keyring.secrets().value(app.tokenSecret(fx.demoUserId())), token);
            QVERIFY(!QFile::exists(tokenFileUnder(dir)));
            QVERIFY(!app.auth->signInKeptInFile());
        }
        App again(dir.path(), &keyring);
        QCOMPARE(again.api()->token(), std::optional<QString>(token));
    }

    // Only a missing store gets the file: a store that is there but refuses (a denied access,
    // a locked keyring) keeps the token for this run only, as before.
    void refusingStoreWritesNoFile()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore refusing(true);
        refusing.setRefusing(true);
        {
            App app(dir.path(), &refusing);
            auto form = app.startedLoginForm();
            QVERIFY(form->storeNotice().isEmpty());
            QVERIFY(!app.signIn().isEmpty());
            QVERIFY(app.auth->signedIn());
            QVERIFY(!app.auth->signInKeptInFile());
            QVERIFY(!QFile::exists(tokenFileUnder(dir)));
        }
        App restarted(dir.path(), &refusing);
        QVERIFY(!restarted.auth->signedIn());
        QVERIFY(!QFile::exists(tokenFileUnder(dir)));
    }

    // A token kept in the file while the store refuses for a moment stays where it is.
    void fileKeptWhileTheReturningStoreRefuses()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore keyring(false);
        QString token;
        {
            App app(dir.path(), &keyring);
            token = app.signIn();
        }
        keyring.setAvailable(true);
        keyring.setRefusing(true);
        {
            App app(dir.path(), &keyring);
            QCOMPARE(app.api()->token(), std::optional<QString>(token));
            QVERIFY(QFile::exists(tokenFileUnder(dir)));
        }
        keyring.setRefusing(false);
        App app(dir.path(), &keyring);
        QCOMPARE(keyring.secrets().value(app.tokenSecret(fx.demoUserId())), token);
        QVERIFY(!QFile::exists(tokenFileUnder(dir)));
    }

    void signOutRemovesTheFile()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore none(false);
        App app(dir.path(), &none);
        QVERIFY(!app.signIn().isEmpty());
        QVERIFY(QFile::exists(tokenFileUnder(dir)));
        QSignalSpy signedOut(app.auth.get(), &AuthProvider::signedOut);
        QCoro::connect(app.auth->logout(), app.auth.get(), [] {});
        // Local and at once.
        QCOMPARE(signedOut.count(), 1);
        QVERIFY(!QFile::exists(tokenFileUnder(dir)));
        QTRY_COMPARE(fx.server().requestCount(QStringLiteral("logout")), 1);
        App restarted(dir.path(), &none);
        QVERIFY(!restarted.auth->signedIn());
    }

    // The notice: on the first login screen of a run (before anyone signs in), not on a later
    // one; one line in the log however often the token is written; none with a store.
    void noticeSaidOnce_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::newRow("no store") << false;
        QTest::newRow("store") << true;
    }
    void noticeSaidOnce()
    {
        QFETCH(bool, storeAvailable);
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore keyring(storeAvailable);
        LogCapture log;
        App app(dir.path(), &keyring);
        auto first = app.startedLoginForm();
        QCOMPARE(first->storeNotice(), storeAvailable ? QString() : kNotice);
        auto second = app.startedLoginForm();
        QVERIFY(second->storeNotice().isEmpty());

        QVERIFY(!app.signIn().isEmpty());
        QCoro::waitFor(app.auth->refreshProfile());
        QCOMPARE(log.count(kLogLine), storeAvailable ? 0 : 1);
        QCoro::waitFor(app.auth->logout());
        auto afterSignOut = app.startedLoginForm();
        QVERIFY(afterSignOut->storeNotice().isEmpty());
        QCOMPARE(log.count(kLogLine), storeAvailable ? 0 : 1);
    }

    // The file names the entry it keeps: another server's or user's token is not handed out,
    // nor is a file that does not parse.
    void fileHandsOutOnlyItsOwnEntry()
    {
        TempDir dir;
        SecretFile file(dir.path(QStringLiteral("data/session_token.json")));
        QVERIFY(!file.read(QStringLiteral("session_token|http://a|7")));
        QVERIFY(file.write(QStringLiteral("session_token|http://a|7"), QStringLiteral("tok-7")));
        QCOMPARE(file.read(QStringLiteral("session_token|http://a|7")), std::optional<QString>(QStringLiteral("tok-7")));
        QVERIFY(!file.read(QStringLiteral("session_token|http://a|8")));
        QVERIFY(!file.read(QStringLiteral("session_token|http://b|7")));
        QVERIFY(ownerOnly(file.path()));
        // Written again over an existing file: still owner-only.
        QVERIFY(file.write(QStringLiteral("session_token|http://a|7"), QStringLiteral("tok-8")));
        QVERIFY(ownerOnly(file.path()));
        QFile raw(file.path());
        QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write("{\"entry\": \"session_token|http://a|7\", \"secret\": ");
        raw.close();
        QVERIFY(!file.read(QStringLiteral("session_token|http://a|7")));
        QVERIFY(file.remove());
        QVERIFY(!file.exists());
        QVERIFY(file.remove());
    }

    // What QtKeychain's answers mean: only "no store" is Unavailable; a bare "other error" is
    // no store when none answers on the system, else the store's own failure.
    void keychainAnswers_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<Result>("result");
        QTest::newRow("no error") << int(QKeychain::NoError) << true << Result::Ok;
        QTest::newRow("entry not found") << int(QKeychain::EntryNotFound) << true << Result::NotFound;
        QTest::newRow("no backend") << int(QKeychain::NoBackendAvailable) << true << Result::Unavailable;
        QTest::newRow("not implemented") << int(QKeychain::NotImplemented) << true << Result::Unavailable;
        QTest::newRow("access denied") << int(QKeychain::AccessDenied) << true << Result::Failed;
        QTest::newRow("denied by the user") << int(QKeychain::AccessDeniedByUser) << true << Result::Failed;
        QTest::newRow("could not delete") << int(QKeychain::CouldNotDeleteEntry) << true << Result::Failed;
        QTest::newRow("other error, no store answers") << int(QKeychain::OtherError) << false << Result::Unavailable;
        QTest::newRow("other error, a store answers") << int(QKeychain::OtherError) << true << Result::Failed;
    }
    void keychainAnswers()
    {
        QFETCH(int, error);
        QFETCH(bool, reachable);
        QTEST(KeychainCredentialStore::resultFor(error, reachable), "result");
    }

    // The system's own store where there is none (no session bus): the token goes to the file.
    void realStoreMissing()
    {
        if (sessionBusReachable())
            QSKIP("a session bus is there; the keyring variant of this test covers a present store");
        DevServerFixture fx;
        TempDir dir;
        KeychainCredentialStore system(QStringLiteral("NivraTest"));
        QCOMPARE(await(system.availability()), Result::Unavailable);
        QString token;
        {
            App app(dir.path(), &system);
            token = app.signIn();
            QVERIFY(QFile::exists(tokenFileUnder(dir)));
        }
        App restarted(dir.path(), &system);
        QCOMPARE(restarted.api()->token(), std::optional<QString>(token));
        await(restarted.auth->logout());
        QVERIFY(!QFile::exists(tokenFileUnder(dir)));
    }

    // GNOME Keyring in a private session: the token goes to the store, never to a file.
    void realStorePresent()
    {
        if (!sessionBusReachable())
            QSKIP("no session bus; run under tests/support/run-with-keyring.sh");
        DevServerFixture fx;
        TempDir dir;
        KeychainCredentialStore system(QStringLiteral("NivraTest"));
        if (await(system.availability()) != Result::Ok)
            QSKIP("no Secret Service could be started in this session");
        QString token;
        {
            App app(dir.path(), &system);
            token = app.signIn();
            QVERIFY(!token.isEmpty());
            QVERIFY(!QFile::exists(tokenFileUnder(dir)));
            QVERIFY(!app.auth->signInKeptInFile());
        }
        App restarted(dir.path(), &system);
        QCOMPARE(restarted.api()->token(), std::optional<QString>(token));
        await(restarted.auth->logout());
        QCOMPARE(await(system.read(restarted.tokenSecret(fx.demoUserId()))).first, Result::NotFound);
    }

    // The login screen of the running app says it, once: not again after a trip to the
    // registration form and back.
    void loginScreenShowsTheNoticeOnce()
    {
        DevServerFixture fx;
        MemoryCredentialStore none(false);
        AppHarness harness({}, &none);
        QVERIFY(harness.start());
        auto *gate = find<AuthGateState>(harness.window(), QStringLiteral("authGateState"));
        QVERIFY(gate);
        gate->onOnboardingDone();
        QTRY_COMPARE_WITH_TIMEOUT(gate->view(), AuthGateState::View::Login, 10000);
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = find(harness.window(), QStringLiteral("loginStoreNotice"))));
        QVERIFY(notice->isVisible());
        const QList<QQuickItem *> texts = notice->childItems();
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.first()->property("text").toString(), kNotice);

        QPointer<QQuickItem> firstPage = find(harness.window(), QStringLiteral("loginPage"));
        QVERIFY(firstPage);
        gate->goToRegister();
        gate->backToLogin();
        QTRY_VERIFY(!firstPage);
        QTRY_VERIFY((notice = find(harness.window(), QStringLiteral("loginStoreNotice"))));
        QVERIFY(!notice->isVisible());
    }
};

QTEST_MAIN(TestSigninWithoutStore)
#include "test_signin_without_store.moc"
