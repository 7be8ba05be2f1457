/*
 * Serves one WebSocket over a TCP socket: it answers the upgrade request, then cuts the incoming
 * byte stream into frames and the frames into messages. Arriving bytes collect in one buffer,
 * where the parser alternates between reading a header and gathering that frame's payload, and a
 * finished frame is answered, kept as a fragment or signalled as a message. Protocol errors, the
 * client's close frame and the owner's close all end in the same closing step, which leaves the
 * open state and so stops both parsing and sending. The loss of the socket is signalled
 * separately, once, when it reaches the unconnected state.
 */
#include "websocket.h"

#include "http.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <utility>

namespace devserver {
// The threshold is warnings, so the debug line written for a refused frame shows only when this
// category is turned up.
Q_LOGGING_CATEGORY(lcWebSocket, "nivra.devserver.websocket", QtWarningMsg)
} // namespace devserver

namespace devserver {

namespace {

// How far the socket reads ahead of the parser. The parser takes everything it is given at
// once, so this only bounds what one read holds; the rest waits in the kernel.
constexpr qint64 kReadAhead = 64 * 1024;
// After a close frame, how long the other end has to take it and go before the socket is dropped.
constexpr int kLingerMs = 5000;
// The HTTP layer hands on heads of at most 64 KiB.
constexpr qint64 kMaxHeadPeek = 64 * 1024 + 4;

constexpr quint8 kContinuation = 0x0;
constexpr quint8 kText = 0x1;
constexpr quint8 kBinary = 0x2;
constexpr quint8 kClose = 0x8;
constexpr quint8 kPing = 0x9;
constexpr quint8 kPong = 0xA;

// Opcodes 0x8 to 0xF have this bit, so the reserved 0xB to 0xF count as control too; startFrame
// refuses those by name.
bool isControl(quint8 opcode)
{
    return (opcode & 0x8) != 0;
}

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        uchar low = 0x80, high = 0xbf; // the range of the first continuation byte
        if (c >= 0xc2 && c <= 0xdf) {
            follow = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            follow = 2;
            // After 0xE0 a second byte below 0xA0 would be an overlong form of something under
            // U+0800; after 0xED one above 0x9F would be a surrogate, U+D800 to U+DFFF.
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            follow = 3;
            // The same for four bytes: 0xF0 needs at least 0x90 to reach U+10000, and 0xF4 at most
            // 0x8F to stay within U+10FFFF.
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        // The count left includes the lead byte. A lead of 0xE2 with one byte behind it gives 2 <=
        // 2, a character cut off at the end, and the reads below never pass the buffer.
        if (n - i <= follow)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= follow; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// Close codes a client may send (RFC 6455 7.4, and the ranges for libraries and applications).
bool isSendableCloseCode(int code)
{
    // The gap from 1004 to 1006 is deliberate: 1005 and 1006 stand for "no code" and "connection
    // lost" and may not travel in a frame.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Matches one entry of a comma-separated header, so "keep-alive, Upgrade" holds the token
// "upgrade".
bool hasToken(const QByteArray &headerValue, const QByteArray &token)
{
    for (const QByteArray &part : headerValue.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &extraHeaders = {})
{
    const QByteArray body = reason + '\n';
    socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 426 ? " Upgrade Required" : " Bad Request") + "\r\n" + extraHeaders
                  + "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    // No connection object takes a refused socket, so it has to delete itself. disconnectFromHost
    // lets the pending answer go out first; if the other end never finishes, the timer aborts the
    // socket, which also leads to the deletion. The timer has the socket as its context and so
    // does not outlive it.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] { socket->abort(); });
    socket->disconnectFromHost();
}

} // namespace

WebSocketConnection *WebSocketConnection::accept(const HttpRequest &head, QTcpSocket *socket, qint64 maxMessageBytes, QObject *parent)
{
    // The HTTP layer only peeked at the head: take it off the stream, so that what follows is frames.
    const qsizetype end = socket->peek(kMaxHeadPeek).indexOf("\r\n\r\n");
    // Runs before the checks, for refused requests as well. The 4 covers the blank line that ends
    // the head, so the next unread byte is the first byte of a frame.
    if (end >= 0)
        socket->skip(end + 4);
    const QByteArray key = head.header("Sec-WebSocket-Key").trimmed();
    const auto decodedKey = QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors);
    if (end < 0 || !hasToken(head.header("Connection"), "upgrade") || !decodedKey || decodedKey.decoded.size() != 16) {
        refuse(socket, 400, "not a WebSocket upgrade");
        return nullptr;
    }
    if (head.header("Sec-WebSocket-Version").trimmed() != "13") {
        refuse(socket, 426, "WebSocket version 13 only", "Sec-WebSocket-Version: 13\r\n");
        return nullptr;
    }
    // The digest is taken over the key's base64 text, not the 16 decoded bytes, joined to the
    // fixed GUID of RFC 6455; the client compares the result with its own. Decoding above serves
    // only to check the key's form.
    const QByteArray acceptKey = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nServer: nivra-devserver\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + acceptKey + "\r\n\r\n");
    return new WebSocketConnection(socket, maxMessageBytes, parent);
}

WebSocketConnection::WebSocketConnection(QTcpSocket *socket, qint64 maxMessageBytes, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_maxMessageBytes(maxMessageBytes)
    , m_lingerTimer(new QTimer(this))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kReadAhead);
    m_lingerTimer->setSingleShot(true);
    connect(m_lingerTimer, &QTimer::timeout, this, [this] { m_socket->abort(); });
    connect(m_socket, &QTcpSocket::readyRead, this, &WebSocketConnection::onReadyRead);
    // A lost socket may be reported by this signal, by errorOccurred or by both; onSocketGone lets
    // only the first through.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onSocketGone();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onSocketGone();
    });
    // Frames sent right behind the upgrade request are already waiting.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &WebSocketConnection::onReadyRead);
}

