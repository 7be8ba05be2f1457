#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QFile;
class QTimer;

namespace devserver {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
using ParamList = QList<QPair<QString, QString>>;

// Decodes an application/x-www-form-urlencoded text (a query or a form body) in order:
// '+' is a space, %XX a byte, the bytes UTF-8.
ParamList decodeForm(const QByteArray &encoded);

struct HttpRequest
{
    QByteArray method;      // "GET", "POST", "HEAD" ...
    QByteArray target;      // the raw request target ("/a/b?x=1")
    QString path;           // percent-decoded path, without the query
    QByteArray rawQuery;    // the query as sent, without "?"
    ParamList query;        // decoded query, in order
    HeaderList headers;     // as sent, in order
    QByteArray body;
    QHostAddress peer;

    // First value of a header, compared without case; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    [[nodiscard]] QString queryValue(const QString &name) const;
    [[nodiscard]] bool hasQuery(const QString &name) const;
};

struct HttpResponse
{
    int status = 200;
    HeaderList headers;
    QByteArray body;
    // When set, the body is streamed from this file: `fileLength` bytes from `fileOffset`.
    QString filePath;
    qint64 fileOffset = 0;
    qint64 fileLength = 0;
    // Send the head only (HEAD requests); Content-Length still tells the body's size.
    bool headOnly = false;
    // Close the connection after this answer.
    bool close = false;
    // Write only this many bytes of the body and then drop the connection (-1: all of it).
    qint64 cutAfter = -1;
    // Stream a file body at most this fast (bytes per second; 0: as fast as the socket drains).
    qint64 bytesPerSecond = 0;

    void setHeader(const QByteArray &name, const QByteArray &value);
    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse text(int status, const QByteArray &body, const QByteArray &contentType);
};

class HttpConnection;

// Hands one answer to one request, now or later. Copies share the same request; the first
// answer wins. When the client has gone away, answering does nothing.
class Responder
{
public:
    Responder() = default;
    explicit Responder(HttpConnection *connection);
    void send(HttpResponse response) const;
    // Drops the connection without any answer.
    void abort() const;
    [[nodiscard]] bool isConnected() const;

private:
    struct State
    {
        QPointer<HttpConnection> connection;
        bool answered = false;
    };
    std::shared_ptr<State> m_state;
};

// A small HTTP/1.1 server on a QTcpServer: keep-alive, Content-Length and chunked request
// bodies, Expect: 100-continue, answers that may come later (delays, stalls), file bodies
// streamed as the socket drains, and a cap on the request body size.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const HttpRequest &, Responder)>;
    // Called instead of the handler when a request is malformed or too large; the answer is
    // sent and the connection closed.
    using ErrorHandler = std::function<HttpResponse(int status, const QString &reason)>;

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }
    // Offered each request whose head asks for "Upgrade: websocket", before anything of it is
    // read: answering true takes the socket over (the head still unread in it, for the
    // WebSocket endpoint to answer); false lets the request go on as plain HTTP.
    using UpgradeHandler = std::function<bool(const HttpRequest &head, QTcpSocket *socket)>;
    void setUpgradeHandler(UpgradeHandler handler) { m_upgradeHandler = std::move(handler); }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    [[nodiscard]] qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    // A connection that sends nothing for this long while the server waits for a request (or
    // for the rest of one) is closed. An answer being written is never cut by it.
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    [[nodiscard]] int idleTimeoutMs() const { return m_idleTimeoutMs; }

    quint16 listen(const QHostAddress &address, quint16 port);
    [[nodiscard]] int openConnections() const;

private:
    friend class HttpConnection;
    void onNewConnection();

    QTcpServer *m_server = nullptr;
    Handler m_handler;
    ErrorHandler m_errorHandler;
    UpgradeHandler m_upgradeHandler;
    qint64 m_maxBodyBytes = 64 * 1024 * 1024;
    int m_idleTimeoutMs = 30000;
};

class HttpConnection : public QObject
{
    Q_OBJECT

public:
    HttpConnection(QTcpSocket *socket, HttpServer *server);
    ~HttpConnection() override;

    void send(HttpResponse response);
    void abort();

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkTrailer, Waiting, Writing, Discarding, Closing };

    void onReadyRead();
    bool holdForUpgrade();
    void parse();
    bool parseHead(const QByteArray &head);
    void dispatch();
    void fail(int status, const QString &reason);
    void pump();
    void finishAnswer();
    void onIdle();

    QTcpSocket *m_socket;
    HttpServer *m_server;
    QByteArray m_buffer;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_bodyRemaining = 0;
    qint64 m_discardRemaining = 0;
    bool m_keepAlive = true;
    bool m_closeAfter = false;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileRemaining = 0;
    qint64 m_cutRemaining = -1;
    // A paced file body: its rate, the bytes written and the clock since the body started.
    qint64 m_rate = 0;
    qint64 m_paced = 0;
    QElapsedTimer m_paceClock;
    bool m_paceWaiting = false;
    QTimer *m_idleTimer = nullptr;
};

} // namespace devserver
