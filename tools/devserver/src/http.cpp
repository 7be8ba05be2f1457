/*
 * Serves HTTP/1.x over Qt sockets: it turns the bytes of each connection into requests, hands them
 * to a handler and writes the answers back. Each accepted socket gets its own HttpConnection,
 * whose state machine reads head and body from one buffer and then waits. The handler answers
 * through a Responder, now or later, and at most one answer gets through. Small bodies are written
 * at once, files in chunks as the socket drains, and after that the connection either starts on
 * the next buffered request or closes. Everything runs on signals and zero-delay timers of the
 * event loop, so the order in which the state is set before a call matters throughout.
 */
#include "http.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace devserver {
// The threshold is warning, so the qCDebug lines below stay silent unless the category is switched
// on through Qt's logging rules.
Q_LOGGING_CATEGORY(lcHttp, "nivra.devserver.http", QtWarningMsg)
} // namespace devserver

namespace devserver {

namespace {

// Counts the head without its closing blank line: a head of exactly 65536 bytes is still accepted.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qint64 kFileChunk = 256 * 1024;
// pump() queues no further chunk once this much is unsent, so a large file is never held in memory
// whole. The check comes before a chunk is added, so the queue can pass the mark by up to one
// kFileChunk.
constexpr qint64 kSocketHighWater = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // An unlisted status still needs some text here, because send() always writes a phrase after
    // the number.
    default: return "Status";
    }
}

// A method is a token (RFC 9110): letters, digits and a few marks, nothing else.
bool isMethod(const QByteArray &method)
{
    static const QByteArray marks = "!#$%&'*+-.^_`|~";
    if (method.isEmpty())
        return false;
    // Lower-case letters pass too; parseHead() turns the method into upper case afterwards.
    for (const char ch : method) {
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum && !marks.contains(ch))
            return false;
    }
    return true;
}

// A target holds no control bytes (spaces already split the line); bytes above 0x7f pass, as
// some clients send UTF-8 paths unencoded.
bool isTarget(const QByteArray &target)
{
    if (target.isEmpty())
        return false;
    for (const char ch : target) {
        const auto c = uchar(ch);
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

// "HTTP/1.<digit>": this server speaks HTTP/1.x only, and the name is case-sensitive.
bool isVersion(const QByteArray &version)
{
    // The size is tested first, so version[7] is always within the array.
    return version.size() == 8 && version.startsWith("HTTP/1.") && version[7] >= '0' && version[7] <= '9';
}

// The plus signs are replaced before the percent-decoding, so that an encoded plus survives:
// "a+b%2Bc" becomes "a b+c". In the other order both would end up as spaces.
QString decodeComponent(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

// Keeps the order and the duplicates of the fields. Each pair is split at its first "=" only and
// empty pairs are skipped: "a=1&&b&c=x=y" gives a with "1", b with a null string and c with "x=y".
ParamList decodeForm(const QByteArray &encoded)
{
    ParamList out;
    if (encoded.isEmpty())
        return out;
    const QList<QByteArray> pairs = encoded.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(pair), QString()});
        else
            out.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return out;
}

// Names compare without regard to case and the first match wins. A missing header and one sent
// empty both come back empty; hasHeader() tells them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Unlike header names, query names are case-sensitive. Of repeated names the first value is
// returned; the others can be read from `query` itself.
QString HttpRequest::queryValue(const QString &name) const
{
    for (const auto &p : query) {
        if (p.first == name)
            return p.second;
    }
    return {};
}

bool HttpRequest::hasQuery(const QString &name) const
{
    for (const auto &p : query) {
        if (p.first == name)
            return true;
    }
    return false;
}

// Overwrites the first header of that name in place, whatever its case, so calling it again does
// not add a second line.
void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    return text(status, body, "application/json; charset=utf-8");
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    // An empty content type leaves the header out altogether.
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    return r;
}

// ---------------------------------------------------------------------------------------------

Responder::Responder(HttpConnection *connection)
    : m_state(std::make_shared<State>())
{
    // Copies of a Responder share this state, so an answer through one copy uses up all the
    // others.
    m_state->connection = connection;
}

void Responder::send(HttpResponse response) const
{
    if (!m_state || m_state->answered)
        return;
    // Marked before the connection is called, so a nested call cannot answer twice. It is also
    // marked when the connection is gone; the answer is then dropped.
    m_state->answered = true;
    if (m_state->connection)
        m_state->connection->send(std::move(response));
}

