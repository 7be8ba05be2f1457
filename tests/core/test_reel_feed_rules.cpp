// The reels feed's paging inputs with their throttles, the card's tap rule and its count and
// time texts, on a fake clock.
#include "features/reels/domain/reel_feed_rules.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QTest>

namespace {

// One input at a time offset (ms since the previous step).
struct Step
{
    // Relative to the step before, and added to the fake clock before the input is sent.
    qint64 afterMs;
    // Whatever is neither "wheel" nor "flick" goes to the key handler, and any other word there
    // counts as a plain press, so a misspelled kind would not be reported.
    QString kind; // "wheel", "flick", "key", "repeat", "release"
    double a = 0; // wheel: horizontal; flick: downward velocity; key: the key
    double b = 0; // wheel: downward amount; key: 1 when the keys are active
};

} // namespace

// The paging, tap and text rules are tested without widgets or real waiting: time is either the
// fake clock or a number passed in. Each table row builds its own input or gesture object, so
// throttle and tap memory cannot leak from one row to the next.
class TestReelFeedRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row starts on `page` of a ten-reel feed and ends where the feed should be, with how
    // many of the inputs were taken (handled) by the key handler.
    void paging_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<int>("handledKeys");

        // A positive amount means downward, to the next page.
        QTest::newRow("wheel down") << 3 << QList<Step>{{1000, "wheel", 0, 120}} << 4 << 0;
        QTest::newRow("wheel up") << 3 << QList<Step>{{1000, "wheel", 0, -120}} << 2 << 0;
        // The sideways part, 200, outweighs the downward 120, so the event is not taken as paging.
        QTest::newRow("wheel mostly sideways") << 3 << QList<Step>{{1000, "wheel", 200, 120}} << 3 << 0;
        // The second notch falls within the throttle and is dropped. At 300 ms, in the next row,
        // it counts, so the limit lies above 200 ms and no higher than 300.
        QTest::newRow("two notches 200 ms apart") << 3 << QList<Step>{{1000, "wheel", 0, 120}, {200, "wheel", 0, 120}} << 4 << 0;
        QTest::newRow("two notches 300 ms apart") << 3 << QList<Step>{{1000, "wheel", 0, 120}, {300, "wheel", 0, 120}} << 5 << 0;
        // The nine gaps add up to 180 ms, so the whole burst is worth a single page.
        QTest::newRow("a burst of ten events") << 0
            << QList<Step>{{1000, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30},
                           {20, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30}, {20, "wheel", 0, 30}}
            << 1 << 0;
        // Page 9 is the last of ten, and the feed stays there instead of wrapping round.
        QTest::newRow("wheel past the end") << 9 << QList<Step>{{1000, "wheel", 0, 120}} << 9 << 0;
        // 250 px/s is the lowest speed that turns the page, so 249 does nothing. The velocity is
        // positive downward, and a flick up, being negative, leads to the next reel.
        QTest::newRow("flick 249 px/s") << 3 << QList<Step>{{1000, "flick", -249}} << 3 << 0;
        QTest::newRow("flick 250 px/s up") << 3 << QList<Step>{{1000, "flick", -250}} << 4 << 0;
        QTest::newRow("flick down") << 3 << QList<Step>{{1000, "flick", 900}} << 2 << 0;
        // The flick is fast enough by itself but comes 100 ms after the wheel moved the page, and
        // both answer to the same throttle.
        QTest::newRow("wheel then flick share a clock") << 3 << QList<Step>{{1000, "wheel", 0, 120}, {100, "flick", -900}} << 4 << 0;
        QTest::newRow("arrow down") << 3 << QList<Step>{{1000, "key", Qt::Key_Down, 1}} << 4 << 1;
        QTest::newRow("arrow up") << 3 << QList<Step>{{1000, "key", Qt::Key_Up, 1}} << 2 << 1;
        // The key is still taken at the end of the feed although the page cannot change.
        QTest::newRow("arrow down on the last page") << 9 << QList<Step>{{1000, "key", Qt::Key_Down, 1}} << 9 << 1;
        // The second press is throttled and moves nothing, yet it counts as handled, hence one
        // page and two handled keys.
        QTest::newRow("arrows 100 ms apart") << 3 << QList<Step>{{1000, "key", Qt::Key_Down, 1}, {100, "key", Qt::Key_Down, 1}} << 4 << 2;
        // Only the first press is taken. The auto-repeats neither move the page nor count as
        // handled, and neither does the release.
        QTest::newRow("a held arrow") << 3
            << QList<Step>{{1000, "key", Qt::Key_Down, 1}, {300, "repeat", Qt::Key_Down, 1}, {300, "repeat", Qt::Key_Down, 1}, {50, "release", Qt::Key_Down, 1}}
            << 4 << 1;
        // Arrows have a throttle apart from the wheel's: a press just 10 ms after a wheel step
        // still moves, from 3 to 4 to 5.
        QTest::newRow("the wheel does not hold the arrows back") << 3 << QList<Step>{{1000, "wheel", 0, 120}, {10, "key", Qt::Key_Down, 1}} << 5 << 1;
        QTest::newRow("arrows with the keys inactive") << 3 << QList<Step>{{1000, "key", Qt::Key_Down, 0}, {400, "key", Qt::Key_Up, 0}} << 3 << 0;
        QTest::newRow("space with the keys inactive") << 3 << QList<Step>{{1000, "key", Qt::Key_Space, 0}} << 3 << 0;
        // Keys the feed does not use are left unhandled even while its keys are active.
        QTest::newRow("another key") << 3 << QList<Step>{{1000, "key", Qt::Key_Right, 1}, {400, "key", Qt::Key_A, 1}} << 3 << 0;
    }
    void paging()
    {
        QFETCH(int, page);
        QFETCH(QList<Step>, steps);
        QFETCH(int, expectedPage);
        QFETCH(int, handledKeys);
        FakeClock clock;
        ReelFeedInput input(&clock);
        // With ten reels the valid pages are 0 to 9, which is what the rows at the end of the feed
        // rely on.
        const int count = 10;
        int handled = 0;
        for (const Step &s : steps) {
            clock.advance(s.afterMs);
            std::optional<int> target;
            if (s.kind == QLatin1String("wheel")) {
                target = input.wheel(s.a, s.b, page, count);
            } else if (s.kind == QLatin1String("flick")) {
                target = input.flick(s.a, page, count);
            } else {
                // The key code travels as a double in `a` and converts back exactly. The three
                // flags are pressed, auto-repeat and active, in that order.
                const auto d = input.key(int(s.a), s.kind != QLatin1String("release"), s.kind == QLatin1String("repeat"), s.b > 0, page, count);
                // Counted apart from the movement, because a key can be taken without changing the
                // page.
                handled += d.handled ? 1 : 0;
                if (d.action == ReelFeedInput::KeyAction::Move)
                    target = d.target;
            }
            // The new page feeds the next step, so two accepted inputs add up. No target means the
            // page stays.
            if (target)
                page = *target;
        }
        QCOMPARE(page, expectedPage);
        QCOMPARE(handled, handledKeys);
    }

    // Space toggles playback on the first press only. A repeat or a release is not handled, so
    // holding the key cannot flip playback back and forth.
    void spaceTogglesPlayback()
    {
        FakeClock clock;
        ReelFeedInput input(&clock);
        const auto d = input.key(Qt::Key_Space, true, false, true, 0, 3);
        QVERIFY(d.handled);
        QCOMPARE(d.action, ReelFeedInput::KeyAction::TogglePlay);
        QVERIFY(!input.key(Qt::Key_Space, true, true, true, 0, 3).handled);
        QVERIFY(!input.key(Qt::Key_Space, false, false, true, 0, 3).handled);
    }

    // Tap offsets (ms after the previous tap) and what each one is.
    void taps_data()
    {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QString>("expected");
        // S stands for a single tap and D for the tap that completes a double.
        QTest::newRow("one tap") << QList<int>{0} << "S";
        QTest::newRow("250 ms apart") << QList<int>{0, 250} << "SD";
        QTest::newRow("299 ms apart") << QList<int>{0, 299} << "SD";
        // The limit is exclusive: 299 ms still makes a double, exactly 300 does not.
        QTest::newRow("300 ms apart") << QList<int>{0, 300} << "SS";
        QTest::newRow("350 ms apart") << QList<int>{0, 350} << "SS";
        // A completed double clears the memory. Otherwise the third tap, only 100 ms after the
        // second, would count as another double.
        QTest::newRow("a third tap starts anew") << QList<int>{0, 250, 100} << "SDS";
        QTest::newRow("two double taps") << QList<int>{0, 250, 400, 250} << "SDSD";
    }
    void taps()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QString, expected);
        ReelTapGesture gesture;
        qint64 now = 1717200000000;
        QString got;
        for (int gap : gaps) {
            // Each gap is added to the previous tap's time, and the one gesture object sees the
            // whole row, so it can compare neighbouring taps.
            now += gap;
            got += gesture.tap(now) == ReelTapGesture::Tap::Single ? QLatin1Char('S') : QLatin1Char('D');
        }
        QCOMPARE(got, expected);
    }

    void counts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Below 1000 the digits are Persian. From 1000 on the short form uses Latin digits, unlike
        // the view count on the profile.
        QTest::newRow("0") << qint64(0) << QStringLiteral("۰");
        QTest::newRow("999") << qint64(999) << QStringLiteral("۹۹۹");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1.0K");
        QTest::newRow("1500") << qint64(1500) << QStringLiteral("1.5K");
        QTest::newRow("12500") << qint64(12500) << QStringLiteral("12.5K");
        // 999.949 rounds to 999.9 and stays in thousands. In the next row 999.999 would round to
        // 1000.0K, so the text moves on to 1.0M.
        QTest::newRow("999949") << qint64(999949) << QStringLiteral("999.9K");
        QTest::newRow("999999") << qint64(999999) << QStringLiteral("1.0M");
        QTest::newRow("1000000") << qint64(1000000) << QStringLiteral("1.0M");
        QTest::newRow("2345678") << qint64(2345678) << QStringLiteral("2.3M");
    }
    void counts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(ReelFormat::count(n), expected);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << QStringLiteral("۰۰:۰۰");
        QTest::newRow("75 s") << qint64(75000) << QStringLiteral("۰۱:۱۵");
        // Part seconds are dropped, not rounded: 75.9 s is still 1 minute 15.
        QTest::newRow("75.9 s") << qint64(75900) << QStringLiteral("۰۱:۱۵");
        QTest::newRow("59:59") << qint64(3599000) << QStringLiteral("۵۹:۵۹");
        // 3725 = 3600 + 2 × 60 + 5. The hour appears only once there is one and is not padded,
        // while minutes and seconds keep two digits.
        QTest::newRow("3725 s") << qint64(3725000) << QStringLiteral("۱:۰۲:۰۵");
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(ReelFormat::duration(ms), expected);
    }
};

// No GUI application is started, since the rules need only the core library.
QTEST_GUILESS_MAIN(TestReelFeedRules)
#include "test_reel_feed_rules.moc"
