// The provider's room lifecycle against the dev server: the three states through every
// operation, the failures that leave the state alone, and the device's room records.
#include "data/session/user_session.h"
#include "services/feature_wiring.h"
#include "watch_party_rig.h"
#include "realtime.h"
#include "watch_party.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace nivra::test;
using devserver::Fault;

namespace {

// "none", "known" or "in room": the three states of the provider.
QString stateOf(const WatchPartyProvider &p)
{
    // hasRoom() is asked first, so a provider without a room reads as "none" whatever inRoom()
    // says, and "known" means a room is kept but not entered.
    if (!p.hasRoom())
        return QStringLiteral("none");
    return p.inRoom() ? QStringLiteral("in room") : QStringLiteral("known");
}

// Reads the member's status from the dev server's own table, so a test can check what reached the
// server and not just what the provider believes. An unknown room or a user who is not in it gives
// "-", which matches no status the tests expect.
QString serverStatusOf(DevServerFixture &fx, const QString &code, qint64 userId)
{
    const devserver::WatchParty::Room *room = fx.server().watchParty().room(code);
    const devserver::WatchParty::Member *m = room ? room->member(userId) : nullptr;
    return m ? m->status : QStringLiteral("-");
}

// The signed-in session as the sign-in feature keeps it, without a server.
class FakeSession : public UserSession
{
public:
    FakeSession()
        : UserSession(std::nullopt)
    {
    }
    // The id is stored before changed() goes out, so a directly connected slot reads the new user.
    // Calling it again switches users without a signedOut() in between.
    void signIn(qint64 id)
    {
        m_userId = id;
        Q_EMIT changed();
    }
    // The id is cleared before either signal, so slots of both already see nobody signed in.
    // Nothing in it suspends; co_return is there to make it a coroutine, as the return type asks.
    QCoro::Task<> logout() override
    {
        m_userId.reset();
        Q_EMIT signedOut();
        Q_EMIT changed();
        co_return;
    }
};

} // namespace

class TestWatchPartyRooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false"));
    }

    // One long scenario on a single server: each row starts from the state the row before it left,
    // so rows can't be reordered or run alone.
    void movesThroughTheThreeStates()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        QString code;

        // Each step, then the state of the host and of the guest it leaves.
        struct Step
        {
            const char *what;
            std::function<void()> run;
            const char *host;
            const char *guest;
        };
        // The lambdas capture by reference because the creating steps write `code` and later steps
        // read it. A QVERIFY that fails inside a lambda returns from that lambda only, so the loop
        // below has to look for the failure itself.
        const QList<Step> steps{
            {"host creates", [&] { QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL")))); code = host.code(); }, "in room", "none"},
            {"guest finds no active room", [&] { await(guest.p().checkActiveRoom()); }, "in room", "none"},
            {"guest joins", [&] { QVERIFY(await(guest.p().joinRoom(code))); }, "in room", "in room"},
            {"guest minimises", [&] { await(guest.p().minimizeRoom(42.5)); }, "in room", "known"},
            {"guest checks", [&] { await(guest.p().checkActiveRoom()); }, "in room", "known"},
            {"guest re-enters", [&] { await(guest.p().rejoinRoom()); }, "in room", "in room"},
            {"guest leaves", [&] { await(guest.p().leaveRoom()); }, "in room", "none"},
            {"guest joins again", [&] { QVERIFY(await(guest.p().joinRoom(code))); }, "in room", "in room"},
            {"host closes for everybody", [&] { await(host.p().forceLeaveActiveRoom()); }, "none", "none"},
            {"host creates another", [&] { QVERIFY(await(host.p().createRoom(1, QStringLiteral("1080p BluRay")))); code = host.code(); }, "in room", "none"},
            {"host closes it by id", [&] { await(host.p().closeRoomById(code)); }, "none", "none"},
        };
        for (const Step &step : steps) {
            step.run();
            // Stops at the first failed step and names it; without this the following steps would
            // run on a room that was never created or joined.
            if (QTest::currentTestFailed())
                QFAIL(step.what);
            // The guest's end of a room closed by the host comes as an event.
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(guest.p()), QString::fromLatin1(step.guest), 5000);
            // The host's state results from its own awaited call, so it is compared at once, after
            // the wait for the guest.
            QVERIFY2(stateOf(host.p()) == QLatin1String(step.host), step.what);
        }
        // `code` names the second room by now. Reading its status relies on the server still
        // finding a room after it was closed.
        QCOMPARE(fx.server().watchParty().room(code)->status, QStringLiteral("closed"));
    }

    void minimisingAndReEnteringTellTheServer()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        // Both ends must be settled before the guest minimises: the guest connected, and the host
        // aware of two members. Otherwise the later drop to one active member could not be told
        // from a join that had not arrived yet.
        QTRY_VERIFY(guest.listening());
        QTRY_COMPARE(host.p().members().size(), 2);
        QCOMPARE(guest.rooms->getAll(guest.id).size(), 1);

        await(guest.p().minimizeRoom(42.5));
        QCOMPARE(guest.p().position(), 42.5);
        QCOMPARE(guest.p().currentRoom()->currentPosition, 42.5);
        QCOMPARE(serverStatusOf(fx, host.code(), guest.id), QStringLiteral("disconnected"));
        QVERIFY(!guest.p().centrifugo()->isConnected());
        // The host hears of it; the count leaves the disconnected member out.
        QTRY_COMPARE(host.p().activeMembersCount(), 1);
        QCOMPARE(host.p().members().size(), 2);
        QCOMPARE(host.p().currentRoom()->membersCount, 2); // counted again at the next join or leave

        // Neither a negative nor a NaN position replaces the last one.
        for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
            // The guest is already out of the room here, so this also shows that minimising a
            // second time keeps 42.5 in both the provider and its room.
            await(guest.p().minimizeRoom(bad));
            QCOMPARE(guest.p().position(), 42.5);
            QCOMPARE(guest.p().currentRoom()->currentPosition, 42.5);
        }

        const QString before = guest.rooms->getAll(guest.id).first().lastActiveAt;
        // Emptied so that the count of 1 below belongs to the re-entry alone; the join may have
        // asked for the chat history too.
        fx.server().clearRequestLog();
        await(guest.p().rejoinRoom());
        QCOMPARE(serverStatusOf(fx, host.code(), guest.id), QStringLiteral("watching"));
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_chat_history")), 1);
        QTRY_VERIFY(guest.listening());
        // The comparison is >= because the re-entry may fall on the same time stamp as the join;
        // it only rules out a record that went backwards.
        QVERIFY(guest.rooms->getAll(guest.id).first().lastActiveAt >= before);

        // Inside a room, checking for the active room asks nothing.
        fx.server().clearRequestLog();
        await(guest.p().checkActiveRoom());
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_active")), 0);
        QCOMPARE(stateOf(guest.p()), QStringLiteral("in room"));
    }

    void failedJoinsLeaveTheStateAlone_data()
    {
        // The first two rows are answers of the wrong shape, which the provider reports as a
        // TypeError. The third is a refusal by the server, whose message must come through
        // unchanged behind "Exception: ".
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("error");
        Fault noMembers;
        noMembers.answer = Fault::Answer::MembersMissing;
        QTest::newRow("answer without members") << noMembers << "TypeError: the answer holds no member list";
        Fault numberId;
        numberId.answer = Fault::Answer::RoomIdAsNumber;
        QTest::newRow("room id as a number") << numberId << "TypeError: room.id is not a string";
        Fault refused;
        refused.answer = Fault::Answer::ErrorEnvelope;
        refused.httpStatus = 400;
        refused.message = QStringLiteral(u"ظرفیت Room تکمیل است");
        QTest::newRow("refused") << refused << u"Exception: ظرفیت Room تکمیل است"_qs;
    }
    void failedJoinsLeaveTheStateAlone()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, error);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        // The fault is bound to wp_join alone and set after the host has its room, so only the
        // guest's request meets it.
        fx.server().setFault(QStringLiteral("wp_join"), fault);
        QVERIFY(!await(guest.p().joinRoom(host.code())));
        QCOMPARE(guest.p().errorText(), error);
        QCOMPARE(stateOf(guest.p()), QStringLiteral("none"));
        QVERIFY(!guest.p().isLoading());
        // The device record must not be written for a join that failed, or the guest would be left
        // with a room they never entered.
        QVERIFY(guest.rooms->getAll(guest.id).isEmpty());
    }

    void aKnownRoomWithoutMembersAndNoRoomToReEnter()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        // Joins through the bare API, so the server counts the guest as a member while the guest's
        // provider knows of no room.
        QVERIFY(await(guest.roomApi->joinRoom(host.code())).contains(QStringLiteral("room")));

        // Re-entering without a room asks nothing.
        await(guest.p().rejoinRoom());
        QCOMPARE(fx.server().requestCount(QStringLiteral("wp_chat_history")), 0);
        QCOMPARE(stateOf(guest.p()), QStringLiteral("none"));

        // The same missing member list that makes a join fail is accepted from wp_active: the room
        // becomes known, with an empty list of members.
        devserver::Fault noMembers;
        noMembers.answer = devserver::Fault::Answer::MembersMissing;
        fx.server().setFault(QStringLiteral("wp_active"), noMembers);
        await(guest.p().checkActiveRoom());
        QCOMPARE(stateOf(guest.p()), QStringLiteral("known"));
        QCOMPARE(guest.code(), host.code());
        QVERIFY(guest.p().members().isEmpty());
    }

    // The arguments after the quality are episode id 0, season 2, episode number 3 and the title.
    // The id 0 turns into no episode, while the season, number and title still reach the device
    // record.
    void createWithEpisodeZeroKeepsNoEpisodeButRecordsTheNumbers()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"), 0, 2, 3, QStringLiteral(u"قسمت سوم"))));
        QCOMPARE(host.p().currentEpisodeId(), std::nullopt);
        QCOMPARE(host.p().currentSeasonNumber(), 2);
        const QList<LocalRoomRecord> records = host.rooms->getAll(host.id);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().roomId, host.code());
        QCOMPARE(records.first().seasonNumber, 2);
        QCOMPARE(records.first().episodeNumber, 3);
        QCOMPARE(records.first().episodeTitle, QStringLiteral(u"قسمت سوم"));
        QVERIFY(host.p().isHost());
        // Only the movie and the quality are posted; an episode id of 0 is not sent, and the
        // season and episode numbers stay on the device.
        QCOMPARE(fx.server().requestsFor(QStringLiteral("wp_create")).first().formNames(), (QStringList{"movie_id", "quality"}));
    }

    void closingAnotherRoomLeavesTheCurrentOne()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        const QString older = host.code();
        // Creating a second room while in the first makes the new one current, but the record of
        // the older one stays, which gives two records.
        QVERIFY(await(host.p().createRoom(2, QStringLiteral("720p WEB-DL"))));
        const QString current = host.code();
        QCOMPARE(host.rooms->getAll(host.id).size(), 2);

        // Closing by id must compare the id with the current room: only the older room's record
        // goes and only that room is closed on the server.
        await(host.p().closeRoomById(older));
        QCOMPARE(host.code(), current);
        QCOMPARE(stateOf(host.p()), QStringLiteral("in room"));
        const QList<LocalRoomRecord> left = host.rooms->getAll(host.id);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().roomId, current);
        QCOMPARE(fx.server().watchParty().room(older)->status, QStringLiteral("closed"));
        QCOMPARE(fx.server().watchParty().room(current)->status, QStringLiteral("active"));
    }

    void aRealtimeSetUpThatFailsNeverFailsTheRoom_data()
    {
        QTest::addColumn<bool>("tokenRefused");
        QTest::newRow("token refused") << true;
        QTest::newRow("connect never answered") << false;
    }
    void aRealtimeSetUpThatFailsNeverFailsTheRoom()
    {
        QFETCH(bool, tokenRefused);
        DevServerFixture fx;
        // The short cap keeps the row whose connect is never answered quick: creating and joining
        // wait for the realtime set-up no longer than it allows.
        PartyMember host = PartyMember::demo(fx, {.setupCapMs = 300});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.setupCapMs = 300});
        if (tokenRefused) {
            Fault refused;
            refused.answer = Fault::Answer::ErrorEnvelope;
            fx.server().setFault(QStringLiteral("wp_get_token"), refused);
        } else {
            fx.server().realtime().setReplyFault(QStringLiteral("connect"), {.drop = true, .delayMs = 0, .times = -1});
        }
        // Both calls must still report success, since the room itself exists on the server and
        // only its live channel is missing.
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        QCOMPARE(stateOf(host.p()), QStringLiteral("in room"));
        QCOMPARE(stateOf(guest.p()), QStringLiteral("in room"));
        QVERIFY(!guest.p().error());
        QVERIFY(!guest.p().centrifugo()->isConnected());
    }

    void followsTheSignedInUser()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        host.p().setCurrentUserId(host.id); // the lobby writing the same user changes nothing
        QCOMPARE(stateOf(host.p()), QStringLiteral("in room"));
        host.p().setCurrentUserId(host.id + 1000); // another user: the room was not theirs
        QCOMPARE(stateOf(host.p()), QStringLiteral("none"));

        // Back to the first user with a fresh room, so that signOut() has something to clear; the
        // switch above already dropped the earlier one.
        host.p().setCurrentUserId(host.id);
        QVERIFY(await(host.p().createRoom(1, QStringLiteral("720p WEB-DL"))));
        host.p().signOut();
        QCOMPARE(stateOf(host.p()), QStringLiteral("none"));
        QCOMPARE(host.p().currentUserId(), std::nullopt);
        QVERIFY(host.p().messages().isEmpty());
        QVERIFY(host.p().members().isEmpty());
    }

    void theAppsProviderFollowsTheSession()
    {
        // Set before any screen writes it, so a room joined from an app link is recorded and
        // connected; dropped at sign-out.
        FakeSession session;
        // Signed in before the provider is made, so the 7 has to come from reading the session at
        // creation. The 8 comes later and can only arrive through changed().
        session.signIn(7);
        const std::unique_ptr<WatchPartyProvider> provider = FeatureWiring::makeWatchPartyProvider(nullptr, &session);
        QCOMPARE(provider->currentUserId(), 7);
        session.signIn(8);
        QCOMPARE(provider->currentUserId(), 8);
        // Puts the provider in a room without a server, so that the check after logout() shows the
        // flag being cleared and not one that was never set.
        provider->setInRoomForTests(true);
        await(session.logout());
        QCOMPARE(provider->currentUserId(), std::nullopt);
        QVERIFY(!provider->inRoom());
    }
};

QTEST_GUILESS_MAIN(TestWatchPartyRooms)
#include "test_watch_party_rooms.moc"
