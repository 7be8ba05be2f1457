// Downloads one large file from the dev server (a separate process, over loopback) with
// `curl -o` and with the download engine, five times each in alternating order, and prints
// the median and spread of each side, the engine's throughput as a ratio of curl's (of the
// medians), and the longest gap of a 1 ms timer on the engine's event loop meanwhile.
//
// One sample per side swings widely: right after a large write the page cache is full of
// dirty pages, and whichever side runs first pays for writing them back. So the source file
// is on disk before the first sample, every sample's output is deleted and synced away
// before the next, and the order alternates.

#include "bench_devserver.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <ctime>
#include <unistd.h>
#endif

namespace {

QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Waits until what was written is on disk, so no sample pays for an earlier one's writes.
void settle()
{
#ifdef Q_OS_UNIX
    ::sync();
#endif
}

struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};

double threadCpuMs()
{
#ifdef Q_OS_UNIX
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
#else
    return 0;
#endif
}
double gapCpuStartMs = 0;

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unknown");
}

Spread spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = mib * 1024 * 1024;
    std::printf("load average at start: %s\n", loadAverage().constData());

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    {
        // Random-looking content in 1 MiB blocks, so nothing compresses or dedupes.
        QFile f(media + QStringLiteral("/big.mp4"));
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 done = 0; done < size; done += block.size()) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((done / block.size() * 31 + i * 131 + (i >> 7)) & 0xff);
            f.write(block);
        }
        f.flush();
#ifdef Q_OS_UNIX
        ::fsync(f.handle());
#endif
    }
    settle();

    QProcess server;
    const QString origin =
        startBenchDevServer(server, {QStringLiteral("--media"), media, QStringLiteral("--titles"), QStringLiteral("12")});
    if (origin.isEmpty())
        return 1;
    const QString url = origin + QStringLiteral("/media/big.mp4");

    // Warms the page cache too, so no run pays for the first read of the source file.
    const QByteArray sourceHash = sha256(media + QStringLiteral("/big.mp4"));

    Preferences prefs;
    prefs.setString(QLatin1String(DownloadDatabase::kDownloadDirKey), dir.filePath(QStringLiteral("films")));
    DownloadDatabase db(dir.filePath(QStringLiteral("docs")), dir.filePath(QStringLiteral("support")), &prefs);
    DownloadManager manager(&db, Clock::system());
    QCoro::waitFor(manager.init());

    // The gap monitor: a 1 ms timer on the engine's (the UI's) event loop. Each gap also
    // records the CPU time the thread itself spent in it: far less than the gap means the
    // thread was waiting for a CPU (a loaded machine), not working.
    qint64 maxGapMs = 0;
    double maxGapCpuMs = 0;
    int longGaps = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        const qint64 ms = gap.restart();
        if (ms >= 16)
            ++longGaps;
        if (ms > maxGapMs) {
            maxGapMs = ms;
            maxGapCpuMs = cpu - gapCpuStartMs;
        }
        gapCpuStartMs = cpu;
    });
    const auto startGaps = [&] {
        gap.start();
        gapCpuStartMs = threadCpuMs();
        ticker.start();
    };

    // The same timer on an idle loop first: the machine's own noise floor.
    startGaps();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    ticker.stop();
    const qint64 idleGapMs = maxGapMs;
    maxGapMs = 0;
    maxGapCpuMs = 0;
    longGaps = 0;

    QElapsedTimer t;

    auto runCurl = [&]() -> double {
        const QString target = dir.filePath(QStringLiteral("curl.mp4"));
        t.start();
        const int curlExit = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), target, url});
        const double sec = t.nsecsElapsed() / 1e9;
        QFile::remove(target);
        settle();
        return curlExit == 0 ? sec : -1;
    };

    bool exact = true;
    auto runEngine = [&](qint64 id) -> double {
        const auto key = DownloadKey::title(id);
        t.start();
        startGaps();
        const StartResult started = QCoro::waitFor(manager.startDownload(url, id, QString(), QStringLiteral("1080p"), 0, QStringLiteral("bench")));
        QString status;
        QEventLoop loop;
        const auto conn = QObject::connect(&manager, &DownloadManager::changed, &loop, [&] {
            status = db.getDownload(key).value_or(QVariantMap{}).value(QStringLiteral("status")).toString();
            if (status != QLatin1String("downloading"))
                loop.quit();
        });
        if (started == StartResult::Started)
            loop.exec();
        const double sec = t.nsecsElapsed() / 1e9;
        ticker.stop();
        QObject::disconnect(conn);
        const QString path = db.getDownload(key).value_or(QVariantMap{}).value(QStringLiteral("file_path")).toString();
        exact = exact && status == QLatin1String("completed") && sha256(path) == sourceHash;
        QFile::remove(path);
        db.deleteDownload(key);
        settle();
        return sec;
    };

    constexpr int kRuns = 5;
    std::vector<double> curlSecs;
    std::vector<double> engineSecs;
    for (int run = 0; run < kRuns; ++run) {
        // Each side goes first in every other run.
        const bool curlFirst = run % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == curlFirst) {
                const double sec = runCurl();
                if (sec < 0) {
                    std::fprintf(stderr, "curl failed\n");
                    return 1;
                }
                curlSecs.push_back(sec);
            } else {
                engineSecs.push_back(runEngine(run + 1));
            }
        }
        std::printf("run %d (%s first): curl %.2f s, engine %.2f s\n", run + 1, curlFirst ? "curl" : "engine",
                    curlSecs.back(), engineSecs.back());
        std::fflush(stdout);
    }
    server.kill();
    server.waitForFinished();

    const double mb = double(size) / (1024.0 * 1024.0);
    const Spread curl = spreadOf(curlSecs);
    const Spread engine = spreadOf(engineSecs);
    std::printf("file: %.0f MiB over loopback, %d runs per side, alternating order\n", mb, kRuns);
    std::printf("curl -o : median %6.2f s (%.2f..%.2f)  %8.1f MiB/s (%.1f..%.1f)\n", curl.median, curl.min, curl.max,
                mb / curl.median, mb / curl.max, mb / curl.min);
    std::printf("engine  : median %6.2f s (%.2f..%.2f)  %8.1f MiB/s (%.1f..%.1f)  (%s)\n", engine.median, engine.min,
                engine.max, mb / engine.median, mb / engine.max, mb / engine.min, exact ? "byte-exact" : "NOT byte-exact");
    std::printf("ratio engine/curl of the medians: %.2f (target >= 1.00)\n", curl.median / engine.median);
    std::printf("longest event-loop gap during the downloads: %lld ms (%.1f ms of it on the loop's CPU; target < 16),"
                " %d gaps of 16 ms or more; idle loop: %lld ms\n",
                static_cast<long long>(maxGapMs), maxGapCpuMs, longGaps, static_cast<long long>(idleGapMs));
    std::printf("load average: %s\n", loadAverage().constData());
    return exact ? 0 : 2;
}
