// Sign-in against the dev server: login with remember-me through the credential-store double,
// a restart that restores the session and sends the token, two data folders sharing one
// credential store, Enter in the password field, the server's refusal, an answer without a
// user id, a missing credential store (secrets kept out of the preferences), sign-out, and
// registration with the user-name check.
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "data/session/remembered_login.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/auth/presentation/login_state.h"
#include "features/auth/presentation/register_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "fake_clock.h"
#include "started_services.h"
#include "test_support.h"

#include <QHttpServer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace nivra::test;

namespace {

// The dev server has to know these two passwords: kDemoPassword goes with "demo" and
// kSamplePassword with "sara". A change to either account on the server side has to be repeated
// here, or the sign-ins in these tests are refused.
const QString kDemoPassword = QStringLiteral("nivra-demo-2024");
const QString kSamplePassword = QStringLiteral("nivra-sample-2024");

using App = StartedServices;

} // namespace

// Each test builds its world from scratch: a server, a temporary folder, an in-memory credential
// store, then an App over all three. A restart is played by letting one App go out of scope and
// building another on the same folder and store, so whatever the second one knows must have been
// stored by the first. QCoro::waitFor runs an event loop until a task ends, which gives the
// requests time to travel. Signal spies are attached before the action they watch, because a spy
// records nothing emitted earlier.
class TestSigninServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginRememberAndRestart()
    {
        // Locals are destroyed in reverse order, so the App has to be declared last: it then goes
        // before the store it holds a pointer to, the folder it writes in and the server it talks
        // to.
        DevServerFixture fx;
        QVERIFY(fx.isListening());
        TempDir dir;
        MemoryCredentialStore credentials;
        QString token;
        {
            // The inner block limits this App's life to the first run. Only the token string, the
            // folder and the credential double survive the closing brace.
            App app(dir.path(), &credentials);
            QVERIFY(!app.auth->signedIn());
            // Leaves the first tab on purpose. The later check for index 0 would otherwise pass
            // even if signing in did not reset the navigation.
            app.navigation.jumpToTab(3);
            auto form = app.loginForm();
            // With nothing saved, loading leaves the identifier empty and "remember" switched on.
            // That default is why this test never touches the switch and still expects the login
            // to be remembered.
            QCoro::waitFor(form->loadSavedCredentials());
            QVERIFY(form->identifier().isEmpty());
            QVERIFY(form->remember());
            // The blanks around the name are part of the test: the request, the saved identifier
            // and the name of the password entry must all use "demo", not the text as typed.
            form->setIdentifier(QStringLiteral("  demo "));
            form->setPassword(kDemoPassword);
            QSignalSpy loggedIn(form.get(), &LoginState::loggedIn);
            QCoro::waitFor(form->loginTask());
            QCOMPARE(loggedIn.count(), 1);
            QVERIFY(!form->loading());

            QCOMPARE(fx.server().requestsFor(QStringLiteral("login")).last().formValue(QStringLiteral("identifier")),
                     QStringLiteral("demo"));
            QVERIFY(app.auth->signedIn());
            QCOMPARE(app.auth->userId(), std::optional<qint64>(fx.demoUserId()));
            QCOMPARE(app.auth->username(), std::optional<QString>(QStringLiteral("demo")));
            QCOMPARE(app.navigation.currentIndex(), 0);
            // A missing token becomes an empty string here, so the next check reports a failure
            // instead of reading an empty optional.
            token = app.api()->token().value_or(QString());
            QVERIFY(!token.isEmpty());
            // The token lives in the credential store only.
            QCOMPARE(credentials.secrets().value(app.tokenSecret(fx.demoUserId())), token);
            QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_session_token")));
            // Remembered: identifier trimmed in the preferences, the password as typed in the store.
            QCOMPARE(app.prefs()->string(QStringLiteral("nivra_saved_identifier")), QStringLiteral("demo"));
            QCOMPARE(app.prefs()->getBool(QStringLiteral("nivra_saved_remember")), std::optional<bool>(true));
            QCOMPARE(credentials.secrets().value(app.passwordSecret(QStringLiteral("demo"))), kDemoPassword);
            QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_saved_password")));
        }

        // Drops the first run's requests, login included. The first entry in the log below is then
        // the restarted app's own, and the logout count starts from zero.
        fx.server().clearRequestLog();
        // No form is filled in and nothing is awaited before signedIn() is checked, so the session
        // has to be restored by the time the App is constructed.
        App restarted(dir.path(), &credentials);
        QVERIFY(restarted.auth->signedIn());
        QCOMPARE(restarted.auth->userId(), std::optional<qint64>(fx.demoUserId()));
        QCOMPARE(restarted.api()->token(), std::optional<QString>(token));
        // The home preload supplies a request that needs the session. Its log entry shows the
        // token travelling twice, as the Bearer header and as the "token" query value, and both
        // must match the first run's.
        QCoro::waitFor(restarted.api()->homePreload());
        const auto requests = fx.server().requestLog();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
        QCOMPARE(requests.first().queryValue(QStringLiteral("token")), token);

        // The login form of the restarted app is filled from the remembered login.
        auto form = restarted.loginForm();
        QCoro::waitFor(form->loadSavedCredentials());
        QCOMPARE(form->identifier(), QStringLiteral("demo"));
        QCOMPARE(form->password(), kDemoPassword);
        QVERIFY(form->remember());

        // Sign-out: the sign-in keys and the token go, the remembered login stays.
        QSignalSpy signedOut(restarted.auth.get(), &AuthProvider::signedOut);
        // Sign-out must both tell the server and clear the local state: one "logout" request, one
        // signal, no token left in the service.
        QCoro::waitFor(restarted.auth->logout());
        QCOMPARE(signedOut.count(), 1);
        QCOMPARE(fx.server().requestCount(QStringLiteral("logout")), 1);
        QVERIFY(!restarted.auth->signedIn());
        QVERIFY(!restarted.api()->token());
        // The key is passed on as the failure message, since all six rounds of the loop would
        // otherwise report the same place.
        for (const QString &key : {QStringLiteral("nivra_user_id"), QStringLiteral("nivra_username"), QStringLiteral("nivra_display_name"),
                                   QStringLiteral("nivra_is_verified"), QStringLiteral("nivra_avatar"), QStringLiteral("nivra_bio")})
            QVERIFY2(!restarted.prefs()->contains(key), qPrintable(key));
        QVERIFY(!credentials.secrets().contains(restarted.tokenSecret(fx.demoUserId())));
        QCOMPARE(restarted.prefs()->string(QStringLiteral("nivra_saved_identifier")), QStringLiteral("demo"));
        QCOMPARE(credentials.secrets().value(restarted.passwordSecret(QStringLiteral("demo"))), kDemoPassword);
    }

    // Two data folders on one computer share the credential store: each keeps its own user's
    // token and remembered password, and a restart sends the token of that folder's user.
    void twoFoldersKeepTheirOwnSignIn()
    {
        DevServerFixture fx;
        TempDir first;
        TempDir second;
        MemoryCredentialStore credentials;
        QString demoToken;
        QString saraToken;
        {
            // Both apps are open at the same moment on one store. If the entry names did not
            // differ by folder or user, b's sign-in would overwrite what a had just written.
            App a(first.path(), &credentials);
            demoToken = a.signIn(QStringLiteral("demo"), kDemoPassword);
            App b(second.path(), &credentials);
            saraToken = b.signIn(QStringLiteral("sara"), kSamplePassword);
            QVERIFY(b.auth->signedIn());
        }
        QVERIFY(!demoToken.isEmpty());
        QVERIFY(!saraToken.isEmpty());
        // Two different tokens are a precondition for the rest: with equal ones, the comparisons
        // after the restart could not tell whose token came back.
        QVERIFY(demoToken != saraToken);

        App a(first.path(), &credentials);
        QCOMPARE(a.auth->username(), std::optional<QString>(QStringLiteral("demo")));
        QCOMPARE(a.api()->token(), std::optional<QString>(demoToken));
        auto formA = a.loginForm();
        QCoro::waitFor(formA->loadSavedCredentials());
        QCOMPARE(formA->identifier(), QStringLiteral("demo"));
        QCOMPARE(formA->password(), kDemoPassword);

        App b(second.path(), &credentials);
        QCOMPARE(b.auth->username(), std::optional<QString>(QStringLiteral("sara")));
        QCOMPARE(b.api()->token(), std::optional<QString>(saraToken));
        auto formB = b.loginForm();
        QCoro::waitFor(formB->loadSavedCredentials());
        QCOMPARE(formB->identifier(), QStringLiteral("sara"));
        QCOMPARE(formB->password(), kSamplePassword);

        // One folder signing out leaves the other signed in across a restart.
        QCoro::waitFor(b.auth->logout());
        // b has just signed out, which removes its token. a's entry in the same store must not go
        // with it.
        QVERIFY(credentials.secrets().contains(a.tokenSecret(fx.demoUserId())));
        // A further App on the first folder is needed because a already holds its token in memory.
        // Only a fresh start reads the stored one again.
        App again(first.path(), &credentials);
        QCOMPARE(again.api()->token(), std::optional<QString>(demoToken));
    }

    // The entries older versions shared between all folders are never taken over: the user
    // signs in once again, after which both old entries are gone.
    void entriesOlderVersionsSharedAreNotAdopted()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        // These are the two fixed, shared names, unlike the ones tokenSecret() and
        // passwordSecret() give. The token is a real one from the server, so being signed out
        // below cannot be put down to a bad token.
        QCoro::waitFor(credentials.write(QStringLiteral("session_token"), fx.demoToken()));
        QCoro::waitFor(credentials.write(QStringLiteral("saved_password"), kDemoPassword));
        {
            // Plain AppServices is enough to write the preferences an earlier run would have left.
            // The block closes it before the App opens the same folder, so the App finds them at
            // its start.
            AppServices::Options o;
            o.paths = AppPaths::under(dir.path());
            o.credentialStore = &credentials;
            AppServices old(o);
            old.preferences()->setInt(QStringLiteral("nivra_user_id"), fx.demoUserId());
            old.preferences()->setString(QStringLiteral("nivra_username"), QStringLiteral("demo"));
            old.preferences()->setString(QStringLiteral("nivra_saved_identifier"), QStringLiteral("demo"));
            old.preferences()->setBool(QStringLiteral("nivra_saved_remember"), true);
        }
        App app(dir.path(), &credentials);
        // The user id is in the preferences and a token lies in the store, yet they must not be
        // combined: a shared entry does not say which folder's user it belongs to.
        QVERIFY(!app.auth->signedIn());
        QVERIFY(!app.api()->token());
        auto form = app.loginForm();
        QCoro::waitFor(form->loadSavedCredentials());
        // The saved identifier and the "remember" flag are present, but the password under the
        // shared name must not reach the form.
        QVERIFY(form->password().isEmpty());

        // Signing in afresh does two things in the store: it writes the token and password under
        // their own names, and it removes the two shared entries.
        const QString token = app.signIn(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(!token.isEmpty());
        QCOMPARE(credentials.secrets().value(app.tokenSecret(fx.demoUserId())), token);
        QCOMPARE(credentials.secrets().value(app.passwordSecret(QStringLiteral("demo"))), kDemoPassword);
        QVERIFY(!credentials.secrets().contains(QStringLiteral("session_token")));
        QVERIFY(!credentials.secrets().contains(QStringLiteral("saved_password")));
    }

    // Remembering another identifier drops the password remembered for the one before.
    void rememberingAnotherLoginForgetsTheFirst()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        app.signIn(QStringLiteral("demo"), kDemoPassword);
        QVERIFY(credentials.secrets().contains(app.passwordSecret(QStringLiteral("demo"))));
        // Sign-out alone keeps a remembered login, as loginRememberAndRestart shows. It is
        // therefore the second sign-in that has to drop demo's password, while demo's token goes
        // with the sign-out.
        QCoro::waitFor(app.auth->logout());
        app.signIn(QStringLiteral("sara"), kSamplePassword);
        QCOMPARE(app.auth->username(), std::optional<QString>(QStringLiteral("sara")));
        // The preferences have a single key for the saved identifier. Once it says "sara", nothing
        // would point to demo's password any more and it would stay in the store unnoticed.
        QVERIFY(!credentials.secrets().contains(app.passwordSecret(QStringLiteral("demo"))));
        QCOMPARE(credentials.secrets().value(app.passwordSecret(QStringLiteral("sara"))), kSamplePassword);
        QVERIFY(!credentials.secrets().contains(app.tokenSecret(fx.demoUserId())));
    }

    // Enter in the password field is the sign-in button: the same rules for empty fields, and
    // a second Enter while the request runs is ignored.
    void enterSubmits_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        // "presses" is how often Enter is hit, "requests" how many logins the server may see. Two
        // presses with both fields filled still make one request; an identifier of two blanks
        // counts as empty and makes none.
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("requests");
        QTest::newRow("filled") << QStringLiteral("demo") << kDemoPassword << 1 << 1;
        QTest::newRow("pressed twice") << QStringLiteral("demo") << kDemoPassword << 2 << 1;
        QTest::newRow("blank identifier") << QStringLiteral("  ") << kDemoPassword << 1 << 0;
        QTest::newRow("empty password") << QStringLiteral("demo") << QString() << 1 << 0;
    }
    void enterSubmits()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(int, presses);
        QFETCH(int, requests);
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        auto form = app.loginForm();
        form->setIdentifier(identifier);
        form->setPassword(password);
        QSignalSpy loggedIn(form.get(), &LoginState::loggedIn);
        // The presses follow each other without waiting for an answer, so in the "pressed twice"
        // row the second one meets a login that is still running.
        for (int i = 0; i < presses; ++i)
            form->submit();
        if (requests > 0) {
            // The test does not get a task to await from submit(), so the signal marks the end of
            // the login. wait() gives up after its default timeout and returns false.
            QVERIFY(loggedIn.wait());
            QVERIFY(app.auth->signedIn());
        } else {
            // A refused submit emits no loggedIn to wait for. What can be checked at once is that
            // the form was not left in its loading state.
            QVERIFY(!form->loading());
        }
        QCOMPARE(fx.server().requestCount(QStringLiteral("login")), requests);
    }

    void loginWithoutRememberForgetsTheLogin()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        // Plants a remembered login for a different user, so the test shows that signing in
        // without "remember" clears an earlier login too, not just that it saves no new one.
        app.prefs()->setString(QStringLiteral("nivra_saved_identifier"), QStringLiteral("old"));
        QCoro::waitFor(credentials.write(app.passwordSecret(QStringLiteral("old")), QStringLiteral("old-pw")));
        auto form = app.loginForm();
        // The switch starts on, so one toggle turns it off.
        form->toggleRemember();
        form->setIdentifier(QStringLiteral("demo"));
        form->setPassword(kDemoPassword);
        QCoro::waitFor(form->loginTask());
        QVERIFY(app.auth->signedIn());
        QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_saved_identifier")));
        QVERIFY(!credentials.secrets().contains(app.passwordSecret(QStringLiteral("old"))));
        QVERIFY(!credentials.secrets().contains(app.passwordSecret(QStringLiteral("demo"))));
        // The choice itself is kept as false rather than removed, while the identifier and the
        // passwords are gone.
        QCOMPARE(app.prefs()->getBool(QStringLiteral("nivra_saved_remember")), std::optional<bool>(false));
    }

    void wrongPasswordShowsTheServersMessage()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        auto form = app.loginForm();
        form->setIdentifier(QStringLiteral("demo"));
        form->setPassword(QStringLiteral("wrong-password"));
        QSignalSpy failed(form.get(), &LoginState::failed);
        QCoro::waitFor(form->loginTask());
        QCOMPARE(failed.count(), 1);
        // The first argument of failed() carries the text for the user. The server's wording must
        // arrive unchanged both here and in the toast.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("نام کاربری یا رمز عبور اشتباه است"));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QVERIFY(!app.auth->signedIn());
        QVERIFY(!form->loading());
        QCOMPARE(form->identifier(), QStringLiteral("demo")); // the form keeps what was typed
        QCOMPARE(form->password(), QStringLiteral("wrong-password"));
        // "Remember" is on by default here as well, so this also shows that a password is not
        // stored until the server has accepted it.
        QVERIFY(credentials.secrets().isEmpty());
    }

    void emptyFieldsSendNothing_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::newRow("blank identifier") << QStringLiteral("   ") << kDemoPassword;
        QTest::newRow("empty password") << QStringLiteral("demo") << QString();
    }
    void emptyFieldsSendNothing()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        auto form = app.loginForm();
        form->setIdentifier(identifier);
        form->setPassword(password);
        // Runs the login task directly, where enterSubmits goes through submit(): both ways in
        // must refuse empty fields. As the task has ended before the count is read, zero means no
        // login was sent, not that one is still on its way.
        QCoro::waitFor(form->loginTask());
        QCOMPARE(fx.server().requestCount(QStringLiteral("login")), 0);
    }

    void answerWithoutUserIdFails()
    {
        // A server that signs in without saying who: a token for nobody is refused.
        QHttpServer stub;
        // The answer is a success with a user name and a token, so the missing user id is the one
        // thing left for the client to object to.
        stub.route(QStringLiteral("/nivra/api.php"), [] {
            return QHttpServerResponse(
                QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                            {QStringLiteral("message"), QString()},
                            {QStringLiteral("data"),
                             QJsonObject{{QStringLiteral("username"), QStringLiteral("ghost")},
                                         {QStringLiteral("token"), QStringLiteral("tok-ghost")}}}});
        });
        // Port 0 lets the system pick a free port, and listen() returns the one chosen, or 0 when
        // it fails.
        const quint16 port = stub.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        TempDir dir;
        MemoryCredentialStore credentials;
        // The address and the folder "nivra" must together lead to the path routed above,
        // /nivra/api.php; otherwise the stub's answer is never reached.
        App app(dir.path(), &credentials, ServerConfig(QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("nivra")));
        auto form = app.loginForm();
        form->setIdentifier(QStringLiteral("ghost"));
        form->setPassword(QStringLiteral("whatever"));
        QSignalSpy failed(form.get(), &LoginState::failed);
        QCoro::waitFor(form->loginTask());
        QCOMPARE(failed.count(), 1);
        // The stub's own message is empty, so this text comes from the client.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("پاسخ ورود نامعتبر است"));
        QVERIFY(!app.auth->signedIn());
        // The token was in the answer, so the refusal must leave no trace of it: not in the
        // service, not in the store.
        QVERIFY(!app.api()->token());
        QVERIFY(credentials.secrets().isEmpty());
    }

    // Without a credential store the sign-in still succeeds; neither the token nor the password
    // goes into the preferences (the token has a file of its own, see test_signin_without_store),
    // and the next start is signed in.
    void noCredentialStoreKeepsSecretsOutOfThePreferences()
    {
        DevServerFixture fx;
        TempDir dir;
        // The argument false makes the double act as a store that is not available.
        MemoryCredentialStore unavailable(false);
        {
            App app(dir.path(), &unavailable);
            auto form = app.loginForm();
            form->setIdentifier(QStringLiteral("demo"));
            form->setPassword(kDemoPassword);
            QSignalSpy failed(form.get(), &LoginState::failed);
            QCoro::waitFor(form->loginTask());
            // A store that cannot take the secrets must not turn an accepted login into a failed
            // one.
            QCOMPARE(failed.count(), 0);
            QVERIFY(app.auth->signedIn());
            QVERIFY(app.api()->token());
            QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_session_token")));
            QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_saved_password")));
            // Brings the file up to date before it is read; the search below would otherwise look
            // at older content.
            app.prefs()->flush();
            QFile file(app.prefs()->filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray stored = file.readAll();
            // Searching the raw bytes goes further than the two key checks above: it also catches
            // a secret written under some other key.
            QVERIFY(!stored.contains(app.api()->token()->toUtf8()));
            QVERIFY(!stored.contains(kDemoPassword.toUtf8()));
        }
        // Gets the same unavailable store, so the sign-in it finds cannot have come from there.
        App restarted(dir.path(), &unavailable);
        QVERIFY(restarted.auth->isRestored());
        QVERIFY(restarted.auth->signedIn());
    }

    // A token and a password that an older installation kept in plain text move to the
    // credential store at the next start; the plain keys go even when the move fails.
    void legacyPlainTextSecretsMove_data()
    {
        QTest::addColumn<bool>("storeAvailable");
        QTest::newRow("store available") << true;
        QTest::newRow("no store") << false;
    }
    void legacyPlainTextSecretsMove()
    {
        QFETCH(bool, storeAvailable);
        DevServerFixture fx;
        // A token the server knows is taken from the fixture, in place of one an earlier sign-in
        // would have left.
        const QString token = fx.demoToken();
        TempDir dir;
        MemoryCredentialStore credentials(storeAvailable);
        {
            // Writes the old layout through bare AppServices and closes it again. The App below
            // then meets the plain keys at its start, as after an update.
            AppServices::Options o;
            o.paths = AppPaths::under(dir.path());
            o.credentialStore = &credentials;
            AppServices old(o);
            old.preferences()->setInt(QStringLiteral("nivra_user_id"), fx.demoUserId());
            old.preferences()->setString(QStringLiteral("nivra_session_token"), token);
            old.preferences()->setString(QStringLiteral("nivra_saved_identifier"), QStringLiteral("demo"));
            old.preferences()->setBool(QStringLiteral("nivra_saved_remember"), true);
            old.preferences()->setString(QStringLiteral("nivra_saved_password"), kDemoPassword);
        }
        App app(dir.path(), &credentials);
        // Checked right after construction and in both rows: the plain keys are gone as soon as
        // the App has started, whether or not the store could take the secrets.
        QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_session_token")));
        QVERIFY(!app.prefs()->contains(QStringLiteral("nivra_saved_password")));
        // The session goes on with the moved token this run.
        QVERIFY(app.auth->signedIn());
        // This holds without a store too. The token must be read before its plain key is deleted
        // and handed to the service, or the user would be signed out by the move.
        QCOMPARE(app.api()->token(), std::optional<QString>(token));
        if (storeAvailable) {
            QCOMPARE(credentials.secrets().value(app.tokenSecret(fx.demoUserId())), token);
            QCOMPARE(credentials.secrets().value(app.passwordSecret(QStringLiteral("demo"))), kDemoPassword);
            auto form = app.loginForm();
            QCoro::waitFor(form->loadSavedCredentials());
            QCOMPARE(form->password(), kDemoPassword);
        }
    }

    void registerWithTheUsernameCheck()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        // Two kinds of time run here. The pause after typing follows this clock and moves only
        // through advance(), while requests take real time and are waited for with QTRY_COMPARE.
        FakeClock clock;
        QPointer<ApiService> api = app.api();
        RegisterState form(app.auth.get(), &clock, [api](const QString &name) -> QCoro::Task<QJsonObject> {
            co_return co_await api->checkUsername(name);
        });

        // Typing quickly asks once, for the text that stands 600 ms after the last change,
        // trimmed and lower-cased as registration will send it.
        form.setUsername(QStringLiteral("New"));
        // Every change restarts the pause. The changes come at 0, 300 and 600 ms on the fake
        // clock, so the check is due at 1200: nothing at 600 + 599 = 1199, one request a
        // millisecond later. A pause counted from the first change would already have ended at
        // 600.
        clock.advance(300);
        form.setUsername(QStringLiteral("NewU"));
        clock.advance(300);
        form.setUsername(QStringLiteral("NewUser_7"));
        // The status changes with the typing itself, before a request exists, so an answer for an
        // earlier text is never shown beside the new one.
        QCOMPARE(form.usernameStatus(), QStringLiteral("checking"));
        QCOMPARE(form.statusMessage(), QStringLiteral("در حال بررسی..."));
        clock.advance(599);
        QCOMPARE(fx.server().requestCount(QStringLiteral("check_username")), 0);
        clock.advance(1);
        QTRY_COMPARE(form.usernameStatus(), QStringLiteral("available"));
        QCOMPARE(form.statusMessage(), QStringLiteral("نام کاربری آزاد است"));
        const auto checks = fx.server().requestsFor(QStringLiteral("check_username"));
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.first().queryValue(QStringLiteral("username")), QStringLiteral("newuser_7"));

        // A free name is not enough: registration stays closed until the other fields are filled
        // in and the password is confirmed.
        QVERIFY(!form.canRegister());
        form.setDisplayName(QStringLiteral("کاربر تازه"));
        form.setContact(QStringLiteral(" new7@example.com "));
        form.setPassword(QStringLiteral("Secret123"));
        QVERIFY(!form.canRegister()); // no confirmation yet
        form.setConfirmPassword(QStringLiteral("Secret123"));
        QVERIFY(form.canRegister());
        // "Secret123", nine characters with both cases and digits, scores 3.
        QCOMPARE(form.strength(), 3);

        QSignalSpy registered(&form, &RegisterState::registered);
        QCoro::waitFor(form.registerTask());
        QCOMPARE(registered.count(), 1);
        // The request is inspected rather than the form, because this is where the clean-up shows:
        // "NewUser_7" is sent as "newuser_7", and the contact loses its outer blanks.
        const auto sent = fx.server().requestsFor(QStringLiteral("register")).last();
        QCOMPARE(sent.formValue(QStringLiteral("username")), QStringLiteral("newuser_7"));
        QCOMPARE(sent.formValue(QStringLiteral("contact")), QStringLiteral("new7@example.com"));
        QCOMPARE(sent.formValue(QStringLiteral("display_name")), QStringLiteral("کاربر تازه"));
        QVERIFY(app.auth->signedIn());
        // Registration signs the user in by itself, with no login afterwards, and under the
        // lower-cased name.
        QCOMPARE(app.auth->username(), std::optional<QString>(QStringLiteral("newuser_7")));
        QVERIFY(credentials.secrets().contains(app.tokenSecret(*app.auth->userId())));

        // A field the server no longer sends is dropped from the stored state too.
        app.prefs()->setString(QStringLiteral("nivra_bio"), QStringLiteral("کهنه"));
        // Plants old values behind the provider's back; the refresh has to replace or clear them
        // from the server's answer.
        app.prefs()->setString(QStringLiteral("nivra_avatar"), QStringLiteral("/uploads/old.png"));
        QCoro::waitFor(app.auth->refreshProfile());
        QVERIFY(!app.auth->avatar());
        QVERIFY(app.prefs()->string(QStringLiteral("nivra_avatar")).isEmpty());
        // The avatar must be gone altogether, whereas for the bio it is enough that the planted
        // text was replaced.
        QVERIFY(app.prefs()->string(QStringLiteral("nivra_bio")) != QStringLiteral("کهنه"));
    }

    void takenNameAndStaleAnswers()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        FakeClock clock;
        QPointer<ApiService> api = app.api();
        // Answers the form has been handed, counted once the form has dealt with them.
        int answered = 0;
        RegisterState form(app.auth.get(), &clock, [api, &answered](const QString &name) -> QCoro::Task<QJsonObject> {
            const QJsonObject answer = co_await api->checkUsername(name);
            // The count goes up just before co_return hands the answer to the waiting form. The
            // test polls from its event loop, so by the time it sees the new number the form has
            // moved on. The counter is captured by reference and declared before the form, so it
            // outlives it.
            ++answered;
            co_return answer;
        });

        // The demo user exists; asked in lower case, "Demo" is taken.
        form.setUsername(QStringLiteral("Demo"));
        clock.advance(600);
        QTRY_COMPARE(form.usernameStatus(), QStringLiteral("taken"));
        QCOMPARE(form.statusMessage(), QStringLiteral("این نام کاربری قبلاً گرفته شده"));

        // An answer that comes back after the text changed is dropped.
        devserver::Fault slow;
        // The delay runs in real time while the typing pause runs on the fake clock. That leaves
        // room to change the text while the answer for "demo_free1" is still under way.
        slow.delayMs = 300;
        fx.server().setFault(QStringLiteral("check_username"), slow);
        form.setUsername(QStringLiteral("demo_free1"));
        clock.advance(600);
        form.setUsername(QStringLiteral("demo"));
        QCOMPARE(form.usernameStatus(), QStringLiteral("checking"));
        // One check for "Demo" and one for "demo_free1". The "demo" just typed is still in its
        // pause and is not counted yet.
        QCOMPARE(form.checksSent(), 2);
        QTRY_COMPARE(answered, 2); // the stale "available" answer arrives and is dropped
        QCOMPARE(fx.server().requestCount(QStringLiteral("check_username")), 2);
        // Accepting the late answer would mark "demo" as available, although that answer was about
        // "demo_free1".
        QCOMPARE(form.usernameStatus(), QStringLiteral("checking"));
        // The fake clock has stood still since "demo" was typed, however long the answer took, so
        // the full 600 ms are still to run. This sends the third check.
        clock.advance(600);
        QTRY_COMPARE(form.usernameStatus(), QStringLiteral("taken"));

        // A change to a short name cancels the pending check.
        form.setUsername(QStringLiteral("abcdef"));
        form.setUsername(QStringLiteral("ab"));
        // "abcdef" starts a pause and "ab" must stop it, not merely ignore its result: no timer
        // may be left on the clock.
        QCOMPARE(clock.activeTimers(), 0);
        // Longer than the 600 ms pause, so a timer left behind would have fired by now and raised
        // the count past the three checks made for "Demo", "demo_free1" and "demo".
        clock.advance(1000);
        // A check is asked for at once when its pause ends; none was.
        QCOMPARE(form.checksSent(), 3);
        QCOMPARE(fx.server().requestCount(QStringLiteral("check_username")), 3);
        QCOMPARE(form.usernameStatus(), QStringLiteral("invalid"));
    }

    void refusedRegistrationShowsTheServersMessage()
    {
        DevServerFixture fx;
        TempDir dir;
        MemoryCredentialStore credentials;
        App app(dir.path(), &credentials);
        FakeClock clock;
        // The check says yes; the server then refuses the existing contact.
        RegisterState form(app.auth.get(), &clock, [](const QString &) -> QCoro::Task<QJsonObject> {
            // Answers on the spot without asking the server. The "available" flag is all the form
            // needs to accept the name.
            co_return QJsonObject{{QStringLiteral("available"), true}};
        });
        form.setUsername(QStringLiteral("someone_new"));
        clock.advance(600);
        QTRY_COMPARE(form.usernameStatus(), QStringLiteral("available"));
        form.setDisplayName(QStringLiteral("کسی"));
        // This contact already belongs to an account on the dev server, while the name is new, so
        // the refusal can only be about the contact.
        form.setContact(QStringLiteral("demo@example.com"));
        form.setPassword(QStringLiteral("abc12345"));
        form.setConfirmPassword(QStringLiteral("abc12345"));
        QSignalSpy failed(&form, &RegisterState::failed);
        QCoro::waitFor(form.registerTask());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("با این ایمیل یا شماره قبلاً حساب ساخته شده است"));
        QVERIFY(!app.auth->signedIn());
        QVERIFY(!form.loading());
        // The form keeps the refused contact, so the user can correct it instead of typing it
        // again.
        QCOMPARE(form.contact(), QStringLiteral("demo@example.com"));
    }
};

// QTEST_MAIN supplies main() and runs the private slots in the order they are declared, feeding a
// test from the slot of the same name ending in _data. The .moc include below is needed because
// the Q_OBJECT class lives in a .cpp file; without it the meta-object code is missing and linking
// fails.
QTEST_MAIN(TestSigninServer)
#include "test_signin_server.moc"
