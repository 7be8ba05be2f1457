// The room's events: how one provider reads each pushed event (a table of cases, fed as the
// real-time client delivers them), then a host and two guests in one process over the dev
// server's endpoint: the host leaving, forged control, a late joiner, a cut connection.
#include "fake_clock.h"
#include "realtime.h"
#include "watch_party.h"
#include "watch_party_rig.h"

#include <QJsonDocument>
#include <QTest>

using namespace nivra::test;

namespace {

// The provider's state as "key=value" texts, so that one table can name what each case changes.
QHash<QString, QString> summary(const WatchPartyProvider &p, qint64 me)
{
    // The user's own id is shown as "me", because the server assigns it at run time and the table
    // rows are written without knowing it.
    auto who = [me](qint64 id) { return id == me ? QStringLiteral("me") : QString::number(id); };
    QHash<QString, QString> s;
    const std::optional<SyncEvent> pending = p.pendingSyncEvent();
    // A waiting sync event is shown as type@position. A double goes through the 'g' format, so 42
    // reads "42" and 20.5 reads "20.5", just as the rows spell them.
    s.insert(QStringLiteral("pending"), pending ? QStringLiteral("%1@%2").arg(pending->type).arg(pending->position) : QStringLiteral("none"));
    s.insert(QStringLiteral("room"), p.hasRoom() ? QStringLiteral("yes") : QStringLiteral("none"));
    // The room's keys exist only while there is a room. A row that names "playing" or "host" after
    // a kick therefore fails on the missing key instead of comparing an old value.
    if (p.hasRoom()) {
        const WatchPartyRoom &r = *p.currentRoom();
        s.insert(QStringLiteral("playing"), r.isPlaying ? QStringLiteral("true") : QStringLiteral("false"));
        s.insert(QStringLiteral("at"), QString::number(r.currentPosition));
        s.insert(QStringLiteral("host"), who(r.creatorId));
        s.insert(QStringLiteral("count"), QString::number(r.membersCount));
        s.insert(QStringLiteral("video"), r.videoUrl);
    }
    // "position" is the provider's own value and "at" above is the one stored in the room. They
    // are kept apart so that a row can check that an event moved both.
    s.insert(QStringLiteral("position"), QString::number(p.position()));
    QStringList members;
    // Members keep the provider's list order, with "*" after the creator and "(off)" after an
    // inactive one, so "me*,5(off)" is the user as host and an inactive member 5.
    for (const WatchPartyMember &m : p.members())
        members << who(m.userId) + (m.isCreator ? QStringLiteral("*") : QString()) + (m.isActive() ? QString() : QStringLiteral("(off)"));
    s.insert(QStringLiteral("members"), members.join(QLatin1Char(',')));
    QStringList chat;
    // A row reads text#id, as in "hi#900". An unconfirmed copy shows "local" in place of the id,
    // and a failed send adds "!", as in "hello#local!".
    for (const WatchPartyChatRow &row : p.chatRows())
        chat << QStringLiteral("%1#%2%3").arg(row.message.message).arg(row.localCopy ? QStringLiteral("local") : QString::number(row.message.id),
                                                                       row.sendFailed ? QStringLiteral("!") : QString());
    s.insert(QStringLiteral("chat"), chat.join(QLatin1Char('|')));
    s.insert(QStringLiteral("episode"), p.currentEpisodeId() ? QString::number(*p.currentEpisodeId()) : QStringLiteral("none"));
    return s;
}

// The address the episode changes carry when they should be accepted. The table compares the
// room's video with it, and so does the late joiner test.
const QString kVideo = QStringLiteral("https://cdn.example/e55.mp4");

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test that needs a server
// builds its own fixture, so no room or user carries over from one to the next.
class TestWatchPartyEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The rules cover only info and warning of the categories that start with
        // nivra.watchparty, so critical messages still reach the output.
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }

    // Each row: events as "<channel>|<data>" ("room", "chat", "personal"; "send|<text>" sends a
    // chat message first), then the state the rows name. "{me}" is the user's id; the user
    // created the room and is its host unless a row hands it over.
    void handlesEachEvent_data();
    // Runs once for each row of handlesEachEvent_data(). It creates a room, passes the row's
    // events to handleEvent() one after the other, then compares the final state with the keys the
    // row names.
    void handlesEachEvent()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        DevServerFixture fx;
        // No real-time client: the events come from the table alone.
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString code = host.code();
        // These two results come only through callbacks, so summary() can't see them. They are
        // collected here and added to the state under "switched" and "closed".
        int switched = 0;
        QString closed;
        host.p().setOnEpisodeSwitched([&switched] { ++switched; });
        host.p().setOnRoomClosed([&closed](const QString &notice) { closed = notice; });
        for (QString e : events) {
            // The rows are built before the room exists, so the id and the code are filled in
            // here. The loop works on a copy of each text, so the fetched list stays as it was.
            e.replace(QStringLiteral("{me}"), QString::number(host.id)).replace(QStringLiteral("{code}"), code);
            const QString channelKind = e.section(QLatin1Char('|'), 0, 0);
            // Everything after the first "|" is taken, so a "|" inside the JSON or the chat text
            // is kept.
            const QString rest = e.section(QLatin1Char('|'), 1);
            // This goes through the provider's own send path, which is what puts a local copy in
            // the chat for a later echo to meet.
            if (channelKind == QLatin1String("send")) {
                await(host.p().sendMessage(rest));
                continue;
            }
            const QJsonObject data = QJsonDocument::fromJson(rest.toUtf8()).object();
            // Text that doesn't parse gives an empty object. Stopping here keeps a typing error in
            // a row from passing as an event the provider rightly ignored, which matters for rows
            // that expect no change.
            QVERIFY2(!data.isEmpty(), qPrintable(rest));
            // Any kind other than "room" and "chat" ends up on the personal channel, so a
            // misspelled kind doesn't fail by itself.
            const QString channel = channelKind == QLatin1String("room")   ? QStringLiteral("watch_party_room:") + code
                                    : channelKind == QLatin1String("chat") ? QStringLiteral("watch_party_chat:") + code
                                                                           : QStringLiteral("watch_party_personal:%1").arg(host.id);
            host.p().handleEvent(CentrifugoEvent{data.value(QStringLiteral("type")).toString(), data, channel});
        }
        // The state is read once, after the last event. What an earlier event did shows only if it
        // is still visible then.
        QHash<QString, QString> state = summary(host.p(), host.id);
        state.insert(QStringLiteral("switched"), QString::number(switched));
        state.insert(QStringLiteral("closed"), closed);
        // Only the keys a row names are checked, and the rest may hold anything. Comparing the
        // whole "key=value" text puts the key into the failure message.
        for (const QString &item : expected) {
            const QString key = item.section(QLatin1Char('='), 0, 0);
            QVERIFY2(state.contains(key), qPrintable(key));
            QCOMPARE(key + QLatin1Char('=') + state.value(key), item);
        }
    }

    // Repeating the current host must not emit changed(), even though the sender is allowed to
    // name a host.
    void aHostSignalNamingTheHostChangesNothing()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        // The spy starts after createRoom(), so that the changes made by creating the room aren't
        // counted.
        QSignalSpy changes(&host.p(), &WatchPartyProvider::changed);
        const QJsonObject data{{QStringLiteral("type"), QStringLiteral("chat_message")},
                               {QStringLiteral("id"), 5},
                               {QStringLiteral("user_id"), host.id},
                               {QStringLiteral("message"), QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(host.id)}};
        host.p().handleEvent({QStringLiteral("chat_message"), data, QStringLiteral("watch_party_chat:") + host.code()});
        // The count is read directly after the call, so it covers the signals emitted while
        // handleEvent() runs.
        QCOMPARE(changes.count(), 0);
    }

    // Leaving must bring both guests to the same new host, each working over its own connection,
    // and the server's room must agree with them.
    void theHostLeavesAndTheEarliestJoinerDrives()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember first(fx, QStringLiteral("sara"), kSamplePassword);
        PartyMember second(fx, QStringLiteral("ali"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(first.p().joinRoom(host.code())));
        // The second guest joins only after the first one's join has finished, which makes the
        // first the earliest joiner.
        QVERIFY(await(second.p().joinRoom(host.code())));
        // Everyone must be listening before the host leaves, or a guest could miss the push that
        // this test depends on.
        for (PartyMember *m : {&host, &first, &second})
            QTRY_VERIFY(m->listening());
        QTRY_COMPARE(host.p().members().size(), 3);

        await(host.p().leaveRoom());
        QTRY_COMPARE_WITH_TIMEOUT(first.host(), first.id, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(second.host(), first.id, 2000);
        QVERIFY(first.p().isHost());
        QCOMPARE(fx.server().watchParty().room(first.code())->creatorId, first.id);

        // The new host's command reaches the other member and counts there.
        await(first.p().pause(33.5));
        // The second guest has no sync callback set, so the command stays pending and can be read
        // here.
        QTRY_VERIFY(second.p().pendingSyncEvent().has_value());
        // The extra parentheses are needed: the commas inside the braces would otherwise split the
        // macro's arguments.
        QCOMPARE(*second.p().pendingSyncEvent(), (SyncEvent{QStringLiteral("sync_pause"), 33.5}));
        QCOMPARE(second.p().currentRoom()->isPlaying, false);
    }

    // With the server's host check off, only the receiving providers can turn the messages down.
    // They have to judge each one by its sender and its content.
    void forgedControlChangesNothingOnTheOthers()
    {
        DevServerFixture fx;
        fx.server().watchParty().setHostOnly(false); // the server lets anything through
        PartyMember host = PartyMember::demo(fx);
        PartyMember forger(fx, QStringLiteral("sara"), kSamplePassword);
        PartyMember other(fx, QStringLiteral("ali"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(forger.p().joinRoom(host.code())));
        QVERIFY(await(other.p().joinRoom(host.code())));
        for (PartyMember *m : {&host, &forger, &other})
            QTRY_VERIFY(m->listening());
        const QString code = host.code();
        // Kept for comparison, since two of the messages below try to replace the video.
        const QString video = host.p().currentRoom()->videoUrl;

        // The messages go through roomApi and not through the provider, so nothing the forger's
        // own provider might check first stands in the way.
        await(forger.roomApi->sendChatMessage(code, QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(forger.id)));
        await(forger.roomApi->sendChatMessage(code, QStringLiteral("__WP_EPISODE__{\"episode_id\":9,\"season_number\":1,\"episode_number\":2,\"title\":\"x\",\"video_url\":\"https://evil.example/x.mp4\",\"subtitle_url\":\"\",\"quality\":\"720p\"}")));
        await(forger.roomApi->syncPlayback(code, QStringLiteral("seek"), 999.0));
        // The host's own episode change with a local file: nobody opens it.
        await(host.roomApi->sendChatMessage(code, QStringLiteral("__WP_EPISODE__{\"episode_id\":9,\"season_number\":1,\"episode_number\":2,\"title\":\"x\",\"video_url\":\"file:///etc/passwd\",\"subtitle_url\":\"\",\"quality\":\"720p\"}")));
        // A "kicked" from another room is no kick, on whichever channel it comes.
        fx.server().realtime().publish(QStringLiteral("watch_party_room:") + code,
                                       QJsonObject{{QStringLiteral("type"), QStringLiteral("kicked")}, {QStringLiteral("room_id"), QStringLiteral("ZZZZZZ")}});
        // The marker is sent last. Once it shows up in a member's chat, the checks below can be
        // made at once, without waiting for something not to happen.
        await(host.roomApi->sendChatMessage(code, QStringLiteral("marker")));

        for (PartyMember *m : {&host, &other}) {
            QTRY_VERIFY(m->chatHas(QStringLiteral("marker"))); // everything before it was handled
            QCOMPARE(m->host(), host.id);
            QCOMPARE(m->p().currentEpisodeId(), std::nullopt);
            QCOMPARE(m->p().currentRoom()->videoUrl, video);
            QCOMPARE(m->p().pendingSyncEvent(), std::nullopt);
            QVERIFY(m->p().inRoom());
        }
        // The forger's view of the host or the video isn't checked. It only has to remain in the
        // room, since the "kicked" event went out on the channel everyone shares.
        QVERIFY(forger.p().inRoom());
    }

    // Someone who joins after the signals were sent must arrive at the same host and episode as
    // those who heard them live.
    void aLateJoinerReplaysTheLastHostAndEpisodeSignals()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember heir(fx, QStringLiteral("sara"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(heir.p().joinRoom(host.code())));
        for (PartyMember *m : {&host, &heir})
            QTRY_VERIFY(m->listening());
        const QString code = host.code();

        // The host hands over, and the heir changes the episode.
        await(host.roomApi->sendChatMessage(code, QStringLiteral("__WP_HOST__{\"host_user_id\":%1}").arg(heir.id)));
        // The heir must see itself as host before it changes the episode, since the change has to
        // come from the host.
        QTRY_COMPARE(heir.host(), heir.id);
        // The numbers are episode id 55, episode number 3 and season 2. The late joiner is checked
        // for all three below.
        await(heir.p().switchEpisode(55, 3, QStringLiteral("E3"), QStringLiteral("1080p"), 2, QString(), kVideo));
        // Seeing 55 at the old host shows that the signal has passed through the server before the
        // late joiner asks for the room.
        QTRY_COMPARE(host.p().currentEpisodeId(), 55);
        // The old host is gone, and the server names no one else: the clients decide.
        fx.server().watchParty().room(code)->members.removeIf([&](const devserver::WatchParty::Member &m) { return m.userId == host.id; });

        // This member is created only now, so it can't have heard either signal live.
        PartyMember late(fx, QStringLiteral("ali"), kSamplePassword);
        QVERIFY(await(late.p().joinRoom(code)));
        // There is no retry here: the host and the episode must already be in place when
        // joinRoom() finishes.
        QCOMPARE(late.host(), heir.id);
        QCOMPARE(late.p().currentEpisodeId(), 55);
        QCOMPARE(late.p().currentSeasonNumber(), 2);
        QCOMPARE(late.p().currentRoom()->videoUrl, kVideo);
        // The replayed episode must also reach the room record stored for this user, not just the
        // provider's current state.
        QCOMPARE(late.rooms->getAll(late.id).first().episodeNumber, 3);
        QVERIFY(late.p().messages().isEmpty()); // control messages never show as chat
    }

    // A command missed while disconnected must reach the player after the reconnection, exactly
    // once.
    void aGuestCutOffWhileTheHostPausesIsPausedAfterwards()
    {
        DevServerFixture fx;
        FakeClock guestClock;
        PartyMember host = PartyMember::demo(fx);
        // Only the guest runs on the fake clock, so its reconnection waits until the test moves
        // the time forward.
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.clock = &guestClock});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        QTRY_VERIFY(guest.listening());
        QList<SyncEvent> heard;
        guest.p().setOnSyncEvent([&heard](const SyncEvent &e) { heard << e; });
        await(host.p().play(10.0));
        // The play is heard first, so the count starts from a known 1 before the connection is
        // cut.
        QTRY_COMPARE(heard.size(), 1);

        fx.server().realtime().abortClient(fx.server().realtime().clientsOf(guest.id).value(0));
        // The pause may be sent only after the guest has noticed the cut, and before its clock
        // moves. Otherwise the push could still arrive in the ordinary way.
        QTRY_VERIFY(!guest.p().centrifugo()->isConnected());
        await(host.p().pause(20.0)); // the guest misses the push
        // The spy is set up before the clock moves, so it is in place when the reconnection
        // begins.
        QSignalSpy recovered(&guest.p(), &WatchPartyProvider::recovered);
        guestClock.advance(2000); // the first reconnection delay
        QVERIFY(recovered.wait(10000));
        // Two means the play from before and the pause from the recovery. A repeated play or a
        // doubled pause would make it 3.
        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard.last(), (SyncEvent{QStringLiteral("sync_pause"), 20.0}));
        QCOMPARE(guest.p().currentRoom()->isPlaying, false);
        QCOMPARE(guest.p().position(), 20.0);
        QVERIFY(guest.listening());
    }

    void failedSendIsMarkedAndFailedKickToasted()
    {
        DevServerFixture fx;
        // Without real-time clients no echo can arrive and take the place of the local copy.
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        QSignalSpy toasts(&guest.p(), &WatchPartyProvider::errorToast);

        devserver::Fault refused;
        refused.answer = devserver::Fault::Answer::ErrorEnvelope;
        refused.message = QStringLiteral(u"پیام ارسال نشد");
        // The fault answers one request only, and it is set after both joins, so it meets the send
        // below.
        refused.times = 1;
        fx.server().setFault(QStringLiteral("wp_chat_send"), refused);
        await(guest.p().sendMessage(QStringLiteral("  hello  ")));
        // The spaces around the text are trimmed, and the message stays in the chat as a failed
        // local copy instead of disappearing.
        QCOMPARE(summary(guest.p(), guest.id).value(QStringLiteral("chat")), QStringLiteral("hello#local!"));
        QCOMPARE(guest.p().chatRows().first().message.username, QStringLiteral(u"سارا رضایی"));
        // The stored error text keeps the "Exception: " prefix, while the toast carries the bare
        // message.
        QCOMPARE(guest.p().errorText(), u"Exception: پیام ارسال نشد"_qs);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(), u"پیام ارسال نشد"_qs);
        const QModelIndex row = guest.p().messagesModel()->index(0);
        QCOMPARE(row.data(WatchPartyMessagesModel::SendFailedRole).toBool(), true);

        // Only the host may remove a member; the server refuses the guest.
        await(guest.p().kickUser(host.id));
        QCOMPARE(toasts.count(), 2);
        QCOMPARE(toasts.last().first().toString(), u"فقط مدیر Room می\u200cتواند این کار را انجام دهد"_qs);

        // A message with only spaces sends nothing.
        fx.server().clearRequestLog();
        // The log was cleared just before because the refused "hello" also counts as a
        // wp_chat_send request.
        await(guest.p().sendMessage(QStringLiteral("   ")));
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_chat_send")), 0);
    }
};

