// A lucky-draw ticket's scratching: the grid cells, the drag rules, the automatic zigzag and
// the reveal at half the grid.
#include "features/home/domain/scratch_ticket.h"

#include <QTest>

class TestScratchTicket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("cell");
        QTest::newRow("top left") << QPointF(0, 0) << 0;
        QTest::newRow("top right") << QPointF(119, 0) << 5;
        QTest::newRow("past the right edge") << QPointF(500, 0) << 5;
        QTest::newRow("bottom left") << QPointF(0, 179) << 48;
        QTest::newRow("past the bottom right") << QPointF(999, 999) << 53;
        QTest::newRow("before the top left") << QPointF(-5, -5) << 0;
        QTest::newRow("second row, third column") << QPointF(45, 25) << 8;
    }
    void cells()
    {
        QFETCH(QPointF, point);
        QFETCH(int, cell);
        ScratchTicketModel ticket;
        ticket.setSize({120, 180});
        QCOMPARE(ticket.cellAt(point), cell);
    }

    // Under 4 px from the last point adds nothing; over 14 px is filled every ~10 px, but only
    // the reported point marks a cell.
    void dragRules()
    {
        ScratchTicketModel ticket;
        ticket.setSize({120, 180});
        ticket.panStart({10, 10});
        QCOMPARE(ticket.cells().size(), 1);
        QVERIFY(ticket.panUpdate({12, 12}).isEmpty());
        QCOMPARE(ticket.strokes().first().size(), 1);
        ticket.panUpdate({10, 60}); // 50 px down: five steps
        QCOMPARE(ticket.strokes().first().size(), 6);
        QCOMPARE(ticket.strokes().first().last(), QPointF(10, 60));
        QCOMPARE(ticket.cells(), (QSet<int>{0, ticket.cellAt({10, 60})}));
        ticket.panEnd();
        QVERIFY(ticket.trail().isEmpty());
        QVERIFY(ticket.panUpdate({40, 40}).isEmpty());
    }

    // 27 distinct cells reveal at once, mid-drag; later drag events do nothing.
    void revealAtHalfTheGrid()
    {
        ScratchTicketModel ticket;
        ticket.setSize({120, 180});
        int reveals = 0;
        ticket.setOnReveal([&] { ++reveals; });
        ticket.panStart({5, 5});
        // Cell centres row by row: 20 x 20 cells.
        for (int cell = 1; cell < 27; ++cell) {
            QVERIFY(!ticket.revealed());
            ticket.panUpdate({(cell % 6) * 20 + 10.0, (cell / 6) * 20 + 10.0});
        }
        QVERIFY(ticket.revealed());
        QCOMPARE(reveals, 1);
        QCOMPARE(ticket.cells().size(), 27);
        QVERIFY(ticket.panUpdate({110, 170}).isEmpty());
        QVERIFY(ticket.panStart({110, 170}).isEmpty());
        ticket.panEnd();
        QCOMPARE(reveals, 1);
        QVERIFY(!ticket.startAuto());
    }

    // The zigzag has 44 points over 32 cells; played to the end it reveals, not earlier.
    void automaticScratch()
    {
        ScratchTicketModel ticket;
        QVERIFY(!ticket.startAuto()); // no size yet
        ticket.setSize({120, 180});
        const QList<QPointF> path = ticket.autoPath();
        QCOMPARE(path.size(), 44);
        QSet<int> cells;
        for (const QPointF &p : path)
            cells.insert(ticket.cellAt(p));
        QCOMPARE(cells.size(), 32);

        int reveals = 0;
        ticket.setOnReveal([&] { ++reveals; });
        QVERIFY(ticket.startAuto());
        QVERIFY(!ticket.startAuto()); // a second click while it runs
        ticket.autoTick(0.5);
        ticket.autoTick(0.99);
        QVERIFY(ticket.cells().size() >= 27);
        QVERIFY(!ticket.revealed());
        ticket.autoTick(1.0);
        QVERIFY(ticket.revealed());
        QCOMPARE(reveals, 1);
        QCOMPARE(ticket.strokes().last().size(), 44);
    }

    // A drag that reaches the threshold during the automatic scratch stops it where it is.
    void dragRevealStopsTheAutomaticScratch()
    {
        ScratchTicketModel ticket;
        ticket.setSize({120, 180});
        QVERIFY(ticket.startAuto());
        ticket.autoTick(0.1);
        const qsizetype played = ticket.strokes().first().size();
        ticket.panStart({5, 175});
        for (int cell = 0; cell < 54 && !ticket.revealed(); ++cell)
            ticket.panUpdate({(cell % 6) * 20 + 10.0, (cell / 6) * 20 + 10.0});
        QVERIFY(ticket.revealed());
        QVERIFY(!ticket.autoRunning());
        ticket.autoTick(1.0);
        QCOMPARE(ticket.strokes().first().size(), played);
    }
};

QTEST_GUILESS_MAIN(TestScratchTicket)
#include "test_scratch_ticket.moc"