// Uses up the single answer just as send() does: whichever of the two comes first wins, and later
// calls do nothing.
void Responder::abort() const
{
    if (!m_state || m_state->answered)
        return;
    m_state->answered = true;
    if (m_state->connection)
        m_state->connection->abort();
}

bool Responder::isConnected() const
{
    return m_state && !m_state->connection.isNull();
}

// ---------------------------------------------------------------------------------------------

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

// With port 0 the system picks a free port, so the port really bound is returned rather than the
// one asked for.
quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server->listen(address, port))
        return 0;
    return m_server->serverPort();
}

// Counts the HttpConnection children. A closed connection still counts until its deleteLater() has
// run, so a caller has to let the event loop turn before the number drops.
int HttpServer::openConnections() const
{
    return int(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size());
}

void HttpServer::onNewConnection()
{
    // Drains every pending socket in one go. The connection makes itself a child of this server
    // and deletes itself when its socket closes, so no pointer is kept here.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        new HttpConnection(socket, this);
}

// ---------------------------------------------------------------------------------------------

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer *server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server)
{
    // The socket starts out as a child of the QTcpServer; taking it over ties its lifetime to this
    // connection.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pump);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A client that hangs up is the normal end of a connection and is not worth a log line.
        if (error != QAbstractSocket::RemoteHostClosedError)
            qCDebug(lcHttp) << "socket error" << m_socket->errorString();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &HttpConnection::onIdle);
    m_idleTimer->start(m_server->m_idleTimeoutMs);
    // Bytes that arrived before the signals were connected may cause no further readyRead, so the
    // first read is started by hand. The zero timer lets the constructor finish first.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::onReadyRead);
}

// The single-shot timer is restarted by each read and by finishAnswer(). If it fires during an
// answer it is not restarted here; the end of the answer does that. While an oversized body is
// being discarded, silence does close the connection.
void HttpConnection::onIdle()
{
    // An answer still being produced or written keeps the connection whatever the client does.
    if (m_state == State::Waiting || m_state == State::Writing || m_state == State::Closing)
        return;
    qCDebug(lcHttp) << "closing an idle connection";
    m_state = State::Closing;
    m_socket->disconnectFromHost();
}

HttpConnection::~HttpConnection()
{
    // The socket is a child and is destroyed after this body has run. Its closing signals must not
    // reach a half-destroyed connection. The pointer is null once an upgrade handler has taken the
    // socket.
    if (m_socket)
        m_socket->disconnect(this);
}

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    // Peeking only makes sense while nothing has been taken from the socket: bytes already in
    // m_buffer cannot be handed on with it. An upgrade request that was read in behind an earlier
    // request is therefore parsed as plain HTTP.
    if (m_state == State::Head && m_buffer.isEmpty() && m_server->m_upgradeHandler && holdForUpgrade())
        return;
    m_buffer.append(m_socket->readAll());
    m_idleTimer->start(m_server->m_idleTimeoutMs);
    parse();
}

// With an upgrade handler the head of each request is only peeked at until it is complete, so
// that a WebSocket upgrade can be handed on with its head unread. True while the socket is held
// (the head is incomplete, or it was handed on).
bool HttpConnection::holdForUpgrade()
{
    // The four extra bytes leave room for the blank line after a head of the largest allowed size.
    const QByteArray peeked = m_socket->peek(kMaxHeadBytes + 4);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0) {
        if (peeked.size() > kMaxHeadBytes)
            return false; // too large: the normal path refuses it
        m_idleTimer->start(m_server->m_idleTimeoutMs);
        return true;
    }
    const QByteArray head = peeked.left(end);
    // A cheap text search that spares ordinary requests a second parse. It can also match inside
    // another header's value, so the parsed Upgrade header decides below.
    if (!head.toLower().contains("upgrade: websocket"))
        return false;
    if (!parseHead(head) || m_request.header("Upgrade").toLower() != "websocket") {
        // Nothing has been read from the socket yet, so parse() will go through the same head
        // again and needs a fresh request.
        m_request = HttpRequest{};
        return false;
    }
    // The connection lets go of the socket completely before the handler runs: no signals, no
    // parent, no pointer, no idle timer. A handler that returns true is then its sole holder, and
    // this object can be deleted without closing it.
    const HttpRequest request = m_request;
    m_request = HttpRequest{};
    m_socket->disconnect(this);
    m_socket->setParent(nullptr);
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    m_idleTimer->stop();
    if (!m_server->m_upgradeHandler(request, socket)) {
        // Nobody takes it: give the socket back and answer as plain HTTP.
        m_socket = socket;
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::pump);
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Reads directly instead of going through onReadyRead(), which would offer the same head
        // to the handler again. The result is still true, because the bytes are already dealt with
        // and the caller must not read on.
        m_buffer.append(m_socket->readAll());
        parse();
        return true;
    }
    deleteLater();
    return true;
}

