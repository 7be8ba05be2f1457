// Which windows draw without a GPU: the OpenGL renderer's name read as Mesa gives it for its
// processor rasterisers and for real GPUs, and the verdict on live windows, in C++ and as the
// attached property QML reads.
#include "presentation/kit/ambient_decor.h"
#include "presentation/kit/render_profile.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

class TestRenderProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void rasteriserFromRendererName_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("llvmpipe, older Mesa") << QStringLiteral("Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)") << true;
        QTest::newRow("softpipe") << QStringLiteral("softpipe") << true;
        QTest::newRow("swrast by name") << QStringLiteral("Software Rasterizer") << true;
        QTest::newRow("swrast") << QStringLiteral("swrast") << true;
        QTest::newRow("upper case") << QStringLiteral("LLVMPIPE") << true;
        QTest::newRow("Intel GPU") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        QTest::newRow("AMD GPU") << QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)") << false;
        QTest::newRow("NVIDIA GPU") << QStringLiteral("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << false;
        QTest::newRow("virtual GPU") << QStringLiteral("virgl (Intel(R) UHD Graphics 620 (KBL GT2))") << false;
        QTest::newRow("not known yet") << QString() << false;
    }
    void rasteriserFromRendererName()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(render_profile::isSoftwareRasteriser(renderer), software);
    }

    void renderLoopChoice_data()
    {
        QTest::addColumn<int>("api");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("softwareOverride");
        QTest::addColumn<QByteArray>("loop");
        const int gl = int(QSGRendererInterface::OpenGL);
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString gpu = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        QTest::newRow("OpenGL over llvmpipe") << gl << llvmpipe << -1 << QByteArray("basic");
        QTest::newRow("OpenGL on a GPU") << gl << gpu << -1 << QByteArray();
        QTest::newRow("renderer unknown") << gl << QString() << -1 << QByteArray();
        QTest::newRow("GPU said to be absent") << gl << gpu << 1 << QByteArray("basic");
        QTest::newRow("rasteriser said to be a GPU") << gl << llvmpipe << 0 << QByteArray();
        QTest::newRow("software scene graph") << int(QSGRendererInterface::Software) << QString() << -1 << QByteArray();
        QTest::newRow("Direct3D") << int(QSGRendererInterface::Direct3D11) << QString() << 1 << QByteArray();
    }
    // Where no GPU draws OpenGL, the scene graph renders on the window's thread with the clock's
    // animation steps; elsewhere Qt chooses.
    void renderLoopChoice()
    {
        QFETCH(int, api);
        QFETCH(QString, renderer);
        QFETCH(int, softwareOverride);
        QFETCH(QByteArray, loop);
        QCOMPARE(render_profile::renderLoopFor(QSGRendererInterface::GraphicsApi(api), renderer, softwareOverride), loop);
    }

    // The choice made before the first window follows the renderer that window then reports; a
    // loop the environment already names is kept.
    void selectedRenderLoopFollowsTheRenderer()
    {
        const QByteArray before = qgetenv("QSG_RENDER_LOOP");
        const auto restore = qScopeGuard([&] {
            if (before.isNull())
                qunsetenv("QSG_RENDER_LOOP");
            else
                qputenv("QSG_RENDER_LOOP", before);
        });
        qputenv("QSG_RENDER_LOOP", "threaded");
        QVERIFY(render_profile::selectRenderLoop().isEmpty());
        QCOMPARE(qgetenv("QSG_RENDER_LOOP"), QByteArray("threaded"));
        qunsetenv("QSG_RENDER_LOOP");

        // Qt's software scene graph asked for, which Qt reads only with the first window: it
        // has its own loop, whatever OpenGL the machine has.
        const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
        qputenv("QT_QUICK_BACKEND", "software");
        QVERIFY(render_profile::selectRenderLoop().isEmpty());
        QVERIFY(qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"));
        if (backend.isNull())
            qunsetenv("QT_QUICK_BACKEND");
        else
            qputenv("QT_QUICK_BACKEND", backend);

        if (qEnvironmentVariableIsSet("NIVRA_SOFTWARE_RENDERING"))
            QSKIP("the verdict is forced in this run");
        const QByteArray loop = render_profile::selectRenderLoop();
        QCOMPARE(qgetenv("QSG_RENDER_LOOP"), loop);
        QQuickView view;
        view.resize(100, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
            QVERIFY(loop.isEmpty());
            return;
        }
        WindowRenderProfile *profile = WindowRenderProfile::of(&view);
        QTRY_VERIFY(!profile->glRenderer().isEmpty());
        QCOMPARE(loop == "basic", render_profile::isSoftwareRasteriser(profile->glRenderer()));
    }

    // Offscreen, the tests draw with Qt's software scene graph: known before the first frame, for
    // the window and for an item of its scene, and said once, whichever was asked first.
    void softwareSceneGraphWindow()
    {
        QQuickView view;
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("this run draws with another scene graph");
        view.setSource(QUrl(QStringLiteral("data:text/plain,")));
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Nivra\nItem { property bool software: RenderProfile.softwareRendering }",
                          QUrl(QStringLiteral("qrc:/render_profile_probe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(probe.get());
        QVERIFY(!item->property("software").toBool()); // not in a window yet

        item->setParentItem(view.contentItem());
        QVERIFY(item->property("software").toBool());
        QVERIFY(WindowRenderProfile::softwareRendering(&view));
        QCOMPARE(WindowRenderProfile::of(&view), WindowRenderProfile::of(&view));

        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(item->property("software").toBool());
        QVERIFY(WindowRenderProfile::of(&view)->glRenderer().isEmpty());

        item->setParentItem(nullptr);
        QVERIFY(!item->property("software").toBool());
    }

    // A frost behind a bar builds its blur only in a window known to draw with a GPU: neither
    // before the item has a window nor in a software window is anything of it made (the blur's
    // shader builder would open an OpenGL context and load a driver into the process).
    void frostBuildsNothingWithoutGpu()
    {
        QQuickView view;
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("this run draws with another scene graph");
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setSource(QUrl(QStringLiteral("data:text/plain,")));
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Nivra\n"
                          "Item { width: 200; height: 100\n"
                          "  property bool live: RenderProfile.liveEffects\n"
                          "  Rectangle { id: ground; anchors.fill: parent; color: 'white' }\n"
                          "  BackdropFrost { objectName: 'frost'; x: 80; y: 30; width: 40; height: 40; backdrop: ground; cornerRadius: 20 } }",
                          QUrl(QStringLiteral("qrc:/render_profile_frost.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *frost = find<QQuickItem>(root.get(), QStringLiteral("frost"));
        QVERIFY(frost);
        QVERIFY(!root->property("live").toBool());
        QVERIFY(!frost->property("built").toBool());

        qobject_cast<QQuickItem *>(root.get())->setParentItem(view.contentItem());
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!root->property("live").toBool());
        QVERIFY(!frost->property("built").toBool());
        QVERIFY(!frost->isVisible());
    }

    // Without a GPU behind OpenGL every step of the pictogram field repaints the whole window:
    // the field rests there on every page. Qt's software scene graph repaints only what a step
    // touched, and there a page that does not ask for the rest keeps the drift.
    void ambientFieldRestsOverARasteriser()
    {
        QmlScene scene("import QtQuick\nimport Nivra\nAmbientPage { width: 320; height: 200 }\n", QSize(320, 200),
                       QUrl(QStringLiteral("ambientProfile.qml")));
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *decor = scene.find<AmbientDecor>(QStringLiteral("ambientDecor"));
        QVERIFY(decor);
        QVERIFY(!decor->stillInSoftware());
        scene.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
        WindowRenderProfile *profile = WindowRenderProfile::of(scene.view.get());
        QTRY_VERIFY(profile->settled());
        const bool rasteriser = profile->softwareRendering()
                                && scene.view->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
        QTRY_COMPARE(decor->ticking(), !rasteriser);
        // Asked to rest, it rests wherever no GPU draws.
        decor->setStillInSoftware(true);
        QCOMPARE(decor->ticking(), !profile->softwareRendering());
    }

    // Through OpenGL, the verdict follows the renderer the window's context reports, read as its
    // scene graph starts, or with the next frame from a profile made later.
    void openGlWindow_data()
    {
        QTest::addColumn<bool>("madeBeforeShow");
        QTest::newRow("made before the window shows") << true;
        QTest::newRow("made after its first frame") << false;
    }
    void openGlWindow()
    {
        QFETCH(bool, madeBeforeShow);
        QQuickView view;
        view.resize(200, 200);
        if (madeBeforeShow)
            WindowRenderProfile::of(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("this run does not draw with OpenGL");
        QTRY_VERIFY(view.isSceneGraphInitialized());
        WindowRenderProfile *profile = WindowRenderProfile::of(&view);
        QTRY_VERIFY(!profile->glRenderer().isEmpty());
        QCOMPARE(profile->softwareRendering(), render_profile::isSoftwareRasteriser(profile->glRenderer()));
        QVERIFY(profile->settled());
        // An item of the window takes live effects exactly where a GPU draws.
        QQuickItem item(view.contentItem());
        const RenderProfile attached(&item);
        QCOMPARE(attached.liveEffects(), !profile->softwareRendering());
        qInfo("OpenGL renderer: %s", qPrintable(profile->glRenderer()));
    }
};

QTEST_MAIN(TestRenderProfile)
#include "test_render_profile.moc"
