// When the home tab refreshes continue watching, on a fake clock: re-merges after the stack
// shrinks and after the tab comes into view, the two reloads after the last pushed screen
// closes, the debounce of offline events, the day watcher, and silence once the page is gone.
#include "features/home/domain/home_life_cycle.h"
#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

class TestHomeLifeCycle : public QObject
{
    Q_OBJECT

    struct Probe
    {
        QSignalSpy merges, reloads, hidden, days;
        explicit Probe(HomeLifeCycle *c)
            : merges(c, &HomeLifeCycle::mergeRequested)
            , reloads(c, &HomeLifeCycle::reloadRequested)
            , hidden(c, &HomeLifeCycle::hiddenReloadRequested)
            , days(c, &HomeLifeCycle::dayChanged)
        {
        }
    };

private Q_SLOTS:
    // Closing the player back to the home tab: re-merges at 150 and 400 ms, reloads at 1.5 s and 3 s.
    void closingTheLastScreen()
    {
        FakeClock clock;
        HomeLifeCycle c(&clock);
        c.start(0, std::nullopt, 0, 0);
        Probe p(&c);
        c.navigationChanged(0, QStringLiteral("/player"), 1);
        clock.advance(5000);
        QCOMPARE(p.merges.size(), 0);
        c.navigationChanged(0, std::nullopt, 0);
        QCOMPARE(p.hidden.size(), 1);
        clock.advance(149);
        QCOMPARE(p.merges.size(), 0);
        clock.advance(1);
        QCOMPARE(p.merges.size(), 1);
        clock.advance(249);
        QCOMPARE(p.merges.size(), 1);
        clock.advance(1);
        QCOMPARE(p.merges.size(), 2);
        clock.advance(1099);
        QCOMPARE(p.reloads.size(), 0);
        clock.advance(1);
        QCOMPARE(p.reloads.size(), 1);
        clock.advance(1500);
        QCOMPARE(p.reloads.size(), 2);
        clock.advance(60000);
        QCOMPARE(p.merges.size(), 2);
        QCOMPARE(p.reloads.size(), 2);
    }

    // Closing one of two pushed screens: only the 400 ms re-merge.
    void closingOneOfTwo()
    {
        FakeClock clock;
        HomeLifeCycle c(&clock);
        c.start(0, QStringLiteral("/movie"), 2, 0);
        Probe p(&c);
        c.navigationChanged(0, QStringLiteral("/movie"), 1);
        clock.advance(10000);
        QCOMPARE(p.merges.size(), 1);
        QCOMPARE(p.reloads.size(), 0);
        QCOMPARE(p.hidden.size(), 0);
    }

    void tabSwitches_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("merges");
        QTest::newRow("tab 2 to tab 0") << 2 << 0 << 1;
        QTest::newRow("tab 1 to tab 2") << 1 << 2 << 0;
        QTest::newRow("tab 0 to tab 3") << 0 << 3 << 0;
    }
    void tabSwitches()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, merges);
        FakeClock clock;
        HomeLifeCycle c(&clock);
        c.start(from, std::nullopt, 0, 0);
        Probe p(&c);
        c.navigationChanged(to, std::nullopt, 0);
        clock.advance(149);
        QCOMPARE(p.merges.size(), 0);
        clock.advance(1);
        QCOMPARE(p.merges.size(), merges);
        clock.advance(10000);
        QCOMPARE(p.merges.size(), merges);
        QCOMPARE(p.reloads.size(), 0);
    }

    // Two offline events 100 ms apart: one re-merge 400 ms after the second; the same counter
    // again: none.
    void offlineEventsDebounced()
    {
        FakeClock clock;
        HomeLifeCycle c(&clock);
        c.start(0, std::nullopt, 0, 3);
        Probe p(&c);
        c.offlineCounterChanged(3);
        clock.advance(1000);
        QCOMPARE(p.merges.size(), 0);
        c.offlineCounterChanged(4);
        clock.advance(100);
        c.offlineCounterChanged(5);
        clock.advance(399);
        QCOMPARE(p.merges.size(), 0);
        clock.advance(1);
        QCOMPARE(p.merges.size(), 1);
        clock.advance(5000);
        QCOMPARE(p.merges.size(), 1);
    }

    // The local day changes: the next minute's check asks for a rebuild, once.
    void dayChange()
    {
        const QDateTime evening(QDate(2024, 6, 1), QTime(23, 59, 30), Qt::LocalTime);
        FakeClock clock(evening.toMSecsSinceEpoch());
        HomeLifeCycle c(&clock);
        Probe p(&c);
        clock.advance(20000);
        QCOMPARE(p.days.size(), 0);
        clock.advance(40000);
        QCOMPARE(p.days.size(), 1);
        clock.advance(600000);
        QCOMPARE(p.days.size(), 1);
    }

    // A page that is gone hears nothing, not even the delays it started.
    void inactivePageIsSilent()
    {
        FakeClock clock;
        HomeLifeCycle c(&clock);
        c.start(0, QStringLiteral("/player"), 1, 0);
        Probe p(&c);
        c.navigationChanged(0, std::nullopt, 0);
        c.setActive(false);
        clock.advance(5000);
        QCOMPARE(p.merges.size(), 0);
        QCOMPARE(p.reloads.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHomeLifeCycle)
#include "test_home_life_cycle.moc"
