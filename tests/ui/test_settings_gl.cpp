// Grouped cards (the settings groups) under the OpenGL scene graph (Mesa's software rasteriser in tests): the
// hairline between two rows lies inside the group's rounded-mask layer and must still show.
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSGRendererInterface>
#include <QtTest>

using namespace nivra::test;

class TestSettingsGl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void hairlineShowsInsideTheMaskedGroup()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent c(view.engine());
        c.setData("import QtQuick\nimport Nivra\n"
                  "Rectangle { width: 400; height: 200; color: 'black'\n"
                  "  GroupedCard { objectName: 'group'; x: 20; y: 20; width: 360\n"
                  "    GroupedRow { title: 'a' }\n"
                  "    GroupedRow { title: 'b' } } }\n",
                  QUrl(QStringLiteral("qrc:/settings-gl/Scene.qml")));
        auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        QVERIFY2(root, qPrintable(c.errorString()));
        view.setContent(QUrl(), &c, root);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (view.rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");

        // The second row's hairline starts at y = 20 + 56; left of the 56 px indent from the
        // right it is lighter than the group's near-black body, which shows one pixel lower.
        const int lineY = 20 + 56;
        QImage shot;
        QTRY_VERIFY((shot = view.grabWindow(), qRed(shot.pixel(200, lineY + 4)) == 0x10));
        for (int x : {60, 200, 300}) {
            const int line = qRed(shot.pixel(x, lineY));
            const int body = qRed(shot.pixel(x, lineY + 4));
            QVERIFY2(line > body + 4, qPrintable(QStringLiteral("x %1: line %2, body %3").arg(x).arg(line).arg(body)));
        }
        // Inside the indent there is no line.
        QCOMPARE(qRed(shot.pixel(20 + 360 - 20, lineY)), 0x10);
    }
};

QTEST_MAIN(TestSettingsGl)
#include "test_settings_gl.moc"
