// The player controls' rules and timers, GUI-free on a fake clock: hiding after 3 s and the
// fade, waking on movement of 2 px, taps and double taps, the lock and its button, the pickers,
// the level indicator; seeking arithmetic, value ranges, labels and the key table.
#include "data/playback/player_controls.h"
#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace PlayerControlRules;

// Every timer test makes its own clock and controls, then moves time by hand, so the limits can be
// checked to the millisecond without waiting. The arithmetic and key tests call free functions and
// need no clock.
class TestPlayerControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- timers ----

    void hidesThreeSecondsAfterTheLastInteraction()
    {
        // Declared before the controls, which keep its address, so it is destroyed after them.
        FakeClock clock;
        PlayerControls c(&clock);
        // Shown at the start; the timer waits for the first interaction.
        QVERIFY(c.visible() && c.shown());
        // No timer runs yet, so even 10 s of waiting leave the controls up.
        QVERIFY(!c.hideTimerActive());
        clock.advance(10000);
        QVERIFY(c.shown());

        QVERIFY(c.pointerMoved({100, 100}));
        clock.advance(2000);
        // Restarts the 3 s. The next step ends 4999 ms after the first movement, so without the
        // restart the controls would be gone by then.
        QVERIFY(c.pointerMoved({110, 100}));
        clock.advance(2999);
        QVERIFY(c.shown());
        // Exactly 3000 ms after the second movement: the limit is inclusive.
        clock.advance(1);
        // Fading out: still laid out until the 160 ms fade has finished.
        QVERIFY(!c.shown());
        // shown() drops when the fade begins, visible() when it ends. Layout has to follow
        // visible(), or the controls would vanish without fading.
        QVERIFY(c.visible());
        clock.advance(PlayerControls::kFadeMs - 1);
        QVERIFY(c.visible());
        clock.advance(1);
        QVERIFY(!c.visible());
    }

    // The targets are measured from (50, 50), where the pointer rests after the first movement.
    void movementWakesFromTwoPixels_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("wakes");
        QTest::newRow("1 px") << QPointF(51, 50) << false;
        // 1.3 px each way is about 1.84 px in a straight line, so it is too little. Adding both
        // axes would give 2.6 and wake the controls.
        QTest::newRow("1.9 px diagonal") << QPointF(51.3, 51.3) << false;
        QTest::newRow("2 px") << QPointF(52, 50) << true;
        QTest::newRow("2 px up") << QPointF(50, 48) << true;
    }

    void movementWakesFromTwoPixels()
    {
        QFETCH(QPointF, to);
        QFETCH(bool, wakes);
        FakeClock clock;
        PlayerControls c(&clock);
        QVERIFY(c.pointerMoved({50, 50}));
        // Waits out the hiding and the fade in one step. The fade's timer is started while the
        // clock advances and still ends within the same call.
        clock.advance(PlayerControls::kHideMs + PlayerControls::kFadeMs);
        QVERIFY(!c.visible());
        // The return value says whether the movement counted.
        QCOMPARE(c.pointerMoved(to), wakes);
        QCOMPARE(c.visible() && c.shown(), wakes);
        // A movement that is too small must not start the timer either.
        QCOMPARE(c.hideTimerActive(), wakes);
    }

    void tapsAndDoubleTaps_data()
    {
        QTest::addColumn<QList<int>>("gapsMs"); // before each tap after the first
        QTest::addColumn<QList<bool>>("playToggles");
        QTest::addColumn<bool>("shownAfter");
        // The controls start shown, so one tap hides them.
        QTest::newRow("single tap hides") << QList<int>{} << QList<bool>{false} << false;
        // The first tap acts at once and hides the controls. The second comes soon enough to
        // toggle playback, and the controls end up shown.
        QTest::newRow("299 ms: double tap") << QList<int>{299} << QList<bool>{false, true} << true;
        // At 300 ms the pair is already too slow: the second tap is a single one and brings back
        // what the first has hidden.
        QTest::newRow("300 ms: two single taps") << QList<int>{300} << QList<bool>{false, false} << true;
        // A double tap uses up both taps. The third comes 100 ms after the second but starts
        // afresh, so it hides the controls and does not toggle playback again.
        QTest::newRow("third quick tap is single again") << QList<int>{100, 100} << QList<bool>{false, true, false} << false;
    }

    void tapsAndDoubleTaps()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(QList<bool>, playToggles);
        QFETCH(bool, shownAfter);
        FakeClock clock;
        PlayerControls c(&clock);
        // The first tap has no gap before it, so the results are one longer than the gaps.
        QList<bool> toggles{c.tap()};
        for (int gap : gapsMs) {
            clock.advance(gap);
            toggles << c.tap();
        }
        QCOMPARE(toggles, playToggles);
        QCOMPARE(c.shown(), shownAfter);
    }

    void lockFreezesAndShowsItsButtonForTwoSeconds()
    {
        FakeClock clock;
        PlayerControls c(&clock);
        // Starts the hide timer and opens a picker, so that the lock has something to cancel and
        // to close.
        c.resetHideTimer();
        c.toggleSpeedPicker();
        c.toggleLock();
        QVERIFY(c.locked());
        // Locking stops the hide timer and begins the fade at once, without the 3 s wait.
        QVERIFY(!c.hideTimerActive());
        QVERIFY(c.lockButtonShown());
        clock.advance(PlayerControls::kFadeMs);
        QVERIFY(!c.visible());
        // The picker closes with the controls when the fade ends.
        QVERIFY(!c.speedPickerOpen());
        // Together with the fade already waited for, this lands 1 ms before the button's time,
        // counted from the moment of locking.
        clock.advance(PlayerControls::kLockIconMs - PlayerControls::kFadeMs - 1);
        QVERIFY(c.lockButtonShown());
        clock.advance(1);
        QVERIFY(!c.lockButtonShown());

        // Movement brings only the button back, for 2 s.
        QVERIFY(!c.pointerMoved({1, 1}));
        // Returns true although the controls stay hidden: while locked, waking means showing the
        // button.
        QVERIFY(c.pointerMoved({10, 10}));
        QVERIFY(c.lockButtonShown());
        QVERIFY(!c.visible());
        // No hide timer may start here, since the lock keeps the controls away and the button has
        // its own time.
        QVERIFY(!c.hideTimerActive());
        clock.advance(PlayerControls::kLockIconMs);
        QVERIFY(!c.lockButtonShown());
    }

    void unlockingCancelsTheButtonTimer()
    {
        FakeClock clock;
        PlayerControls c(&clock);
        c.toggleLock();
        // Half of the button's 2 s, and long enough for the fade to be over, so unlocking has to
        // bring the controls back from hidden.
        clock.advance(1000);
        c.toggleLock();
        QVERIFY(!c.locked());
        QVERIFY(c.visible() && c.shown());
        // Unlocking counts as an interaction and starts a new 3 s.
        QVERIFY(c.hideTimerActive());
        // The old 2 s timer does nothing; the controls hide by their own timer only.
        clock.advance(1500);
        // 2500 ms after locking the button's old time is over, yet it still shows, because the
        // controls it now follows do.
        QVERIFY(c.lockButtonShown());
        // 1500 + 1500 ms make the full 3 s since unlocking.
        clock.advance(1500);
        QVERIFY(!c.shown());
        clock.advance(PlayerControls::kFadeMs);
        QVERIFY(!c.lockButtonShown()); // unlocked, the button follows the controls
        // Locking and unlocking with no time between, starting from hidden controls, still ends
        // with them visible.
        c.toggleLock();
        c.toggleLock();
        QVERIFY(c.visible());
    }

    void onePickerAtATimeAndBothCloseWithTheControls()
    {
        FakeClock clock;
        PlayerControls c(&clock);
        // Opening a picker counts as an interaction and starts the hide timer.
        c.toggleSpeedPicker();
        QVERIFY(c.speedPickerOpen());
        QVERIFY(c.hideTimerActive());
        // Opening one picker closes the other; the same toggle on an open picker closes it.
        c.toggleAudioPicker();
        QVERIFY(c.audioPickerOpen());
        QVERIFY(!c.speedPickerOpen());
        c.toggleAudioPicker();
        QVERIFY(!c.audioPickerOpen());
        c.toggleSpeedPicker();
        // An open picker does not hold the controls: they begin to fade 3 s after the last toggle.
        clock.advance(PlayerControls::kHideMs);
        QVERIFY(c.speedPickerOpen()); // until the fade has finished
        clock.advance(PlayerControls::kFadeMs);
        QVERIFY(!c.speedPickerOpen());
    }

    void levelIndicatorLastsPastTheLastChange()
    {
        FakeClock clock;
        PlayerControls c(&clock);
        c.showVolumeLevel(40);
        clock.advance(1000);
        // A new value restarts the indicator's time. The next check comes 2199 ms after the first
        // change but only 1199 ms after this one, and the value is still there.
        c.showVolumeLevel(45);
        clock.advance(1199);
        QCOMPARE(c.levelVolume(), std::optional<double>(45));
        // 1200 ms after the last change the indicator is gone, which an empty optional expresses.
        clock.advance(1);
        QVERIFY(!c.levelVolume());
        // One at a time.
        c.showVolumeLevel(10);
        // Showing one level clears the other at once, without waiting for its time to run out.
        c.showBrightnessLevel(30);
        QVERIFY(!c.levelVolume());
        QCOMPARE(c.levelBrightness(), std::optional<double>(30));
    }

    // ---- arithmetic ----

    void seekBy_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("target");
        // 4000 - 10000 would be negative, so the target stops at 0.
        QTest::newRow("back at 0:04") << qint64(4000) << qint64(-10000) << qint64(60000) << qint64(0);
        // 57000 + 10000 is 67000, cut to the duration.
        QTest::newRow("forward 3 s before the end") << qint64(57000) << qint64(10000) << qint64(60000) << qint64(60000);
        QTest::newRow("forward in the middle") << qint64(20000) << qint64(10000) << qint64(60000) << qint64(30000);
        // With a duration below 1000 ms the upper limit is not applied, so 10500 goes through
        // although it lies past 900.
        QTest::newRow("duration under a second: no clamp") << qint64(500) << qint64(10000) << qint64(900) << qint64(10500);
    }

    void seekBy()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, offset);
        QFETCH(qint64, duration);
        QFETCH(qint64, target);
        QCOMPARE(seekByTarget(position, offset, duration), target);
    }

    void timeline_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("target");
        // The share of the width times the duration: 500 / 1000 of 180000 ms.
        QTest::newRow("middle") << 500.0 << 1000.0 << qint64(180000) << qint64(90000);
        QTest::newRow("before the start") << -20.0 << 1000.0 << qint64(180000) << qint64(0);
        QTest::newRow("past the end") << 1200.0 << 1000.0 << qint64(180000) << qint64(180000);
        // A duration of 0 is treated as 1 ms, so the right end gives 1.
        QTest::newRow("no duration: total 1 ms") << 1000.0 << 1000.0 << qint64(0) << qint64(1);
        // A width of 0 gives the start, with no division by it.
        QTest::newRow("zero width") << 10.0 << 0.0 << qint64(180000) << qint64(0);
    }

    void timeline()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(qint64, duration);
        QFETCH(qint64, target);
        QCOMPARE(timelineTarget(x, width, duration), target);
    }

    void dragSeek_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<qint64>("base");
        QTest::addColumn<qint64>("target");
        // Window 1280 wide, duration 10 min.
        QTest::newRow("full width forward: 180 s") << 1280.0 << qint64(60000) << qint64(240000);
        // 60 s - 180 s would lie before the start, so it stops at 0.
        QTest::newRow("full width back from 1 min: 0") << -1280.0 << qint64(60000) << qint64(0);
        // 320 / 1280 is a quarter of the window, and a quarter of 180 s is 45 s.
        QTest::newRow("quarter to the left: 45 s back") << -320.0 << qint64(100000) << qint64(55000);
        // 7 / 1280 of 180 s is about 0.98 s. The offset is cut to whole seconds, so the position
        // does not move at all.
        QTest::newRow("truncated toward zero") << 7.0 << qint64(100000) << qint64(100000);
        // 550 s + 180 s is past the 600 s of the video, so the target is its end.
        QTest::newRow("past the end") << 1280.0 << qint64(550000) << qint64(600000);
    }

    void dragSeek()
    {
        QFETCH(double, dx);
        QFETCH(qint64, base);
        QFETCH(qint64, target);
        // The drag starts at the middle, x 640, and dx gives its end.
        QCOMPARE(dragSeekTarget(640, 640 + dx, 1280, base, 600000), target);
    }

    void verticalDrags()
    {
        // Bottom to top of an 800 px window: the whole range; beyond stops at the ends.
        QCOMPARE(dragBrightness(0, 800, 0, 800), 1.0);
        // The arguments are the starting value, the y where the drag began, the current y and the
        // height. y grows downwards, so moving up raises the value.
        QCOMPARE(dragVolume(0, 800, 0, 800), 100.0);
        QCOMPARE(dragVolume(50, 400, 0, 800), 100.0);
        // 50 - 100 would be below the range, so it stops at 0.
        QCOMPARE(dragVolume(50, 0, 800, 800), 0.0);
        // 200 px down of 800 is a quarter of the range: 0.5 - 0.25.
        QCOMPARE(dragBrightness(0.5, 400, 600, 800), 0.25);
        // The left half sets brightness. The middle itself, 640 of 1280, no longer belongs to it.
        QVERIFY(dragAdjustsBrightness(639, 1280));
        QVERIFY(!dragAdjustsBrightness(640, 1280));
    }

    void valuesAreClamped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("expected");
        // NaN compares false with everything, so a plain range check does not catch it. Speed has
        // to answer it with the normal 1.0.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("speed above") << "speed" << 4.0 << 2.0;
        // 0 and negative speeds become 0.5, the slowest speed offered, and not a standstill.
        QTest::newRow("speed 0") << "speed" << 0.0 << 0.5;
        QTest::newRow("speed negative") << "speed" << -1.0 << 0.5;
        QTest::newRow("speed NaN") << "speed" << nan << 1.0;
        QTest::newRow("speed in range") << "speed" << 1.25 << 1.25;
        QTest::newRow("volume above") << "volume" << 140.0 << 100.0;
        QTest::newRow("volume below") << "volume" << -3.0 << 0.0;
        QTest::newRow("brightness above") << "brightness" << 1.5 << 1.0;
        QTest::newRow("brightness below") << "brightness" << -0.2 << 0.0;
    }

    void valuesAreClamped()
    {
        QFETCH(QString, kind);
        QFETCH(double, given);
        QFETCH(double, expected);
        // The kind picks the function. Any other word ends up at brightness, so a new kind needs
        // its own branch.
        const double got = kind == QLatin1String("speed") ? clampSpeed(given)
            : kind == QLatin1String("volume")             ? clampVolume(given)
                                                          : clampBrightness(given);
        QCOMPARE(got, expected);
    }

    void volumeRules()
    {
        // While muted the step starts from 0, not from the remembered 60, so the result is 5 and
        // not 65.
        QCOMPARE(adjustedVolume(60, true, 5), 5.0);   // Arrow Up while muted
        QCOMPARE(adjustedVolume(3, false, -5), 0.0);  // Arrow Down at 3
        QCOMPARE(adjustedVolume(98, false, 5), 100.0);
        // Reaching volume 0 counts as muted, and any step above it, such as 5, ends the muting.
        QVERIFY(mutedAfter(0));
        QVERIFY(!mutedAfter(5));
        QCOMPARE(unmuteVolume(60), 60.0);
        // With 0 remembered, restoring it would leave the sound off, so unmuting goes to 100.
        QCOMPARE(unmuteVolume(0), 100.0);
    }

    void labels()
    {
        QStringList speedLabels;
        for (double rate : speeds())
            speedLabels << speedLabel(rate);
        // At least one decimal is shown, as in 1.0x, and a second one where the speed needs it, as
        // in 0.75x.
        QCOMPARE(speedLabels, (QStringList{"0.5x", "0.75x", "1.0x", "1.25x", "1.5x", "1.75x", "2.0x"}));
        // Speeds are compared with a tolerance: a difference of 0.005 still marks the entry as
        // current.
        QVERIFY(isCurrentSpeed(1.0, 1.005));
        QVERIFY(!isCurrentSpeed(1.0, 1.25));

        // The label takes the track's title first, then the language code in capitals, then the
        // word for sound with the track's number.
        QCOMPARE(audioTrackLabel(1, QStringLiteral("فارسی"), QStringLiteral("per")), QStringLiteral("فارسی"));
        QCOMPARE(audioTrackLabel(2, QString(), QStringLiteral("eng")), QStringLiteral("ENG"));
        QCOMPARE(audioTrackLabel(3, QString(), QString()), QStringLiteral("صدا 3"));
        // A track with no title and a blank language is left out of the list; a language code is
        // enough to be listed.
        QVERIFY(!isListedAudioTrack(QString(), QStringLiteral(" ")));
        QVERIFY(isListedAudioTrack(QString(), QStringLiteral("eng")));
    }

    void pickerPlacement()
    {
        // 300 + 38 is 338, and the picker starts 20 px further right.
        QCOMPARE(pickerLeft(300, 38, 140, 1280), 358.0);
        // Near the right edge it ends 8 px before the edge; near the left it starts at 8 px.
        QCOMPARE(pickerLeft(1200, 38, 140, 1280), 1280.0 - 148);
        // The right limit depends on the picker's own width: 200 px wide, it has to start at 1280
        // - 200 - 8 = 1072.
        QCOMPARE(pickerLeft(1200, 38, 200, 1280), 1280.0 - 208);
        QCOMPARE(pickerLeft(-100, 38, 140, 1280), 8.0);
    }

    // ---- keys ----

    void keyTable_data()
    {
        // Key and action travel as int, so the table needs no enum type of its own. Consumed says
        // whether the key stops here, separately from what it does.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("action");
        using A = PlayerKeys::Action;
        QTest::newRow("space") << int(Qt::Key_Space) << true << false << false << true << int(A::TogglePlay);
        QTest::newRow("m") << int(Qt::Key_M) << true << false << false << true << int(A::ToggleMute);
        QTest::newRow("left") << int(Qt::Key_Left) << true << false << false << true << int(A::SeekBack);
        QTest::newRow("right") << int(Qt::Key_Right) << true << false << false << true << int(A::SeekForward);
        QTest::newRow("up") << int(Qt::Key_Up) << true << false << false << true << int(A::VolumeUp);
        QTest::newRow("down") << int(Qt::Key_Down) << true << false << false << true << int(A::VolumeDown);
        QTest::newRow("f") << int(Qt::Key_F) << true << false << false << true << int(A::Fullscreen);
        QTest::newRow("escape") << int(Qt::Key_Escape) << true << false << false << true << int(A::Leave);
        QTest::newRow("l") << int(Qt::Key_L) << true << false << false << true << int(A::Lock);
        // An unknown key is not consumed, so it stays free for other handlers.
        QTest::newRow("other key passes") << int(Qt::Key_A) << true << false << false << false << int(A::None);
        // A repeated press from a held key is passed on without an action, so holding the key does
        // not seek again and again.
        QTest::newRow("held right acts once") << int(Qt::Key_Right) << true << true << false << false << int(A::None);
        QTest::newRow("key-up passes") << int(Qt::Key_Space) << false << false << false << false << int(A::None);
        // While locked a press is consumed but does nothing, which keeps it from reaching anything
        // else.
        QTest::newRow("locked: space swallowed") << int(Qt::Key_Space) << true << false << true << true << int(A::None);
        QTest::newRow("locked: L does not unlock") << int(Qt::Key_L) << true << false << true << true << int(A::None);
        QTest::newRow("locked: escape swallowed") << int(Qt::Key_Escape) << true << false << true << true << int(A::None);
        // Releasing a key passes even while locked; the lock swallows presses.
        QTest::newRow("locked: key-up passes") << int(Qt::Key_L) << false << false << true << false << int(A::None);
    }

    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(bool, down);
        QFETCH(bool, repeat);
        QFETCH(bool, locked);
        QFETCH(bool, consumed);
        QFETCH(int, action);
        // The decision depends on these four values alone, so the lock state has to be passed in
        // with every key.
        const PlayerKeys::Decision d = PlayerKeys::decide(key, down, repeat, locked);
        QCOMPARE(d.consumed, consumed);
        QCOMPARE(int(d.action), action);
    }
};

QTEST_GUILESS_MAIN(TestPlayerControls)
#include "test_player_controls.moc"
