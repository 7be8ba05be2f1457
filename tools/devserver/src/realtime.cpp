/*
 * Plays the server side of a JSON messaging protocol over WebSocket, with switches for making it
 * misbehave. An upgraded socket gets a Connection record; its frames are split into commands, and
 * the replies pass through the configured faults and the simulated latency before being written.
 * Pushes from publish() share the latency step, while sendRaw() goes around it. A client must
 * connect with a token before it can subscribe, and must subscribe before publish() reaches it.
 * The connection list tells which records are alive, so delayed work checks it before touching
 * one.
 */
#include "realtime.h"

#include "watch_party.h"
#include "websocket.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace devserver {
Q_LOGGING_CATEGORY(lcRealtime, "nivra.devserver.realtime", QtWarningMsg)
} // namespace devserver

namespace devserver {

namespace {

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString errorText(int code)
{
    switch (code) {
    case 100: return QStringLiteral("internal server error");
    case 101: return QStringLiteral("unauthorized");
    case 102: return QStringLiteral("unknown channel");
    case 103: return QStringLiteral("permission denied");
    case 104: return QStringLiteral("method not found");
    case 105: return QStringLiteral("already subscribed");
    case 107: return QStringLiteral("bad request");
    case 109: return QStringLiteral("token expired");
    default: return QStringLiteral("error");
    }
}

// Codes 100 and 111 are marked temporary. A code without a text of its own, 111 among them,
// carries the message "error".
QByteArray errorReply(quint32 id, int code)
{
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), errorText(code)}};
    if (code == 100 || code == 111)
        error.insert(QStringLiteral("temporary"), true);
    return compact(QJsonObject{{QStringLiteral("id"), qint64(id)}, {QStringLiteral("error"), error}});
}

const QStringList &knownMethods()
{
    static const QStringList methods{QStringLiteral("connect"),  QStringLiteral("subscribe"),      QStringLiteral("unsubscribe"),
                                     QStringLiteral("publish"),  QStringLiteral("presence"),       QStringLiteral("presence_stats"),
                                     QStringLiteral("history"),  QStringLiteral("rpc"),            QStringLiteral("refresh"),
                                     QStringLiteral("sub_refresh"), QStringLiteral("send")};
    return methods;
}

} // namespace

// One client's state. The record is freed by hand, in dropConnection() or the server's destructor,
// while its timers are children of the socket and go with it.
struct RealtimeServer::Connection
{
    WebSocketConnection *socket = nullptr;
    QString client;
    qint64 userId = 0;
    bool connected = false;
    QStringList channels;
    QList<LoggedFrame> log;   // the last frames, while the log is on
    qint64 logBytes = 0;
    bool stalled = false;
    int latencyMs = 0;
    int jitterMs = 0;
    qint64 lastDueMs = 0;
    QTimer *pingTimer = nullptr;
    QTimer *pongTimer = nullptr;
    QTimer *connectTimer = nullptr;
};

RealtimeServer::RealtimeServer(WatchParty &watchParty, QObject *parent)
    : QObject(parent)
    , m_watchParty(watchParty)
{
}

RealtimeServer::~RealtimeServer()
{
    for (Connection *c : std::as_const(m_connections)) {
        // Disconnecting first keeps a disconnected signal raised by the delete from reaching
        // dropConnection(), which would change the list during this loop.
        c->socket->disconnect(this);
        delete c->socket;
        delete c;
    }
}

void RealtimeServer::handleUpgrade(const HttpRequest &request, QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    WebSocketConnection *ws = WebSocketConnection::accept(request, socket, m_maxMessageBytes, this);
    if (!ws)
        return;
    auto *c = new Connection;
    c->socket = ws;
    // The counter tells clients of this server apart; the random part is padded to six hex digits,
    // as in "c5-0003ff" for counter 5.
    c->client = QStringLiteral("c%1-%2").arg(m_nextClient++).arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
    c->pingTimer = new QTimer(ws);
    c->pongTimer = new QTimer(ws);
    c->pongTimer->setSingleShot(true);
    c->connectTimer = new QTimer(ws);
    c->connectTimer->setSingleShot(true);
    m_connections.append(c);
    connect(ws, &WebSocketConnection::textReceived, this, [this, c](const QByteArray &frame) { onFrame(c, frame); });
    connect(ws, &WebSocketConnection::binaryReceived, this, [c] { c->socket->close(3501, QStringLiteral("bad request")); });
    connect(ws, &WebSocketConnection::disconnected, this, [this, c] { dropConnection(c); });
    connect(c->pingTimer, &QTimer::timeout, this, [this, c] { sendPing(c); });
    // A stalled connection is exempt, since onFrame() ignores its pongs and they could not stop
    // this timer.
    connect(c->pongTimer, &QTimer::timeout, this, [c] {
        if (!c->stalled)
            c->socket->close(3012, QStringLiteral("no pong"));
    });
    // A socket that never says who it is would otherwise be held for as long as its client likes.
    connect(c->connectTimer, &QTimer::timeout, this, [c] {
        if (!c->connected && !c->stalled)
            c->socket->close(3502, QStringLiteral("stale"));
    });
    c->connectTimer->start(m_connectTimeoutMs);
}

