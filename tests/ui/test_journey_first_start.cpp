// Journey: the first start. The splash, the onboarding, a new account made in the register
// form (the dev server keeps it), the home tab filling for it, sign-out from the settings
// reached from the profile tab, a sign-in with "remember me", and after the next sign-out a
// login form that already holds the user name (and the password, from the credential store).
#include "journey_keyring.h"
#include "journey_support.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyFirstStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

    // Settings from the profile tab, and sign-out there.
    static void signOut(QQuickWindow *w, Shots &shots, const QString &which)
    {
        QQuickItem *profileTab = waitShown(w, QStringLiteral("topNavItem3"));
        QVERIFY(profileTab);
        click(w, profileTab);
        QQuickItem *settingsButton = waitShown(w, QStringLiteral("profileSettingsButton"));
        QVERIFY(settingsButton);
        click(w, settingsButton);
        QQuickItem *list = waitShown(w, QStringLiteral("settingsList"));
        QVERIFY(list);
        QQuickItem *logout = itemsNamed(list, QStringLiteral("rowLogout")).value(0);
        QVERIFY(logout);
        QVERIFY(scrollIntoView(w, list, logout));
        shots.take(w, QStringLiteral("settings-") + which);
        click(w, logout);
        QQuickItem *confirm = waitShown(w, QStringLiteral("logoutConfirm"));
        QVERIFY(confirm);
        shots.take(w, QStringLiteral("sign-out-sheet-") + which);
        click(w, confirm);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
        if (QProcessEnvironment::systemEnvironment().value(QStringLiteral("NIVRA_JOURNEY_KEYRING")) == QLatin1String("1")
            && !underTestKeyring())
            qInfo("no keyring on this machine: the sign-in is kept in memory");
    }
    void cleanupTestCase() { m_fx.reset(); }

    void registerSignOutAndSignInAgain()
    {
        const QString user = QStringLiteral("safar_1405");
        const QString password = QStringLiteral("Safar-Journey-2024!");
        Shots shots(QStringLiteral("1-first-start"));
        const auto credentials = journeyCredentials();
        AppHarness app({}, credentials.get());
        QVERIFY(app.start());
        QQuickWindow *w = app.window();

        QVERIFY(waitShown(w, QStringLiteral("splashPage")));
        shots.take(w, QStringLiteral("splash"));
        QQuickItem *next = waitShown(w, QStringLiteral("onboardingNext"));
        QVERIFY(next);
        shots.take(w, QStringLiteral("onboarding"));
        click(w, next);
        shots.take(w, QStringLiteral("onboarding-second-page"));
        QQuickItem *skip = waitShown(w, QStringLiteral("onboardingSkip"));
        QVERIFY(skip);
        click(w, skip);

        // From the login form to the register form.
        QQuickItem *footer = waitShown(w, QStringLiteral("loginFooter"));
        QVERIFY(footer);
        shots.take(w, QStringLiteral("login"));
        click(w, footer);
        QQuickItem *username = waitShown(w, QStringLiteral("registerUsernameInput"));
        QVERIFY(username);
        QVERIFY(typeInto(w, username, user));
        QVERIFY(typeInto(w, shown(w->contentItem(), QStringLiteral("registerDisplayNameInput")), QStringLiteral("سفر")));
        QVERIFY(typeInto(w, shown(w->contentItem(), QStringLiteral("registerContactInput")), QStringLiteral("safar@example.com")));
        QVERIFY(typeInto(w, shown(w->contentItem(), QStringLiteral("registerPasswordInput")), password));
        QVERIFY(typeInto(w, shown(w->contentItem(), QStringLiteral("registerConfirmInput")), password));
        // The name is free (the server is asked while it is typed).
        QQuickItem *status = waitShown(w, QStringLiteral("registerStatusMessage"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(textOf(status).contains(QStringLiteral("آزاد")) || textOf(status).contains(QStringLiteral("در دسترس")),
                                 kStepTimeoutMs);
        shots.take(w, QStringLiteral("register-filled"));
        QQuickItem *registerButton = shown(w->contentItem(), QStringLiteral("registerButton"));
        QVERIFY(registerButton);
        click(w, registerButton);

        // The home tab fills for the new user.
        QQuickItem *header = waitShown(w, QStringLiteral("homeHeaderName"));
        QVERIFY(header);
        QTRY_COMPARE(textOf(header), QStringLiteral("سفر"));
        QVERIFY(waitShown(w, QStringLiteral("home_slider_box")));
        QVERIFY(m_fx->server().userId(user) > 0);
        shots.take(w, QStringLiteral("home"));

        // Sign out, sign in with "remember me", sign out again: the login form then holds the
        // user name, and the password from the credential store.
        signOut(w, shots, QStringLiteral("first"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *identifier = waitShown(w, QStringLiteral("loginIdentifierInput"));
        QVERIFY(identifier);
        QCOMPARE(textOf(identifier), QString());
        QVERIFY(typeInto(w, identifier, user));
        QVERIFY(typeInto(w, shown(w->contentItem(), QStringLiteral("loginPasswordInput")), password));
        // "Remember me" is ticked from the start.
        QVERIFY(shown(w->contentItem(), QStringLiteral("loginRemember")));
        shots.take(w, QStringLiteral("login-remember-me"));
        click(w, shown(w->contentItem(), QStringLiteral("loginButton")));
        header = waitShown(w, QStringLiteral("homeHeaderName"));
        QVERIFY(header);
        QTRY_COMPARE(textOf(header), QStringLiteral("سفر"));
        shots.take(w, QStringLiteral("home-after-sign-in"));

        signOut(w, shots, QStringLiteral("second"));
        if (QTest::currentTestFailed())
            return;
        identifier = waitShown(w, QStringLiteral("loginIdentifierInput"));
        QVERIFY(identifier);
        QTRY_COMPARE(textOf(identifier), user);
        QQuickItem *passwordField = shown(w->contentItem(), QStringLiteral("loginPasswordInput"));
        QVERIFY(passwordField);
        QTRY_COMPARE(textOf(passwordField), password);
        shots.take(w, QStringLiteral("login-remembers-the-name"));
        click(w, shown(w->contentItem(), QStringLiteral("loginButton")));
        header = waitShown(w, QStringLiteral("homeHeaderName"));
        QVERIFY(header);
        QTRY_COMPARE(textOf(header), QStringLiteral("سفر"));
        shots.take(w, QStringLiteral("home-again"));
    }
};

QTEST_MAIN(TestJourneyFirstStart)
#include "test_journey_first_start.moc"
