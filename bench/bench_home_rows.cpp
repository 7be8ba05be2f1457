// What a home-preload answer costs: reading the JSON text, building every row, ranking the
// category pages and rebuilding the random pool. Prints the median of 10 runs for answers of 500
// and 5,000 titles, with the share of each step done on one thread, and the whole load through
// AppBootstrap as the app runs it (reading and row building on pool threads), with the CPU time
// the UI thread spends on it. CPU times are barely moved by other processes on a busy machine.
//
//   build/bench/bench_home_rows [runs]

#include "data/catalogue/app_bootstrap.h"
#include "data/catalogue/home_rows.h"
#include "foundation/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <QCoroFuture>
#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#if defined(Q_OS_UNIX)
#include <ctime>
#endif

namespace {

const ServerConfig kServer(QStringLiteral("https://media.example"), QStringLiteral("nivra"));

QJsonObject makeTitle(qint64 id, QRandomGenerator &rng)
{
    const bool series = rng.bounded(3) == 0;
    QJsonArray cast;
    for (int i = 0; i < 5; ++i)
        cast.append(QStringLiteral("بازیگر شماره %1").arg(rng.bounded(5000)));
    QJsonArray genres{QStringLiteral("درام"), QStringLiteral("اکشن"), QStringLiteral("هیجان انگیز")};
    return QJsonObject{
        {"id", id},
        {"title", QStringLiteral("Title number %1").arg(id)},
        {"persian_title", QStringLiteral("عنوان شماره %1").arg(id)},
        {"description", QStringLiteral("داستان این اثر درباره خانواده ای است که در شهری کوچک زندگی می کنند و "
                                       "روزی همه چیز تغییر می کند. شماره %1")
                            .arg(id)},
        {"poster_url", QStringLiteral("uploads/posters/%1.jpg").arg(id)},
        {"backdrop_url", QStringLiteral("uploads/backdrops/%1.jpg").arg(id)},
        {"rating", rng.bounded(100) / 10.0},
        {"imdb_score", QString::number(rng.bounded(100) / 10.0)},
        {"release_date", QStringLiteral("20%1-05-01").arg(10 + rng.bounded(16))},
        {"year", QString::number(2010 + rng.bounded(17))},
        {"genre", QStringLiteral("درام")},
        {"genres", genres},
        {"country", QStringLiteral("US")},
        {"duration", 90 + rng.bounded(60)},
        {"director", QStringLiteral("کارگردان %1").arg(rng.bounded(800))},
        {"cast", cast},
        {"video_url", series ? QString() : QStringLiteral("videos/%1.mp4").arg(id)},
        {"is_series", series ? 1 : 0},
        {"views_count", rng.bounded(200000)},
        {"quality", QStringLiteral("1080p")},
    };
}

// An answer shaped like the server's: the whole catalogue under `all` and the home lists as
// slices of it.
QByteArray makeAnswer(int count)
{
    QRandomGenerator rng(4242);
    QJsonArray all;
    for (int i = 1; i <= count; ++i)
        all.append(makeTitle(i, rng));
    auto slice = [&](int from, int n) {
        QJsonArray a;
        for (int i = from; i < std::min<int>(from + n, all.size()); ++i)
            a.append(all.at(i));
        return a;
    };
    QJsonArray sliders;
    for (int i = 0; i < 8; ++i)
        sliders.append(QJsonObject{{"id", i}, {"poster_url", QStringLiteral("/sliders/%1.jpg").arg(i)}});
    const QJsonObject answer{
        {"all", all},
        {"trending", slice(0, 20)},
        {"movies", slice(20, 60)},
        {"series", slice(80, 60)},
        {"new_releases", slice(140, 20)},
        {"continue_watching", slice(160, 15)},
        {"updated_series", slice(180, 20)},
        {"best_recent_movies", slice(200, 60)},
        {"best_recent_series", slice(260, 60)},
        {"anime", slice(320, 60)},
        {"sliders", sliders},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// A page of the whole catalogue that the home rows do not hold: titles after the last id.
QJsonArray makeFreshPage(int count, int n)
{
    QRandomGenerator rng(77);
    QJsonArray page;
    for (int i = 1; i <= n; ++i)
        page.append(makeTitle(count + i, rng));
    return page;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of the calling thread in ms; where the platform has no such clock, wall time.
double threadCpuMs()
{
#if defined(Q_OS_UNIX)
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#else
    static QElapsedTimer wall;
    if (!wall.isValid())
        wall.start();
    return double(wall.nsecsElapsed()) / 1e6;
#endif
}

struct Figures
{
    double parse = 0;
    double rows = 0;
    double derived = 0;
    double total = 0;
    double cpu = 0;
};

// The pure steps, timed one by one.
Figures measureSteps(const QByteArray &bytes, const QJsonArray &freshPage)
{
    Figures f;
    const double cpuStart = threadCpuMs();
    QElapsedTimer t;
    t.start();
    const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
    f.parse = msSince(t);

    t.restart();
    home_rows::HomeRows rows = home_rows::rowsFromPreload(answer, kServer, {});
    f.rows = msSince(t);

    // The derived pass ranks pages of at most 60 titles; here every ranking runs over the whole
    // catalogue, the heaviest input it could meet.
    t.restart();
    const int year = 2024;
    for (auto [row, more] : {std::pair{&rows.bestRecentMovies, &rows.bestRecentMoviesMore},
                             std::pair{&rows.bestRecentSeries, &rows.bestRecentSeriesMore},
                             std::pair{&rows.animeRow, &rows.animeMore}}) {
        QList<Movie> ranked = home_rows::trendRank(rows.allMovies, year, true);
        if (ranked.size() < 12)
            ranked = home_rows::trendRank(rows.allMovies, year, false);
        auto split = home_rows::splitRanked(std::move(ranked));
        *row = std::move(split.row);
        *more = std::move(split.more);
    }
    rows.newReleases = home_rows::sortByReleaseYear(rows.allMovies, year, home_rows::kRowSize);
    // The random page: titles the pool has not seen yet, as a page past the home rows would bring.
    const QList<Movie> randomPage = home_rows::parseMovieList(freshPage, kServer);
    rows.randomPool = home_rows::uniquePosterPool(
        {&rows.randomPool, &randomPage, &rows.trending, &rows.movies, &rows.series, &rows.newReleases,
         &rows.recentlyUpdated, &rows.updatedSeries, &rows.bestRecentMovies, &rows.bestRecentMoviesMore,
         &rows.bestRecentSeries, &rows.bestRecentSeriesMore, &rows.animeRow, &rows.animeMore});
    f.derived = msSince(t);
    f.total = f.parse + f.rows + f.derived;
    f.cpu = threadCpuMs() - cpuStart;
    return f;
}

// The whole load through AppBootstrap: the answer read from its bytes, applied, cached in the
// preference store, the derived pass over category pages of 60 titles, the random pool.
struct EndToEnd
{
    double wall = 0;
    double cpu = 0; // of this (the UI) thread only: work handed to pool threads is not in it
};

// As the API client does: the answer's JSON is read on a pool thread.
QFuture<OffThread::Result<QJsonObject>> parsedOnPool(QByteArray bytes)
{
    return OffThread::run([bytes = std::move(bytes)] { return QJsonDocument::fromJson(bytes).object(); });
}

QCoro::Task<QJsonObject> answerOf(QByteArray bytes)
{
    OffThread::Result<QJsonObject> parsed = co_await parsedOnPool(std::move(bytes));
    co_return parsed.take();
}

EndToEnd measureEndToEnd(const QByteArray &bytes)
{
    Preferences prefs;
    QList<Movie> catalogue;
    AppBootstrap::Sources s;
    s.homePreload = [&bytes]() { return answerOf(bytes); };
    s.categoryPage = [&catalogue](const QString &, int limit, int page) -> QCoro::Task<QList<Movie>> {
        co_return catalogue.mid(qsizetype(page - 1) * limit % std::max<qsizetype>(1, catalogue.size()), limit);
    };
    s.randomPage = [](int, int) { return 3; };
    catalogue = home_rows::parseMovieList(QJsonDocument::fromJson(bytes).object().value("all"), kServer);

    AppBootstrap boot(&prefs, nullptr, kServer, s);
    const double cpuStart = threadCpuMs();
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(boot.preload(true));
    EndToEnd e{msSince(t), threadCpuMs() - cpuStart};
    if (!boot.isLoaded() || boot.derivingInProgress())
        std::fprintf(stderr, "the load did not finish in one go\n");
    return e;
}

void run(int count, int runs)
{
    const QByteArray bytes = makeAnswer(count);
    const QJsonArray freshPage = makeFreshPage(count, 60);
    measureSteps(bytes, freshPage); // warm-up
    measureEndToEnd(bytes);
    QList<double> parse, rows, derived, total, cpu, endToEnd, endToEndCpu;
    for (int i = 0; i < runs; ++i) {
        const Figures f = measureSteps(bytes, freshPage);
        parse.append(f.parse);
        rows.append(f.rows);
        derived.append(f.derived);
        total.append(f.total);
        cpu.append(f.cpu);
        const EndToEnd e = measureEndToEnd(bytes);
        endToEnd.append(e.wall);
        endToEndCpu.append(e.cpu);
    }
    std::printf("%5d titles (%6.2f MB answer), median of %d runs:\n", count, bytes.size() / 1e6, runs);
    std::printf("  read JSON %7.2f ms | build rows %7.2f ms | rank and pool %7.2f ms | parse + derive %7.2f ms\n",
                median(parse), median(rows), median(derived), median(total));
    std::printf("  parse + derive, CPU time of the thread: %7.2f ms\n", median(cpu));
    std::printf("  whole load through AppBootstrap (incl. writing the cache text): %7.2f ms wall\n"
                "  UI thread during that load (parse and rows on pool threads): %7.2f ms CPU\n",
                median(endToEnd), median(endToEndCpu));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    run(500, runs);
    run(5000, runs);
    return 0;
}
