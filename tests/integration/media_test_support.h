/*
 * Gives media tests a generated clip on disk and a loopback HTTP server to play it from. The path
 * from makeTestClip goes into a ClipServer, the server's url() goes to the client under test, and
 * requests() then shows what that client asked for, in order of arrival. The clip's folder and
 * temporary name come from QCoreApplication, so the application object must exist first. The
 * server works from socket signals, so it answers only while its thread's event loop runs.
 */
#pragma once

#include "../support/core/http_request_head.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace nivra::test {

// Makes a small test clip (colour bars with a moving counter, and a tone) with ffmpeg, once
// per build folder (tests running side by side share it). Returns its path, empty when
// ffmpeg failed.
inline QString makeTestClip(int seconds = 5, const QString &size = QStringLiteral("320x180"))
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/media-clips");
    QDir().mkpath(dir);
    const QString out = dir + QStringLiteral("/clip-%1s-%2.mp4").arg(seconds).arg(size);
    if (QFile::exists(out))
        return out;
    // ffmpeg writes under a name of this process's own, so a half-written clip never stands at the
    // final path, where the check above would take it for a finished one. The name still ends in
    // .mp4 because ffmpeg picks the container from it.
    const QString part = out + QStringLiteral(".%1.part.mp4").arg(QCoreApplication::applicationPid());
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=duration=%1:size=%2:rate=25").arg(seconds).arg(size),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-shortest"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                  QStringLiteral("+faststart"), part});
    // waitForFinished is also false when ffmpeg could not be started or runs past 60 seconds.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        QFile::remove(part);
        return {};
    }
    // Another test may have made it meanwhile; either copy is the same clip.
    if (!QFile::rename(part, out))
        QFile::remove(part);
    return QFile::exists(out) ? out : QString();
}

// Serves one file over HTTP on loopback, with byte ranges, and keeps the header fields of
// every request it got (names in lower case).
class ClipServer : public QObject
{
public:
    explicit ClipServer(QString file)
        : m_file(std::move(file))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
        // Port 0 lets the system pick a free port, so several servers can run side by side; url()
        // reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString url(const QString &path = QStringLiteral("/media/clip.mp4")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    [[nodiscard]] QList<QHash<QByteArray, QByteArray>> requests() const { return m_requests; }

private:
    void onRead(QTcpSocket *s)
    {
        // A request head may arrive in several pieces, so bytes gather per socket until
        // parseRequestHead finds a whole one.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const auto head = parseRequestHead(buf);
        if (!head)
            return;
        buf.clear();
        QHash<QByteArray, QByteArray> headers = head->headers;
        // No header field name can hold a colon, so this key cannot clash with a real one.
        headers.insert(":request", head->requestLine);
        m_requests.append(headers);

        QFile f(m_file);
        f.open(QIODevice::ReadOnly);
        const QByteArray data = f.readAll();
        qint64 from = 0;
        const QByteArray range = headers.value("range");
        if (range.startsWith("bytes=")) {
            // Only the start is read: "bytes=100-" gives 100, and a file of 1000 bytes is then
            // answered with 900 bytes as "bytes 100-999/1000".
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        }
        QByteArray answer;
        if (from >= data.size() && from > 0) {
            answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(data.size())
                + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            const QByteArray body = data.mid(from);
            answer = (range.isEmpty() ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 206 Partial Content\r\n"))
                + "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(body.size())
                + (range.isEmpty() ? QByteArray() : "\r\nContent-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(data.size() - 1) + "/" + QByteArray::number(data.size()))
                + "\r\nConnection: close\r\n\r\n" + body;
        }
        s->write(answer);
        // Closes only after the pending bytes are written, so the answer queued above still goes
        // out whole.
        s->disconnectFromHost();
    }

    QString m_file;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QHash<QByteArray, QByteArray>> m_requests;
};

} // namespace nivra::test