// Runs the state machine over m_buffer until it lacks bytes or a request is complete. A state that
// lacks bytes returns without losing anything, so this can be called after each read, however the
// data is cut up.
void HttpConnection::parse()
{
    for (;;) {
        switch (m_state) {
        case State::Head: {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            // The cap holds however the head arrives: in pieces or in one read.
            if ((end < 0 && m_buffer.size() > kMaxHeadBytes) || end > kMaxHeadBytes) {
                fail(431, QStringLiteral("request head too large"));
                return;
            }
            if (end < 0)
                return;
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            if (head.trimmed().isEmpty())
                continue; // stray line breaks between requests
            if (!parseHead(head)) {
                fail(400, QStringLiteral("malformed request head"));
                return;
            }
            const QByteArray te = m_request.header("Transfer-Encoding").toLower();
            const QByteArray cl = m_request.header("Content-Length").trimmed();
            // Chunked encoding takes precedence: a Content-Length sent with it is ignored.
            if (te.contains("chunked")) {
                m_state = State::ChunkSize;
            } else if (!cl.isEmpty()) {
                bool ok = false;
                const qint64 length = cl.toLongLong(&ok);
                if (!ok || length < 0) {
                    fail(400, QStringLiteral("bad Content-Length"));
                    return;
                }
                if (length > m_server->m_maxBodyBytes) {
                    // Counts the whole body, including any part already in the buffer. After the
                    // 413 is written, that many bytes are read and thrown away, since closing with
                    // unread data can reset the connection before the client has seen the answer.
                    m_discardRemaining = length;
                    fail(413, QStringLiteral("request body too large"));
                    return;
                }
                m_bodyRemaining = length;
                m_state = State::Body;
            } else {
                // A request with neither header has no body; it passes through the Body state with
                // nothing to read and is dispatched on the next turn of the loop.
                m_bodyRemaining = 0;
                m_state = State::Body;
            }
            // Comes after the length checks, so a client is not invited to send a body that was
            // just refused.
            if (m_state != State::Body || m_bodyRemaining > 0) {
                if (m_request.header("Expect").toLower() == "100-continue")
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        case State::Body: {
            // Takes only what belongs to this body. With 10 bytes missing and 14 in the buffer, 10
            // are moved and 4 stay as the start of the next request.
            const qint64 take = qMin<qint64>(m_bodyRemaining, m_buffer.size());
            if (take > 0) {
                m_request.body.append(m_buffer.constData(), take);
                m_buffer.remove(0, take);
                m_bodyRemaining -= take;
            }
            if (m_bodyRemaining > 0)
                return;
            dispatch();
            return;
        }
        case State::ChunkSize: {
            const qsizetype eol = m_buffer.indexOf("\r\n");
            if (eol < 0) {
                // Limits how much may pile up while the end of the size line is missing.
                if (m_buffer.size() > 1024)
                    fail(400, QStringLiteral("bad chunk size"));
                return;
            }
            QByteArray line = m_buffer.left(eol);
            m_buffer.remove(0, eol + 2);
            // Chunk extensions are cut off and the rest is read as hexadecimal: "1A;name=x" means
            // 26 bytes.
            const qsizetype semi = line.indexOf(';');
            if (semi >= 0)
                line.truncate(semi);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(400, QStringLiteral("bad chunk size"));
                return;
            }
            if (size == 0) {
                m_state = State::ChunkTrailer;
            } else {
                // Compared without adding: a size near 2^63 would overflow the sum.
                if (size > m_server->m_maxBodyBytes - m_request.body.size()) {
                    m_closeAfter = true;
                    fail(413, QStringLiteral("request body too large"));
                    return;
                }
                m_bodyRemaining = size;
                m_state = State::ChunkData;
            }
            break;
        }
        case State::ChunkData: {
            // Waits for the whole chunk and the two bytes of its line end, so both can be removed
            // in one step.
            if (m_buffer.size() < m_bodyRemaining + 2)
                return;
            m_request.body.append(m_buffer.constData(), m_bodyRemaining);
            m_buffer.remove(0, m_bodyRemaining + 2);
            m_bodyRemaining = 0;
            m_state = State::ChunkSize;
            break;
        }
        case State::ChunkTrailer: {
            const qsizetype eol = m_buffer.indexOf("\r\n");
            if (eol < 0)
                return;
            // Trailer lines are dropped unread; the empty line ends the request.
            const bool last = eol == 0;
            m_buffer.remove(0, eol + 2);
            if (last) {
                dispatch();
                return;
            }
            break;
        }
        // Entered from finishAnswer() after a refused body. Each read lowers the count, and at
        // zero the connection closes.
        case State::Discarding: {
            const qint64 take = qMin<qint64>(m_discardRemaining, m_buffer.size());
            m_buffer.remove(0, take);
            m_discardRemaining -= take;
            if (m_discardRemaining <= 0) {
                m_state = State::Closing;
                m_socket->disconnectFromHost();
            }
            return;
        }
        case State::Waiting:
        case State::Writing:
            return; // one request at a time; the rest waits in the buffer
        case State::Closing:
            m_buffer.clear();
            return;
        }
    }
}

// Fills m_request and m_keepAlive from a head without its final blank line. Lines are split at the
// line feed and trimmed, which removes the carriage return. False means the head is malformed;
// m_request may then be half filled.
bool HttpConnection::parseHead(const QByteArray &head)
{
    m_request = HttpRequest{};
    m_request.peer = m_socket->peerAddress();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // A line of other bytes is a malformed request (400), not a request for a method this
    // server does not offer (405).
    if (first.size() != 3 || !isMethod(first[0]) || !isTarget(first[1]) || !isVersion(first[2]))
        return false;
    m_request.method = first[0].toUpper();
    m_request.target = first[1];
    const bool http10 = first[2] == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon as well as one with an empty name.
        if (colon <= 0)
            return false;
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray connection = m_request.header("Connection").toLower();
    // HTTP/1.0 closes unless keep-alive is asked for; later versions stay open unless close is
    // asked for.
    m_keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");

    QByteArray target = m_request.target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const QUrl url = QUrl::fromEncoded(target);
        target = url.path(QUrl::FullyEncoded).toUtf8();
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    }
    // Split before decoding, so that an encoded question mark stays in the path: "/a%3Fb?c=1"
    // gives the path "/a?b" and the query "c=1".
    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    m_request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    m_request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    m_request.query = decodeForm(m_request.rawQuery);
    // Targets without a leading slash, such as "*", are refused as malformed.
    return !m_request.path.isEmpty() && m_request.path.startsWith(QLatin1Char('/'));
}

