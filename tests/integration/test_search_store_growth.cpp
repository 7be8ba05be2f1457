// Titles handed to the search engine a page at a time (a list screen warming what it shows,
// page after page) once the catalogue's size is known never cost one page far more than the
// others: the stores are sized from that size, and no page's turn copies every title stored so
// far to grow them. Timed by this thread's own CPU, which a busy machine lengthens
// far less than wall time, and judged against the run's own typical page.

#include "data/search/movie_search_engine.h"
#include "fake_clock.h"

#include <QTest>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QStringList kWords{QStringLiteral("رود"),    QStringLiteral("خاموش"), QStringLiteral("silent"), QStringLiteral("river"),
                         QStringLiteral("golden"), QStringLiteral("harbor"), QStringLiteral("خانه"),  QStringLiteral("دوست"),
                         QStringLiteral("night"),  QStringLiteral("شب"),     QStringLiteral("storm"),  QStringLiteral("طوفان")};

Movie titleNumber(int i)
{
    Movie m;
    m.id = i;
    m.title = QStringLiteral("%1 %2 %3").arg(kWords.at(i % 12), kWords.at((i / 12) % 12)).arg(i);
    m.description = QStringLiteral("%1 %2 %3 %4").arg(kWords.at((i * 7) % 12), kWords.at((i * 5) % 12), kWords.at((i * 3) % 12)).arg(i * 31);
    m.genre = kWords.at((i / 7) % 12);
    m.director = QStringLiteral("director %1").arg(i % 211);
    m.cast = {QStringLiteral("actor %1").arg(i % 389), QStringLiteral("actor %1").arg(i % 601)};
    m.releaseDate = QStringLiteral("%1-01-01").arg(1960 + i % 64);
    m.rating = double(i % 100) / 10.0;
    return m;
}

} // namespace

class TestSearchStoreGrowth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noPageCopiesTheStoredTitles()
    {
        // Past 16,384 titles: a store that doubles does so at least three times on the way.
        constexpr int kTitles = 20'000;
        constexpr int kPage = 60;
        FakeClock clock;
        MovieSearchEngine engine(&clock, ServerConfig(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("nivra")),
                                 MovieSearchEngine::Sources{});
        engine.expectTitles(kTitles);
        std::vector<double> pages;
        double slowest = 0;
        int slowestAfter = 0;
        for (int first = 1; first <= kTitles; first += kPage) {
            QList<Movie> page;
            for (int i = first; i < std::min(first + kPage, kTitles + 1); ++i)
                page.append(titleNumber(i));
            const double from = threadCpuMs();
            engine.warm(page);
            const double ms = threadCpuMs() - from;
            pages.push_back(ms);
            if (ms > slowest) {
                slowest = ms;
                slowestAfter = first - 1;
            }
        }
        QCOMPARE(engine.allMovies().size(), kTitles);
        std::vector<double> sorted = pages;
        std::sort(sorted.begin(), sorted.end());
        const double typical = sorted[sorted.size() / 2];
        // A page may meet a list of positions or a table that grows: a few times a typical page.
        // Moving every stored title costs many times more.
        QVERIFY2(slowest < 6 * typical + 2.0,
                 qPrintable(QStringLiteral("slowest page %1 ms (after %2 titles); a typical page %3 ms").arg(slowest).arg(slowestAfter).arg(typical)));
        // The titles stay searchable as stored, first to last.
        QVERIFY(!engine.searchFast(titleNumber(1).title).isEmpty());
        QVERIFY(!engine.searchFast(titleNumber(kTitles).title).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSearchStoreGrowth)
#include "test_search_store_growth.moc"
