// The design kit's rules that are numbers and texts: badge texts, the hover-lift curve, the
// app bar scrim, poster row sizes, the segmented control, the smooth slider's timing, the
// summary cache and the glyph table.
#include "presentation/kit/backdrop_expand_hover.h"
#include "presentation/kit/glyphs.h"
#include "presentation/kit/premium_widgets.h"
#include "presentation/kit/smooth_slider.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace nivra::test;

// Checks the kit's pure functions against literal inputs and results, then drives three stateful
// parts: the smooth slider, the hover summary cache and the glyph table. Slider tests replace real
// time with a FakeClock, so a wait is an advance() call and the timing is exact. Slots share no
// members. The one state that outlives a slot is the HoverSummary singleton, which its test resets
// at both ends.
class TestKitRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // The dot flag decides visibility only at zero or below: 0 with a dot is visible but has no
    // text, 0 without one is hidden. A positive count shows whatever the flag, and from 100 on the
    // text stays at 99 and a plus sign.
    void badgeText_data()
    {
        QTest::addColumn<bool>("dot");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero with dot") << true << 0 << true << QString();
        QTest::newRow("zero without dot") << false << 0 << false << QString();
        QTest::newRow("negative with dot") << true << -3 << true << QString();
        QTest::newRow("seven") << false << 7 << true << QStringLiteral("۷");
        QTest::newRow("ninety-nine") << false << 99 << true << QStringLiteral("۹۹");
        QTest::newRow("hundred") << false << 100 << true << QStringLiteral("۹۹+");
        QTest::newRow("2500") << true << 2500 << true << QStringLiteral("۹۹+");
    }
    void badgeText()
    {
        QFETCH(bool, dot);
        QFETCH(int, count);
        QFETCH(bool, visible);
        QFETCH(QString, text);
        // Visibility and text are asked separately, and the text depends on the count alone, so an
        // empty text does not mean a hidden badge.
        QCOMPARE(Kit::badgeVisible(dot, count), visible);
        QCOMPARE(Kit::badgeText(count), text);
    }

    void textForms()
    {
        QCOMPARE(Kit::imdbText(QVariant()), QStringLiteral("8.0"));
        // A QVariant holding nullptr is valid yet null, so a test for validity alone would miss
        // it. It must fall back to 8.0 just as a missing value does.
        QCOMPARE(Kit::imdbText(QVariant::fromValue(nullptr)), QStringLiteral("8.0"));
        QCOMPARE(Kit::imdbText(QStringLiteral("7.3")), QStringLiteral("7.3"));
        QCOMPARE(Kit::imdbText(QString()), QString()); // an empty score stays empty
        // Digits are replaced one by one; the letters, the spaces and the dash stay where they
        // are.
        QCOMPARE(Kit::faDigits(QStringLiteral("S01E12 - 2024")), QStringLiteral("S۰۱E۱۲ - ۲۰۲۴"));
        QCOMPARE(Kit::faText(12), QStringLiteral("۱۲"));
        // A whole number held as a double must not gain a decimal part.
        QCOMPARE(Kit::faText(12.0), QStringLiteral("۱۲"));
        QCOMPARE(Kit::faText(QStringLiteral("7")), QStringLiteral("۷"));
        QCOMPARE(Kit::displayYear({{QStringLiteral("year"), QStringLiteral("2014")}}), QStringLiteral("2014"));
        QCOMPARE(Kit::displayYear({{QStringLiteral("release_date"), QStringLiteral("2003-05-01")}}), QStringLiteral("2003"));
        // A release date too short to hold a four-digit year gives an empty text, not the fragment
        // 03.
        QCOMPARE(Kit::displayYear({{QStringLiteral("release_date"), QStringLiteral("03")}}), QString());
        // metaYear gives Persian digits, where displayYear above leaves them Latin.
        QCOMPARE(Kit::metaYear({{QStringLiteral("year"), QStringLiteral("2021")}}), QStringLiteral("۲۰۲۱"));
    }

    void hoverLiftCurve()
    {
        QCOMPARE(Kit::springOut(0), 0.0);
        QVERIFY(qFuzzyCompare(Kit::springOut(1), 1.0));
        QVERIFY(std::abs(Kit::springOut(0.7) - 1.0127) < 0.0005);
        qreal peak = 0;
        qreal fallPeak = 0;
        // Samples both curves at 1001 points, 0.001 apart, keeping the highest value of each.
        // Starting the peaks at 0 is enough, as both curves are expected to reach at least 1.
        for (int i = 0; i <= 1000; ++i) {
            const qreal v = i / 1000.0;
            peak = std::max(peak, Kit::liftProgress(v, true));
            fallPeak = std::max(fallPeak, Kit::liftProgress(v, false));
        }
        // The rise has to pass its target, but by 1.45 % at most. A curve that merely reached 1
        // would fail the first half.
        QVERIFY(peak > 1.0 && peak <= 1.0145);
        QCOMPARE(fallPeak, 1.0); // the fall never overshoots
        // At rest the child sits in place over a 34 % shadow 4 px down, blur 22.
        const QVariantMap rest = Kit::liftFrame(0, 0, 1.025, 0.018);
        QCOMPARE(rest.value("scale").toReal(), 1.0);
        // QCOMPARE on doubles allows a relative error, which is nothing at zero, so this passes
        // only for an exact 0.
        QCOMPARE(rest.value("dy").toReal(), 0.0);
        QCOMPARE(rest.value("dx").toReal(), 0.0);
        QVERIFY(qFuzzyCompare(rest.value("shadowOpacity").toReal(), 0.34));
        QCOMPARE(rest.value("shadowOffsetY").toReal(), 4.0);
        QCOMPARE(rest.value("shadowBlur").toReal(), 22.0);
        // Full lift, sway at phase 0: 4.68 px up, 2.5 % larger, 1.4 px sideways.
        const QVariantMap full = Kit::liftFrame(1, 0, 1.025, 0.018);
        // Up is negative, so adding 4.68 to the expected -4.68 leaves only the rounding error.
        QVERIFY(std::abs(full.value("dy").toReal() + 4.68) < 1e-9);
        QVERIFY(std::abs(full.value("scale").toReal() - 1.025) < 1e-9);
        QVERIFY(std::abs(full.value("dx").toReal() - 1.4) < 1e-9);
    }

    void appBarScrim()
    {
        // The scrim grows with the offset and is full at 110: 55 / 110 = 0.5. Offsets beyond
        // either end are clamped to 0 and 1.
        QCOMPARE(Kit::scrimForOffset(55), 0.5);
        QCOMPARE(Kit::scrimForOffset(110), 1.0);
        QCOMPARE(Kit::scrimForOffset(400), 1.0);
        QCOMPARE(Kit::scrimForOffset(-30), 0.0);
        // An invalid QVariant as the first argument means no forced value, so the scroll scrim of
        // 0.5 applies as long as there is a title.
        QCOMPARE(Kit::effectiveScrim(QVariant(), 0.5, true), 0.5);
        QCOMPARE(Kit::effectiveScrim(QVariant(), 0.5, false), 0.0); // no title: no scrim
        QCOMPARE(Kit::effectiveScrim(0.5, 0.0, false), 0.5);     // forced wins
        QVERIFY(Kit::effectiveScrim(0.005, 1.0, true) <= 0.01);   // forced 0.005: off
    }

    void posterRows()
    {
        // With the flag set a row stops at 15 titles, and shorter rows keep their own count.
        // Without it all 40 stay.
        QCOMPARE(Kit::posterRowTitles(40, true), 15);
        QCOMPARE(Kit::posterRowTitles(3, true), 3);
        QCOMPARE(Kit::posterRowTitles(0, true), 0);
        QCOMPARE(Kit::posterRowTitles(40, false), 40);
        // 790 / 3 is about 263.33, so the padding at 1280 comes to about 351.33. The 40 equals
        // contentPadding(1280), checked below.
        QVERIFY(std::abs(Kit::desktopRowLeadPadding(1280) - (790.0 / 3 + 40 + 48)) < 1e-9);
        // Shows where 790 / 3 comes from: a 16:9 box 237 high is about 421.33 wide, and taking off
        // 158 leaves 263.33.
        QVERIFY(std::abs(790.0 / 3 - (16.0 * 237 / 9 - 158)) < 1e-9);
        QCOMPARE(Kit::contentPadding(1700), 48);
        QCOMPARE(Kit::contentPadding(1280), 40);
        QCOMPARE(Kit::contentPadding(1000), 28);
        QCOMPARE(Kit::contentPadding(900), 20);
        // The limit is inclusive: 800 already gets the desktop layout.
        QVERIFY(Kit::useDesktopLayout(800));
        QVERIFY(!Kit::useDesktopLayout(799));
    }

    void segmented()
    {
        QVERIFY(!Kit::segmentedUsesStrip(5));
        QVERIFY(Kit::segmentedUsesStrip(6));
        // Centring the first segment would need a negative offset, so the target stops at 0.
        QCOMPARE(Kit::segmentedScrollTarget(0, 1280, 200), 0.0);
        // Segments are 80 wide: the tenth index starts at 800, minus half the 400 viewport, plus
        // half a segment, gives 640, within the limit of 1000.
        QCOMPARE(Kit::segmentedScrollTarget(10, 400, 1000), 10 * 80.0 - 200 + 40);
        // The same sum for index 12 gives 800, which is cut to the largest scroll offset, 300.
        QCOMPARE(Kit::segmentedScrollTarget(12, 400, 300), 300.0);
    }

    void summaryOpacity()
    {
        QCOMPARE(Kit::summaryOpacity(0.4), 0.0);
        // Halfway between 0.5 and 1 the summary is half opaque; at 0.4 it is still invisible.
        QCOMPARE(Kit::summaryOpacity(0.75), 0.5);
        QCOMPARE(Kit::summaryOpacity(1), 1.0);
    }

    // A drag that never rests 80 ms reports its end value once, then the end.
    void sliderContinuousDrag()
    {
        // Declared before the slider, so it is destroyed after it and the pointer given to
        // setClock() stays valid.
        FakeClock clock;
        SmoothSliderController s;
        s.setClock(&clock);
        s.setMinimum(0);
        s.setMaximum(100);
        s.setValue(10);
        QSignalSpy changed(&s, &SmoothSliderController::valueChangeRequested);
        QSignalSpy ended(&s, &SmoothSliderController::changeEnded);
        for (int v = 10; v <= 30; v += 5) {
            s.dragChanged(v);
            QCOMPARE(s.displayValue(), double(v)); // the thumb follows at once
            // 50 ms is less than the 80 ms rest, and each further drag starts the wait anew. Five
            // moves take 250 ms in all without a report.
            clock.advance(50);
        }
        s.dragEnded(30);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDouble(), 30.0);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toDouble(), 30.0);
        QCOMPARE(s.displayValue(), 10.0); // back to the caller's value
        // Well past any rest: the end of the drag must have dropped the pending wait, or 30 would
        // be reported twice.
        clock.advance(500);
        QCOMPARE(changed.count(), 1);
    }

    // A rest of 100 ms at 20 reports 20; the end at 25 reports 25 and ends.
    void sliderRestThenEnd()
    {
        FakeClock clock;
        SmoothSliderController s;
        s.setClock(&clock);
        s.setMaximum(100);
        QSignalSpy changed(&s, &SmoothSliderController::valueChangeRequested);
        QSignalSpy ended(&s, &SmoothSliderController::changeEnded);
        s.dragChanged(20);
        // One millisecond short of the 80 ms rest, so nothing may be reported yet. The next 21 ms
        // carry the clock past it.
        clock.advance(79);
        QCOMPARE(changed.count(), 0);
        clock.advance(21);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toDouble(), 20.0);
        s.dragChanged(25);
        // No time passes after the move to 25, so this second report can come only from the end of
        // the drag.
        s.dragEnded(25);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toDouble(), 25.0);
        QCOMPARE(ended.count(), 1);
        clock.advance(200);
        QCOMPARE(changed.count(), 2);
    }

    void sliderClampsAndDies()
    {
        FakeClock clock;
        // On the heap, so that it can be deleted before the clock. No time passes after
        // dragChanged(90), so its rest wait is still pending then.
        auto *s = new SmoothSliderController;
        s->setClock(&clock);
        s->setMaximum(100);
        s->dragChanged(90);
        s->setMaximum(50); // the caller narrows the range during the drag
        QCOMPARE(s->displayValue(), 50.0);
        QSignalSpy changed(s, &SmoothSliderController::valueChangeRequested);
        delete s; // a pending rest timer must not reach a gone slider
        clock.advance(200);
        QCOMPARE(clock.activeTimers(), 0);
    }

    void hoverSummaryOncePerTitle()
    {
        auto *hs = HoverSummary::instance();
        // The instance is shared by the whole process, so answers and failures remembered earlier
        // would change the call counts.
        hs->reset();
        int calls = 0;
        bool fail = true;
        // The co_return below makes this lambda a coroutine, so the exception travels in the task
        // to whoever awaits it instead of leaving the call itself.
        hs->setFetcher([&](int id) -> QCoro::Task<QString> {
            ++calls;
            if (fail)
                throw std::runtime_error("details failed");
            co_return QStringLiteral("  خلاصه %1  ").arg(id);
        });
        const QVariantMap noText{{QStringLiteral("id"), 7}, {QStringLiteral("title"), QStringLiteral("X")}};
        await(hs->fetchIfNeeded(noText));
        QCOMPARE(calls, 1);
        QCOMPARE(hs->of(noText), QString()); // failed: the title's own (empty) texts
        await(hs->fetchIfNeeded(noText));   // not asked again after a failure
        QCOMPARE(calls, 1);

        fail = false;
        // A summary serves as the text until the fetch is done, but unlike a description it does
        // not prevent the fetch.
        const QVariantMap other{{QStringLiteral("id"), 8}, {QStringLiteral("summary"), QStringLiteral(" کوتاه ")}};
        QCOMPARE(hs->of(other), QStringLiteral("کوتاه"));
        await(hs->fetchIfNeeded(other));
        QCOMPARE(calls, 2);
        QCOMPARE(hs->of(other), QStringLiteral("خلاصه 8")); // the fetched description wins, trimmed
        await(hs->fetchIfNeeded(other));
        QCOMPARE(calls, 2);

        // A title with a description, or without an id, asks nothing.
        await(hs->fetchIfNeeded({{QStringLiteral("id"), 9}, {QStringLiteral("description"), QStringLiteral("d")}}));
        await(hs->fetchIfNeeded({{QStringLiteral("id"), 0}}));
        QCOMPARE(calls, 2);
        // The fetcher refers to the local variables calls and fail, so it must be taken out before
        // this function returns.
        hs->setFetcher({});
        hs->reset();
    }

    void glyphTable()
    {
        Glyphs g;
        const QList<int> cps = Glyphs::designCodePoints();
        QVERIFY(cps.size() >= 70);
        for (int cp : cps) {
            for (bool solid : {false, true}) {
                const QString t = g.text(cp, solid);
                // Counted in code points, since a character above U+FFFF takes two UTF-16 units
                // and would have a size of 2.
                QVERIFY2(t.size() >= 1 && t.toUcs4().size() == 1,
                         qPrintable(QStringLiteral("U+%1 (%2)").arg(cp, 0, 16).arg(g.nameOf(cp))));
            }
        }
        QCOMPARE(g.nameOf(0xE08F), QStringLiteral("angle-right"));
        QCOMPARE(g.nameOf(0xE9A1), QStringLiteral("heart"));
        // Code points outside the table give an empty text, not a stray character.
        QVERIFY(g.text(0x1234).isEmpty());
        QVERIFY(g.text(0).isEmpty());
        // The regular and solid fonts place some glyphs at different code points.
        QVERIFY(!g.named(QStringLiteral("badge-check"), true).isEmpty());
    }
};

// The .moc include has to follow the class: Q_OBJECT stands in a .cpp file, and the generated code
// needs the full definition.
QTEST_MAIN(TestKitRules)
#include "test_kit_rules.moc"
