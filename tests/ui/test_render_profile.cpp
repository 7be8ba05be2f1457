// Which windows draw without a GPU: the OpenGL renderer's name read as Mesa gives it for its
// processor rasterisers and for real GPUs, and the verdict on live windows, in C++ and as the
// attached property QML reads.
#include "presentation/kit/render_profile.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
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
