#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

namespace devserver {

struct HttpRequest;
class WatchParty;
class WebSocketConnection;

// The real-time endpoint: the subset of the Centrifugo JSON client protocol (version 2) that
// the watch party uses, over WebSockets handed on by the HTTP layer. Connect with a token from
// wp_get_token, subscribe to the channels of one's rooms and one's personal channel, pings with
// pong checks, publications of the room actions, and hooks for tests.
class RealtimeServer : public QObject
{
    Q_OBJECT

public:
    // How a publication is written (the variants a standard server does not produce).
    enum class Variant {
        Standard,        // {"push":{"channel":..,"pub":{"data":{..}}}}
        PushAsText,      // the push object as a JSON text
        DataAsText,      // pub.data as a JSON text
        Legacy,          // {"push":{"channel":..,"type":"publication","data":{..}}}
    };
    // What happens to the reply of a command.
    struct ReplyFault
    {
        bool drop = false;
        int delayMs = 0;
        int times = 1;   // this many matching commands, then the fault is gone (-1: always)
    };
    struct LoggedFrame
    {
        bool incoming = false;  // sent by the client
        QByteArray text;
    };

    explicit RealtimeServer(WatchParty &watchParty, QObject *parent = nullptr);
    ~RealtimeServer() override;

    // Takes an upgrade request's socket (its head `request` still unread in it).
    void handleUpgrade(const HttpRequest &request, QTcpSocket *socket);

    // --- Settings ----------------------------------------------------------------------------
    // Seconds between pings, announced in the connect reply (0: no pings). Default 25.
    void setPingIntervalSec(int seconds) { m_pingIntervalSec = seconds; }
    // How long a pong may take before the connection is closed with 3012. Default 10 s.
    void setPongTimeoutMs(int ms) { m_pongTimeoutMs = ms; }
    // How long a connection may go without an accepted `connect` before it is closed with 3502
    // "stale" (whatever else it sends). Default 10 s; for connections opened after the call.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    // The largest frame, and message, a client may send; a larger one is closed with 1009 as
    // soon as its header announces it. Default 256 KiB; for connections opened after the call.
    void setMaxMessageBytes(qint64 bytes) { m_maxMessageBytes = bytes; }
    // Keeps the last `frames` frames of each open connection for frameLog() (0, the default:
    // none). Only tests that read the log turn it on; a lower limit trims the logs at once.
    void setFrameLogLimit(int frames);

    // --- State for tests ---------------------------------------------------------------------
    // Client ids (the `client` of the connect reply) of the open connections, oldest first;
    // connections that have not connected yet have an empty id.
    [[nodiscard]] QStringList clients() const;
    // The connected clients of one user.
    [[nodiscard]] QStringList clientsOf(qint64 userId) const;
    [[nodiscard]] int connectionCount() const;
    [[nodiscard]] QStringList subscriptionsOf(const QString &client) const;
    // The last frames of one open connection, both ways, in order, while the log is on
    // (setFrameLogLimit()); empty for a connection that has closed.
    [[nodiscard]] QList<LoggedFrame> frameLog(const QString &client) const;
    // The frames the client sent, of those in its log.
    [[nodiscard]] QList<QByteArray> framesFrom(const QString &client) const;
    // The bytes of frame text the logs hold, over every connection.
    [[nodiscard]] qint64 frameLogBytes() const;

    // --- Hooks for tests ---------------------------------------------------------------------
    // Publishes `data` on a channel to every subscriber, in the given form.
    void publish(const QString &channel, const QJsonObject &data, Variant variant = Variant::Standard);
    // Ends this user's subscriptions to these channels, each with an `unsubscribe` push.
    void unsubscribeUser(qint64 userId, const QStringList &channels);
    // Sends a frame as it is (several messages joined with "\n", a bare "{}" ping ...); an
    // empty client sends it to every connected client.
    void sendRaw(const QString &client, const QByteArray &frame);
    // The next replies to commands of `method` ("connect", "subscribe") are dropped or delayed.
    void setReplyFault(const QString &method, const ReplyFault &fault);
    void clearReplyFaults() { m_replyFaults.clear(); }
    // Closes a connection with a close code and reason.
    void closeClient(const QString &client, int code, const QString &reason);
    // Drops a connection's TCP stream without a close frame (the client sees an error, then the
    // end of the socket).
    void abortClient(const QString &client);
    // A stalled connection stays open and sends nothing (no replies, pushes or pings) and
    // closes nothing; false lets it go on.
    void setStalled(const QString &client, bool stalled);
    // One-way latency and jitter on every frame to this client; order is kept.
    void setLatency(const QString &client, int latencyMs, int jitterMs);

Q_SIGNALS:
    // A client's connect was accepted.
    void clientConnected(const QString &client, qint64 userId);
    void clientSubscribed(const QString &client, const QString &channel);
    void frameReceived(const QString &client, const QByteArray &frame);
    void clientClosed(const QString &client);

private:
    struct Connection;
    void onFrame(Connection *c, const QByteArray &frame);
    void logFrame(Connection *c, bool incoming, const QByteArray &frame);
    QByteArray handleCommand(Connection *c, const QJsonObject &command, bool *reply);
    void send(Connection *c, const QByteArray &frame);
    void writeNow(Connection *c, const QByteArray &frame);
    void sendPing(Connection *c);
    void dropConnection(Connection *c);
    Connection *find(const QString &client) const;

    WatchParty &m_watchParty;
    QList<Connection *> m_connections;
    QHash<QString, ReplyFault> m_replyFaults;
    int m_pingIntervalSec = 25;
    int m_pongTimeoutMs = 10000;
    int m_connectTimeoutMs = 10000;
    qint64 m_maxMessageBytes = 256 * 1024;
    int m_frameLogLimit = 0;
    quint64 m_nextClient = 1;
};

} // namespace devserver
