// The OpenGL video item under a real (software OpenGL) display, and what it leaves on the
// screen, read back from the display server (not a fresh render of the scene): the picture in
// every scene frame, whether or not libmpv had a new frame for it, playing and paused, drawn
// straight into the window and through a texture.
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/mpv_core.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/video_view.h"
#include "media_test_support.h"
#include "player_drops.h"
#include "frame_counter.h"
#include "ui_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <mutex>

using namespace nivra::test;

namespace {

constexpr QSize kWindow(640, 400);
// Scene frames looked at per case.
constexpr int kFrames = 40;

// The window as the display server holds it.
QImage onScreen(QQuickView *view)
{
    return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Under the video: a colour the test picture has next to nowhere.
constexpr QRgb kBackdrop = qRgb(37, 201, 99);

bool lit(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c) > 60;
}

bool backdrop(QRgb c)
{
    return std::abs(qRed(c) - qRed(kBackdrop)) + std::abs(qGreen(c) - qGreen(kBackdrop)) + std::abs(qBlue(c) - qBlue(kBackdrop)) < 12;
}

// Of a grid of points over the video's area, the share that passes `test`.
template<typename Test>
double share(const QImage &image, const QRect &area, Test test)
{
    int passed = 0;
    int points = 0;
    for (int y = area.top() + 4; y < area.bottom() - 4; y += 8) {
        for (int x = area.left() + 4; x < area.right() - 4; x += 8) {
            ++points;
            if (test(image.pixel(x, y)))
                ++passed;
        }
    }
    return points ? double(passed) / points : 0;
}

// The test picture all over the video's area: mostly lit (it has a few black bars, a black
// frame has none), and the backdrop showing through nowhere (a point of the picture's colour
// bands may come close to it).
bool showsPicture(const QImage &image, const QRect &area)
{
    return share(image, area, lit) > 0.5 && share(image, area, backdrop) < 0.02;
}

// How long each synchronisation of a window held its GUI thread, measured on the render thread.
class SyncClock
{
public:
    explicit SyncClock(QQuickWindow *window)
    {
        m_clock.start();
        m_before = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                                    [this] { m_started = m_clock.nsecsElapsed(); }, Qt::DirectConnection);
        m_after = QObject::connect(window, &QQuickWindow::afterSynchronizing, window, [this] {
            std::lock_guard lock(m_lock);
            m_syncs.push_back({m_started, m_clock.nsecsElapsed() - m_started});
        }, Qt::DirectConnection);
    }
    // The window may outlive the clock and synchronise again meanwhile. Both signals come while
    // the GUI thread waits for the synchronisation, so none is under way while this runs.
    ~SyncClock()
    {
        QObject::disconnect(m_before);
        QObject::disconnect(m_after);
    }
    SyncClock(const SyncClock &) = delete;
    SyncClock &operator=(const SyncClock &) = delete;
    [[nodiscard]] qint64 now() const { return m_clock.nsecsElapsed(); }
    // The longest synchronisation that began after `since`, in milliseconds.
    [[nodiscard]] double longestSince(qint64 since)
    {
        std::lock_guard lock(m_lock);
        qint64 longest = 0;
        for (const auto &[start, length] : m_syncs) {
            if (start >= since)
                longest = std::max(longest, length);
        }
        return double(longest) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    QMetaObject::Connection m_before;
    QMetaObject::Connection m_after;
    qint64 m_started = 0;
    std::mutex m_lock;
    std::vector<std::pair<qint64, qint64>> m_syncs;
};

} // namespace

class TestVideoViewGl : public QObject
{
    Q_OBJECT

