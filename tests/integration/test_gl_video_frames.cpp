// When the OpenGL video item has libmpv render: only for a frame libmpv has not shown yet,
// whatever else makes the window draw.
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/media_layer.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace nivra::test;

class TestGlVideoFrames : public QObject
{
    Q_OBJECT

    QString m_clip;
    std::unique_ptr<LibmpvEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    GlVideoItem *m_item = nullptr;

    // Makes the window draw `count` frames for reasons of its own, one after the other.
    bool drawWindowFrames(int count, bool touchItem)
    {
        QSignalSpy swapped(m_window.get(), &QQuickWindow::frameSwapped);
        for (int i = 0; i < count; ++i) {
            if (touchItem)
                m_item->update();
            m_window->update();
            if (!swapped.wait())
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a display with OpenGL (runs under xvfb-run)");
        MediaLayer::selectGraphicsApi();
        m_clip = makeTestClip(8);
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void init()
    {
        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        m_engine = std::make_unique<LibmpvEngine>(options);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(320, 180);
        m_item = new GlVideoItem(m_window->contentItem());
        m_item->setSize(QSizeF(320, 180));
        m_item->setEngine(m_engine.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_item = nullptr;
    }

    // A paused picture is rendered once; redraws of the window, the item's own included,
    // show that same texture again.
    void pausedFrameIsRenderedOnce_data()
    {
        QTest::addColumn<bool>("touchItem");
        QTest::newRow("window redraws") << false;
        QTest::newRow("item updates") << true;
    }
    void pausedFrameIsRenderedOnce()
    {
        QFETCH(bool, touchItem);
        QVERIFY(await(m_engine->open(m_clip)));
        await(m_engine->seek(3000));
        QTRY_VERIFY(m_item->framesRendered() > 0);
        // Settles what the open and the seek announced (on a loaded machine libmpv may announce
        // the seek's frame a while after the first one) before counting: the count has to hold
        // over three window frames in a row.
        int rendered = -1;
        int steady = 0;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            if (!drawWindowFrames(1, false))
                return false;
            const int now = m_item->framesRendered();
            steady = now == rendered ? steady + 1 : 0;
            rendered = now;
            return steady >= 3;
        }()), 15000);

        QVERIFY(drawWindowFrames(8, touchItem));
        QCOMPARE(m_item->framesRendered(), rendered);
    }

    // While playing, a window that draws at its own pace (an animation) does not make the
    // item render more often than the clip has frames (25 a second); the clip's frames are
    // rendered (the bound below leaves room for frames a loaded machine drops).
    void playingRendersTheClipsFrames()
    {
        QVERIFY(await(m_engine->open(m_clip)));
        QTRY_VERIFY(m_item->framesRendered() > 0);
        QTimer animation;
        animation.setInterval(8);
        connect(&animation, &QTimer::timeout, m_window.get(), &QQuickWindow::update);
        animation.start();

        QSignalSpy frames(m_item, &GlVideoItem::framesRenderedChanged);
        const int rendered0 = m_item->framesRendered();
        const qint64 position0 = m_engine->position();
        m_engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->position() >= position0 + 2000, 20000);
        m_engine->pause();
        QTRY_VERIFY(!m_engine->isPlaying());
        const qint64 played = m_engine->position() - position0;
        // Frames announced before the pause took hold are drawn once more at most.
        QVERIFY(drawWindowFrames(3, false));
        const int rendered = m_item->framesRendered() - rendered0;
        QVERIFY2(rendered <= played / 40 + 3, qPrintable(QStringLiteral("%1 renders for %2 ms").arg(rendered).arg(played)));
        QVERIFY2(rendered >= played / 40 / 4, qPrintable(QStringLiteral("%1 renders for %2 ms").arg(rendered).arg(played)));
        QVERIFY(!frames.isEmpty());
    }
};

QTEST_MAIN(TestGlVideoFrames)
#include "test_gl_video_frames.moc"
