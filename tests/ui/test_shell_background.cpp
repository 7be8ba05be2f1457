// What the shell draws under its tab pages: a window without a GPU shades every layer at each
// frame, hidden or not, so the shell's background is not drawn under a page that paints all of
// its area itself (the reels tab, which redraws at every video frame), nor over a window that is
// cleared to the same colour.
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "shell_world.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

class TestShellBackground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // Drawn only where something of it would show: not under the reels (black all over), and
    // not over a window cleared to its own colour (the app's window, on every tab); over a
    // window of another colour, under the home and back home again.
    void onlyWhereItShows_data()
    {
        QTest::addColumn<QColor>("windowColor");
        QTest::addColumn<bool>("drawnAtHome");
        QTest::newRow("window cleared to the background") << QColor(0xFF0A0A0AU) << false;
        QTest::newRow("window of another colour") << QColor(Qt::white) << true;
    }
    void onlyWhereItShows()
    {
        QFETCH(QColor, windowColor);
        QFETCH(bool, drawnAtHome);
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        screen.root()->window()->setColor(windowColor);
        auto *background = screen.find(QStringLiteral("shellBackground"));
        QVERIFY(background);
        NavigationProvider *nav = w.state->navigation();
        auto *page0 = screen.find(QStringLiteral("tabPage0"));
        QTRY_VERIFY(page0 && page0->isVisible());
        QTRY_COMPARE(background->isVisible(), drawnAtHome);

        nav->jumpToTab(2);
        auto *page2 = screen.find(QStringLiteral("tabPage2"));
        QTRY_VERIFY(page2 && page2->isVisible());
        QTRY_VERIFY(nivra::test::find(page2, QStringLiteral("reelsScreen")));
        QTRY_VERIFY(!background->isVisible());

        nav->jumpToTab(0);
        QTRY_VERIFY(page0->isVisible());
        QTRY_COMPARE(screen.root()->window()->color(), windowColor);
        QTRY_COMPARE(background->isVisible(), drawnAtHome);
    }

    // Under the reels the window is cleared to the page's black and the page draws no full-area
    // rectangle of its own (shaded again at every video frame without a GPU); back home the window
    // takes the app's background again.
    void reelsBlackIsTheWindowsClear()
    {
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QQuickWindow *window = screen.root()->window();
        QVERIFY(window);
        const QColor appBackground(0xFF0A0A0AU);
        NavigationProvider *nav = w.state->navigation();
        auto *page0 = screen.find(QStringLiteral("tabPage0"));
        QTRY_VERIFY(page0 && page0->isVisible());
        QTRY_COMPARE(window->color(), appBackground);

        nav->jumpToTab(2);
        auto *page2 = screen.find(QStringLiteral("tabPage2"));
        QTRY_VERIFY(page2 && page2->isVisible());
        QQuickItem *backdrop = nullptr;
        QTRY_VERIFY((backdrop = nivra::test::find(page2, QStringLiteral("reelsBackdrop"))) != nullptr);
        QTRY_COMPARE(window->color(), QColor(Qt::black));
        QTRY_VERIFY(!backdrop->isVisible());

        nav->jumpToTab(0);
        QTRY_VERIFY(page0->isVisible());
        QTRY_COMPARE(window->color(), appBackground);
    }

    // In the whole app the sign-in gate's own background is left out under the signed-in shell,
    // which draws its background or has the window cleared to its page's colour.
    void gateBackgroundNotUnderTheShell()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        SignedInApp app(options);
        QVERIFY2(app.start(), qPrintable(app.failure()));
        QTRY_COMPARE(app.gate()->view(), AuthGateState::View::Shell);
        auto *gateBackground = nivra::test::find(app.window()->contentItem(), QStringLiteral("gateBackground"));
        QVERIFY(gateBackground);
        QTRY_VERIFY(!gateBackground->isVisible());
        app.nav()->jumpToTab(2);
        QTRY_VERIFY_WITH_TIMEOUT(nivra::test::find(app.window()->contentItem(), QStringLiteral("reelsScreen")), 20000);
        QTRY_COMPARE(app.window()->color(), QColor(Qt::black));
        QVERIFY(!gateBackground->isVisible());
    }
};

QTEST_MAIN(TestShellBackground)
#include "test_shell_background.moc"
