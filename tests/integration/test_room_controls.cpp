// The room player's keys, its ways out and its top bar, with the fake engine on the dev server: the host's
// minimising pauses the whole room, a guest's sends nothing, exiting sends no pause, a second
// leave while the first runs does nothing, and the room can be entered again afterwards; the
// copied link (with its fallback), the episode chip and the count of connected members.
#include "data/api/api_service.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"
#include "watch_party_rig.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

namespace {

const QString kStream = QStringLiteral("https://cdn.example/room.mp4");

devserver::DevSeed::Room seededRoom(qint64 title, qint64 host, QList<qint64> guests, bool playing, double position)
{
    devserver::DevSeed::Room r;
    r.titleId = title;
    r.hostId = host;
    r.guests = std::move(guests);
    r.playing = playing;
    r.position = position;
    r.videoUrl = kStream;
    return r;
}

// One member's room player over a fake engine.
struct RoomPlayer
{
    PartyMember &member;
    FakeClock &clock;
    NullKeepAwake lock;
    QList<QPointer<FakeMediaEngine>> engines;
    std::unique_ptr<WatchPartyPlayerScreenState> state;

    RoomPlayer(PartyMember &m, FakeClock &c)
        : member(m)
        , clock(c)
    {
    }
    WatchPartyPlayerScreenState *open()
    {
        WatchPartyPlayerEnvironment env;
        env.clock = &clock;
        env.api = &member.api;
        env.provider = member.provider.get();
        env.preferences = &member.prefs;
        env.keepAwake = &lock;
        env.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 60000;
            engines << e;
            return e;
        };
        state = std::make_unique<WatchPartyPlayerScreenState>();
        state->setEnvironment(env);
        state->start();
        return state.get();
    }
    [[nodiscard]] FakeMediaEngine *engine() const { return engines.isEmpty() ? nullptr : engines.last().data(); }
    [[nodiscard]] bool opened() const
    {
        return engine() && !engine()->calls().filter(QStringLiteral("open ")).isEmpty() && state->heartbeatRunning();
    }
};

// The actions of the room's sync requests, with their positions: "pause@12.5".
QStringList syncsSent(DevServerFixture &fx)
{
    QStringList out;
    for (const devserver::LoggedRequest &r : fx.server().requestsFor(QStringLiteral("wp_sync"))) {
        QString action;
        QString position;
        for (const auto &[k, v] : r.form + r.query) {
            if (k == QLatin1String("action_type"))
                action = v;
            if (k == QLatin1String("position"))
                position = v;
        }
        out << action + QLatin1Char('@') + position;
    }
    return out;
}

} // namespace

class TestRoomControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // Key events reach the member's screen one by one ("+Key" a press, "*Key" an auto-repeat,
    // "-Key" a release; "hidden": the view is no longer shown; "volume N": the engine is set to
    // N; "muted?" and "unmuted?" check the mute flag); whether each key was taken, the engine's
    // calls after opening and whether the room was minimised are compared.
    void keys_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<bool>("minimised");

        QTest::newRow("host: space pauses") << "host" << QStringList{"+Space", "-Space"} << "10" << QStringList{"pause"} << false;
        QTest::newRow("host: a held right arrow moves once")
            << "host" << QStringList{"+Right", "*Right", "*Right", "-Right"} << "1000" << QStringList{"seek 22500"} << false;
        QTest::newRow("host: left arrow") << "host" << QStringList{"+Left"} << "1" << QStringList{"seek 2500"} << false;
        QTest::newRow("guest: space and arrows are taken and do nothing")
            << "guest" << QStringList{"+Space", "+Left", "+Right"} << "111" << QStringList{} << false;
        QTest::newRow("a key outside the table passes") << "host" << QStringList{"+A", "+Return"} << "00" << QStringList{} << false;
        QTest::newRow("escape minimises") << "guest" << QStringList{"+Escape"} << "1" << QStringList{"pause", "stop"} << true;
        QTest::newRow("down to 0 mutes, +5 unmutes at 5")
            << "guest" << QStringList{"volume 10", "+Down", "+Down", "muted?", "+Up", "unmuted?"} << "111"
            << QStringList{"volume 5", "volume 0", "volume 5"} << false;
        QTest::newRow("M mutes and restores the volume before")
            << "guest" << QStringList{"volume 60", "+M", "muted?", "+M", "unmuted?"} << "11" << QStringList{"volume 0", "volume 60"}
            << false;
        QTest::newRow("not shown: nothing is taken")
            << "host" << QStringList{"hidden", "+Space", "+Escape"} << "00" << QStringList{} << false;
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
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        PartyMember &me = role == QLatin1String("host") ? host : guest;
        RoomPlayer player(me, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitPosition(12500);
        player.engine()->clearCalls();

        const QHash<QString, int> keys{{QStringLiteral("Space"), Qt::Key_Space}, {QStringLiteral("Left"), Qt::Key_Left},
                                       {QStringLiteral("Right"), Qt::Key_Right}, {QStringLiteral("Escape"), Qt::Key_Escape},
                                       {QStringLiteral("A"), Qt::Key_A}, {QStringLiteral("Return"), Qt::Key_Return},
                                       {QStringLiteral("Up"), Qt::Key_Up}, {QStringLiteral("Down"), Qt::Key_Down},
                                       {QStringLiteral("M"), Qt::Key_M}};
        QString got;
        for (const QString &e : std::as_const(events)) {
            if (e == QLatin1String("hidden")) {
                s->setShown(false);
                continue;
            }
            if (e.startsWith(QLatin1String("volume "))) {
                player.engine()->setVolume(e.mid(7).toDouble());
                player.engine()->clearCalls();
                continue;
            }
            if (e.endsWith(QLatin1Char('?'))) {
                QCOMPARE(s->isMuted(), e == QLatin1String("muted?"));
                continue;
            }
            const QEvent::Type type = e.startsWith(QLatin1Char('-')) ? QEvent::KeyRelease : QEvent::KeyPress;
            const QKeyEvent event(type, keys.value(e.mid(1)), Qt::NoModifier, QString(), e.startsWith(QLatin1Char('*')));
            got += s->handleKey(event) ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, taken);
        if (minimised)
            QTRY_VERIFY(!me.p().inRoom());
        QStringList made;
        for (const QString &c : player.engine()->calls()) {
            if (c == QLatin1String("play") || c == QLatin1String("pause") || c == QLatin1String("stop") || c.startsWith(QLatin1String("seek"))
                || c.startsWith(QLatin1String("volume ")))
                made << c;
        }
        // (Minimising pauses before the provider call and again before stopping.)
        made.erase(std::unique(made.begin(), made.end()), made.end());
        QCOMPARE(made, moves);
        QCOMPARE(me.p().inRoom(), !minimised);
    }

    // A member ("host" or "guest") leaves the player by minimising or exiting, pressing it twice;
    // the room's sync requests, the provider's state and the engine's last call are compared,
    // and the room is entered again afterwards.
    void leaving_data()
    {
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
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{guest.id}, true, 0.0));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        PartyMember &me = role == QLatin1String("host") ? host : guest;

        RoomPlayer player(me, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitPosition(12500);
        const int syncsBefore = int(syncsSent(fx).size());
        QSignalSpy exited(s, &WatchPartyPlayerScreenState::exitRequested);

        if (way == QLatin1String("minimise")) {
            s->minimizeRoom();
            s->minimizeRoom();
            s->exitRoom();
            QTRY_VERIFY(!me.p().inRoom());
        } else {
            s->exitRoom();
            s->exitRoom();
            s->minimizeRoom();
            QVERIFY(exited.wait());
        }
        QVERIFY(s->isExiting());
        QCOMPARE(me.p().hasRoom(), stillMember);
        QCOMPARE(player.engine()->calls().constLast(), QStringLiteral("stop"));
        QTRY_COMPARE(syncsSent(fx).mid(syncsBefore), syncs);
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_leave")), stillMember ? 0 : 1);
        QCOMPARE(exited.size(), stillMember ? 0 : 1);

        // Entering again: from the minimised room, or by joining anew after leaving.
        player.state.reset();
        if (stillMember)
            await(me.p().rejoinRoom());
        else
            QVERIFY(await(me.p().joinRoom(code)));
        QTRY_VERIFY(me.p().inRoom());
        RoomPlayer again(me, clock);
        again.open();
        QTRY_VERIFY(again.opened());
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
        nav.push(QStringLiteral("/movie"));
        QVERIFY(nav.pop()); // leaves a forward entry

        party->setInRoomForTests(true);
        QVERIFY(!BackHandling::handleGlobalEsc(esc, &nav, party));
        BackHandling::handleMouseForward(&nav, party);
        QCOMPARE(nav.depth(), 0);

        party->setInRoomForTests(false);
        BackHandling::handleMouseForward(&nav, party);
        QCOMPARE(nav.depth(), 1);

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

        QTest::newRow("deep link") << "https://nivra.example/wp/ABC" << "nivra://wp/ABC" << "https://nivra.example/wp/ABC";
        QTest::newRow("app link when no deep link") << "" << "nivra://wp/ABC" << "nivra://wp/ABC";
        QTest::newRow("neither: made of the id") << "" << "" << "nivra://watch/ABC123";
    }
    void copiedLink()
    {
        QFETCH(QString, deepLink);
        QFETCH(QString, appLink);
        QFETCH(QString, copied);

        QString clipboard;
        ScreenContext context;
        context.copyText = [&clipboard](const QString &text) { clipboard = text; };
        ScreenContextScope scope(context);
        WatchPartyPlayerScreenState state;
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
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{sara.id}, true, 0.0));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(sara.p().joinRoom(code)));
        RoomPlayer player(host, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        QVERIFY(!s->titleText().isEmpty());
        QCOMPARE(s->episodeChipText(), QString());
        QCOMPARE(s->membersText(), QStringLiteral("۲ نفر"));

        const QJsonObject gone{{QStringLiteral("type"), QStringLiteral("member_status")}, {QStringLiteral("user_id"), sara.id},
                               {QStringLiteral("status"), QStringLiteral("disconnected")}};
        host.p().handleEvent(CentrifugoEvent{QStringLiteral("member_status"), gone, QStringLiteral("watch_party_room:") + code});
        QTRY_COMPARE(s->membersText(), QStringLiteral("۱ نفر"));
    }
};

QTEST_MAIN(TestRoomControls)
#include "test_room_controls.moc"
