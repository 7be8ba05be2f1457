// Sign-out as a person does it in the running app (profile tab, settings, the sign-out row, the
// confirmation), timed from the click on the confirmation to the login screen: the page shows
// that it works at once, and the login screen comes within a second whatever the server's
// sign-out does, answering or never answering.
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "journey_support.h"
#include "signed_in_app.h"

#include <QElapsedTimer>
#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

namespace {

// From the click to the login screen, on a loaded machine included.
constexpr qint64 kBudgetMs = 1000;

} // namespace

class TestSignOutTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void loginScreenWithinASecond_data()
    {
        QTest::addColumn<bool>("serverStalls");
        QTest::newRow("server answers") << false;
        QTest::newRow("server never answers") << true;
    }
    void loginScreenWithinASecond()
    {
        QFETCH(bool, serverStalls);
        SignedInApp::Options options;
        options.skipOnboarding = true;
        SignedInApp app(options);
        QVERIFY2(app.start(), qPrintable(app.failure()));
        if (serverStalls) {
            devserver::Fault stall;
            stall.stall = true;
            app.server().setFault(QStringLiteral("logout"), stall);
        }
        QQuickWindow *w = app.window();
        AuthGateState *gate = app.gate();
        QVERIFY(gate);
        QTRY_COMPARE_WITH_TIMEOUT(gate->view(), AuthGateState::View::Shell, kStepTimeoutMs);

        QQuickItem *profileTab = waitShown(w, QStringLiteral("topNavItem3"));
        QVERIFY(profileTab);
        click(w, profileTab);
        QQuickItem *settingsButton = waitShown(w, QStringLiteral("profileSettingsButton"));
        QVERIFY(settingsButton);
        click(w, settingsButton);
        QQuickItem *list = waitShown(w, QStringLiteral("settingsList"));
        QVERIFY(list);
        QQuickItem *row = itemsNamed(list, QStringLiteral("rowLogout")).value(0);
        QVERIFY(row);
        QVERIFY(scrollIntoView(w, list, row));
        click(w, row);
        QQuickItem *confirm = waitShown(w, QStringLiteral("logoutConfirm"));
        QVERIFY(confirm);
        QObject *sheet = findObject(w, QStringLiteral("logoutSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());

        // The page says the sign-out is under way at once: in the tap itself, before the
        // sign-out has done anything (the click may well run the whole sign-out, so what is
        // checked is the order of the two).
        QQuickItem *busy = find(w, QStringLiteral("signOutBusy"));
        QVERIFY(busy);
        QVERIFY(!busy->isVisible());
        bool busyShown = false;
        bool busyBeforeSignOut = false;
        connect(busy, &QQuickItem::visibleChanged, this, [&busyShown, busy] { busyShown = busyShown || busy->isVisible(); });
        connect(app.auth(), &AuthProvider::signedOut, this, [&] { busyBeforeSignOut = busyShown; });

        // The button goes down, then the time runs from its release: the tap that confirms.
        const QPoint at = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2)).toPoint();
        QTest::mouseMove(w, at);
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QElapsedTimer sinceClick;
        sinceClick.start();
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
        QVERIFY(busyShown);

        QTRY_VERIFY_WITH_TIMEOUT(gate->view() == AuthGateState::View::Login && shown(w, QStringLiteral("loginPage")),
                                 kStepTimeoutMs);
        const qint64 took = sinceClick.elapsed();
        qInfo("sign-out: login screen %lld ms after the click", took);
        QVERIFY2(took < kBudgetMs, qPrintable(QStringLiteral("the login screen came %1 ms after the click").arg(took)));
        QVERIFY(!app.auth()->signedIn());
        QVERIFY(busyBeforeSignOut);
        // The server was asked all the same (and, stalled, is left to its time limit).
        QTRY_COMPARE(app.server().requestCount(QStringLiteral("logout")), 1);
    }
};

QTEST_MAIN(TestSignOutTime)
#include "test_sign_out_time.moc"
