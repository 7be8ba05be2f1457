// The real-time client, and the watch party provider that owns it, going away while a connection
// is still being made: every coroutine waiting on them ends with them instead of staying
// suspended to the process end. The fake clock never moves, so no time-out can end a wait here.
#include "dev_server.h"
#include "fake_clock.h"
#include "features/watch_party/data/centrifugo_service.h"
#include "realtime.h"
#include "test_support.h"
#include "watch_party.h"
#include "watch_party_rig.h"

#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace nivra::test;
using devserver::RealtimeServer;

namespace {

// Where the wait stands when its owner goes: the socket never opens (a listener that accepts and
// never answers the handshake), or it opens and the connect command is never answered.
enum class Stall { Opening, ConnectReply };

} // namespace

Q_DECLARE_METATYPE(Stall)

class TestRealtimeTeardown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clientGoesWhileConnecting_data()
    {
        QTest::addColumn<Stall>("stall");
        QTest::newRow("socket opening") << Stall::Opening;
        QTest::newRow("connect reply pending") << Stall::ConnectReply;
    }

    void clientGoesWhileConnecting()
    {
        QFETCH(Stall, stall);
        DevServerFixture fx;
        fx.server().realtime().setFrameLogLimit(256); // the wait below reads the frames the client sent
        FakeClock clock;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const qint64 userId = fx.demoUserId();
        const QString token = fx.server().watchParty().issueToken(userId);
        QUrl url(fx.server().realtimeUrl());
        if (stall == Stall::Opening)
            url.setPort(silent.serverPort());
        else
            fx.server().realtime().setReplyFault(QStringLiteral("connect"), {true, 0, -1});
        auto service = std::make_unique<CentrifugoService>(url, &clock);
        std::optional<QCoro::Task<>> connecting(service->connect(token, QString::number(userId)));
        if (stall == Stall::Opening) {
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 20000);
        } else {
            RealtimeServer &rt = fx.server().realtime();
            QTRY_VERIFY_WITH_TIMEOUT(!rt.clients().isEmpty() && !rt.framesFrom(rt.clients().constFirst()).isEmpty(), 20000);
        }
        QVERIFY(!connecting->isReady());
        service.reset();
        QVERIFY(connecting->isReady());
    }

    // The provider goes while its room waits for the real-time set-up: the room's action returns
    // at once, and the set-up behind it ends with the client the provider owned.
    void providerGoesWhileConnecting()
    {
        DevServerFixture fx;
        fx.server().realtime().setFrameLogLimit(256);
        FakeClock clock;
        fx.server().realtime().setReplyFault(QStringLiteral("connect"), {true, 0, -1});
        PartyMember host = PartyMember::demo(fx, {.clock = &clock, .setupCapMs = 60000});
        QPointer<CentrifugoService> client(host.p().centrifugo());
        QVERIFY(client);
        std::optional<QCoro::Task<bool>> creating(host.p().createRoom(1, QStringLiteral("720p WEB-DL")));
        RealtimeServer &rt = fx.server().realtime();
        QTRY_VERIFY_WITH_TIMEOUT(!rt.clients().isEmpty() && !rt.framesFrom(rt.clients().constFirst()).isEmpty(), 20000);
        QVERIFY(client->isConnecting());
        QVERIFY(!creating->isReady());
        host.provider.reset();
        QVERIFY(!client);
        QVERIFY(creating->isReady());
    }
};

QTEST_GUILESS_MAIN(TestRealtimeTeardown)
#include "test_realtime_teardown.moc"
