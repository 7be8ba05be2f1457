// The reels' player pool over real libmpv on the dev server's vertical clips: three looping
// players across fifty page changes, each page's reel playing in its view, and no player left
// once the pool is gone (the ASan build, -DNIVRA_SANITIZE=address, checks for leaks as well).
#include "data/api/server_config.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/presentation/reel_media_player.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "reel_pool_views.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QTest>

#include <memory>

using namespace nivra::test;
using namespace Qt::StringLiterals;

// Walks a ReelFeedPool of real LibmpvEngine players back and forth over three reels and checks
// after each step which engine plays. initTestCase loads the media module and makes the server
// fixture; the test then builds the list, pool and views on top of it and takes views and pool
// down again in the opposite order.
class TestReelPoolLibmpv : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        const QString error = loadMediaModule();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_fx = std::make_unique<DevServerFixture>();
        // A skip in initTestCase skips every test function of the class, so without the clips the
        // run reports a skip and not a playback failure.
        if (!m_fx->hasSampleMedia())
            QSKIP("the sample clips are missing (scripts/make-sample-media.sh)");
    }
    void cleanupTestCase() { m_fx.reset(); }

    void threeLoopingPlayersAcrossFiftyPageChanges()
    {
        const int baseline = MediaEngine::liveInstances();
        ReelList list;
        QList<QJsonObject> reels;
        for (int i = 1; i <= 3; ++i)
            reels << QJsonObject{{u"id"_s, i}, {u"video_url"_s, u"/media/reel-%1.mp4"_s.arg(i)}};
        list.setReels(reels);
        auto pool = std::make_unique<ReelFeedPool>(&list, ServerConfig(m_fx->origin(), u"nivra"_s), ReelMediaPlayer::factory([] {
            LibmpvEngine::Options options;
            // The null output needs no sound device.
            options.audioOutput = u"null"_s;
            return new LibmpvEngine(options);
        }));
        auto views = std::make_unique<ReelPoolViews>(pool.get());
        views->window()->show();

        for (int step = 0; step < 50; ++step) {
            // Down and back up: 0, 1, 2, 1, 0, 1, ...
            static constexpr int kPages[] = {0, 1, 2, 1};
            const int page = kPages[step % 4];
            await(pool->showPage(page));
            QVERIFY(!pool->videoLoading());
            QVERIFY2(pool->size() <= 3, qPrintable(QString::number(pool->size())));
            auto *engine = qobject_cast<MediaEngine *>(pool->controllerForPage(page)->videoSource());
            QVERIFY(engine);
            QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 15000);
            for (int other = 0; other < 3; ++other) {
                // A page may have no controller at all; one that exists must have stopped, which
                // is retried because a pause can reach mpv later.
                if (ReelController *c = pool->controllerForPage(other); c && other != page)
                    QTRY_VERIFY(!qobject_cast<MediaEngine *>(c->videoSource())->isPlaying());
            }
            if (step == 0) {
                QCOMPARE(engine->rawProperty(u"loop-file"_s).toString(), u"inf"_s);
                // Playing is only a state, so a growing frame count is asked for as well.
                const int frames = views->framesOf(1);
                QTRY_VERIFY_WITH_TIMEOUT(views->framesOf(1) > frames, 15000);
            }
        }
        // Step 49 lands on page 1 (49 % 4 = 1), which has a reel on either side, so all three are
        // held.
        QCOMPARE(pool->size(), 3);
        QCOMPARE(MediaEngine::liveInstances() - baseline, 3);

        // The views were built on the raw pool pointer, so they go before the pool.
        views.reset();
        pool.reset();
        QTRY_COMPARE(MediaEngine::liveInstances(), baseline);
    }
};

QTEST_MAIN(TestReelPoolLibmpv)
#include "test_reel_pool_libmpv.moc"
