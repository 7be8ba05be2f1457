// When a tab refreshes continue watching, on a fake clock. The home tab (tab 0, with the day
// watcher): re-merges after the stack shrinks and after the tab comes into view, the two
// reloads after the last pushed screen closes, the debounce of offline events, the day watcher,
// and silence once the page is gone. The own profile (tab 3, no day watcher): the same triggers
// as one table of timed events and the moments each request comes.
#include "data/session/tab_life_cycle.h"
#include "fake_clock.h"

#include <QList>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// One thing that happens to the life cycle at a moment of the scenario.
struct Event
{
    enum Kind { Navigation, OfflineCounter, Inactive };
    qint64 atMs = 0;
    Kind kind = Navigation;
    int tab = 0;
    QString top; // empty: no route on top
    int stack = 0;
    int counter = 0;
};

Event nav(qint64 atMs, int tab, const QString &top, int stack)
{
    return {atMs, Event::Navigation, tab, top, stack, 0};
}
Event offline(qint64 atMs, int counter)
{
    return {atMs, Event::OfflineCounter, 0, {}, 0, counter};
}
Event inactive(qint64 atMs)
{
    return {atMs, Event::Inactive, 0, {}, 0, 0};
}

std::optional<QString> route(const QString &top)
{
    return top.isEmpty() ? std::nullopt : std::optional<QString>(top);
}

using Times = QList<qint64>;

} // namespace

class TestTabLifeCycle : public QObject
{
    Q_OBJECT

