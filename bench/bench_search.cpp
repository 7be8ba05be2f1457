// Search engine figures on the dev server's generated catalogue: the download with its pacing
// and the longest stall of the event loop, building the documents and the index, and the
// typing of about 40 queries keystroke by keystroke (searchSync over the whole catalogue,
// searchFast with 5,000 and with all titles warmed) next to a naive linear scan.
//
//   bench_search [--titles 66000] [--no-download] [--threads N]

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "data/search/smart_search.h"
#include "database.h"
#include "dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QThread>
#include <QTimer>

#include <future>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

// The machine's load when a figure was taken: timings on a shared machine are read beside it.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unknown");
}

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

struct Stats
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double pct(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        const size_t i = std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5));
        return s[i];
    }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The baseline: titles folded once at set-up; the query folded once; a containment scan.
struct NaiveScan
{
    struct Row
    {
        QString title, original, persian;
    };
    std::vector<Row> rows;
    QList<Movie> titles;

    explicit NaiveScan(const QList<Movie> &all)
        : titles(all)
    {
        rows.reserve(size_t(all.size()));
        for (const Movie &m : all)
            rows.push_back({SmartSearch::normalize(m.title), SmartSearch::normalize(m.originalTitle.value_or(QString())),
                            SmartSearch::normalize(m.persianTitle.value_or(QString()))});
    }
    QList<Movie> search(const QString &query) const
    {
        const QString q = SmartSearch::normalize(query);
        QList<Movie> out;
        if (q.isEmpty())
            return out;
        for (size_t i = 0; i < rows.size() && out.size() < 200; ++i) {
            const Row &r = rows[i];
            if (r.title.contains(q) || r.original.contains(q) || r.persian.contains(q))
                out.append(titles.at(qsizetype(i)));
        }
        return out;
    }
};

