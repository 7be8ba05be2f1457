// The kit's still picture of an item, on the scene graph the test runs with (software offscreen,
// OpenGL under Xvfb, and OpenGL at twice the pixel ratio): shown in the source's place it must
// look like the source, go stale when the source changes, and be taken only while the source is
// shown.
#include "ui_test_support.h"

#include "presentation/kit/item_snapshot.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// A rounded face with a label and a soft translucent rim (the corners and the rim leave the page
// showing through), drawn live or from its picture.
const char *const kScene = R"(import QtQuick
import Nivra
Item {
    width: 320; height: 200
    property alias still: still
    property alias face: face
    property alias holder: holder
    property alias section: section
    property rect labelBox: Qt.rect(holder.x + label.x - 2, holder.y + label.y - 2, label.width + 4, label.height + 4)
    Rectangle { anchors.fill: parent; color: "#203040" }
    Item {
        id: section
        anchors.fill: parent
        Item {
            id: holder
            x: 21; y: 17; width: 170; height: 130
            opacity: still.ready ? 0 : 1
            Item {
                id: source
                anchors.fill: parent
                Rectangle { anchors.fill: parent; radius: 20; color: "#40000000" }
                Rectangle { id: face; anchors.fill: parent; anchors.margins: 6; radius: 14; color: "#3060C0" }
                Text { id: label; anchors.centerIn: parent; text: "Nivra 12"; color: "white"; font.pixelSize: 22 }
            }
        }
        ItemSnapshot { id: still; x: holder.x; y: holder.y; width: holder.width; height: holder.height; source: source }
    }
}
)";

// Pixels of `a` and `b` that differ by more than `tolerance` in any channel; inside `text` (a
// label's box) by more than `textTolerance` in lightness. Text drawn into a picture is
// antialiased in grey, where the window may draw it with coloured subpixel edges.
int differingPixels(const QImage &a, const QImage &b, int tolerance, const QRect &text = {}, int textTolerance = 64)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (text.contains(x, y)) {
                if (std::abs(qGray(pa[x]) - qGray(pb[x])) > textTolerance)
                    ++n;
            } else if (std::abs(qRed(pa[x]) - qRed(pb[x])) > tolerance || std::abs(qGreen(pa[x]) - qGreen(pb[x])) > tolerance ||
                       std::abs(qBlue(pa[x]) - qBlue(pb[x])) > tolerance) {
                ++n;
            }
        }
    }
    return n;
}

struct Scene
{
    QQuickView view;
    QQmlComponent component{view.engine()};
    std::unique_ptr<QQuickItem> root;

    bool open()
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        component.setData(kScene, QUrl(QStringLiteral("qrc:/test/ItemSnapshotTest.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            qWarning() << component.errorString();
            return false;
        }
        view.setContent(QUrl(), &component, root.get());
        view.resize(320, 200);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    ItemSnapshot *still() const { return root->property("still").value<ItemSnapshot *>(); }
    QQuickItem *item(const char *name) const { return root->property(name).value<QQuickItem *>(); }
    QImage frame() { return view.grabWindow().convertToFormat(QImage::Format_RGB32); }
    // The label's box in the frame's pixels.
    QRect label() const
    {
        const QRectF box = root->property("labelBox").toRectF();
        const qreal r = view.effectiveDevicePixelRatio();
        return QRectF(box.topLeft() * r, box.size() * r).toAlignedRect();
    }
    // Pixels where two frames of this scene differ (see differingPixels).
    int differences(const QImage &a, const QImage &b) const { return differingPixels(a, b, 2, label()); }
};

} // namespace

class TestItemSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // Live and from its picture the source shows the same pixels (at the screen's pixel ratio:
    // a picture taken at 1x and stretched would blur the label and the rounded edges).
    void looksLikeTheSource()
    {
        Scene s;
        QVERIFY(s.open());
        const QImage live = s.frame();
        ItemSnapshot *still = s.still();
        still->setActive(true);
        QTRY_VERIFY(still->ready());
        const qreal ratio = s.view.effectiveDevicePixelRatio();
        QCOMPARE(still->pictureSize(), QSize(qCeil(170 * ratio), qCeil(130 * ratio)));
        const QImage pictured = s.frame();
        QCOMPARE(s.item("holder")->opacity(), 0.0); // the live source is not drawn
        QCOMPARE(s.differences(live, pictured), 0);
        QCOMPARE(still->picturesTaken(), 1);
    }