    struct Probe
    {
        QSignalSpy merges, reloads, hidden, days;
        explicit Probe(TabLifeCycle *c)
            : merges(c, &TabLifeCycle::mergeRequested)
            , reloads(c, &TabLifeCycle::reloadRequested)
            , hidden(c, &TabLifeCycle::hiddenReloadRequested)
            , days(c, &TabLifeCycle::dayChanged)
        {
        }
    };

private Q_SLOTS:
    // Closing the player back to the home tab: re-merges at 150 and 400 ms, reloads at 1.5 s and 3 s.
    void closingTheLastScreen()
    {
        FakeClock clock;
        TabLifeCycle c(&clock, 0, true);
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
        TabLifeCycle c(&clock, 0, true);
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
        TabLifeCycle c(&clock, 0, true);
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
        TabLifeCycle c(&clock, 0, true);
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
        TabLifeCycle c(&clock, 0, true);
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
        TabLifeCycle c(&clock, 0, true);
        c.start(0, QStringLiteral("/player"), 1, 0);
        Probe p(&c);
        c.navigationChanged(0, std::nullopt, 0);
        c.setActive(false);
        clock.advance(5000);
        QCOMPARE(p.merges.size(), 0);
        QCOMPARE(p.reloads.size(), 0);
    }
    // The own profile's tab: each scenario starts from a navigation, plays its events at their
    // moments and lists when every request came (ms from the start) over the next 20 s.
    void profileTabTriggers_data()
    {
        QTest::addColumn<int>("startTab");
        QTest::addColumn<QString>("startTop");
        QTest::addColumn<int>("startStack");
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<Times>("merges");
        QTest::addColumn<Times>("reloads");
        QTest::addColumn<Times>("hiddenReloads");

        QTest::newRow("tab 3 shown, then chosen again while shown")
            << 0 << QString() << 0 << QList<Event>{nav(1000, 3, {}, 0), nav(2000, 3, {}, 0), nav(2100, 3, {}, 0)}
            << Times{1150} << Times{} << Times{};
        QTest::newRow("tab 3 shown from tab 4")
            << 4 << QString() << 0 << QList<Event>{nav(0, 3, {}, 0)} << Times{150} << Times{} << Times{};
        QTest::newRow("tab 0 shown from tab 3")
            << 3 << QString() << 0 << QList<Event>{nav(0, 0, {}, 0)} << Times{} << Times{} << Times{};
        QTest::newRow("a route pushed over tab 3")
            << 3 << QString() << 0 << QList<Event>{nav(0, 3, QStringLiteral("/settings"), 1)} << Times{} << Times{}
            << Times{};
        QTest::newRow("one of three routes popped")
            << 3 << QStringLiteral("/movie") << 3 << QList<Event>{nav(500, 3, QStringLiteral("/movie"), 2)}
            << Times{900} << Times{} << Times{};
        QTest::newRow("last route popped back to tab 3")
            << 3 << QStringLiteral("/public-profile") << 1 << QList<Event>{nav(500, 3, {}, 0)}
            << Times{650, 900} << Times{2000, 3500} << Times{500};
        QTest::newRow("last route popped while tab 1 is selected")
            << 1 << QStringLiteral("/movie") << 1 << QList<Event>{nav(500, 1, {}, 0)} << Times{900}
            << Times{2000, 3500} << Times{500};
        QTest::newRow("last route popped while tab 0 is selected")
            << 0 << QStringLiteral("/player") << 1 << QList<Event>{nav(0, 0, {}, 0)} << Times{400}
            << Times{1500, 3000} << Times{0};
        QTest::newRow("two offline counter changes 100 ms apart")
            << 3 << QString() << 0 << QList<Event>{offline(1000, 1), offline(1100, 2)} << Times{1500} << Times{}
            << Times{};
        QTest::newRow("the same offline counter again")
            << 3 << QString() << 0 << QList<Event>{offline(1000, 0)} << Times{} << Times{} << Times{};
        QTest::newRow("gone before the delays fire")
            << 3 << QStringLiteral("/movie") << 1
            << QList<Event>{nav(0, 3, {}, 0), offline(10, 1), inactive(100), nav(200, 0, {}, 0), offline(300, 2)}
            << Times{} << Times{} << Times{0};
    }
    void profileTabTriggers()
    {
        QFETCH(int, startTab);
        QFETCH(QString, startTop);
        QFETCH(int, startStack);
        QFETCH(QList<Event>, events);
        QFETCH(Times, merges);
        QFETCH(Times, reloads);
        QFETCH(Times, hiddenReloads);

        FakeClock clock;
        const qint64 t0 = clock.nowMs();
        TabLifeCycle c(&clock, 3, false);
        c.start(startTab, route(startTop), startStack, 0);
        Times gotMerges, gotReloads, gotHidden;
        int days = 0;
        connect(&c, &TabLifeCycle::mergeRequested, this, [&] { gotMerges << clock.nowMs() - t0; });
        connect(&c, &TabLifeCycle::reloadRequested, this, [&] { gotReloads << clock.nowMs() - t0; });
        connect(&c, &TabLifeCycle::hiddenReloadRequested, this, [&] { gotHidden << clock.nowMs() - t0; });
        connect(&c, &TabLifeCycle::dayChanged, this, [&] { ++days; });

        for (const Event &e : events) {
            clock.advance(t0 + e.atMs - clock.nowMs());
            switch (e.kind) {
            case Event::Navigation:
                c.navigationChanged(e.tab, route(e.top), e.stack);
                break;
            case Event::OfflineCounter:
                c.offlineCounterChanged(e.counter);
                break;
            case Event::Inactive:
                c.setActive(false);
                break;
            }
        }
        clock.advance(t0 + 20000 - clock.nowMs());

        QCOMPARE(gotMerges, merges);
        QCOMPARE(gotReloads, reloads);
        QCOMPARE(gotHidden, hiddenReloads);
        QCOMPARE(days, 0);
    }

    // The day watcher runs only where it is asked for: across midnight the home tab hears of
    // the new day, the own profile does not.
    void dayWatcherOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("checksDay");
        QTest::addColumn<int>("days");
        QTest::newRow("home") << 0 << true << 1;
        QTest::newRow("own profile") << 3 << false << 0;
    }
    void dayWatcherOnlyWhenAsked()
    {
        QFETCH(int, tab);
        QFETCH(bool, checksDay);
        QFETCH(int, days);
        const QDateTime evening(QDate(2024, 6, 1), QTime(23, 59, 30), Qt::LocalTime);
        FakeClock clock(evening.toMSecsSinceEpoch());
        TabLifeCycle c(&clock, tab, checksDay);
        QSignalSpy spy(&c, &TabLifeCycle::dayChanged);
        clock.advance(3 * 60000);
        QCOMPARE(spy.size(), days);
        QCOMPARE(clock.activeTimers(), checksDay ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestTabLifeCycle)
#include "test_tab_life_cycle.moc"
