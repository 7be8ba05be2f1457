// The drifting pictogram field behind the home tab, against the dev server: it drifts while the
// window is in front, and rests (its step timer stopped, no frame asked for) while another window
// is in front, while the window is minimised or hidden, and while a full screen covers the tab;
// each time it goes on from the step it rested at. Without a GPU (Qt's software renderer) the
// field stands still, as every step would repaint the whole feed under it on the CPU; the OpenGL
// run takes its window for one with a GPU (NIVRA_SOFTWARE_RENDERING=0), whatever draws it.
#include "presentation/kit/ambient_decor.h"
#include "presentation/kit/render_profile.h"
#include "presentation/shell/app_state.h"
#include "signed_in_app.h"
#include "frame_counter.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace nivra::test;

class TestHomeAmbient : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<QmlScreen> screen;
    AmbientDecor *decor = nullptr;

    bool software() const { return WindowRenderProfile::softwareRendering(screen->view()); }

    // The field rests: its step timer is stopped, so it asks the window for no frame.
    void verifyResting() { QTRY_VERIFY(!decor->ticking()); }
    // It drifts again, from where it rested.
    void verifyDrifting(qint64 from)
    {
        QTRY_VERIFY(decor->ticking());
        // No step was taken while it rested (a step may have come since it woke).
        QVERIFY2(decor->tickCount() >= from && decor->tickCount() <= from + 1, qPrintable(QString::number(decor->tickCount() - from)));
        QSignalSpy ticks(decor, &AmbientDecor::tickCountChanged);
        FrameCounter frames(screen->view());
        QVERIFY(ticks.wait());
        QVERIFY(frames.waitBeyond(0));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The drift itself is under test in the OpenGL run. A test machine's OpenGL is often a
        // software rasteriser, over which the app keeps the field still (test_home_at_rest); here
        // the window is taken for one with a GPU.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            qputenv("NIVRA_SOFTWARE_RENDERING", "0");
        initUiTests();
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
    }
    void cleanupTestCase()
    {
        screen.reset();
        app.reset();
    }

    void init()
    {
        screen = std::make_unique<QmlScreen>(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        screen->view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen->view()));
        decor = screen->find<AmbientDecor>(QStringLiteral("homeAmbientDecor"));
        QVERIFY(decor);
        // The field stands behind the sections, once they are there.
        QTRY_VERIFY_WITH_TIMEOUT(decor->isVisible(), 10000);
        QCOMPARE(decor->intensity(), 0.9);
        if (software())
            return;
        QTRY_VERIFY(decor->ticking());
        QSignalSpy ticks(decor, &AmbientDecor::tickCountChanged);
        QVERIFY(ticks.wait());
    }
    void cleanup()
    {
        decor = nullptr;
        screen.reset();
    }

    // Drawn, but still: no step over several frames of the window in front.
    void standsStillWithoutAGpu()
    {
        if (!software())
            QSKIP("drawn by a GPU here: the field drifts");
        QVERIFY(screen->view()->isActive());
        QVERIFY(!decor->ticking());
        FrameCounter frames(screen->view());
        for (int i = 0; i < 3; ++i)
            QVERIFY(frames.next());
        QCOMPARE(decor->tickCount(), 0);
        QVERIFY(!decor->ticking());
    }

    void restsWhileAnotherWindowIsInFront()
    {
        if (software())
            QSKIP("still without a GPU");
        QWindow other;
        other.resize(200, 200);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!screen->view()->isActive());
        verifyResting();
        if (QTest::currentTestFailed())
            return;
        const qint64 kept = decor->tickCount();

        screen->view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen->view()));
        verifyDrifting(kept);
    }

    // Minimised or hidden, and covered by a full screen: the same rest, and the same resumption.
    void restsWhileOutOfSight_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("minimised") << QStringLiteral("minimised");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("covered by a full screen") << QStringLiteral("covered");
    }
    void restsWhileOutOfSight()
    {
        QFETCH(QString, how);
        if (software())
            QSKIP("still without a GPU");
        QQuickView *view = screen->view();
        if (how == QLatin1String("minimised"))
            view->showMinimized();
        else if (how == QLatin1String("hidden"))
            view->hide();
        else
            screen->root()->setProperty("tickersEnabled", false);
        verifyResting();
        if (QTest::currentTestFailed())
            return;
        const qint64 kept = decor->tickCount();

        if (how == QLatin1String("covered")) {
            screen->root()->setProperty("tickersEnabled", true);
        } else {
            view->showNormal();
            view->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(view));
        }
        verifyDrifting(kept);
    }
};

QTEST_MAIN(TestHomeAmbient)
#include "test_home_ambient.moc"
