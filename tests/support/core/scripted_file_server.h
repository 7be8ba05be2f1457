#pragma once

// A tiny HTTP/1.1 file server on loopback whose misbehaviour a test chooses by path, for the
// download engine's failure paths: "/<mode>/<name>". Connections are kept alive: a complete
// answer leaves its connection open for the next request, and only the modes that need it
// ("drop", "nolength") close theirs. A server that closed after every answer would race the
// network layer, which sends its next request on the connection before it sees the close
// and then sends it again, so a test would see the same request twice.
//   ok           HEAD and GET with proper Range support
//   ignorerange  HEAD claims ranges; GET always answers 200 with the whole file
//   norange      HEAD without range support; GET answers 200
//   nohead       HEAD answers 405; GET as "ok"
//   wrongoffset  a ranged GET answers 206 starting 1000 bytes later than asked
//   wrongtotal   a ranged GET answers 206 with a total 5 bytes too big
//   drop         sends half of what it announced, then closes
//   stall        sends the first holdAt bytes (or half), then sends nothing more
//   hold         sends up to each hold point, waits for release(), and goes on
//   notfound     404;  html: 200 text/html;  small: 200 with a 1000-byte body
//   nolength     200 without Content-Length, the body ends when the connection closes
//   silent       takes the connection and the request, and never answers
//   shortget     HEAD names the whole file; GET answers 200 with the first half only, and
//                a Content-Length that says so

#include "http_request_head.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

class ScriptedFileServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray range;
    };

    explicit ScriptedFileServer(qint64 size, QObject *parent = nullptr)
        : QObject(parent)
    {
        m_blob.resize(size);
        for (qint64 i = 0; i < size; ++i)
            m_blob[i] = char((i * 7 + i / 4096) % 251);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (auto *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QObject::destroyed, this, [this, s] { m_buffers.remove(s); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    ~ScriptedFileServer() override
    {
        // The open connections go with the listening socket, after the members they report to.
        for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>())
            QObject::disconnect(s, nullptr, this, nullptr);
    }

    [[nodiscard]] QString url(const QString &mode, const QString &name = QStringLiteral("film.mp4")) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(m_server.serverPort()).arg(mode, name);
    }
    [[nodiscard]] const QByteArray &blob() const { return m_blob; }
    [[nodiscard]] QList<Request> requests() const { return m_requests; }
    [[nodiscard]] QList<Request> gets() const
    {
        QList<Request> out;
        for (const auto &r : m_requests)
            if (r.method == "GET")
                out << r;
        return out;
    }
    void clearRequests() { m_requests.clear(); }
    // Body offsets (from the start of the file) at which "hold" and "stall" pause.
    void setHoldPoints(QList<qint64> points) { m_holdPoints = std::move(points); }
    // Lets every held answer go on to its next hold point (or to its end).
    void release()
    {
        const QList<Held> held = std::exchange(m_held, {});
        for (const Held &h : held) {
            if (h.socket)
                sendFrom(h.socket, h.pos, h.end, h.holdIndex);
        }
    }
    [[nodiscard]] int heldCount() const { return int(m_held.size()); }

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        qint64 pos;
        qint64 end;
        int holdIndex;
    };

    void onData(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        // Requests come one after the other on a kept-alive connection.
        while (const auto head = nivra::test::parseRequestHead(buf)) {
            buf.remove(0, head->size);
            const Request req{head->method, head->target, head->headers.value("range")};
            m_requests << req;
            if (req.path.split('/').value(1) == "silent") {
                m_stalled << s;
                return;
            }
            answer(s, req);
        }
    }

    enum class Close { No, Yes };
    static QByteArray head(int status, const QList<QPair<QByteArray, QByteArray>> &headers, Close close = Close::No)
    {
        static const QHash<int, QByteArray> reasons{{200, "OK"}, {206, "Partial Content"}, {404, "Not Found"}, {405, "Method Not Allowed"}};
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasons.value(status, "X") + "\r\n";
        for (const auto &[k, v] : headers)
            out += k + ": " + v + "\r\n";
        out += close == Close::Yes ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        return out;
    }

    void answer(QTcpSocket *s, const Request &req)
    {
        const QList<QByteArray> parts = req.path.split('/');
        const QByteArray mode = parts.value(1);
        const qint64 n = m_blob.size();
        const QByteArray total = QByteArray::number(n);
        const QByteArray type = "video/mp4";

        if (mode == "notfound") {
            s->write(head(404, {{"Content-Type", "text/plain"}, {"Content-Length", "9"}}) + (req.method == "GET" ? "not found" : ""));
            return;
        }
        if (mode == "html") {
            const QByteArray body = "<html><body>login</body></html>";
            s->write(head(200, {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Length", QByteArray::number(body.size())}}) + (req.method == "GET" ? body : ""));
            return;
        }
        if (mode == "small") {
            s->write(head(200, {{"Content-Type", type}, {"Content-Length", "1000"}}) + (req.method == "GET" ? m_blob.left(1000) : ""));
            return;
        }
        if (req.method == "HEAD") {
            if (mode == "nohead") {
                s->write(head(405, {{"Content-Length", "0"}}));
            } else if (mode == "norange" || mode == "nolength") {
                s->write(head(200, {{"Content-Type", type}, {"Content-Length", mode == "norange" ? total : "0"}}));
            } else {
                s->write(head(206, {{"Content-Type", type}, {"Accept-Ranges", "bytes"}, {"Content-Range", "bytes 0-0/" + total}, {"Content-Length", "1"}}));
            }
            return;
        }

        qint64 start = 0;
        if (req.range.startsWith("bytes=") && mode != "ignorerange" && mode != "norange" && mode != "nolength")
            start = req.range.mid(6, req.range.indexOf('-') - 6).toLongLong();
        if (mode == "nolength") {
            // The body ends where the connection does.
            s->write(head(200, {{"Content-Type", type}}, Close::Yes));
            s->write(m_blob);
            return closeAfterWrite(s);
        }
        if (mode == "shortget") {
            s->write(head(200, {{"Content-Type", type}, {"Content-Length", QByteArray::number(n / 2)}}));
            return sendFrom(s, 0, n / 2, -1);
        }
        if (start > 0) {
            qint64 from = start;
            QByteArray announcedTotal = total;
            if (mode == "wrongoffset")
                from = std::min(n - 1, start + 1000);
            if (mode == "wrongtotal")
                announcedTotal = QByteArray::number(n + 5);
            s->write(head(206, {{"Content-Type", type}, {"Accept-Ranges", "bytes"},
                                {"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(n - 1) + '/' + announcedTotal},
                                {"Content-Length", QByteArray::number(n - from)}}, closes(mode)));
            return sendBody(s, mode, from, n);
        }
        s->write(head(200, {{"Content-Type", type}, {"Accept-Ranges", "bytes"}, {"Content-Length", total}}, closes(mode)));
        sendBody(s, mode, 0, n);
    }

    void sendBody(QTcpSocket *s, const QByteArray &mode, qint64 from, qint64 end)
    {
        if (mode == "drop") {
            const qint64 half = from + (end - from) / 2;
            s->write(m_blob.mid(from, half - from));
            // The connection ends cleanly, short of what Content-Length announced.
            return closeAfterWrite(s);
        }
        if (mode == "stall") {
            const qint64 upTo = m_holdPoints.isEmpty() ? from + (end - from) / 2 : std::max(from, m_holdPoints.first());
            s->write(m_blob.mid(from, upTo - from));
            m_stalled << s; // kept open, never answered further
            return;
        }
        sendFrom(s, from, end, mode == "hold" ? 0 : -1);
    }

    void sendFrom(QTcpSocket *s, qint64 pos, qint64 end, int holdIndex)
    {
        if (holdIndex >= 0) {
            while (holdIndex < m_holdPoints.size() && m_holdPoints[holdIndex] <= pos)
                ++holdIndex;
            if (holdIndex < m_holdPoints.size()) {
                const qint64 stop = std::min(end, m_holdPoints[holdIndex]);
                s->write(m_blob.mid(pos, stop - pos));
                if (stop < end)
                    m_held.push_back({s, stop, end, holdIndex + 1});
                return;
            }
        }
        s->write(m_blob.mid(pos, end - pos));
    }

    static Close closes(const QByteArray &mode) { return mode == "drop" ? Close::Yes : Close::No; }

    static void closeAfterWrite(QTcpSocket *s)
    {
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_blob;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QList<qint64> m_holdPoints;
    QList<Held> m_held;
    QList<QPointer<QTcpSocket>> m_stalled;
};
