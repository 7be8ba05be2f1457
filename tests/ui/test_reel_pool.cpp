// The reels' player pool over the fake engine: the entry's life (one initialisation, final
// disposal, mute with its volume fallback) and the feed's rules (the current page plays, the
// next opens paused, entries beyond two pages go, late opens do not play, failed opens retry).
#include "data/api/server_config.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/presentation/reel_media_player.h"
#include "fake_media_engine.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QTest>

#include <functional>

using namespace nivra::test;
using namespace Qt::StringLiterals;

namespace {

const ServerConfig kServer(u"http://127.0.0.1:9"_s, u"nivra"_s);

QList<QJsonObject> reels(int count)
{
    QList<QJsonObject> out;
    for (int i = 1; i <= count; ++i)
        out.append(QJsonObject{{u"id"_s, i}, {u"video_url"_s, u"/media/reel-%1.mp4"_s.arg(i)}});
    return out;
}

QString urlOf(int reelId)
{
    return u"http://127.0.0.1:9/media/reel-%1.mp4"_s.arg(reelId);
}

// The engines the pool made, in order, with what the next one is told.
struct Engines
{
    QList<QPointer<FakeMediaEngine>> made;
    std::function<void(FakeMediaEngine *)> configure;

    ReelPlayerFactory factory()
    {
        return ReelMediaPlayer::factory([this] {
            auto *engine = new FakeMediaEngine;
            if (configure)
                configure(engine);
            made << engine;
            return engine;
        });
    }
    // The engine that opened `reelId`'s video.
    FakeMediaEngine *forReel(int reelId) const
    {
        for (const auto &e : made) {
            if (e && e->calls().contains(u"open %1 paused"_s.arg(urlOf(reelId))))
                return e;
        }
        return nullptr;
    }
    [[nodiscard]] int alive() const
    {
        return static_cast<int>(std::count_if(made.cbegin(), made.cend(), [](const auto &e) { return bool(e); }));
    }
};

bool playing(FakeMediaEngine *engine)
{
    return engine && engine->isPlaying();
}

} // namespace

class TestReelPool : public QObject
{
    Q_OBJECT

