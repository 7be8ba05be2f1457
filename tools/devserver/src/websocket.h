#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

namespace devserver {

struct HttpRequest;

// The server end of one WebSocket (RFC 6455) over a socket taken from the HTTP layer. Written
// here rather than taken from QWebSocketServer because this end must refuse what a client may
// not send, and refuse it early: a frame or message above the size cap is closed with 1009 as
// soon as its header announces the length, before any of its payload is held; an unmasked
// frame, reserved bits or opcodes and broken fragmentation are closed with 1002, text that is
// not UTF-8 with 1007. The socket reads at most a small buffer ahead, so whatever a client
// sends, one connection holds no more than one message below the cap.
class WebSocketConnection : public QObject
{
    Q_OBJECT

public:
    // Answers the upgrade request `head`, whose bytes are still unread in `socket`: 101 and a
    // connection that owns the socket, or an HTTP error (400, or 426 for another protocol
    // version) and nullptr, the socket then closing by itself.
    static WebSocketConnection *accept(const HttpRequest &head, QTcpSocket *socket, qint64 maxMessageBytes, QObject *parent);
    ~WebSocketConnection() override;

    // Sends one text frame (its bytes as they are; the caller sends UTF-8).
    void sendText(const QByteArray &text);
    // Sends a close frame and ends the connection; nothing is read or sent after it.
    void close(int code, const QString &reason);
    // Drops the TCP stream without a close frame.
    void abort();
    [[nodiscard]] bool isOpen() const { return m_state == State::Open; }

Q_SIGNALS:
    void textReceived(const QByteArray &text);
    void binaryReceived();
    // The socket is closed, however that came about; emitted once.
    void disconnected();

private:
    enum class State { Open, Closing, Closed };
    enum class Phase { Header, Payload };

    WebSocketConnection(QTcpSocket *socket, qint64 maxMessageBytes, QObject *parent);
    void onReadyRead();
    void parse();
    bool startFrame();
    void finishFrame();
    void fail(int code, const QString &reason);
    void endWith(const QByteArray &closePayload);
    void writeFrame(quint8 opcode, const QByteArray &payload);
    void onSocketGone();

    QTcpSocket *m_socket;
    qint64 m_maxMessageBytes;
    State m_state = State::Open;
    QByteArray m_in;            // bytes read and not parsed yet (at rest, less than a header)
    qsizetype m_at = 0;         // where the parser is in m_in
    Phase m_phase = Phase::Header;
    // The frame being read.
    quint8 m_opcode = 0;
    bool m_fin = false;
    quint64 m_remaining = 0;
    quint8 m_mask[4] = {0, 0, 0, 0};
    quint64 m_maskAt = 0;
    QByteArray m_control;       // a control frame's payload (at most 125 bytes)
    // The data message being put together from its frames.
    bool m_inMessage = false;
    quint8 m_messageOpcode = 0;
    QByteArray m_message;
    QTimer *m_lingerTimer = nullptr;
    bool m_goneSignalled = false;
};

} // namespace devserver
