// The wheel on a horizontal row (RowScroll): which way each scroll moves a right-to-left and a
// left-to-right row, which scrolls are left to the page, and how far a row goes at its ends.
#include "presentation/kit/row_scroll.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QTest>
#include <QWheelEvent>

#include <optional>

using namespace nivra::test;

namespace {

// A row of 20 boxes 100 px wide and 10 apart, with margins and a closing tile, in a window 600 px
// wide; below it, a vertical page that counts the wheel events it gets.
QByteArray rowScene(bool rightToLeft)
{
    return QByteArray("import QtQuick\nimport Nivra\n"
                      "Item {\n"
                      "  property int pageWheels: 0\n"
                      "  MouseArea { anchors.fill: parent; acceptedButtons: Qt.NoButton\n"
                      "    onWheel: (wheel) => { parent.pageWheels += 1; wheel.accepted = true } }\n"
                      "  ListView { objectName: 'row'; width: parent.width; height: 120; orientation: ListView.Horizontal\n"
                      "    layoutDirection: ")
           + (rightToLeft ? "Qt.RightToLeft" : "Qt.LeftToRight")
           + "; LayoutMirroring.enabled: false; leftMargin: 30; rightMargin: 20; spacing: 10\n"
             "    RowScroll.enabled: true; model: 20\n"
             "    delegate: Rectangle { width: 100; height: 100; color: 'gray' }\n"
             "    footer: Rectangle { objectName: 'tile'; width: 100; height: 100 }\n"
             "  } }\n";
}

void sendWheel(QQuickWindow *window, QPointF at, QPoint angle, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
}

} // namespace

class TestRowScroll : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // A notch is 160 px; a positive contentX change moves the content left.
    void contentShift_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<std::optional<double>>("expected");
        const std::optional<double> page;
        QTest::newRow("wheel turned left") << QPoint(120, 0) << QPoint() << false << true << std::optional<double>(-160);
        QTest::newRow("wheel turned right") << QPoint(-120, 0) << QPoint() << false << true << std::optional<double>(160);
        QTest::newRow("sideways the same left to right") << QPoint(120, 0) << QPoint() << false << false << std::optional<double>(-160);
        QTest::newRow("half a notch") << QPoint(-60, 0) << QPoint() << false << true << std::optional<double>(80);
        QTest::newRow("trackpad pixels as they are") << QPoint(48, 0) << QPoint(40, 0) << false << true << std::optional<double>(-40);
        QTest::newRow("swipe mostly sideways") << QPoint(0, 0) << QPoint(-30, 12) << false << true << std::optional<double>(30);
        QTest::newRow("swipe mostly down: the page's") << QPoint(0, 0) << QPoint(12, -30) << false << true << page;
        QTest::newRow("wheel down: the page's") << QPoint(0, -120) << QPoint() << false << true << page;
        QTest::newRow("nothing") << QPoint() << QPoint() << false << true << page;
        QTest::newRow("shift, down, right to left: to the left") << QPoint(0, -120) << QPoint() << true << true << std::optional<double>(-160);
        QTest::newRow("shift, up, right to left: to the right") << QPoint(0, 120) << QPoint() << true << true << std::optional<double>(160);
        QTest::newRow("shift, down, left to right: to the right") << QPoint(0, -120) << QPoint() << true << false << std::optional<double>(160);
        QTest::newRow("shift turned sideways by the system") << QPoint(120, 0) << QPoint() << true << true << std::optional<double>(-160);
    }
    void contentShift()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(bool, shift);
        QFETCH(bool, rightToLeft);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(row_scroll::contentShift(angle, pixels, shift ? Qt::ShiftModifier : Qt::NoModifier, rightToLeft), expected);
    }

    // Towards its end a row goes as far as its closing tile with the lead margin beside it, and
    // back to where it started; the page under it gets none of those scrolls but the plain wheel.
    void rowEnds_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("right to left") << true;
        QTest::newRow("left to right") << false;
    }
    void rowEnds()
    {
        QFETCH(bool, rightToLeft);
        QmlScene s(rowScene(rightToLeft), QSize(600, 300), QUrl(QStringLiteral("qrc:/row-scroll-test/Scene.qml")));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QQuickItem *row = s.find(QStringLiteral("row"));
        QQuickItem *tile = s.find(QStringLiteral("tile"));
        QVERIFY(row && tile);
        RowScroll *scroll = RowScroll::of(row);
        QVERIFY(scroll);
        const qreal start = row->property("contentX").toReal();
        const QPointF over(300, 60);
        // Shift with the wheel down, notch after notch, towards the end.
        for (int i = 0; i < 20; ++i)
            sendWheel(s.view.get(), over, QPoint(0, -120), Qt::ShiftModifier);
        QTRY_VERIFY(!scroll->scrolling());
        const QRectF seen = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        if (rightToLeft)
            QCOMPARE(seen.left(), 30.0);
        else
            QCOMPARE(seen.right(), 600.0 - 20);
        QCOMPARE(s.root()->property("pageWheels").toInt(), 0);

        // Back to the start, and no further.
        for (int i = 0; i < 20; ++i)
            sendWheel(s.view.get(), over, QPoint(0, 120), Qt::ShiftModifier);
        QTRY_VERIFY(!scroll->scrolling());
        QCOMPARE(row->property("contentX").toReal(), start);
        QCOMPARE(s.root()->property("pageWheels").toInt(), 0);

        // The plain wheel goes through to the page.
        sendWheel(s.view.get(), over, QPoint(0, -120));
        QCOMPARE(s.root()->property("pageWheels").toInt(), 1);
        QCOMPARE(row->property("contentX").toReal(), start);
    }
};

QTEST_MAIN(TestRowScroll)
#include "test_row_scroll.moc"
