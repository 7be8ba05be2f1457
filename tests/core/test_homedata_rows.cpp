// The pure routines of the home rows: filling the rows from an answer, the trend ranking, the
// release-year order, the random pool, the slider images and the load-error sentences.

#include "data/api/server_config.h"
#include "data/catalogue/home_load_errors.h"
#include "data/catalogue/home_rows.h"
#include "homedata_titles.h"

#include <QTest>

using namespace homedata_test;
using namespace home_rows;

namespace {

// Host and folder are given separately because image paths resolve against one or the other:
// "/img/a.jpg" against the host, "b.jpg" against the host plus "nivra".
const ServerConfig kServer(QStringLiteral("http://media.test"), QStringLiteral("nivra"));

// Goes through the same JSON parsing as a server answer, so the ranking tests work on titles
// shaped like real ones.
Movie movie(const T &t)
{
    return Movie::fromJson(title(t), kServer);
}

} // namespace

// Everything here is a plain function of its arguments: the year is passed in and no clock, store
// or server is involved. That allows exact expected lists, mostly compared by id, and tables of
// edge cases.
class TestHomeDataRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An answer with nothing but "all" has to fill the main rows by itself. Titles 1 to 14 are
    // movies and 15 to 20 series, so the split by kind shows in the ids.
    void fallbacksFromAll()
    {
        QJsonArray all = titles(1, 14);
        for (qint64 id = 15; id <= 20; ++id)
            all.append(title(id, true));
        const HomeRows rows = rowsFromPreload({{"all", all}}, kServer, {});

        QCOMPARE(ids(rows.allMovies), range(1, 20));
        QCOMPARE(ids(rows.trending), range(1, 8));
        // Runs downwards: the eight titles from 20 to 13, newest id first.
        QCOMPARE(ids(rows.newReleases), range(20, 13));
        QCOMPARE(ids(rows.movies), range(1, 14));
        QCOMPARE(ids(rows.series), range(15, 20));
        QVERIFY(rows.continueWatching.isEmpty());
        QVERIFY(rows.bestRecentMovies.isEmpty());
        QVERIFY(rows.bestRecentMoviesMore.isEmpty());
        QVERIFY(rows.animeMore.isEmpty());
    }

    void answerRowsWinOverFallbacks()
    {
        // Each list has its own block of ids, so a row filled from the wrong list, or from the
        // "all" fallback, is recognised at once.
        const QJsonObject answer{
            {"all", titles(1, 30)},
            {"trending", titles(40, 42)},
            {"new_releases", titles(50, 51)},
            // Series titles in the movies list are left out; the series list is taken as it is.
            {"movies", list({title(60), title(61, true), title(62)})},
            {"series", list({title(70, true), title(71)})},
            {"continue_watching", titles(80, 81)},
            {"updated_series", titles(90, 92, true)},
        };
        const HomeRows rows = rowsFromPreload(answer, kServer, {});
        QCOMPARE(ids(rows.trending), range(40, 42));
        QCOMPARE(ids(rows.newReleases), range(50, 51));
        QCOMPARE(ids(rows.movies), (QList<qint64>{60, 62}));
        // Title 71 is not a series but stays, because only the movies list is filtered by kind.
        QCOMPARE(ids(rows.series), (QList<qint64>{70, 71}));
        QCOMPARE(ids(rows.continueWatching), range(80, 81));
        QCOMPARE(ids(rows.updatedSeries), range(90, 92));
    }

    // The fallback is decided after filtering, not by whether the key is there. Both entries are
    // series, nothing remains, and the movies 1 and 3 are taken from "all".
    void moviesOfOnlySeriesFallBackToAll()
    {
        const QJsonObject answer{{"all", list({title(1), title(2, true), title(3)})},
                                 {"movies", list({title(10, true), title(11, true)})}};
        QCOMPARE(ids(rowsFromPreload(answer, kServer, {}).movies), (QList<qint64>{1, 3}));
    }

    // One bad element costs only itself: its neighbours are kept in their order, and a key of the
    // wrong type counts as an empty list.
    void brokenElementsAreSkipped()
    {
        QJsonObject broken = title(3);
        broken.insert("title", 12345); // a number where a text belongs
        const QJsonObject answer{
            {"all", list({title(1), broken, title(4)})},
            {"trending", "not a list"},
            {"sliders", QJsonArray{QJsonObject{{"id", 1}}, 7, "x", QJsonObject{{"id", 2}}}},
        };
        QJsonObject withJunk = answer;
        QJsonArray all = answer.value("all").toArray();
        // After both insertions the list reads 1, 42, null, the broken title, 4. That covers a
        // number, a null and an object with a wrong field, and leaves 1 and 4.
        all.insert(1, 42);
        all.insert(2, QJsonValue::Null);
        withJunk.insert("all", all);

        const HomeRows rows = rowsFromPreload(withJunk, kServer, {});
        QCOMPARE(ids(rows.allMovies), (QList<qint64>{1, 4}));
        QCOMPARE(ids(rows.trending), (QList<qint64>{1, 4})); // not a list: empty, then the fallback
        // Only the two objects out of four elements survive. The next check shows that they keep
        // their order.
        QCOMPARE(rows.sliders.size(), 2);
        QCOMPARE(rows.sliders.at(1).value("id").toInt(), 2);
    }

    // For the two "best" rows there are three cases: up to 10 titles the second list repeats the
    // row, from 11 to 13 it stays empty until the derived pass, and above 13 it holds the rest.
    // Anime has no middle case: 13 titles repeat the row and 14 leave one over.
    void moreRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qint64>>("more");
        QTest::newRow("best movies 10: more is the row") << "best_recent_movies" << 10 << range(1, 10);
        QTest::newRow("best movies 11: empty until derived") << "best_recent_movies" << 11 << QList<qint64>{};
        QTest::newRow("best movies 13: empty until derived") << "best_recent_movies" << 13 << QList<qint64>{};
        QTest::newRow("best movies 20: after the first 13") << "best_recent_movies" << 20 << range(14, 20);
        QTest::newRow("best series 10") << "best_recent_series" << 10 << range(1, 10);
        QTest::newRow("best series 12") << "best_recent_series" << 12 << QList<qint64>{};
        QTest::newRow("anime 13: more is the row") << "anime" << 13 << range(1, 13);
        QTest::newRow("anime 14: one more") << "anime" << 14 << QList<qint64>{14};
        QTest::newRow("none") << "anime" << 0 << QList<qint64>{};
    }
    void moreRows()
    {
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(QList<qint64>, more);
        const HomeRows rows = rowsFromPreload({{key, titles(1, count)}}, kServer, {});
        // Any key other than the two named here reads the movies list, so a new row in the table
        // needs its own branch.
        const QList<Movie> &got = key == "anime" ? rows.animeMore
                                  : key == "best_recent_series" ? rows.bestRecentSeriesMore
                                                                : rows.bestRecentMoviesMore;
        QCOMPARE(ids(got), more);
    }

    // This row is not part of the answer, so it is carried over from the rows passed in as the
    // third argument. Without that, each new answer would blank it until the derived pass had
    // fetched it again.
    void recentlyUpdatedIsKeptAndPooled()
    {
        HomeRows current;
        current.recentlyUpdated = {movie(T{.id = 500})};
        const HomeRows rows = rowsFromPreload({{"all", titles(1, 2)}}, kServer, current);
        QCOMPARE(ids(rows.recentlyUpdated), QList<qint64>{500});
        // The carried title joins the random pool as well, after those of the answer.
        QCOMPARE(ids(rows.randomPool), (QList<qint64>{1, 2, 500}));
    }

    // The first 13 form the row and the rest the second list; when nothing is left over, the
    // second list repeats the row instead of being empty. There is no in-between case here, unlike
    // in the rows taken straight from an answer.
    void splitRankedRows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rowSize");
        QTest::addColumn<QList<qint64>>("more");
        QTest::newRow("13: more equals the row") << 13 << 13 << range(1, 13);
        QTest::newRow("20: more of 7") << 20 << 13 << range(14, 20);
        QTest::newRow("5: more equals the row") << 5 << 5 << range(1, 5);
        QTest::newRow("0") << 0 << 0 << QList<qint64>{};
    }
    void splitRankedRows()
    {
        QFETCH(int, count);
        QFETCH(int, rowSize);
        QFETCH(QList<qint64>, more);
        const SplitRow split = splitRanked(parseMovieList(titles(1, count), kServer));
        QCOMPARE(split.row.size(), rowSize);
        QCOMPARE(ids(split.more), more);
    }

    // The expected trend values fit rating times (1 + log10(1 + views)): 7.5 with 999 views gives
    // 7.5 * (1 + 3) = 30, and 7.2 with 9 views gives 7.2 * 2 = 14.4. Without views the trend
    // equals the rating.
    void scores_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("imdb");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<double>("rated");
        QTest::addColumn<double>("trend");
        QTest::newRow("7.5 with 999 views") << 7.5 << QString() << qint64(999) << 7.5 << 30.0;
        QTest::newRow("imdb 8.1, no views") << 0.0 << "8.1" << qint64(0) << 8.1 << 8.1;
        QTest::newRow("rating 85 on a 100 scale") << 85.0 << QString() << qint64(0) << 8.5 << 8.5;
        QTest::newRow("rating 850") << 850.0 << QString() << qint64(0) << 8.5 << 8.5;
        // The step down by tens ends before 2000 could shrink to 2.0, so the result is cut to the
        // top of the scale.
        QTest::newRow("rating 2000 capped") << 2000.0 << QString() << qint64(0) << 10.0 << 10.0;
        QTest::newRow("imdb padded") << 0.0 << " 7.2 " << qint64(9) << 7.2 << 14.4;
        // Views multiply the rating, so even 100 of them cannot lift a title whose rating counts
        // as zero.
        QTest::newRow("imdb not a number") << 0.0 << "8/10" << qint64(100) << 0.0 << 0.0;
        QTest::newRow("imdb negative") << 0.0 << "-3" << qint64(0) << 0.0 << 0.0;
        QTest::newRow("imdb 72 on a 100 scale") << 0.0 << "72" << qint64(0) << 7.2 << 7.2;
        QTest::newRow("rating wins over imdb") << 6.0 << "9" << qint64(0) << 6.0 << 6.0;
        QTest::newRow("negative views count as none") << 5.0 << QString() << qint64(-50) << 5.0 << 5.0;
        QTest::newRow("nothing") << 0.0 << QString() << qint64(0) << 0.0 << 0.0;
    }
    void scores()
    {
        QFETCH(double, rating);
        QFETCH(QString, imdb);
        QFETCH(qint64, views);
        QFETCH(double, rated);
        QFETCH(double, trend);
        Movie m = movie(T{.id = 1, .imdb = imdb});
        // Set directly on the movie rather than through the JSON, so out-of-range ratings and
        // negative views reach the scoring exactly as written in the table.
        m.rating = rating;
        m.viewsCount = views;
        // The scores are floating-point results, so they are compared within a tiny margin; on
        // failure the actual score is printed.
        QVERIFY2(qAbs(ratingScore(m) - rated) < 1e-9, qPrintable(QString::number(ratingScore(m))));
        QVERIFY2(qAbs(trendScore(m) - trend) < 1e-9, qPrintable(QString::number(trendScore(m))));
    }

    // The window runs from one year back to one year ahead, 2023 to 2025 here. A title whose year
    // is missing or unusable counts as inside, so incomplete data does not hide it.
    void yearWindow_data()
    {
        // A variant, so that an absent year (an invalid value) can be told from an empty text.
        QTest::addColumn<QVariant>("year");
        QTest::addColumn<bool>("inside");
        QTest::newRow("this year") << QVariant("2024") << true;
        QTest::newRow("last year") << QVariant("2023") << true;
        QTest::newRow("next year") << QVariant("2025") << true;
        QTest::newRow("two years ago") << QVariant("2022") << false;
        QTest::newRow("two years ahead") << QVariant("2026") << false;
        QTest::newRow("padded") << QVariant(" 2023 ") << true;
        QTest::newRow("zero") << QVariant("0") << true;
        QTest::newRow("not a number") << QVariant("soon") << true;
        QTest::newRow("empty") << QVariant("") << true;
        QTest::newRow("absent") << QVariant() << true;
    }
    void yearWindow()
    {
        QFETCH(QVariant, year);
        QFETCH(bool, inside);
        // An invalid variant becomes nullopt, the form in which a title without any year reaches
        // the function.
        const std::optional<QString> y = year.isValid() ? std::optional<QString>(year.toString()) : std::nullopt;
        QCOMPARE(yearInWindow(y, 2024), inside);
    }

    // Title 6 leads because its 9 views double 6 to 12. Titles 3 and 5 tie at 7, and 1 and 4 at 6;
    // each pair keeps its input order.
    void trendRankOrdersStablyAndFilters()
    {
        const QList<Movie> page = {
            movie(T{.id = 1, .year = "2024", .rating = 6}),
            movie(T{.id = 2, .year = "2020", .rating = 9}), // outside the window
            movie(T{.id = 3, .year = "2023", .rating = 7}),
            movie(T{.id = 4, .year = "", .rating = 6}), // no year: inside
            movie(T{.id = 5, .year = "2025", .rating = 7}),
            movie(T{.id = 6, .year = "2024", .rating = 6, .views = 9}),
        };
        QCOMPARE(ids(trendRank(page, 2024)), (QList<qint64>{6, 3, 5, 1, 4}));
        // With the last argument false the window is off, and title 2 from 2020 takes second place
        // with its 9.
        QCOMPARE(ids(trendRank(page, 2024, false)), (QList<qint64>{6, 2, 3, 5, 1, 4}));
    }

    // The result is capped at 999 titles. The leading 9.0 shows that the list was ranked, since
    // the input starts with a rating of 1.
    void trendRankKeepsAtMost999()
    {
        QList<Movie> many;
        for (int i = 1; i <= 1200; ++i)
            many.append(movie(T{.id = i, .rating = double(i % 10)}));
        const QList<Movie> ranked = trendRank(many, 2024);
        QCOMPARE(ranked.size(), 999);
        QCOMPARE(ranked.first().rating, 9.0);
    }

    // Stricter than the ranking window: a title without a usable year is dropped instead of let
    // in. The oldest accepted year is 1900, so 1899 goes and 1900 stays, and the two titles of
    // 2025 keep their input order.
    void releaseYearOrder()
    {
        const QList<Movie> page = {
            movie(T{.id = 1, .year = "2020"}), movie(T{.id = 2, .year = "2025"}), movie(T{.id = 3, .year = "0"}),
            movie(T{.id = 4, .year = "abc"}),  movie(T{.id = 5, .year = "2026"}), movie(T{.id = 6, .year = "1899"}),
            movie(T{.id = 7, .year = "2024"}), movie(T{.id = 8, .year = "2025"}), movie(T{.id = 9}),
            movie(T{.id = 10, .year = "1900"}),
        };
        // Next year may appear, two years ahead may not; titles without a real year never do.
        QCOMPARE(ids(sortByReleaseYear(page, 2024)), (QList<qint64>{2, 8, 7, 1, 10}));
    }

    // Three entries share id 1. The one without a poster is passed over and must not use up the
    // id; the next is kept and the last is a duplicate. Ids of zero or below are left out
    // altogether.
    void randomPoolKeepsFirstWithPoster()
    {
        Movie noPoster = movie(T{.id = 1, .poster = false});
        Movie first = movie(T{.id = 1});
        first.title = "first";
        Movie second = movie(T{.id = 1});
        second.title = "second";
        const QList<Movie> pool = uniquePosterPool(
            {noPoster, first, movie(T{.id = 2}), second, movie(T{.id = 0}), movie(T{.id = -3})});
        QCOMPARE(ids(pool), (QList<qint64>{1, 2}));
        QCOMPARE(pool.first().title, QStringLiteral("first"));
    }

    // Titles 4 and 5 are in both "all" and "trending" and appear once, at their first place.
    void randomPoolSpansRowsWithoutDuplicates()
    {
        const QJsonObject answer{{"all", titles(1, 5)},
                                 {"trending", titles(4, 7)},
                                 {"anime", titles(20, 21)},
                                 {"continue_watching", titles(30, 31)}};
        const HomeRows rows = rowsFromPreload(answer, kServer, {});
        // Continue watching is not a source of random picks.
        QCOMPARE(ids(rows.randomPool), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 20, 21}));
    }

    // Seven sliders give four addresses. Blanks around a path are trimmed, an address with a
    // scheme stays as it is, and duplicates are found after resolving. An empty poster_url lets
    // movie_poster take over, but an empty backdrop_url still blocks image_url, so the third
    // slider yields nothing.
    void sliderImages()
    {
        const QList<QJsonObject> sliders = {
            {{"poster_url", " /img/a.jpg "}},
            {{"poster_url", ""}, {"movie_poster", "b.jpg"}},
            {{"backdrop_url", ""}, {"image_url", "ignored.jpg"}}, // backdrop present: image not used
            {{"image_url", "https://cdn.test/c.jpg"}},
            {{"poster_url", "/img/a.jpg"}}, // duplicate
            {{"poster_url", "   "}},
            {{"backdrop_url", "http://cdn.test/d.jpg"}},
        };
        QCOMPARE(sliderImageUrls(sliders, kServer),
                 (QStringList{"http://media.test/img/a.jpg", "http://media.test/nivra/b.jpg", "https://cdn.test/c.jpg",
                              "http://cdn.test/d.jpg"}));
    }

    // The order of the checks matters: connection phrases first, then timeouts, then the server's
    // own message, then short texts quoted behind a prefix, and last the general sentence. A
    // refused connection wrapped in "ApiException: " therefore still gets the connection sentence.
    void loadErrors_data()
    {
        const QString connection = QStringLiteral("ارتباط با سرور برقرار نشد. اینترنت خود را بررسی کنید.");
        const QString timeout = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
        const QString processing = QStringLiteral("خطای پردازش داده: ");
        const QString unknown = QStringLiteral("خطای نامشخص در دریافت اطلاعات. لطفاً دوباره تلاش کنید.");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("refused") << "Connection refused" << connection;
        QTest::newRow("lookup") << "Failed host lookup: 'media.test'" << connection;
        QTest::newRow("reset") << "Connection reset by peer" << connection;
        QTest::newRow("unreachable") << "Network is unreachable" << connection;
        QTest::newRow("tls") << "SSL handshake failed" << connection;
        QTest::newRow("timed out") << "Socket operation timed out" << timeout;
        QTest::newRow("timeout") << "request timeout" << timeout;
        QTest::newRow("Timeout is case-sensitive") << "Timeout" << processing + "Timeout";
        QTest::newRow("api error") << "ApiException: اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید."
                                   << "اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.";
        QTest::newRow("api error inside a text") << "Error: ApiException: پیام" << "Error: پیام";
        // Cutting off the prefix would leave an empty message, so the whole text is treated as an
        // ordinary short one.
        QTest::newRow("api error without message") << "ApiException: " << processing + "ApiException: ";
        QTest::newRow("connection wins over api") << "ApiException: Connection refused" << connection;
        QTest::newRow("short text") << "FormatException: bad" << processing + "FormatException: bad";
        // Up to 299 characters the text is quoted; from 300 on it gives way to the general
        // sentence, as an empty text does.
        QTest::newRow("299 characters") << QString(299, 'x') << processing + QString(299, 'x');
        QTest::newRow("300 characters") << QString(300, 'x') << unknown;
        QTest::newRow("empty") << "" << unknown;
    }
    void loadErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        QCOMPARE(home_errors::friendlyNetworkError(text), sentence);
    }

    // The overload for caught failures uses the message of a standard exception and sends it
    // through the same rules.
    void loadErrorsOfCaughtFailures()
    {
        QCOMPARE(home_errors::friendlyNetworkError(std::make_exception_ptr(std::runtime_error("ApiException: پیام"))),
                 QStringLiteral("پیام"));
        // A thrown int has no message to read, so it ends in the general sentence rather than in a
        // second failure.
        QCOMPARE(home_errors::friendlyNetworkError(std::make_exception_ptr(42)),
                 QStringLiteral("خطای نامشخص در دریافت اطلاعات. لطفاً دوباره تلاش کنید."));
    }
};

// Gives this file its own main function without a GUI, so it has to be built as a program separate
// from the bootstrap tests.
QTEST_GUILESS_MAIN(TestHomeDataRows)
#include "test_homedata_rows.moc"
