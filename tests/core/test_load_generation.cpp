/*
 * A ticket from begin() stays current until the next begin() or invalidate(), so an answer that
 * arrives late can be told from the newest load by its ticket alone.
 */
#include "foundation/load_generation.h"

#include <QTest>

class TestLoadGeneration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTheNewestTicketApplies()
    {
        LoadGeneration generation;
        const auto first = generation.begin();
        QVERIFY(generation.isCurrent(first));
        const auto second = generation.begin();
        // The older load answers last: it must not apply.
        QVERIFY(!generation.isCurrent(first));
        QVERIFY(generation.isCurrent(second));
    }

    void invalidateMakesEveryTicketStale()
    {
        LoadGeneration generation;
        const auto ticket = generation.begin();
        generation.invalidate();
        QVERIFY(!generation.isCurrent(ticket));
        // invalidate() does not close the guard: a ticket begun afterwards is current again.
        QVERIFY(generation.isCurrent(generation.begin()));
    }
};

QTEST_GUILESS_MAIN(TestLoadGeneration)
#include "test_load_generation.moc"
