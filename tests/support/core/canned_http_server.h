/*
 * Accepts loopback connections, gathers each request until its head and body are complete, records
 * it and answers with what the handler returns. A test sets a handler or a fixed reply, points its
 * client at origin(), and afterwards reads requests() or count(). Everything runs on the event
 * loop of the owning thread, so the test must keep that loop turning while it waits. Without a
 * handler the answer is a success envelope with null data.
 */
#pragma once

#include "http_request_head.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// A loopback HTTP server for transport tests that hands out exactly the bytes a test asks for:
// any status, Content-Type or body, an answer that never comes, or a dropped connection.
class CannedHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        [[nodiscard]] QUrl url() const { return QUrl::fromEncoded("http://x" + target); }
        // Keeps the percent-encoding as sent: "/a?b=%20" gives "b=%20". A target without '?' gives
        // an empty array.
        [[nodiscard]] QByteArray rawQuery() const
        {
            const qsizetype q = target.indexOf('?');
            return q < 0 ? QByteArray() : target.mid(q + 1);
        }
    };

    // When several fields are set, stall wins over drop, and drop over raw; a non-empty raw makes
    // status, contentType and body irrelevant.
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool stall = false; // read the request, never answer
        bool drop = false; // close the connection without answering
        QByteArray raw; // when set, sent as it is instead of a built answer
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit CannedHttpServer(QObject *parent = nullptr)
        : QObject(parent)
    {
        // Port 0 lets the system pick a free port, so servers in parallel tests don't collide;
        // origin() reports the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    [[nodiscard]] QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Every request answers this.
    void setReply(const Reply &reply)
    {
        m_handler = [reply](const Request &) { return reply; };
    }
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] int count() const { return int(m_requests.size()); }

    static Reply json(const QByteArray &body, int status = 200)
    {
        Reply r;
        r.status = status;
        r.body = body;
        return r;
    }

private:
    void accept(QTcpSocket *socket)
    {
        socket->setParent(this);
        // A request may arrive in several pieces, so each connection keeps its own buffer across
        // readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto head = nivra::test::parseRequestHead(*buffer);
            if (!head)
                return;
            Request req;
            req.method = head->method;
            req.target = head->target;
            req.headers = head->headers;
            const qsizetype length = req.headers.value("content-length").toLongLong();
            // Without a Content-Length the length is 0 and the head alone completes the request.
            // With a head of 80 bytes and a length of 20, nothing happens until 100 bytes are in.
            if (buffer->size() < head->size + length)
                return;
            req.body = buffer->mid(head->size, length);
            buffer->clear();
            // Recorded before the handler runs, so stalled and dropped requests are counted too.
            m_requests.append(req);
            const Reply reply = m_handler ? m_handler(req) : json("{\"status\":\"success\",\"data\":null}");
            if (reply.stall)
                return;
            if (reply.drop) {
                socket->abort();
                return;
            }
            QByteArray out = reply.raw;
            if (out.isEmpty()) {
                out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
                if (!reply.contentType.isEmpty())
                    out += "Content-Type: " + reply.contentType + "\r\n";
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
                out += reply.body;
            }
            socket->write(out);
            // Closes only after the written bytes have gone out, unlike abort() above.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
};