    int m_baseline = 0;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_baseline = MediaEngine::liveInstances();
    }

    void cleanup()
    {
        // No engine outlives the pool or entry that made it.
        QTRY_COMPARE(MediaEngine::liveInstances(), m_baseline);
    }

    void anEntryOpensPausedWithItsProperties()
    {
        Engines engines;
        ReelController entry(engines.factory());
        await(entry.initialize(urlOf(1), true));
        QVERIFY(entry.isReady());
        FakeMediaEngine *engine = engines.made.value(0);
        QVERIFY(engine);
        const QStringList calls = engine->calls();
        QCOMPARE(calls.first(), u"set network-timeout=30"_s);
        QVERIFY(calls.contains(u"set loop-file=yes"_s));
        QVERIFY(calls.indexOf(u"set video-sync=audio"_s) < calls.indexOf(u"open %1 paused"_s.arg(urlOf(1))));
        QVERIFY(calls.indexOf(u"set mute=yes"_s) > calls.indexOf(u"open %1 paused"_s.arg(urlOf(1))));
        QCOMPARE(calls.last(), u"pause"_s);
        QVERIFY(!engine->isPlaying());
        // No request headers of any kind.
        QVERIFY(engine->lastOpenOptions().httpHeaders.isEmpty());
        // Once made, a second initialisation does nothing.
        await(entry.initialize(urlOf(2), false));
        QCOMPARE(engines.made.size(), 1);
        QCOMPARE(engine->lastSource(), urlOf(1));
    }

    void twoRequestsShareOneInitialisation()
    {
        Engines engines;
        engines.configure = [](FakeMediaEngine *e) { e->holdOpens = true; };
        ReelController entry(engines.factory());
        QCoro::Task<> first = entry.initialize(urlOf(1), false);
        QCoro::Task<> second = entry.initialize(urlOf(1), false);
        QTRY_COMPARE(engines.made.value(0) ? engines.made.value(0)->heldOpens() : 0, 1);
        engines.made.value(0)->releaseOpens();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(engines.made.size(), 1);
        QVERIFY(entry.isReady());
    }

    void disposalIsFinalAndActsOnce()
    {
        Engines engines;
        ReelController entry(engines.factory());
        await(entry.initialize(urlOf(1), false));
        QPointer<FakeMediaEngine> engine = engines.made.value(0);
        entry.dispose();
        entry.dispose();
        QVERIFY(entry.isDisposed() && !entry.isReady());
        QTRY_VERIFY(!engine);
        // Nothing revives it.
        await(entry.initialize(urlOf(1), false));
        await(entry.play(false));
        QVERIFY(!entry.isReady());
        QCOMPARE(engines.made.size(), 1);
    }

    void anInitialisationThatEndsAfterDisposalReleasesItsPlayer()
    {
        Engines engines;
        engines.configure = [](FakeMediaEngine *e) { e->holdOpens = true; };
        ReelController entry(engines.factory());
        QCoro::Task<> init = entry.initialize(urlOf(1), false);
        QTRY_VERIFY(engines.made.value(0) && engines.made.value(0)->heldOpens() == 1);
        QPointer<FakeMediaEngine> engine = engines.made.value(0);
        entry.dispose();
        await(std::move(init));
        QVERIFY(!entry.isReady());
        QTRY_VERIFY(!engine);
    }

    void muteFallsBackToTheVolume()
    {
        Engines engines;
        engines.configure = [](FakeMediaEngine *e) { e->failingProperties = {u"mute"_s}; };
        ReelController entry(engines.factory());
        await(entry.initialize(urlOf(1), true));
        QVERIFY(engines.made.value(0)->calls().contains(u"volume 0"_s));
        await(entry.play(false));
        QVERIFY(engines.made.value(0)->calls().contains(u"volume 100"_s));
        QCOMPARE(engines.made.value(0)->calls().last(), u"play"_s);
    }

    void thePageThatIsCurrentPlaysAndTheNextWaitsPaused()
    {
        Engines engines;
        ReelList list;
        list.setReels(reels(10));
        ReelFeedPool pool(&list, kServer, engines.factory());
        await(pool.showPage(0));
        QVERIFY(!pool.videoLoading());
        QCOMPARE(pool.reelIds(), (QList<qint64>{1, 2}));
        QVERIFY(playing(engines.forReel(1)));
        QVERIFY(pool.controllerForPage(1)->isReady());
        QVERIFY(!playing(engines.forReel(2)));

        // Paging on resumes the preloaded entry and keeps at most the five pages around.
        for (int page = 1; page < 10; ++page) {
            await(pool.showPage(page));
            QVERIFY2(pool.size() <= 5, qPrintable(QString::number(pool.size())));
            QVERIFY(playing(engines.forReel(page + 1)));
            QTRY_COMPARE(engines.alive(), pool.size());
        }
        QCOMPARE(pool.reelIds(), (QList<qint64>{8, 9, 10}));
        for (int id = 8; id <= 9; ++id)
            QVERIFY(!playing(engines.forReel(id)));

        // Back to a kept page: it resumes where it was, without a new player.
        const int made = static_cast<int>(engines.made.size());
        await(pool.showPage(8));
        QVERIFY(playing(engines.forReel(9)));
        QCOMPARE(engines.made.size(), made);
    }

    void aLateOpenDoesNotPlayAReelNoLongerCurrent()
    {
        Engines engines;
        engines.configure = [](FakeMediaEngine *e) { e->holdOpens = true; };
        ReelList list;
        list.setReels(reels(6));
        ReelFeedPool pool(&list, kServer, engines.factory());
        QCoro::Task<> first = pool.showPage(0);
        // Two pages on: page 0's entry stays in the pool while it opens.
        QCoro::Task<> second = pool.showPage(2);
        QTRY_COMPARE(engines.made.size(), 2);
        QVERIFY(pool.videoLoading());
        engines.forReel(1)->releaseOpens();
        await(std::move(first));
        QVERIFY(pool.controllerFor(1)->isReady());
        QVERIFY(!engines.forReel(1)->calls().contains(u"play"_s));
        QVERIFY(pool.videoLoading());

        engines.forReel(3)->releaseOpens();
        // Its preload of page 3 waits on a held open too.
        QTRY_VERIFY(engines.forReel(4) && engines.forReel(4)->heldOpens() == 1);
        QVERIFY(playing(engines.forReel(3)));
        QVERIFY(!pool.videoLoading());
        engines.forReel(4)->releaseOpens();
        await(std::move(second));

        // Paging far: entries more than two pages behind go at once, and a reload while the new
        // page opens keeps the old load from playing.
        QCoro::Task<> stale = pool.showPage(5);
        QCOMPARE(pool.reelIds(), (QList<qint64>{4, 6}));
        QTRY_VERIFY(engines.forReel(6) && engines.forReel(6)->heldOpens() == 1);
        pool.bumpGeneration();
        engines.forReel(6)->releaseOpens();
        await(std::move(stale));
        QVERIFY(!engines.forReel(6)->calls().contains(u"play"_s));
    }

    void aFailedOpenShowsTheCoverAndALaterVisitRetries()
    {
        Engines engines;
        int opens = 0;
        engines.configure = [&opens](FakeMediaEngine *e) {
            if (opens++ == 0)
                e->openError = u"could not load the media"_s;
        };
        ReelList list;
        list.setReels(reels(3));
        ReelFeedPool pool(&list, kServer, engines.factory());
        await(pool.showPage(0));
        QVERIFY(!pool.videoLoading());
        QVERIFY(!pool.controllerFor(1));
        QTRY_VERIFY(!engines.made.value(0));

        await(pool.showPage(1));
        await(pool.showPage(0));
        QVERIFY(pool.controllerFor(1) && pool.controllerFor(1)->isReady());
        QVERIFY(playing(engines.forReel(1)));
        QVERIFY(!pool.videoLoading());
    }

    void muteReachesReadyEntriesAndAnOpeningOneWhenItPlays()
    {
        Engines engines;
        bool hold = false;
        engines.configure = [&hold](FakeMediaEngine *e) { e->holdOpens = hold; };
        ReelList list;
        list.setReels(reels(4));
        ReelFeedPool pool(&list, kServer, engines.factory());
        await(pool.showPage(0));
        hold = true;
        QCoro::Task<> opening = pool.showPage(2);
        QTRY_VERIFY(engines.forReel(3) && engines.forReel(3)->heldOpens() == 1);

        const QList<FakeMediaEngine *> ready{engines.forReel(1), engines.forReel(2)};
        for (FakeMediaEngine *e : ready)
            e->clearCalls();
        pool.setMuted(true);
        for (FakeMediaEngine *e : ready)
            QTRY_VERIFY(e->calls().contains(u"set mute=yes"_s));
        QVERIFY(!engines.forReel(3)->calls().contains(u"set mute=yes"_s));

        engines.forReel(3)->releaseOpens();
        QTRY_VERIFY(playing(engines.forReel(3)));
        const QStringList calls = engines.forReel(3)->calls();
        QCOMPARE(calls.mid(calls.lastIndexOf(u"play"_s) - 1, 2), (QStringList{u"set mute=yes"_s, u"play"_s}));
        QTRY_VERIFY(engines.forReel(4) && engines.forReel(4)->heldOpens() == 1);
        engines.forReel(4)->releaseOpens();
        await(std::move(opening));
    }

    void aOneReelList()
    {
        Engines engines;
        ReelList list;
        list.setReels(reels(1));
        ReelFeedPool pool(&list, kServer, engines.factory());
        await(pool.showPage(0));
        QCOMPARE(pool.reelIds(), QList<qint64>{1});
        QVERIFY(playing(engines.forReel(1)));
        pool.evictFarControllers(0);
        QCOMPARE(pool.size(), 1);
    }

    void nothingToLoadLeavesNoSpinner_data()
    {
        QTest::addColumn<QJsonObject>("reel");
        QTest::newRow("empty video") << QJsonObject{{u"id"_s, 3}, {u"video_url"_s, u""_s}};
        QTest::newRow("no video key") << QJsonObject{{u"id"_s, 3}};
        QTest::newRow("no id") << QJsonObject{{u"video_url"_s, u"/media/reel-1.mp4"_s}};
    }
    void nothingToLoadLeavesNoSpinner()
    {
        QFETCH(QJsonObject, reel);
        Engines engines;
        ReelList list;
        list.setReels({reel});
        ReelFeedPool pool(&list, kServer, engines.factory());
        QSignalSpy loading(&pool, &ReelFeedPool::videoLoadingChanged);
        await(pool.showPage(0));
        QVERIFY(!pool.videoLoading());
        QCOMPARE(loading.count(), 2); // set by the page change, cleared at once
        QCOMPARE(pool.size(), 0);
        QVERIFY(engines.made.isEmpty());
    }

    void closingThePoolEndsEveryPlayer()
    {
        Engines engines;
        ReelList list;
        list.setReels(reels(5));
        auto *pool = new ReelFeedPool(&list, kServer, engines.factory());
        await(pool->showPage(0));
        engines.configure = [](FakeMediaEngine *e) { e->holdOpens = true; };
        QCoro::Task<> pending = pool->showPage(3);
        QTRY_VERIFY(engines.forReel(4) && engines.forReel(4)->heldOpens() == 1);
        // Page 0's reel lies more than two pages behind: it went with the page change.
        QTRY_COMPARE(engines.alive(), 2);
        delete pool;
        await(std::move(pending));
        QTRY_COMPARE(engines.alive(), 0);
    }
};

QTEST_MAIN(TestReelPool)
#include "test_reel_pool.moc"
