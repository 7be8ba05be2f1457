// The settings page's QML against the dev server, signed in as the demo user: each row's
// route, the follow-requests row with its count and the hairlines of the groups, the privacy
// and sign-out popups driven by taps, the message bar of a refused save, and shots of the
// page at the desktop and the narrow width.
#include "data/session/auth_provider.h"
#include "features/settings/presentation/settings_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "api_answers.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// Counts the hairlines a user would see in one group. isVisible() on a QQuickItem also takes the
// ancestors into account, so the divider of a hidden row is left out and a group that is itself
// hidden gives 0. The account group, for example, gives 1 with two rows shown and 2 once the
// follow-requests row joins them.
int visibleDividers(QObject *group)
{
    int n = 0;
    const auto items = group->findChildren<QQuickItem *>();
    for (QQuickItem *item : items) {
        if (item->objectName() == QLatin1String("groupedRowDivider") && item->isVisible())
            ++n;
    }
    return n;
}

} // namespace

// Each test function, and each data row, runs against its own signed-in app, built in init() and
// dropped in cleanup(). A test first prepares the server (privacy, pending follows, faults), then
// opens the page, taps rows by object name and checks three places: the page's state object, the
// navigation and the server's request counts. What depends on an answer is polled with the QTRY
// macros, while what must happen within the tap is checked at once.
class TestSettingsScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    // The three accessors dereference app, so they may be used only between init() and cleanup().
    NavigationProvider *nav() const { return app->nav(); }
    AuthProvider *auth() const { return app->auth(); }
    devserver::DevServer &server() const { return app->server(); }

    static SettingsScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("settingsState").value<SettingsScreenState *>();
    }
    // Taps the item with this object name. The checks return from this helper, not from the test
    // that called it: a missing item marks the test as failed, but by default the caller's next
    // lines still run.
    static void click(const QmlScreen &screen, const QString &name)
    {
        QQuickItem *item = screen.find(name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY2(item->isVisible(), qPrintable(name));
        // A sheet is "opened" as soon as open() returns, before its rows are laid out; on a
        // loaded machine the press could otherwise land where both buttons still sit at x 0.
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    // A popup that is not found counts as not opened, so a negated check also passes for a name
    // that does not exist. The tests here therefore see the popup open before they wait for it to
    // close.
    static bool opened(const QmlScreen &screen, const QString &popup)
    {
        QObject *p = findObject(screen.root(), popup);
        return p && p->property("opened").toBool();
    }
    // Visible at all: opening, open or still closing.
    static bool popupVisible(const QmlScreen &screen, const QString &popup)
    {
        QObject *p = findObject(screen.root(), popup);
        return p && p->property("visible").toBool();
    }
    // The page, shown and past its first profile read.
    std::unique_ptr<QmlScreen> openScreen(QSize size = {1280, 800})
    {
        // The QVERIFY macros return without a value and cannot be used in a function that returns
        // one, so problems are only logged here and each caller checks root() itself.
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("SettingsScreen"), QVariantMap{}, size);
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        // Waits for exactly one profile request since the app started, so this helper fits one
        // page per test; a second page would raise the count to 2. The count tells that the server
        // was asked, so tests still poll for what the answer changes.
        if (!QTest::qWaitFor([this] { return server().requestCount(QStringLiteral("get_profile")) == 1; }))
            qWarning() << "the profile was not asked for";
        return screen;
    }
    // Writes to the server's data without a request, so an open page does not learn of it. Call it
    // before the page is opened, so that its first profile read brings the value.
    void setServerPrivate(bool isPrivate)
    {
        server().seed().setPrivate(app->fx().demoUserId(), isPrivate);
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // Puts the navigation where a user would have it: the settings route on top of tab 3. The
    // tests count from here, so depth 1 means that nothing more was pushed and depth 0 that
    // settings was left.
    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        nav()->setCurrentIndex(3);
        nav()->push(QStringLiteral("/settings"));
    }
    // The screens are locals of the test functions and are gone by now, so no page outlives the
    // app it works on.
    void cleanup()
    {
        app.reset();
    }

    // An empty route marks a row that must leave the navigation as it was.
    void rowsPushTheirRoutes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("route");
        QTest::newRow("edit profile") << QStringLiteral("rowEditProfile") << QStringLiteral("/edit-profile");
        QTest::newRow("follow requests") << QStringLiteral("rowFollowRequests") << QStringLiteral("/request");
        QTest::newRow("saved reels") << QStringLiteral("rowSavedReels") << QStringLiteral("/saved-reels");
        QTest::newRow("bale channel") << QStringLiteral("rowBale") << QString();
        QTest::newRow("telegram channel") << QStringLiteral("rowTelegram") << QString();
        QTest::newRow("report a problem") << QStringLiteral("rowReport") << QString();
    }
    void rowsPushTheirRoutes()
    {
        QFETCH(QString, row);
        QFETCH(QString, route);
        // The follow-requests row exists for the user only on a private profile, so every data row
        // runs with one.
        setServerPrivate(true);
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        // Waiting for the count of 2 means the profile and the requests have both been answered,
        // so the extra row has already appeared before the tap is aimed.
        QTRY_COMPARE(stateOf(screen)->requestCount(), 2);
        QTRY_VERIFY(screen.find(row)->isVisible());
        click(screen, row);
        if (route.isEmpty()) {
            QCOMPARE(nav()->depth(), 1);
            QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/settings"));
        } else {
            QCOMPARE(nav()->depth(), 2);
            QCOMPARE(nav()->pushedRouteText(), route);
        }
    }

    void reportShowsSoon()
    {
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        click(screen, QStringLiteral("rowReport"));
        QVERIFY(AppToast::instance()->active());
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Info);
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("به‌زودی"));
    }

    // The page shows its toast on the one of its screen context: a test's own toast hears it,
    // the app's does not.
    void reportShowsOnTheContextsToast()
    {
        // The serial is compared instead of active(), because a toast left by an earlier test
        // could still be showing; an unchanged serial means that this tap added none.
        const int appToasts = AppToast::instance()->serial();
        AppToast own(nullptr);
        ScreenContext context = ScreenContext::of(app->state());
        context.toast = &own;
        // The scope has to be in place before the page is created. Locals are destroyed in reverse
        // order, so the page goes first, then the scope, and the toast they point to last.
        const ScreenContextScope scope(context);
        auto shown = openScreen();
        QVERIFY(shown->root());
        click(*shown, QStringLiteral("rowReport"));
        QVERIFY(own.active());
        QCOMPARE(own.message(), QStringLiteral("به‌زودی"));
        QCOMPARE(AppToast::instance()->serial(), appToasts);
    }

    void backButtonPops()
    {
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        click(screen, QStringLiteral("settingsBack"));
        QCOMPARE(nav()->depth(), 0);
        QCOMPARE(nav()->currentIndex(), 3);
    }

    void requestRowAndHairlines()
    {
        setServerPrivate(true);
        // Built directly and not through openScreen(), whose waits run the event loop: the profile
        // could answer there, and the public look checked first would already be gone.
        QmlScreen screen(QStringLiteral("SettingsScreen"));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QQuickItem *account = screen.find(QStringLiteral("settingsGroupAccount"));
        // Public until the profile answers: two rows, one hairline.
        QVERIFY(!screen.find(QStringLiteral("rowFollowRequests"))->isVisible());
        QCOMPARE(visibleDividers(account), 1);
        QTRY_COMPARE(stateOf(screen)->requestCount(), 2);
        QTRY_COMPARE(visibleDividers(account), 2);
        QQuickItem *requests = screen.find(QStringLiteral("rowFollowRequests"));
        QVERIFY(requests->isVisible());
        QQuickItem *pill = find(requests, QStringLiteral("groupedRowCount"));
        QVERIFY(pill->isVisible());
        QCOMPARE(screen.find(QStringLiteral("rowPrivacy"))->property("value").toString(), QStringLiteral("پروفایل خصوصی"));
        QCOMPARE(visibleDividers(screen.find(QStringLiteral("settingsGroupReels"))), 2);
        QCOMPARE(visibleDividers(screen.find(QStringLiteral("settingsGroupSupport"))), 0);
        QCOMPARE(visibleDividers(screen.find(QStringLiteral("settingsGroupSignOut"))), 0);
        QVERIFY(!find(screen.find(QStringLiteral("rowLogout")), QStringLiteral("groupedRowChevron"))->isVisible());
    }

    void noRequestsShowNoPill()
    {
        setServerPrivate(true);
        server().seed().clearPendingFollows();
        // Created before the page, so that it is listening when the answer arrives.
        ApiAnswers answers(app->services()->api());
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        QTRY_VERIFY(screen.find(QStringLiteral("rowFollowRequests"))->isVisible());
        // A hidden pill proves nothing while the answer is still on its way, so the test waits for
        // the answer itself and not just for the request.
        QTRY_COMPARE(answers.count(QStringLiteral("get_follow_requests")), 1);
        QVERIFY(runQueuedCalls()); // the screen has dealt with the answer
        QCOMPARE(server().requestCount(QStringLiteral("get_follow_requests")), 1);
        QVERIFY(!find(screen.find(QStringLiteral("rowFollowRequests")), QStringLiteral("groupedRowCount"))->isVisible());
    }

    void privacyPopupByTaps()
    {
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        SettingsScreenState *state = stateOf(screen);
        click(screen, QStringLiteral("rowPrivacy"));
        QTRY_VERIFY(opened(screen, QStringLiteral("privacySheet")));
        QCOMPARE(screen.find(QStringLiteral("privacyPublic"))->property("selected").toBool(), true);
        click(screen, QStringLiteral("privacyPrivate"));
        // The tap changes only the choice inside the sheet. The follow-requests row stays hidden
        // until the save has been confirmed and answered.
        QVERIFY(state->chosenPrivate());
        QCOMPARE(screen.find(QStringLiteral("privacyPrivate"))->property("selected").toBool(), true);
        QVERIFY(!screen.find(QStringLiteral("rowFollowRequests"))->isVisible());
        click(screen, QStringLiteral("privacyConfirm"));
        QTRY_VERIFY(state->isPrivate());
        QTRY_VERIFY(!opened(screen, QStringLiteral("privacySheet")));
        QCOMPARE(server().requestCount(QStringLiteral("set_user_privacy")), 1);
        QTRY_VERIFY(screen.find(QStringLiteral("rowFollowRequests"))->isVisible());
        // Turning private makes the page fetch the pending requests without being reopened.
        QTRY_COMPARE(state->requestCount(), 2);
    }

    void refusedSaveShowsTheMessageBar()
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("تغییر حریم خصوصی ممکن نیست");
        server().setFault(QStringLiteral("set_user_privacy"), f);
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        click(screen, QStringLiteral("rowPrivacy"));
        QTRY_VERIFY(opened(screen, QStringLiteral("privacySheet")));
        click(screen, QStringLiteral("privacyPrivate"));
        // At once: a double click, whose second press also reaches the sign-out row beneath.
        click(screen, QStringLiteral("privacyConfirm"));
        QTRY_VERIFY(opened(screen, QStringLiteral("settingsSnackBar")));
        // The snack bar shows that the refusal has been handled, so a sign-out sheet opened by the
        // second press would be noticed here.
        QVERIFY(!opened(screen, QStringLiteral("logoutSheet")));
        QCOMPARE(screen.find(QStringLiteral("settingsSnackText"))->property("text").toString(),
                 QStringLiteral("تغییر حریم خصوصی ممکن نیست"));
        // After a refusal the sheet stays open for another try, but its choice falls back from
        // private to public, in step with the value on the row.
        QVERIFY(opened(screen, QStringLiteral("privacySheet")));
        QCOMPARE(screen.find(QStringLiteral("privacyPublic"))->property("selected").toBool(), true);
        QCOMPARE(screen.find(QStringLiteral("rowPrivacy"))->property("value").toString(), QStringLiteral("پروفایل عمومی"));
        QTest::qWait(250);
        // QImage::save() does not create missing folders. The picture is for people to look at;
        // only the saving is checked.
        QDir().mkpath(QStringLiteral(NIVRA_SHOTS_DIR));
        QVERIFY(screen.grab().save(QStringLiteral(NIVRA_SHOTS_DIR "/settings-refused.png")));
    }

    void signOutPopup()
    {
        auto shown = openScreen();
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        click(screen, QStringLiteral("rowLogout"));
        QTRY_VERIFY(opened(screen, QStringLiteral("logoutSheet")));
        click(screen, QStringLiteral("logoutCancel"));
        QTRY_VERIFY(!opened(screen, QStringLiteral("logoutSheet")));
        QVERIFY(auth()->signedIn());
        // Cancelling must not reach the server, and the zero here also makes the later count of 1
        // belong to the confirmed sign-out alone.
        QCOMPARE(server().requestCount(QStringLiteral("logout")), 0);

        // The cancelled sheet covers the page until its exit has run (longer on a loaded
        // machine): a press before then lands on the sheet, not on the row.
        QTRY_VERIFY(!popupVisible(screen, QStringLiteral("logoutSheet")));
        click(screen, QStringLiteral("rowLogout"));
        QTRY_VERIFY(opened(screen, QStringLiteral("logoutSheet")));
        click(screen, QStringLiteral("logoutConfirm"));
        QTRY_VERIFY(!auth()->signedIn());
        // Checked without waiting: the navigation is already cleared when signedIn() turns false.
        // It ends on tab 0, not on tab 3 where init() began.
        QCOMPARE(nav()->depth(), 0);
        QCOMPARE(nav()->currentIndex(), 0);
        // The server hears of it behind the local sign-out.
        QTRY_COMPARE(server().requestCount(QStringLiteral("logout")), 1);
    }

    // A row name is tapped before the shot to open its popup; an empty one takes the page as it
    // is.
    void shots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("row");
        QTest::newRow("desktop") << QSize(1280, 800) << QStringLiteral("settings.png") << QString();
        QTest::newRow("narrow") << QSize(420, 880) << QStringLiteral("settings-narrow.png") << QString();
        QTest::newRow("privacy popup") << QSize(1280, 800) << QStringLiteral("settings-privacy.png") << QStringLiteral("rowPrivacy");
        QTest::newRow("sign-out popup") << QSize(420, 880) << QStringLiteral("settings-logout.png") << QStringLiteral("rowLogout");
    }
    void shots()
    {
        QFETCH(QSize, size);
        QFETCH(QString, file);
        QFETCH(QString, row);
        setServerPrivate(true);
        auto shown = openScreen(size);
        QVERIFY(shown->root());
        const QmlScreen &screen = *shown;
        // With the requests counted and the avatar visible, the shot does not catch a half-loaded
        // page.
        QTRY_COMPARE(stateOf(screen)->requestCount(), 2);
        QTRY_VERIFY(screen.find(QStringLiteral("settingsAvatarImage"))->isVisible());
        if (!row.isEmpty())
            click(screen, row);
        QTest::qWait(100);
        const QImage image = screen.grab();
        // Confirms that the window really took the requested size, without which the narrow shots
        // would not show the narrow layout.
        QCOMPARE(image.size(), size);
        QDir().mkpath(QStringLiteral(NIVRA_SHOTS_DIR));
        QVERIFY(image.save(QStringLiteral(NIVRA_SHOTS_DIR "/") + file));
    }
};

// Runs the private slots in the order they are declared, with init() and cleanup() around each
// data row.
QTEST_MAIN(TestSettingsScreen)
#include "test_settings_screen.moc"