// Out of the class body: moc loses its way in raw strings that hold escaped quotes.
void TestWatchPartyEvents::handlesEachEvent_data()
{
    // The column names and types must match the QFETCH lines in handlesEachEvent().
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");
    // Builds a member's join. Both %1 markers take the id, so joined(5, "a") is user 5 named "u5".
    // The time is passed on as plain text and may be empty or no date at all.
    auto joined = [](int id, const char *at) {
        return QStringLiteral(R"(room|{"type":"member_joined","user_id":%1,"username":"u%1","status":"watching","joined_at":"%2"})").arg(id).arg(QLatin1String(at));
    };
    // The raw string keeps the backslashes. Parsing the event removes them and leaves the inner
    // JSON as the message text.
    const QString handOverTo5 = QStringLiteral(R"(chat|{"type":"chat_message","id":100,"user_id":{me},"message":"__WP_HOST__{\"host_user_id\":5}"})");
    // Builds an episode signal from the given sender. Its message id is 200 plus the episode id,
    // 255 by default, which keeps it apart from the 100 of the hand-over.
    auto episode = [](int from, const QString &video, int id = 55) {
        return QStringLiteral(R"(chat|{"type":"chat_message","id":%1,"user_id":%2,"message":"__WP_EPISODE__{\"episode_id\":%3,\"season_number\":2,\"episode_number\":3,\"title\":\"E3\",\"video_url\":\"%4\",\"subtitle_url\":\"\",\"quality\":\"1080p\"}"})")
            .arg(200 + id).arg(from).arg(id).arg(video);
    };

    QTest::newRow("sync pause without a player") << QStringList{R"(room|{"type":"sync_pause","position":42})"}
                                                 << QStringList{"pending=sync_pause@42", "playing=false", "at=42", "position=42"};
    // The seek replaces the waiting play, but "playing" stays true, which shows that the play had
    // been applied to the room before that.
    QTest::newRow("only the last sync waits") << QStringList{R"(room|{"type":"sync_play","position":10})", R"(room|{"type":"sync_seek","position":20.5})"}
                                              << QStringList{"pending=sync_seek@20.5", "playing=true", "at=20.5"};
    QTest::newRow("sync of the host") << QStringList{R"(room|{"type":"sync_play","position":7,"user_id":{me}})"}
                                      << QStringList{"pending=sync_play@7", "playing=true"};
    QTest::newRow("sync of a guest is dropped") << QStringList{joined(5, "2024-05-01 10:01:00"), R"(room|{"type":"sync_play","position":7,"user_id":5})"}
                                                << QStringList{"pending=none", "playing=false", "position=0"};
    QTest::newRow("sync on the chat channel counts by its type") << QStringList{R"(chat|{"type":"sync_pause","position":42})"}
                                                                 << QStringList{"pending=sync_pause@42", "at=42"};
    // The valid seek that follows shows that a dropped event doesn't keep later ones from being
    // handled.
    QTest::newRow("position of the wrong type drops the event") << QStringList{R"(room|{"type":"sync_pause","position":"42"})", R"(room|{"type":"sync_seek","position":3})"}
                                                                << QStringList{"pending=sync_seek@3"};
    QTest::newRow("a member joins twice") << QStringList{joined(5, "2024-05-01 10:01:00"), joined(5, "2024-05-01 10:01:00")}
                                          << QStringList{"members=me*,5", "count=2"};
    // The count covers active members only: of two listed, one is off, so it is 1. The second join
    // refreshes the count but doesn't make member 5 active again.
    QTest::newRow("status, then the count on the next join")
        << QStringList{joined(5, "a"), R"(room|{"type":"member_status","user_id":5,"status":"disconnected"})", joined(5, "a")}
        << QStringList{"members=me*,5(off)", "count=1"};
    QTest::newRow("a user id as text drops only that event")
        << QStringList{joined(5, "a"), R"(room|{"type":"member_left","user_id":"5"})", joined(6, "b")} << QStringList{"members=me*,5,6"};
    // Member 6 wins with 10:01, although 5 comes first in the list. Four members less the host
    // leaves a count of 3.
    QTest::newRow("the host leaves: earliest joiner")
        << QStringList{joined(5, "2024-05-01 10:02:00"), joined(6, "2024-05-01 10:01:00"), joined(7, "2024-05-01 10:03:00"),
                       R"(room|{"type":"member_left","user_id":{me}})"}
        << QStringList{"host=6", "members=5,6*,7", "count=3"};
    // One empty join time is enough to fall back to list order. Member 5 becomes host, even though
    // 7 has the earliest time that is present.
    QTest::newRow("the host leaves: a join time missing, list order")
        << QStringList{joined(5, "2024-05-01 10:02:00"), joined(6, ""), joined(7, "2024-05-01 10:01:00"), R"(room|{"type":"member_left","user_id":{me}})"}
        << QStringList{"host=5", "members=5*,6,7"};
    // With nobody left to take over, the host stays as it was and the room remains. The "host" key
    // would be missing otherwise.
    QTest::newRow("the host leaves alone") << QStringList{R"(room|{"type":"member_left","user_id":{me}})"}
                                           << QStringList{"host=me", "members=", "count=0"};
    // The second, identical echo must not add a row either, so a single message with the server's
    // id is left.
    QTest::newRow("own echo takes the local copy's place")
        << QStringList{"send|hi", R"(chat|{"type":"chat_message","id":900,"user_id":{me},"message":"hi","created_at":"2024-05-01 10:00:00"})",
                       R"(chat|{"type":"chat_message","id":900,"user_id":{me},"message":"hi","created_at":"2024-05-01 10:00:00"})"}
        << QStringList{"chat=hi#900"};
    QTest::newRow("own echo never replaces a server copy")
        << QStringList{R"(chat|{"type":"chat_message","id":7,"user_id":{me},"message":"hi","created_at":"t"})",
                       R"(chat|{"type":"chat_message","id":8,"user_id":{me},"message":"hi","created_at":"t"})"}
        << QStringList{"chat=hi#7|hi#8"};
    // The second event has no id, which reads as 0. With sender, text and time also equal, it
    // counts as the same message, unlike the next row, where real ids differ.
    QTest::newRow("id 0 twice is one message")
        << QStringList{R"(chat|{"type":"chat_message","id":0,"user_id":5,"message":"yo","created_at":"t"})",
                       R"(chat|{"type":"chat_message","user_id":5,"message":"yo","created_at":"t"})"}
        << QStringList{"chat=yo#0"};
    QTest::newRow("same words with two server ids are two messages")
        << QStringList{R"(chat|{"type":"chat_message","id":3,"user_id":5,"message":"yo","created_at":"t"})",
                       R"(chat|{"type":"chat_message","id":4,"user_id":5,"message":"yo","created_at":"t"})"}
        << QStringList{"chat=yo#3|yo#4"};
    QTest::newRow("chat on the room channel counts by its type") << QStringList{R"(room|{"type":"chat_message","id":3,"user_id":5,"message":"yo"})"}
                                                                 << QStringList{"chat=yo#3"};
    QTest::newRow("the host hands over") << QStringList{joined(5, "a"), handOverTo5} << QStringList{"host=5", "members=me,5*"};
    QTest::newRow("a guest names itself host") << QStringList{joined(5, "a"), R"(chat|{"type":"chat_message","id":9,"user_id":5,"message":"__WP_HOST__{\"host_user_id\":5}"})"}
                                               << QStringList{"host=me", "members=me*,5"};
    // The sender is the host here, so it is the missing member 5 that makes the signal void.
    QTest::newRow("the host names a non-member") << QStringList{R"(chat|{"type":"chat_message","id":9,"user_id":{me},"message":"__WP_HOST__{\"host_user_id\":5}"})"}
                                                 << QStringList{"host=me"};
    // The user's own episode signals are ignored, as a row below shows, so the role goes to member
    // 5 first. Accepting the change also starts playback without any sync event, and the signal
    // stays out of the chat.
    QTest::newRow("episode of the host") << QStringList{joined(5, "a"), handOverTo5, episode(5, kVideo)}
                                         << QStringList{"episode=55", "video=" + kVideo, "playing=true", "switched=1", "chat="};
    QTest::newRow("episode of a guest") << QStringList{joined(5, "a"), episode(5, kVideo)} << QStringList{"episode=none", "switched=0"};
    // The helper takes a number for the sender, so 0 is swapped for the {me} placeholder, which
    // handlesEachEvent() fills in.
    QTest::newRow("own episode echo") << QStringList{episode(0, kVideo).replace(QStringLiteral("\"user_id\":0"), QStringLiteral("\"user_id\":{me}"))}
                                      << QStringList{"episode=none", "switched=0"};
    QTest::newRow("episode without a video") << QStringList{joined(5, "a"), handOverTo5, episode(5, QString())} << QStringList{"episode=none"};
    QTest::newRow("episode with a file address") << QStringList{joined(5, "a"), handOverTo5, episode(5, QStringLiteral("file:///etc/passwd"))}
                                                 << QStringList{"episode=none", "switched=0"};
    // The second signal has the same episode id but another address. The first video stays, and
    // the callback isn't called again.
    QTest::newRow("the same episode again") << QStringList{joined(5, "a"), handOverTo5, episode(5, kVideo), episode(5, QStringLiteral("https://cdn.example/other.mp4"))}
                                            << QStringList{"episode=55", "video=" + kVideo, "switched=1"};
    // A text with the control prefix is kept out of the chat even when the rest can't be parsed.
    QTest::newRow("control text that is no JSON") << QStringList{R"(chat|{"type":"chat_message","id":9,"user_id":{me},"message":"__WP_HOST__{oops"})"}
                                                  << QStringList{"chat=", "host=me"};
    // A kick without a room id applies to the current room. The next two rows show that an id,
    // when given, has to match.
    QTest::newRow("kicked on the room channel") << QStringList{R"(room|{"type":"kicked"})"}
                                                << QStringList{"room=none", u"closed=شما توسط مدیر اخراج شدید"_qs};
    QTest::newRow("kicked from another room") << QStringList{R"(personal|{"type":"kicked","room_id":"ZZZZZZ"})"} << QStringList{"room=yes"};
    QTest::newRow("kicked") << QStringList{R"(personal|{"type":"kicked","room_id":"{code}"})"}
                            << QStringList{"room=none", u"closed=شما توسط مدیر اخراج شدید"_qs};
    QTest::newRow("room closed") << QStringList{R"(room|{"type":"room_closed"})"} << QStringList{"room=none", u"closed=مدیر Room را بست"_qs};
}

// The guiless main creates a QCoreApplication, which gives the waits an event loop without needing
// a display. The .moc include that follows is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestWatchPartyEvents)
#include "test_watch_party_events.moc"