template<typename Fn>
double timeMs(Fn fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

void printRow(const char *label, const Stats &engine, const Stats &naive)
{
    std::printf("  %-16s p50 %7.3f  p95 %7.3f  max %8.3f ms | naive p50 %7.3f p95 %7.3f max %8.3f | p95 ratio %6.2fx\n", label,
                engine.pct(0.5), engine.pct(0.95), engine.max(), naive.pct(0.5), naive.pct(0.95), naive.max(),
                naive.pct(0.95) > 0 ? engine.pct(0.95) / naive.pct(0.95) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int titles = 66000;
    bool download = true;
    int threads = 4;
    int slowest = 0;
    QStringList profile; // only these queries, typed over and over (for a profiler)
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--titles") && i + 1 < args.size())
            titles = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--no-download"))
            download = false;
        else if (args.at(i) == QLatin1String("--threads") && i + 1 < args.size())
            threads = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--profile") && i + 1 < args.size())
            profile = args.at(++i).split(QLatin1Char('|'));
        else if (args.at(i) == QLatin1String("--slowest") && i + 1 < args.size())
            slowest = args.at(++i).toInt();
    }

    std::printf("Load average at start: %s\n", loadAverage().constData());
    std::printf("Generating a catalogue of %d titles...\n", titles);
    std::fflush(stdout);
    // The dev server answers on a thread of its own, so its work never shows up as a stall of
    // the client's event loop.
    struct Started
    {
        QString origin;
        QString token;
        QList<QJsonObject> rows;
    };
    std::promise<Started> started;
    QEventLoop *serverLoop = nullptr;
    std::mutex loopMutex;
    std::unique_ptr<QThread> serverThread(QThread::create([&] {
        devserver::DevServer::Options so;
        so.titles = titles;
        devserver::DevServer server(so);
        Started info;
        if (server.listen()) {
            info.origin = server.origin();
            info.token = server.signIn(devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword());
            if (!download) {
                for (const QJsonValue &row : server.database().rows(QStringLiteral("SELECT json FROM titles ORDER BY id")))
                    info.rows.append(QJsonDocument::fromJson(row.toObject().value(QStringLiteral("json")).toString().toUtf8()).object());
            }
        }
        QEventLoop loop;
        {
            std::lock_guard<std::mutex> lock(loopMutex);
            serverLoop = &loop;
        }
        const bool ok = !info.origin.isEmpty();
        started.set_value(std::move(info));
        if (ok)
            loop.exec();
        std::lock_guard<std::mutex> lock(loopMutex);
        serverLoop = nullptr;
    }));
    serverThread->start();
    const Started info = started.get_future().get();
    const auto stopServer = [&] {
        {
            std::lock_guard<std::mutex> lock(loopMutex);
            if (serverLoop)
                QMetaObject::invokeMethod(serverLoop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        serverThread->wait();
    };
    if (info.origin.isEmpty()) {
        std::fprintf(stderr, "dev server did not start\n");
        stopServer();
        return 1;
    }
    qputenv("NIVRA_SERVER_ORIGIN", info.origin.toUtf8());
    const ServerConfig config = ServerConfig::fromEnvironment();

    // ---- the download, with the engine's pacing ----
    ApiService::Options ao;
    ao.server = config;
    ApiService api(ao);
    api.setToken(info.token);
    QList<Movie> all;
    if (download) {
        MovieSearchEngine engine(nullptr, config, MovieSearchEngine::sourcesFrom(&api));
        QElapsedTimer wall;
        QElapsedTimer tick;
        qint64 longestGap = 0;
        Stats gaps;
        struct LongGap
        {
            double ms;
            double cpuMs;
            int version; // of the catalogue when it ended
        };
        std::vector<LongGap> longGaps;
        timespec cpuAt{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuAt);
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, tick.nsecsElapsed());
            gaps.add(double(tick.nsecsElapsed()) / 1e6);
            // The CPU time the thread itself spent in the gap: far less than the gap means the
            // thread was waiting for a CPU, not working.
            timespec cpuNow{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuNow);
            const double cpuMs = double(cpuNow.tv_sec - cpuAt.tv_sec) * 1e3 + double(cpuNow.tv_nsec - cpuAt.tv_nsec) / 1e6;
            cpuAt = cpuNow;
            if (tick.nsecsElapsed() >= 16'000'000)
                longGaps.push_back({double(tick.nsecsElapsed()) / 1e6, cpuMs, engine.version()});
            tick.restart();
        });
        wall.start();
        tick.start();
        probe.start();
        QFuture<void> f = engine.ensureCatalog();
        while (!f.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();
        std::printf("\nDownload of %lld titles (pages of 60, 60 ms apart): wall %.1f s, longest event-loop gap %.2f ms (goal < 16 ms),"
                    " longest uninterrupted read-and-index %.2f ms\n",
                    qlonglong(engine.allMovies().size()), double(wall.elapsed()) / 1000.0, double(longestGap) / 1e6,
                    engine.longestSliceMs());
        // One long gap on a shared machine may be the scheduler's; how many there are tells.
        const auto over = std::count_if(gaps.ms.begin(), gaps.ms.end(), [](double v) { return v >= 16.0; });
        std::printf("  event-loop gaps: p50 %.2f  p99 %.2f  p99.9 %.2f  max %.2f ms, %lld of %lld at 16 ms or more\n", gaps.pct(0.5),
                    gaps.pct(0.99), gaps.pct(0.999), gaps.max(), qlonglong(over), qlonglong(gaps.ms.size()));
        for (const LongGap &g : longGaps)
            std::printf("    %.2f ms (%.2f ms of it on this thread's CPU), ending at catalogue version %d\n", g.ms, g.cpuMs, g.version);
        std::printf("  load average after the download: %s\n", loadAverage().constData());
        all = engine.allMovies();
    } else {
        for (const QJsonObject &row : info.rows)
            all.append(Movie::fromJson(row, config));
    }

    // ---- documents and index ----
    const qint64 before = residentKiB();
    MovieSearchEngine full(nullptr, config, {});
    full.setScoringThreads(threads);
    const double buildMs = timeMs([&] { full.warm(all); });
    const qint64 after = residentKiB();
    std::printf("\nDocuments and index of %lld titles: %.0f ms total, %.1f us per title, +%.1f MiB resident\n",
                qlonglong(all.size()), buildMs, buildMs * 1000.0 / double(std::max<qsizetype>(1, all.size())),
                double(after - before) / 1024.0);

    MovieSearchEngine warm5k(nullptr, config, {});
    warm5k.setScoringThreads(threads);
    warm5k.warm(all.mid(0, 5000));
    if (!profile.isEmpty()) {
        QElapsedTimer t;
        t.start();
        int n = 0;
        for (int round = 0; round < 30; ++round) {
            for (const QString &query : std::as_const(profile)) {
                for (qsizetype k = 1; k <= query.size(); ++k, ++n) {
                    (void)full.searchSync(query.left(k), 200);
                    (void)full.searchFast(query.left(k));
                }
            }
        }
        std::printf("profile: %d keystrokes, %.3f ms each (searchSync + searchFast)\n", n, double(t.nsecsElapsed()) / 1e6 / n);
        stopServer();
        return 0;
    }
    NaiveScan naive(all);
    NaiveScan naive5k(all.mid(0, 5000));

    // ---- the typing ----
    QString castName = QStringLiteral("reeves");
    for (const Movie &m : std::as_const(all)) {
        if (!m.cast.isEmpty()) {
            castName = m.cast.first();
            break;
        }
    }
    const QList<std::pair<QString, QStringList>> classes{
        {QStringLiteral("latin"), {"The Batman", "Interstellar", "Silent River", "Golden Harbor", "Mission: Impossible", "Harry Potter"}},
        {QStringLiteral("prefix2"), {"ba", "in", "th", "sp", "ما"}},
        {QStringLiteral("persian"), {"بتمن", "مرد عنکبوتی", "رود خاموش", "جدایی نادر از سیمین", "خانه دوست"}},
        {QStringLiteral("fa-of-latin"), {"اینترستلار", "اسپایدرمن", "ماتریکس", "گلادیاتور"}},
        {QStringLiteral("typo"), {"interstelar", "oppenhiemer", "gladiatr", "terminatr", "breakng bad", "deadpol wolverine"}},
        {QStringLiteral("synonym"), {"spider man", "lotr", "avengers", "بازی مرکب"}},
        {QStringLiteral("roman"), {"rocky 2", "rocky iv", "saw x", "frozen 2"}},
        {QStringLiteral("cast"), {castName}},
        {QStringLiteral("year"), {"1999", "2021"}},
        {QStringLiteral("nothing"), {"qzxv wplk", "ژژژژ"}},
        {QStringLiteral("single"), {"a", "ب"}},
    };

    // searchSync reads the whole catalogue the same way whether titles came in through the
    // download or through warm().
    MovieSearchEngine &downloaded = full;

    QMap<QString, Stats> sync, fast5k, fastAll, naiveAll, naiveSmall;
    Stats syncAll, fast5kAll, fastAllAll, naiveAllAll, naiveSmallAll;
    // The slowest keystrokes of each search: query, milliseconds, titles found.
    struct Slow
    {
        double ms;
        QString query;
        qsizetype found;
    };
    std::vector<Slow> slowSync, slowFast;
    int keystrokes = 0;
    for (int round = 0; round < 3; ++round) {
        for (const auto &[cls, queries] : classes) {
            for (const QString &query : queries) {
                for (qsizetype n = 1; n <= query.size(); ++n) {
                    const QString q = query.left(n);
                    if (q.trimmed().isEmpty())
                        continue;
                    ++keystrokes;
                    // Alternate the order so neither side always runs with warmer caches.
                    const bool naiveFirst = (keystrokes + round) % 2 == 0;
                    double tn = 0, ts = 0;
                    if (naiveFirst)
                        tn = timeMs([&] { (void)naive.search(q); });
                    qsizetype foundSync = 0, foundFast = 0;
                    ts = timeMs([&] { foundSync = downloaded.searchSync(q, 200).size(); });
                    if (!naiveFirst)
                        tn = timeMs([&] { (void)naive.search(q); });
                    const double tf5 = timeMs([&] { (void)warm5k.searchFast(q); });
                    const double tfa = timeMs([&] { foundFast = full.searchFast(q).size(); });
                    slowSync.push_back({ts, q, foundSync});
                    slowFast.push_back({tfa, q, foundFast});
                    const double tn5 = timeMs([&] { (void)naive5k.search(q); });
                    sync[cls].add(ts);
                    syncAll.add(ts);
                    naiveAll[cls].add(tn);
                    naiveAllAll.add(tn);
                    fast5k[cls].add(tf5);
                    fast5kAll.add(tf5);
                    fastAll[cls].add(tfa);
                    fastAllAll.add(tfa);
                    naiveSmall[cls].add(tn5);
                    naiveSmallAll.add(tn5);
                }
            }
        }
    }

    std::printf("\nTyping %d keystrokes (3 rounds, %lld queries) over %lld titles, %d scoring threads\n", keystrokes / 3,
                qlonglong(std::accumulate(classes.begin(), classes.end(), qsizetype(0),
                                          [](qsizetype s, const auto &c) { return s + c.second.size(); })),
                qlonglong(all.size()), full.scoringThreads());
    std::printf("\nsearchSync(q, 200) over the whole catalogue vs naive scan of all titles (goal p95 < 8 ms):\n");
    for (const auto &[cls, queries] : classes)
        printRow(qPrintable(cls), sync[cls], naiveAll[cls]);
    printRow("overall", syncAll, naiveAllAll);
    std::printf("\nsearchFast(q), 5,000 titles warmed vs naive scan of 5,000:\n");
    for (const auto &[cls, queries] : classes)
        printRow(qPrintable(cls), fast5k[cls], naiveSmall[cls]);
    printRow("overall", fast5kAll, naiveSmallAll);
    std::printf("\nsearchFast(q), all %lld titles warmed vs naive scan of all:\n", qlonglong(all.size()));
    for (const auto &[cls, queries] : classes)
        printRow(qPrintable(cls), fastAll[cls], naiveAll[cls]);
    printRow("overall", fastAllAll, naiveAllAll);
    const auto printSlowest = [slowest](const char *label, std::vector<Slow> &list) {
        if (slowest <= 0)
            return;
        std::sort(list.begin(), list.end(), [](const Slow &a, const Slow &b) { return a.ms > b.ms; });
        std::printf("\nSlowest keystrokes of %s:\n", label);
        for (size_t i = 0; i < std::min(list.size(), size_t(slowest)); ++i)
            std::printf("  %8.3f ms  %3lld found  \"%s\"\n", list[i].ms, qlonglong(list[i].found), qPrintable(list[i].query));
    };
    printSlowest("searchSync", slowSync);
    printSlowest("searchFast over all", slowFast);
    std::printf("\nLoad average at the end: %s\n", loadAverage().constData());
    stopServer();
    return 0;
}
