// Search engine figures on the dev server's generated catalogue: the download with its pacing
// and the longest stall of the event loop, building the documents and the index, and the
// typing of about 40 queries keystroke by keystroke (searchSync over the whole catalogue,
// searchFast with 5,000 and with all titles warmed) next to a naive scan of every title on as
// many threads as the engine scores with. Each query is parsed afresh on both sides, and the
// typing is repeated in several samples (alternating which side goes first) whose median and
// spread are printed.
//
//   bench_search [--titles 66000] [--no-download] [--download-only] [--threads N] [--trace-turns MS]
//
// --trace-turns prints every turn of the download whose thread CPU reached MS, with the
// CLOCK_MONOTONIC time it ended, to find it in `perf record -k CLOCK_MONOTONIC -g`.

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "data/search/scoring_pool.h"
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

#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <algorithm>
#include <array>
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

// The baseline: titles folded once at set-up; the query folded on every call; a containment
// scan of every title (no early stop), on as many threads as the engine scores with.
struct NaiveScan
{
    struct Row
    {
        QString title, original, persian;
    };
    std::vector<Row> rows;
    QList<Movie> titles;
    // The engine's own kind of scoring threads, as many as it scores on.
    mutable ScoringPool pool;

    NaiveScan(const QList<Movie> &all, int threads)
        : titles(all)
        , pool(threads - 1)
    {
        rows.reserve(size_t(all.size()));
        for (const Movie &m : all)
            rows.push_back({SmartSearch::normalize(m.title), SmartSearch::normalize(m.originalTitle.value_or(QString())),
                            SmartSearch::normalize(m.persianTitle.value_or(QString()))});
    }
    // Reads every title; answers the first 200 that match, in catalogue order.
    QList<Movie> search(const QString &query) const
    {
        const QString q = SmartSearch::normalize(query);
        QList<Movie> out;
        if (q.isEmpty())
            return out;
        const int parts = (pool.helpers() + 1) * 4;
        const size_t chunk = (rows.size() + size_t(parts) - 1) / size_t(parts);
        std::vector<std::vector<int>> found;
        found.resize(size_t(parts));
        pool.run(parts, [&](int part) {
            const size_t from = std::min(rows.size(), size_t(part) * chunk);
            const size_t to = std::min(rows.size(), from + chunk);
            for (size_t i = from; i < to; ++i) {
                const Row &r = rows[i];
                if (r.title.contains(q) || r.original.contains(q) || r.persian.contains(q))
                    found[size_t(part)].push_back(int(i));
            }
        });
        // The first 200 in catalogue order, as many as the engine hands back at most.
        for (const std::vector<int> &part : found) {
            for (const int i : part) {
                if (out.size() == 200)
                    return out;
                out.append(titles.at(i));
            }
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int titles = 66000;
    bool download = true;
    bool downloadOnly = false; // ends after the download (for a profiler)
    int threads = 4;
    int slowest = 0;
    double traceTurnsMs = 0; // 0: none
    QStringList profile; // only these queries, typed over and over (for a profiler)
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--titles") && i + 1 < args.size())
            titles = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--no-download"))
            download = false;
        else if (args.at(i) == QLatin1String("--download-only"))
            downloadOnly = true;
        else if (args.at(i) == QLatin1String("--threads") && i + 1 < args.size())
            threads = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--profile") && i + 1 < args.size())
            profile = args.at(++i).split(QLatin1Char('|'));
        else if (args.at(i) == QLatin1String("--slowest") && i + 1 < args.size())
            slowest = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--trace-turns") && i + 1 < args.size())
            traceTurnsMs = args.at(++i).toDouble();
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
        // The thread's own work between two turns, which a loaded machine does not lengthen
        // the way it lengthens the gaps themselves.
        double longestCpuMs = 0;
        int cpuOver = 0;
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
            longestCpuMs = std::max(longestCpuMs, cpuMs);
            cpuOver += cpuMs >= 16.0 ? 1 : 0;
            if (traceTurnsMs > 0 && cpuMs >= traceTurnsMs) {
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                std::printf("  turn of %.2f ms thread CPU ended at %ld.%09ld (monotonic), catalogue version %d\n", cpuMs,
                            long(mono.tv_sec), long(mono.tv_nsec), engine.version());
            }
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
        std::printf("  this thread's own CPU between two turns: longest %.2f ms, %d turns of 16 ms or more\n", longestCpuMs, cpuOver);
        std::printf("  load average after the download: %s\n", loadAverage().constData());
        all = engine.allMovies();
        if (downloadOnly) {
            stopServer();
            return 0;
        }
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

    {
        // The catalogue handed over a page at a time, as the download does: the longest page.
        // Thread CPU time, so a page that waited for a CPU on a loaded machine does not count.
        const auto cpuMs = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        };
        MovieSearchEngine paged(nullptr, config, {});
        std::vector<std::pair<double, qsizetype>> pageMs;
        for (qsizetype i = 0; i < all.size(); i += 60) {
            const double from = cpuMs();
            paged.warm(all.mid(i, 60));
            pageMs.emplace_back(cpuMs() - from, i / 60);
        }
        std::sort(pageMs.begin(), pageMs.end(), std::greater<>());
        std::printf("Warmed page by page (60 titles, documents built on this thread): %lld pages of 16 ms CPU or more; longest:",
                    qlonglong(std::count_if(pageMs.begin(), pageMs.end(), [](const auto &v) { return v.first >= 16.0; })));
        for (size_t i = 0; i < std::min<size_t>(5, pageMs.size()); ++i)
            std::printf(" %.2f ms (page %lld)", pageMs[i].first, qlonglong(pageMs[i].second));
        std::printf("\n");
    }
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
    // searchFast gets engines of its own: one engine keeps the query it parsed last, and
    // searchFast right after searchSync of the same text would skip the parse.
    MovieSearchEngine fastAllEngine(nullptr, config, {});
    fastAllEngine.setScoringThreads(threads);
    fastAllEngine.warm(all);
    NaiveScan naive(all, full.scoringThreads());
    NaiveScan naive5k(all.mid(0, 5000), full.scoringThreads());
    // Every timed call parses its query afresh: the engine's last query is first set to
    // another text, outside the timing.
    const Movie primer = all.isEmpty() ? Movie{} : all.first();
    const auto cold = [&primer](MovieSearchEngine &engine) { (void)engine.scoreMovie(primer, QStringLiteral("\u2063prime")); };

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

    // One sample types every query once, keystroke by keystroke, through each search and its
    // naive scan; which of the two runs first alternates by keystroke and by sample.
    struct Sample
    {
        QMap<QString, Stats> sync, naiveAll, fast5k, naive5k, fastAll;
        Stats syncAll, naiveAllAll, fast5kAll, naive5kAll, fastAllAll;
    };
    constexpr int kSamples = 5;
    std::vector<Sample> samples(kSamples);
    // The slowest keystrokes of each search: query, milliseconds, titles found.
    struct Slow
    {
        double ms;
        QString query;
        qsizetype found;
    };
    std::vector<Slow> slowSync, slowFast;
    int keystrokes = 0;
    for (int sample = 0; sample < kSamples; ++sample) {
        Sample &S = samples[size_t(sample)];
        int k = 0;
        for (const auto &[cls, queries] : classes) {
            for (const QString &query : queries) {
                for (qsizetype n = 1; n <= query.size(); ++n) {
                    const QString q = query.left(n);
                    if (q.trimmed().isEmpty())
                        continue;
                    ++k;
                    const bool naiveFirst = (k + sample) % 2 == 0;
                    qsizetype foundSync = 0, foundFast = 0;
                    const auto engineSide = [&] {
                        cold(full);
                        const double ts = timeMs([&] { foundSync = full.searchSync(q, 200).size(); });
                        cold(warm5k);
                        const double tf5 = timeMs([&] { (void)warm5k.searchFast(q); });
                        cold(fastAllEngine);
                        const double tfa = timeMs([&] { foundFast = fastAllEngine.searchFast(q).size(); });
                        return std::array<double, 3>{ts, tf5, tfa};
                    };
                    const auto naiveSide = [&] {
                        const double tn = timeMs([&] { (void)naive.search(q); });
                        const double tn5 = timeMs([&] { (void)naive5k.search(q); });
                        return std::array<double, 2>{tn, tn5};
                    };
                    std::array<double, 3> e{};
                    std::array<double, 2> nv{};
                    if (naiveFirst) {
                        nv = naiveSide();
                        e = engineSide();
                    } else {
                        e = engineSide();
                        nv = naiveSide();
                    }
                    slowSync.push_back({e[0], q, foundSync});
                    slowFast.push_back({e[2], q, foundFast});
                    S.sync[cls].add(e[0]);
                    S.syncAll.add(e[0]);
                    S.fast5k[cls].add(e[1]);
                    S.fast5kAll.add(e[1]);
                    S.fastAll[cls].add(e[2]);
                    S.fastAllAll.add(e[2]);
                    S.naiveAll[cls].add(nv[0]);
                    S.naiveAllAll.add(nv[0]);
                    S.naive5k[cls].add(nv[1]);
                    S.naive5kAll.add(nv[1]);
                }
            }
        }
        keystrokes = k;
    }

    // A figure over the samples: median and spread.
    struct Over
    {
        double median = 0, min = 0, max = 0;
    };
    const auto over = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        if (n == 0)
            return Over{};
        return Over{n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
    };
    // One line of a search against its naive scan: p50 and p95 of each side and the p95 ratio,
    // each as the median of the samples with their spread.
    const auto printLine = [&](const char *label, const std::function<const Stats &(Sample &)> &engineOf,
                               const std::function<const Stats &(Sample &)> &naiveOf) {
        std::vector<double> e50, e95, n50, n95, ratio;
        for (Sample &S : samples) {
            const Stats &e = engineOf(S);
            const Stats &n = naiveOf(S);
            e50.push_back(e.pct(0.5));
            e95.push_back(e.pct(0.95));
            n50.push_back(n.pct(0.5));
            n95.push_back(n.pct(0.95));
            ratio.push_back(e.pct(0.95) > 0 ? n.pct(0.95) / e.pct(0.95) : 0.0);
        }
        const Over a = over(e50), b = over(e95), c = over(n50), d = over(n95), r = over(ratio);
        std::printf("  %-12s p50 %6.3f (%.3f..%.3f)  p95 %6.3f (%.3f..%.3f) | naive p50 %6.3f (%.3f..%.3f)  p95 %6.3f (%.3f..%.3f)"
                    " | naive/engine p95 %6.2fx (%.2f..%.2f)\n",
                    label, a.median, a.min, a.max, b.median, b.min, b.max, c.median, c.min, c.max, d.median, d.min, d.max,
                    r.median, r.min, r.max);
    };
    const auto table = [&](const char *title, QMap<QString, Stats> Sample::*engine, Stats Sample::*engineAll,
                           QMap<QString, Stats> Sample::*naiveMap, Stats Sample::*naiveAllStats) {
        std::printf("\n%s\n", title);
        for (const auto &[cls, queries] : classes) {
            printLine(qPrintable(cls), [&, c = cls](Sample &S) -> const Stats & { return (S.*engine)[c]; },
                      [&, c = cls](Sample &S) -> const Stats & { return (S.*naiveMap)[c]; });
        }
        printLine("overall", [&](Sample &S) -> const Stats & { return S.*engineAll; },
                  [&](Sample &S) -> const Stats & { return S.*naiveAllStats; });
    };
    std::printf("\nTyping %d keystrokes (%lld queries) over %lld titles, %d samples alternating engine and naive;"
                " engine and naive scan each on %d threads; every query parsed afresh.\n"
                "Figures in ms: median of the samples (min..max).\n",
                keystrokes,
                qlonglong(std::accumulate(classes.begin(), classes.end(), qsizetype(0),
                                          [](qsizetype s, const auto &c) { return s + c.second.size(); })),
                qlonglong(all.size()), kSamples, full.scoringThreads());
    table("searchSync(q, 200) over the whole catalogue vs naive scan of all titles (goal p95 < 8 ms):", &Sample::sync,
          &Sample::syncAll, &Sample::naiveAll, &Sample::naiveAllAll);
    table("searchFast(q), 5,000 titles warmed vs naive scan of 5,000:", &Sample::fast5k, &Sample::fast5kAll, &Sample::naive5k,
          &Sample::naive5kAll);
    table("searchFast(q), all titles warmed vs naive scan of all:", &Sample::fastAll, &Sample::fastAllAll, &Sample::naiveAll,
          &Sample::naiveAllAll);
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