    // Stale after refresh(), a resize or a change of window: not shown until it is taken again.
    void staleUntilTakenAgain()
    {
        Scene s;
        QVERIFY(s.open());
        ItemSnapshot *still = s.still();
        still->setActive(true);
        QTRY_VERIFY(still->ready());

        s.item("face")->setProperty("color", QColor(0xC0, 0x30, 0x60));
        const QImage before = s.frame();
        still->refresh();
        QVERIFY(!still->ready()); // at once: the old picture is never shown over the new look
        QTRY_VERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 2);
        const QImage live = [&] {
            still->setActive(false);
            return s.frame();
        }();
        still->setActive(true);
        QVERIFY(still->ready()); // kept while inactive: shown again at once
        QCOMPARE(still->picturesTaken(), 2);
        QVERIFY(s.differences(before, live) > 1000); // the change shows...
        QCOMPARE(s.differences(live, s.frame()), 0); // ...and the new picture has it

        const int restingWidth = int(s.item("holder")->width());
        s.item("holder")->setWidth(190);
        QVERIFY(!still->ready());
        QTRY_VERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 3);
        QCOMPARE(still->pictureSize().width(), qCeil(190 * s.view.effectiveDevicePixelRatio()));

        // Resized while inactive and back (a card widening and coming back to rest): the picture
        // it had is shown again at once, none taken meanwhile.
        still->setActive(false);
        s.item("holder")->setWidth(260);
        QVERIFY(waitFrames(&s.view, 3));
        s.item("holder")->setWidth(190);
        still->setActive(true);
        QVERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 3);
        const QImage shownAgain = s.frame();
        still->setActive(false);
        QCOMPARE(s.differences(shownAgain, s.frame()), 0);
        still->setActive(true);
        // Inactive while resized for good: not shown at the new size until taken there.
        still->setActive(false);
        s.item("holder")->setWidth(restingWidth);
        still->setActive(true);
        QVERIFY(!still->ready());
        QTRY_VERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 4);
        QCOMPARE(still->pictureSize().width(), qCeil(restingWidth * s.view.effectiveDevicePixelRatio()));
    }

    // Nothing is taken while the source is hidden (an off-screen section): it is taken once shown.
    void takenOnlyWhileShown()
    {
        Scene s;
        QVERIFY(s.open());
        ItemSnapshot *still = s.still();
        s.item("section")->setVisible(false);
        still->setActive(true);
        QVERIFY(waitFrames(&s.view, 3)); // a picture asked for now would be taken in the next one
        QVERIFY(!still->ready());
        QCOMPARE(still->picturesTaken(), 0);
        s.item("section")->setVisible(true);
        QTRY_VERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 1);

        // Hidden again and shown again: the picture is kept, nothing is taken.
        s.item("section")->setVisible(false);
        s.item("section")->setVisible(true);
        QVERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 1);
    }

    // Pictures dropped at any moment while on their way (a row's delegates going while the
    // render thread takes their pictures): nothing is left to post its result to a dead object.
    void destroyedWhileTaking()
    {
        Scene s;
        QVERIFY(s.open());
        QQuickItem *source = s.still()->source();
        for (int i = 0; i < 80; ++i) {
            auto *extra = new ItemSnapshot(s.root.get());
            extra->setSource(source);
            extra->setSize(source->size());
            extra->setActive(true);
            if (i % 4 != 0)
                QTest::qWait(i % 9);
            delete extra;
        }
        QVERIFY(waitFrames(&s.view, 3)); // the pictures still on their way land, and go
        ItemSnapshot *still = s.still();
        still->setActive(true);
        QTRY_VERIFY(still->ready());
    }

    // A change while a picture is on its way: the late picture is dropped and a new one taken.
    void changeWhileTaking()
    {
        Scene s;
        QVERIFY(s.open());
        ItemSnapshot *still = s.still();
        still->setActive(true); // on its way
        s.item("face")->setProperty("color", QColor(0x30, 0xC0, 0x60));
        still->refresh();
        QTRY_VERIFY(still->ready());
        QCOMPARE(still->picturesTaken(), 1);
        const QImage pictured = s.frame();
        still->setActive(false);
        QCOMPARE(s.differences(pictured, s.frame()), 0);
    }
};

int main(int argc, char *argv[])
{
    // The high-density run draws at twice the pixel ratio.
    if (qEnvironmentVariableIsSet("NIVRA_TEST_SCALE"))
        qputenv("QT_SCALE_FACTOR", qgetenv("NIVRA_TEST_SCALE"));
    QGuiApplication app(argc, argv);
    TestItemSnapshot test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_item_snapshot.moc"
