// Floods the dev server's real-time endpoint (a separate process, over loopback): many
// WebSocket connections, a few at a time, each sending one huge frame straight after the
// upgrade, written by hand over a bare TCP socket (masked, as a client must) so that no client
// library refuses to send it. Meanwhile another thread asks /health every 50 ms and reads the
// server's resident memory. Prints the memory at the start, its peak and at the end, and the
// median and longest /health answer times, each against its goal.
//
//   bench_realtime [connections, default 100] [frame MiB, default 32] [at a time, default 4]
//                  [--server <nivra-devserver>]   (another build of the server, e.g. an older one)
//
// The resident memory is read from /proc/<pid>/status, so it is measured on Linux only.

#include "bench_devserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double kMemoryGoalMiB = 10.0;
constexpr double kHealthGoalMs = 100.0;

// The server's resident memory in KiB, or -1 where it cannot be read.
qint64 residentKiB(qint64 pid)
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// One masked text frame of `size` bytes.
QByteArray hugeFrame(qint64 size)
{
    QByteArray frame;
    frame.append(char(0x81));
    frame.append(char(0x80 | 127));
    char length[8];
    qToBigEndian<quint64>(quint64(size), length);
    frame.append(length, 8);
    const char key[4] = {'\x37', '\xa1', '\x5c', '\x0e'};
    frame.append(key, 4);
    QByteArray payload(size, 'x');
    for (qint64 i = 0; i < size; ++i)
        payload[i] = char(payload[i] ^ key[i % 4]);
    return frame + payload;
}

// On its own thread, so the flood's writes on the main thread never delay an answer's timing:
// GET /health every 50 ms (one at a time) and the server's memory with each.
class Watcher : public QObject
{
public:
    Watcher(QString origin, qint64 pid)
        : m_url(origin + QStringLiteral("/health"))
        , m_pid(pid)
    {
    }
    void start()
    {
        m_nam = new QNetworkAccessManager(this);
        m_timer = new QTimer(this);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer->start(50);
    }
    // Read after the thread has ended.
    std::vector<double> answersMs;
    int failures = 0;
    double longestInFlightMs = 0; // a request still waiting when the watch ended
    qint64 peakKiB = -1;
    qint64 lastKiB = -1;
    // Ends the watch on its own thread; what it measured stays readable.
    void finish()
    {
        m_finished = true;
        if (m_inFlight)
            longestInFlightMs = double(m_clock.nsecsElapsed()) / 1e6;
        delete m_timer;
        delete m_nam;
    }

private:
    void tick()
    {
        const qint64 rss = residentKiB(m_pid);
        lastKiB = rss;
        peakKiB = std::max(peakKiB, rss);
        if (m_inFlight)
            return;
        m_inFlight = true;
        m_clock.start();
        QNetworkRequest request(m_url);
        request.setTransferTimeout(60000);
        QNetworkReply *reply = m_nam->get(request);
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
            if (m_finished)
                return;
            answersMs.push_back(double(m_clock.nsecsElapsed()) / 1e6);
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failures;
            reply->deleteLater();
            m_inFlight = false;
        });
    }

    QUrl m_url;
    qint64 m_pid;
    QNetworkAccessManager *m_nam = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    bool m_inFlight = false;
    bool m_finished = false;
};

