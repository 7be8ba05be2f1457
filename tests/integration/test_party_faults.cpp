// What members of one room meet when a host leaves, a guest forges control, a room ends under
// them or the lobby closes its rooms: two or more members in one process on the dev server's
// room API and real-time endpoint.
#include "fake_clock.h"
#include "realtime.h"
#include "watch_party.h"
#include "watch_party_rig.h"

#include <QJsonDocument>
#include <QTest>

using namespace nivra::test;

namespace {

const QString kVideo = QStringLiteral("https://cdn.example/e55.mp4");
const QString kVideo2 = QStringLiteral("https://cdn.example/e56.mp4");
const QString kForeignVideo = QStringLiteral("https://evil.example/x.mp4");

// The host's app goes away, and the server drops it from the room but keeps naming it in the
// room's `creator_id`: the members hand the role over among themselves.
void hostVanishes(DevServerFixture &fx, PartyMember &host)
{
    const QString code = host.code();
    host.p().dispose();
    devserver::WatchParty &wp = fx.server().watchParty();
    wp.room(code)->members.removeIf([&](const devserver::WatchParty::Member &m) { return m.userId == host.id; });
    wp.publish(roomChannelOf(code), QJsonObject{{QStringLiteral("type"), QStringLiteral("member_left")}, {QStringLiteral("user_id"), host.id}});
}

bool serverChatHas(DevServerFixture &fx, const QString &code, qint64 from, const QString &prefix)
{
    const devserver::WatchParty::Room *room = fx.server().watchParty().room(code);
    if (!room)
        return false;
    return std::any_of(room->chat.begin(), room->chat.end(),
                       [&](const devserver::WatchParty::Message &m) { return m.userId == from && m.text.startsWith(prefix); });
}

} // namespace

class TestPartyFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // The server puts an event on whichever of the room's channels it likes: each counts by its
    // type. Rows: the channel ("room", "chat", "personal"), the event, the state it leaves.
    void eventsCountOnAnyChannelOfTheRoom_data();
    void eventsCountOnAnyChannelOfTheRoom()
    {
        QFETCH(QString, channelKind);
        QFETCH(QString, event);
        QFETCH(QString, expected);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        QString closed;
        host.p().setOnRoomClosed([&closed](const QString &notice) { closed = notice; });
        event.replace(QStringLiteral("{me}"), QString::number(host.id)).replace(QStringLiteral("{code}"), code);
        const QJsonObject data = QJsonDocument::fromJson(event.toUtf8()).object();
        QVERIFY2(!data.isEmpty(), qPrintable(event));
        const QString channel = channelKind == QLatin1String("room")   ? roomChannelOf(code)
                                : channelKind == QLatin1String("chat") ? QStringLiteral("watch_party_chat:") + code
                                                                       : QStringLiteral("watch_party_personal:%1").arg(host.id);
        host.p().handleEvent(CentrifugoEvent{data.value(QStringLiteral("type")).toString(), data, channel});
        const std::optional<SyncEvent> pending = host.p().pendingSyncEvent();
        const QString state = QStringLiteral("pending=%1 chat=%2 room=%3 closed=%4")
                                  .arg(pending ? QStringLiteral("%1@%2").arg(pending->type).arg(pending->position) : QStringLiteral("none"))
                                  .arg(host.p().messages().size())
                                  .arg(host.p().hasRoom() ? QStringLiteral("yes") : QStringLiteral("none"), closed);
        QCOMPARE(state, expected);
    }

    // A guest posts a host signal naming itself and an episode with a foreign address after the
    // host left: nobody follows it, live, as a late joiner, or after a reconnection.
    void aGuestCannotTakeTheRoomOverAfterTheHostLeft()
    {
        DevServerFixture fx;
        FakeClock heirClock;
        PartyMember host = PartyMember::demo(fx);
        PartyMember heir(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &heirClock});
        PartyMember forger(fx, QStringLiteral("ali"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        QVERIFY(await(heir.p().joinRoom(code)));
        QVERIFY(await(forger.p().joinRoom(code)));
        for (PartyMember *m : {&host, &heir, &forger})
            QTRY_VERIFY(m->listening());
        QTRY_COMPARE(forger.p().members().size(), 3);
        const QString video = heir.p().currentRoom()->videoUrl;

        hostVanishes(fx, host);
        QTRY_COMPARE_WITH_TIMEOUT(heir.host(), heir.id, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(forger.host(), heir.id, 5000);

        await(forger.roomApi->sendChatMessage(code, QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(forger.id)));
        await(forger.roomApi->sendChatMessage(
            code, QStringLiteral("__WP_EPISODE__{\"episode_id\":9,\"season_number\":1,\"episode_number\":2,\"title\":\"x\",\"video_url\":\"%1\","
                                 "\"subtitle_url\":\"\",\"quality\":\"720p\"}")
                      .arg(kForeignVideo)));
        await(heir.roomApi->sendChatMessage(code, QStringLiteral("marker")));

        // Live.
        QTRY_VERIFY(heir.chatHas(QStringLiteral("marker")));
        QCOMPARE(heir.host(), heir.id);
        QCOMPARE(heir.p().currentRoom()->videoUrl, video);

        // A late joiner reads the history.
        PartyMember late(fx, QStringLiteral("mina"), kSamplePassword);
        QVERIFY(await(late.p().joinRoom(code)));
        QCOMPARE(late.host(), heir.id);
        QCOMPARE(late.p().currentRoom()->videoUrl, video);
        QCOMPARE(late.p().currentEpisodeId(), std::nullopt);

        // The rightful host loses its connection and reads the room and its history again.
        fx.server().realtime().abortClient(fx.server().realtime().clientsOf(heir.id).value(0));
        QTRY_VERIFY(!heir.p().centrifugo()->isConnected());
        QSignalSpy recovered(&heir.p(), &WatchPartyProvider::recovered);
        heirClock.advance(2000); // the first reconnection delay
        QVERIFY(recovered.wait(10000));
        QCOMPARE(heir.host(), heir.id);
        QVERIFY(heir.p().isHost());
        QCOMPARE(heir.p().currentRoom()->videoUrl, video);
        QCOMPARE(heir.p().currentEpisodeId(), std::nullopt);
    }

    // The host switches the episode and leaves; the earliest joiner takes over; members who come
    // later play that episode, and the new host's own switch after it. Rows: whether the server
    // passes the role on itself or keeps naming the departed host.
    void theEpisodeOutlivesTheHost_data()
    {
        QTest::addColumn<bool>("serverPassesRole");
        QTest::newRow("the server passes the role") << true;
        QTest::newRow("the server keeps the departed host") << false;
    }
    void theEpisodeOutlivesTheHost()
    {
        QFETCH(bool, serverPassesRole);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember heir(fx, QStringLiteral("sara"), kSamplePassword);
        PartyMember other(fx, QStringLiteral("ali"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        QVERIFY(await(heir.p().joinRoom(code)));
        QVERIFY(await(other.p().joinRoom(code)));
        for (PartyMember *m : {&host, &heir, &other})
            QTRY_VERIFY(m->listening());
        QTRY_COMPARE(other.p().members().size(), 3);

        await(host.p().switchEpisode(55, 3, QStringLiteral("E3"), QStringLiteral("1080p"), 2, QString(), kVideo));
        QTRY_COMPARE(heir.p().currentEpisodeId(), 55);
        QTRY_COMPARE(other.p().currentEpisodeId(), 55);
        if (serverPassesRole)
            await(host.p().leaveRoom());
        else
            hostVanishes(fx, host);
        QTRY_COMPARE_WITH_TIMEOUT(heir.host(), heir.id, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(other.host(), heir.id, 5000);
        // The heir's announcements are in the history before the next member reads it.
        QTRY_VERIFY(serverChatHas(fx, code, heir.id, QStringLiteral("__WP_HOST__")));
        QTRY_VERIFY_WITH_TIMEOUT(serverChatHas(fx, code, heir.id, QStringLiteral("__WP_EPISODE__")), 5000);

        PartyMember late(fx, QStringLiteral("mina"), kSamplePassword);
        QVERIFY(await(late.p().joinRoom(code)));
        QCOMPARE(late.host(), heir.id);
        QCOMPARE(late.p().currentEpisodeId(), 55);
        QCOMPARE(late.p().currentRoom()->videoUrl, kVideo);
        QTRY_VERIFY(late.listening());

        await(heir.p().switchEpisode(56, 4, QStringLiteral("E4"), QStringLiteral("1080p"), 2, QString(), kVideo2));
        QTRY_COMPARE(late.p().currentEpisodeId(), 56);
        QTRY_COMPARE(other.p().currentEpisodeId(), 56);
        PartyMember later(fx, QStringLiteral("neda"), kSamplePassword);
        QVERIFY(await(later.p().joinRoom(code)));
        QCOMPARE(later.host(), heir.id);
        QCOMPARE(later.p().currentEpisodeId(), 56);
        QCOMPARE(later.p().currentRoom()->videoUrl, kVideo2);
    }

    // The host closes the room, or removes the guest: the guest's room ends, and why stays told
    // (outside the room player, which goes with the room) until the guest dismisses it; the
    // room leaves the guest's list of rooms.
    void theEndOfTheRoomIsToldUntilDismissed_data()
    {
        QTest::addColumn<bool>("kick");
        QTest::addColumn<QString>("notice");
        QTest::newRow("closed") << false << u"مدیر Room را بست"_qs;
        QTest::newRow("kicked") << true << u"شما توسط مدیر اخراج شدید"_qs;
    }
    void theEndOfTheRoomIsToldUntilDismissed()
    {
        QFETCH(bool, kick);
        QFETCH(QString, notice);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        QVERIFY(await(guest.p().joinRoom(code)));
        for (PartyMember *m : {&host, &guest})
            QTRY_VERIFY(m->listening());
        QCOMPARE(guest.rooms->getAll(guest.id).size(), 1);

        if (kick)
            await(host.p().kickUser(guest.id));
        else
            await(host.p().forceLeaveActiveRoom());
        QTRY_VERIFY(!guest.p().hasRoom());
        QCOMPARE(guest.p().property("closedNotice").toString(), notice);
        QVERIFY(guest.rooms->getAll(guest.id).isEmpty());
        // The lobby reads the rooms again: the notice stays.
        await(guest.p().checkActiveRoom());
        QCOMPARE(guest.p().property("closedNotice").toString(), notice);
        QVERIFY(QMetaObject::invokeMethod(&guest.p(), "dismissClosedNotice"));
        QCOMPARE(guest.p().property("closedNotice").toString(), QString());
    }

    // The host moves a series room on to another episode, then the app restarts: the room known
    // from the server names its first episode, the device's record the one it is on.
    void aRoomKnownAfterARestartNamesItsEpisode()
    {
        DevServerFixture fx;
        const qint64 series = 4;
        const QList<devserver::DevSeed::Episode> episodes = fx.server().seed().episodesOf(series);
        QVERIFY(episodes.size() >= 3);
        const devserver::DevSeed::Episode &first = episodes[0];
        const devserver::DevSeed::Episode &later = episodes[2];
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(series, QStringLiteral("720p"), first.id, first.season, first.number, QStringLiteral("E1"))));
        const QString code = host.code();
        await(host.p().switchEpisode(later.id, later.number, QStringLiteral("E3"), QStringLiteral("720p"), later.season, QString(), kVideo));
        QCOMPARE(host.p().currentEpisodeId(), std::optional<qint64>(later.id));
        await(host.p().minimizeRoom(12));
        QCOMPARE(host.rooms->getAll(host.id).first().episodeNumber, later.number);
        host.provider.reset();
        host.rooms.reset();

        // The same user on the same device, after a restart: the rooms store reads the
        // preferences anew.
        auto rooms = std::make_shared<LocalRoomsStore>(&host.prefs, Clock::system());
        WatchPartyProvider::Collaborators with;
        with.api = host.roomApi;
        with.rooms = rooms;
        WatchPartyProvider provider(std::move(with));
        provider.setCurrentUserId(host.id);
        await(provider.checkActiveRoom());
        QCOMPARE(provider.roomId(), code);
        QCOMPARE(provider.currentSeasonNumber(), std::optional<qint64>(later.season));
        QCOMPARE(provider.currentEpisodeNumber(), std::optional<qint64>(later.number));
        rooms->init(host.id);
        QCOMPARE(rooms->getAll(host.id).first().episodeNumber, later.number);
        QCOMPARE(rooms->getAll(host.id).first().episodeTitle, QStringLiteral("E3"));
    }

    // A guest cut off while more messages were sent than the history holds: after it comes
    // back, everything it had shown is still there, in the server's order, with the new ones.
    void theChatKeepsWhatItShowedAcrossAReconnection()
    {
        DevServerFixture fx;
        FakeClock guestClock;
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &guestClock});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        QVERIFY(await(guest.p().joinRoom(code)));
        for (PartyMember *m : {&host, &guest})
            QTRY_VERIFY(m->listening());
        for (int i = 1; i <= 3; ++i)
            await(host.roomApi->sendChatMessage(code, QStringLiteral("before %1").arg(i)));
        QTRY_VERIFY(guest.chatHas(QStringLiteral("before 3")));

        fx.server().realtime().abortClient(fx.server().realtime().clientsOf(guest.id).value(0));
        QTRY_VERIFY(!guest.p().centrifugo()->isConnected());
        for (int i = 1; i <= 55; ++i)
            await(host.roomApi->sendChatMessage(code, QStringLiteral("while away %1").arg(i)));
        QSignalSpy recovered(&guest.p(), &WatchPartyProvider::recovered);
        guestClock.advance(2000);
        QVERIFY(recovered.wait(10000));

        QStringList shown;
        for (const WatchPartyMessage &m : guest.p().messages())
            shown << m.message;
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(shown.contains(QStringLiteral("before %1").arg(i)), qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(shown.contains(QStringLiteral("while away 55")));
        QVERIFY(shown.indexOf(QStringLiteral("before 3")) < shown.indexOf(QStringLiteral("while away 55")));
        QCOMPARE(shown.removeDuplicates(), 0);
    }
};

// Out of the class body: moc loses its way in raw strings that hold escaped quotes.
void TestPartyFaults::eventsCountOnAnyChannelOfTheRoom_data()
{
    QTest::addColumn<QString>("channelKind");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sync on the chat channel") << "chat" << R"({"type":"sync_pause","position":42,"user_id":{me}})"
                                              << "pending=sync_pause@42 chat=0 room=yes closed=";
    QTest::newRow("chat on the room channel") << "room" << R"({"type":"chat_message","id":3,"user_id":5,"message":"yo","created_at":"t"})"
                                              << "pending=none chat=1 room=yes closed=";
    QTest::newRow("chat on the personal channel") << "personal" << R"({"type":"chat_message","id":3,"user_id":5,"message":"yo"})"
                                                  << "pending=none chat=1 room=yes closed=";
    QTest::newRow("closed on the chat channel") << "chat" << R"({"type":"room_closed"})"
                                                << u"pending=none chat=0 room=none closed=مدیر Room را بست"_qs;
    QTest::newRow("kicked on the room channel") << "room" << R"({"type":"kicked","room_id":"{code}"})"
                                                << u"pending=none chat=0 room=none closed=شما توسط مدیر اخراج شدید"_qs;
    QTest::newRow("kicked from another room") << "room" << R"({"type":"kicked","room_id":"ZZZZZZ"})"
                                              << "pending=none chat=0 room=yes closed=";
    QTest::newRow("sync of a guest on any channel") << "chat" << R"({"type":"sync_play","position":7,"user_id":5})"
                                                    << "pending=none chat=0 room=yes closed=";
}

QTEST_GUILESS_MAIN(TestPartyFaults)
#include "test_party_faults.moc"
