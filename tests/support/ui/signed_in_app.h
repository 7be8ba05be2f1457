#pragma once

#include "ui_test_support.h"

#include <QString>

#include <memory>

class AppServices;
class AppState;
class AuthGateState;
class AuthProvider;
class NavigationProvider;

namespace nivra::test {

// What most screen tests start from: the dev server started in this process on a free loopback
// port, the whole app (offscreen, its data in a temporary folder) pointed at it, the demo user
// signed in, and the home data loaded. Every step waits for what it needs; a step that does not
// come makes start() false with failure() saying which.
//
//     std::unique_ptr<SignedInApp> app = std::make_unique<SignedInApp>();
//     QVERIFY2(app->start(), qPrintable(app->failure()));
//     app->server().seed().setPrivate(app->fx().demoUserId(), true);
class SignedInApp
{
public:
    struct Options
    {
        devserver::DevServer::Options server;
        // Marks the onboarding as seen right after the start, so the gate shows the shell as soon
        // as the user is signed in (tests of screens inside the shell's window).
        bool skipOnboarding = false;
        // Who signs in: the demo user unless a test needs another sample user's data.
        QString user = QStringLiteral("demo");
        QString password = QStringLiteral("nivra-demo-2024");
    };

    SignedInApp();
    explicit SignedInApp(Options options);
    ~SignedInApp();
    SignedInApp(const SignedInApp &) = delete;
    SignedInApp &operator=(const SignedInApp &) = delete;

    // startApp(), then signIn().
    [[nodiscard]] bool start();
    // The server and the app, up to the gate (nobody signed in yet): tests that look at the app
    // before the sign-in, or sign in themselves, stop here.
    [[nodiscard]] bool startApp();
    // The user of the options (the demo user unless told) signed in through the app's sign-in (after the saved sign-in was looked
    // for), then the home data loaded, as the gate loads it for a signed-in user.
    [[nodiscard]] bool signIn();
    // Another app in place of this one, on a new data folder, against the same server: the first
    // start of a new installation (onboarding not seen, nobody signed in).
    [[nodiscard]] bool startFreshApp();
    // Why the last step failed.
    [[nodiscard]] QString failure() const { return m_failure; }

    [[nodiscard]] DevServerFixture &fx() { return *m_fx; }
    [[nodiscard]] devserver::DevServer &server() { return m_fx->server(); }
    [[nodiscard]] AppHarness &harness() { return *m_app; }
    [[nodiscard]] AppRuntime *runtime() const { return m_app->runtime(); }
    [[nodiscard]] QQuickWindow *window() const { return m_app->window(); }
    [[nodiscard]] QString dataRoot() const { return m_app->dataRoot(); }
    [[nodiscard]] AppState *state() const;
    [[nodiscard]] AppServices *services() const;
    [[nodiscard]] AuthProvider *auth() const;
    [[nodiscard]] NavigationProvider *nav() const;
    // The sign-in gate of the root view.
    [[nodiscard]] AuthGateState *gate() const;

private:
    bool fail(const QString &why);

    Options m_options;
    std::unique_ptr<DevServerFixture> m_fx;
    std::unique_ptr<AppHarness> m_app;
    QString m_failure;
};

} // namespace nivra::test
