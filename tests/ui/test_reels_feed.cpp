// The reels feed against the dev server, signed in as the demo user (id 1, who follows sara,
// id 2), with players over fake engines and a fake clock for the screen's own times.
#include "data/stores/screen_cache.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "features/reels/presentation/reel_card_state.h"
#include "features/reels/presentation/reels_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

class TestReelsFeed : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<ScreenContextScope> scope;
    FakeClock clock;
    QList<QPointer<FakeMediaEngine>> engines;
    bool holdOpens = false;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    ReelWatchTimeStore *watchTime() const { return app->services()->stores()->reelWatchTime(); }

    static ReelsScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("reelsState").value<ReelsScreenState *>();
    }
    // The fake engine behind the reel's entry, or null.
    static FakeMediaEngine *engineOf(ReelsScreenState *s, int page)
    {
        ReelController *c = s->controllerAt(page);
        return c ? qobject_cast<FakeMediaEngine *>(c->videoSource()) : nullptr;
    }
    static bool lastCallIs(FakeMediaEngine *e, const QString &call)
    {
        return e && !e->calls().isEmpty() && e->calls().constLast() == call;
    }

    std::unique_ptr<QmlScreen> open(const QVariantMap &properties = {})
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("ReelsScreen"), properties, QSize(1280, 800));
        if (!screen->root()) {
            qWarning() << screen->errors();
            return screen;
        }
        stateOf(*screen)->setClock(&clock);
        if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        return screen;
    }
    // Opened, its list shown and the current reel playing.
    std::unique_ptr<QmlScreen> openLoaded(const QVariantMap &properties = {})
    {
        auto screen = open(properties);
        if (screen->root()) {
            ReelsScreenState *s = stateOf(*screen);
            if (!QTest::qWaitFor([s] { return !s->loading() && s->count() > 0 && lastCallIs(engineOf(s, s->currentPage()), QStringLiteral("play")); }))
                qWarning() << "the feed did not load and play";
        }
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        ScreenContext ctx = ScreenContext::of(app->state());
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 12000;
            e->holdOpens = holdOpens;
            engines.append(e);
            return e;
        };
        scope = std::make_unique<ScreenContextScope>(ctx);
        ReelsScreenState::setProcessMuted(false);
        holdOpens = false;
        server().clearRequestLog();
    }
    void cleanup()
    {
        scope.reset();
        app.reset();
        engines.clear();
    }

    // The for-you feed: every reel the user may see, the first playing with the next opened
    // ahead, its view sent once.
    void forYouFeedPlays()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        QCOMPARE(s->tab(), 0);
        QCOMPARE(requests("get_reels"), 1);
        QVERIFY(s->count() >= 10);
        QCOMPARE(shown->find("reelsPager")->property("count").toInt(), s->count());
        QTRY_VERIFY(s->controllerAt(1) && s->controllerAt(1)->isReady());
        QVERIFY(!engineOf(s, 1)->isPlaying());
        QTRY_COMPARE(requests("record_view"), 1);
        QVERIFY(s->viewedIds().contains(s->reelIds().at(0)));
        QVERIFY(!shown->find("reelsSkeleton")->isVisible());
    }

    // Leaving and coming back shows the same list at the same page without a request; a reel
    // posted meanwhile shows the old list first, then a new one at page 0.
    void rememberedAcrossInstances()
    {
        QList<qint64> ids;
        {
            auto first = openLoaded();
            ReelsScreenState *s = stateOf(*first);
            s->goToPage(2);
            QCOMPARE(s->currentPage(), 2);
            ids = s->reelIds();
        }
        server().clearRequestLog();
        {
            auto again = open();
            ReelsScreenState *s = stateOf(*again);
            QVERIFY(!s->loading());
            QCOMPARE(s->reelIds(), ids);
            QCOMPARE(s->currentPage(), 2);
            QTRY_VERIFY(lastCallIs(engineOf(s, 2), QStringLiteral("play")));
            QCOMPARE(requests("get_reels"), 0);
        }
        const qint64 posted = server().seed().addReel({1, 0, QStringLiteral("ریل تازه"), {}, {}, true});
        app->services()->channels()->reels()->notifyChanged();
        server().clearRequestLog();
        {
            auto third = open();
            ReelsScreenState *s = stateOf(*third);
            QCOMPARE(s->reelIds(), ids);
            QVERIFY(!s->loading());
            QTRY_VERIFY(s->reelIds().contains(posted));
            QCOMPARE(s->currentPage(), 0);
            QCOMPARE(requests("get_reels"), 1);
            QCOMPARE(s->count(), ids.size() + 1);
        }
    }

    // "/reels" with an id: the remembered list shows it when it holds it, else the remembered
    // page; before any list, the first load finds it.
    void routeWithReelId()
    {
        QList<qint64> ids;
        {
            auto first = openLoaded();
            stateOf(*first)->goToPage(3);
            ids = stateOf(*first)->reelIds();
        }
        {
            auto inList = open({{QStringLiteral("reelId"), ids.at(6)}});
            QCOMPARE(stateOf(*inList)->currentPage(), 6);
        }
        {
            auto missing = open({{QStringLiteral("reelId"), 9999}});
            QCOMPARE(stateOf(*missing)->currentPage(), 6);
        }
        app->services()->stores()->screenCache()->clear();
        auto fresh = openLoaded({{QStringLiteral("reelId"), ids.at(4)}});
        QCOMPARE(stateOf(*fresh)->reelIds().at(stateOf(*fresh)->currentPage()), ids.at(4));
    }

    // A notification's target opens the comments 450 ms after the list shows, at the comment
    // and its parent.
    void notificationOpensComments()
    {
        const auto route = RouteTable::build(QStringLiteral("/reels"), QVariant::fromValue(ReelsOpenTarget{1, 2, 1}));
        QVERIFY(route);
        auto shown = open(route->properties);
        ReelsScreenState *s = stateOf(*shown);
        QSignalSpy comments(s, &ReelsScreenState::commentsRequested);
        QTRY_VERIFY(!s->loading() && s->count() > 0);
        QCOMPARE(s->reelIds().at(s->currentPage()), qint64(1));
        clock.advance(449);
        QCOMPARE(comments.count(), 0);
        clock.advance(1);
        QCOMPARE(comments.count(), 1);
        QCOMPARE(comments.first().at(0).toDouble(), 1.0);
        QCOMPARE(comments.first().at(1).toDouble(), 2.0);
        QCOMPARE(comments.first().at(2).toDouble(), 1.0);
        QTRY_VERIFY(findObject(shown->view()->contentItem(), QStringLiteral("reelCommentsSheet")) || RootNavigator::instance()->canPop());
    }

    // The following feed of a user who follows nobody shows its text, and a change of the reels
    // elsewhere does not reload it.
    void followingNobody()
    {
        server().seed().clearFollowsOf(1);
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        s->switchTab(1);
        QTRY_VERIFY(!s->loading());
        QCOMPARE(s->count(), 0);
        auto *empty = shown->find("reelsEmptyText");
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("هنوز کسی رو دنبال نمیکنی"));
        QVERIFY(shown->grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reels-following-empty"))));
        server().clearRequestLog();
        app->services()->channels()->reels()->notifyChanged();
        QTest::qWait(50);
        QCOMPARE(requests("get_following_reels") + requests("get_reels"), 0);
        // The following feed of sara's follower shows only her reels.
        server().seed().addFollow(1, 2);
        server().seed().addReel({2, 0, QStringLiteral("ریل سارا"), {}, {}, true});
        s->switchTab(0);
        QTRY_VERIFY(!s->loading());
        s->switchTab(1);
        QTRY_VERIFY(!s->loading());
        QVERIFY(s->count() > 0);
        for (const QJsonObject &r : s->list()->reels())
            QCOMPARE(ReelRecord::posterIdOf(r), qint64(2));
    }

    // A pushed screen pauses the reel and popping it resumes; the comments sheet does not pause.
    void coveredPausesAndResumes()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        FakeMediaEngine *e = engineOf(s, 0);
        QVERIFY(e->isPlaying());
        s->openCommentsAt(0);
        QTRY_VERIFY(RootNavigator::instance()->canPop());
        QVERIFY(e->isPlaying());
        RootNavigator::instance()->pop();
        QTRY_VERIFY(!RootNavigator::instance()->canPop());
        nav()->push(QStringLiteral("/movie"), 1);
        QTRY_VERIFY(!e->isPlaying());
        nav()->pop();
        QTRY_VERIFY(e->isPlaying());
    }

    // Watch time is kept per reel from its view to the page change (a commit under 0.5 s adds
    // nothing, one addition is capped at 180 s); a reel viewed before sends no second view.
    void watchTimeAndViews_data()
    {
        QTest::addColumn<int>("watchedMs");
        QTest::addColumn<double>("added");
        QTest::newRow("0.4 s") << 400 << 0.0;
        QTest::newRow("3.2 s") << 3200 << 3.2;
        QTest::newRow("200 s") << 200000 << 180.0;
    }
    void watchTimeAndViews()
    {
        QFETCH(int, watchedMs);
        QFETCH(double, added);
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        const qint64 id = s->reelIds().at(0);
        const double before = watchTime()->totals(id).first;
        clock.advance(watchedMs);
        s->goToPage(1);
        QVERIFY(qAbs(watchTime()->totals(id).first - before - added) < 1e-6);
        QTRY_COMPARE(requests("record_view"), 2);
        clock.advance(1000);
        s->goToPage(0);
        QTest::qWait(50);
        QCOMPARE(requests("record_view"), 2);
    }

    // The refresh toast only after a successful load; a failure says why.
    void refreshToast()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        QSignalSpy done(s, &ReelsScreenState::loadFinished);
        s->refresh();
        QVERIFY(done.wait());
        QTRY_COMPARE(AppToast::instance()->message(), QStringLiteral("ریلزهای جدید در خدمت شما"));
        AppToast::instance()->dismiss();
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        down.message = QStringLiteral("خطای آزمایشی سرور");
        server().setFault(QStringLiteral("get_reels"), down);
        s->refresh();
        QVERIFY(done.wait());
        QCOMPARE(done.last().at(0).toBool(), false);
        QTRY_VERIFY(AppToast::instance()->message() != QStringLiteral("ریلزهای جدید در خدمت شما"));
        QVERIFY2(AppToast::instance()->message().contains(QStringLiteral("خطای آزمایشی سرور"))
                     || AppToast::instance()->message().contains(QStringLiteral("بارگذاری ریلزها")),
                 qPrintable(AppToast::instance()->message()));
        QVERIFY(!s->loading());
    }

    // The skeleton while the first load runs.
    void skeletonWhileLoading()
    {
        devserver::Fault slow;
        slow.delayMs = 1500;
        server().setFault(QStringLiteral("get_reels"), slow);
        auto shown = open();
        ReelsScreenState *s = stateOf(*shown);
        QVERIFY(s->loading());
        QVERIFY(shown->find("reelsSkeleton")->isVisible());
        QVERIFY(!shown->find("reelsEmptyText")->isVisible());
        QVERIFY(waitFrames(shown->view(), 2));
        QVERIFY(shown->grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reels-skeleton"))));
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 10000);
        QVERIFY(!shown->find("reelsSkeleton")->isVisible());
    }

    // What the first user saw is gone at sign-out: the next screen loads afresh.
    void signOutForgetsTheFeed()
    {
        {
            auto first = openLoaded();
            stateOf(*first)->goToPage(2);
        }
        app->services()->stores()->clearUserCaches();
        server().clearRequestLog();
        auto next = open();
        ReelsScreenState *s = stateOf(*next);
        QVERIFY(s->loading());
        QTRY_VERIFY(!s->loading());
        QCOMPARE(requests("get_reels"), 1);
        QCOMPARE(s->currentPage(), 0);
    }

    // Space and the arrows reach the feed only while nothing covers it and no field is typed in.
    void keysOnlyWhenOnTop_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("a field focused") << QStringLiteral("field") << false;
        QTest::newRow("a route pushed") << QStringLiteral("route") << false;
        QTest::newRow("a sheet open") << QStringLiteral("sheet") << false;
    }
    void keysOnlyWhenOnTop()
    {
        QFETCH(QString, cover);
        QFETCH(bool, taken);
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        shown->view()->requestActivate();
        QTRY_COMPARE(QGuiApplication::focusWindow(), shown->view());
        std::unique_ptr<QQuickItem> field;
        if (cover == QLatin1String("field")) {
            QQmlComponent c(shown->view()->engine());
            c.setData("import QtQuick\nTextInput { width: 100; height: 20 }", {});
            field.reset(qobject_cast<QQuickItem *>(c.create()));
            field->setParentItem(shown->root());
            field->forceActiveFocus();
            QTRY_COMPARE(QGuiApplication::focusObject(), field.get());
        } else if (cover == QLatin1String("route")) {
            nav()->push(QStringLiteral("/movie"), 1);
        } else if (cover == QLatin1String("sheet")) {
            s->openCommentsAt(0);
            QTRY_VERIFY(RootNavigator::instance()->canPop());
        }
        clock.advance(1000);
        const int ticks = s->spaceTicks();
        QCOMPARE(s->handleKey(Qt::Key_Space, true, false), taken);
        QCOMPARE(s->spaceTicks(), ticks + (taken ? 1 : 0));
        QCOMPARE(s->handleKey(Qt::Key_Down, true, false), taken);
        QCOMPARE(s->currentPage(), taken ? 1 : 0);
        if (cover == QLatin1String("sheet"))
            RootNavigator::instance()->pop();
        if (cover == QLatin1String("route"))
            nav()->pop();
    }

    // The card: two taps 250 ms apart like a playing reel and show the heart (a second double
    // tap keeps the like); taps 350 ms apart pause and play with the badge.
    void cardTaps()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        // A reel nobody liked yet, playing.
        int page = -1;
        for (int i = 0; i < s->count(); ++i) {
            if (!ReelRecord::isLiked(s->list()->at(i))) {
                page = i;
                break;
            }
        }
        QVERIFY(page >= 0);
        if (page != 0) {
            clock.advance(1000);
            s->goToPage(page);
            QTRY_VERIFY(lastCallIs(engineOf(s, page), QStringLiteral("play")));
        }
        // The pager makes the page's card as it settles there; on a loaded machine after the
        // engine has already been told to play.
        QQuickItem *cardItem = nullptr;
        QTRY_VERIFY((cardItem = shown->find(QStringLiteral("reelCard%1").arg(page))));
        auto *card = cardItem->property("cardState").value<ReelCardState *>();
        QVERIFY(card);
        card->setClock(&clock);
        FakeMediaEngine *e = engineOf(s, page);
        QSignalSpy hearts(card, &ReelCardState::heartRequested);

        card->tap();
        QVERIFY(!e->isPlaying());
        QVERIFY(card->showPlayPause());
        clock.advance(250);
        card->tap();
        QTRY_VERIFY(e->isPlaying());
        QVERIFY(!card->showPlayPause());
        QCOMPARE(hearts.count(), 1);
        QTRY_VERIFY(ReelRecord::isLiked(s->list()->at(page)));
        QTRY_VERIFY(find<QQuickItem>(cardItem, QStringLiteral("reelHeart"))->opacity() > 0.6);
        QVERIFY(shown->grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("reels-liked-heart"))));
        clock.advance(400);
        card->tap();
        clock.advance(250);
        card->tap();
        QCOMPARE(hearts.count(), 2);
        QTest::qWait(50);
        QVERIFY(ReelRecord::isLiked(s->list()->at(page)));

        clock.advance(400);
        card->tap();
        QVERIFY(!e->isPlaying());
        QVERIFY(card->showPlayPause());
        clock.advance(350);
        card->tap();
        QTRY_VERIFY(e->isPlaying());
        QVERIFY(card->showPlayPause());
        clock.advance(900);
        QVERIFY(!card->showPlayPause());
    }

    // Space toggles the current card only; a tap or Space on a reel still opening does nothing.
    void spaceAndOpeningReel()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        QTRY_VERIFY(s->controllerAt(1) && s->controllerAt(1)->isReady());
        FakeMediaEngine *current = engineOf(s, 0);
        FakeMediaEngine *next = engineOf(s, 1);
        const QStringList nextCalls = next->calls();
        clock.advance(1000);
        QVERIFY(s->handleKey(Qt::Key_Space, true, false));
        QTRY_VERIFY(!current->isPlaying());
        QCOMPARE(next->calls(), nextCalls);

        // The next reels open slowly now.
        holdOpens = true;
        app->services()->stores()->screenCache()->clear();
        auto slow = open();
        ReelsScreenState *s2 = stateOf(*slow);
        QTRY_VERIFY(!s2->loading() && s2->controllerAt(0));
        auto *card = slow->find(QStringLiteral("reelCard0"))->property("cardState").value<ReelCardState *>();
        card->setClock(&clock);
        QVERIFY(!card->usable());
        card->tap();
        clock.advance(1000);
        s2->handleKey(Qt::Key_Space, true, false);
        QVERIFY(!card->showPlayPause());
        QVERIFY(find<QQuickItem>(slow->find(QStringLiteral("reelCard0")), QStringLiteral("reelSpinner"))->isVisible());
    }

    // The card's texts: the avatar's "؟" without avatar and initial, no chip without a title
    // id, counts through the count format.
    void cardTexts()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        const int page = s->currentPage();
        QJsonObject reel = s->list()->at(page);
        reel.remove(QStringLiteral("poster_avatar"));
        reel.remove(QStringLiteral("poster_initial"));
        reel.insert(QStringLiteral("movie_id"), QJsonValue::Null);
        reel.insert(QStringLiteral("movie_title"), QStringLiteral("عنوانی بی‌شناسه"));
        reel.insert(QStringLiteral("likes"), 12500);
        s->list()->replace(page, reel);
        QQuickItem *cardItem = shown->find(QStringLiteral("reelCard%1").arg(page));
        QTRY_COMPARE(find<QQuickItem>(cardItem, QStringLiteral("reelAvatarInitial"))->property("text").toString(), QStringLiteral("؟"));
        QVERIFY(!find<QQuickItem>(cardItem, QStringLiteral("reelTitleChip"))->isVisible());
        QCOMPARE(cardItem->property("likesText").toString(), QStringLiteral("12.5K"));
        reel.insert(QStringLiteral("movie_id"), 1);
        s->list()->replace(page, reel);
        QTRY_VERIFY(find<QQuickItem>(cardItem, QStringLiteral("reelTitleChip"))->isVisible());
    }

    // The progress bar: a tap at the end seeks to the end, a drag past either end is held at
    // it, nothing without a duration.
    void progressSeeks_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("expected");
        QTest::newRow("at the end") << 200.0 << qint64(12000) << QStringLiteral("seek 12000");
        QTest::newRow("half way") << 100.0 << qint64(12000) << QStringLiteral("seek 6000");
        QTest::newRow("past the end") << 500.0 << qint64(12000) << QStringLiteral("seek 12000");
        QTest::newRow("before the start") << -40.0 << qint64(12000) << QStringLiteral("seek 0");
        QTest::newRow("no duration") << 100.0 << qint64(0) << QString();
    }
    void progressSeeks()
    {
        QFETCH(double, x);
        QFETCH(qint64, duration);
        QFETCH(QString, expected);
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        FakeMediaEngine *e = engineOf(s, 0);
        e->emitDuration(duration);
        auto *card = shown->find(QStringLiteral("reelCard0"))->property("cardState").value<ReelCardState *>();
        QCOMPARE(card->durationMs(), duration);
        e->clearCalls();
        card->seekAt(x, 200);
        QTest::qWait(20);
        QCOMPARE(e->calls().filter(QStringLiteral("seek")).value(0), expected);
    }

    // A card lets go of its player when the entry goes: a refresh disposes every entry.
    void cardLetsGoOfDisposedPlayers()
    {
        auto shown = openLoaded();
        ReelsScreenState *s = stateOf(*shown);
        QPointer<ReelCardState> card = shown->find(QStringLiteral("reelCard0"))->property("cardState").value<ReelCardState *>();
        QVERIFY(card->connectionCount() > 0);
        const QPointer<FakeMediaEngine> old = engineOf(s, 0);
        s->refresh();
        QTRY_VERIFY(!old);
        QVERIFY(!card || card->engineObject() != nullptr || card->connectionCount() == 0);
        QTRY_VERIFY(!s->loading());
    }

    // The way a new user gets there: tab 2 from the shell's bar, a wheel notch and the down
    // arrow page the feed, the following label switches the feed, the create button opens the
    // create-reel route.
    void clickThroughTheShell()
    {
        scope.reset();
        app.reset();
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        ScreenContext ctx = ScreenContext::of(app->state());
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 12000;
            engines.append(e);
            return e;
        };
        scope = std::make_unique<ScreenContextScope>(ctx);
        QQuickWindow *window = app->window();
        window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        const auto click = [window](QQuickItem *item) {
            QVERIFY(item && item->isVisible());
            QVERIFY(waitFrames(window, 1));
            QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        QQuickItem *reelsItem = nullptr;
        QTRY_VERIFY((reelsItem = find<QQuickItem>(window->contentItem(), QStringLiteral("topNavItem2"))));
        click(reelsItem);
        QTRY_COMPARE(nav()->currentIndex(), 2);
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = find<QQuickItem>(window->contentItem(), QStringLiteral("reelsScreen"))));
        auto *s = screen->property("reelsState").value<ReelsScreenState *>();
        QTRY_VERIFY(!s->loading() && s->count() > 2);

        QQuickItem *pager = find<QQuickItem>(screen, QStringLiteral("reelsPager"));
        const QPointF over = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2));
        QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &wheel);
        QTRY_COMPARE(s->currentPage(), 1);
        QTRY_COMPARE(QGuiApplication::focusWindow(), static_cast<QWindow *>(window));
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(s->currentPage(), 2);

        click(find<QQuickItem>(screen, QStringLiteral("reelsTab1")));
        QTRY_COMPARE(s->tab(), 1);
        QTRY_VERIFY(!s->loading());
        click(find<QQuickItem>(screen, QStringLiteral("reelsCreateButton")));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/create-reel"));
    }
};

QTEST_MAIN(TestReelsFeed)
#include "test_reels_feed.moc"
