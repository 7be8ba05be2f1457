// The dev server's real-time endpoint against clients that misbehave on the wire: frames and
// messages above the size cap, unmasked client frames, connections that never send `connect`,
// and the frame log, which is kept only when a test asks for it and only for open connections.
// The clients here write raw frames over a TCP socket, so nothing refuses to send them.
#include "dev_server.h"
#include "realtime.h"
#include "test_support.h"
#include "watch_party.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace nivra::test;
using devserver::RealtimeServer;

namespace {

constexpr quint8 kText = 0x1;
constexpr quint8 kContinuation = 0x0;

// One client frame. `announced` is the payload length the header gives (-1: the payload's own);
// a longer one with a short payload is a frame whose rest never comes.
QByteArray clientFrame(quint8 opcode, const QByteArray &payload, bool fin = true, bool masked = true, qint64 announced = -1)
{
    const quint64 length = announced < 0 ? quint64(payload.size()) : quint64(announced);
    QByteArray frame;
    frame.append(char((fin ? 0x80 : 0x00) | opcode));
    const char maskBit = masked ? char(0x80) : char(0x00);
    if (length < 126) {
        frame.append(char(maskBit | char(length)));
    } else if (length <= 0xffff) {
        frame.append(char(maskBit | 126));
        uchar b[2];
        qToBigEndian<quint16>(quint16(length), b);
        frame.append(reinterpret_cast<const char *>(b), 2);
    } else {
        frame.append(char(maskBit | 127));
        uchar b[8];
        qToBigEndian<quint64>(length, b);
        frame.append(reinterpret_cast<const char *>(b), 8);
    }
    QByteArray body = payload;
    if (masked) {
        const char key[4] = {'\x5a', '\x13', '\xc7', '\x2e'};
        frame.append(key, 4);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(body[i] ^ key[i % 4]);
    }
    return frame + body;
}

// A WebSocket client on a bare TCP socket: the upgrade, then frames as written.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { m_in += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.write("GET /centrifugo/connection/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }
    // True once the server has switched protocols.
    bool waitUpgraded()
    {
        return QTest::qWaitFor([this] { return m_in.contains("\r\n\r\n"); }, 5000) && m_in.startsWith("HTTP/1.1 101");
    }
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    [[nodiscard]] bool isClosed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // The server's text frames so far, in order.
    [[nodiscard]] QList<QByteArray> texts() const
    {
        QList<QByteArray> out;
        readFrames([&](quint8 opcode, const QByteArray &payload) {
            if (opcode == kText)
                out.append(payload);
        });
        return out;
    }
    // The code of the server's close frame (0 while none has come).
    [[nodiscard]] int closeCode() const
    {
        int code = 0;
        readFrames([&](quint8 opcode, const QByteArray &payload) {
            if (opcode == 0x8 && payload.size() >= 2)
                code = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(payload.constData()));
        });
        return code;
    }

private:
    template<typename F>
    void readFrames(F &&onFrame) const
    {
        const qsizetype start = m_in.indexOf("\r\n\r\n");
        if (start < 0)
            return;
        qsizetype at = start + 4;
        while (m_in.size() - at >= 2) {
            const quint8 opcode = quint8(m_in[at]) & 0x0f;
            quint64 length = quint8(m_in[at + 1]) & 0x7f;
            qsizetype header = 2;
            if (length == 126) {
                if (m_in.size() - at < 4)
                    return;
                length = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(m_in.constData() + at + 2));
                header = 4;
            } else if (length == 127) {
                if (m_in.size() - at < 10)
                    return;
                length = qFromBigEndian<quint64>(reinterpret_cast<const uchar *>(m_in.constData() + at + 2));
                header = 10;
            }
            if (quint64(m_in.size() - at - header) < length)
                return;
            onFrame(opcode, m_in.mid(at + header, qsizetype(length)));
            at += header + qsizetype(length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_in;
};

// GET /health every 50 ms while it lives: how many answers came, how many were not 200 and the
// slowest one.
class HealthPoller
{
public:
    explicit HealthPoller(const QString &origin)
        : m_url(origin + QStringLiteral("/health"))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(50);
    }
    int answered = 0;
    int failed = 0;
    qint64 slowestMs = 0;

private:
    void poll()
    {
        if (m_inFlight)
            return;
        m_inFlight = true;
        auto *clock = new QElapsedTimer;
        clock->start();
        QNetworkReply *reply = m_nam.get(QNetworkRequest(m_url));
        QObject::connect(reply, &QNetworkReply::finished, &m_timer, [this, reply, clock] {
            slowestMs = qMax(slowestMs, clock->elapsed());
            delete clock;
            ++answered;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failed;
            reply->deleteLater();
            m_inFlight = false;
        });
    }

    QUrl m_url;
    QNetworkAccessManager m_nam;
    QTimer m_timer;
    bool m_inFlight = false;
};

