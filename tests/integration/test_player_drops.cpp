// Two thousand players dropped the way a reel feed drops them, three alive at a time: each
// stops and goes while libmpv is still opening, stopping or playing, and its item lets go of its
// render context meanwhile. Every drop returns at once (a watchdog aborts the test when one does
// not within 30 s), and every dropped player's core is destroyed in the end: no teardown is left
// stuck behind, however long the feed runs. Run it on a busy machine too (scripts/test-loaded.sh):
// what it guards against showed there.
#include "presentation/media/mpv/mpv_core.h"
#include "presentation/media/mpv/software_video_item.h"
#include "media_test_support.h"
#include "player_drops.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QTest>

using namespace nivra::test;

class TestPlayerDrops : public QObject
{
    Q_OBJECT

    TempDir m_tmp;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_clip = makeTestClip(5, QStringLiteral("320x180"));
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void twoThousandDrops()
    {
        constexpr int kDrops = 2000;
        QElapsedTimer clock;
        clock.start();
        std::vector<DroppedPlayer<SoftwareVideoItem>> players;
        // The last two players stay (see dropPlayersWhileStopping()).
        dropPlayersWhileStopping<SoftwareVideoItem>(
            m_clip, kDrops + 2,
            [](int) {
                auto item = std::make_unique<SoftwareVideoItem>();
                item->setSize(QSizeF(160, 90));
                return item;
            },
            players);
        if (QTest::currentTestFailed())
            return;
        players.clear();
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 120000);
        qInfo("%d players dropped and their cores gone in %.0f s", kDrops, double(clock.elapsed()) / 1000.0);
    }
};

QTEST_MAIN(TestPlayerDrops)
#include "test_player_drops.moc"
