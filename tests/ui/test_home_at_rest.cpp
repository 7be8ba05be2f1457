// The home tab at rest, against the dev server: once its sections are built and its pictures
// in, the page draws nothing until the hero slider turns, and the turn draws again. Without a
// GPU (Qt's software scene graph, or OpenGL over a software rasteriser such as llvmpipe) the
// pictogram field stands still all along; on a GPU it drifts and the window keeps drawing.
#include "features/home/presentation/hero_slider_state.h"
#include "foundation/staged_build.h"
#include "presentation/kit/ambient_decor.h"
#include "presentation/kit/render_profile.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using namespace nivra::test;

namespace {
// Longer than any run of frames at rest would leave between two frames, shorter than the
// slider's pause between turns (5 s, less the colours' cross-fade after a turn).
constexpr int kQuietMs = 1500;
// At most so many frames for one turn of the slider without a GPU: its steps (at most six for a
// page at a sixth of a page at least each), which also carry the fog's cross-fade, and the frame
// that ends the cross-fade. Steps of an eighth of a page drew eight.
constexpr int kFramesPerTurn = 7;

// Every frame of a window from now on, timed on the thread that swaps it; the connection goes
// with it.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QQuickWindow *window)
    {
        m_since.start();
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            m_lastAt = m_since.elapsed();
            ++m_frames;
        }, Qt::DirectConnection);
    }
    [[nodiscard]] int frames() const { return m_frames.load(); }
    [[nodiscard]] qint64 sinceLast() const { return m_since.elapsed() - m_lastAt.load(); }
    [[nodiscard]] bool quiet() const { return sinceLast() >= kQuietMs; }

private:
    QElapsedTimer m_since;
    std::atomic<qint64> m_lastAt{0};
    std::atomic<int> m_frames{0};
};
} // namespace

