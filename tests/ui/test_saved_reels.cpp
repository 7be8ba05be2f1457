// The saved reels screen against the dev server, signed in as the demo user: the cache first,
// the answers it reads, the cells, the sign-out, and the way a new user reaches it and the
// viewer by clicking.
#include "data/stores/screen_cache.h"
#include "features/reels/presentation/reel_viewer_state.h"
#include "features/reels/presentation/saved_reels_screen_state.h"
#include "presentation/media/media_engine.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/root_screens.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// QtTest runs init() before and cleanup() after each test function and each data row, so every
// case starts with a newly built app. The tests that call open() show the screen alone and read
// its state object; clickThrough() drives the app's own window instead.
class TestSavedReels : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    // Declared after app, so member destruction also takes it down first: its context is built
    // from the app's state and must not outlive it.
    std::unique_ptr<ScreenContextScope> scope;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }

    // The cast gives null when the property holds another type, and the QML root itself must have
    // loaded. Use the pointer only while its QmlScreen is alive.
    static SavedReelsScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("screenState").value<SavedReelsScreenState *>();
    }
    // Problems are only printed here, since QVERIFY returns without a value and cannot stand in a
    // function that returns one. The screen sends its first request by itself, so faults and
    // replaced answers have to be set before this call.
    std::unique_ptr<QmlScreen> open()
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("SavedReelsScreen"), QVariantMap(), QSize(1280, 800));
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the screen was not shown";
        return screen;
    }
    // Takes any JSON value as the answer's data, so a test can also send something that is not a
    // list.
    void answerSaved(const QJsonValue &data)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ReplaceData;
        f.dataReplacement = data;
        server().setFault(QStringLiteral("get_saved_reels"), f);
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        ScreenContext ctx = ScreenContext::of(app->state());
        ctx.createEngine = [] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 12000;
            return e;
        };
        // A screen takes its context when it is made, so the scope with the fake engines has to be
        // in place before a test calls open().
        scope = std::make_unique<ScreenContextScope>(ctx);
        server().clearRequestLog();
    }
    void cleanup()
    {
        scope.reset();
        app.reset();
    }

    // A second opening shows the cached list at once, without the skeleton, and then the fresh
    // one; after a sign-out the next screen starts empty.
    void cachedThenFresh()
    {
        int first = 0;
        {
            auto screen = open();
            SavedReelsScreenState *s = stateOf(*screen);
            QCOMPARE(s->viewMode(), QStringLiteral("loading"));
            QTRY_COMPARE(s->viewMode(), QStringLiteral("grid"));
            first = s->count();
            QVERIFY(first > 0);
        }
        // Goes straight into the server's data, past the app, so the cached list stays one reel
        // behind the server.
        const qint64 posted = server().seed().addReel({2, 0, QStringLiteral("تازه ذخیره‌شده"), {}, {}, true});
        server().seed().saveReel(1, posted);
        {
            auto again = open();
            SavedReelsScreenState *s = stateOf(*again);
            // Read without waiting: with, say, 5 reels cached and 6 on the server, a count of 5
            // can only be the cached list, and the waiting compare below then sees the fresh 6.
            QCOMPARE(s->viewMode(), QStringLiteral("grid"));
            QCOMPARE(s->count(), first);
            QVERIFY(!again->find(QStringLiteral("savedReelsSkeleton"))->isVisible());
            QTRY_COMPARE(s->count(), first + 1);
        }
        // Takes the place of a full sign-out: the user caches are emptied but the app stays signed
        // in, so the cache key checked below still ends in /1.
        app->services()->stores()->clearUserCaches();
        auto afterSignOut = open();
        QCOMPARE(stateOf(*afterSignOut)->viewMode(), QStringLiteral("loading"));
        // Another user's screen never reads the demo user's entry either.
        QVERIFY(stateOf(*afterSignOut)->cacheKey().endsWith(QStringLiteral("/1")));
    }

    // What the screen makes of the server's answers.
    void answers_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("countText");
        // Expected view counts of the first cells. The list may be shorter than the answer: cells
        // beyond it are not compared, and an empty list skips the check.
        QTest::addColumn<QStringList>("views");
        QJsonArray twelve;
        // Ids run from 500 to 511 and view counts from 0 to 11. The picture number cycles through
        // 1 to 5: i = 4 gives 5, i = 5 gives 1 again.
        for (int i = 0; i < 12; ++i)
            twelve.append(QJsonObject{{"id", 500 + i}, {"thumbnail", QStringLiteral("/images/reel/%1.jpg").arg(1 + i % 5)}, {"views_count", i}});
        // An object where a list is expected counts as no saved reels: the screen goes to its
        // empty view with a count of zero, not to the error view.
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{"reels", 3}}) << QStringLiteral("empty") << QStringLiteral("۰ ریلز ذخیره‌شده") << QStringList();
        QTest::newRow("twelve") << QJsonValue(twelve) << QStringLiteral("grid") << QStringLiteral("۱۲ ریلز ذخیره‌شده")
                                << QStringList{QStringLiteral("۰"), QStringLiteral("۱"), QStringLiteral("۲")};
        // The number may come under views_count or views, as text or as a number: "1250" and 37
        // both end up in Persian digits, and a reel with neither key shows zero.
        QTest::newRow("views as text, number, missing")
            << QJsonValue(QJsonArray{QJsonObject{{"id", 1}, {"views_count", "1250"}}, QJsonObject{{"id", 2}, {"views", 37}}, QJsonObject{{"id", 3}}})
            << QStringLiteral("grid") << QStringLiteral("۳ ریلز ذخیره‌شده") << QStringList{QStringLiteral("۱۲۵۰"), QStringLiteral("۳۷"), QStringLiteral("۰")};
    }
    void answers()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QString, mode);
        QFETCH(QString, countText);
        QFETCH(QStringList, views);
        answerSaved(data);
        auto screen = open();
        SavedReelsScreenState *s = stateOf(*screen);
        QTRY_COMPARE(s->viewMode(), mode);
        QCOMPARE(s->countText(), countText);
        for (int i = 0; i < views.size(); ++i)
            QCOMPARE(roleValue(s->cells(), i, "viewsText").toString(), views.at(i));
    }

    // A reel with neither cover nor video shows the dark box with a play icon; one with only a
    // video its first frame.
    void cells()
    {
        answerSaved(QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}, {"video_url", "/media/reel-1.mp4"}},
                               QJsonObject{{"id", 3}, {"cover", "/images/reel/2.jpg"}}});
        auto screen = open();
        SavedReelsScreenState *s = stateOf(*screen);
        QTRY_COMPARE(s->count(), 3);
        QQuickItem *bare = nullptr;
        // The model can be filled before the grid has built its cells, so the first cell gets a
        // wait of its own.
        QTRY_VERIFY((bare = screen->find(QStringLiteral("savedReelCell0"))));
        // Looked up inside the cell, because the parts have the same object names in each cell and
        // a search from the root could find another cell's.
        QVERIFY(find<QQuickItem>(bare, QStringLiteral("savedReelPlaceholder"))->isVisible());
        QVERIFY(!find<QQuickItem>(bare, QStringLiteral("savedReelFirstFrame"))->isVisible());
        QQuickItem *video = screen->find(QStringLiteral("savedReelCell1"));
        QVERIFY(find<QQuickItem>(video, QStringLiteral("savedReelFirstFrame"))->isVisible());
        QVERIFY(!find<QQuickItem>(video, QStringLiteral("savedReelPlaceholder"))->isVisible());
        QQuickItem *covered = screen->find(QStringLiteral("savedReelCell2"));
        QVERIFY(find<QQuickItem>(covered, QStringLiteral("savedReelCover"))->isVisible());
    }

    // A first load that fails shows the error with its retry; the retry loads.
    void errorAndRetry()
    {
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        down.message = QStringLiteral("سرور در دسترس نیست");
        server().setFault(QStringLiteral("get_saved_reels"), down);
        auto screen = open();
        SavedReelsScreenState *s = stateOf(*screen);
        QTRY_COMPARE(s->viewMode(), QStringLiteral("error"));
        QCOMPARE(s->error(), QStringLiteral("سرور در دسترس نیست"));
        // Has to come before the reload, which would otherwise get the same error again. The retry
        // goes through the state object, not through a click on the button.
        server().clearFault(QStringLiteral("get_saved_reels"));
        s->reload();
        QTRY_COMPARE(s->viewMode(), QStringLiteral("grid"));
    }

    // The way a new user gets there: the own profile's saved-reels tile, a cell of the grid,
    // the viewer with its chip, the comments sheet; the back button of the viewer and the
    // screen's own back.
    void clickThrough()
    {
        QQuickWindow *window = app->window();
        window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto click = [window](QQuickItem *item) {
            QVERIFY(item && item->isVisible());
            // Scrolled into the window first, as the user would.
            for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
                if (!p->inherits("QQuickFlickable"))
                    continue;
                // The item's top measured from the top of the visible area, not of the content. An
                // item that sticks out is moved to a third of the height: at height 600, contentY
                // 0 and y 900, contentY becomes 0 + 900 - 200 = 700 and the item ends up at 200.
                const double y = item->mapToItem(p, QPointF(0, 0)).y();
                if (y < 0 || y + item->height() > p->height())
                    p->setProperty("contentY", p->property("contentY").toDouble() + y - p->height() / 3);
                break;
            }
            // A frame passes after the scrolling, so that the click position is worked out from
            // the item's new place.
            QVERIFY(waitFrames(window, 1));
            QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        QQuickItem *profileItem = nullptr;
        QTRY_VERIFY((profileItem = find<QQuickItem>(window->contentItem(), QStringLiteral("topNavItem3"))));
        click(profileItem);
        QTRY_COMPARE(nav()->currentIndex(), 3);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = find<QQuickItem>(window->contentItem(), QStringLiteral("activityTile7"))) && tile->isVisible());
        click(tile);
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/saved-reels"));
        QQuickItem *cell = nullptr;
        QTRY_VERIFY((cell = find<QQuickItem>(window->contentItem(), QStringLiteral("savedReelCell1"))) && cell->isVisible());
        // The click position is computed once, so a cell that is still moving could be missed.
        QTest::qWait(400);
        click(cell);
        QQuickItem *overlay = nullptr;
        QTRY_VERIFY((overlay = find<QQuickItem>(window->contentItem(), QStringLiteral("reelViewerOverlay"))));
        auto *viewer = overlay->property("viewerState").value<ReelViewerState *>();
        // Pages count from 0, so cell 1 opens page 1, and the chip calls it the second: its text
        // starts with ۲.
        QTRY_COMPARE(viewer->currentPage(), 1);
        QVERIFY(viewer->showChip());
        QCOMPARE(viewer->chipText().left(1), QStringLiteral("۲"));
        QTest::qWait(400);
        // The pager settles its cards first; the button is looked up afresh after that.
        QVERIFY(waitFrames(window, 3));
        QQuickItem *commentsButton = nullptr;
        // Searched within card 1, so that a neighbouring card's button of the same name is not
        // taken.
        QTRY_VERIFY((commentsButton = find<QQuickItem>(find<QQuickItem>(overlay, QStringLiteral("reelCard1")), QStringLiteral("reelCommentsButton"))));
        QTest::mouseClick(window, Qt::LeftButton, {},
                          commentsButton->mapToScene(QPointF(commentsButton->width() / 2, commentsButton->height() / 2)).toPoint());
        QTRY_VERIFY(RootNavigator::instance()->hasPopupOnTop());
        RootNavigator::instance()->pop();
        QTRY_VERIFY(!RootNavigator::instance()->hasPopupOnTop());
        QTest::qWait(300);
        click(find<QQuickItem>(overlay, QStringLiteral("reelViewerClose")));
        QTRY_VERIFY(viewer == nullptr || !find<QQuickItem>(window->contentItem(), QStringLiteral("reelViewerOverlay")));
        // The viewer was a root screen above the route, so closing it leaves no root screen, while
        // the pushed saved-reels route below is unchanged.
        QTRY_COMPARE(RootScreens::instance()->count(), 0);
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/saved-reels"));
        QTRY_VERIFY(find<QQuickItem>(window->contentItem(), QStringLiteral("savedReelsGrid"))->isVisible());
    }
};

QTEST_MAIN(TestSavedReels)
#include "test_saved_reels.moc"
