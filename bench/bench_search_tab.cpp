// The search tab's keystroke: from the field's change to the updated result model (local
// search, merge, ranking and the in-place model update), over the dev server's generated
// catalogue held whole by the engine with 5,000 titles warmed as the home data would. The
// server search waits on a clock that never fires here, so only the synchronous path is timed.
//
// --download: the catalogue download as the app runs it instead (the dev server over loopback
// on a thread of its own, pages of 60 titles 60 ms apart) while the tab is typed into, a
// keystroke every 120 ms with the server searched whenever the text rests, on the real clock.
// A 1 ms timer watches the event loop: the longest gap between two of its turns is the longest
// time the window could not have drawn or answered input (goal < 16 ms).
//
//   bench_search_tab [--titles 66000] [--threads N] [--rounds N] [--download [--trace-turns MS]] [--warm [--known-total]]
//
// --warm: the titles handed to the engine a page of 60 at a time, as a list screen warms what it
// shows; the thread's CPU per page, slowest pages first. --known-total tells the engine the
// catalogue's size first, as a caller holding a page with its total can.
//
// --trace-turns prints every turn of the download whose thread CPU reached MS, with the
// CLOCK_MONOTONIC time it ended, to find it in `perf record -k CLOCK_MONOTONIC -g`.

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "features/search/presentation/search_screen_state.h"
#include "foundation/clock.h"
#include "database.h"
#include "dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <future>
#include <mutex>
#include <vector>

namespace {

// Timers that never fire: the debounce and the commit timer stay pending.
class StillTimer final : public ClockTimer
{
public:
    using ClockTimer::ClockTimer;
    void start(qint64) override { m_active = true; }
    void stop() override { m_active = false; }
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

class StillClock final : public Clock
{
public:
    [[nodiscard]] qint64 nowMs() const override { return m_now; }
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override { return new StillTimer(parent); }
    qint64 m_now = 1700000000000;
};

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("unknown");
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QStringList kQueries{"The Batman", "Interstellar", "Silent River", "Golden Harbor", "Mission: Impossible",
                           "Harry Potter", "ba", "in", "th", "sp", "ما", "بتمن", "مرد عنکبوتی", "رود خاموش",
                           "جدایی نادر از سیمین", "خانه دوست", "اینترستلار", "اسپایدرمن", "ماتریکس", "گلادیاتور",
                           "interstelar", "oppenhiemer", "gladiatr", "terminatr", "breakng bad", "deadpol wolverine",
                           "spider man", "lotr", "avengers", "بازی مرکب", "rocky 2", "rocky iv", "saw x", "frozen 2",
                           "1999", "2021", "qzxv wplk", "ژژژژ", "a", "ب"};

struct Stats
{
    std::vector<double> ms;
    double pct(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
    }
};

// The download beside the typing, on the real clock, with the dev server answering over loopback.
int downloadBesideTyping(int titles, int threads, double traceTurnsMs)
{
    std::printf("Load average at start: %s\nGenerating a catalogue of %d titles...\n", loadAverage().constData(), titles);
    std::fflush(stdout);
    // The server on a thread of its own, so that its work never shows up as a gap of this loop.
    struct Started
    {
        QString origin;
        QString token;
        QList<QJsonObject> home;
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
            // What the home shows before the download: a few rows' worth of titles.
            for (const QJsonValue &row : server.database().rows(QStringLiteral("SELECT json FROM titles ORDER BY id DESC LIMIT 400")))
                info.home.append(QJsonDocument::fromJson(row.toObject().value(QStringLiteral("json")).toString().toUtf8()).object());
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
    ApiService::Options ao;
    ao.server = config;
    ApiService api(ao);
    api.setToken(info.token);
    MovieSearchEngine engine(nullptr, config, MovieSearchEngine::sourcesFrom(&api));
    engine.setScoringThreads(threads);
    QList<Movie> home;
    for (const QJsonObject &row : info.home)
        home.append(Movie::fromJson(row, config));
    engine.warm(home);

    // The tab's work when the catalogue grows (its re-ranking), timed from a slot connected
    // before the tab's and one connected after it.
    QElapsedTimer growth;
    std::vector<double> growthMs;
    // The thread's CPU in the current turn spent on keystrokes and on the tab's re-ranking, to
    // tell what a long turn was made of (the rest: the download's slices, the server's answers).
    double keyCpu = 0;
    double growthCpu = 0;
    double growthCpuFrom = 0;
    QObject::connect(&engine, &MovieSearchEngine::versionChanged, &engine, [&] {
        growth.start();
        growthCpuFrom = threadCpuMs();
    });
    SearchScreenState::Dependencies deps;
    deps.engine = &engine;
    deps.api = &api;
    deps.clock = Clock::system();
    SearchScreenState state(deps, true);
    QObject::connect(&engine, &MovieSearchEngine::versionChanged, &engine, [&] {
        growthMs.push_back(double(growth.nsecsElapsed()) / 1e6);
        growthCpu += threadCpuMs() - growthCpuFrom;
    });

    Stats gaps;
    struct LongGap
    {
        double ms;
        double cpuMs;
        double keyCpuMs;
        double growthCpuMs;
        int version;
        qsizetype stored;
    };
    // The thread's own work between two turns, which a loaded machine does not lengthen the
    // way it lengthens the gaps themselves.
    Stats cpuTurns;
    std::vector<LongGap> longGaps;
    double cpuAt = threadCpuMs();
    QElapsedTimer tick;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double ms = double(tick.nsecsElapsed()) / 1e6;
        const double cpu = threadCpuMs();
        gaps.ms.push_back(ms);
        cpuTurns.ms.push_back(cpu - cpuAt);
        if (traceTurnsMs > 0 && cpu - cpuAt >= traceTurnsMs) {
            timespec mono{};
            clock_gettime(CLOCK_MONOTONIC, &mono);
            std::printf("  turn of %.2f ms thread CPU (%.2f ms long) ended at %ld.%09ld (monotonic)\n", cpu - cpuAt, ms, long(mono.tv_sec),
                        long(mono.tv_nsec));
        }
        if (ms >= 16.0 || cpu - cpuAt >= 16.0)
            longGaps.push_back({ms, cpu - cpuAt, keyCpu, growthCpu, engine.version(), engine.allMovies().size()});
        cpuAt = cpu;
        keyCpu = 0;
        growthCpu = 0;
        tick.restart();
    });

