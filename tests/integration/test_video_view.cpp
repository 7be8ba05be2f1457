// The video items over real libmpv: the software item offscreen (the view picks it there),
// loads waiting for a video surface, and either side going away while a video plays.
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/mpv_core.h"
#include "presentation/media/mpv/software_video_item.h"
#include "presentation/media/video_view.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace nivra::test;

namespace {

std::unique_ptr<LibmpvEngine> makeEngine()
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    return std::make_unique<LibmpvEngine>(options);
}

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

// Aborts the process when no step is reported for 30 s: a drop that never returns would
// otherwise leave the test hanging until the runner's own time-out, with no word of where.
class DropWatchdog
{
public:
    DropWatchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~DropWatchdog()
    {
        {
            std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void stepped()
    {
        {
            std::lock_guard guard(m_lock);
            ++m_step;
        }
        m_wake.notify_one();
    }

private:
    void watch()
    {
        std::unique_lock guard(m_lock);
        while (!m_done) {
            const int seen = m_step;
            if (!m_wake.wait_for(guard, std::chrono::seconds(30), [&] { return m_done || m_step != seen; })) {
                std::fprintf(stderr, "a player's drop did not return (after %d drops)\n", m_step);
                std::abort();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    int m_step = 0;
    std::thread m_thread;
};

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
        auto engine = makeEngine();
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
        auto engine = makeEngine();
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
        auto engine = makeEngine();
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
        auto engine = makeEngine();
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
    // Each drop at a different moment of the stop; a drop that never returns aborts the test.
    void enginesGoWhileStopping()
    {
        std::mt19937 random(20261217);
        DropWatchdog watchdog;
        struct Player {
            std::unique_ptr<LibmpvEngine> engine;
            std::unique_ptr<SoftwareVideoItem> item;
        };
        std::vector<Player> players;
        for (int i = 0; i < 90; ++i) {
            Player p{makeEngine(), std::make_unique<SoftwareVideoItem>()};
            p.item->setSize(QSizeF(160, 90));
            p.item->setEngine(p.engine.get());
            auto open = p.engine->open(m_clip);
            if (i % 3 != 0) {
                QVERIFY(await(std::move(open)));
                p.engine->play();
                QTRY_VERIFY(p.item->framesRendered() > 1);
            }
            players.push_back(std::move(p));
            if (players.size() < 3)
                continue;
            // The oldest goes, at a different point of its life each time.
            Player gone = std::move(players.front());
            players.erase(players.begin());
            gone.engine->stop();
            const int turns = std::uniform_int_distribution<int>(0, 3)(random);
            for (int t = 0; t < turns; ++t)
                QCoreApplication::processEvents();
            gone.engine.reset();
            QVERIFY(gone.item->engine() == nullptr);
            watchdog.stepped();
        }
        // The dropped players' cores all go (off this thread, each may take a fifth of a second),
        // the two still held stay.
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 2, 60000);
        players.clear();
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 60000);
    }
};

QTEST_MAIN(TestVideoView)
#include "test_video_view.moc"
