// The room player's keys, pointer, lock, pickers and ways out, with the fake engine and a fake
// clock on the dev server: the key table with the lock, the side panels, full screen and an
// open dialog; taps, double taps and the vertical level drags; the auto-hide under a panel;
// the popups' places and rows; the host's minimising pauses the whole room, a guest's sends
// nothing, exiting sends no pause, a second leave while the first runs does nothing, and the
// room can be entered again afterwards; the copied link (with its fallback), the episode chip
// and the count of connected members.
#include "data/api/api_service.h"
#include "data/playback/player_prefs.h"
#include "features/watch_party/domain/room_playback_rules.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"
#include "room_player_rig.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace nivra::test;

namespace {


// A room of the demo user (host) and sara (guest) on the dev server, both joined.
struct TwoMembers
{
    // Members are built in this order and destroyed in reverse, so the server and the clock, to
    // which both party members are tied, exist before them and outlive them.
    DevServerFixture fx;
    FakeClock clock;
    // Real-time is off for both members, so neither depends on a live connection; a test that
    // needs a room event hands it to the provider itself.
    PartyMember host{PartyMember::demo(fx, {.clock = &clock, .realtime = false})};
    PartyMember guest{fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false}};
    QString code;

    // Seeds a room that lists both users, then joins the host first and the guest second. It gives
    // false as soon as one join fails, and the guest isn't tried when the host's failed. Call it
    // before opening a RoomPlayer.
    bool join()
    {
        code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        return await(host.p().joinRoom(code)) && await(guest.p().joinRoom(code));
    }
    // Any role other than "host" gives the guest, so a misspelt role in a data row runs as the
    // guest instead of failing.
    PartyMember &member(const QString &role) { return role == QLatin1String("host") ? host : guest; }
};

// The key names that the rows of keys_data may use after their "+", "*" or "-" sign. A name that
// isn't listed is looked up as 0, no real key, so a row with a new key needs an entry here first.
const QHash<QString, int> &keyCodes()
{
    static const QHash<QString, int> keys{{QStringLiteral("Space"), Qt::Key_Space}, {QStringLiteral("Left"), Qt::Key_Left},
                                          {QStringLiteral("Right"), Qt::Key_Right}, {QStringLiteral("Escape"), Qt::Key_Escape},
                                          {QStringLiteral("A"), Qt::Key_A}, {QStringLiteral("Return"), Qt::Key_Return},
                                          {QStringLiteral("Up"), Qt::Key_Up}, {QStringLiteral("Down"), Qt::Key_Down},
                                          {QStringLiteral("M"), Qt::Key_M}, {QStringLiteral("F"), Qt::Key_F},
                                          {QStringLiteral("L"), Qt::Key_L}};
    return keys;
}

} // namespace

