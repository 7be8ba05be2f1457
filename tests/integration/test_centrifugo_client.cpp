// The real-time channel client against the dev server's endpoint over loopback: frames, replies,
// pushes and their variants, the offline queue, and the failure paths on a fake clock.
#include "dev_server.h"
#include "fake_clock.h"
#include "features/watch_party/data/centrifugo_service.h"
#include "foundation/clock.h"
#include "realtime.h"
#include "test_support.h"
#include "watch_party.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace nivra::test;
using devserver::RealtimeServer;
using devserver::WatchParty;

namespace {

// The dev server, a room of the demo user, and one client of ours on the endpoint.
struct Rig
{
    // The constructor only prepares the server side and issues a token; it opens no connection, so
    // a test can still set faults, timings or a token provider, or subscribe while offline, before
    // it calls connect().
    explicit Rig(Clock *clock = Clock::system())
        : service(fx.server().realtimeUrl(), clock)
    {
        // Tests compare the client's frames exactly, and each answer to a ping would add a "{}" to
        // that log. stalledConnectionDetected needs pings and sets its own interval before
        // connecting.
        fx.server().realtime().setPingIntervalSec(0);
        fx.server().realtime().setFrameLogLimit(256); // the checks read the frames the client sent
        userId = fx.demoUserId();
        WatchParty &wp = fx.server().watchParty();
        WatchParty::Room room;
        room.code = QStringLiteral("K7Q2ZD");
        room.movieId = 1;
        room.creatorId = userId;
        // Membership is what lets the user subscribe to this room's channels; the "error 103"
        // scenario uses a room code that was never added here.
        room.members.append(WatchParty::Member{userId, wp.nowMs(), QStringLiteral("watching"), 0, 0});
        wp.addRoom(room);
        token = wp.issueToken(userId);
        // The lambda writes into this Rig's own list, so events holds what the client emitted, in
        // the order of emission.
        QObject::connect(&service, &CentrifugoService::eventReceived, &service, [this](const CentrifugoEvent &e) { events.append(e); });
    }
    RealtimeServer &rt() { return fx.server().realtime(); }
    // Looked up again on each call, so after a reconnection it names the new connection. With no
    // client connected it is an empty string.
    QString client() { return fx.server().realtime().clients().value(0); }
    QList<QByteArray> fromClient() { return rt().framesFrom(client()); }
    // Waits for the attempt to end but does not check that it succeeded; tests that depend on the
    // outcome check isConnected() themselves.
    void connect() { await(service.connect(token, QString::number(userId))); }
    // Starts a command without waiting for it (its reply is played by the test).
    template<typename T>
    void start(QCoro::Task<T> task) { QCoro::connect(std::move(task), &service, [](auto &&...) {}); }

    // Must stay above service: members are built in the order of declaration, and the client takes
    // its URL from the running server.
    DevServerFixture fx;
    CentrifugoService service;
    qint64 userId = 0;
    QString token;
    QList<CentrifugoEvent> events;
};

// Both channel names end in the code of the room that Rig adds, and the raw frames below spell
// them out again, so a change of the code has to be made in all these places.
const QString kRoom = QStringLiteral("watch_party_room:K7Q2ZD");
const QString kChat = QStringLiteral("watch_party_chat:K7Q2ZD");

} // namespace

