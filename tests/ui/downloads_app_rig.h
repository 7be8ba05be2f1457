#pragma once

// The real app against the dev server with the downloads screen within reach: started past the
// onboarding, signed in as the demo user, and the screen opened and left through the navigation
// like the app's own buttons do.
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QTest>

#include <memory>

class DownloadsAppRig
{
protected:
    std::unique_ptr<nivra::test::SignedInApp> app;

    nivra::test::DevServerFixture &fx() const { return app->fx(); }
    AppServices *services() const { return app->services(); }
    NavigationProvider *nav() const { return app->nav(); }
    QQuickWindow *window() const { return app->window(); }
    AuthGateState *gate() const { return app->gate(); }
    DownloadsScreenState *screenState() const { return nivra::test::find<DownloadsScreenState>(window(), QStringLiteral("downloadsState")); }
    QQuickItem *screenItem() const { return nivra::test::find<QQuickItem>(window(), QStringLiteral("downloadsScreen")); }

    // The dev server and the app, past the onboarding; a test may stop here for its renderer.
    void startApp()
    {
        DownloadsScreenState::resetProcessStateForTests();
        nivra::test::SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<nivra::test::SignedInApp>(options);
        QVERIFY2(app->startApp(), qPrintable(app->failure()));
        QVERIFY(gate());
    }

    // Signed in as the demo user: the gate shows the shell.
    void signIn()
    {
        QVERIFY2(app->signIn(), qPrintable(app->failure()));
        QTRY_COMPARE(gate()->view(), AuthGateState::View::Shell);
    }

    void stopApp()
    {
        app.reset();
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