void HttpConnection::dispatch()
{
    // Set before the handler runs, because it may answer at once and send() ignores an answer in
    // any other state.
    m_state = State::Waiting;
    if (m_server->m_handler)
        m_server->m_handler(m_request, Responder(this));
    else
        send(HttpResponse::text(404, "no handler\n", "text/plain"));
}

// The error handler may shape the answer, but status and closing are forced here: after a broken
// or refused request the start of the next one in the stream is not known. The state becomes
// Waiting so that send() accepts the answer.
void HttpConnection::fail(int status, const QString &reason)
{
    HttpResponse response = m_server->m_errorHandler
        ? m_server->m_errorHandler(status, reason)
        : HttpResponse::text(status, reason.toUtf8() + '\n', "text/plain; charset=utf-8");
    response.status = status;
    response.close = true;
    m_keepAlive = false;
    m_state = State::Waiting;
    send(std::move(response));
}

void HttpConnection::send(HttpResponse response)
{
    // Drops an answer that comes when none is awaited or after the client has gone.
    if (m_state != State::Waiting || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Once set, the flag stays set, so a close decided earlier is not undone by this answer.
    m_closeAfter = m_closeAfter || response.close || !m_keepAlive;
    const bool isFile = !response.filePath.isEmpty();
    const qint64 length = isFile ? response.fileLength : response.body.size();

    // The file is opened before any byte of the head is written, so a failure can still become a
    // proper 500. The state is still Waiting, which lets the nested send() through, and the new
    // response has no file path, so it cannot fail this way again.
    if (isFile && !response.headOnly) {
        m_file = std::make_unique<QFile>(response.filePath);
        if (!m_file->open(QIODevice::ReadOnly) || !m_file->seek(response.fileOffset)) {
            m_file.reset();
            response = HttpResponse::text(500, "cannot read file\n", "text/plain");
            m_closeAfter = true;
            send(std::move(response));
            return;
        }
        m_fileRemaining = length;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto &h : response.headers) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) == 0)
            hasLength = true;
        // Whether the connection stays open is decided here, so a Connection header in the
        // response is left out and written once below.
        if (h.first.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        head += h.first + ": " + h.second + "\r\n";
    }
    // The announced length is that of the full body, even when the answer is cut short or only the
    // head is sent.
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";

    m_cutRemaining = response.cutAfter;
    m_socket->write(head);
    if (response.headOnly) {
        m_file.reset();
        finishAnswer();
        return;
    }
    if (!isFile) {
        QByteArray body = response.body;
        // A cut answer promises more than it delivers: with a body of 100 bytes and a cut at 40,
        // the head says 100, 40 bytes follow and the connection closes. A cut at or beyond the
        // size has no effect.
        if (m_cutRemaining >= 0 && m_cutRemaining < body.size()) {
            m_socket->write(body.left(m_cutRemaining));
            m_state = State::Closing;
            m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(body);
        finishAnswer();
        return;
    }
    m_rate = response.bytesPerSecond;
    m_paced = 0;
    m_paceClock.start();
    m_state = State::Writing;
    pump();
}

