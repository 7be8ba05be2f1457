// The OpenGL video item under a real (software OpenGL) display.
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/video_view.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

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
        QSignalSpy swapped(screen.view(), &QQuickWindow::frameSwapped);
        screen.view()->update();
        QVERIFY(swapped.wait());
    }
};

QTEST_MAIN(TestVideoViewGl)
#include "test_video_view_gl.moc"