    // A keystroke every 120 ms, a query after another; the text rests 600 ms after each query
    // so that the server is asked and its answer merged, then the field is cleared.
    Stats keys;
    qsizetype query = 0;
    qsizetype typed = 0;
    int restTurns = 0;
    QTimer typing;
    typing.setInterval(120);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        const QString q = kQueries.at(query % kQueries.size());
        if (typed < q.size()) {
            ++typed;
            QElapsedTimer t;
            t.start();
            const double from = threadCpuMs();
            state.runSearch(q.left(typed));
            keys.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            keyCpu += threadCpuMs() - from;
        } else if (++restTurns >= 5) {
            state.runSearch(QString());
            restTurns = 0;
            typed = 0;
            ++query;
        }
    });

    QElapsedTimer wall;
    wall.start();
    tick.start();
    probe.start();
    typing.start();
    QFuture<void> loading = engine.ensureCatalog();
    while (!loading.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    typing.stop();
    probe.stop();

    const auto over = std::count_if(gaps.ms.begin(), gaps.ms.end(), [](double v) { return v >= 16.0; });
    std::printf("\nDownload of %lld titles (pages of 60, 60 ms apart) beside typing (%zu keystrokes over %lld queries, "
                "%d scoring threads): wall %.1f s\n",
                qlonglong(engine.allMovies().size()), keys.ms.size(), qlonglong(query + 1), engine.scoringThreads(),
                double(wall.elapsed()) / 1000.0);
    std::printf("  longest event-loop gap %.2f ms (goal < 16 ms); gaps p50 %.2f  p99 %.2f  p99.9 %.2f ms, %lld of %zu at 16 ms or more\n",
                gaps.pct(1.0), gaps.pct(0.5), gaps.pct(0.99), gaps.pct(0.999), qlonglong(over), gaps.ms.size());
    for (const LongGap &g : longGaps)
        std::printf("    %.2f ms (%.2f ms of it on this thread's CPU: keystrokes %.2f, re-ranking %.2f), ending at catalogue version %d, "
                    "%lld titles\n",
                    g.ms, g.cpuMs, g.keyCpuMs, g.growthCpuMs, g.version, qlonglong(g.stored));
    const auto cpuOver = std::count_if(cpuTurns.ms.begin(), cpuTurns.ms.end(), [](double v) { return v >= 16.0; });
    std::printf("  this thread's own CPU between two turns: longest %.2f ms, p99.9 %.2f ms, %lld turns of 16 ms or more\n",
                cpuTurns.pct(1.0), cpuTurns.pct(0.999), qlonglong(cpuOver));
    Stats grown;
    grown.ms = growthMs;
    std::printf("  keystroke to updated result model: p50 %.3f  p95 %.3f  max %.3f ms\n", keys.pct(0.5), keys.pct(0.95), keys.pct(1.0));
    std::printf("  the tab's re-rank on catalogue growth (%zu growths): p50 %.3f  p95 %.3f  max %.3f ms\n", grown.ms.size(),
                grown.pct(0.5), grown.pct(0.95), grown.pct(1.0));
    std::printf("  longest uninterrupted read-and-index of the download: %.2f ms\n", engine.longestSliceMs());
    std::printf("  load average after the download: %s\n", loadAverage().constData());
    stopServer();
    return 0;
}