WebSocketConnection::~WebSocketConnection()
{
    // Cut the signals first: abort changes the socket's state, which would otherwise call
    // onSocketGone and emit disconnected() from an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void WebSocketConnection::sendText(const QByteArray &text)
{
    if (m_state == State::Open)
        writeFrame(kText, text);
}

void WebSocketConnection::close(int code, const QString &reason)
{
    // The first close wins; a later call, or one after the client's own close, sends nothing.
    if (m_state != State::Open)
        return;
    QByteArray payload(2, '\0');
    qToBigEndian<quint16>(quint16(code), payload.data());
    // A control frame holds 125 bytes: the code and 123 of the reason, cut between characters.
    QByteArray text = reason.toUtf8();
    if (text.size() > 123) {
        // Steps back while the first byte to be dropped is a continuation byte. With a three-byte
        // character at bytes 122 to 124, the cut moves from 123 to 122 and the whole character
        // goes.
        qsizetype cut = 123;
        while (cut > 0 && (uchar(text[cut]) & 0xc0) == 0x80)
            --cut;
        text.truncate(cut);
    }
    endWith(payload + text);
}

void WebSocketConnection::abort()
{
    m_socket->abort();
}

// The shared end of close() and of the client's close frame. Leaving the open state stops the
// parse loop, and m_at must return to 0 with the emptied buffer because onReadyRead no longer
// trims it. The timer starts before the disconnect, so that onSocketGone can stop it even if the
// socket goes at once.
void WebSocketConnection::endWith(const QByteArray &closePayload)
{
    writeFrame(kClose, closePayload);
    m_state = State::Closing;
    m_in.clear();
    m_in.squeeze();
    m_at = 0;
    m_message.clear();
    m_message.squeeze();
    m_lingerTimer->start(kLingerMs);
    m_socket->disconnectFromHost();
}

void WebSocketConnection::onSocketGone()
{
    if (m_goneSignalled)
        return;
    m_goneSignalled = true;
    m_state = State::Closed;
    m_lingerTimer->stop();
    Q_EMIT disconnected();
}

void WebSocketConnection::onReadyRead()
{
    if (m_state != State::Open) {
        m_socket->readAll(); // after the close frame, whatever still comes is dropped
        return;
    }
    m_in.append(m_socket->readAll());
    parse();
    if (m_state == State::Open) {
        // The parser only moves m_at forward; the consumed bytes are removed here in one go,
        // leaving at most an incomplete header.
        m_in.remove(0, m_at);
        m_at = 0;
    }
}

void WebSocketConnection::parse()
{
    while (m_state == State::Open) {
        if (m_phase == Phase::Header) {
            if (!startFrame())
                return;
            continue;
        }
        const qsizetype take = qsizetype(qMin<quint64>(m_remaining, quint64(m_in.size() - m_at)));
        // A frame with an empty payload has nothing to take but is complete, so it must go on to
        // finishFrame.
        if (take == 0 && m_remaining > 0)
            return;
        // Control frames may arrive between the fragments of a message, so their payload has its
        // own buffer and the half-built message stays untouched.
        QByteArray &target = isControl(m_opcode) ? m_control : m_message;
        const qsizetype start = target.size();
        target.append(m_in.constData() + m_at, take);
        char *bytes = target.data() + start;
        // m_maskAt carries the place in the mask over from one read to the next: if 6 bytes of a
        // payload came before, the next byte uses mask byte 6 % 4 = 2.
        for (qsizetype i = 0; i < take; ++i)
            bytes[i] = char(bytes[i] ^ m_mask[(m_maskAt + quint64(i)) % 4]);
        m_maskAt += quint64(take);
        m_remaining -= quint64(take);
        m_at += take;
        if (m_remaining > 0)
            return;
        m_phase = Phase::Header;
        finishFrame();
    }
}

// Reads a frame's header once it is all there; false while it is not, or when it was refused.
bool WebSocketConnection::startFrame()
{
    // Nothing is consumed until the header is whole and accepted; a short one is read again from
    // the same place when more bytes arrive. The first two bytes are judged without waiting for
    // the rest.
    const qsizetype available = m_in.size() - m_at;
    if (available < 2)
        return false;
    const auto *h = reinterpret_cast<const uchar *>(m_in.constData() + m_at);
    const bool fin = (h[0] & 0x80) != 0;
    const quint8 opcode = h[0] & 0x0f;
    const quint8 shortLength = h[1] & 0x7f;
    if ((h[0] & 0x70) != 0) {
        fail(1002, QStringLiteral("reserved bits set"));
        return false;
    }
    if ((h[1] & 0x80) == 0) {
        fail(1002, QStringLiteral("client frames must be masked"));
        return false;
    }
    if (isControl(opcode)) {
        if (opcode != kClose && opcode != kPing && opcode != kPong) {
            fail(1002, QStringLiteral("reserved opcode"));
            return false;
        }
        if (!fin || shortLength > 125) {
            fail(1002, QStringLiteral("control frames are whole and short"));
            return false;
        }
    } else {
        if (opcode != kContinuation && opcode != kText && opcode != kBinary) {
            fail(1002, QStringLiteral("reserved opcode"));
            return false;
        }
        if (opcode == kContinuation && !m_inMessage) {
            fail(1002, QStringLiteral("continuation without a message"));
            return false;
        }
        if (opcode != kContinuation && m_inMessage) {
            fail(1002, QStringLiteral("new message inside a fragmented one"));
            return false;
        }
    }
    // The 4 is the mask, which every accepted frame carries, so a header takes 6, 8 or 14 bytes.
    const int lengthBytes = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
    const qsizetype headerSize = 2 + lengthBytes + 4;
    if (available < headerSize)
        return false;
    quint64 length = shortLength;
    if (shortLength == 126) {
        length = qFromBigEndian<quint16>(h + 2);
        if (length < 126) {
            fail(1002, QStringLiteral("length not in its shortest form"));
            return false;
        }
    } else if (shortLength == 127) {
        length = qFromBigEndian<quint64>(h + 2);
        if ((length >> 63) != 0 || length <= 0xffff) {
            fail(1002, QStringLiteral("bad 64-bit length"));
            return false;
        }
    }
    // The cap holds for the message so far plus what this header announces, before any of
    // its payload is kept.
    if (!isControl(opcode) && (length > quint64(m_maxMessageBytes) || quint64(m_message.size()) + length > quint64(m_maxMessageBytes))) {
        fail(1009, QStringLiteral("message too big"));
        return false;
    }
    std::memcpy(m_mask, h + 2 + lengthBytes, 4);
    m_at += headerSize;
    m_opcode = opcode;
    m_fin = fin;
    m_remaining = length;
    m_maskAt = 0;
    // A control frame leaves the message state alone, and a continuation keeps the opcode and
    // bytes gathered so far.
    if (isControl(opcode)) {
        m_control.clear();
    } else if (opcode != kContinuation) {
        m_inMessage = true;
        m_messageOpcode = opcode;
        m_message.clear();
    }
    m_phase = Phase::Payload;
    return true;
}

void WebSocketConnection::finishFrame()
{
    switch (m_opcode) {
    case kClose: {
        if (m_control.size() == 1) {
            fail(1002, QStringLiteral("close frame of one byte"));
            return;
        }
        // An empty close frame is legal and skips these checks; the answer below is then empty
        // too.
        if (m_control.size() >= 2) {
            const int code = qFromBigEndian<quint16>(m_control.constData());
            if (!isSendableCloseCode(code)) {
                fail(1002, QStringLiteral("bad close code"));
                return;
            }
            if (!isUtf8(m_control.mid(2))) {
                fail(1007, QStringLiteral("close reason is not UTF-8"));
                return;
            }
        }
        endWith(m_control.left(2)); // the client's code back, as the protocol asks
        return;
    }
    case kPing:
        writeFrame(kPong, m_control);
        return;
    case kPong:
        return;
    default:
        break;
    }
    if (!m_fin)
        return; // more fragments to come
    m_inMessage = false;
    // Taken out before the signal, so the member is already empty for the next message while
    // receivers handle this one.
    const QByteArray message = std::exchange(m_message, QByteArray());
    // The opcode of the first fragment decides, since the last may be a continuation. UTF-8 is
    // checked on the joined text because a character may be split between fragments.
    if (m_messageOpcode == kText) {
        if (!isUtf8(message)) {
            fail(1007, QStringLiteral("text is not UTF-8"));
            return;
        }
        Q_EMIT textReceived(message);
    } else {
        Q_EMIT binaryReceived();
    }
}

void WebSocketConnection::fail(int code, const QString &reason)
{
    qCDebug(lcWebSocket) << "closing a connection:" << code << reason;
    close(code, reason);
}

// Writes one whole, unmasked frame, as a server must, with the length in its shortest form: 300
// bytes give 126, then 0x01 0x2C. The state is not checked here; callers do that. The 10 reserved
// bytes are the longest header, 2 + 8.
void WebSocketConnection::writeFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 10);
    frame.append(char(0x80 | opcode));
    const auto size = quint64(payload.size());
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xffff) {
        frame.append(char(126));
        char b[2];
        qToBigEndian<quint16>(quint16(size), b);
        frame.append(b, 2);
    } else {
        frame.append(char(127));
        char b[8];
        qToBigEndian<quint64>(size, b);
        frame.append(b, 8);
    }
    frame.append(payload);
    m_socket->write(frame);
}

} // namespace devserver