    TempDir m_tmp;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        MediaLayer::selectGraphicsApi();
        // The view makes its item from the media module, which this test links and loads.
        const QString mediaError = loadMediaModule();
        QVERIFY2(mediaError.isEmpty(), qPrintable(mediaError));
        m_clip = makeTestClip();
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void openGlFrames()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<LibmpvEngine>(options);
        QmlScreen screen(QStringLiteral("VideoView"),
                         {{QStringLiteral("engine"), QVariant::fromValue<MediaEngine *>(engine.get())}}, QSize(320, 180));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *view = qobject_cast<VideoView *>(screen.root());
        QCOMPARE(view->backend(), QStringLiteral("opengl"));
        auto *surface = qobject_cast<GlVideoItem *>(view->surface());
        QVERIFY(surface);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));

        QVERIFY(await(engine->open(m_clip)));
        await(engine->seek(2000));
        QTRY_VERIFY(surface->framesRendered() > 0);
        engine->play();
        QTRY_VERIFY(surface->framesRendered() > 5);

        const QImage shot = screen.grab().convertToFormat(QImage::Format_ARGB32);
        const QRgb centre = shot.pixel(shot.width() / 2, shot.height() / 2);
        QCOMPARE(qAlpha(centre), 255);
        QVERIFY(qRed(centre) + qGreen(centre) + qBlue(centre) > 60);

        // The engine going first while playing: the renderer lets go of its core.
        engine.reset();
        QVERIFY(FrameCounter(screen.view()).next());
    }

    void pictureInEveryFrame_data()
    {
        QTest::addColumn<bool>("coversWindow");
        QTest::addColumn<bool>("playing");
        // Nothing but the video in the window: the scene graph draws nothing before it.
        QTest::addColumn<bool>("alone");
        QTest::newRow("whole window, paused") << true << false << false;
        QTest::newRow("whole window, playing") << true << true << false;
        QTest::newRow("whole window, playing, alone") << true << true << true;
        QTest::newRow("part of the window, paused") << false << false << false;
        QTest::newRow("part of the window, playing") << false << true << false;
    }

    void pictureInEveryFrame()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        QFETCH(bool, coversWindow);
        QFETCH(bool, playing);
        QFETCH(bool, alone);

        const QRect videoArea = coversWindow ? QRect(QPoint(0, 0), kWindow) : QRect(80, 20, 480, 360);
        // Where the 16:9 picture lies in it (libmpv puts black bars around).
        const QRect picture = coversWindow ? QRect(0, 20, 640, 360) : QRect(80, 65, 480, 270);
        // A backdrop under the video (the window's colour) and a red square above it: the
        // square must stay drawn over the picture.
        const QString video = QStringLiteral("VideoView { objectName: \"video\"; x: %1; y: %2; width: %3; height: %4 }\n")
                                  .arg(videoArea.x())
                                  .arg(videoArea.y())
                                  .arg(videoArea.width())
                                  .arg(videoArea.height());
        // A translucent square too: the scene graph ends each frame with blending on, which
        // libmpv must not inherit.
        const QString decor = QStringLiteral("Rectangle { anchors.fill: parent; color: \"%1\" }\n%2"
                                             "Rectangle { x: %3; y: %4; width: 12; height: 12; color: \"#ff0000\" }\n"
                                             "Rectangle { x: %5; y: %4; width: 12; height: 12; color: \"#80ffffff\" }\n")
                                  .arg(QColor(kBackdrop).name(), video)
                                  .arg(videoArea.x() + 8)
                                  .arg(videoArea.y() + 8)
                                  .arg(videoArea.x() + 28);
        const QByteArray qml = (QStringLiteral("import QtQuick\nimport Nivra\nItem {\n") + (alone ? video : decor)
                                + QStringLiteral("}\n"))
                                   .toUtf8();
        QmlScene scene(qml, kWindow, QUrl(QStringLiteral("videoOnScreen.qml")), QColor(kBackdrop));
        QVERIFY2(scene.errors.isEmpty(), qPrintable(scene.errors));
        auto *view = scene.find<VideoView>(QStringLiteral("video"));
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
        QCOMPARE(view->backend(), QStringLiteral("opengl"));
        auto *surface = qobject_cast<GlVideoItem *>(view->surface());
        QVERIFY(surface);

        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<LibmpvEngine>(options);
        view->setEngine(engine.get());
        QVERIFY(await(engine->open(m_clip)));
        await(engine->seek(2000));
        QTRY_VERIFY(surface->framesRendered() > 0);
        if (playing) {
            engine->play();
            QTRY_VERIFY(surface->framesRendered() > 5);
        }
        QCOMPARE(surface->drawsDirectly(), coversWindow);

        // The first frame reaches the screen...
        QTRY_VERIFY2(showsPicture(onScreen(scene.view.get()), picture), "no picture on the screen");
        // ...and stays there in every scene frame after it, each drawn for its own sake (as a
        // control fading over the video would), with or without a new video frame.
        FrameCounter frames(scene.view.get());
        for (int i = 0; i < kFrames; ++i) {
            QVERIFY(frames.next());
            const QImage shot = onScreen(scene.view.get());
            if (!showsPicture(shot, picture) || (!alone && shot.pixel(videoArea.x() + 14, videoArea.y() + 14) != qRgb(255, 0, 0))) {
                const QString file = QDir::temp().filePath(QStringLiteral("video-on-screen-failed.png"));
                shot.save(file);
                QFAIL(qPrintable(QStringLiteral("scene frame %1: no picture, or the square above it is gone (%2)").arg(i).arg(file)));
            }
        }
        if (!playing)
            QVERIFY(!engine->isPlaying());
    }

    // The feed's drops under the OpenGL item. The item lets go of its render context at the
    // synchronisation after its engine went, with the GUI thread blocked there, and libmpv's
    // free waits for the core, which may still be stopping or opening a file. Every other item
    // goes with its engine (its node is deleted); the window closes with the last two players
    // on it (the scene graph's OpenGL context goes before their render contexts).
    void enginesGoWhileStopping()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        auto scene = dropScene();
        QVERIFY(scene);
        std::vector<DroppedPlayer<GlVideoItem>> players;
        dropGlPlayersWhileStopping(m_clip, 60, scene->view.get(), scene->root(), players);
        if (QTest::currentTestFailed())
            return;
        for (const auto &p : players)
            QVERIFY(p.item->framesRendered() > 1);
        scene.reset();
        players.clear();
        QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 60000);
    }

    // How long a drop holds the GUI thread: the synchronisation in which the item lets go of its
    // render context. A feed drops a player at every page, while the next one starts playing.
    void dropHoldsNoFrame()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        auto scene = dropScene();
        QVERIFY(scene);
        SyncClock clock(scene->view.get());
        std::vector<double> held;
        for (int i = 0; i < 30; ++i) {
            auto engine = makeSilentEngine();
            auto item = smallItem(scene->root(), i);
            item->setEngine(engine.get());
            QVERIFY(await(engine->open(m_clip)));
            engine->play();
            QTRY_VERIFY(item->framesRendered() > 1);
            const qint64 dropped = clock.now();
            engine->stop();
            engine.reset();
            if (i % 2 == 0)
                item.reset();
            QVERIFY(nextFrame(scene->view.get()));
            QVERIFY(nextFrame(scene->view.get()));
            held.push_back(clock.longestSince(dropped));
            item.reset();
            QVERIFY(nextFrame(scene->view.get()));
            QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 0, 30000);
        }
        std::sort(held.begin(), held.end());
        const auto at = [&](double q) { return held[std::min(held.size() - 1, static_cast<size_t>(q * double(held.size())))]; };
        qInfo("GUI thread held by a drop over %d drops: p50 %.1f ms, p90 %.1f ms, max %.1f ms", int(held.size()), at(0.5),
              at(0.9), held.back());
        // No longer than a frame (the free of a playing player's context alone took about that).
        QVERIFY2(at(0.9) < 16.0, "a drop held the GUI thread for a frame or more");
    }

    // An engine moved from one item to another while it plays, and back: the item taking it
    // waits until the other's render context is freed (libmpv takes one per core; both items
    // synchronise in the same frame, in either order), and the video comes back on it.
    void engineMovesToAnotherItem()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        auto scene = dropScene();
        QVERIFY(scene);
        auto engine = makeSilentEngine();
        auto first = smallItem(scene->root(), 0);
        auto second = smallItem(scene->root(), 1);
        first->setEngine(engine.get());
        QVERIFY(await(engine->open(m_clip)));
        await(engine->setRawProperty(QStringLiteral("loop-file"), QStringLiteral("inf")));
        engine->play();
        QTRY_VERIFY(first->framesRendered() > 1);
        for (int move = 0; move < 4; ++move) {
            GlVideoItem *from = move % 2 == 0 ? first.get() : second.get();
            GlVideoItem *to = move % 2 == 0 ? second.get() : first.get();
            const int before = to->framesRendered();
            from->setEngine(nullptr);
            to->setEngine(engine.get());
            QTRY_VERIFY_WITH_TIMEOUT(to->framesRendered() > before + 1, 10000);
        }
        QVERIFY(engine->isPlaying());
    }
};

QTEST_MAIN(TestVideoViewGl)
#include "test_video_view_gl.moc"
