// The video items over real libmpv: the software item offscreen (the view picks it there),
// loads waiting for a video surface, and either side going away while a video plays.
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/mpv_core.h"
#include "presentation/media/mpv/software_video_item.h"
#include "presentation/media/video_view.h"
#include "media_test_support.h"
#include "player_drops.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace nivra::test;

namespace {

// testsrc draws colour bars: a real frame has many colours and no transparency.
void checkVideoFrame(const QImage &image)
{
    QVERIFY(!image.isNull());
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    int transparent = 0;
    for (int y = 0; y < img.height(); y += 4) {
        for (int x = 0; x < img.width(); x += 4) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) != 255)
                ++transparent;
            colours.insert(p | 0xFF000000U);
        }
    }
    QCOMPARE(transparent, 0);
    QVERIFY2(colours.size() > 8, qPrintable(QStringLiteral("%1 colours").arg(colours.size())));
    const QRgb centre = img.pixel(img.width() / 2, img.height() / 2);
    QVERIFY(qRed(centre) + qGreen(centre) + qBlue(centre) > 60);
}

} // namespace

class TestVideoView : public QObject
{
    Q_OBJECT

    TempDir m_tmp;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // The view makes its item from the media module, which this test links and loads.
        const QString mediaError = loadMediaModule();
        QVERIFY2(mediaError.isEmpty(), qPrintable(mediaError));
        m_clip = makeTestClip(5, QStringLiteral("640x360"));
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void softwareFramesOffscreen()
    {
        auto engine = makeSilentEngine();
        QmlScreen screen(QStringLiteral("VideoView"),
                         {{QStringLiteral("engine"), QVariant::fromValue<MediaEngine *>(engine.get())}}, QSize(640, 360));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *view = qobject_cast<VideoView *>(screen.root());
        QVERIFY(view);
        QCOMPARE(view->backend(), QStringLiteral("software"));
        auto *surface = qobject_cast<SoftwareVideoItem *>(view->surface());
        QVERIFY(surface);
        QCOMPARE(surface->size(), QSizeF(640, 360));

        QVERIFY(await(engine->open(m_clip)));
        await(engine->seek(2000));
        QTRY_VERIFY(surface->framesRendered() > 0);
        checkVideoFrame(surface->lastFrame());
        QCOMPARE(surface->lastFrame().size(), QSize(640, 360));

        const QImage shot = screen.grab();
        checkVideoFrame(shot);
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/player-video-frame.png")));

        // Playing keeps frames coming.
        const int before = surface->framesRendered();
        engine->play();
        QTRY_VERIFY(surface->framesRendered() > before + 5);
    }

    void loadWaitsForASurface()
    {
        auto engine = makeSilentEngine();
        QSignalSpy loaded(engine.get(), &MediaEngine::loaded);
        auto open = engine->open(m_clip);
        // Without a surface libmpv would end the file at once; the load waits instead. The core
        // takes requests in the order they are made: once a later one is answered, a load sent
        // before it would be in the core's playlist.
        await(engine->setRawProperty(QStringLiteral("volume"), QStringLiteral("100")));
        QCOMPARE(engine->rawProperty(QStringLiteral("playlist-count")).toInt(), 0);
        QCOMPARE(loaded.count(), 0);
        SoftwareVideoItem item;
        item.setSize(QSizeF(320, 180));
        item.setEngine(engine.get());
        QVERIFY(await(std::move(open)));
        QTRY_VERIFY(item.framesRendered() > 0);
        checkVideoFrame(item.lastFrame());
    }

    void engineGoesFirstWhilePlaying()
    {
        auto engine = makeSilentEngine();
        QmlScreen screen(QStringLiteral("VideoView"),
                         {{QStringLiteral("engine"), QVariant::fromValue<MediaEngine *>(engine.get())}}, QSize(320, 180));
        auto *view = qobject_cast<VideoView *>(screen.root());
        auto *surface = qobject_cast<SoftwareVideoItem *>(view->surface());
        QVERIFY(await(engine->open(m_clip)));
        engine->play();
        QTRY_VERIFY(surface->framesRendered() > 3);
        engine.reset();
        QVERIFY(view->engine() == nullptr);
        // The view keeps drawing its last frame and nothing else happens: with the engine gone
        // only a frame already queued to this thread could still arrive.
        const int frames = surface->framesRendered();
        screen.grab();
        QVERIFY(runQueuedCalls());
        screen.grab();
        QCOMPARE(surface->framesRendered(), frames);
    }

    void viewGoesFirstWhilePlaying()
    {
        auto engine = makeSilentEngine();
        {
            QmlScreen screen(QStringLiteral("VideoView"),
                             {{QStringLiteral("engine"), QVariant::fromValue<MediaEngine *>(engine.get())}}, QSize(320, 180));
            QVERIFY(await(engine->open(m_clip)));
            engine->play();
            auto *surface = qobject_cast<SoftwareVideoItem *>(qobject_cast<VideoView *>(screen.root())->surface());
            QTRY_VERIFY(surface->framesRendered() > 3);
        }
        // The engine outlives its view for a moment (the player pauses and closes it later).
        engine->pause();
        QTRY_VERIFY(!engine->isPlaying());
        engine.reset();
    }

    // A feed drops players as the user pages on: stop, then the engine goes at the next turn
    // while libmpv is still stopping, and the item lets go of its render context meanwhile.
    void enginesGoWhileStopping()
    {
        std::vector<DroppedPlayer<SoftwareVideoItem>> players;
        dropPlayersWhileStopping<SoftwareVideoItem>(
            m_clip, 90,
            [](int) {
                auto item = std::make_unique<SoftwareVideoItem>();
                item->setSize(QSizeF(160, 90));
                return item;
            },
            players);
        if (QTest::currentTestFailed())
            return;
        players.clear();
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 60000);
    }
};

QTEST_MAIN(TestVideoView)
#include "test_video_view.moc"
