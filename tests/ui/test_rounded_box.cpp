// The kit's rounded box against the Rectangle it stands in for: the same box drawn by both, on
// the scene graph the test runs with (software offscreen, OpenGL under Xvfb), must show the same
// pixels but for the antialiased rim.
#include "ui_test_support.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace nivra::test;

class TestRoundedBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void looksLikeARectangle_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("borderWidth");
        QTest::addColumn<QString>("fill");

        QTest::newRow("card, hairline border") << 200.0 << 120.0 << 20.0 << 0.5 << QStringLiteral("#3060C0");
        QTest::newRow("thick border") << 200.0 << 90.0 << 14.0 << 1.4 << QStringLiteral("#3060C0");
        QTest::newRow("no border") << 120.0 << 38.0 << 10.0 << 0.0 << QStringLiteral("#3060C0");
        QTest::newRow("square corners") << 120.0 << 60.0 << 0.0 << 1.0 << QStringLiteral("#3060C0");
        QTest::newRow("pill, radius over half") << 120.0 << 30.0 << 40.0 << 0.5 << QStringLiteral("#3060C0");
        QTest::newRow("translucent fill") << 160.0 << 60.0 << 12.0 << 0.6 << QStringLiteral("#60FFFFFF");
    }
    void looksLikeARectangle()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(qreal, radius);
        QFETCH(qreal, borderWidth);
        QFETCH(QString, fill);

        QQuickView view;
        view.setColor(Qt::black);
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\nimport Nivra\n"
                          "Item {\n"
                          "  property real w; property real h; property real r; property real bw; property color fill\n"
                          "  width: w + 20; height: 2 * h + 30\n"
                          "  Rectangle { x: 10; y: 10; width: parent.w; height: parent.h; radius: parent.r; color: parent.fill;"
                          "    border.width: parent.bw; border.color: \"#E0E0E0\" }\n"
                          "  RoundedBox { x: 10; y: parent.h + 20; width: parent.w; height: parent.h; radius: parent.r;"
                          "    color: parent.fill; borderWidth: parent.bw; borderColor: \"#E0E0E0\" }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/RoundedBoxTest.qml")));
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("w"), width},
            {QStringLiteral("h"), height},
            {QStringLiteral("r"), radius},
            {QStringLiteral("bw"), borderWidth},
            {QStringLiteral("fill"), QColor(fill)},
        }));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(view.contentItem());
        view.resize(int(root->width()), int(root->height()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = shot.devicePixelRatio();

        // The rim (a pixel either side of the outline, and the border) may differ in its
        // antialiasing; everything else must match.
        int rim = 0;
        int worstRim = 0;
        int elsewhere = 0;
        int worstElsewhere = 0;
        const int w = int((width + 20) * dpr);
        const int h = int((height + 20) * dpr);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb a = shot.pixel(x, y);
                const QRgb b = shot.pixel(x, y + int((height + 10) * dpr));
                const int d = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
                if (d <= 8)
                    continue;
                // Distance of this pixel's centre from the box's outline (negative inside).
                const qreal px = (x + 0.5) / dpr - 10;
                const qreal py = (y + 0.5) / dpr - 10;
                const qreal r = qMin(radius, qMin(width, height) / 2);
                const qreal cx = qBound(r, px, width - r);
                const qreal cy = qBound(r, py, height - r);
                const bool inCorner = (px < r || px > width - r) && (py < r || py > height - r);
                const qreal outline = inCorner ? std::hypot(px - cx, py - cy) - r : qMax(qMax(-px, px - width), qMax(-py, py - height));
                if (outline > -(borderWidth + 1.5) && outline < 1.5) {
                    ++rim;
                    worstRim = qMax(worstRim, d);
                } else {
                    ++elsewhere;
                    worstElsewhere = qMax(worstElsewhere, d);
                }
            }
        }
        QVERIFY2(elsewhere == 0, qPrintable(QStringLiteral("%1 pixels away from the rim differ (worst by %2)").arg(elsewhere).arg(worstElsewhere)));
        // The rim is about one pixel wide all round; not all of it may differ.
        const qreal perimeter = 2 * (width + height) * dpr;
        QVERIFY2(rim < perimeter, qPrintable(QStringLiteral("%1 rim pixels differ (perimeter %2)").arg(rim).arg(perimeter)));
        // ... and by a shade of antialiasing, not by a missing border or fill.
        QVERIFY2(worstRim <= 64, qPrintable(QStringLiteral("a rim pixel differs by %1 levels").arg(worstRim)));
    }
};

QTEST_MAIN(TestRoundedBox)
#include "test_rounded_box.moc"
