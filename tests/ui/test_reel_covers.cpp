// The first-frame covers of reels: the process-wide cache of 16 with its least-recently-used
// eviction and shared preparations (a fake preparer), the cover item that drops late results,
// and with real libmpv on a sample clip: the frame shows, the player never plays or sounds.
#include "presentation/kit/reel_first_frame_cover.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include "foundation/signal_wait.h"

#include <chrono>

#include <memory>

using namespace nivra::test;
using namespace Qt::StringLiterals;

class CoverGate : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void go();
};

namespace {

QString urlOf(int i)
{
    return u"http://127.0.0.1:9/media/vertical-%1.mp4"_s.arg(i);
}

// A frame that tells which URL it was prepared for.
QImage frameOf(const QString &url)
{
    QImage image(36, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv(static_cast<int>(qHash(url) % 360), 200, 200));
    return image;
}

bool hasPicture(const QImage &image)
{
    if (image.isNull())
        return false;
    const QColor first = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixelColor(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

class TestReelCovers : public QObject
{
    Q_OBJECT

    QStringList m_prepared;
    bool m_hold = false;
    CoverGate m_gate;

    QCoro::Task<QImage> prepareFake(QString url)
    {
        m_prepared << url;
        if (m_hold)
            co_await signalWithin(&m_gate, &CoverGate::go, std::chrono::minutes(5));
        co_return frameOf(url);
    }

    static ReelCoverFrames *frames() { return ReelCoverFrames::instance(); }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        m_prepared.clear();
        m_hold = false;
        frames()->setPreparer([this](QString url) { return prepareFake(std::move(url)); });
    }

    void cleanup()
    {
        if (m_hold)
            Q_EMIT m_gate.go();
        QTRY_COMPARE(frames()->preparing(), 0);
        frames()->setPreparer({});
    }

    void theSeventeenthUrlEvictsTheLeastRecentlyUsed()
    {
        for (int i = 0; i < 17; ++i)
            await(frames()->obtain(urlOf(i)));
        QCOMPARE(frames()->urls().size(), 16);
        QCOMPARE(frames()->urls().first(), urlOf(1));
        QCOMPARE(frames()->urls().last(), urlOf(16));
        QVERIFY(!frames()->frameFor(urlOf(0)));
        // Gone means prepared afresh.
        await(frames()->obtain(urlOf(0)));
        QCOMPARE(m_prepared.count(urlOf(0)), 2);
        QVERIFY(!frames()->urls().contains(urlOf(1)));
    }

    void aTouchProtectsAUrl()
    {
        for (int i = 0; i < 16; ++i)
            await(frames()->obtain(urlOf(i)));
        QVERIFY(frames()->frameFor(urlOf(0)));
        await(frames()->obtain(urlOf(16)));
        QVERIFY(frames()->urls().contains(urlOf(0)));
        QVERIFY(!frames()->urls().contains(urlOf(1)));
        // A hit through obtain() touches too.
        await(frames()->obtain(urlOf(2)));
        await(frames()->obtain(urlOf(17)));
        QVERIFY(frames()->urls().contains(urlOf(2)));
        QVERIFY(!frames()->urls().contains(urlOf(3)));
        QCOMPARE(m_prepared.size(), 18);
    }

    void twoMissesShareOnePreparation()
    {
        m_hold = true;
        QCoro::Task<QImage> first = frames()->obtain(urlOf(1));
        QCoro::Task<QImage> second = frames()->obtain(urlOf(1));
        QCOMPARE(m_prepared, QStringList{urlOf(1)});
        Q_EMIT m_gate.go();
        QCOMPARE(await(std::move(first)), frameOf(urlOf(1)));
        QCOMPARE(await(std::move(second)), frameOf(urlOf(1)));
        QCOMPARE(m_prepared.size(), 1);
        m_hold = false;
    }

    void onlyAFewPlayersOpenAtOnce()
    {
        m_hold = true;
        std::vector<QCoro::Task<QImage>> tasks;
        for (int i = 0; i < 10; ++i)
            tasks.push_back(frames()->obtain(urlOf(i)));
        QCOMPARE(frames()->preparing(), 10);
        QCOMPARE(m_prepared.size(), ReelCoverFrames::kConcurrentPreparations);
        m_hold = false;
        Q_EMIT m_gate.go();
        for (auto &t : tasks)
            await(std::move(t));
        QCOMPARE(m_prepared.size(), 10);
    }

    void aCoverShowsOnlyTheUrlItShows()
    {
        ReelCoverFrame cover;
        m_hold = true;
        cover.setUrl(urlOf(1));
        QVERIFY(!cover.isReady());
        cover.setUrl(urlOf(2));
        QCOMPARE(m_prepared, (QStringList{urlOf(1), urlOf(2)}));
        QSignalSpy ready(&cover, &ReelCoverFrame::readyChanged);
        m_hold = false;
        Q_EMIT m_gate.go();
        QTRY_COMPARE(frames()->preparing(), 0);
        QCOMPARE(cover.image(), frameOf(urlOf(2)));
        QCOMPARE(ready.count(), 1);
        // The late one is cached all the same: switching back shows it at once, no spinner.
        QVERIFY(frames()->urls().contains(urlOf(1)));
        cover.setUrl(urlOf(1));
        QVERIFY(cover.isReady());
        QCOMPARE(cover.image(), frameOf(urlOf(1)));
        QCOMPARE(m_prepared.size(), 2);

        // A URL the cache does not hold: the spinner comes back until its frame is in.
        m_hold = true;
        cover.setUrl(urlOf(3));
        QVERIFY(!cover.isReady());
        m_hold = false;
        Q_EMIT m_gate.go();
        QTRY_VERIFY(cover.isReady());
        QCOMPARE(cover.image(), frameOf(urlOf(3)));
        // Nothing to show: black without a spinner.
        cover.setUrl(QString());
        QVERIFY(cover.isReady());
        QVERIFY(cover.image().isNull());
    }

    void theFirstFrameOfARealClip()
    {
        QVERIFY2(loadMediaModule().isEmpty(), "the media module did not load");
        DevServerFixture fx;
        if (!fx.hasSampleMedia())
            QSKIP("the sample clips are missing (scripts/make-sample-media.sh)");
        LibmpvEngine::Options options;
        options.audioOutput = u"null"_s;
        auto engine = std::make_unique<LibmpvEngine>(options);
        const QImage frame = await(ReelCoverFrames::grabFirstFrame(engine.get(), fx.mediaUrl(u"reel-1.mp4"_s)));
        QVERIFY(hasPicture(frame));
        QCOMPARE(frame.size(), QSize(ReelCoverFrames::kFrameWidth, ReelCoverFrames::kFrameHeight));
        // Opened paused and muted: it never played and never made a sound.
        QVERIFY(!engine->isPlaying());
        QVERIFY(engine->isMuted());
        QCOMPARE(engine->rawProperty(u"mute"_s).toBool(), true);
        QCOMPARE(engine->rawProperty(u"pause"_s).toBool(), true);
        QVERIFY(engine->position() < 100);

        // A video that cannot be opened gives no frame (the tile stays black).
        QVERIFY(await(ReelCoverFrames::grabFirstFrame(engine.get(), fx.mediaUrl(u"missing.mp4"_s))).isNull());

        // The kit's cover with the cache's own preparer, drawn in a window.
        frames()->setPreparer({});
        frames()->setEngineFactory([options] { return new LibmpvEngine(options); });
        const int before = MediaEngine::liveInstances();
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/"_s);
        view.setColor(Qt::darkGray);
        QQmlComponent c(view.engine());
        c.setData("import QtQuick\nimport Nivra\nItem { width: 300; height: 240\n"
                  "  Row { spacing: 10; ReelFirstFrameCover { objectName: 'a'; width: 120; height: 213; url: '"
                      + fx.mediaUrl(u"reel-2.mp4"_s).toUtf8()
                      + "' }\n  ReelFirstFrameCover { objectName: 'b'; width: 120; height: 213; url: '"
                      + fx.mediaUrl(u"reel-2.mp4"_s).toUtf8() + "' } } }\n",
                  QUrl(u"qrc:/test/Covers.qml"_s));
        auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        QVERIFY2(root, qPrintable(c.errorString()));
        view.setContent(QUrl(), &c, root);
        view.resize(300, 240);
        view.show();
        QQuickItem *a = find(root, u"a"_s);
        QVERIFY(a);
        QTRY_VERIFY_WITH_TIMEOUT(a->property("ready").toBool(), 20000);
        QTRY_VERIFY(find(root, u"b"_s)->property("ready").toBool());
        QVERIFY(!find(a, u"reelCoverSpinner"_s)->isVisible());
        // Two covers of one video, one preparation, and no player left once the frame is in.
        QTRY_COMPARE(MediaEngine::liveInstances(), before);
        QVERIFY(waitFrames(&view, 2));
        const QImage shot = view.grabWindow();
        QVERIFY(hasPicture(shot.copy(0, 0, 120, 213)));
        QDir().mkpath(QStringLiteral(NIVRA_SHOTS_DIR));
        shot.save(QStringLiteral(NIVRA_SHOTS_DIR "/reel-covers.png"));
        frames()->setEngineFactory({});
        frames()->clear();
    }
};

QTEST_MAIN(TestReelCovers)
#include "test_reel_covers.moc"
