// Downloads one large file from the dev server (a separate process, over loopback) twice:
// with `curl -o` and with the download engine, and prints the engine's throughput as a ratio
// of curl's, with the longest gap of a 1 ms timer on the engine's event loop meanwhile.

#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = mib * 1024 * 1024;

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
    }

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(NIVRA_DEVSERVER_EXE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--media"), media, QStringLiteral("--titles"), QStringLiteral("12")});
    QString origin;
    QElapsedTimer wait;
    wait.start();
    static const QRegularExpression re(QStringLiteral("listening on (http://\\S+)"));
    QByteArray out;
    while (origin.isEmpty() && wait.elapsed() < 30000 && server.waitForReadyRead(30000)) {
        out += server.readAll();
        if (const auto m = re.match(QString::fromUtf8(out)); m.hasMatch())
            origin = m.captured(1);
    }
    if (origin.isEmpty()) {
        std::fprintf(stderr, "dev server did not start: %s\n", out.constData());
        return 1;
    }
    const QString url = origin + QStringLiteral("/media/big.mp4");

    // Warm the page cache so neither run pays for the first read of the source file.
    sha256(media + QStringLiteral("/big.mp4"));

    QElapsedTimer t;
    t.start();
    const int curlExit = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), dir.filePath(QStringLiteral("curl.mp4")), url});
    const double curlSec = t.nsecsElapsed() / 1e9;
    if (curlExit != 0) {
        std::fprintf(stderr, "curl failed (%d)\n", curlExit);
        return 1;
    }
    QFile::remove(dir.filePath(QStringLiteral("curl.mp4")));

    Preferences prefs;
    prefs.setString(QLatin1String(DownloadDatabase::kDownloadDirKey), dir.filePath(QStringLiteral("films")));
    DownloadDatabase db(dir.filePath(QStringLiteral("docs")), dir.filePath(QStringLiteral("support")), &prefs);
    DownloadManager manager(&db, Clock::system());
    QCoro::waitFor(manager.init());

    qint64 maxGapMs = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxGapMs = std::max(maxGapMs, gap.restart());
    });

    // The same timer on an idle loop first: the machine's own noise floor.
    gap.start();
    ticker.start();
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    ticker.stop();
    const qint64 idleGapMs = maxGapMs;
    maxGapMs = 0;

    const auto key = DownloadKey::title(1);
    t.restart();
    gap.start();
    ticker.start();
    const StartResult started = QCoro::waitFor(manager.startDownload(url, 1, QString(), QStringLiteral("1080p"), 0, QStringLiteral("bench")));
    QString status;
    QEventLoop loop;
    QObject::connect(&manager, &DownloadManager::changed, &loop, [&] {
        status = db.getDownload(key).value_or(QVariantMap{}).value(QStringLiteral("status")).toString();
        if (status != QLatin1String("downloading"))
            loop.quit();
    });
    if (started == StartResult::Started)
        loop.exec();
    const double engineSec = t.nsecsElapsed() / 1e9;
    ticker.stop();

    const QString path = db.getDownload(key).value_or(QVariantMap{}).value(QStringLiteral("file_path")).toString();
    const bool exact = status == QLatin1String("completed") && sha256(path) == sha256(media + QStringLiteral("/big.mp4"));
    server.kill();
    server.waitForFinished();

    const double mb = double(size) / (1024.0 * 1024.0);
    std::printf("file: %.0f MiB over loopback\n", mb);
    std::printf("curl -o : %7.2f s  %8.1f MiB/s\n", curlSec, mb / curlSec);
    std::printf("engine  : %7.2f s  %8.1f MiB/s  (%s)\n", engineSec, mb / engineSec, exact ? "byte-exact" : "NOT byte-exact");
    std::printf("ratio engine/curl: %.2f (target >= 0.80)\n", curlSec / engineSec);
    std::printf("longest event-loop gap during the download: %lld ms (target <= 16); idle loop: %lld ms\n",
                static_cast<long long>(maxGapMs), static_cast<long long>(idleGapMs));
    return exact ? 0 : 2;
}