class TestHomeAtRest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QmlScreen> screen;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
    }
    void cleanupTestCase()
    {
        screen.reset();
        app.reset();
    }

    void stopsDrawingBetweenTurns_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("demo") << QStringLiteral("demo") << QStringLiteral("nivra-demo-2024");
        // No continue-watching row: the today pick comes up near the top of the page, within reach
        // of the viewport.
        QTest::newRow("sara") << QStringLiteral("sara") << QStringLiteral("nivra-sample-2024");
    }

    void stopsDrawingBetweenTurns()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        screen.reset();
        app.reset();
        SignedInApp::Options options;
        options.user = user;
        options.password = password;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));

        screen = std::make_unique<QmlScreen>(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        QQuickView *view = screen->view();
        view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(view));

        // Goes first when the test ends, and the connection with it.
        const FrameWatch watch(view);

        auto *staging = screen->root()->property("staging").value<StagedBuild *>();
        QVERIFY(staging);
        QTRY_VERIFY_WITH_TIMEOUT(staging->allSectionsBuilt() && staging->warmedAll(), 30000);
        auto *decor = screen->find<AmbientDecor>(QStringLiteral("homeAmbientDecor"));
        auto *slider = screen->find<HeroSliderState>(QStringLiteral("heroSliderState"));
        QVERIFY(decor);
        QVERIFY(slider);
        QTRY_VERIFY(decor->isVisible());
        QVERIFY(slider->count() > 1);

        // The renderer is known once the scene graph has drawn.
        WindowRenderProfile *profile = WindowRenderProfile::of(view);
        QTRY_VERIFY(view->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    || !profile->glRenderer().isEmpty());
        if (!profile->softwareRendering())
            QSKIP(qPrintable(QStringLiteral("drawn by a GPU (%1): the pictogram field drifts").arg(profile->glRenderer())));
        QVERIFY(!decor->ticking());

        const auto quiet = [&watch] { return watch.quiet(); };
        QVERIFY2(QTest::qWaitFor(quiet, 45000),
                 qPrintable(QStringLiteral("%1 frames, the last %2 ms ago").arg(watch.frames()).arg(watch.sinceLast())));
        QCOMPARE(decor->tickCount(), 0);
        QVERIFY(!decor->ticking());
        // The still field is shown as the software renderer shows it, in pieces of one picture
        // drawn 1:1, not as a turned and filtered sprite per pictogram, shadow and outline apart,
        // that OpenGL without a GPU would rasterise again in every frame of a turn.
        QVERIFY(decor->shownInPieces());

        // The slider's next turn draws again, and the page rests again after it.
        QSignalSpy turned(slider, &HeroSliderState::currentEntryChanged);
        const int before = watch.frames();
        QVERIFY(turned.wait(15000));
        QTRY_VERIFY(watch.frames() > before);
        QVERIFY2(QTest::qWaitFor(quiet, 15000),
                 qPrintable(QStringLiteral("the last frame %1 ms ago").arg(watch.sinceLast())));
        QCOMPARE(decor->tickCount(), 0);
    }

    // Through OpenGL over a software rasteriser each frame of a turn is paid for by the
    // processor, for the whole window: a turn of the slider draws a bounded number of them, its
    // steps and the fog's cross-fade together, however long it is in coming.
    void aTurnDrawsFewFrames()
    {
        QVERIFY(screen);
        QQuickView *view = screen->view();
        auto *slider = screen->find<HeroSliderState>(QStringLiteral("heroSliderState"));
        QVERIFY(slider);
        WindowRenderProfile *profile = WindowRenderProfile::of(view);
        if (!profile->softwareRendering())
            QSKIP(qPrintable(QStringLiteral("drawn by a GPU (%1): every tick of a turn is drawn").arg(profile->glRenderer())));
        // The software scene graph repaints only the region that changed, in frames of their own.
        if (view->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software scene graph: its frames repaint only what changed");

        const FrameWatch watch(view);
        const auto quiet = [&watch] { return watch.quiet(); };

        // Two turns, each counted from the page at rest until it rests again.
        for (int turn = 0; turn < 2; ++turn) {
            QVERIFY2(QTest::qWaitFor(quiet, 15000), "the page did not rest between turns");
            QSignalSpy stepped(slider, &HeroSliderState::positionChanged);
            const int before = watch.frames();
            QVERIFY(stepped.wait(15000));
            // The move's end drawn, then the cross-fade's steps until the page rests again.
            QTRY_VERIFY_WITH_TIMEOUT(!slider->moving(), 5000);
            QTRY_VERIFY(watch.frames() > before);
            QVERIFY(QTest::qWaitFor(quiet, 15000));
            const int drawn = watch.frames() - before;
            // The move's steps (a sixth of a page at least each), the fog's cross-fade shown
            // with them, and the frame that ends it.
            QVERIFY2(drawn <= kFramesPerTurn, qPrintable(QStringLiteral("turn %1: %2 frames, %3 steps of the slider")
                                                             .arg(turn).arg(drawn).arg(stepped.size())));
            qInfo("turn %d: %d frames, %d steps of the slider", turn, drawn, int(stepped.size()));
        }
    }

    // Scrolled down to the lucky draw, the page rests too: its lamps, the covers' sheen, the
    // revealed posters' glow and the sway of a card under the pointer hold still without a GPU
    // (they looped for as long as the section was in view or the pointer stayed, a frame at every
    // step).
    void restsWithTheLuckyDrawInView()
    {
        QVERIFY(screen);
        QQuickView *view = screen->view();
        WindowRenderProfile *profile = WindowRenderProfile::of(view);
        if (!profile->softwareRendering())
            QSKIP(qPrintable(QStringLiteral("drawn by a GPU (%1): the lamps run").arg(profile->glRenderer())));
        auto *scroll = screen->find<QQuickItem>(QStringLiteral("home_scroll"));
        QQuickItem *lucky = screen->find<QQuickItem>(QStringLiteral("home_lucky_draw_box"));
        QVERIFY(scroll);
        QVERIFY(lucky);
        QTRY_VERIFY_WITH_TIMEOUT(lucky->height() > 0, 15000);
        const QPointF at = lucky->mapToItem(screen->find<QQuickItem>(QStringLiteral("home_lucky_draw")), QPointF(0, 0));
        QVERIFY(scroll->setProperty("contentY", screen->find<QQuickItem>(QStringLiteral("home_lucky_draw"))->y() + at.y() - 100));
        QTRY_VERIFY(lucky->property("onScreen").toBool());
        QTRY_VERIFY(lucky->isVisible());

        const FrameWatch watch(view);
        const auto quiet = [&watch] { return watch.quiet(); };
        // The pointer rests on a ticket, as a user's would: a card it lifts stays still too.
        QTest::mouseMove(view, lucky->mapToScene(QPointF(lucky->width() / 2, lucky->height() / 2)).toPoint());
        QVERIFY2(QTest::qWaitFor(quiet, 20000),
                 qPrintable(QStringLiteral("%1 frames, the last %2 ms ago").arg(watch.frames()).arg(watch.sinceLast())));
        QVERIFY(!lucky->property("looping").toBool());
    }
};

QTEST_MAIN(TestHomeAtRest)
#include "test_home_at_rest.moc"
