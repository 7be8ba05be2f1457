// The search tab's keystroke: from the field's change to the updated result model (local
// search, merge, ranking and the in-place model update), over the dev server's generated
// catalogue held whole by the engine with 5,000 titles warmed as the home data would. The
// server search waits on a clock that never fires here, so only the synchronous path is timed.
//
//   bench_search_tab [--titles 66000] [--threads N] [--rounds N]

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

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int titles = 66000;
    int threads = 4;
    int rounds = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--titles"))
            titles = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--threads"))
            threads = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(++i).toInt();
    }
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

    const QStringList queries{"The Batman", "Interstellar", "Silent River", "Golden Harbor", "Mission: Impossible",
                              "Harry Potter", "ba", "in", "th", "sp", "ما", "بتمن", "مرد عنکبوتی", "رود خاموش",
                              "جدایی نادر از سیمین", "خانه دوست", "اینترستلار", "اسپایدرمن", "ماتریکس", "گلادیاتور",
                              "interstelar", "oppenhiemer", "gladiatr", "terminatr", "breakng bad", "deadpol wolverine",
                              "spider man", "lotr", "avengers", "بازی مرکب", "rocky 2", "rocky iv", "saw x", "frozen 2",
                              "1999", "2021", "qzxv wplk", "ژژژژ", "a", "ب"};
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