// Removing the record first makes a second call for it do nothing. The name is copied because the
// signal goes out after the record is freed, when clients() no longer lists it. The socket gets
// deleteLater() because this runs from one of its own signals.
void RealtimeServer::dropConnection(Connection *c)
{
    if (!m_connections.removeOne(c))
        return;
    const QString client = c->client;
    c->socket->disconnect(this);
    c->socket->deleteLater();
    delete c;
    Q_EMIT clientClosed(client);
}

void RealtimeServer::onFrame(Connection *c, const QByteArray &frame)
{
    logFrame(c, true, frame);
    Q_EMIT frameReceived(c->client, frame);
    if (c->stalled)
        return;
    QList<QByteArray> replies;
    for (const QByteArray &rawLine : frame.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line == "{}") {
            c->pongTimer->stop();
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject()) {
            // One bad line ends the connection. Replies gathered from earlier lines of the frame
            // are not sent, though those commands have already taken effect.
            c->socket->close(3501, QStringLiteral("bad request"));
            return;
        }
        const QJsonObject command = doc.object();
        bool hasReply = false;
        const QByteArray reply = handleCommand(c, command, &hasReply);
        if (!hasReply)
            continue;
        QString method;
        for (const QString &m : knownMethods()) {
            if (command.contains(m))
                method = m;
        }
        // The command has already run, so a fault touches the answer alone: a dropped subscribe
        // reply still leaves the client subscribed.
        auto fault = m_replyFaults.find(method);
        if (fault != m_replyFaults.end()) {
            // Copied because erase() invalidates the iterator. A times of 2 hits two replies and
            // is then removed; 0 or less stays until setReplyFault() replaces it.
            const ReplyFault f = fault.value();
            if (f.times > 0 && --fault->times == 0)
                m_replyFaults.erase(fault);
            if (f.drop)
                continue;
            if (f.delayMs > 0) {
                // The record may be freed during the delay, so c is compared but not read until
                // both checks pass; the socket pointer also catches a new record that got the same
                // address. The reply travels outside the batch and can arrive after later ones.
                QPointer<WebSocketConnection> socket = c->socket;
                QTimer::singleShot(f.delayMs, this, [this, socket, c, reply] {
                    if (socket && m_connections.contains(c))
                        send(c, reply);
                });
                continue;
            }
        }
        replies.append(reply);
    }
    // Replies to one frame go out together, one per line, as a real server batches them.
    if (!replies.isEmpty())
        send(c, replies.join('\n'));
}

// Returns one encoded reply, or sets reply to false for messages that get none. Refusals come back
// as ordinary error replies and leave the connection open, so a client may try connect again with
// another token.
QByteArray RealtimeServer::handleCommand(Connection *c, const QJsonObject &command, bool *reply)
{
    *reply = true;
    const quint32 id = quint32(command.value(QStringLiteral("id")).toInteger(0));
    if (command.contains(QStringLiteral("send")) || id == 0) {
        *reply = false; // asynchronous messages have no id and get no answer
        return {};
    }
    if (command.contains(QStringLiteral("connect"))) {
        if (c->connected)
            return errorReply(id, 107);
        const QString token = command.value(QStringLiteral("connect")).toObject().value(QStringLiteral("token")).toString();
        qint64 userId = 0;
        // A refused token leaves connected false and the connect timer running, so a retry has to
        // succeed before it fires.
        switch (m_watchParty.checkToken(token, &userId)) {
        case WatchParty::TokenCheck::Unknown:
            return errorReply(id, 101);
        case WatchParty::TokenCheck::Expired:
            return errorReply(id, 109);
        case WatchParty::TokenCheck::Valid:
            break;
        }
        c->userId = userId;
        c->connected = true;
        c->connectTimer->stop();
        QJsonObject result{{QStringLiteral("client"), c->client}, {QStringLiteral("version"), QStringLiteral("dev")}};
        // The client is told the interval in seconds while the timer takes milliseconds: 25 is
        // announced as 25 and started as 25000. With 0 no ping is announced and none is sent.
        if (m_pingIntervalSec > 0) {
            result.insert(QStringLiteral("ping"), m_pingIntervalSec);
            result.insert(QStringLiteral("pong"), true);
            c->pingTimer->start(m_pingIntervalSec * 1000);
        }
        // Directly connected slots run before the reply is returned, so a push they send to this
        // client goes ahead of it. The same holds for clientSubscribed below.
        Q_EMIT clientConnected(c->client, userId);
        return compact(QJsonObject{{QStringLiteral("id"), qint64(id)}, {QStringLiteral("connect"), result}});
    }
    if (command.contains(QStringLiteral("subscribe"))) {
        if (!c->connected)
            return errorReply(id, 101);
        const QString channel = command.value(QStringLiteral("subscribe")).toObject().value(QStringLiteral("channel")).toString();
        if (channel.isEmpty())
            return errorReply(id, 107);
        if (c->channels.contains(channel))
            return errorReply(id, 105);
        if (const int refusal = m_watchParty.channelRefusal(channel, c->userId))
            return errorReply(id, refusal);
        c->channels.append(channel);
        Q_EMIT clientSubscribed(c->client, channel);
        return compact(QJsonObject{{QStringLiteral("id"), qint64(id)}, {QStringLiteral("subscribe"), QJsonObject()}});
    }
    return errorReply(id, 104);
}