// Each test joins members to a seeded room, opens a RoomPlayer for one of them and drives its
// screen state and controls directly, without a window. The fake engine records the calls it gets
// and sends positions and tracks on demand; the fake clock moves only when a test advances it, so
// timers can be checked to the millisecond. Requests to the dev server still run for real, which
// is why their results are awaited or polled with QTRY macros.
class TestRoomControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // Keeps the info and warning lines of the watch party categories out of the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // Key events reach the member's screen one by one ("+Key" a press, "*Key" an auto-repeat,
    // "-Key" a release; "hidden": the view is no longer shown; "volume N": the engine is set to
    // N; "muted?" and "unmuted?" check the mute flag); whether each key was taken, the engine's
    // calls after opening and whether the room was minimised are compared.
    void keys_data()
    {
        // "taken" holds one digit for each key event and none for the other steps: "1" where
        // handleKey took the key, "0" where it passed it on. "moves" lists engine calls in order,
        // with equal neighbours merged.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<bool>("minimised");

        QTest::newRow("host: space pauses") << "host" << QStringList{"+Space", "-Space"} << "10" << QStringList{"pause"} << false;
        // The press seeks from 12500 to 22500, 10 s ahead. The two auto-repeats and the release
        // are not taken, hence "1000" and a single seek.
        QTest::newRow("host: a held right arrow moves once")
            << "host" << QStringList{"+Right", "*Right", "*Right", "-Right"} << "1000" << QStringList{"seek 22500"} << false;
        // 12500 less 10 s is 2500.
        QTest::newRow("host: left arrow") << "host" << QStringList{"+Left"} << "1" << QStringList{"seek 2500"} << false;
        // The keys are taken although a guest may not steer playback, so they don't travel on to
        // another handler.
        QTest::newRow("guest: space and arrows are taken and do nothing")
            << "guest" << QStringList{"+Space", "+Left", "+Right"} << "111" << QStringList{} << false;
        QTest::newRow("a key outside the table passes") << "host" << QStringList{"+A", "+Return"} << "00" << QStringList{} << false;
        QTest::newRow("escape minimises") << "guest" << QStringList{"+Escape"} << "1" << QStringList{"pause", "stop"} << true;
        // Each arrow is a step of 5: 10 goes to 5, then to 0, where the mute flag turns on; the
        // next step up gives 5 and turns it off. The starting "volume 10" is not among the
        // expected calls.
        QTest::newRow("down to 0 mutes, +5 unmutes at 5")
            << "guest" << QStringList{"volume 10", "+Down", "+Down", "muted?", "+Up", "unmuted?"} << "111"
            << QStringList{"volume 5", "volume 0", "volume 5"} << false;
        // Muting sets the engine to 0 and unmuting goes back to 60, the level before, not to full
        // volume.
        QTest::newRow("M mutes and restores the volume before")
            << "guest" << QStringList{"volume 60", "+M", "muted?", "+M", "unmuted?"} << "11" << QStringList{"volume 0", "volume 60"}
            << false;
        QTest::newRow("not shown: nothing is taken")
            << "host" << QStringList{"hidden", "+Space", "+Escape"} << "00" << QStringList{} << false;
        // Five key events, so five digits. The second L, Space and Escape are swallowed by the
        // lock; only after the button has unlocked does the last Space pause.
        QTest::newRow("locked: every key is taken, L too, and nothing happens; the button unlocks")
            << "host" << QStringList{"+L", "locked?", "+L", "+Space", "+Escape", "locked?", "lock button", "unlocked?", "+Space"}
            << "11111" << QStringList{"pause"} << false;
        // Space gives "0" so that it can reach the chat's text field. The first Escape is used up
        // by closing the panel, and only the second one minimises, which gives "011".
        QTest::newRow("chat open: space is the field's, escape closes the panel, then minimises")
            << "host" << QStringList{"chat", "+Space", "+Escape", "panels closed?", "+Escape"} << "011" << QStringList{"pause", "stop"}
            << true;
        // Each Escape undoes one layer, in the order full screen, side panel, room. With F that
        // makes four taken keys.
        QTest::newRow("full screen and members: escape leaves full screen, closes the panel, minimises")
            << "guest" << QStringList{"+F", "full screen?", "members", "+Escape", "window?", "+Escape", "panels closed?", "+Escape"}
            << "1111" << QStringList{"pause", "stop"} << true;
        // Neither key is taken while the dialog is registered, so Space doesn't pause the film
        // behind it.
        QTest::newRow("a dialog open: escape is the dialog's alone")
            << "host" << QStringList{"dialog", "+Escape", "+Space"} << "00" << QStringList{} << false;
    }
    void keys()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, events);
        QFETCH(QString, taken);
        QFETCH(QStringList, moves);
        QFETCH(bool, minimised);

        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        PartyMember &me = role == QLatin1String("host") ? host : guest;
        RoomPlayer player(me, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        // The expected seeks are worked out from this position. The log is cleared after it so
        // that the calls made while opening don't count as moves.
        player.engine()->emitPosition(12500);
        player.engine()->clearCalls();

        // Serves only as the identity under which a dialog is registered. The navigator is shared
        // by the whole process, so the guard takes the entry out even when a failed check returns
        // early; it is declared after the object and therefore runs before the object is
        // destroyed.
        QObject dialog;
        auto closeDialog = qScopeGuard([&dialog] { RootNavigator::instance()->remove(&dialog); });
        QString got;
        for (const QString &e : std::as_const(events)) {
            if (e == QLatin1String("hidden")) {
                s->setShown(false);
                continue;
            }
            if (e == QLatin1String("lock button")) {
                // Stands for the button on the screen, the one way to unlock, as L is swallowed
                // while locked.
                s->controls()->toggleLock();
                continue;
            }
            if (e == QLatin1String("chat")) {
                s->toggleChat();
                continue;
            }
            if (e == QLatin1String("members")) {
                s->toggleMembers();
                continue;
            }
            if (e == QLatin1String("dialog")) {
                RootNavigator::instance()->add(&dialog, true, [] {});
                continue;
            }
            if (e == QLatin1String("locked?") || e == QLatin1String("unlocked?")) {
                QCOMPARE(s->controls()->locked(), e == QLatin1String("locked?"));
                continue;
            }
            if (e == QLatin1String("panels closed?")) {
                QVERIFY(!s->isChatOpen() && !s->isMembersOpen());
                continue;
            }
            if (e == QLatin1String("full screen?") || e == QLatin1String("window?")) {
                // Both the controls' own flag and what the rig was told are checked, so the two
                // can't drift apart.
                QCOMPARE(s->controls()->isFullscreen(), e == QLatin1String("full screen?"));
                QCOMPARE(player.fullscreen, e == QLatin1String("full screen?"));
                continue;
            }
            if (e.startsWith(QLatin1String("volume "))) {
                // Sets the starting level on the engine itself, then drops that call from the log,
                // so "volume 60" appears among the moves only when a key caused it.
                player.engine()->setVolume(e.mid(7).toDouble());
                player.engine()->clearCalls();
                continue;
            }
            if (e.endsWith(QLatin1Char('?'))) {
                // Takes any step ending in "?" that is left over, so the named checks have to come
                // before it; placed earlier, it would read "locked?" as a question about mute.
                QCOMPARE(s->controls()->muted(), e == QLatin1String("muted?"));
                continue;
            }
            // A "*" event is also a press, only with the auto-repeat flag set; mid(1) cuts the
            // sign off to leave the key's name.
            const QEvent::Type type = e.startsWith(QLatin1Char('-')) ? QEvent::KeyRelease : QEvent::KeyPress;
            const QKeyEvent event(type, keyCodes().value(e.mid(1)), Qt::NoModifier, QString(), e.startsWith(QLatin1Char('*')));
            got += s->controls()->handleKey(event) ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, taken);
        if (minimised)
            QTRY_VERIFY(!me.p().inRoom());
        QStringList made;
        // Other engine calls are left out, so a row doesn't depend on them. The space in "volume "
        // keeps the match to calls that carry a level.
        for (const QString &c : player.engine()->calls()) {
            if (c == QLatin1String("play") || c == QLatin1String("pause") || c == QLatin1String("stop") || c.startsWith(QLatin1String("seek"))
                || c.startsWith(QLatin1String("volume ")))
                made << c;
        }
        // (Minimising pauses before the provider call and again before stopping.)
        made.erase(std::unique(made.begin(), made.end()), made.end());
        QCOMPARE(made, moves);
        // The other side of the wait above: a row that doesn't minimise must still be in the room
        // here.
        QCOMPARE(me.p().inRoom(), !minimised);
    }

    // Pointer input on the video, one step at a time ("tap", "wait N" on the fake clock, "vdrag X
    // Y0 Y1" in a 1280 x 800 window, "volume N" on the engine, "+M", "volume slider N",
    // "brightness slider N", "lock"); then whether the controls are shown, how many times the
    // engine played or paused, the level text, brightness, volume, mute and the stored levels
    // ("volume/muted/brightness", "-" where nothing was stored).
    void pointer_data()
    {
        // The rows start with the controls shown, volume 100 and nothing stored, so a column that
        // a row's steps don't touch keeps that starting value.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("toggles");
        QTest::addColumn<QString>("level");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("stored");

        // The first tap hides the controls at once, without waiting to see whether a second
        // follows. The second one, 250 ms later, brings them back and toggles playback, hence
        // shown and one toggle.
        QTest::newRow("host: two taps 250 ms apart toggle playback, the controls end as before")
            << "host" << QStringList{"tap", "wait 250", "tap"} << true << 1 << "" << 1.0 << 100.0 << false << "-/-/-";
        QTest::newRow("guest: the same taps only flicker the controls")
            << "guest" << QStringList{"tap", "wait 250", "tap"} << true << 0 << "" << 1.0 << 100.0 << false << "-/-/-";
        // Hide, then show with a toggle, then hide again: the third tap must not pair with the
        // second, although only 100 ms lie between them. That leaves the controls hidden and one
        // toggle.
        QTest::newRow("three taps 100 ms apart: the third is a first tap again")
            << "host" << QStringList{"tap", "wait 100", "tap", "wait 100", "tap"} << false << 1 << "" << 1.0 << 100.0 << false << "-/-/-";
        // With the row of 250 ms, this places the double tap limit somewhere between 250 and 350
        // ms.
        QTest::newRow("taps 350 ms apart toggle the controls twice, no playback")
            << "host" << QStringList{"tap", "wait 350", "tap"} << true << 0 << "" << 1.0 << 100.0 << false << "-/-/-";
        // A drag over the full 800 px adds 1.0, so 0.3 would become 1.3 and is held at 1. The x of
        // 100 lies left of the middle, 640. Ending a drag stores volume and mute as well as
        // brightness.
        QTest::newRow("left half, bottom to top: brightness rises to at most 1")
            << "guest" << QStringList{"brightness slider 0.3", "vdrag 100 800 0"} << true << 0 << "۱۰۰٪" << 1.0 << 100.0 << false
            << "100/false/1";
        // The drag covers 200 of 800 px, a quarter, so it adds 25. It counts from 0, the level
        // while muted, and not from the 60 before, which would give 85. The x of 1000 is in the
        // right half, so it moves the volume.
        QTest::newRow("muted at 60, a drag up a quarter height: 25, unmuted and stored")
            << "guest" << QStringList{"volume 60", "+M", "vdrag 1000 600 400"} << true << 0 << "۲۵٪" << 1.0 << 25.0 << false
            << "25/false/1";
        // The volume slider stores volume and mute but leaves brightness unstored, unlike a drag.
        QTest::newRow("the volume slider to 0 mutes and stores muted")
            << "guest" << QStringList{"volume slider 0"} << true << 0 << "" << 1.0 << 0.0 << true << "0/true/-";
        QTest::newRow("the volume slider back above 0 unmutes")
            << "guest" << QStringList{"volume slider 0", "volume slider 40"} << true << 0 << "" << 1.0 << 40.0 << false << "40/false/-";
        QTest::newRow("brightness 0.4 by the slider, stored")
            << "guest" << QStringList{"brightness slider 0.4"} << true << 0 << "" << 0.4 << 100.0 << false << "-/-/0.4";
        // Locking hides the controls, and the taps that follow must neither show them nor count as
        // a double tap.
        QTest::newRow("locked: taps and drags do nothing")
            << "host" << QStringList{"lock", "tap", "wait 100", "tap", "vdrag 100 800 0"} << false << 0 << "" << 1.0 << 100.0 << false
            << "-/-/-";
    }
    void pointer()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, steps);
        QFETCH(bool, shown);
        QFETCH(int, toggles);
        QFETCH(QString, level);
        QFETCH(double, brightness);
        QFETCH(double, volume);
        QFETCH(bool, muted);
        QFETCH(QString, stored);

        TwoMembers room;
        QVERIFY(room.join());
        PartyMember &me = room.member(role);
        RoomPlayer player(me, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        // A known starting level, since the rows without a volume step expect 100 at the end.
        player.engine()->setVolume(100);
        player.engine()->clearCalls();
        // Nothing stored before the steps.
        me.prefs.remove(QStringLiteral("player_volume"));
        me.prefs.remove(QStringLiteral("player_muted"));
        me.prefs.remove(QStringLiteral("player_brightness"));

        for (const QString &step : std::as_const(steps)) {
            // The words are read by place: a slider step has its number in w[2], a plain "volume
            // 60" in w[1].
            const QStringList w = step.split(QLatin1Char(' '));
            if (step == QLatin1String("tap")) {
                s->controls()->videoTapped();
            } else if (w[0] == QLatin1String("wait")) {
                // Moves the fake clock only, so the gap between two taps is exact and costs no
                // real time.
                room.clock.advance(w[1].toLongLong());
            } else if (w[0] == QLatin1String("vdrag")) {
                // The start x with the width of 1280 decides between brightness and volume; the
                // later moves give only y and the height.
                s->controls()->verticalDragStarted(w[1].toDouble(), w[2].toDouble(), 1280);
                // Stops halfway first, at y 500 for a drag from 600 to 400, so the end level also
                // has to be right when the drag comes in more than one move.
                s->controls()->verticalDragMoved((w[2].toDouble() + w[3].toDouble()) / 2, 800);
                s->controls()->verticalDragMoved(w[3].toDouble(), 800);
                s->controls()->verticalDragEnded();
            } else if (step.startsWith(QLatin1String("volume slider"))) {
                // This branch must stay ahead of the plain "volume" one, because w[0] is "volume"
                // for both.
                s->controls()->volumeSliderStarted();
                s->controls()->volumeSliderMoved(w[2].toDouble());
                s->controls()->volumeSliderReleased(w[2].toDouble());
            } else if (step.startsWith(QLatin1String("brightness slider"))) {
                s->controls()->brightnessSliderStarted();
                s->controls()->brightnessSliderMoved(w[2].toDouble());
                s->controls()->brightnessSliderReleased(w[2].toDouble());
            } else if (w[0] == QLatin1String("volume")) {
                // Changes the engine alone, so the controls have to pick the new level up from it.
                player.engine()->setVolume(w[1].toDouble());
            } else if (step == QLatin1String("+M")) {
                QVERIFY(s->controls()->handleKey(QKeyEvent(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier)));
            } else if (step == QLatin1String("lock")) {
                s->controls()->toggleLock();
            } else {
                // Makes a mistyped step fail the row instead of being skipped.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        QCOMPARE(s->controls()->controlsShown(), shown);
        const QStringList calls = player.engine()->calls();
        // Counts plays and pauses together, since a toggle gives one or the other depending on
        // whether the film was running.
        QCOMPARE(int(std::count_if(calls.cbegin(), calls.cend(),
                                   [](const QString &c) { return c == QLatin1String("play") || c == QLatin1String("pause"); })),
                 toggles);
        QCOMPARE(s->controls()->levelText(), level);
        QCOMPARE(s->controls()->brightness(), brightness);
        QCOMPARE(s->controls()->volume(), volume);
        QCOMPARE(s->controls()->muted(), muted);
        // Reads the levels back from the member's preferences, so the comparison covers what was
        // stored and not only what the controls hold.
        PlayerPrefs prefs(&me.prefs);
        // A level that was never stored becomes "-"; 1.0 is written as "1" and 0.4 as "0.4", the
        // forms the rows use.
        const auto text = [](const auto &v) { return v ? QVariant(*v).toString() : QStringLiteral("-"); };
        QCOMPARE(text(prefs.volume()) + QLatin1Char('/') + text(prefs.muted()) + QLatin1Char('/') + text(prefs.brightness()), stored);
    }

    // The controls hide 3 s after the last movement (fading for 300 ms), never under a side
    // panel; while locked the lock button shows for 2 s after each movement.
    void autoHideAndLock()
    {
        TwoMembers room;
        QVERIFY(room.join());
        RoomPlayer player(room.guest, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        s->controls()->pointerMoved(10, 10);
        // One millisecond short of the 3 s, then the last one, pins the limit exactly.
        room.clock.advance(2999);
        QVERIFY(s->controls()->controlsShown());
        room.clock.advance(1);
        QVERIFY(!s->controls()->controlsShown());
        // "Shown" turns false as the fade starts, "visible" only when it has ended 300 ms later.
        QVERIFY(s->controls()->controlsVisible());
        room.clock.advance(300);
        QVERIFY(!s->controls()->controlsVisible());

        s->controls()->pointerMoved(11, 10); // under the 2 px that wake them
        QVERIFY(!s->controls()->controlsVisible());
        // 9 px on from the last point, well past the 2 px.
        s->controls()->pointerMoved(20, 10);
        QVERIFY(s->controls()->controlsVisible() && s->controls()->controlsShown());
        s->toggleChat();
        // More than three times the hide delay, so a timer still running under the panel would
        // have hidden the controls.
        room.clock.advance(10000);
        QVERIFY(s->controls()->controlsShown());
        // Closes the chat again, so that what follows is the work of the lock and not of an open
        // panel.
        s->toggleChat();

        s->controls()->toggleLock();
        QVERIFY(s->controls()->locked());
        // Locking shows the button right away, without a movement, and its 2 s start from there.
        QVERIFY(s->controls()->lockButtonShown());
        room.clock.advance(2000);
        QVERIFY(!s->controls()->lockButtonShown());
        QVERIFY(!s->controls()->controlsVisible());
        // While locked, a movement brings back the lock button alone.
        s->controls()->pointerMoved(200, 200);
        QVERIFY(s->controls()->lockButtonShown());
        QVERIFY(!s->controls()->controlsVisible());
        // Locked, the mouse's side buttons do nothing either.
        s->sideButtonPressed();
        QVERIFY(!s->isExiting());
        s->controls()->toggleLock();
        // Unlocking shows the controls at once, with no need to move the pointer first.
        QVERIFY(s->controls()->controlsVisible() && s->controls()->controlsShown());
    }

    // While the controls are hidden the timeline is not told of the moving position (the window
    // would draw a frame for each, between the video's own); it catches up as they show again.
    void hiddenTimelineAtRest_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("host") << QStringLiteral("host");
        QTest::newRow("guest") << QStringLiteral("guest");
    }
    void hiddenTimelineAtRest()
    {
        QFETCH(QString, role);
        TwoMembers room;
        QVERIFY(room.join());
        RoomPlayer player(room.member(role), room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        // The 3000 ms until hiding and the 300 ms of fading, after which the controls are no
        // longer visible.
        room.clock.advance(3300);
        QVERIFY(!s->controls()->controlsVisible());

        // Created only once the controls are gone, so position signals sent while they were
        // visible are not counted.
        QSignalSpy told(s->controls(), &PlayerControlsState::positionChanged);
        // Sends 21 positions, 1000 to 3000 in steps of 100.
        for (qint64 ms = 1000; ms <= 3000; ms += 100)
            player.engine()->emitPosition(ms);
        // The screen state keeps following the engine; only the signal to the timeline is held
        // back.
        QCOMPARE(s->position(), qint64(3000));
        QCOMPARE(told.count(), 0);

        s->controls()->pointerMoved(50, 50);
        QVERIFY(s->controls()->controlsVisible());
        // One signal carries the latest position, 3000, rather than one for each of the 21 that
        // were missed.
        QCOMPARE(told.count(), 1);
        QCOMPARE(s->controls()->positionMsValue(), 3000.0);
        player.engine()->emitPosition(3100);
        // With the controls visible, each new position is told again, so one more makes two.
        QCOMPARE(told.count(), 2);
        QCOMPARE(s->controls()->positionText(), RoomPlaybackRules::timeText(3100));
    }

    // The speed and audio popups: their places in a narrow window, the rows and the current one,
    // the audio button with one and with two listed tracks, and the speed staying local.
    void popups()
    {
        TwoMembers room;
        QVERIFY(room.join());
        RoomPlayer player(room.host, room.clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());

        // left = button's left + width + 12 (speed) or 20 (audio), within 8 .. width - 148 / - 208.
        QCOMPARE(s->controls()->pickerLeft(100, 38, 140, 1280, 12), 150.0);
        // -60 + 38 + 12 is -10, which is raised to the lower limit of 8.
        QCOMPARE(s->controls()->pickerLeft(-60, 38, 140, 300, 12), 8.0);
        // 250 + 38 + 12 is 300, past the limit of 300 - 148, so 152. The 148 is the popup's width
        // of 140 plus a margin of 8. The next case does the same with a width of 200: 308 is cut
        // to 300 - 208, or 92.
        QCOMPARE(s->controls()->pickerLeft(250, 38, 140, 300, 12), 152.0);
        QCOMPARE(s->controls()->pickerLeft(250, 38, 200, 300, 20), 92.0);

        QCOMPARE(s->controls()->speedOptions().size(), 7);
        QCOMPARE(s->controls()->speedOptions().at(2).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("1.0x"));
        QCOMPARE(s->controls()->speed(), 1.0);
        s->controls()->toggleSpeedPicker();
        QVERIFY(s->controls()->speedPickerOpen());
        // Opening one popup closes the other, so the two are never open together.
        s->controls()->toggleAudioPicker();
        QVERIFY(!s->controls()->speedPickerOpen() && s->controls()->audioPickerOpen());
        // Opened again so that the next check shows setSpeed closing it.
        s->controls()->toggleSpeedPicker();
        s->controls()->setSpeed(1.25);
        QVERIFY(!s->controls()->speedPickerOpen());
        QCOMPARE(s->controls()->speed(), 1.25);
        QVERIFY(player.engine()->calls().contains(QStringLiteral("speed 1.25")));
        // Not one sync request since the server started: the speed is the member's own and isn't
        // shared with the room.
        QCOMPARE(room.fx.server().requestCount(QStringLiteral("wp_sync")), 0);

        // One video and one audio track: with a single audio track there is nothing to choose, so
        // the button stays away.
        const MediaTrack video{1, MediaTrack::kVideo, {}, {}, QStringLiteral("h264"), true, false, true};
        const MediaTrack persian{2, MediaTrack::kAudio, QStringLiteral("دوبله"), QStringLiteral("per"), QStringLiteral("aac"), true, false, true};
        player.engine()->emitTracks({video, persian});
        QVERIFY(!s->controls()->audioButtonShown());
        // This track has no title, so its label is the language code in capitals, "ENG". The
        // Persian one has a title, which wins over its code, and the last shows "UND" in the same
        // way.
        const MediaTrack english{3, MediaTrack::kAudio, QString(), QStringLiteral("eng"), QStringLiteral("aac"), false, false, false};
        const MediaTrack bare{4, MediaTrack::kAudio, QString(), QStringLiteral("und"), QStringLiteral("aac"), false, false, false};
        player.engine()->emitTracks({video, persian, english, bare});
        QTRY_VERIFY(s->controls()->audioButtonShown());
        QStringList labels;
        for (const QVariant &t : s->controls()->audioTracks())
            labels << t.toMap().value(QStringLiteral("label")).toString();
        QCOMPARE(labels, (QStringList{QStringLiteral("دوبله"), QStringLiteral("ENG"), QStringLiteral("UND")}));
        QCOMPARE(s->controls()->currentAudioTrackId(), 2);
        s->controls()->toggleAudioPicker();
        // Choosing a track closes the popup and passes the track's id, not its place in the list,
        // to the engine.
        s->controls()->selectAudioTrack(3);
        QVERIFY(!s->controls()->audioPickerOpen());
        QVERIFY(player.engine()->calls().contains(QStringLiteral("aid 3")));
    }

    // A stream with two audio tracks reports them while it opens, before the room's listeners
    // are in place: the button is there from the start.
    void audioTracksReportedWhileOpening()
    {
        TwoMembers room;
        QVERIFY(room.join());
        RoomPlayer player(room.host, room.clock);
        // Has to be set before open(), since the rig reports these tracks during the opening. The
        // test sends none afterwards, so the button can only come from tracks that were already
        // known.
        player.openTracks = {{1, MediaTrack::kVideo, {}, {}, QStringLiteral("h264"), true, false, true},
                             {2, MediaTrack::kAudio, {}, QStringLiteral("per"), QStringLiteral("aac"), true, false, true},
                             {3, MediaTrack::kAudio, {}, QStringLiteral("eng"), QStringLiteral("aac"), false, false, false}};
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QTRY_VERIFY(s->controls()->audioButtonShown());
        // Three tracks are reported; the video track is left out of the list.
        QCOMPARE(s->controls()->audioTracks().size(), 2);
        QCOMPARE(s->controls()->currentAudioTrackId(), 2);
    }

    // A member ("host" or "guest") leaves the player by minimising or exiting, pressing it twice;
    // the room's sync requests, the provider's state and the engine's last call are compared,
    // and the room is entered again afterwards.
    void leaving_data()
    {
        // "syncs" holds only the requests sent after leaving began. "stillMember" tells
        // minimising, which keeps the place in the room, from exiting, which gives it up.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("syncs");
        QTest::addColumn<bool>("stillMember");

        QTest::newRow("host minimises: the room pauses at the host's position")
            << "host" << "minimise" << QStringList{"pause@12.5"} << true;
        QTest::newRow("guest minimises: nothing is sent") << "guest" << "minimise" << QStringList{} << true;
        QTest::newRow("host exits: no pause is sent") << "host" << "exit" << QStringList{} << false;
        QTest::newRow("guest exits: no pause is sent") << "guest" << "exit" << QStringList{} << false;
    }
    void leaving()
    {
        QFETCH(QString, role);
        QFETCH(QString, way);
        QFETCH(QStringList, syncs);
        QFETCH(bool, stillMember);

        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        PartyMember &me = role == QLatin1String("host") ? host : guest;

        RoomPlayer player(me, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        // The host's pause has to carry this position in seconds, 12500 ms as 12.5.
        player.engine()->emitPosition(12500);
        // Syncs sent while opening are counted here and cut off later with mid(), so a row sees
        // only those caused by leaving.
        const int syncsBefore = int(syncsSent(fx).size());
        QSignalSpy exited(s, &WatchPartyPlayerScreenState::exitRequested);

        if (way == QLatin1String("minimise")) {
            // The second minimise and the exit arrive while the first is still running and must
            // both be ignored. Were the exit to get through, the checks below would find a leave
            // request and an exitRequested signal.
            s->minimizeRoom();
            s->minimizeRoom();
            s->exitRoom();
            QTRY_VERIFY(!me.p().inRoom());
        } else {
            // The same the other way round: one exit wins, and neither the second exit nor the
            // minimise adds anything.
            s->exitRoom();
            s->exitRoom();
            s->minimizeRoom();
            // wait() sees only a signal that comes after it starts, so this relies on the exit
            // finishing later, through the event loop, and not inside exitRoom().
            QVERIFY(exited.wait());
        }
        QVERIFY(s->isExiting());
        QCOMPARE(me.p().hasRoom(), stillMember);
        QCOMPARE(player.engine()->calls().constLast(), QStringLiteral("stop"));
        // Polled, because the host's pause may reach the server a little after the provider has
        // left the room.
        QTRY_COMPARE(syncsSent(fx).mid(syncsBefore), syncs);
        // Exactly one leave request for an exit, even though it was pressed twice, and none for
        // minimising.
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_leave")), stillMember ? 0 : 1);
        QCOMPARE(exited.size(), stillMember ? 0 : 1);

        // Entering again: from the minimised room, or by joining anew after leaving.
        player.state.reset();
        // After minimising the provider still has its room and can go back without a code; after
        // an exit it has none, so the code is needed again.
        if (stillMember)
            await(me.p().rejoinRoom());
        else
            QVERIFY(await(me.p().joinRoom(code)));
        QTRY_VERIFY(me.p().inRoom());
        RoomPlayer again(me, clock);
        again.open();
        QTRY_VERIFY(again.opened());
        // The first screen state ended as exiting; the new one must start without that mark, or it
        // could not be left again.
        QVERIFY(!again.state->isExiting());
    }

    // Inside a room, on the rooms tab with nothing pushed, the shell leaves Escape and the
    // mouse forward button to the room player; a route pushed over the tabs makes Escape the
    // shell's again.
    void shellStaysOutOfTheRoom()
    {
        DevServerFixture fx;
        PartyMember member = PartyMember::demo(fx, {.realtime = false});
        WatchPartyProvider *party = member.provider.get();
        NavigationProvider nav;
        nav.jumpToTab(1);
        const QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Without a forward entry the forward button would have nothing to do, and the check
        // inside the room would pass for the wrong reason.
        nav.push(QStringLiteral("/movie"));
        QVERIFY(nav.pop()); // leaves a forward entry

        // Sets the flag alone; no room is joined and no player is open.
        party->setInRoomForTests(true);
        QVERIFY(!BackHandling::handleGlobalEsc(esc, &nav, party));
        BackHandling::handleMouseForward(&nav, party);
        QCOMPARE(nav.depth(), 0);

        // The same entry as before, now outside the room: reaching depth 1 proves that it was
        // there all along and that the room had held it back.
        party->setInRoomForTests(false);
        BackHandling::handleMouseForward(&nav, party);
        QCOMPARE(nav.depth(), 1);

        // In the room again, but with a route pushed on top, so Escape is the shell's and pops it,
        // back to depth 0.
        party->setInRoomForTests(true);
        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav, party));
        QCOMPARE(nav.depth(), 0);
    }

    // The copy pill's link: the deep link, else the app link, else one made of the room's id.
    void copiedLink_data()
    {
        QTest::addColumn<QString>("deepLink");
        QTest::addColumn<QString>("appLink");
        QTest::addColumn<QString>("copied");

        // Both links are there, and the deep link comes first.
        QTest::newRow("deep link") << "https://nivra.example/wp/ABC" << "nivra://wp/ABC" << "https://nivra.example/wp/ABC";
        QTest::newRow("app link when no deep link") << "" << "nivra://wp/ABC" << "nivra://wp/ABC";
        // Built from the room's "id", ABC123.
        QTest::newRow("neither: made of the id") << "" << "" << "nivra://watch/ABC123";
    }
    void copiedLink()
    {
        QFETCH(QString, deepLink);
        QFETCH(QString, appLink);
        QFETCH(QString, copied);

        QString clipboard;
        ScreenContext context;
        // Catches the text in a local string instead of the system clipboard. The scope has to be
        // alive when copyRoomLink() runs.
        context.copyText = [&clipboard](const QString &text) { clipboard = text; };
        ScreenContextScope scope(context);
        WatchPartyPlayerScreenState state;
        // The room is given as a plain map, so this test needs no server, provider or engine.
        state.setRoomValue(QVariantMap{{QStringLiteral("id"), QStringLiteral("ABC123")},
                                       {QStringLiteral("movie_title"), QStringLiteral("Room title")},
                                       {QStringLiteral("deep_link"), deepLink},
                                       {QStringLiteral("app_link"), appLink}});
        state.copyRoomLink();
        QCOMPARE(clipboard, copied);
    }

    // The title block of a member's room: the chip for a series at its season and episode (a
    // number below 1 shows as 1), none for a movie; the count leaves out disconnected members.
    void titleBlock()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember sara(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{sara.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(sara.p().joinRoom(code)));
        RoomPlayer player(host, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QVERIFY(!s->titleText().isEmpty());
        QCOMPARE(s->episodeChipText(), QString());
        QCOMPARE(s->membersText(), QStringLiteral("۲ نفر"));

        // Real-time is off, so the event is built by hand and given to the provider under the
        // room's channel name, "watch_party_room:" plus the code.
        const QJsonObject gone{{QStringLiteral("type"), QStringLiteral("member_status")}, {QStringLiteral("user_id"), sara.id},
                               {QStringLiteral("status"), QStringLiteral("disconnected")}};
        host.p().handleEvent(CentrifugoEvent{QStringLiteral("member_status"), gone, QStringLiteral("watch_party_room:") + code});
        // Sara is still a member of the room, but a disconnected one, so the count falls from 2 to
        // 1.
        QTRY_COMPARE(s->membersText(), QStringLiteral("۱ نفر"));
    }

    // The episode chip of a room the host created: a season or episode number below 1 shows as
    // 1 (a season numbered 0 still gets the chip), nothing when both are below 1 or for a movie.
    void episodeChip_data()
    {
        // The numbers are those the host passes when creating the room; the chip is what the
        // player shows for them.
        QTest::addColumn<bool>("series");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<QString>("chip");
        QTest::newRow("season 0, episode 3") << true << qint64(0) << qint64(3) << QStringLiteral("ف ۱ · ق ۳");
        QTest::newRow("season 2, episode 12") << true << qint64(2) << qint64(12) << QStringLiteral("ف ۲ · ق ۱۲");
        QTest::newRow("season 2, episode 0") << true << qint64(2) << qint64(0) << QStringLiteral("ف ۲ · ق ۱");
        QTest::newRow("both 0") << true << qint64(0) << qint64(0) << QString();
        // Season 1 and episode 3 would give a chip for a series, so its absence here comes from
        // the title being a movie and not from missing numbers.
        QTest::newRow("movie") << false << qint64(1) << qint64(3) << QString();
    }
    void episodeChip()
    {
        QFETCH(bool, series);
        QFETCH(qint64, season);
        QFETCH(qint64, episode);
        QFETCH(QString, chip);

        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        const QList<qint64> seriesIds = fx.server().seed().seriesIds();
        QVERIFY(!seriesIds.isEmpty());
        qint64 title = seriesIds.first();
        std::optional<qint64> episodeId;
        if (series) {
            // A series room is created with a real episode of that series; a movie room leaves the
            // id unset.
            episodeId = fx.server().seed().firstEpisodeOf(title);
            QVERIFY(*episodeId > 0);
        } else {
            // Looks for the first id from 1 up that isn't a series: with series 1 and 2 it would
            // stop at 3. That the id is a title the server knows shows only when the room is
            // created.
            title = 1;
            while (seriesIds.contains(title))
                ++title;
        }
        QVERIFY(await(host.p().createRoom(title, QStringLiteral("720p"), episodeId, season, episode, QStringLiteral("Pilot"))));
        RoomPlayer player(host, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QCOMPARE(s->episodeChipText(), chip);
    }
};

// Starts a GUI application, where the reel tests get by with a core one.
QTEST_MAIN(TestRoomControls)
#include "test_room_controls.moc"
