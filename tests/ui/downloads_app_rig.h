#pragma once

// The real app against the dev server with the downloads screen within reach: started past the
// onboarding, signed in as the demo user, and the screen opened and left through the navigation
// like the app's own buttons do.
#include "features/auth/domain/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "ui_test_support.h"

#include <QTest>

#include <memory>

class DownloadsAppRig
{
protected:
    std::unique_ptr<nivra::test::DevServerFixture> fx;
    std::unique_ptr<nivra::test::AppHarness> app;

    AppServices *services() const { return app->runtime()->services(); }
    NavigationProvider *nav() const { return app->runtime()->state()->navigation(); }
    QQuickWindow *window() const { return app->window(); }
    AuthGateState *gate() const { return nivra::test::find<AuthGateState>(window(), QStringLiteral("authGateState")); }
    DownloadsScreenState *screenState() const { return nivra::test::find<DownloadsScreenState>(window(), QStringLiteral("downloadsState")); }
    QQuickItem *screenItem() const { return nivra::test::find<QQuickItem>(window(), QStringLiteral("downloadsScreen")); }

    // The dev server and the app, past the onboarding; a test may stop here for its renderer.
    void startApp()
    {
        DownloadsScreenState::resetProcessStateForTests();
        fx = std::make_unique<nivra::test::DevServerFixture>();
        QVERIFY(fx->isListening());
        app = std::make_unique<nivra::test::AppHarness>();
        QVERIFY(app->start());
        QVERIFY(gate());
        gate()->onOnboardingDone();
    }

    // Signed in as the demo user: the gate shows the shell.
    void signIn()
    {
        auto *auth = app->runtime()->state()->auth();
        QTRY_VERIFY(auth->isRestored());
        QVERIFY(QCoro::waitFor(auth->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024"))));
        QTRY_COMPARE(gate()->view(), AuthGateState::View::Shell);
    }

    void stopApp()
    {
        app.reset();
        fx.reset();
    }

    // Pushes the screen and waits until it has loaded and slid fully in.
    void openDownloads(const QVariant &argument = {})
    {
        nav()->push(QStringLiteral("/downloads"), argument);
        QTRY_VERIFY(screenState());
        QTRY_VERIFY(!screenState()->loading());
        QTRY_COMPARE(screenItem()->mapToScene(QPointF(0, 0)).x(), 0.0);
    }
};
