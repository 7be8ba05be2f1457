// The staged building of a page's sections, on a fake clock against a stand-in for the view:
// the first screen built at once and in order, the rest after the first frame and 250 ms, one
// at a time from the top, nothing before the plan, the idle warm-up with its give-up and its
// pause, and a page that starts over.
#include "foundation/staged_build.h"
#include "fake_clock.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// What a page does with the scheduler: it starts each section once it is due, built at once
// when the plan says so and else in the background (finished when the test says), measures
// the first screen, and answers the warm-up's checks from the sections that have settled.
struct FakePage
{
    StagedBuild &staging;
    QObject listening; // the page's connections end with it
    QList<qreal> heights;
    QList<int> builtAtOnce;
    QList<int> startedLater;
    QList<int> pending;
    QSet<int> settled;
    bool starting = false;
    bool startAgain = false;

    FakePage(StagedBuild &s, QList<qreal> sectionHeights)
        : staging(s)
        , heights(std::move(sectionHeights))
    {
        staging.setSectionCount(int(heights.size()));
        QObject::connect(&staging, &StagedBuild::dueSectionsChanged, &listening, [this] { startDue(); });
        QObject::connect(&staging, &StagedBuild::warmCheck, &listening, [this](int index) {
            if (settled.contains(index))
                staging.sectionSettled(index);
        });
    }
    [[nodiscard]] bool started(int index) const { return builtAtOnce.contains(index) || startedLater.contains(index); }
    void startDue()
    {
        // A section built at once reports itself built from inside this loop; the due count
        // it moves is looked at again before returning.
        if (starting) {
            startAgain = true;
            return;
        }
        starting = true;
        do {
            startAgain = false;
            for (int i = 0; i < staging.dueSections(); ++i) {
                if (started(i))
                    continue;
                if (staging.buildsAtOnce(i)) {
                    builtAtOnce.append(i);
                    staging.sectionBuilt(i);
                } else {
                    startedLater.append(i);
                    pending.append(i);
                }
            }
        } while (startAgain);
        starting = false;
    }
    void plan(qreal reach)
    {
        for (int next = staging.planFirstScreen(reach); next >= 0;)
            next = staging.placeInFirstScreen(heights.value(next));
    }
    // The background builds on their way finish.
    void finishPending()
    {
        const QList<int> done = std::exchange(pending, {});
        for (int i : done)
            staging.sectionBuilt(i);
    }
    // Every section built: the first screen, the first frame, 250 ms, each one after the other.
    void buildAll(FakeClock &clock, qreal reach = 300)
    {
        plan(reach);
        staging.frameShown();
        clock.advance(250);
        while (!pending.isEmpty())
            finishPending();
    }
};

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i < to; ++i)
        out.append(i);
    return out;
}

} // namespace

class TestStagedBuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sections that start within the reach are built at once, in order; the first one
    // past it ends the screen. A hidden (0 px) section takes no room. The due count moves once
    // a section, never again for a section of the first screen reporting itself built: a view
    // binds each section to it and builds from inside that binding's change.
    void firstScreenBuiltAtOnce_data()
    {
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<qreal>("reach");
        QTest::addColumn<int>("eager");
        QTest::newRow("three of five start within it") << QList<qreal>{100, 200, 300, 400, 500} << 550.0 << 3;
        QTest::newRow("one ending at the reach is the last") << QList<qreal>{100, 100, 100} << 200.0 << 2;
        QTest::newRow("the sections run out first") << QList<qreal>{50, 50} << 1000.0 << 2;
        QTest::newRow("hidden sections take no room") << QList<qreal>{100, 0, 0, 100, 100} << 150.0 << 4;
        QTest::newRow("one tall section fills it") << QList<qreal>{2000, 10, 10} << 1100.0 << 1;
    }
    void firstScreenBuiltAtOnce()
    {
        QFETCH(QList<qreal>, heights);
        QFETCH(qreal, reach);
        QFETCH(int, eager);
        FakeClock clock;
        StagedBuild staging(&clock);
        FakePage page(staging, heights);
        QSignalSpy due(&staging, &StagedBuild::dueSectionsChanged);
        page.plan(reach);
        QCOMPARE(due.size(), eager);
        QVERIFY(staging.firstScreenPlanned());
        QCOMPARE(staging.eagerSections(), eager);
        QCOMPARE(staging.syncSections(), eager);
        QCOMPARE(page.builtAtOnce, range(0, eager));
        QVERIFY(page.startedLater.isEmpty());
        QCOMPARE(staging.builtSections(), eager);
        QCOMPARE(staging.allSectionsBuilt(), eager == heights.size());
        // Only the first screen, until the first frame.
        clock.advance(10000);
        QCOMPARE(page.builtAtOnce, range(0, eager));
        QVERIFY(page.startedLater.isEmpty());
    }

    // The rest starts 250 ms after the first frame, whichever of the frame and the plan comes
    // first; before the plan nothing is built, however long the frame has been shown.
    void restWaitsForFrameAndDelay_data()
    {
        QTest::addColumn<bool>("frameFirst");
        QTest::newRow("planned, then the first frame") << false;
        QTest::newRow("the first frame, then the plan") << true;
    }
    void restWaitsForFrameAndDelay()
    {
        QFETCH(bool, frameFirst);
        FakeClock clock;
        StagedBuild staging(&clock);
        FakePage page(staging, {500, 500, 500, 500});
        if (frameFirst) {
            staging.frameShown();
            clock.advance(249);
            QVERIFY(!staging.restMayBuild());
            clock.advance(1);
            QVERIFY(staging.restMayBuild());
            clock.advance(5000);
            QCOMPARE(staging.dueSections(), 0);
            QVERIFY(page.builtAtOnce.isEmpty() && page.startedLater.isEmpty());
            page.plan(800);
            QCOMPARE(page.builtAtOnce, (QList<int>{0, 1}));
            QCOMPARE(page.startedLater, QList<int>{2});
            return;
        }
        page.plan(800);
        QCOMPARE(page.builtAtOnce, (QList<int>{0, 1}));
        clock.advance(5000);
        QVERIFY(page.startedLater.isEmpty());
        staging.frameShown();
        QVERIFY(staging.firstFrameShown());
        clock.advance(249);
        QVERIFY(page.startedLater.isEmpty());
        clock.advance(1);
        QCOMPARE(page.startedLater, QList<int>{2});
    }

    // Below the first screen one section builds at a time, from the top, each once the one
    // above it is done; a section reported twice counts once.
    void restBuildsInOrder()
    {
        FakeClock clock;
        StagedBuild staging(&clock);
        FakePage page(staging, {400, 400, 400, 400, 400, 400});
        QSignalSpy built(&staging, &StagedBuild::builtSectionsChanged);
        page.plan(500);
        staging.frameShown();
        clock.advance(250);
        for (int next = 2; next < 6; ++next) {
            QCOMPARE(page.pending, QList<int>{next});
            QVERIFY(!staging.allSectionsBuilt());
            staging.sectionBuilt(next - 1);
            QCOMPARE(page.pending, QList<int>{next});
            page.finishPending();
        }
        QVERIFY(page.pending.isEmpty());
        QCOMPARE(page.builtAtOnce, (QList<int>{0, 1}));
        QCOMPARE(page.startedLater, (QList<int>{2, 3, 4, 5}));
        QCOMPARE(staging.builtSections(), 6);
        QVERIFY(staging.allSectionsBuilt());
        QCOMPARE(built.size(), 6);
    }

    // Nothing is built before the plan, and the plan waits for the event loop: asked for many
    // times it comes once; once made, never again. A page without sections makes no plan.
    void nothingBeforeThePlan()
    {
        FakeClock clock;
        StagedBuild staging(&clock);
        QSignalSpy wanted(&staging, &StagedBuild::planWanted);
        QCOMPARE(staging.planFirstScreen(800), -1);
        QVERIFY(!staging.firstScreenPlanned());

        FakePage page(staging, {100, 100, 100});
        staging.frameShown();
        clock.advance(10000);
        QVERIFY(staging.restMayBuild());
        QCOMPARE(staging.dueSections(), 0);
        QVERIFY(!staging.mayBuild(0));
        QVERIFY(page.builtAtOnce.isEmpty() && page.startedLater.isEmpty());
        QVERIFY(!staging.warming());

        staging.requestPlan();
        staging.requestPlan();
        staging.requestPlan();
        QCOMPARE(wanted.size(), 0);
        QVERIFY(wanted.wait());
        QCoreApplication::processEvents();
        QCOMPARE(wanted.size(), 1);
        page.plan(150);
        staging.requestPlan();
        QCoreApplication::processEvents();
        QCOMPARE(wanted.size(), 1);
        // Planned after the rest was let build: the first section past the screen starts at once.
        QCOMPARE(page.builtAtOnce, (QList<int>{0, 1}));
        QCOMPARE(page.startedLater, QList<int>{2});
    }

    // Once every section is built the idle page walks them from the top, a check every 100 ms;
    // a section passes as soon as it has settled and is left after 30 checks if it never does.
    // `settleAt`: when each section settles, in ms from the last one built (-1: never).
    void warmUp_data()
    {
        QTest::addColumn<QList<int>>("settleAt");
        QTest::addColumn<int>("doneAt");
        QTest::newRow("all settled") << QList<int>{0, 0, 0} << 100;
        QTest::newRow("one settles later") << QList<int>{0, 450, 0} << 500;
        QTest::newRow("one never settles") << QList<int>{0, -1, 0} << 3200;
        QTest::newRow("none ever settles") << QList<int>{-1, -1} << 6000;
        QTest::newRow("one settles on its last check") << QList<int>{2950, 0} << 3000;
    }
    void warmUp()
    {
        QFETCH(QList<int>, settleAt);
        QFETCH(int, doneAt);
        FakeClock clock;
        StagedBuild staging(&clock);
        FakePage page(staging, QList<qreal>(settleAt.size(), 1000));
        QSignalSpy checks(&staging, &StagedBuild::warmCheck);
        page.buildAll(clock);
        QVERIFY(staging.allSectionsBuilt());
        QVERIFY(staging.warming());
        int lastWarmed = 0;
        for (int t = 0; t <= 10000; t += 10) {
            for (int i = 0; i < settleAt.size(); ++i) {
                if (settleAt[i] >= 0 && settleAt[i] <= t)
                    page.settled.insert(i);
            }
            QVERIFY(staging.warmedSections() >= lastWarmed);
            lastWarmed = staging.warmedSections();
            if (staging.warmedAll()) {
                QCOMPARE(t, doneAt);
                break;
            }
            clock.advance(10);
        }
        QVERIFY(staging.warmedAll());
        QVERIFY(!staging.warming());
        QCOMPARE(clock.activeTimers(), 0);
        const qsizetype asked = checks.size();
        clock.advance(10000);
        QCOMPARE(checks.size(), asked);
    }

    // The walk waits for the last section built, and rests while the page scrolls (or its
    // tickers are off): no check meanwhile, and the checks made before still count.
    void warmUpPausedWhileScrolling()
    {
        FakeClock clock;
        StagedBuild staging(&clock);
        FakePage page(staging, {1000, 1000, 1000});
        QSignalSpy checks(&staging, &StagedBuild::warmCheck);
        page.plan(300);
        staging.frameShown();
        clock.advance(250);
        page.finishPending();
        clock.advance(5000);
        QVERIFY(!staging.warming());
        QCOMPARE(checks.size(), 0);
        page.finishPending();
        QVERIFY(staging.warming());

        clock.advance(1500); // 15 checks of section 0, which never settles
        QCOMPARE(checks.size(), 15);
        staging.setWarmPaused(true);
        QVERIFY(!staging.warming());
        clock.advance(60000);
        QCOMPARE(checks.size(), 15);
        QCOMPARE(staging.warmedSections(), 0);
        staging.setWarmPaused(false);
        clock.advance(1499);
        QCOMPARE(staging.warmedSections(), 0);
        clock.advance(1);
        QCOMPARE(staging.warmedSections(), 1);
        QCOMPARE(checks.size(), 30);
    }

    // Shown twice, the first frame keeps its 250 ms; planned twice, the plan stays; a height
    // nobody asked for is ignored. Started over, the timers on their way do nothing and the
    // page builds as the first time.
    void restartSafe()
    {
        FakeClock clock;
        StagedBuild staging(&clock);
        const QList<qreal> heights{300, 300, 300, 300};
        auto page = std::make_unique<FakePage>(staging, heights);
        QSignalSpy wanted(&staging, &StagedBuild::planWanted);
        page->plan(400);
        QCOMPARE(page->builtAtOnce, (QList<int>{0, 1}));
        QCOMPARE(staging.planFirstScreen(4000), -1);
        QCOMPARE(staging.placeInFirstScreen(10), -1);
        QCOMPARE(staging.eagerSections(), 2);
        staging.frameShown();
        clock.advance(200);
        staging.frameShown();
        clock.advance(50);
        QVERIFY(staging.restMayBuild());
        QCOMPARE(page->pending, QList<int>{2});

        // Started over with a section in the background: all is forgotten.
        staging.reset();
        page = std::make_unique<FakePage>(staging, heights);
        QVERIFY(!staging.firstScreenPlanned() && !staging.firstFrameShown() && !staging.restMayBuild());
        QCOMPARE(staging.builtSections(), 0);
        QCOMPARE(staging.dueSections(), 0);
        // With the rest's delay and a plan on their way: neither comes.
        staging.frameShown();
        staging.requestPlan();
        staging.reset();
        QCOMPARE(clock.activeTimers(), 0);
        clock.advance(10000);
        QCoreApplication::processEvents();
        QCOMPARE(wanted.size(), 0);
        QVERIFY(!staging.restMayBuild());
        // With the warm-up under way: it stops.
        page->buildAll(clock);
        QVERIFY(staging.warming());
        staging.reset();
        QVERIFY(!staging.warming());
        QCOMPARE(clock.activeTimers(), 0);

        // And the page builds as the first time.
        page = std::make_unique<FakePage>(staging, heights);
        page->plan(400);
        QCOMPARE(page->builtAtOnce, (QList<int>{0, 1}));
        staging.frameShown();
        clock.advance(249);
        QVERIFY(page->startedLater.isEmpty());
        clock.advance(1);
        QCOMPARE(page->startedLater, QList<int>{2});
        staging.requestPlan();
        QCoreApplication::processEvents();
        QCOMPARE(wanted.size(), 0);
    }

    // A page made before it knows its clock hands a lookup: the clock is asked when a timer
    // is first needed.
    void clockLearnedLate()
    {
        FakeClock clock;
        Clock *known = nullptr;
        StagedBuild staging([&known] { return known; });
        known = &clock;
        staging.frameShown();
        QCOMPARE(clock.activeTimers(), 1);
        clock.advance(250);
        QVERIFY(staging.restMayBuild());
    }
};

QTEST_GUILESS_MAIN(TestStagedBuild)
#include "test_staged_build.moc"
