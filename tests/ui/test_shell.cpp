// The signed-in shell: tab choice and sweep, layout breakpoint, bar visibility, ticker gate,
// the unread-notification poll against the dev server, Escape through the real key path, and
// sign-out clearing the navigation.
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "services/watch_party_provider.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/main_app_state.h"
#include "services/app_services.h"
#include "fake_clock.h"
#include "shell_world.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>

using namespace nivra::test;

namespace {

QStringList g_pollErrors;
void captureShellLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("Notification poll error")))
        g_pollErrors.append(message);
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void tappingTheSelectedTabDoesNothing()
    {
        NavigationProvider nav;
        FakeClock clock;
        MainAppState shell({&nav, nullptr, nullptr, nullptr, &clock});
        shell.start();
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        QSignalSpy sweep(&shell, &MainAppState::sweepStarted);
        shell.chooseTab(0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(sweep.count(), 0);
        QVERIFY(!shell.sweeping());

        shell.chooseTab(2); // nothing pushed: at once, with a sweep of 280 ms
        QCOMPARE(nav.currentIndex(), 2);
        QCOMPARE(shell.shownIndex(), 2);
        QVERIFY(shell.sweeping());
        clock.advance(279);
        QVERIFY(shell.sweeping());
        clock.advance(1);
        QVERIFY(!shell.sweeping());
    }

    void tabChoicePopsOneRouteThenJumps()
    {
        NavigationProvider nav;
        FakeClock clock;
        MainAppState shell({&nav, nullptr, nullptr, nullptr, &clock});
        shell.start();
        nav.push(QStringLiteral("/movie"));
        nav.push(QStringLiteral("/actor"), 4);
        shell.chooseTab(3);
        QCOMPARE(nav.routeStack(), QStringList{"/movie"});
        QCOMPARE(nav.currentIndex(), 0);
        clock.advance(319);
        QCOMPARE(nav.currentIndex(), 0);
        clock.advance(1);
        QCOMPARE(nav.currentIndex(), 3);
        QCOMPARE(nav.routeStack(), QStringList{"/movie"}); // still covers the tabs
        QCOMPARE(shell.shownIndex(), 3);
    }

    void delayedJumpOutlivesTheShell()
    {
        NavigationProvider nav;
        FakeClock clock;
        auto shell = std::make_unique<MainAppState>(MainAppState::Dependencies{&nav, nullptr, nullptr, nullptr, &clock});
        shell->start();
        nav.push(QStringLiteral("/movie"));
        shell->chooseTab(4);
        shell.reset();
        clock.advance(320);
        QCOMPARE(nav.currentIndex(), 4);
    }

    void layoutBreakpoint_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("800") << 800.0 << true;
        QTest::newRow("799.9") << 799.9 << false;
        QTest::newRow("1280") << 1280.0 << true;
        QTest::newRow("700") << 700.0 << false;
    }

    void layoutBreakpoint()
    {
        QFETCH(qreal, width);
        QFETCH(bool, desktop);
        NavigationProvider nav;
        MainAppState shell({&nav, nullptr, nullptr, nullptr, nullptr});
        shell.setWindowWidth(width);
        QCOMPARE(shell.desktopLayout(), desktop);
        QCOMPARE(shell.topBarVisible(), desktop);
        QCOMPARE(shell.bottomBarVisible(), !desktop);
    }

    void barVisibility()
    {
        NavigationProvider nav;
        WatchPartyProvider party;
        FakeClock clock;
        MainAppState shell({&nav, nullptr, &party, nullptr, &clock});
        shell.start();
        QSignalSpy changed(&shell, &MainAppState::shellChanged);

        shell.setWindowWidth(1280);
        nav.push(QStringLiteral("/nope"));
        QVERIFY(!shell.topBarVisible()); // desktop: any pushed route hides it
        QVERIFY(!shell.tickersEnabled());

        shell.setWindowWidth(700);
        QVERIFY(shell.bottomBarVisible()); // narrow: an unknown route keeps it
        nav.push(QStringLiteral("/filtered-movies"), 3);
        QVERIFY(!shell.bottomBarVisible()); // a known route, even as an empty box, hides it
        nav.push(QStringLiteral("/movie"));
        QVERIFY(!shell.bottomBarVisible());
        QVERIFY(nav.pop());
        QVERIFY(nav.pop());
        QVERIFY(shell.bottomBarVisible());

        QVERIFY(nav.pop());
        QVERIFY(shell.tickersEnabled());
        const int before = changed.count();
        party.setInRoomForTests(true);
        QVERIFY(changed.count() > before); // the shell follows the room state
        QVERIFY(!shell.bottomBarVisible());
        shell.setWindowWidth(1280);
        QVERIFY(!shell.topBarVisible());
        party.setInRoomForTests(false);
        QVERIFY(shell.topBarVisible());
    }

    void narrowSlotsReadRightToLeftTabs()
    {
        NavigationProvider nav;
        MainAppState shell({&nav, nullptr, nullptr, nullptr, nullptr});
        QCOMPARE(shell.narrowSlotTabs(), (QVariantList{3, 2, 1, 0}));
        const QVariantList items = shell.navItems();
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("خانه"));
        QCOMPARE(items[4].toMap().value(QStringLiteral("glyph")).toInt(), 0xF015);
        QCOMPARE(items[1].toMap().value(QStringLiteral("asset")).toString(), QStringLiteral("qrc:/lib/icon/together.svg"));
    }

    void pollAtStartAndEvery120Seconds()
    {
        ShellWorld w(true);
        QVERIFY(w.state->auth()->signedIn());
        const qint64 user = *w.state->auth()->userId();
        w.fx.server().seed().setNotificationsRead(user, false);
        const int unread = w.fx.server().seed().unreadNotifications(user);
        QVERIFY(unread > 0);
        w.state->auth()->setUnreadNotifications(0);

        MainAppState shell(w.deps());
        shell.start();
        QTRY_COMPARE(w.polls(), 1);
        QTRY_COMPARE(w.state->auth()->unreadNotifications(), unread);
        QCOMPARE(w.fx.server().requestsFor(kUnreadCountAction).constFirst().queryValue(QStringLiteral("user_id")),
                 QString::number(user));

        // Each answer differs from the one before, so the test knows it has arrived before it
        // moves the clock (moving it past a request still in flight would time that one out).
        auto setAllRead = [&](bool read) {
            w.fx.server().seed().setNotificationsRead(user, read);
        };
        setAllRead(true);
        w.clock.advance(119999);
        QCOMPARE(w.polls(), 1);
        w.clock.advance(1);
        QTRY_COMPARE(w.polls(), 2);
        QTRY_COMPARE(w.state->auth()->unreadNotifications(), 0);
        setAllRead(false);
        w.clock.advance(120000);
        QTRY_COMPARE(w.polls(), 3);
        QTRY_COMPARE(w.state->auth()->unreadNotifications(), unread);

        // A failure is only logged; the count keeps its value and the next tick asks again.
        devserver::Fault fault;
        fault.answer = devserver::Fault::Answer::ErrorEnvelope;
        fault.times = 1;
        w.fx.server().setFault(kUnreadCountAction, fault);
        g_pollErrors.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureShellLog);
        w.clock.advance(120000);
        QTRY_COMPARE(g_pollErrors.size(), 1);
        qInstallMessageHandler(previous);
        QCOMPARE(g_pollErrors.constFirst(), QStringLiteral("Notification poll error: ApiException: خطای آزمایشی سرور"));
        QCOMPARE(w.polls(), 4);
        QCOMPARE(w.state->auth()->unreadNotifications(), unread);

        shell.stop();
        w.clock.advance(240000);
        QCOMPARE(w.polls(), 4);
        QCOMPARE(w.clock.activeTimers(), 0);
    }

    void noPollWithoutAUser()
    {
        ShellWorld w(false);
        QVERIFY(!w.state->auth()->signedIn());
        MainAppState shell(w.deps());
        shell.start();
        w.clock.advance(360000);
        QCoreApplication::processEvents();
        QCOMPARE(w.polls(), 0);
    }

    void countAfterDisposalIsDropped()
    {
        ShellWorld w(true);
        w.state->auth()->setUnreadNotifications(99);
        auto shell = std::make_unique<MainAppState>(w.deps());
        auto task = shell->fetchUnreadNotifications();
        shell.reset();
        await(std::move(task));
        QCOMPARE(w.polls(), 1);
        QCOMPARE(w.state->auth()->unreadNotifications(), 99);
    }

    void signOutClearsNavigation()
    {
        ShellWorld w(true);
        NavigationProvider *nav = w.state->navigation();
        nav->push(QStringLiteral("/movie"));
        nav->push(QStringLiteral("/actor"));
        QVERIFY(nav->pop());
        nav->jumpToTab(3);
        await(w.state->auth()->logout());
        QVERIFY(!nav->canPop());
        QVERIFY(!nav->canForward());
        QCOMPARE(nav->currentIndex(), 0);
    }

    // The watch party knows the signed-in user before any of its screens shows (an app link
    // may open a room first), forgets it at sign-out, and its failures reach the app's toast.
    void watchPartyFollowsTheUserAndToasts()
    {
        ShellWorld w(true);
        WatchPartyProvider *party = w.state->watchParty();
        QCOMPARE(party->currentUserId(), w.fx.demoUserId());
        Q_EMIT party->errorToast(QStringLiteral(u"پیام ارسال نشد"));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral(u"پیام ارسال نشد"));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        AppToast::instance()->dismiss();
        await(w.state->auth()->logout());
        QCOMPARE(party->currentUserId(), std::nullopt);
    }

    // ---- The QML shell ----

    // The bars float over the page: a tap on a tab, or on the bar between its tabs, reaches
    // the bar alone and never the cards lying under it (a title opened behind the chosen tab).
    void barsKeepTheirPresses()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
        QQmlComponent c(view.engine());
        c.setData(R"(import QtQuick
import Nivra
Item {
    id: page
    width: 1280; height: 800
    property int tapsBelow: 0
    property var chosen: []
    readonly property var tabs: [0, 1, 2, 3, 4].map(i => ({ tab: i, label: "تب " + i, glyph: 0xF015, asset: "" }))
    TapHandler { onTapped: ++page.tapsBelow }
    ShellTopNav { objectName: "top"; width: page.width; items: page.tabs; onChosen: (t) => page.chosen = page.chosen.concat([t]) }
    ShellBottomNav { objectName: "bottom"; y: 700; width: 420; items: page.tabs; onChosen: (t) => page.chosen = page.chosen.concat([t]) }
}
)", QUrl(QStringLiteral("qrc:/tests/Bars.qml")));
        auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        QVERIFY2(root, qPrintable(c.errorString()));
        root->setParentItem(view.contentItem());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto tapAt = [&view](QQuickItem *item, QPointF at) {
            QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        };
        QQuickItem *tab = find(root, QStringLiteral("topNavItem4"));
        QQuickItem *pill = find(root, QStringLiteral("topNavPill"));
        QQuickItem *slots = find(root, QStringLiteral("bottomNavSlots"));
        QVERIFY(tab && pill && slots);
        tapAt(tab, QPointF(tab->width() / 2, tab->height() / 2));
        QCOMPARE(root->property("chosen").toList(), QVariantList{4});
        tapAt(pill, QPointF(3, pill->height() / 2)); // the pill's own edge, beside the first tab
        tapAt(slots, QPointF(slots->width() / 8, slots->height() / 2));
        QCOMPARE(root->property("chosen").toList().size(), 2);
        QCOMPARE(root->property("tapsBelow").toInt(), 0);
        // The page itself still takes the taps that miss the bars.
        tapAt(root, QPointF(640, 400));
        QCOMPARE(root->property("tapsBelow").toInt(), 1);
        delete root;
    }

    void shellViewBarsTabsAndTickers()
    {
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *shellState = screen.find<MainAppState>(QStringLiteral("mainAppState"));
        QVERIFY(shellState);
        NavigationProvider *nav = w.state->navigation();
        QCOMPARE(shellState->navigation(), nav);
        QVERIFY(shellState->started());

        auto *top = screen.find(QStringLiteral("topNav"));
        auto *bottom = screen.find(QStringLiteral("bottomNav"));
        QVERIFY(top && bottom);
        QVERIFY(top->isVisible());
        QVERIFY(!bottom->isVisible());
        auto *page0 = screen.find(QStringLiteral("tabPage0"));
        QVERIFY(page0 && page0->isVisible());

        // A tap on the profile item changes the tab at once.
        auto *profileItem = screen.find(QStringLiteral("topNavItem3"));
        QVERIFY(profileItem);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {},
                          profileItem->mapToScene(QPointF(profileItem->width() / 2, profileItem->height() / 2)).toPoint());
        QTRY_COMPARE(nav->currentIndex(), 3);
        auto *page3 = screen.find(QStringLiteral("tabPage3"));
        QTRY_VERIFY(page3->isVisible());
        QVERIFY(!page0->isVisible());
        QVERIFY(nivra::test::find(page3, QStringLiteral("profileScreen")));
        // The reels tab's animations follow the shell's tickers.
        nav->jumpToTab(2);
        auto *page2 = screen.find(QStringLiteral("tabPage2"));
        QTRY_VERIFY(page2 && page2->isVisible());
        auto *placeholder = nivra::test::find(page2, QStringLiteral("reelsScreen"));
        QVERIFY(placeholder);
        QVERIFY(placeholder->property("tickersEnabled").toBool());

        // A pushed route covers the tabs, hides the desktop bar and stops the tab animations.
        nav->push(QStringLiteral("/actor"), 5);
        QVERIFY(!top->isVisible());
        QVERIFY(!placeholder->property("tickersEnabled").toBool());
        // The overlay takes the new stack on the next turn of the event loop.
        QQuickItem *routePage = nullptr;
        QTRY_VERIFY((routePage = screen.find(QStringLiteral("actorPage"))));
        QCOMPARE(routePage->property("actorId").toInt(), 5);
        QVERIFY(nav->pop());
        QVERIFY(placeholder->property("tickersEnabled").toBool());

        // Narrow: the bottom bar, with an unknown route still showing it.
        screen.root()->setWidth(700);
        QVERIFY(!top->isVisible());
        QVERIFY(bottom->isVisible());
        nav->push(QStringLiteral("/nope"));
        QVERIFY(bottom->isVisible());
        nav->push(QStringLiteral("/movie"));
        QVERIFY(!bottom->isVisible());
        nav->reset();
        QVERIFY(bottom->isVisible());

        // Slot 0 (leftmost) is the profile tab, slot 3 home.
        auto *slot0 = screen.find(QStringLiteral("bottomNavSlot0"));
        auto *slot3 = screen.find(QStringLiteral("bottomNavSlot3"));
        QVERIFY(slot0 && slot3);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {},
                          slot0->mapToScene(QPointF(slot0->width() / 2, slot0->height() / 2)).toPoint());
        QTRY_COMPARE(nav->currentIndex(), 3);
        auto *fab = screen.find(QStringLiteral("searchFab"));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, fab->mapToScene(QPointF(28, 28)).toPoint());
        QTRY_COMPARE(nav->currentIndex(), 4);
        QVERIFY(slot3->mapToScene(QPointF(0, 0)).x() > slot0->mapToScene(QPointF(0, 0)).x());
    }

    // The profile tab carries the settings button: top left, and a click pushes the settings
    // screen (the way to sign out).
    void profileSettingsButtonPushesSettings()
    {
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        NavigationProvider *nav = w.state->navigation();
        nav->jumpToTab(3);
        auto *page3 = screen.find(QStringLiteral("tabPage3"));
        QTRY_VERIFY(page3 && page3->isVisible());
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = nivra::test::find(page3, QStringLiteral("profileSettingsButton"))));
        // It shows once the first load has ended (the skeleton has none).
        QTRY_VERIFY(button->isVisible());
        const QPointF topLeft = button->mapToScene(QPointF(0, 0));
        QCOMPARE(topLeft.x(), 40.0); // the page margin at 1280 px
        QCOMPARE(topLeft.y(), 22.0);

        QTest::mouseClick(screen.view(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QTRY_COMPARE(nav->routeStack(), QStringList{QStringLiteral("/settings")});

        // Other tabs' stand-ins have no such button.
        nav->reset();
        nav->jumpToTab(1);
        auto *page1 = screen.find(QStringLiteral("tabPage1"));
        QTRY_VERIFY(page1 && page1->isVisible());
        auto *other = nivra::test::find(page1, QStringLiteral("profileSettingsButton"));
        QVERIFY(!other || !other->isVisible());
    }

    // The people the user marked are one click from the actor directory: the heart pill in its
    // header, labelled with the favourites screen's name on a wide bar and a bare heart on a
    // narrow one; back returns to the directory.
    void directoryHeaderOpensFavouriteActors()
    {
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        NavigationProvider *nav = w.state->navigation();
        nav->push(QStringLiteral("/all-actors"));
        QQuickItem *directory = nullptr;
        QTRY_VERIFY((directory = screen.find(QStringLiteral("allActorsScreen"))));
        QQuickItem *link = nullptr;
        QTRY_VERIFY((link = nivra::test::find(directory, QStringLiteral("favoriteActorsButton"))));
        QVERIFY(link->isVisible());
        QCOMPARE(link->property("label").toString(), QStringLiteral("عوامل مورد علاقه"));
        QVERIFY(!link->property("compact").toBool());
        // In the bar's left corner, clear of the centred title, once the page has slid in.
        QTRY_COMPARE(link->mapToScene(QPointF(0, 0)), QPointF(16, 8));

        QTest::mouseClick(screen.view(), Qt::LeftButton, {},
                          link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
        QTRY_COMPARE(nav->routeStack(), (QStringList{QStringLiteral("/all-actors"), QStringLiteral("/favorite-actors")}));
        QQuickItem *favourites = nullptr;
        QTRY_VERIFY((favourites = screen.find(QStringLiteral("favoriteActorsScreen"))));
        QTRY_VERIFY(favourites->isVisible());
        QPointer<QQuickItem> leaving = favourites;
        QVERIFY(nav->pop());
        QTRY_COMPARE(nav->routeStack(), QStringList{QStringLiteral("/all-actors")});
        // The popped screen takes no click while it slides out: wait until it has gone.
        QTRY_VERIFY(!leaving || !leaving->isVisible());

        // Narrow: the heart alone, still one click away.
        screen.root()->setWidth(420);
        QTRY_VERIFY(link->property("compact").toBool());
        QCOMPARE(link->width(), 40.0);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {},
                          link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
        QTRY_COMPARE(nav->routeStack(), (QStringList{QStringLiteral("/all-actors"), QStringLiteral("/favorite-actors")}));
    }

    void escapeThroughTheKeyboardClosesTheSheetFirst()
    {
        ShellWorld w(true);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        NavigationProvider *nav = w.state->navigation();
        nav->push(QStringLiteral("/movie"));

        QQmlComponent c(screen.view()->engine());
        c.setData("import QtQuick\nimport Nivra\nItem { property alias sheet: s\n"
                  "  PremiumSheet { id: s; Item { width: 100; height: 120 } } }",
                  QUrl());
        auto *holder = qobject_cast<QQuickItem *>(c.beginCreate(screen.view()->rootContext()));
        QVERIFY2(holder, qPrintable(c.errorString()));
        holder->setParentItem(screen.root());
        c.completeCreate();
        auto *sheet = holder->property("sheet").value<QObject *>();
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "openSheet", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(RootNavigator::instance()->hasPopupOnTop());

        screen.view()->requestActivate();
        QTest::keyClick(screen.view(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(nav->depth(), 1); // only the sheet
        QVERIFY(!RootNavigator::instance()->canPop());

        QTest::keyClick(screen.view(), Qt::Key_Escape);
        QCOMPARE(nav->depth(), 0);

        // With the player on top, Escape is the player's.
        nav->push(QStringLiteral("/player"), QVariantMap());
        QTest::keyClick(screen.view(), Qt::Key_Escape);
        QCOMPARE(nav->depth(), 1);
        delete holder;
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
