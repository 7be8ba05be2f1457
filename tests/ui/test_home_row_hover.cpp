// A card of a home row widened under a resting pointer stays under it whatever order a busy
// machine brings the card's widening steps, the row's layout and the window's hover checks in,
// and the row is back where it was once the pointer has left and the card has shrunk.
//
// The animations run on a clock the test advances itself: a long step is what a loaded machine
// gives when a frame comes late (the widening jumps most of its way at once), and the frames in
// between are drawn for real, each with its hover check.
#include "features/home/domain/home_sections.h"
#include "presentation/kit/backdrop_expand_hover.h"
#include "ui_test_support.h"

#include <QAnimationDriver>
#include <QQuickItem>
#include <QTest>

using namespace nivra::test;

namespace {

// Cards are built a few a frame, and a loaded machine draws few frames.
constexpr int kBuiltMs = 60000;
// The row's glide home runs on the wall clock.
constexpr int kSettleMs = 30000;

QList<Movie> titles(int count)
{
    QList<Movie> out;
    for (int id = 1; id <= count; ++id) {
        Movie movie;
        movie.id = id;
        movie.title = QStringLiteral("عنوان %1").arg(id);
        movie.year = QStringLiteral("2021");
        out.append(movie);
    }
    return out;
}

// The animation clock, advanced only by the test; installed for its lifetime.
class SteppedClock : public QAnimationDriver
{
public:
    SteppedClock() { install(); }
    ~SteppedClock() override { uninstall(); }
    qint64 elapsed() const override { return m_ms; }
    // Animations started since the last step (their start is queued) take their first time from
    // this step on.
    void step(qint64 ms)
    {
        QCoreApplication::processEvents();
        m_ms += ms;
        advance();
    }

protected:
    // Qt counts the clock's time from each start of it (it stops when no animation runs).
    void start() override
    {
        m_ms = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_ms = 0;
};

qreal contentX(const QQuickItem *row) { return row->property("contentX").toReal(); }

BackdropExpandController *controllerOf(QQuickItem *card)
{
    return card->property("controller").value<BackdropExpandController *>();
}

bool under(QQuickItem *card, QPointF scene) { return card->contains(card->mapFromScene(scene)); }

QString where(QQuickItem *card, QPointF pointer)
{
    const QPointF at = card->mapToScene(QPointF());
    return QStringLiteral("card %1..%2, t %3, pointer at %4")
        .arg(at.x())
        .arg(at.x() + card->width())
        .arg(controllerOf(card)->t())
        .arg(pointer.x());
}

} // namespace

class TestHomeRowHover : public QObject
{
    Q_OBJECT

    // Frames drawn one by one, the clock a frame on after each: the card under the pointer stays
    // hovered (the hover check of every frame finds it there) until it has widened fully.
    static void widensInPlace(QQuickWindow *window, SteppedClock &clock, QQuickItem *card, QPointF pointer)
    {
        for (int frame = 0; frame < 60 && controllerOf(card)->t() < 1; ++frame) {
            QVERIFY(waitFrames(window, 1));
            QVERIFY2(controllerOf(card)->hovered(), qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(where(card, pointer))));
            clock.step(16);
        }
        QVERIFY(waitFrames(window, 1));
        QCOMPARE(controllerOf(card)->t(), 1.0);
        QVERIFY2(controllerOf(card)->hovered() && under(card, pointer), qPrintable(where(card, pointer)));
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // `card` under the pointer, `at` of the way across it from its left edge; the row scrolled
    // `scrolled` px from its start; the first step of the widening `stallMs` late. With
    // `backWhileShrinking` the pointer leaves once the card has widened and comes back to the same
    // place while it shrinks.
    void widenedCardStaysUnderThePointer_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<qreal>("at");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("backWhileShrinking");
        QTest::newRow("first card, a frame 150 ms late") << 0 << 0 << 0.5 << 150 << false;
        QTest::newRow("first card near its start edge, two frames late") << 0 << 0 << 0.9 << 33 << false;
        QTest::newRow("first card, back while it shrinks") << 0 << 0 << 0.5 << 150 << true;
        QTest::newRow("a card inside the row") << 2 << 0 << 0.5 << 150 << true;
        QTest::newRow("first card shown in a scrolled row") << 2 << 412 << 0.3 << 150 << true;
    }
    void widenedCardStaysUnderThePointer()
    {
        QFETCH(int, card);
        QFETCH(int, scrolled);
        QFETCH(qreal, at);
        QFETCH(int, stallMs);
        QFETCH(bool, backWhileShrinking);

        HomeTitleRowModel model;
        model.setTitles(titles(20));
        QmlScene scene("import QtQuick\nimport Nivra\nItem { property alias row: r\n"
                       "  HomePosterRow { id: r; y: 100; width: parent.width; height: implicitHeight } }\n",
                       QSize(1280, 800), QUrl(QStringLiteral("qrc:/nivra-test/HoverRow.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        QQuickWindow *window = scene.view.get();
        auto *row = scene.root()->property("row").value<QQuickItem *>();
        QVERIFY(row);
        row->setProperty("rowModel", QVariant::fromValue(&model));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(find(row, QStringLiteral("homeRowCard5")), kBuiltMs);
        const qreal home = contentX(row) - scrolled;
        row->setProperty("contentX", home);
        QQuickItem *target = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((target = find(row, QStringLiteral("homeRowCard%1").arg(card))), kBuiltMs);
        QVERIFY(waitFrames(window, 2));
        const QPointF restingAt = target->mapToScene(QPointF());
        const QPointF pointer = target->mapToScene(QPointF(target->width() * at, target->height() / 2));
        BackdropExpandController *ctrl = controllerOf(target);
        QVERIFY(ctrl);

        SteppedClock clock;
        QTest::mouseMove(window, pointer.toPoint());
        QTRY_VERIFY(ctrl->hovered());
        clock.step(stallMs);
        widensInPlace(window, clock, target, pointer);
        if (QTest::currentTestFailed())
            return;

        if (backWhileShrinking) {
            QTest::mouseMove(window, QPoint(640, 5));
            QTRY_VERIFY(!ctrl->hovered());
            clock.step(stallMs);
            QVERIFY(waitFrames(window, 1));
            QVERIFY2(ctrl->t() > 0 && ctrl->t() < 1, qPrintable(where(target, pointer)));
            QTest::mouseMove(window, pointer.toPoint());
            QTRY_VERIFY2(ctrl->hovered(), qPrintable(where(target, pointer)));
            clock.step(stallMs);
            widensInPlace(window, clock, target, pointer);
            if (QTest::currentTestFailed())
                return;
        }

        // The pointer leaves: the card shrinks and the row comes back to where it was.
        QTest::mouseMove(window, QPoint(640, 5));
        QTRY_VERIFY(!ctrl->hovered());
        for (int frame = 0; frame < 60 && ctrl->t() > 0; ++frame) {
            clock.step(16);
            QVERIFY(waitFrames(window, 1));
        }
        QCOMPARE(ctrl->t(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!RowHoverSync::liveFor(row), kSettleMs);
        QVERIFY2(std::abs(contentX(row) - home) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(home).arg(contentX(row))));
        QVERIFY(waitFrames(window, 1));
        QCOMPARE(target->mapToScene(QPointF()), restingAt);
    }
};

QTEST_MAIN(TestHomeRowHover)
#include "test_home_row_hover.moc"
