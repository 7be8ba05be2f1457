// The room player and the shell when a room misbehaves: an episode switch the room refuses, and
// the notice of a room that ended, told by the shell above whatever screen is left. The room
// player's state with the fake engine and a fake clock, its members on the dev server.
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/main_app_state.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "room_player_rig.h"
#include "watch_party.h"
#include "ui_test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

class TestPartyFaultsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // The host asks for the next episode and loses the role while its links load: the room
    // refuses the switch, the host hears so and stays on the episode it plays.
    void aRefusedEpisodeSwitchIsToldAndChangesNothing()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        const qint64 series = 4;
        const auto episodes = fx.server().seed().episodesOf(series);
        QVERIFY(episodes.size() >= 2);
        QVERIFY(await(host.p().createRoom(series, QStringLiteral("720p"), episodes[0].id, episodes[0].season, episodes[0].number)));
        RoomPlayer h(host, clock);
        WatchPartyPlayerScreenState *s = h.open();
        QTRY_VERIFY(h.opened());
        QTRY_VERIFY(s->episodesLoaded());
        const QString video = host.p().currentRoom()->videoUrl;
        h.toast.dismiss();

        devserver::Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        fx.server().setFault(QStringLiteral("get_episode_links"), slow);
        s->goToNextEpisode();
        QVERIFY(s->isSwitchingEpisode());
        // Meanwhile the host hands the room to a member who joined.
        const QString code = host.code();
        pushRoomEvent(host, QStringLiteral("room"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("member_joined")}, {QStringLiteral("user_id"), 77},
                                  {QStringLiteral("username"), QStringLiteral("u77")}, {QStringLiteral("status"), QStringLiteral("watching")}});
        pushRoomEvent(host, QStringLiteral("chat"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("chat_message")}, {QStringLiteral("id"), 5},
                                  {QStringLiteral("user_id"), host.id}, {QStringLiteral("message"), QStringLiteral("__WP_HOST__{\"host_user_id\":77}")}});
        QVERIFY(!host.p().isHost());
        QTRY_VERIFY_WITH_TIMEOUT(!s->isSwitchingEpisode(), 5000);
        QCOMPARE(h.toast.message(), QStringLiteral("خطا در تغییر قسمت — دوباره تلاش کنید"));
        QCOMPARE(h.toast.type(), AppToast::ToastType::Error);
        QCOMPARE(h.engines.size(), 1); // the player did not start over
        QCOMPARE(host.p().currentEpisodeId(), std::optional<qint64>(episodes[0].id));
        QCOMPARE(host.p().currentRoom()->videoUrl, video);
        QVERIFY(!s->isBuffering() || h.engine()->isBuffering());
    }

    // The shell tells why the room ended, above whatever screen is left, until dismissed.
    void theShellTellsTheEndOfTheRoom()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        QTRY_VERIFY(guest.listening());
        MainAppState::Dependencies deps;
        deps.watchParty = &guest.p();
        MainAppState shell(deps);
        QCOMPARE(shell.property("roomNotice").toString(), QString());

        await(host.p().forceLeaveActiveRoom());
        QTRY_VERIFY(!guest.p().hasRoom());
        QCOMPARE(shell.property("roomNotice").toString(), QStringLiteral(u"مدیر Room را بست"));
        QVERIFY(QMetaObject::invokeMethod(&shell, "dismissRoomNotice"));
        QCOMPARE(shell.property("roomNotice").toString(), QString());
    }

    // A guest that comes into a playing room, or back into it after minimising, starts where the
    // host is, not where the server last heard of or where it left off itself.
    void aGuestEntersInStepWithTheHost()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        QTRY_VERIFY(host.listening());
        RoomPlayer hp(host, clock);
        hp.open();
        QTRY_VERIFY(hp.opened());
        // The host plays at 50 s; the server last heard of 0 s.
        hp.engine()->emitPosition(50000);
        auto seekedNear = [](const RoomPlayer &p, qint64 ms) {
            for (const QString &c : p.engine()->calls()) {
                if (c.startsWith(QLatin1String("seek ")) && std::abs(c.mid(5).toLongLong() - ms) <= 1500)
                    return true;
            }
            return false;
        };

        // Joining.
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer gp(guest, clock);
        gp.open();
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(20), gp.opened()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(20), seekedNear(gp, 50000)), 10000);

        // Minimising, while the host moves on, then coming back.
        gp.engine()->emitPosition(51000);
        await(guest.p().minimizeRoom(51.0));
        gp.state.reset();
        hp.engine()->emitPosition(120000);
        await(host.p().seek(120.0));
        await(guest.p().rejoinRoom());
        RoomPlayer again(guest, clock);
        again.open();
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(20), again.opened()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(20), seekedNear(again, 120000)), 10000);
        QVERIFY(!seekedNear(again, 51000));
    }

    // Hiding the window pauses the host alone: the room plays on, the host shows as paused.
    void aHiddenWindowPausesOnlyItsMember()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, host.id, QList<qint64>{fx.server().userId(QStringLiteral("sara"))}, true, 0.0, kRoomStream));
        QVERIFY(await(host.p().joinRoom(code)));
        RoomPlayer player(host, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitPosition(8000);
        s->onLifecycle(AppLifecycle::State::Hidden);
        QVERIFY(!player.engine()->isPlaying());
        QTRY_COMPARE(fx.server().watchParty().room(code)->member(host.id)->status, QStringLiteral("paused"));
        // No pause went to the room (the host's entry may have said where it starts).
        QVERIFY2(syncsSent(fx).filter(QStringLiteral("pause@")).isEmpty(), qPrintable(syncsSent(fx).join(QLatin1Char(' '))));
        QVERIFY(fx.server().watchParty().room(code)->playing);
    }

    // The error panel's line is Persian alone, whatever the engine said.
    void theErrorLineIsPersianAlone()
    {
        DevServerFixture fx;
        FakeClock clock;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &clock, .realtime = false});
        const QString code = fx.server().seed().addRoom(seededRoom(9, fx.demoUserId(), QList<qint64>{guest.id}, true, 0.0, kRoomStream));
        QVERIFY(await(guest.p().joinRoom(code)));
        RoomPlayer player(guest, clock);
        WatchPartyPlayerScreenState *s = player.open();
        QTRY_VERIFY(player.opened());
        player.engine()->emitError(QStringLiteral("HTTP error 404 not found"));
        QVERIFY(s->hasError());
        QVERIFY2(!s->errorMessage().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(s->errorMessage()));
        QVERIFY(!s->errorMessage().isEmpty());
    }
};

QTEST_MAIN(TestPartyFaultsScreens)
#include "test_party_faults_screens.moc"
