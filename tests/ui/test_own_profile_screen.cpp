// The own profile's QML against the dev server, signed in as the demo user: the skeleton of a
// stalled first load, the header, the tiles and pills and where they lead, the three tabs, the pull
// that reloads, the request sheet from its tile, the tab kept by the shell, and pictures of each state.
#include "data/session/auth_provider.h"
#include "features/profile/presentation/profile_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Drives the profile page with real clicks and drags, then checks the result in the page's state
// object, in the routes pushed on the navigation provider and in the dev server's request counts.
// A new SignedInApp is started before each test function and dropped after it, so faults, logins
// and pushed routes don't leak between tests. A test first sets up the server or the login, then
// calls openScreen, checks the root, and acts through click. The page is a local of the test, so
// it is gone before cleanup drops the app it talks to.
class TestOwnProfileScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    // Reads through app, so it is valid only between init and cleanup.
    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }

    static ProfileScreenState *stateOf(const QmlScreen &screen)
    {
        // Looked up by property name on the QML root. The result is null when the root has no such
        // property or it holds another type.
        return screen.root()->property("profileState").value<ProfileScreenState *>();
    }
    // A failed check here marks the test as failed but returns from this helper only; the calling
    // test goes on to its next line.
    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    static void saveShot(const QmlScreen &screen, const QString &name)
    {
        // Pictures load asynchronously, so a grab before they settle would differ from run to run.
        QTRY_VERIFY_WITH_TIMEOUT(imagesSettled(screen.root()), 20000);
        // The tab bar's highlight has slid to its segment.
        if (QQuickItem *highlight = screen.find(QStringLiteral("tabHighlight")); highlight && highlight->isVisible())
            QTRY_COMPARE(highlight->property("shownAlignment").toReal(), highlight->property("alignment").toReal());
        // The picture is written, not compared with a reference: this fails only when it cannot be
        // saved.
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/profile"), name)));
    }
    // Timeouts in here only print a warning, and a page whose QML failed is still returned so that
    // its errors can be read. Callers must therefore check root() before using the page. Pass
    // waitLoaded as false when the profile request is held back, since the wait could then only
    // time out.
    std::unique_ptr<QmlScreen> openScreen(QSize size = {1280, 800}, bool waitLoaded = true)
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("ProfileScreen"), QVariantMap{}, size);
        if (!screen->root()) {
            qWarning() << screen->errors();
            return screen;
        }
        if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        ProfileScreenState *state = stateOf(*screen);
        // Being loaded is not enough: the reel count is an optional that may still be empty, so
        // the wait covers both.
        if (waitLoaded && !QTest::qWaitFor([state] { return state->loaded() && state->counts().reels.has_value(); }))
            qWarning() << "the profile did not load";
        return screen;
    }

