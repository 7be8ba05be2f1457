// What the OpenGL video item leaves on the screen, read back from the display server (not a
// fresh render of the scene): the picture in every scene frame, whether or not libmpv had a new
// frame for it, playing and paused, drawn straight into the window and through a texture.
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/video_view.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QDir>
#include <QPixmap>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

constexpr QSize kWindow(320, 180);
// Scene frames looked at per case.
constexpr int kFrames = 40;

// The window as the display server holds it.
QImage onScreen(QQuickView *view)
{
    return view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool lit(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c) > 60;
}

// Of the video's area, the share of a grid of points that are not black: the test picture
// has a few black bars, a black frame has none lit.
double litShare(const QImage &image, const QRect &area)
{
    int litPoints = 0;
    int points = 0;
    for (int y = area.top() + 4; y < area.bottom() - 4; y += 8) {
        for (int x = area.left() + 4; x < area.right() - 4; x += 8) {
            ++points;
            if (lit(image.pixel(x, y)))
                ++litPoints;
        }
    }
    return points ? double(litPoints) / points : 0;
}

} // namespace

class TestVideoOnScreenGl : public QObject
{
    Q_OBJECT

    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        MediaLayer::selectGraphicsApi();
        const QString mediaError = loadMediaModule();
        QVERIFY2(mediaError.isEmpty(), qPrintable(mediaError));
        m_clip = makeTestClip();
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void pictureInEveryFrame_data()
    {
        QTest::addColumn<bool>("coversWindow");
        QTest::addColumn<bool>("playing");
        QTest::newRow("whole window, paused") << true << false;
        QTest::newRow("whole window, playing") << true << true;
        QTest::newRow("part of the window, paused") << false << false;
        QTest::newRow("part of the window, playing") << false << true;
    }

    void pictureInEveryFrame()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        QFETCH(bool, coversWindow);
        QFETCH(bool, playing);

        const QRect videoArea = coversWindow ? QRect(QPoint(0, 0), kWindow) : QRect(40, 30, 240, 135);
        // A black backdrop under the video and a red square above it: the square must stay
        // drawn over the picture.
        const QByteArray qml = QStringLiteral("import QtQuick\nimport Nivra\n"
                                              "Item {\n"
                                              "    Rectangle { anchors.fill: parent; color: \"black\" }\n"
                                              "    VideoView { objectName: \"video\"; x: %1; y: %2; width: %3; height: %4 }\n"
                                              "    Rectangle { x: %1 + 8; y: %2 + 8; width: 12; height: 12; color: \"#ff0000\" }\n"
                                              "}\n")
                                   .arg(videoArea.x())
                                   .arg(videoArea.y())
                                   .arg(videoArea.width())
                                   .arg(videoArea.height())
                                   .toUtf8();
        QmlScene scene(qml, kWindow, QUrl(QStringLiteral("videoOnScreen.qml")), Qt::black);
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
        QTRY_VERIFY2(litShare(onScreen(scene.view.get()), videoArea) > 0.5, "no picture on the screen");
        // ...and stays there in every scene frame after it, each drawn for its own sake (as a
        // control fading over the video would), with or without a new video frame.
        QSignalSpy swapped(scene.view.get(), &QQuickWindow::frameSwapped);
        for (int i = 0; i < kFrames; ++i) {
            swapped.clear();
            scene.view->update();
            QVERIFY(swapped.wait());
            const QImage shot = onScreen(scene.view.get());
            if (litShare(shot, videoArea) <= 0.5 || shot.pixel(videoArea.x() + 14, videoArea.y() + 14) != qRgb(255, 0, 0)) {
                const QString file = QDir::temp().filePath(QStringLiteral("video-on-screen-failed.png"));
                shot.save(file);
                QFAIL(qPrintable(QStringLiteral("scene frame %1: no picture, or the square above it is gone (%2)").arg(i).arg(file)));
            }
        }
        if (!playing)
            QVERIFY(!engine->isPlaying());
    }
};

QTEST_MAIN(TestVideoOnScreenGl)
#include "test_video_on_screen_gl.moc"
