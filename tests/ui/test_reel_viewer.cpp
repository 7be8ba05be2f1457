// The full-screen reel viewer against the dev server, signed in as the demo user, with players
// over fake engines and a fake clock for the viewer's own times.
#include "data/api/api_service.h"
#include "data/models/movie.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "features/reels/presentation/reel_viewer_state.h"
#include "features/reels/presentation/reels_screen_state.h"
#include "presentation/media/media_engine.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"
#include "presentation/navigation/root_screens.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Drives ReelViewerState through its QML overlay and checks paging, playback, requests, likes,
// mute and navigation. init starts a new signed-in app for each test and installs a ScreenContext
// whose engine factory and user id the tests control; open then builds a viewer over reels and
// hands it the fake clock. From there a test calls the state's methods and moves the clock by
// hand: effects that are immediate are compared directly, those that need the event loop are
// retried.
class TestReelViewer : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<ScreenContextScope> scope;
    // Lives as long as the test object and is not reset by init, so tests rely on advances and not
    // on absolute times.
    FakeClock clock;
    // Read by the context's currentUserId on each call, so a test can sign out midway; the app's
    // own session with the server is untouched.
    bool signedOut = false;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    // Counts from the server's request log, which init clears once the app has started.
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    ReelWatchTimeStore *watchTime() const { return app->services()->stores()->reelWatchTime(); }

    QList<QJsonObject> feedReels(int count) const
    {
        QList<QJsonObject> reels = await(app->services()->api()->getReels());
        return reels.mid(0, count);
    }

    struct Opened
    {
        // Members are destroyed in reverse order, so the screen goes before the request it points
        // at. Keep request above screen.
        std::unique_ptr<ReelViewerRequest> request;
        std::unique_ptr<QmlScreen> screen;
        ReelViewerState *state = nullptr;
        QList<QPair<int, QJsonObject>> changes;
    };
    // The viewer alone in a window of its own, over `reels` at `index`.
    std::unique_ptr<Opened> open(const QList<QJsonObject> &reels, int index)
    {
        auto o = std::make_unique<Opened>();
        Opened *raw = o.get();
        // Captures the plain address, which stays valid when the unique_ptr is moved out to the
        // caller, because the Opened itself does not move.
        o->request = std::make_unique<ReelViewerRequest>(reels, index, nullptr, [raw](int at, const QJsonObject &reel) {
            raw->changes.append({at, reel});
        });
        o->screen = std::make_unique<QmlScreen>(QStringLiteral("ReelViewerOverlay"),
                                                QVariantMap{{QStringLiteral("request"), QVariant::fromValue<QObject *>(o->request.get())}},
                                                QSize(1280, 800));
        // On a QML error the object still comes back, with state left null.
        if (!o->screen->root()) {
            qWarning() << o->screen->errors();
            return o;
        }
        o->state = o->screen->root()->property("viewerState").value<ReelViewerState *>();
        // The QML creates the state, so the fake clock can only be set after the load; it is set
        // before the wait for the window, which runs the event loop.
        o->state->setClock(&clock);
        if (!QTest::qWaitForWindowExposed(o->screen->view()))
            qWarning() << "the viewer was not shown";
        return o;
    }
    static FakeMediaEngine *engineOf(ReelViewerState *s, int page)
    {
        // Null while the page has no controller, and also when its video source is not a fake
        // engine.
        ReelController *c = s->controllerAt(page);
        return c ? qobject_cast<FakeMediaEngine *>(c->videoSource()) : nullptr;
    }
    static bool playing(ReelViewerState *s, int page)
    {
        FakeMediaEngine *e = engineOf(s, page);
        // A missing engine counts as not playing, so this can be polled before the page has a
        // player.
        return e && e->isPlaying();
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
        ctx.currentUserId = [this]() -> std::optional<qint64> {
            if (signedOut)
                return std::nullopt;
            return 1;
        };
        scope = std::make_unique<ScreenContextScope>(ctx);
        // The mute flag belongs to the process and not to the app, so without this a test that
        // mutes would leave the next ones muted.
        ReelPagerState::setProcessMuted(false);
        signedOut = false;
        server().clearRequestLog();
    }
    void cleanup()
    {
        // The context was made from app->state(), so its scope ends before the app is destroyed.
        scope.reset();
        app.reset();
    }

    // The start index is held to the list; the position chip shows only for two reels or more.
    void startAndChip_data()
    {
        QTest::addColumn<int>("reels");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<QString>("chipText");
        // Indexes count from 0 and the chip from 1: a start of -3 is held to page 0 and reads 1 of
        // 3, while 3 is held to page 2, the last, and reads 3 of 3.
        QTest::newRow("before the list") << 3 << -3 << 0 << true << QStringLiteral("۱ از ۳");
        QTest::newRow("past the list") << 3 << 3 << 2 << true << QStringLiteral("۳ از ۳");
        QTest::newRow("one reel") << 1 << 0 << 0 << false << QStringLiteral("۱ از ۱");
        QTest::newRow("two reels") << 2 << 0 << 0 << true << QStringLiteral("۱ از ۲");
    }
    void startAndChip()
    {
        QFETCH(int, reels);
        QFETCH(int, start);
        QFETCH(int, page);
        QFETCH(bool, chip);
        QFETCH(QString, chipText);
        auto o = open(feedReels(reels), start);
        QVERIFY(o->state);
        QTRY_COMPARE(o->state->count(), reels);
        QCOMPARE(o->state->currentPage(), page);
        QTRY_VERIFY(playing(o->state, page));
        QCOMPARE(o->state->showChip(), chip);
        QCOMPARE(o->screen->find(QStringLiteral("reelViewerChip"))->isVisible(), chip);
        // The text is right even for a single reel, where the chip itself is hidden.
        QCOMPARE(o->screen->find(QStringLiteral("reelViewerChipText"))->property("text").toString(), chipText);
        if (reels == 2) {
            QVERIFY(waitFrames(o->screen->view(), 2));
            QVERIFY(o->screen->grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reel-viewer-two"))));
        }
    }

    // Two wheel notches 100 ms apart move one page; a fast upward drag moves on, a slow one
    // nowhere; a sideways wheel does nothing.
    void wheelAndDrag()
    {
        auto o = open(feedReels(4), 0);
        ReelViewerState *s = o->state;
        QTRY_VERIFY(playing(s, 0));
        clock.advance(1000);
        s->wheel(0, -120);
        // The second notch comes too soon after the first and is dropped, so both together give
        // page 1 and not 2.
        clock.advance(100);
        s->wheel(0, -120);
        QCOMPARE(s->currentPage(), 1);
        clock.advance(300);
        // The event leans sideways, -240 against -120, and must not page despite its downward
        // part. By now 400 ms have passed since the notch that moved the page.
        s->wheel(-240, -120);
        QCOMPARE(s->currentPage(), 1);
        clock.advance(300);
        // Negative speeds are upward. The slow drag is refused without holding back the fast one,
        // which follows at the same clock time.
        s->flick(200);
        QCOMPARE(s->currentPage(), 1);
        s->flick(-800);
        QCOMPARE(s->currentPage(), 2);
        QTRY_VERIFY(playing(s, 2));
        QVERIFY(!playing(s, 1));
    }

    // One view per reel per opening; watch time is kept per page, again on a revisit, from
    // 0.5 s on.
    void viewsAndWatchTime_data()
    {
        QTest::addColumn<int>("watchedMs");
        QTest::addColumn<double>("added");
        QTest::newRow("0.4 s") << 400 << 0.0;
        QTest::newRow("3 s") << 3000 << 3.0;
    }
    void viewsAndWatchTime()
    {
        QFETCH(int, watchedMs);
        QFETCH(double, added);
        auto o = open(feedReels(3), 0);
        ReelViewerState *s = o->state;
        // Waits until the first reel's view has reached the server, so that the later counts start
        // from a known 1.
        QTRY_COMPARE(requests("record_view"), 1);
        const qint64 first = s->reelIds().at(0);
        // Totals are compared as differences, so whatever the store already holds for this reel
        // does not matter.
        const double before = watchTime()->totals(first).first;
        clock.advance(watchedMs);
        s->goToPage(1);
        // Leaving the page commits its time within goToPage, so no retry is needed here.
        QVERIFY(qAbs(watchTime()->totals(first).first - before - added) < 1e-6);
        QTRY_COMPARE(requests("record_view"), 2);
        // This second is spent on page 1 and must not show up in the first reel's total.
        clock.advance(1000);
        s->goToPage(0);
        clock.advance(watchedMs);
        s->goToPage(1);
        // A request that should not happen cannot be waited for, so a wrong third view gets 50 ms
        // to arrive before the count.
        QTest::qWait(50);
        QCOMPARE(requests("record_view"), 2);
        // Each visit is judged by itself: 3 s twice gives 6.0, while 0.4 s twice gives 0.0,
        // although the two together would pass the 0.5 s limit.
        QVERIFY(qAbs(watchTime()->totals(first).first - before - 2 * added) < 1e-6);
    }

    // A like needs a signed-in user; one on a reel with only `likes_count` writes `likes`, and the
    // caller's list hears of it.
    void likes()
    {
        QList<QJsonObject> reels = feedReels(2);
        reels[0].remove(QStringLiteral("likes"));
        reels[0].insert(QStringLiteral("likes_count"), 9);
        reels[0].insert(QStringLiteral("is_liked"), false);
        auto o = open(reels, 0);
        ReelViewerState *s = o->state;
        QTRY_VERIFY(playing(s, 0));
        signedOut = true;
        s->toggleLike(0);
        QTest::qWait(50);
        QCOMPARE(requests("toggle_reel_like"), 0);
        QVERIFY(o->changes.isEmpty());
        signedOut = false;
        s->toggleLike(0);
        // Nothing runs the event loop after toggleLike, so the count goes from 9 to 10 before the
        // server has answered.
        QCOMPARE(ReelRecord::likes(s->list()->at(0)), qint64(10));
        // The old field keeps its 9, so ReelRecord::likes must prefer `likes` once both are
        // present.
        QCOMPARE(s->list()->at(0).value(QStringLiteral("likes_count")).toInt(), 9);
        QTRY_COMPARE(requests("toggle_reel_like"), 1);
        QVERIFY(!o->changes.isEmpty());
        QCOMPARE(o->changes.last().first, 0);
        QCOMPARE(o->changes.last().second.value(QStringLiteral("likes")).toInt(), 10);
        // The request's own list carries the like too, beside the callback's copy.
        QVERIFY(ReelRecord::isLiked(o->request->reels().at(0)));
    }

    // Muting in the viewer mutes the feed too, and stays after the viewer closes.
    void muteIsShared()
    {
        auto feed = std::make_unique<QmlScreen>(QStringLiteral("ReelsScreen"), QVariantMap(), QSize(800, 600));
        auto *feedState = feed->root()->property("reelsState").value<ReelsScreenState *>();
        QVERIFY(!feedState->muted());
        {
            auto o = open(feedReels(2), 0);
            QTRY_VERIFY(playing(o->state, 0));
            o->state->toggleMute();
            QVERIFY(o->state->muted());
            // Both states read the new value at once; the engine's property below is retried, as
            // it may be set later. mpv writes a flag as yes or no.
            QVERIFY(feedState->muted());
            QTRY_COMPARE(engineOf(o->state, 0)->rawProperty(QStringLiteral("mute")).toString(), QStringLiteral("yes"));
            o->state->close();
        }
        QVERIFY(feedState->muted());
        QVERIFY(ReelPagerState::processMuted());
    }

    // Escape closes the comments sheet over the viewer first, then the viewer; the screen under
    // it stays. No player of the viewer outlives it.
    void escapeClosesSheetThenViewer()
    {
        // Gives the viewer a pushed screen to lie over, so that an Escape that popped the route as
        // well would be noticed.
        nav()->push(QStringLiteral("/favorites"));
        QTest::qWait(300);
        // Taken after the push, so engines made by the screen underneath are not counted as the
        // viewer's.
        const int baseline = MediaEngine::liveInstances();
        QVERIFY(showReelViewer(feedReels(2), 0));
        QQuickItem *overlay = nullptr;
        QTRY_VERIFY((overlay = find<QQuickItem>(app->window()->contentItem(), QStringLiteral("reelViewerOverlay"))));
        auto *s = overlay->property("viewerState").value<ReelViewerState *>();
        QTRY_VERIFY(playing(s, 0));
        QVERIFY(MediaEngine::liveInstances() > baseline);
        s->openCommentsAt(0);
        QTRY_VERIFY(RootNavigator::instance()->hasPopupOnTop());
        const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Handed straight to the handler, so window focus plays no part in which layer closes.
        QVERIFY(BackHandling::handleGlobalEsc(escape, nav()));
        QTRY_VERIFY(!RootNavigator::instance()->hasPopupOnTop());
        QVERIFY(!s->isClosed());
        // With the sheet gone, something can still be popped: the route under the viewer.
        QVERIFY(RootNavigator::instance()->canPop());
        QVERIFY(BackHandling::handleGlobalEsc(escape, nav()));
        QVERIFY(s->isClosed());
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/favorites"));
        // The state is closed at once, but the overlay and its players go later, hence the
        // retries.
        QTRY_COMPARE(RootScreens::instance()->count(), 0);
        QTRY_COMPARE(MediaEngine::liveInstances(), baseline);
    }

    // The title chip of a reel whose title is not in the home data opens a page built from the
    // reel, after closing the viewer; the author opens the public profile the same way.
    void titleAndAuthor()
    {
        QList<QJsonObject> reels = feedReels(2);
        reels[0].insert(QStringLiteral("movie_id"), 987654);
        reels[0].insert(QStringLiteral("movie_title"), QStringLiteral("عنوانی بیرون از خانه"));
        reels[0].insert(QStringLiteral("movie_rating"), 7.5);
        reels[0].insert(QStringLiteral("movie_year"), QStringLiteral("2021"));
        {
            auto o = open(reels, 0);
            QTRY_VERIFY(playing(o->state, 0));
            o->state->openTitle(0);
            QVERIFY(o->state->isClosed());
            QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
            // The pushed argument is a whole Movie filled from the reel's movie_ fields; the year
            // text becomes its releaseDate.
            const Movie movie = nav()->pushedArgument().value<Movie>();
            QCOMPARE(movie.id, qint64(987654));
            QCOMPARE(movie.title, QStringLiteral("عنوانی بیرون از خانه"));
            QCOMPARE(movie.releaseDate, QStringLiteral("2021"));
            // Closing empties the pool while the screen object is still alive in this block.
            QTRY_VERIFY(o->state->pool()->size() == 0);
        }
        // Takes the title page off again before the author's part, which needs a new viewer
        // because the first one is closed.
        nav()->pop();
        auto o = open(reels, 1);
        o->state->openAuthor(1);
        QVERIFY(o->state->isClosed());
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
    }

    // Space and the arrows reach the viewer only while it is on top and no field has the focus;
    // a reel without a video shows its cover without a spinner.
    void keysAndNoVideo()
    {
        QList<QJsonObject> reels = feedReels(3);
        reels[2].insert(QStringLiteral("video_url"), QString());
        auto o = open(reels, 0);
        ReelViewerState *s = o->state;
        QTRY_VERIFY(playing(s, 0));
        clock.advance(1000);
        QVERIFY(s->handleKey(Qt::Key_Down, true, false));
        QCOMPARE(s->currentPage(), 1);
        s->openCommentsAt(1);
        QTRY_VERIFY(RootNavigator::instance()->hasPopupOnTop());
        // Time moves on before the keys, so their refusal comes from the sheet on top and not from
        // following the last page change too closely.
        clock.advance(1000);
        // False means the key was not taken.
        QVERIFY(!s->handleKey(Qt::Key_Down, true, false));
        QVERIFY(!s->handleKey(Qt::Key_Space, true, false));
        QCOMPARE(s->currentPage(), 1);
        RootNavigator::instance()->pop();
        QTRY_VERIFY(!RootNavigator::instance()->hasPopupOnTop());
        clock.advance(1000);
        QVERIFY(s->handleKey(Qt::Key_Down, true, false));
        QCOMPARE(s->currentPage(), 2);
        // Loading has to end even though this page never gets a controller.
        QTRY_VERIFY(!s->videoLoading());
        QVERIFY(!s->controllerAt(2));
        QQuickItem *spinner = nullptr;
        // The card may be made only after the page change, so the lookup is repeated; the spinner
        // item exists but stays hidden.
        QTRY_VERIFY((spinner = find<QQuickItem>(o->screen->find(QStringLiteral("reelCard2")), QStringLiteral("reelSpinner"))));
        QVERIFY(!spinner->isVisible());
    }
};

QTEST_MAIN(TestReelViewer)
#include "test_reel_viewer.moc"