private Q_SLOTS:
    // Runs once for the whole class, before the first init.
    void initTestCase() { initUiTests(); }

    void init()
    {
        // If the start fails, Qt Test skips the test function that was to follow and moves on to
        // the next.
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        nav()->setCurrentIndex(3);
    }
    void cleanup()
    {
        app.reset();
    }

    void skeletonWhileTheFirstLoadWaits()
    {
        // The fault has to be in place before the page is opened, or the first request would be
        // answered normally and the skeleton would give way to the content.
        devserver::Fault stall;
        stall.stall = true;
        server().setFault(QStringLiteral("get_profile"), stall);
        auto shown = openScreen({1280, 800}, false);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        // Once the request has reached the server the load is known to be under way, so the checks
        // below see a waiting page and not one that has yet to ask.
        QTRY_VERIFY(server().requestCount(QStringLiteral("get_profile")) >= 1);
        QVERIFY(shown->find("profileSkeleton")->isVisible());
        QVERIFY(!shown->find("profileList")->isVisible());
        QVERIFY(!shown->find("profileSettingsButton")->isVisible());
        saveShot(*shown, "skeleton.png");
    }

    void headerShowsTheProfile()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        ProfileScreenState *state = stateOf(*shown);
        QCOMPARE(state->displayName(), QStringLiteral("کاربر نمایشی"));
        QCOMPARE(state->usernameText(), QStringLiteral("@demo"));
        QVERIFY(state->verified());
        QVERIFY(shown->find("profileVerified")->isVisible());
        // Tab 1 is the one shown on opening, with no click made.
        QCOMPARE(state->tab(), 1);
        QVERIFY(shown->find("profileActivities")->isVisible());
        // The first count stands at the right.
        QVERIFY(shown->find("followersPill")->x() > shown->find("playlistsPill")->x());
        // Both x values are relative to the parent item; the larger one lies further right, as
        // right-to-left layout wants.
        QVERIFY(shown->find("usernameBox")->x() > shown->find("bioBox")->x());
        saveShot(*shown, "activities.png");

        // Copying the user name.
        click(*shown, find<QQuickItem>(shown->find("usernameBox"), QStringLiteral("infoIcon")));
        QTRY_COMPARE(AppToast::instance()->message(), QStringLiteral("کپی شد"));
    }

    // Tiles 3 and 5 are left out because they behave differently: tile 3 opens a sheet, and tile 5
    // passes an argument. Each has its own test below.
    void controlsLeadWhereTheySay_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("favourite actors") << "activityTile0" << "/favorite-actors" << QVariant();
        QTest::newRow("saved titles") << "activityTile1" << "/favorites" << QVariant();
        QTest::newRow("playlists tile") << "activityTile2" << "/create-playlist" << QVariant();
        QTest::newRow("manage reels") << "activityTile4" << "/manage-reels" << QVariant();
        QTest::newRow("comments") << "activityTile6" << "/user-comments" << QVariant();
        QTest::newRow("saved reels") << "activityTile7" << "/saved-reels" << QVariant();
        QTest::newRow("reels pill") << "reelsPill" << "/manage-reels" << QVariant();
        QTest::newRow("playlists pill") << "playlistsPill" << "/create-playlist" << QVariant();
        QTest::newRow("settings") << "profileSettingsButton" << "/settings" << QVariant();
        QTest::newRow("downloads") << "downloadButton" << "/downloads" << QVariant();
    }
    void controlsLeadWhereTheySay()
    {
        QFETCH(QString, control);
        QFETCH(QString, route);
        QFETCH(QVariant, argument);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        click(*shown, shown->find(control));
        QTRY_COMPARE(nav()->pushedRouteText(), route);
        // Compares only whether an argument was given, not its value. All rows hold an empty
        // QVariant, so this checks that the route was pushed without one.
        QCOMPARE(nav()->pushedArgument().isValid(), argument.isValid());
    }

    void ownPublicProfileTakesTheUserId()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        click(*shown, shown->find("activityTile5"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        QCOMPARE(nav()->pushedArgument().toLongLong(), app->fx().demoUserId());
    }

    void tabsShowTheirContent()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        ProfileScreenState *state = stateOf(*shown);

        click(*shown, shown->find("profileTab0"));
        QTRY_COMPARE(state->tab(), 0);
        // The tabs' contents are built in stages once the profile is in: the chosen one first.
        QTRY_VERIFY(shown->find("profileMediaGrid") && shown->find("profileMediaGrid")->isVisible());
        // A tab that isn't shown may have no item at all or a hidden one; either is accepted.
        QVERIFY(!shown->find("profileActivities") || !shown->find("profileActivities")->isVisible());
        QCOMPARE(state->cwStatus(), ProfileScreenState::CwStatus::Ready);
        QVERIFY(shown->find("cwTile0"));
        saveShot(*shown, "continue-watching.png");

        click(*shown, shown->find("profileTab2"));
        QTRY_COMPARE(state->tab(), 2);
        QCOMPARE(state->playlistCount(), 7);
        // Cards are numbered from 0, so with seven playlists card 6 is the last, and finding it
        // means the grid has been filled to its end.
        QTRY_VERIFY(shown->find("playlistCard6"));
        QVERIFY(shown->find("playlistsEmpty") && !shown->find("playlistsEmpty")->isVisible());
        saveShot(*shown, "playlists.png");
        // The first card stands at the right.
        QVERIFY(shown->find("playlistCard0")->x() > shown->find("playlistCard1")->x());
        click(*shown, shown->find("playlistCard0"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/single-playlist"));
        // The argument is the playlist's id; a missing or non-numeric one converts to 0 and fails
        // here.
        QVERIFY(nav()->pushedArgument().toLongLong() > 0);
    }

    // A reload that brings the same playlists and continue-watching rows keeps their cards: a
    // click landing on one as the reload ends still opens it.
    void reloadKeepsUnchangedCards()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        ProfileScreenState *state = stateOf(*shown);
        // The tabs not shown are built after the page's first frame.
        QTRY_VERIFY(shown->find("playlistCard0") && shown->find("cwTile0"));
        // A QPointer turns null when its item is destroyed, which is how the checks below notice a
        // card that was rebuilt. A plain pointer would be left dangling.
        QPointer<QQuickItem> card = shown->find("playlistCard0");
        QPointer<QQuickItem> tile = shown->find("cwTile0");
        QVERIFY(card && tile);
        // Blocks until the reload's coroutine has finished while still running the event loop, so
        // the server's replies can arrive.
        QCoro::waitFor(state->loadData(true, true));
        // Views dropped by a reset go on the next turns of the event loop.
        QVERIFY(waitFrames(shown->view(), 3));
        QVERIFY(card);
        QVERIFY(tile);
        // Being alive is not sufficient: the old card could linger beside a new one. The lookup by
        // name must return the very same item.
        QCOMPARE(shown->find("playlistCard0"), card.data());
        QCOMPARE(shown->find("cwTile0"), tile.data());
    }

    // A pull past the ring's distance reloads the profile once; a short one does not.
    void pullReloadsThePage_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("reloads");
        QTest::newRow("past the distance") << 400 << 1;
        QTest::newRow("short of it") << 60 << 0;
    }
    void pullReloadsThePage()
    {
        QFETCH(int, drag);
        QFETCH(int, reloads);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        ProfileScreenState *state = stateOf(*shown);
        QQuickItem *list = shown->find("profileList");
        QQuickItem *avatar = shown->find("profileAvatar");
        QVERIFY(list && avatar);
        QVERIFY(waitFrames(shown->view(), 2));
        // Opening the page has already requested the profile, so only the difference counts. If
        // opening made one request, a long pull brings the total to 2, and 2 - 1 gives the one
        // reload expected.
        const int before = server().requestCount(QStringLiteral("get_profile"));

        const QPoint start = avatar->mapToScene(QPointF(avatar->width() / 2, avatar->height() / 2)).toPoint();
        QTest::mousePress(shown->view(), Qt::LeftButton, {}, start);
        // Moves in steps of 10 pixels, as a hand would, so the list can recognise a drag: 60 gives
        // six moves and 400 gives forty.
        for (int y = 10; y <= drag; y += 10)
            QTest::mouseMove(shown->view(), start + QPoint(0, y));
        // The list must have taken over the drag before the button is released, otherwise the
        // gesture would end without a pull.
        QTRY_VERIFY(list->property("dragging").toBool());
        QTest::mouseRelease(shown->view(), Qt::LeftButton, {}, start + QPoint(0, drag));
        QTRY_VERIFY(!list->property("dragging").toBool());
        // The count is compared after the list has sprung back and any refresh has ended. Checked
        // earlier, the short pull could pass before a wrongly started reload had shown itself.
        QTRY_COMPARE_WITH_TIMEOUT(list->property("contentY").toReal(), 0.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->refreshing(), 15000);
        QCOMPARE(server().requestCount(QStringLiteral("get_profile")) - before, reloads);
    }

    void userWithoutPlaylists()
    {
        // The account is switched before the page is opened, so that its first load is already for
        // the second user.
        QCoro::waitFor(app->auth()->logout());
        QCoro::waitFor(app->auth()->login(QStringLiteral("reza_film"), QStringLiteral("nivra-sample-2024")));
        QVERIFY(app->auth()->signedIn());
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        click(*shown, shown->find("profileTab2"));
        QTRY_COMPARE(stateOf(*shown)->tab(), 2);
        QTRY_VERIFY(shown->find("playlistsEmpty") && shown->find("playlistsEmpty")->isVisible());
        // The empty notice replaces the grid; the two must not be visible together.
        QVERIFY(!shown->find("playlistGrid")->isVisible());
        // No bio: the grey line in its place.
        QCOMPARE(stateOf(*shown)->bio(), QString());
        saveShot(*shown, "playlists-empty.png");
        click(*shown, shown->find("createFirstPlaylist"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/create-playlist"));
        // Here the route gets true as its argument, while the playlists tile and pill push the
        // same route with none.
        QCOMPARE(nav()->pushedArgument(), QVariant(true));
    }

    void requestSheetOpensFromItsTile()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        click(*shown, shown->find("activityTile3"));
        // The click's effect may come a little later, so the sheet is awaited before its pointer
        // is taken; the opened property is then awaited separately, so the picture shows it fully
        // open.
        QTRY_VERIFY(findObject(shown->root(), QStringLiteral("profileRequestSheet")));
        QObject *sheet = findObject(shown->root(), QStringLiteral("profileRequestSheet"));
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(waitFrames(shown->view(), 2));
        saveShot(*shown, "request-sheet.png");
    }

    // The same page in a 900 by 600 window, smaller than the 1280 by 800 used elsewhere. The
    // layout itself is left to the saved pictures; the test checks that the tab still switches.
    void narrowWindow()
    {
        auto shown = openScreen({900, 600});
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        saveShot(*shown, "activities-900.png");
        click(*shown, shown->find("profileTab2"));
        QTRY_COMPARE(stateOf(*shown)->tab(), 2);
        saveShot(*shown, "playlists-900.png");
    }
};

// Supplies main, which creates the application object and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOwnProfileScreen)
#include "test_own_profile_screen.moc"