// Titles handed over a page at a time with no catalogue size known (a list screen warming what
// it shows, page after page): the slowest pages and how many titles were stored before each.
int warmPages(int titles, bool knownTotal)
{
    std::printf("Load average at start: %s\nGenerating a catalogue of %d titles...\n", loadAverage().constData(), titles);
    std::fflush(stdout);
    devserver::DevServer::Options so;
    so.titles = titles;
    devserver::DevServer server(so);
    server.listen();
    const ServerConfig config = ServerConfig::fromEnvironment();
    QList<Movie> all;
    for (const QJsonValue &row : server.database().rows(QStringLiteral("SELECT json FROM titles ORDER BY id")))
        all.append(Movie::fromJson(QJsonDocument::fromJson(row.toObject().value(QStringLiteral("json")).toString().toUtf8()).object(), config));
    MovieSearchEngine engine(nullptr, config, MovieSearchEngine::Sources{});
    if (knownTotal)
        engine.expectTitles(all.size());
    std::vector<std::pair<double, qsizetype>> pages;
    for (qsizetype i = 0; i < all.size(); i += 60) {
        const QList<Movie> page = all.mid(i, 60);
        const double from = threadCpuMs();
        engine.warm(page);
        pages.emplace_back(threadCpuMs() - from, i);
    }
    Stats cpu;
    for (const auto &p : pages)
        cpu.ms.push_back(p.first);
    std::printf("\nWarming %lld titles in pages of 60, catalogue size %s (this thread's CPU per page): p50 %.2f  p99 %.2f  max %.2f ms\n",
                qlonglong(all.size()), knownTotal ? "told first" : "not known", cpu.pct(0.5), cpu.pct(0.99), cpu.pct(1.0));
    std::sort(pages.begin(), pages.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  slowest pages:");
    for (size_t i = 0; i < std::min<size_t>(5, pages.size()); ++i)
        std::printf(" %.1f ms after %lld titles;", pages[i].first, qlonglong(pages[i].second));
    std::printf("\n  load average after: %s\n", loadAverage().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int titles = 66000;
    int threads = 4;
    int rounds = 5;
    bool download = false;
    bool warmOnly = false;
    bool knownTotal = false;
    double traceTurnsMs = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--download"))
            download = true;
        else if (args.at(i) == QLatin1String("--warm"))
            warmOnly = true;
        else if (args.at(i) == QLatin1String("--known-total"))
            knownTotal = true;
        else if (i + 1 == args.size())
            break;
        else if (args.at(i) == QLatin1String("--titles"))
            titles = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--threads"))
            threads = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--trace-turns"))
            traceTurnsMs = args.at(++i).toDouble();
    }
    if (warmOnly)
        return warmPages(titles, knownTotal);
    if (download)
        return downloadBesideTyping(titles, threads, traceTurnsMs);
    std::printf("Generating a catalogue of %d titles...\n", titles);
    std::fflush(stdout);
    devserver::DevServer::Options so;
    so.titles = titles;
    devserver::DevServer server(so);
    server.listen();
    QJsonArray rows;
    for (const QJsonValue &row : server.database().rows(QStringLiteral("SELECT json FROM titles ORDER BY id")))
        rows.append(QJsonDocument::fromJson(row.toObject().value(QStringLiteral("json")).toString().toUtf8()).object());

    // The catalogue "download" straight from memory, unpaced.
    const ServerConfig config = ServerConfig::fromEnvironment();
    MovieSearchEngine::Sources sources;
    sources.catalogPage = [rows](int page, int limit) -> QCoro::Task<QJsonValue> {
        QJsonArray movies;
        for (qsizetype i = qsizetype(page - 1) * limit; i < std::min<qsizetype>(rows.size(), qsizetype(page) * limit); ++i)
            movies.append(rows.at(i));
        const bool more = qsizetype(page) * limit < rows.size();
        co_return QJsonObject{{QStringLiteral("movies"), movies}, {QStringLiteral("has_more"), more}};
    };
    MovieSearchEngine::Timing timing;
    timing.pageGapMs = 0;
    timing.pageSize = 200;
    StillClock clock;
    MovieSearchEngine engine(nullptr, config, sources, timing);
    engine.setScoringThreads(threads);
    // The home data warms its titles before the download reaches them.
    QList<Movie> home;
    for (qsizetype i = 0; i < std::min<qsizetype>(5000, rows.size()); ++i)
        home.append(Movie::fromJson(rows.at(i).toObject(), config));
    engine.warm(home);
    QFuture<void> loading = engine.ensureCatalog();
    while (!loading.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QList<Movie> all = engine.allMovies();
    std::printf("Catalogue: %lld titles, 5,000 warmed\n", qlonglong(all.size()));

    SearchScreenState::Dependencies deps;
    deps.engine = &engine;
    deps.clock = &clock;
    SearchScreenState state(deps, true);

    const QStringList &queries = kQueries;
    Stats keys;
    Stats rows50;
    std::vector<std::pair<double, QString>> slowest;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &query : queries) {
            for (qsizetype n = 1; n <= query.size(); ++n) {
                clock.m_now += 120;
                QElapsedTimer t;
                t.start();
                state.runSearch(query.left(n));
                keys.ms.push_back(double(t.nsecsElapsed()) / 1e6);
                slowest.emplace_back(keys.ms.back(), query.left(n));
                rows50.ms.push_back(state.results()->count());
            }
            state.runSearch(QString());
        }
    }
    std::printf("\nKeystroke to updated result model, %zu keystrokes (%d rounds of %lld queries), %d scoring threads:\n",
                keys.ms.size(), rounds, qlonglong(queries.size()), engine.scoringThreads());
    std::printf("  p50 %.3f ms  p95 %.3f ms  max %.3f ms  (goal p95 < 16 ms); titles shown p50 %.0f, max %.0f\n",
                keys.pct(0.5), keys.pct(0.95), keys.pct(1.0), rows50.pct(0.5), rows50.pct(1.0));
    std::sort(slowest.begin(), slowest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("  slowest:");
    for (size_t i = 0; i < std::min<size_t>(5, slowest.size()); ++i)
        std::printf(" '%s' %.1f ms;", qPrintable(slowest[i].second), slowest[i].first);
    std::printf("\n");
    return 0;
}
