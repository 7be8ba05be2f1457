// The round top-bar button frosts an arbitrary backdrop with shader effects: under OpenGL (Mesa's
// software rasteriser in tests, taken here for a GPU) the backdrop behind an inactive button is
// blurred with sigma 12, read beyond the button's edge, under the 45 % dark veil.
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <QtTest>

#include <cmath>

using namespace nivra::test;

class TestKitFrostGl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The blur itself is under test: the window is taken for one with a GPU, though Mesa's
        // software rasteriser draws it (where the app shows the veil alone).
        qputenv("NIVRA_SOFTWARE_RENDERING", "0");
        initUiTests();
    }

    void inactiveButtonFrostsBackdrop()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent c(view.engine());
        // White left of x = 100, black right of it; the 40 px button is centred on the edge.
        c.setData("import QtQuick\nimport Nivra\n"
                  "Item { width: 200; height: 100\n"
                  "  Item { id: ground; anchors.fill: parent\n"
                  "    Rectangle { width: 100; height: 100; color: 'white' }\n"
                  "    Rectangle { x: 100; width: 100; height: 100; color: 'black' } }\n"
                  "  AppBarIconButton { objectName: 'button'; x: 80; y: 30; size: 40; backdrop: ground } }\n",
                  QUrl(QStringLiteral("qrc:/kit-frost/Scene.qml")));
        auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        QVERIFY2(root, qPrintable(c.errorString()));
        view.setContent(QUrl(), &c, root);
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");
        QVERIFY(find(root, QStringLiteral("iconFrost"))->isVisible());
        auto expected = [](int x) {
            const double frost = 255 * (1 - 0.5 * std::erfc(-((x + 0.5 - 100) / 12.0) / std::sqrt(2.0)));
            return 0.55 * frost + 0.45 * 10;
        };
        QImage shot;
        QTRY_VERIFY((shot = view.grabWindow(), std::abs(qRed(shot.pixel(92, 50)) - expected(92)) <= 12));
        for (int x : {88, 92, 96, 104, 108, 112}) {
            const int got = qRed(shot.pixel(x, 50));
            QVERIFY2(std::abs(got - expected(x)) <= 12, qPrintable(QStringLiteral("x %1: %2, expected %3").arg(x).arg(got).arg(expected(x))));
        }
        // Outside the button the backdrop is sharp.
        QCOMPARE(qRed(shot.pixel(60, 50)), 255);
        QCOMPARE(qRed(shot.pixel(140, 50)), 0);
    }
};

QTEST_MAIN(TestKitFrostGl)
#include "test_kit_frost_gl.moc"