void RealtimeServer::send(Connection *c, const QByteArray &frame)
{
    if (c->stalled)
        return;
    if (c->latencyMs <= 0 && c->jitterMs <= 0) {
        writeNow(c, frame);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int jitter = c->jitterMs > 0 ? int(QRandomGenerator::global()->bounded(c->jitterMs + 1)) : 0;
    // Frames keep their order, as on one TCP stream: none is due before the one sent earlier.
    const qint64 due = qMax(now + c->latencyMs + jitter, c->lastDueMs);
    // With latency 100, a frame sent at 1000 with jitter 40 is due at 1140; one sent at 1010 with
    // jitter 0 would be due at 1110 and is held back to 1140.
    c->lastDueMs = due;
    QPointer<WebSocketConnection> socket = c->socket;
    QTimer::singleShot(int(due - now), this, [this, socket, c, frame] {
        if (socket && m_connections.contains(c))
            writeNow(c, frame);
    });
}

// Logging happens here and not in send(), so the outgoing log holds frames at the moment they are
// handed to the socket, without those dropped by a stall or a closed socket.
void RealtimeServer::writeNow(Connection *c, const QByteArray &frame)
{
    if (!c->socket->isOpen())
        return;
    logFrame(c, false, frame);
    c->socket->sendText(frame);
}

void RealtimeServer::logFrame(Connection *c, bool incoming, const QByteArray &frame)
{
    if (m_frameLogLimit <= 0)
        return;
    c->log.append(LoggedFrame{incoming, frame});
    c->logBytes += frame.size();
    while (c->log.size() > m_frameLogLimit)
        c->logBytes -= c->log.takeFirst().text.size();
}

// A limit of zero or below turns logging off and empties the logs; a smaller limit trims the
// existing ones at once.
void RealtimeServer::setFrameLogLimit(int frames)
{
    m_frameLogLimit = qMax(0, frames);
    for (Connection *c : std::as_const(m_connections)) {
        while (c->log.size() > m_frameLogLimit)
            c->logBytes -= c->log.takeFirst().text.size();
        if (c->log.isEmpty())
            c->log = {}; // give the memory back, not only the entries
    }
}

void RealtimeServer::sendPing(Connection *c)
{
    if (c->stalled)
        return;
    send(c, QByteArrayLiteral("{}"));
    // A running timer is not restarted, so the wait counts from the first unanswered ping. The
    // simulated delay is added on top: a timeout of 8000 with latency 200 and jitter 50 waits 8250
    // ms.
    if (!c->pongTimer->isActive())
        c->pongTimer->start(m_pongTimeoutMs + c->latencyMs + c->jitterMs);
}

QStringList RealtimeServer::clients() const
{
    QStringList out;
    for (const Connection *c : m_connections)
        out.append(c->client);
    return out;
}

QStringList RealtimeServer::clientsOf(qint64 userId) const
{
    QStringList out;
    for (const Connection *c : m_connections) {
        if (c->connected && c->userId == userId)
            out.append(c->client);
    }
    return out;
}

int RealtimeServer::connectionCount() const
{
    return int(m_connections.size());
}

QStringList RealtimeServer::subscriptionsOf(const QString &client) const
{
    const Connection *c = find(client);
    return c ? c->channels : QStringList();
}

QList<RealtimeServer::LoggedFrame> RealtimeServer::frameLog(const QString &client) const
{
    const Connection *c = find(client);
    return c ? c->log : QList<LoggedFrame>();
}

qint64 RealtimeServer::frameLogBytes() const
{
    qint64 bytes = 0;
    for (const Connection *c : m_connections)
        bytes += c->logBytes;
    return bytes;
}

QList<QByteArray> RealtimeServer::framesFrom(const QString &client) const
{
    QList<QByteArray> out;
    for (const LoggedFrame &f : frameLog(client)) {
        if (f.incoming)
            out.append(f.text);
    }
    return out;
}

RealtimeServer::Connection *RealtimeServer::find(const QString &client) const
{
    for (Connection *c : m_connections) {
        if (c->client == client)
            return c;
    }
    return nullptr;
}

// Encodes the message once in the chosen layout and sends the same bytes to the current
// subscribers; nothing is kept for clients that subscribe later.
void RealtimeServer::publish(const QString &channel, const QJsonObject &data, Variant variant)
{
    QByteArray frame;
    switch (variant) {
    case Variant::Standard:
        frame = compact(QJsonObject{{QStringLiteral("push"), QJsonObject{{QStringLiteral("channel"), channel},
                                                                          {QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"), data}}}}}});
        break;
    // Here the value of push is itself a JSON text, so the receiver has to parse twice to reach
    // the data.
    case Variant::PushAsText: {
        const QJsonObject push{{QStringLiteral("channel"), channel}, {QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"), data}}}};
        frame = compact(QJsonObject{{QStringLiteral("push"), QString::fromUtf8(compact(push))}});
        break;
    }
    case Variant::DataAsText:
        frame = compact(QJsonObject{{QStringLiteral("push"), QJsonObject{{QStringLiteral("channel"), channel},
                                                                          {QStringLiteral("pub"), QJsonObject{{QStringLiteral("data"), QString::fromUtf8(compact(data))}}}}}});
        break;
    // This layout has no pub level: data sits directly in push, beside a type that names the kind
    // of message.
    case Variant::Legacy:
        frame = compact(QJsonObject{{QStringLiteral("push"), QJsonObject{{QStringLiteral("channel"), channel},
                                                                          {QStringLiteral("type"), QStringLiteral("publication")},
                                                                          {QStringLiteral("data"), data}}}});
        break;
    }
    for (Connection *c : std::as_const(m_connections)) {
        if (c->connected && c->channels.contains(channel))
            send(c, frame);
    }
}

void RealtimeServer::unsubscribeUser(qint64 userId, const QStringList &channels)
{
    for (Connection *c : std::as_const(m_connections)) {
        if (!c->connected || c->userId != userId)
            continue;
        for (const QString &channel : channels) {
            // A channel the connection did not hold produces no push, so repeating the call sends
            // nothing more. The connection itself stays open.
            if (!c->channels.removeOne(channel))
                continue;
            send(c, compact(QJsonObject{{QStringLiteral("push"),
                                         QJsonObject{{QStringLiteral("channel"), channel},
                                                     {QStringLiteral("unsubscribe"), QJsonObject{{QStringLiteral("code"), 2000},
                                                                                                 {QStringLiteral("reason"), QStringLiteral("server unsubscribe")}}}}}}));
        }
    }
}

// Writes past both the stall and the latency, so the frame may overtake delayed ones. An empty
// name reaches the clients that have connected with a token; a given name also reaches one that
// has not done so yet.
void RealtimeServer::sendRaw(const QString &client, const QByteArray &frame)
{
    for (Connection *c : std::as_const(m_connections)) {
        if (client.isEmpty() ? c->connected : c->client == client)
            writeNow(c, frame);
    }
}

void RealtimeServer::setReplyFault(const QString &method, const ReplyFault &fault)
{
    m_replyFaults.insert(method, fault);
}

void RealtimeServer::closeClient(const QString &client, int code, const QString &reason)
{
    if (Connection *c = find(client))
        c->socket->close(code, reason);
}

void RealtimeServer::abortClient(const QString &client)
{
    if (Connection *c = find(client))
        c->socket->abort();
}

// While stalled, incoming frames are logged but not acted on, and send() drops outgoing ones. The
// pong timer is stopped on both changes, so a wait begun earlier cannot close the socket and a new
// one starts with the first ping after the stall ends.
void RealtimeServer::setStalled(const QString &client, bool stalled)
{
    if (Connection *c = find(client)) {
        c->stalled = stalled;
        c->pongTimer->stop();
    }
}

void RealtimeServer::setLatency(const QString &client, int latencyMs, int jitterMs)
{
    if (Connection *c = find(client)) {
        c->latencyMs = qMax(0, latencyMs);
        c->jitterMs = qMax(0, jitterMs);
    }
}

} // namespace devserver