// Called by send(), by bytesWritten whenever the socket has drained a little, and by the pacing
// timer. The state check makes the calls outside a file answer harmless.
void HttpConnection::pump()
{
    if (m_state != State::Writing || !m_file)
        return;
    while (m_fileRemaining > 0 && m_socket->bytesToWrite() < kSocketHighWater) {
        qint64 want = qMin(kFileChunk, m_fileRemaining);
        if (m_rate > 0) {
            // Paced: no more than the rate allows by now; come back when more is allowed.
            const qint64 allowed = m_rate * m_paceClock.elapsed() / 1000 - m_paced;
            if (allowed <= 0) {
                // bytesWritten can bring pump() here repeatedly; the flag keeps it to one pending
                // timer.
                if (!m_paceWaiting) {
                    m_paceWaiting = true;
                    QTimer::singleShot(20, this, [this] {
                        m_paceWaiting = false;
                        pump();
                    });
                }
                break;
            }
            want = qMin(want, allowed);
        }
        if (m_cutRemaining >= 0)
            want = qMin(want, m_cutRemaining);
        if (want <= 0)
            break;
        const QByteArray chunk = m_file->read(want);
        if (chunk.isEmpty()) {
            // The file shrank under us: the promised length cannot be kept.
            m_file.reset();
            m_state = State::Closing;
            m_socket->abort();
            return;
        }
        m_socket->write(chunk);
        m_fileRemaining -= chunk.size();
        m_paced += chunk.size();
        if (m_cutRemaining >= 0)
            m_cutRemaining -= chunk.size();
    }
    // The cut was reached before the end of the file, so the connection closes with the promised
    // length unmet.
    if (m_cutRemaining == 0 && m_fileRemaining > 0) {
        m_file.reset();
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        return;
    }
    // Also holds at once for an empty file, for which the loop above never runs.
    if (m_fileRemaining <= 0) {
        m_file.reset();
        finishAnswer();
    }
}

// Runs when the answer is queued, not yet sent. disconnectFromHost() still writes out what is
// queued before it closes.
void HttpConnection::finishAnswer()
{
    if (m_closeAfter) {
        if (m_discardRemaining > 0) {
            m_state = State::Discarding;
            QTimer::singleShot(0, this, &HttpConnection::parse);
        } else {
            m_state = State::Closing;
            m_socket->disconnectFromHost();
        }
        return;
    }
    m_state = State::Head;
    m_request = HttpRequest{};
    m_idleTimer->start(m_server->m_idleTimeoutMs);
    // Requests that arrived during the answer are already in the buffer and cause no new
    // readyRead. The zero timer starts them from the event loop instead of nesting parse() inside
    // the handler's call.
    if (!m_buffer.isEmpty())
        QTimer::singleShot(0, this, &HttpConnection::parse);
}

void HttpConnection::abort()
{
    // The state changes first, so that signals raised by the abort find nothing left to do. Unlike
    // disconnectFromHost(), abort() on the socket discards unsent data.
    m_state = State::Closing;
    m_file.reset();
    m_socket->abort();
}

} // namespace devserver
