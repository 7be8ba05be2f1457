// A reel's upload against a loopback sink that reads the request and throws the body away (the
// dev server keeps bodies in memory, which would hide the client's own use): a 200 MB video
// goes out while the client's resident memory stays far below its size, and a sink that stops
// reading or never answers ends the upload by its (shortened) time limits.
#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "api_test_helpers.h"
#include "test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace nivra::test;

namespace {

// Resident memory of this process in bytes (0 where /proc is missing).
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression re(QStringLiteral(R"(VmRSS:\s+(\d+) kB)"));
    const auto m = re.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : 0;
}

// Reads each request's head and as many body bytes as it announces, keeping none of them, then
// answers with `answer`. `read` false: it reads nothing at all; `answer` empty: it never answers.
class SinkServer : public QObject
{
public:
    bool read = true;
    QByteArray answer = R"({"status":"success","message":"","data":{"id":77}})";
    qint64 bodyBytes = 0;
    QByteArray head;

    SinkServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_sockets.append(s);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
            }
        });
    }
    [[nodiscard]] QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void take(QTcpSocket *s)
    {
        if (!read)
            return;
        while (s->bytesAvailable() > 0) {
            if (m_expected < 0) {
                head += s->read(s->bytesAvailable());
                const qsizetype end = head.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                const QByteArray rest = head.mid(end + 4);
                head.truncate(end);
                static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
                m_expected = length.match(QString::fromLatin1(head)).captured(1).toLongLong();
                bodyBytes = rest.size();
            } else {
                bodyBytes += s->skip(s->bytesAvailable());
            }
        }
        if (m_expected >= 0 && bodyBytes >= m_expected && !answer.isEmpty() && !m_answered) {
            m_answered = true;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.size())
                     + "\r\nConnection: close\r\n\r\n" + answer);
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    qint64 m_expected = -1;
    bool m_answered = false;
};

} // namespace

class TestReelUploadStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_video;

    std::unique_ptr<ApiService> api(const SinkServer &sink, ApiService::Timing timing = {})
    {
        ApiService::Options o;
        o.server = ServerConfig(sink.origin(), QStringLiteral("nivra"));
        o.timing = timing;
        auto a = std::make_unique<ApiService>(o);
        a->setToken(QStringLiteral("t"));
        return a;
    }
    QVariantMap fields() const
    {
        return {{QStringLiteral("user_id"), 1}, {QStringLiteral("caption"), QStringLiteral("c")},
                {QStringLiteral("duration"), QStringLiteral("3:20")}, {QStringLiteral("movie_id"), 5},
                {QStringLiteral("is_published"), 1}, {QStringLiteral("video"), m_video}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile f(m_dir.filePath(QStringLiteral("big.mp4")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(200) * 1024 * 1024)); // sparse: no disk or memory spent here
        m_video = f.fileName();
    }

    void bigVideoIsStreamed()
    {
        SinkServer sink;
        auto client = api(sink);
        const qint64 before = residentBytes();
        qint64 peak = before;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { peak = std::max(peak, residentBytes()); });
        sampler.start(20);
        QList<int> progress;
        const auto r = settle(client->saveReel(fields(), [&](int p) { progress.append(p); }), 120000);
        sampler.stop();
        QVERIFY2(r.value, qPrintable(r.apiError + r.otherError));
        QCOMPARE(r.value->id, std::optional<qint64>(77));
        QVERIFY(sink.bodyBytes > qint64(200) * 1024 * 1024);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), 100);
#if !defined(__SANITIZE_ADDRESS__)
        // (AddressSanitizer holds freed blocks back, up to 256 MiB, before it reuses them: there
        // the resident size says nothing about what the upload keeps.)
        if (before > 0)
            QVERIFY2(peak - before < qint64(64) * 1024 * 1024,
                     qPrintable(QStringLiteral("resident memory grew by %1 MiB").arg((peak - before) / (1024 * 1024))));
#endif
    }

    void shortTimeLimits_data()
    {
        QTest::addColumn<bool>("read");
        QTest::newRow("the server stops reading") << false;
        QTest::newRow("the server never answers") << true;
    }
    void shortTimeLimits()
    {
        QFETCH(bool, read);
        SinkServer sink;
        sink.read = read;
        sink.answer.clear();
        ApiService::Timing t;
        t.createReelConnectMs = 2000;
        t.createReelSendMs = 1500;
        t.createReelReceiveMs = 1500;
        auto client = api(sink, t);
        const auto r = settle(client->saveReel(fields()), 60000);
        QVERIFY(r.done);
        QVERIFY(!r.value);
        QVERIFY(!r.apiError.isEmpty());
        if (!read)
            QCOMPARE(r.apiError, QStringLiteral("آپلود طولانی شد - لطفا دوباره تلاش کنید"));
        const QString shown = friendlyError(ApiException(r.apiError).message(), QStringLiteral("آپلود ویدیو"));
        QVERIFY2(!shown.isEmpty(), qPrintable(shown));
    }
};

QTEST_GUILESS_MAIN(TestReelUploadStream)
#include "test_reel_upload_stream.moc"