// Time and network are separate here. With a FakeClock the client's timers move only through
// advance(), so their effects are checked right after it, while the loopback sockets run in real
// time and need a QTRY_ wait. The protocol() scenarios use the system clock throughout.
class TestCentrifugoClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty.realtime.info=false"));
    }

    void endpointUrl_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("url");
        // The scheme decides the socket type, https giving wss and http giving ws, and an explicit
        // port is carried over.
        QTest::newRow("https") << "https://api.nivra.app" << "wss://api.nivra.app/centrifugo/connection/websocket";
        QTest::newRow("https port") << "https://api.nivra.app:8443" << "wss://api.nivra.app:8443/centrifugo/connection/websocket";
        QTest::newRow("http") << "http://127.0.0.1:8787" << "ws://127.0.0.1:8787/centrifugo/connection/websocket";
    }
    void endpointUrl()
    {
        QFETCH(QString, origin);
        QFETCH(QString, url);
        QCOMPARE(CentrifugoService::urlForOrigin(origin).toString(), url);
    }

    void protocol_data()
    {
        // Each name is also the text protocol() branches on, so rename in both places: a name that
        // matches no branch would only check that the client connects.
        QTest::addColumn<QString>("scenario");
        for (const char *s : {"frames byte-exact", "reply with only id", "error 103 keeps the channel", "other error drops the channel",
                              "late reply ignored", "ping with spaces", "offline subscribe queued in order", "push as JSON text",
                              "data as JSON text", "data not JSON", "reply and two pushes in one frame", "legacy publication"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void protocol()
    {
        QFETCH(QString, scenario);
        // A new server and client for each row, so command ids start at 1 and the frame log holds
        // nothing from another scenario.
        Rig rig;

        // Handled before the common connect below, because the subscriptions have to be made while
        // there is no connection. They return false but are remembered, and go out once the client
        // connects.
        if (scenario == u"offline subscribe queued in order") {
            QCOMPARE(await(rig.service.subscribe(kChat)), false);
            QCOMPARE(await(rig.service.subscribe(kRoom)), false);
            rig.connect();
            QVERIFY(rig.service.isSubscribed(kChat) && rig.service.isSubscribed(kRoom));
            const QList<QByteArray> frames = rig.fromClient();
            // The connect command takes id 1, then the two channels follow as 2 and 3 in the order
            // they were asked for, chat before room.
            QCOMPARE(frames.size(), 3);
            QCOMPARE(frames.at(1), QByteArray("{\"id\":2,\"subscribe\":{\"channel\":\"watch_party_chat:K7Q2ZD\"}}"));
            QCOMPARE(frames.at(2), QByteArray("{\"id\":3,\"subscribe\":{\"channel\":\"watch_party_room:K7Q2ZD\"}}"));
            return;
        }

        rig.connect();
        QVERIFY(rig.service.isConnected());

        if (scenario == u"frames byte-exact") {
            QVERIFY(await(rig.service.subscribe(kRoom)));
            // The whole list is compared, so this fixes the key order and the ids, and also proves
            // that no third frame was sent.
            const QList<QByteArray> expected{
                "{\"id\":1,\"connect\":{\"token\":\"" + rig.token.toUtf8() + "\",\"name\":\"nivra-desktop\",\"version\":\"1.0.0\"}}",
                "{\"id\":2,\"subscribe\":{\"channel\":\"watch_party_room:K7Q2ZD\"}}"};
            QCOMPARE(rig.fromClient(), expected);
            // Ids start again at 1 after disconnect.
            rig.service.disconnect();
            // The old connection has to be gone from the server first, or client() could still
            // pick it and the check below would read the old frames.
            QTRY_COMPARE(rig.rt().connectionCount(), 0);
            rig.connect();
            QVERIFY(rig.fromClient().value(0).startsWith("{\"id\":1,\"connect\":"));
        } else if (scenario == u"reply with only id") {
            // The server withholds its own answer to this one subscribe, so the hand-written reply
            // is the only one the client gets. Its id is 2 because connect used 1.
            rig.rt().setReplyFault(QStringLiteral("subscribe"), {true, 0, 1});
            QObject::connect(&rig.rt(), &RealtimeServer::frameReceived, &rig.service, [&](const QString &client, const QByteArray &frame) {
                if (frame.contains("subscribe"))
                    rig.rt().sendRaw(client, "{\"id\":2}");
            });
            // A reply with neither an error nor a subscribe body counts as success.
            QCOMPARE(await(rig.service.subscribe(kRoom)), true);
            QVERIFY(rig.service.isSubscribed(kRoom));
        } else if (scenario == u"error 103 keeps the channel") {
            const QString other = QStringLiteral("watch_party_room:NOTMIN");
            QCOMPARE(await(rig.service.subscribe(other)), false);
            // The refused channel stays listed as wanted but not subscribed, hence the false
            // beside its name.
            QCOMPARE(rig.service.subscriptions(), (QList<QPair<QString, bool>>{{other, false}}));
            // Not sent again on the same connection: only the one subscribe went out.
            QCOMPARE(rig.fromClient().size(), 2);
        } else if (scenario == u"other error drops the channel") {
            QCOMPARE(await(rig.service.subscribe(QStringLiteral("no_such_namespace:1"))), false);
            QVERIFY(rig.service.subscriptions().isEmpty());
        } else if (scenario == u"late reply ignored") {
            CentrifugoService::Timing timing;
            // The client gives up after 150 ms and the server answers after 600 ms, so the reply
            // comes about 450 ms after subscribe has already returned false.
            timing.replyTimeoutMs = 150;
            rig.service.setTiming(timing);
            rig.rt().setReplyFault(QStringLiteral("subscribe"), {false, 600, 1});
            QCOMPARE(await(rig.service.subscribe(kRoom)), false);
            // The reply arrives later and changes nothing.
            QTRY_VERIFY(rig.rt().frameLog(rig.client()).last().text.contains("\"subscribe\":{}"));
            // The server's log shows only that the reply went out; queued work gets a turn before
            // the client's state is checked.
            QVERIFY(runQueuedCalls());
            QCOMPARE(rig.service.isSubscribed(kRoom), false);
            QVERIFY(rig.service.isConnected());
        } else if (scenario == u"ping with spaces") {
            rig.rt().sendRaw(rig.client(), "  {}  ");
            // The answer is exactly "{}", without the spaces of the ping. Until it arrives, last()
            // is the connect frame, so the list is never empty here.
            QTRY_COMPARE(rig.fromClient().last(), QByteArray("{}"));
        } else if (scenario == u"push as JSON text" || scenario == u"data as JSON text" || scenario == u"legacy publication") {
            QVERIFY(await(rig.service.subscribe(kRoom)));
            // The three variants differ only in how the server wraps the same payload; the checks
            // below are shared because the resulting event must be identical.
            const auto variant = scenario == u"push as JSON text" ? RealtimeServer::Variant::PushAsText
                : scenario == u"data as JSON text"                ? RealtimeServer::Variant::DataAsText
                                                                  : RealtimeServer::Variant::Legacy;
            rig.rt().publish(kRoom, QJsonObject{{QStringLiteral("type"), QStringLiteral("sync_pause")}, {QStringLiteral("position"), 42.5}}, variant);
            QTRY_COMPARE(rig.events.size(), 1);
            QCOMPARE(rig.events.first().type, QStringLiteral("sync_pause"));
            QCOMPARE(rig.events.first().channel, kRoom);
            QCOMPARE(rig.events.first().data.value(QStringLiteral("position")).toDouble(), 42.5);
        } else if (scenario == u"data not JSON") {
            // Nothing subscribed to the chat channel in this scenario: the push is delivered all
            // the same. Its text cannot be parsed, so it arrives under "raw" with an empty type
            // instead of being lost.
            rig.rt().sendRaw(rig.client(), "{\"push\":{\"channel\":\"watch_party_chat:K7Q2ZD\",\"pub\":{\"data\":\"hello there\"}}}");
            QTRY_COMPARE(rig.events.size(), 1);
            QCOMPARE(rig.events.first().type, QString());
            QCOMPARE(rig.events.first().data, (QJsonObject{{QStringLiteral("raw"), QStringLiteral("hello there")}}));
            QCOMPARE(rig.events.first().channel, kChat);
        } else if (scenario == u"reply and two pushes in one frame") {
            // One frame carries four lines: the reply, a push, an empty line and another push. The
            // reply must complete the subscribe, the empty line must be skipped, and the pushes
            // must come out in order.
            rig.rt().setReplyFault(QStringLiteral("subscribe"), {true, 0, 1});
            QObject::connect(&rig.rt(), &RealtimeServer::frameReceived, &rig.service, [&](const QString &client, const QByteArray &frame) {
                if (frame.contains("subscribe"))
                    rig.rt().sendRaw(client, "{\"id\":2,\"subscribe\":{}}\n"
                                             "{\"push\":{\"channel\":\"watch_party_room:K7Q2ZD\",\"pub\":{\"data\":{\"type\":\"sync_play\",\"position\":1}}}}\n"
                                             "\n"
                                             "{\"push\":{\"channel\":\"watch_party_room:K7Q2ZD\",\"pub\":{\"data\":{\"type\":\"sync_seek\",\"position\":2}}}}");
            });
            QCOMPARE(await(rig.service.subscribe(kRoom)), true);
            QTRY_COMPARE(rig.events.size(), 2);
            QCOMPARE(rig.events.at(0).type, QStringLiteral("sync_play"));
            QCOMPARE(rig.events.at(1).type, QStringLiteral("sync_seek"));
        }
    }

    // Close codes: which ones bring a reconnection, and which ask for a fresh token first.
    void closeCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reconnects");
        QTest::addColumn<bool>("freshToken");
        QTest::newRow("3000 reconnect") << 3000 << true << false;
        QTest::newRow("3012 no pong") << 3012 << true << false;
        // The exception among the rows: 3501 and 4500 end the connection for good, but 3500 is
        // retried because a new token can cure it.
        QTest::newRow("3500 invalid token") << 3500 << true << true;
        QTest::newRow("3501 bad request") << 3501 << false << false;
        QTest::newRow("4000 application") << 4000 << true << false;
        QTest::newRow("4500 application terminal") << 4500 << false << false;
    }
    void closeCodes()
    {
        QFETCH(int, code);
        QFETCH(bool, reconnects);
        QFETCH(bool, freshToken);
        FakeClock clock;
        Rig rig(&clock);
        // The first connection uses the token Rig issued, so this counts only requests made for
        // the reconnection.
        int asked = 0;
        rig.service.setTokenProvider([&]() -> QCoro::Task<QString> {
            ++asked;
            co_return rig.fx.server().watchParty().issueToken(rig.userId);
        });
        rig.connect();
        QVERIFY(await(rig.service.subscribe(kRoom)));
        // Both spies are created after the first connection, so they record only what follows the
        // close.
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        QSignalSpy connectedSpy(&rig.service, &CentrifugoService::connected);
        rig.rt().closeClient(rig.client(), code, QStringLiteral("test"));
        QTRY_VERIFY(!rig.service.isConnected());
        QVERIFY(runQueuedCalls());
        QCOMPARE(scheduled.size(), reconnects ? 1 : 0);
        if (!reconnects) {
            // Two minutes is far beyond the longest back-off of 32 s, so a retry that was merely
            // delayed would show up here.
            clock.advance(120000);
            QVERIFY(runQueuedCalls());
            QCOMPARE(scheduled.size(), 0);
            QCOMPARE(rig.rt().connectionCount(), 0);
            return;
        }
        QCOMPARE(scheduled.first().at(0).toLongLong(), 2000);
        clock.advance(2000);
        QTRY_COMPARE(connectedSpy.size(), 1);
        QCOMPARE(connectedSpy.first().at(0).toBool(), true); // a reconnection after a loss
        // Only 3500 makes the client ask for a token; after the other codes it reconnects with the
        // one it has.
        QCOMPARE(asked, freshToken ? 1 : 0);
        // The test never subscribes a second time; the client restores the channel by itself.
        QVERIFY(rig.service.isSubscribed(kRoom));
    }

    void connectReplyNeverComes()
    {
        FakeClock clock;
        Rig rig(&clock);
        // Only the first connect goes unanswered, which is why the retry at the end of this test
        // succeeds.
        rig.rt().setReplyFault(QStringLiteral("connect"), {true, 0, 1});
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        bool done = false;
        // Not awaited: the task can end only when the clock moves, and this test is what moves it.
        QCoro::connect(rig.service.connect(rig.token, QString::number(rig.userId)), &rig.service, [&] { done = true; });
        // Once the connect frame has reached the server, what runs out below is the wait for the
        // reply, not for the socket to open.
        QTRY_COMPARE(rig.fromClient().size(), 1);
        clock.advance(14999);
        QVERIFY(!done);
        QVERIFY(rig.service.isConnecting());
        // Reaches 15000 ms exactly; one millisecond earlier the attempt was still pending.
        clock.advance(1);
        QVERIFY(done);
        QVERIFY(!rig.service.isConnected());
        QCOMPARE(scheduled.size(), 1);
        QTRY_COMPARE(rig.rt().connectionCount(), 0); // the failed socket is closed
        clock.advance(2000);
        QTRY_VERIFY(rig.service.isConnected());
    }

    void stalledConnectionDetected()
    {
        FakeClock clock;
        Rig rig(&clock);
        // Has to come before connect, since in the Centrifugo protocol the client learns the ping
        // interval from the connect reply.
        rig.rt().setPingIntervalSec(5);
        rig.connect();
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        // The socket stays open but the server goes silent, so the client can notice only by its
        // own timer.
        rig.rt().setStalled(rig.client(), true);
        clock.advance(14999); // ping 5 s + 10 s
        QVERIFY(rig.service.isConnected());
        clock.advance(1);
        QVERIFY(!rig.service.isConnected());
        QCOMPARE(scheduled.size(), 1);
    }

    void errorThenCloseReconnectsOnce()
    {
        FakeClock clock;
        Rig rig(&clock);
        rig.connect();
        QVERIFY(await(rig.service.subscribe(kRoom)));
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        rig.rt().abortClient(rig.client());
        QTRY_VERIFY(!rig.service.isConnected());
        QVERIFY(runQueuedCalls());
        // The second turn catches calls queued during the first, where a duplicate reconnection
        // for the same loss could hide.
        QVERIFY(runQueuedCalls());
        QCOMPARE(scheduled.size(), 1);
    }

    void backOffDelays()
    {
        FakeClock clock;
        // A port nothing listens on: every attempt is refused at once.
        quint16 deadPort = 0;
        {
            QTcpServer probe;
            // Port 0 lets the system choose a free port; the probe closes at the end of this
            // block, which leaves that port without a listener.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            deadPort = probe.serverPort();
        }
        CentrifugoService service(CentrifugoService::urlForOrigin(QStringLiteral("http://127.0.0.1:%1").arg(deadPort)), &clock);
        QSignalSpy scheduled(&service, &CentrifugoService::reconnectScheduled);
        QCOMPARE(await(service.subscribe(kRoom)), false); // a channel is wanted: attempts go on
        QCoro::connect(service.connect(QStringLiteral("t"), QStringLiteral("1")), &service, [] {});
        QList<qint64> delays;
        for (int i = 0; i < 8; ++i) {
            // The refusal comes from a real socket, so it is waited for; only then is the clock
            // moved by exactly the announced delay to start the next attempt.
            QTRY_COMPARE(scheduled.size(), i + 1);
            delays.append(scheduled.last().at(0).toLongLong());
            clock.advance(delays.last());
        }
        // Doubles from 2 s up to a cap: the fifth delay is 2000 × 16 = 32000, and the sixth stays
        // there instead of becoming 64000.
        QCOMPARE(delays, (QList<qint64>{2000, 4000, 8000, 16000, 32000, 32000, 32000, 32000}));
        // disconnect ends every attempt.
        QTRY_COMPARE(scheduled.size(), 9);
        // Called while the ninth retry is pending, so it has to cancel a timer already set; ten
        // minutes of clock time then bring no tenth.
        service.disconnect();
        clock.advance(600000);
        QVERIFY(runQueuedCalls());
        QCOMPARE(scheduled.size(), 9);
    }

    void noReconnectionAfterDisconnect()
    {
        FakeClock clock;
        Rig rig(&clock);
        rig.connect();
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        QSignalSpy changed(&rig.service, &CentrifugoService::changed);
        rig.service.disconnect();
        // Checked without a wait: disconnect() announces the change once, before it returns.
        QCOMPARE(changed.size(), 1);
        QTRY_COMPARE(rig.rt().connectionCount(), 0);
        clock.advance(120000);
        QVERIFY(runQueuedCalls());
        QCOMPARE(scheduled.size(), 0);
        QCOMPARE(rig.rt().connectionCount(), 0);
    }

    void expiredTokenAsksForFreshOne()
    {
        FakeClock clock;
        Rig rig(&clock);
        WatchParty &wp = rig.fx.server().watchParty();
        // A negative lifetime makes the next token expired from the moment it is issued. The hour
        // is restored afterwards so that the provider hands out valid ones.
        wp.setTokenLifetimeMs(-1);
        const QString stale = wp.issueToken(rig.userId);
        wp.setTokenLifetimeMs(3600 * 1000);
        int asked = 0;
        rig.service.setTokenProvider([&]() -> QCoro::Task<QString> {
            ++asked;
            co_return wp.issueToken(rig.userId);
        });
        QSignalSpy scheduled(&rig.service, &CentrifugoService::reconnectScheduled);
        await(rig.service.connect(stale, QString::number(rig.userId)));
        QVERIFY(!rig.service.isConnected());
        QCOMPARE(scheduled.size(), 1);
        // The failed attempt only schedules a retry; the provider is asked when that retry starts
        // 2 s later, and just once.
        QCOMPARE(asked, 0);
        clock.advance(2000);
        QTRY_VERIFY(rig.service.isConnected());
        QCOMPARE(asked, 1);
    }
};

// Runs on a QCoreApplication, which supplies the event loop the sockets and queued calls need
// without a display.
QTEST_GUILESS_MAIN(TestCentrifugoClient)
#include "test_centrifugo_client.moc"