// A text payload the endpoint takes as one ping answer: "{}" padded with spaces to `size`.
QByteArray pongOfSize(qsizetype size)
{
    return QByteArray("{}") + QByteArray(size - 2, ' ');
}

} // namespace

class TestRealtimeHardening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Refused from the frame's header: the server closes before the payload has come.
    void refusedFrames_data()
    {
        QTest::addColumn<QByteArrayList>("frames");
        QTest::addColumn<int>("closeCode");

        QTest::newRow("one byte above the cap, payload not sent")
            << QByteArrayList{clientFrame(kText, QByteArray(16, ' '), true, true, 262145)} << 1009;
        QTest::newRow("32 MB announced, 1 KiB sent")
            << QByteArrayList{clientFrame(kText, QByteArray(1024, ' '), true, true, 32 * 1024 * 1024)} << 1009;
        QTest::newRow("message above the cap in three fragments, the last announced only")
            << QByteArrayList{clientFrame(kText, QByteArray(100 * 1024, ' '), false), clientFrame(kContinuation, QByteArray(100 * 1024, ' '), false),
                              clientFrame(kContinuation, QByteArray(16, ' '), true, true, 100 * 1024)}
            << 1009;
        QTest::newRow("unmasked connect")
            << QByteArrayList{clientFrame(kText, "{\"id\":1,\"connect\":{\"token\":\"x\"}}", true, false)} << 1002;
        QTest::newRow("unmasked ping answer") << QByteArrayList{clientFrame(kText, "{}", true, false)} << 1002;
    }
    void refusedFrames()
    {
        QFETCH(QByteArrayList, frames);
        QFETCH(int, closeCode);
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        QSignalSpy received(&rt, &RealtimeServer::frameReceived);
        RawClient client(fx.server().port());
        QVERIFY(client.waitUpgraded());
        QTRY_COMPARE(rt.connectionCount(), 1);
        for (const QByteArray &frame : frames)
            client.send(frame);
        QTRY_COMPARE_WITH_TIMEOUT(client.closeCode(), closeCode, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rt.connectionCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(client.isClosed(), 5000);
        QCOMPARE(received.size(), 0);
        QVERIFY(client.texts().isEmpty()); // nothing of it was answered
    }

    // The cap is inclusive: a frame of exactly 256 KiB, and a message of that size in fragments, are taken.
    void framesAtTheCapAreTaken()
    {
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        QSignalSpy received(&rt, &RealtimeServer::frameReceived);
        RawClient client(fx.server().port());
        QVERIFY(client.waitUpgraded());
        client.send(clientFrame(kText, pongOfSize(262144)));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(1).toByteArray().size(), 262144);
        const QByteArray message = pongOfSize(262144);
        client.send(clientFrame(kText, message.left(131072), false));
        client.send(clientFrame(kContinuation, message.mid(131072), true));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(1).at(1).toByteArray(), message);
        QCOMPARE(rt.connectionCount(), 1);
        QCOMPARE(client.closeCode(), 0);
    }

    // A socket that is upgraded but sends no `connect` is closed after the time-out ("stale"),
    // whatever else it sends; one that connected in time stays.
    void connectionsThatNeverConnectAreClosed()
    {
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        rt.setConnectTimeoutMs(400);
        rt.setPingIntervalSec(0);
        const QString token = fx.server().watchParty().issueToken(fx.demoUserId());

        // The one that connects opens first, so its time-out would come first if it had one.
        RawClient connected(fx.server().port());
        QVERIFY(connected.waitUpgraded());
        connected.send(clientFrame(kText, "{\"id\":1,\"connect\":{\"token\":\"" + token.toUtf8() + "\"}}"));
        QTRY_COMPARE(connected.texts().size(), 1);
        QVERIFY(connected.texts().first().contains("\"connect\":{"));

        RawClient silent(fx.server().port());
        RawClient chatty(fx.server().port());
        RawClient refused(fx.server().port());
        for (RawClient *c : {&silent, &chatty, &refused})
            QVERIFY(c->waitUpgraded());
        chatty.send(clientFrame(kText, "{}"));
        chatty.send(clientFrame(kText, "{\"id\":1,\"subscribe\":{\"channel\":\"watch_party_room:AAAAAA\"}}"));
        refused.send(clientFrame(kText, "{\"id\":1,\"connect\":{\"token\":\"not-a-token\"}}"));
        QTRY_COMPARE(refused.texts().size(), 1);
        QVERIFY(refused.texts().first().contains("\"code\":101"));

        for (RawClient *c : {&silent, &chatty, &refused}) {
            QTRY_COMPARE_WITH_TIMEOUT(c->closeCode(), 3502, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(c->isClosed(), 5000);
        }
        QTRY_COMPARE(rt.connectionCount(), 1);
        QCOMPARE(connected.closeCode(), 0);
        QVERIFY(!connected.isClosed());
    }

    // Without a test asking for it, no frame is kept.
    void frameLogIsOffByDefault()
    {
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        QSignalSpy received(&rt, &RealtimeServer::frameReceived);
        RawClient client(fx.server().port());
        QVERIFY(client.waitUpgraded());
        for (int i = 1; i <= 5; ++i)
            client.send(clientFrame(kText, QByteArray("{\"id\":") + QByteArray::number(i) + ",\"subscribe\":{\"channel\":\"x\"}}"));
        QTRY_COMPARE(client.texts().size(), 5);
        QCOMPARE(received.size(), 5); // the signal still tells each frame
        QVERIFY(rt.frameLog(rt.clients().value(0)).isEmpty());
        QCOMPARE(rt.frameLogBytes(), 0);
    }

    // Asked for, the log is a ring of the last frames of each open connection, both ways, and
    // goes with the connection.
    void frameLogKeepsTheLastFramesOfOpenConnections()
    {
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        rt.setFrameLogLimit(4);
        RawClient client(fx.server().port());
        QVERIFY(client.waitUpgraded());
        QTRY_COMPARE(rt.clients().size(), 1);
        const QString id = rt.clients().first();
        for (int i = 1; i <= 6; ++i)
            client.send(clientFrame(kText, QByteArray("{\"id\":") + QByteArray::number(i) + ",\"subscribe\":{\"channel\":\"x\"}}"));
        QTRY_COMPARE(client.texts().size(), 6);

        const QList<RealtimeServer::LoggedFrame> log = rt.frameLog(id);
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0).incoming, true);
        QCOMPARE(log.at(0).text, QByteArray("{\"id\":5,\"subscribe\":{\"channel\":\"x\"}}"));
        QCOMPARE(log.at(1).incoming, false);
        QCOMPARE(log.at(1).text, QByteArray("{\"error\":{\"code\":101,\"message\":\"unauthorized\"},\"id\":5}"));
        QCOMPARE(log.at(3).text, QByteArray("{\"error\":{\"code\":101,\"message\":\"unauthorized\"},\"id\":6}"));
        QCOMPARE(rt.framesFrom(id), (QList<QByteArray>{"{\"id\":5,\"subscribe\":{\"channel\":\"x\"}}", "{\"id\":6,\"subscribe\":{\"channel\":\"x\"}}"}));
        qint64 bytes = 0;
        for (const RealtimeServer::LoggedFrame &f : log)
            bytes += f.text.size();
        QCOMPARE(rt.frameLogBytes(), bytes);

        rt.closeClient(id, 3000, QStringLiteral("bye"));
        QTRY_COMPARE(rt.connectionCount(), 0);
        QVERIFY(rt.frameLog(id).isEmpty());
        QCOMPARE(rt.frameLogBytes(), 0);
    }

    // A few clients each send one 8 MB frame in full: each is closed, the log (asked for, as
    // a test that reads it would) holds none of it, and /health answers all the while.
    void oversizedFramesLeaveNoTrace()
    {
        DevServerFixture fx;
        RealtimeServer &rt = fx.server().realtime();
        rt.setFrameLogLimit(64);
        HealthPoller health(fx.origin());
        const QByteArray frame = clientFrame(kText, QByteArray(8 * 1024 * 1024, 'x'));
        for (int i = 0; i < 4; ++i) {
            RawClient client(fx.server().port());
            QVERIFY(client.waitUpgraded());
            client.send(frame);
            QTRY_VERIFY_WITH_TIMEOUT(client.isClosed() || client.closeCode() == 1009, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(rt.connectionCount(), 0, 10000);
            QCOMPARE(rt.frameLogBytes(), 0);
        }
        const int before = health.answered;
        QTRY_VERIFY_WITH_TIMEOUT(health.answered >= before + 2, 10000);
        QCOMPARE(health.failed, 0);
    }
};

QTEST_GUILESS_MAIN(TestRealtimeHardening)
#include "test_realtime_hardening.moc"