// One flooding client: the upgrade, then the frame; done when the server has closed it (or
// after 60 s without that).
class FloodClient : public QObject
{
public:
    FloodClient(quint16 port, const QByteArray &frame, std::function<void(FloodClient *)> done)
        : m_frame(frame)
        , m_done(std::move(done))
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        QObject::connect(&m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState)
                finish();
        });
        QTimer::singleShot(60000, this, [this] {
            timedOut = true;
            m_socket.abort();
            finish();
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.write("GET /centrifugo/connection/websocket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                       "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }
    ~FloodClient() override
    {
        m_socket.disconnect(this);
        m_socket.abort();
    }
    bool upgraded = false;
    bool timedOut = false;
    int closeCode = 0;

private:
    void onReadyRead()
    {
        m_in += m_socket.readAll();
        if (!upgraded) {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            upgraded = m_in.startsWith("HTTP/1.1 101");
            m_in.remove(0, end + 4);
            if (upgraded)
                m_socket.write(m_frame);
        }
        // The server's answer is a close frame: 0x88, its length, the code.
        if (closeCode == 0 && m_in.size() >= 4 && uchar(m_in[0]) == 0x88)
            closeCode = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(m_in.constData() + 2));
    }
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        QTimer::singleShot(0, this, [this] { m_done(this); });
    }

    QTcpSocket m_socket;
    QByteArray m_frame;
    QByteArray m_in;
    std::function<void(FloodClient *)> m_done;
    bool m_finished = false;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString program = QStringLiteral(NIVRA_DEVSERVER_EXE);
    if (const qsizetype at = args.indexOf(QStringLiteral("--server")); at >= 0 && at + 1 < args.size()) {
        program = args.at(at + 1);
        args.remove(at, 2);
    }
    const int connections = std::max(1, args.value(0, QStringLiteral("100")).toInt());
    const qint64 frameMiB = std::max(1, args.value(1, QStringLiteral("32")).toInt());
    const int atATime = std::max(1, args.value(2, QStringLiteral("4")).toInt());

    QProcess server;
    const QString origin = startBenchDevServer(server, {}, program);
    if (origin.isEmpty())
        return 1;
    const quint16 port = QUrl(origin).port();
    const qint64 pid = server.processId();
    const QByteArray frame = hugeFrame(frameMiB * 1024 * 1024);

    // The server at rest first: its start-up work done and its memory settled.
    QThread watchThread;
    auto *watcher = new Watcher(origin, pid);
    watcher->moveToThread(&watchThread);
    watchThread.start();
    {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const qint64 startKiB = residentKiB(pid);
    QMetaObject::invokeMethod(watcher, [watcher] { watcher->start(); });

    std::printf("flooding %s: %d connections, one %lld MiB frame each, %d at a time\n", qPrintable(origin), connections, frameMiB, atATime);
    std::fflush(stdout);
    int started = 0;
    int finished = 0;
    int upgraded = 0;
    int with1009 = 0;
    int timedOut = 0;
    QEventLoop loop;
    QElapsedTimer wall;
    wall.start();
    std::function<void()> startOne;
    startOne = [&] {
        ++started;
        new FloodClient(port, frame, [&](FloodClient *c) {
            ++finished;
            upgraded += c->upgraded ? 1 : 0;
            with1009 += c->closeCode == 1009 ? 1 : 0;
            timedOut += c->timedOut ? 1 : 0;
            c->deleteLater();
            if (started < connections)
                startOne();
            else if (finished == connections)
                loop.quit();
        });
    };
    for (int i = 0; i < std::min(atATime, connections); ++i)
        startOne();
    loop.exec();
    const qint64 floodMs = wall.elapsed();

    // A second of quiet after the last connection, then the end figure.
    {
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const qint64 endKiB = residentKiB(pid);
    QMetaObject::invokeMethod(watcher, [watcher] { watcher->finish(); }, Qt::BlockingQueuedConnection);
    watchThread.quit();
    watchThread.wait();
    const qint64 peakKiB = std::max({watcher->peakKiB, startKiB, endKiB});
    const std::vector<double> answers = watcher->answersMs;
    const double worst = std::max(answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()), watcher->longestInFlightMs);

    std::printf("connections: %d done in %.1f s; upgraded %d, closed with 1009 seen %d, not closed by the server within 60 s %d\n",
                finished, double(floodMs) / 1000.0, upgraded, with1009, timedOut);
    bool pass = true;
    if (startKiB < 0) {
        std::printf("server memory: not measured on this system (/proc/<pid>/status)\n");
    } else {
        const double growth = mib(std::max(peakKiB, endKiB) - startKiB);
        const bool ok = growth <= kMemoryGoalMiB;
        pass = pass && ok;
        std::printf("server memory (VmRSS): start %.1f MiB, peak %.1f MiB, end %.1f MiB; peak - start %+.1f MiB, end - start %+.1f MiB "
                    "[goal: within %.0f MiB: %s]\n",
                    mib(startKiB), mib(peakKiB), mib(endKiB), mib(peakKiB - startKiB), mib(endKiB - startKiB), kMemoryGoalMiB, ok ? "met" : "MISSED");
    }
    const bool healthOk = !answers.empty() && worst <= kHealthGoalMs && watcher->failures == 0;
    pass = pass && healthOk;
    std::printf("/health: %zu answers (%d not 200), median %.1f ms, p99 %.1f ms, max %.1f ms [goal: every answer within %.0f ms: %s]\n",
                answers.size(), watcher->failures, percentile(answers, 0.5), percentile(answers, 0.99), worst, kHealthGoalMs,
                healthOk ? "met" : "MISSED");
    std::printf("result: %s\n", pass ? "both goals met" : "a goal MISSED");
    delete watcher;
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
