// Players dropped the way a reel feed drops them, three alive at a time: each
// stops and goes while libmpv is still opening, stopping or playing, and its item lets go of its
// render context meanwhile. Every drop returns at once (a watchdog aborts the test, with every
// thread's stack, when one does not), and every dropped player's core is destroyed in the end: no
// teardown is left stuck behind, however long the feed runs. Run it on a busy machine too
// (scripts/test-loaded.sh): what it guards against showed there.
//
// The suite drops 300 players, which keeps it within CI's time; NIVRA_PLAYER_DROPS=2000 runs the
// long form (several minutes each on a busy machine), the one that once left a teardown stuck.
//
// It runs twice: offscreen with the software item, and under a display with the OpenGL item, the
// one a feed shows on a GPU, whose render contexts are freed on the scene graph's render thread.
// There every other dropped item goes with its engine, the others stay a frame longer.
#include "presentation/media/media_layer.h"
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/mpv_core.h"
#include "presentation/media/mpv/software_video_item.h"
#include "media_test_support.h"
#include "player_drops.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>

using namespace nivra::test;

class TestPlayerDrops : public QObject
{
    Q_OBJECT

    TempDir m_tmp;
    int m_drops = 300;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // An OpenGL item's engine notes each load that waits for its render context: two thousand
        // notes would use up Qt Test's budget of messages and hide what the run ends with.
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.player.debug=false"));
        if (isOpenGlRun())
            MediaLayer::selectGraphicsApi();
        bool given = false;
        if (const int drops = qEnvironmentVariableIntValue("NIVRA_PLAYER_DROPS", &given); given && drops > 0)
            m_drops = drops;
        m_clip = makeTestClip(5, QStringLiteral("320x180"));
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void manyDrops()
    {
        QElapsedTimer clock;
        clock.start();
        if (isOpenGlRun())
            dropOpenGlPlayers();
        else
            dropSoftwarePlayers();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 120000);
        qInfo("%d players dropped and their cores gone in %.0f s", m_drops, double(clock.elapsed()) / 1000.0);
    }

private:
    void dropSoftwarePlayers()
    {
        std::vector<DroppedPlayer<SoftwareVideoItem>> players;
        // The last two players stay (see dropPlayersWhileStopping()).
        dropPlayersWhileStopping<SoftwareVideoItem>(
            m_clip, m_drops + 2,
            [](int) {
                auto item = std::make_unique<SoftwareVideoItem>();
                item->setSize(QSizeF(160, 90));
                return item;
            },
            players);
    }

    void dropOpenGlPlayers()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the OpenGL run needs a display with OpenGL (runs under xvfb-run)");
        auto scene = dropScene();
        QVERIFY(scene);
        std::vector<DroppedPlayer<GlVideoItem>> players;
        dropGlPlayersWhileStopping(m_clip, m_drops + 2, scene->view.get(), scene->root(), players);
        if (QTest::currentTestFailed())
            return;
        // The window closes with the last two players on it: their render contexts go with the
        // scene graph, before their cores.
        scene.reset();
        players.clear();
    }
};

QTEST_MAIN(TestPlayerDrops)
#include "test_player_drops.moc"
