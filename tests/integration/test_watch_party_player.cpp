// The room player's state with the fake engine and a fake clock, its members' providers on the
// dev server (no real-time client: the room's events are handed to the providers here): the
// guests' synchronisation, the heartbeat, the saved levels, the unread badge, the engine
// errors, the host's controls and the episode switch.
#include "data/api/api_service.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/kit/app_toast.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"
#include "room_player_rig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

// Drives the watch party player screen through a fake engine and a clock the test moves by hand,
// with members logged in to a dev server. A typical case seeds a room, joins it, opens a
// RoomPlayer and waits until it has opened, then feeds engine reports, provider events or taps.
// Results are read from the screen state, the engine's recorded calls and the server's request
// log. The server answers through the event loop, so its effects are awaited with the QTRY macros,
// while timers move only when the clock is advanced. Each case builds its own server, clock and
// members, so nothing carries over.
class TestWatchPartyPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // Several cases provoke errors on purpose, so the info and warning output of these
        // categories is turned off; critical messages still get through.
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // One room, one member's screen: the member ("host" or "guest") opens the room (playing or
    // not, at a position), the engine reports its duration at once or later, then the steps run:
    // "dur N" and "pos N" (engine reports), "sync TYPE S" (the host's event reaches the member's
    // provider), "tick N" (time passes), "handover" (the host hands the room to the guest); a first
    // step "pending" hands the provider a sync event before the screen opens. The
    // engine's play, pause and seek calls after opening are compared.
    void synchronisation_data()
    {
        // Units differ between the columns: "at" and the sync steps are in seconds, while the
        // duration, the pos, dur and tick steps and the expected seeks are in milliseconds. A
        // duration of 0 stands for an engine that has not reported one yet.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("at");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("moves");

        // The tolerance is inclusive: 11.0 s is 11000 ms, exactly 1000 ms from the reported 10000,
        // so the guest is left alone. The next row is one millisecond further away and must seek.
        QTest::newRow("sync seek 1000 ms away stays")
            << "guest" << true << 0.0 << qint64(60000) << QStringList{"pos 10000", "sync sync_seek 11.0"} << QStringList{"play"};
        QTest::newRow("sync seek 1001 ms away seeks")
            << "guest" << true << 0.0 << qint64(60000) << QStringList{"pos 10000", "sync sync_seek 11.001"}
            << QStringList{"play", "seek 11001"};
        // The order is part of the expectation: the guest stops first and only then jumps the 16 s
        // from 4000 to 20000.
        QTest::newRow("sync pause pauses, then aligns")
            << "guest" << true << 0.0 << qint64(60000) << QStringList{"pos 4000", "sync sync_pause 20.0"}
            << QStringList{"play", "pause", "seek 20000"};
        // (A paused room: a playing one has moved on a few milliseconds by the time it opens.)
        QTest::newRow("sync play before the duration waits for the next poll after it")
            << "guest" << false << 0.0 << qint64(0)
            << QStringList{"sync sync_play 30.0", "tick 500", "dur 60000", "tick 499"}
            << QStringList{"play"};
        // The poll comes every 500 ms. The one at 500 finds no duration, and the one at 1000 finds
        // 60000; the row above stops at 999 and so sees nothing yet. The pause is what a paused
        // room asks of a guest, and the seek and second play come from the waiting sync event.
        QTest::newRow("... and is applied at that poll")
            << "guest" << false << 0.0 << qint64(0)
            << QStringList{"sync sync_play 30.0", "tick 500", "dur 60000", "tick 500"}
            << QStringList{"play", "pause", "seek 30000", "play"};
        // The pending event asks for a pause at 33 s and the later ones for 40 s and 50 s, all far
        // beyond the 1000 ms tolerance, so a host that listened to one of them would show a pause
        // or a seek here.
        QTest::newRow("the host ignores sync events, the pending one too")
            << "host" << true << 0.0 << qint64(60000) << QStringList{"pending", "pos 1000", "sync sync_pause 40.0", "sync sync_seek 50.0"}
            << QStringList{"play"};
        // Two polls pass without a duration and must not pause; the pause comes with the first
        // poll after the report, at 1500 ms.
        QTest::newRow("a guest in a paused room pauses once the duration is known")
            << "guest" << false << 0.0 << qint64(0) << QStringList{"tick 1000", "dur 60000", "tick 500"}
            << QStringList{"play", "pause"};
        // Same paused room as in the row above but for the host, who starts playing instead of
        // following the room's stored state.
        QTest::newRow("the host in a paused room plays")
            << "host" << false << 0.0 << qint64(60000) << QStringList{"tick 1000"} << QStringList{"play"};
        // The last tick is there to run one more poll after the seek: a start position that was
        // not marked as used would seek to 12500 again.
        QTest::newRow("start position 12.5 s: one seek once the duration is known")
            << "host" << false << 12.5 << qint64(0) << QStringList{"tick 500", "dur 60000", "tick 500", "tick 500"}
            << QStringList{"play", "seek 12500"};
        // The member opens the screen as a guest, so this row checks that the role is looked up
        // when an event arrives and not fixed at opening.
        QTest::newRow("after a hand-over the new host ignores sync events")
            << "guest" << true << 0.0 << qint64(60000) << QStringList{"handover", "pos 1000", "sync sync_pause 40.0"}
            << QStringList{"play"};
    }
    // Runs one row: both members join, the chosen one opens the screen, the steps are replayed in
    // order, and the moves recorded since opening are compared as a whole sequence.
    void synchronisation()
    {
        QFETCH(QString, role);
        QFETCH(bool, playing);
        QFETCH(double, at);
        QFETCH(qint64, duration);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, moves);

        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, playing, at, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        PartyMember &me = role == QLatin1String("host") ? host : guest;

        // "pending": a sync event that reached the provider before the screen listened.
        if (steps.value(0) == QLatin1String("pending")) {
            // Taken off the list so that the loop below sees only steps that act on an open
            // screen.
            steps.removeFirst();
            pushSync(me, host.id, QStringLiteral("sync_pause"), 33.0);
        }

        // Must come after the pending event, which is only kept by the provider while no screen is
        // there to take it.
        RoomPlayer player(me, clock, duration);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->clearCalls();
        // The open itself starts playback; what the table lists comes after it.
        if (player.engine()->isPlaying())
            player.engine()->play();

        // The first word picks the action and the rest are its arguments, so "sync sync_seek
        // 11.001" splits into three. A new kind of step needs its own branch, since a word that
        // matches none does nothing.
        for (const QString &step : std::as_const(steps)) {
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("dur"))
                player.engine()->emitDuration(w[1].toLongLong());
            else if (w[0] == QLatin1String("pos"))
                player.engine()->emitPosition(w[1].toLongLong());
            else if (w[0] == QLatin1String("tick"))
                clock.advance(w[1].toLongLong());
            else if (w[0] == QLatin1String("sync"))
                pushSync(me, me.host(), w[1], w[2].toDouble());
            else if (w[0] == QLatin1String("handover")) {
                // The hand-over travels as a chat message with a marker in front of a small JSON
                // object naming the new host. The check right after it, without waiting, relies on
                // the provider and the screen handling the message within the call.
                pushChat(me, host.id, 900, QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(guest.id));
                QVERIFY(s->isHost());
            }
        }
        // Joined into one string each, so that a mismatch prints both sequences in full and not
        // just the first entry that differs.
        QCOMPARE(player.moves().join(QLatin1Char(',')), moves.join(QLatin1Char(',')));
    }

    // Pins the interval from both sides, with no request at 29999 ms and one at 30000, and then
    // checks that it repeats.
    void heartbeatEveryThirtySeconds()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitPosition(12345);
        clock.advance(29999);
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_heartbeat")), 0);
        clock.advance(1);
        QTRY_COMPARE(fx.server().requestCount(QStringLiteral("wp_heartbeat")), 1);
        // The engine's 12345 ms must reach the server as 12.345 s, with the milliseconds kept.
        QCOMPARE(requestParam(fx.server().requestsFor(QStringLiteral("wp_heartbeat")).constLast(), QStringLiteral("position")).toDouble(), 12.345);
        clock.advance(30000);
        QTRY_COMPARE(fx.server().requestCount(QStringLiteral("wp_heartbeat")), 2);
    }

    // The three levels are saved before the screen is opened, because it is the opening that has
    // to apply them.
    void savedMuteStartsSilent()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        guest.prefs.setBool(QStringLiteral("player_muted"), true);
        guest.prefs.setDouble(QStringLiteral("player_volume"), 40.0);
        guest.prefs.setDouble(QStringLiteral("player_brightness"), 0.6);
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QVERIFY(s->controls()->muted());
        // Exactly one volume call is allowed, and it is 0: a first call with an audible level,
        // corrected afterwards, would let a muted member hear a moment of sound.
        QCOMPARE(player.engine()->calls().filter(QStringLiteral("volume")), QStringList{QStringLiteral("volume 0")});
        QCOMPARE(s->controls()->brightness(), 0.6);
        s->controls()->toggleMute();
        // Unmuting here goes to full volume, 100, and not to the 40 saved above.
        QCOMPARE(player.engine()->volume(), 100.0);
    }

    // Messages count as unread only if they arrive while the chat is closed. The four that arrive
    // with it open must not surface when it closes; the fifth, after closing, raises the badge,
    // and opening the chat clears it.
    void unreadBadge()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        s->setChatOpen(true);
        for (int i = 1; i <= 4; ++i)
            pushChat(guest, fx.demoUserId(), 100 + i, QStringLiteral("سلام %1").arg(i));
        QVERIFY(!s->hasUnreadChat());
        s->setChatOpen(false);
        QVERIFY(!s->hasUnreadChat());
        pushChat(guest, fx.demoUserId(), 105, QStringLiteral("سلام ۵"));
        QVERIFY(s->hasUnreadChat());
        s->setChatOpen(true);
        QVERIFY(!s->hasUnreadChat());
    }

    // Engine errors: logged and waited out, ignored while buffering and playing, or the panel.
    void engineErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bufferingWhilePlaying");
        QTest::addColumn<QString>("panel");
        // An empty panel text means that no panel is expected. The 404 text appears twice, with
        // and without buffering, so that buffering alone decides between the panel and silence.
        QTest::newRow("5xx answer is transient") << "HTTP error 503 service unavailable" << false << "";
        QTest::newRow("404 shows the panel") << "HTTP error 404 not found" << false << u"ویدیو پخش نشد؛ دوباره تلاش کنید"_qs;
        QTest::newRow("while buffering and playing: ignored") << "HTTP error 404 not found" << true << "";
        QTest::newRow("empty text") << "" << false << "";
    }
    // The room is a playing one, so the buffering report completes the "buffering and playing"
    // condition; it has to come before the error, which is judged by the state at that moment.
    void engineErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, bufferingWhilePlaying);
        QFETCH(QString, panel);
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitBuffering(bufferingWhilePlaying);
        player.engine()->emitError(text);
        QCOMPARE(s->hasError(), !panel.isEmpty());
        QCOMPARE(s->errorMessage(), panel);
    }

    // An empty address fails before the engine is asked to open anything, yet the heartbeat must
    // still start, so that the member stays in the room and can recover with a retry.
    void emptyUrlShowsThePanelAndStillListens()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        // The room without a stream (the view's own room when the provider has none).
        guest.p().signOut();
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        s->setRoomValue(QVariantMap{{QStringLiteral("id"), code}, {QStringLiteral("video_url"), QString()}});
        // Waits for the heartbeat because the usual wait for an opened player would never end
        // here: no stream is opened.
        QTRY_VERIFY(s->heartbeatRunning());
        QCOMPARE(s->errorMessage(), QStringLiteral("URL ویدیو خالی است"));
        QVERIFY(s->hasError());
        QVERIFY(!s->isBuffering());
        QVERIFY(player.engine()->calls().filter(QStringLiteral("open ")).isEmpty());

        // Retry builds a fresh player and lets the old one go first.
        QPointer<FakeMediaEngine> first = player.engine();
        // The address has to be in place before the retry, which would otherwise meet the same
        // empty one.
        s->setRoomValue(QVariantMap{{QStringLiteral("id"), code}, {QStringLiteral("video_url"), kRoomStream}});
        s->retry();
        QTRY_VERIFY(player.engines.size() == 2 && !player.engine()->calls().filter(QStringLiteral("open ")).isEmpty());
        // The QPointer turns null when its object is destroyed, so this proves that the first
        // engine is gone by the time the second has been told to open.
        QVERIFY(!first);
        QVERIFY(!s->hasError());
    }

    // The room's address comes from the server, and a file address in it must not make the player
    // read from the member's own disk. Joining still works; the refusal comes from the screen,
    // before the engine gets an open call.
    void localFilesNeverOpen()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, QStringLiteral("file:///etc/hostname")));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(s->hasError());
        QCOMPARE(s->errorMessage(), QStringLiteral("خطا در مقداردهی پلیر"));
        QVERIFY(player.engine()->calls().filter(QStringLiteral("open ")).isEmpty());
    }

    // A stream that plays at once, without ever reporting buffering, still tells the room that
    // the member watches: the members panel would show it loading for as long as it plays.
    void aStreamThatStartsAtOnceReportsWatching()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        // Drops what joining has sent, so that the statuses read below come from the player screen
        // alone.
        fx.server().clearRequestLog();
        RoomPlayer player(guest, clock);
        player.open();
        QTRY_VERIFY(player.opened());
        QVERIFY(player.engine()->isPlaying());
        // Reads the log afresh at each call, which the QTRY comparison needs because it evaluates
        // the expression again until it matches.
        const auto statuses = [&] {
            QStringList out;
            for (const devserver::LoggedRequest &r : fx.server().requestsFor(QStringLiteral("wp_user_status")))
                out << r.formValue(QStringLiteral("status"));
            return out;
        };
        QTRY_COMPARE(statuses(), QStringList{QStringLiteral("watching")});
        QCOMPARE(guest.p().myStatus(), WatchPartyUserStatus::Watching);
        // Playing on sends it no more.
        player.engine()->emitPosition(4000);
        // Gives a repeated status request, if one were queued, a chance to go out before the count
        // is taken.
        QCoreApplication::processEvents();
        QCOMPARE(statuses().size(), 1);
    }

    // Minimising the window pauses this member alone, host or guest (the room's own minimise
    // button pauses the room); losing the focus changes nothing.
    void lifecycle_data()
    {
        QTest::addColumn<QString>("role");
        // The state travels as an int and is cast back before use, which spares the enum a
        // metatype of its own.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("sent");
        QTest::newRow("host minimised") << "host" << int(AppLifecycle::State::Hidden) << true << "";
        QTest::newRow("guest minimised") << "guest" << int(AppLifecycle::State::Hidden) << true << "";
        QTest::newRow("host loses the focus") << "host" << int(AppLifecycle::State::Inactive) << false << "";
    }
    // Applies one lifecycle change to a playing member and checks three things: whether the engine
    // stopped, whether the status went out, and whether the room was told to follow.
    void lifecycle()
    {
        QFETCH(QString, role);
        QFETCH(int, state);
        QFETCH(bool, paused);
        QFETCH(QString, sent);
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(role == QLatin1String("host") ? host : guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitPosition(8000);
        // Joining and opening may already have sent requests, so only the difference from these
        // counts says anything about the lifecycle change.
        const int before = fx.server().requestCount(QStringLiteral("wp_sync"));
        const int statusBefore = fx.server().requestCount(QStringLiteral("wp_user_status"));
        s->onLifecycle(AppLifecycle::State(state));
        QCOMPARE(!player.engine()->isPlaying(), paused);
        // A pause also tells the room the member's status; what the host sends goes before it.
        if (paused)
            QTRY_VERIFY(fx.server().requestCount(QStringLiteral("wp_user_status")) > statusBefore);
        // For a pause, the status request awaited above is sent after any sync, so once it has
        // arrived an unchanged sync count really means that nothing was sent to the room.
        if (sent.isEmpty()) {
            QCOMPARE(fx.server().requestCount(QStringLiteral("wp_sync")), before);
        } else {
            QTRY_COMPARE(fx.server().requestCount(QStringLiteral("wp_sync")), before + 1);
            QCOMPARE(syncsSent(fx).constLast(), sent + QStringLiteral("@8.0"));
        }
    }

    // A screen that is gone leaves the provider's notices to the next one: the sync event waits.
    void noticesAfterTheScreenIsGone()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer first(guest, clock, 0);
        first.open();
        QTRY_VERIFY(first.opened());
        // A second screen takes over the callbacks; the first one going does not clear them.
        RoomPlayer second(guest, clock);
        second.open();
        QTRY_VERIFY(second.opened());
        // Destroys the older screen while the newer one holds the provider's callbacks; if its
        // teardown cleared them, the seek below would never reach the second engine.
        first.state.reset();
        // A minute of timers: a poll or heartbeat still tied to the destroyed screen would fire
        // here.
        clock.advance(60000);
        pushSync(guest, fx.demoUserId(), QStringLiteral("sync_seek"), 30.0);
        QCOMPARE(second.moves().constLast(), QStringLiteral("seek 30000"));
        // The second screen has handled the event, so the provider must not keep it for a later
        // one.
        QVERIFY(!guest.p().pendingSyncEvent());
        second.state.reset();
        pushSync(guest, fx.demoUserId(), QStringLiteral("sync_pause"), 31.0);
        QCOMPARE(guest.p().pendingSyncEvent(), std::optional<SyncEvent>(SyncEvent{QStringLiteral("sync_pause"), 31.0}));
        // Runs the clock once more with both screens gone, so that a timer outliving its screen
        // would show itself.
        clock.advance(60000);
    }

    // The host's controls, and what a guest gets instead.
    void hostControls()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));

        RoomPlayer g(guest, clock);
        WatchPartyPlayerScreenState *gs = g.open();
        QTRY_VERIFY(g.opened());
        QVERIFY(!gs->isHost());
        // From here an empty call list means that none of the guest's gestures reached the engine.
        g.engine()->clearCalls();
        const int syncsBefore = fx.server().requestCount(QStringLiteral("wp_sync"));
        gs->centerButtonTapped();
        gs->controls()->timelineTapped(50, 100);
        gs->controls()->horizontalDragStarted(0);
        gs->controls()->horizontalDragMoved(640, 1280);
        gs->controls()->horizontalDragEnded();
        QVERIFY(g.engine()->calls().isEmpty());
        QVERIFY(!gs->controls()->seekDragging());

        // The duration of 0 leaves the host's length unknown at first, which the +10 s step below
        // depends on.
        RoomPlayer h(host, clock, 0);
        WatchPartyPlayerScreenState *hs = h.open();
        QTRY_VERIFY(h.opened());
        QVERIFY(hs->isHost());
        // With no request yet it returns an empty string, which also converts to 0.0, so a
        // comparison with 0 means something only after the request count has been checked.
        auto lastSync = [&fx] {
            const auto requests = fx.server().requestsFor(QStringLiteral("wp_sync"));
            return requests.isEmpty() ? QString() : requestParam(requests.constLast(), QStringLiteral("position"));
        };
        // −10 s at 0:05 goes to 0 and tells the room 0.
        h.engine()->emitPosition(5000);
        // 5000 − 10000 would be −5000; the target is held at 0, for the engine and for the room
        // alike.
        hs->seekRelative(-10000);
        QCOMPARE(h.moves().constLast(), QStringLiteral("seek 0"));
        // The count was taken before the guest's gestures, so exactly one more also shows that the
        // guest sent nothing.
        QTRY_COMPARE(fx.server().requestCount(QStringLiteral("wp_sync")), syncsBefore + 1);
        QCOMPARE(lastSync().toDouble(), 0.0);
        // +10 s before any duration report has no upper bound.
        h.engine()->emitPosition(70000);
        hs->seekRelative(10000);
        QCOMPARE(h.moves().constLast(), QStringLiteral("seek 80000"));
        QTRY_COMPARE(lastSync().toDouble(), 80.0);

        // A half-width swipe right at 10:00 previews 11:30 and sends 690.0.
        h.engine()->emitDuration(3600000);
        h.engine()->emitPosition(600000);
        PlayerControlsState *hc = hs->controls();
        // The finger moves 740 − 100 = 640 of 1280 pixels, half the width, which is worth 90 s:
        // 600000 + 90000 = 690000 ms, or 11:30. The drag only previews; the seek and the sync
        // follow when it ends.
        hc->horizontalDragStarted(100);
        hc->horizontalDragMoved(740, 1280);
        QVERIFY(hc->seekDragging());
        QCOMPARE(hc->timeText(hc->seekDragMsValue()), QStringLiteral("11:30"));
        hc->horizontalDragEnded();
        QCOMPARE(h.moves().constLast(), QStringLiteral("seek 690000"));
        QTRY_COMPARE(lastSync().toDouble(), 690.0);
        // A swipe left past the start previews 00:00.
        h.engine()->emitPosition(20000);
        // At the same rate 1000 pixels to the left are about 140 s, far more than the 20 s played,
        // so the preview stops at zero.
        hc->horizontalDragStarted(1000);
        hc->horizontalDragMoved(0, 1280);
        QCOMPARE(hc->timeText(hc->seekDragMsValue()), QStringLiteral("00:00"));
        hc->horizontalDragEnded();

        // A tap on the timeline seeks to the truncated target.
        hc->timelineTapped(150, 300);
        QCOMPARE(h.moves().constLast(), QStringLiteral("seek 1800000"));
        hc->timelineTapped(0.5, 1000);
        QCOMPARE(h.moves().constLast(), QStringLiteral("seek 1800"));
        // Timeline texts.
        h.engine()->emitPosition(3599000);
        // One second short of an hour shows no hour field, while the full hour of the duration
        // does.
        QCOMPARE(hc->positionText(), QStringLiteral("59:59"));
        QCOMPARE(hc->durationText(), QStringLiteral("1:00:00"));

        // The centre button: pause and send it, then play and send it.
        QVERIFY(h.engine()->isPlaying());
        // The button toggles, so the playing state checked just above decides that this tap
        // pauses. Only the start of the sent text is compared, as the position after the @ is not
        // the point here.
        hs->centerButtonTapped();
        QVERIFY(!h.engine()->isPlaying());
        QTRY_VERIFY(syncsSent(fx).constLast().startsWith(QStringLiteral("pause@")));
        hs->centerButtonTapped();
        QVERIFY(h.engine()->isPlaying());
        QTRY_VERIFY(syncsSent(fx).constLast().startsWith(QStringLiteral("play@")));
    }

    // The episode switch of a series room, against the dev server's sample series.
    void episodeSwitch()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        const qint64 series = 4; // three seasons
        const QList<devserver::DevSeed::Episode> episodes = fx.server().seed().episodesOf(series);
        QVERIFY(episodes.size() >= 3);
        // The last episode of the first season, with the next season's first behind it.
        qsizetype lastOfFirst = 0;
        // Stops at the last index that still has the first season's number: for seasons 1, 1, 1, 2
        // it ends at 2. The check after the loop makes sure that another episode follows, since
        // the case is about crossing into the next season.
        while (lastOfFirst + 1 < episodes.size() && episodes[lastOfFirst + 1].season == episodes[0].season)
            ++lastOfFirst;
        QVERIFY(lastOfFirst + 1 < episodes.size());
        QVERIFY(await(host.p().createRoom(series, QStringLiteral("720p"), episodes[lastOfFirst].id, episodes[lastOfFirst].season,
                                          episodes[lastOfFirst].number)));
        RoomPlayer h(host, clock);
        WatchPartyPlayerScreenState *s = h.open();
        QTRY_VERIFY(h.opened());
        // The episode list arrives separately from the stream, and the previous and next episodes
        // can be asked for only once it is there.
        QTRY_VERIFY(s->episodesLoaded());
        QCOMPARE(s->seriesEpisodes().size(), episodes.size());
        QVERIFY(s->hasPrevEpisode());
        const QVariantMap next = *s->nextEpisode();
        QCOMPARE(next.value(QStringLiteral("episode_id")).toLongLong(), episodes[lastOfFirst + 1].id);
        QCOMPARE(next.value(QStringLiteral("season_number")).toLongLong(), qint64(episodes[lastOfFirst + 1].season));

        // A second "next" while the first is under way is ignored.
        QPointer<FakeMediaEngine> before = h.engine();
        s->goToNextEpisode();
        QVERIFY(s->isSwitchingEpisode());
        // If this call were honoured too, the room would end two episodes on or a third engine
        // would appear; the checks below allow one step and two engines.
        s->goToNextEpisode();
        QTRY_VERIFY(!s->isSwitchingEpisode());
        QTRY_VERIFY(h.engines.size() == 2 && h.opened());
        QVERIFY(!before);
        QCOMPARE(host.p().currentEpisodeId(), std::optional<qint64>(episodes[lastOfFirst + 1].id));
        QCOMPARE(h.engine()->calls().filter(QStringLiteral("open ")).size(), 1);
        // The position of the old episode must not carry over to the new one.
        QCOMPARE(s->position(), qint64(0));
    }

    // Both failures happen before anything is replaced, so the engine count stays at 1 and the
    // room keeps its first episode.
    void episodeSwitchFailures()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        const qint64 series = 4;
        const auto episodes = fx.server().seed().episodesOf(series);
        QVERIFY(await(host.p().createRoom(series, QStringLiteral("720p"), episodes[0].id, episodes[0].season, episodes[0].number)));
        RoomPlayer h(host, clock);
        WatchPartyPlayerScreenState *s = h.open();
        QTRY_VERIFY(h.opened());
        QTRY_VERIFY(s->episodesLoaded());
        AppToast *toast = &h.toast;

        // The links request fails: the error toast, playback goes on.
        devserver::Fault refused;
        refused.answer = devserver::Fault::Answer::ErrorEnvelope;
        // The fault is used up by one request, so the second switch below meets only the fault set
        // for it.
        refused.times = 1;
        fx.server().setFault(QStringLiteral("get_episode_links"), refused);
        await(s->switchToEpisode(*s->nextEpisode()));
        QCOMPARE(toast->message(), QStringLiteral("خطا در تغییر قسمت — دوباره تلاش کنید"));
        QCOMPARE(h.engines.size(), 1);
        // The switch may show buffering while it waits; after the failure the screen must not be
        // left buffering when the engine is not.
        QVERIFY(!s->isBuffering() || h.engine()->isBuffering());
        QVERIFY(!s->isSwitchingEpisode());

        // An episode whose links are all download links: the information toast, nothing switches.
        devserver::Fault downloadOnly;
        // The link has a usable address and the quality the room was created with, so its type
        // alone rules it out. The answer is a success with nothing to play, hence a different
        // toast from the failed request.
        downloadOnly.answer = devserver::Fault::Answer::ReplaceData;
        downloadOnly.dataReplacement = QJsonObject{
            {QStringLiteral("links"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("download")},
                                                             {QStringLiteral("quality"), QStringLiteral("720p")},
                                                             {QStringLiteral("url"), kRoomStream}}}},
            {QStringLiteral("subtitle_url"), QString()}};
        downloadOnly.times = 1;
        fx.server().setFault(QStringLiteral("get_episode_links"), downloadOnly);
        await(s->switchToEpisode(*s->nextEpisode()));
        QCOMPARE(toast->message(), QStringLiteral("لینکی برای این قسمت پیدا نشد"));
        QCOMPARE(h.engines.size(), 1);
        QCOMPARE(host.p().currentEpisodeId(), std::optional<qint64>(episodes[0].id));
    }
};

// Supplies main with an application object and runs the private slots, calling each matching _data
// slot first for its rows. The class with Q_OBJECT is defined in a .cpp file, so the moc include
// that follows is needed for linking.
QTEST_MAIN(TestWatchPartyPlayer)
#include "test_watch_party_player.moc"
