/*
 * Turns a home-preload answer into the rows of the home feed, and ranks, dates and pools titles
 * for them. An answer is parsed into lists first; some empty rows are then derived from the full
 * title list, the "more" rows are cut from the parsed ones, and the random pool is gathered last
 * because it reads the finished rows. Ranking runs from the rating through the view count to a
 * sorted list, and the year window and the release-year sort share one reading of the year text.
 * The routines keep no state between calls. Ranking and pooling work on pointers into the caller's
 * lists and copy titles only once the choice is made.
 */
#include "home_rows.h"

#include "data/api/server_config.h"
#include "foundation/json_read.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace home_rows {

namespace {

QList<Movie> firstN(const QList<Movie> &list, int n)
{
    return list.mid(0, std::min<qsizetype>(n, list.size()));
}

QList<Movie> filterSeries(const QList<Movie> &list, bool series)
{
    QList<Movie> out;
    out.reserve(list.size());
    for (const Movie &m : list) {
        if (m.isSeries == series)
            out.append(m);
    }
    return out;
}

// The year of a title as a whole number; absent when there is none, it is not a whole number,
// or it is 0.
std::optional<int> wholeYear(const std::optional<QString> &year)
{
    if (!year)
        return std::nullopt;
    bool ok = false;
    // The whole trimmed text has to be a number: " 2021 " gives 2021, while "2021-2023" gives no
    // year.
    const int y = year->trimmed().toInt(&ok);
    if (!ok || y == 0)
        return std::nullopt;
    return y;
}

} // namespace

QList<Movie> parseMovieList(const QJsonValue &value, const ServerConfig &server)
{
    QList<Movie> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            continue;
        try {
            out.append(Movie::fromJson(element.toObject(), server));
        } catch (const std::exception &) {
            // One broken title must not cost the whole row.
        }
    }
    return out;
}

QList<QJsonObject> parseMapList(const QJsonValue &value)
{
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            out.append(element.toObject());
    }
    return out;
}

QList<Movie> moreRow(const QList<Movie> &row, int keepWhole)
{
    // The two limits are separate: `keepWhole` decides whether to cut, kRowSize where. With
    // `keepWhole` 10, a row of 9 comes back whole, a row of 20 gives its last 7, and a row of 11
    // to 13 gives an empty list.
    if (row.size() <= keepWhole)
        return row;
    return row.mid(kRowSize);
}

SplitRow splitRanked(QList<Movie> ranked)
{
    SplitRow split;
    // Up to 13 titles, both halves hold the same titles; with 14, the more row holds just the last
    // one.
    if (ranked.size() <= kRowSize) {
        split.row = ranked;
        split.more = std::move(ranked);
        return split;
    }
    split.row = ranked.first(kRowSize);
    // Dropping the head of a list that is not shared only moves its start: the rest is not copied.
    ranked.remove(0, kRowSize);
    split.more = std::move(ranked);
    return split;
}

HomeRows rowsFromPreload(const QJsonObject &answer, const ServerConfig &server, const HomeRows &current)
{
    HomeRows rows;
    rows.allMovies = parseMovieList(answer.value(QLatin1String("all")), server);

    rows.trending = parseMovieList(answer.value(QLatin1String("trending")), server);
    // A missing key, a value that is not a list and a list without one usable title all end up
    // empty here, so they share the fallback.
    if (rows.trending.isEmpty())
        rows.trending = firstN(rows.allMovies, 8);

    // Series are filtered out before the emptiness check, so a "movies" list holding nothing but
    // series also falls back to the full list.
    rows.movies = filterSeries(parseMovieList(answer.value(QLatin1String("movies")), server), false);
    if (rows.movies.isEmpty())
        rows.movies = filterSeries(rows.allMovies, false);

    rows.series = parseMovieList(answer.value(QLatin1String("series")), server);
    if (rows.series.isEmpty())
        rows.series = filterSeries(rows.allMovies, true);

    rows.newReleases = parseMovieList(answer.value(QLatin1String("new_releases")), server);
    if (rows.newReleases.isEmpty()) {
        // The last 8 titles, turned round: with 20 titles these are indexes 19 down to 12. With
        // fewer than 8 the start stays at 0 and the whole list is reversed.
        const QList<Movie> tail = rows.allMovies.mid(std::max<qsizetype>(0, rows.allMovies.size() - 8));
        rows.newReleases.reserve(tail.size());
        std::reverse_copy(tail.cbegin(), tail.cend(), std::back_inserter(rows.newReleases));
    }

    // These rows have no fallback; when the answer lacks them they stay empty.
    rows.continueWatching = parseMovieList(answer.value(QLatin1String("continue_watching")), server);
    rows.updatedSeries = parseMovieList(answer.value(QLatin1String("updated_series")), server);
    rows.bestRecentMovies = parseMovieList(answer.value(QLatin1String("best_recent_movies")), server);
    rows.bestRecentSeries = parseMovieList(answer.value(QLatin1String("best_recent_series")), server);
    rows.animeRow = parseMovieList(answer.value(QLatin1String("anime")), server);

    rows.bestRecentMoviesMore = moreRow(rows.bestRecentMovies, 10);
    rows.bestRecentSeriesMore = moreRow(rows.bestRecentSeries, 10);
    rows.animeMore = moreRow(rows.animeRow, kRowSize);

    // Filled only by the category pages loaded after the answer.
    rows.recentlyUpdated = current.recentlyUpdated;

    // Has to follow the assignments above, `recentlyUpdated` included: a row filled after this
    // point would be absent from the pool.
    rows.randomPool = randomPoolOf(rows);
    rows.sliders = parseMapList(answer.value(QLatin1String("sliders")));
    return rows;
}

double ratingScore(const Movie &movie)
{
    double v = 0.0;
    if (movie.rating > 0) {
        v = movie.rating;
    } else if (movie.imdbScore) {
        bool ok = false;
        const double parsed = movie.imdbScore->trimmed().toDouble(&ok);
        v = ok ? parsed : 0.0;
    }
    // Text such as "nan" or "inf" parses successfully. A NaN score would give the sort in
    // trendRank an inconsistent order.
    if (!std::isfinite(v))
        return 0.0;
    // 87 becomes 8.7 and 870 also becomes 8.7; exactly 10 is left alone.
    if (v > 10 && v <= 100)
        v /= 10;
    else if (v > 100)
        v /= 100;
    // Only the IMDb text can bring a negative value here, since `rating` is used only above 0.
    if (v < 0)
        v = 0;
    if (v > 10)
        v = 10;
    return v;
}

double trendScore(const Movie &movie)
{
    // Negative counts are taken as 0, which keeps the logarithm defined and the factor at 1. A
    // rating of 8 scores 8 with no views and 8 * (1 + 3) = 32 with 999; a rating of 0 stays 0
    // however many views there are.
    const double views = movie.viewsCount > 0 ? double(movie.viewsCount) : 0.0;
    return ratingScore(movie) * (1.0 + std::log10(views + 1.0));
}

bool yearInWindow(const std::optional<QString> &year, int currentYear)
{
    const auto y = wholeYear(year);
    if (!y)
        return true;
    // For 2024 the window is 2023 to 2025, both ends included.
    return *y >= currentYear - 1 && *y <= currentYear + 1;
}

QList<Movie> trendRank(const QList<Movie> &titles, int currentYear, bool enforceWindow)
{
    struct Scored
    {
        double score;
        // Points into `titles`, so sorting moves small entries instead of whole titles; the list
        // must stay unchanged until the copy below.
        const Movie *movie;
    };
    QList<Scored> scored;
    scored.reserve(titles.size());
    for (const Movie &m : titles) {
        if (enforceWindow && !yearInWindow(m.year, currentYear))
            continue;
        scored.append({trendScore(m), &m});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    QList<Movie> out;
    // Cut after sorting, so the titles dropped are the lowest scored.
    const qsizetype n = std::min<qsizetype>(scored.size(), kRankLimit);
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(*scored[i].movie);
    return out;
}

QList<Movie> sortByReleaseYear(const QList<Movie> &titles, int currentYear, qsizetype limit)
{
    struct Dated
    {
        int year;
        const Movie *movie;
    };
    QList<Dated> dated;
    dated.reserve(titles.size());
    for (const Movie &m : titles) {
        const auto y = wholeYear(m.year);
        // Unlike yearInWindow, a title without a usable year is left out here, as it has no place
        // in the order.
        if (y && *y >= 1900 && *y <= currentYear + 1)
            dated.append({*y, &m});
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.year > b.year; });

    const qsizetype n = limit < 0 ? dated.size() : std::min(limit, dated.size());
    QList<Movie> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(*dated[i].movie);
    return out;
}

QList<Movie> uniquePosterPool(std::initializer_list<const QList<Movie> *> lists)
{
    qsizetype total = 0;
    for (const QList<Movie> *list : lists)
        total += list->size();
    // Choose first, copy once: the titles kept, in order.
    QList<const Movie *> kept;
    QSet<qint64> seen;
    kept.reserve(total);
    seen.reserve(total);
    for (const QList<Movie> *list : lists) {
        for (const Movie &m : *list) {
            // A title skipped for lack of a poster is not marked as seen, so a later entry with
            // the same id and a poster can still be kept.
            if (m.id <= 0 || m.posterUrl.isEmpty() || seen.contains(m.id))
                continue;
            seen.insert(m.id);
            kept.append(&m);
        }
    }
    // Commonly every title of the first list is kept and the other rows add nothing new.
    const QList<Movie> *first = lists.size() > 0 ? *lists.begin() : nullptr;
    // `kept` follows the order of the lists, so if its last pointer is the first list's last
    // title, nothing came from a later list, and the equal count then means nothing was skipped.
    // The count alone is not enough: a first list of 3 with one title skipped and one added from
    // another row also gives 3.
    if (first && kept.size() == first->size()
        && (kept.isEmpty() || (kept.constFirst() == first->constData() && kept.constLast() == &first->constLast())))
        return *first;
    QList<Movie> out;
    out.reserve(kept.size());
    for (const Movie *m : std::as_const(kept))
        out.append(*m);
    return out;
}

QList<Movie> uniquePosterPool(const QList<Movie> &titles)
{
    return uniquePosterPool({&titles});
}

QList<Movie> randomPoolOf(const HomeRows &rows)
{
    // The full list goes first: its entry wins for an id found in several rows, and it is the list
    // that can be shared whole. `continueWatching` is not among them, so titles found only there
    // stay out of the pool.
    return uniquePosterPool({&rows.allMovies, &rows.trending, &rows.movies, &rows.series, &rows.newReleases,
                             &rows.updatedSeries, &rows.recentlyUpdated, &rows.bestRecentMovies,
                             &rows.bestRecentMoviesMore, &rows.bestRecentSeries, &rows.bestRecentSeriesMore,
                             &rows.animeRow, &rows.animeMore});
}

QStringList sliderImageUrls(const QList<QJsonObject> &sliders, const ServerConfig &server)
{
    QStringList urls;
    for (const QJsonObject &slider : sliders) {
        QString address = JsonRead::text(slider.value(QLatin1String("poster_url"))).trimmed();
        if (address.isEmpty())
            address = JsonRead::text(slider.value(QLatin1String("movie_poster"))).trimmed();
        if (address.isEmpty()) {
            // The key's presence decides, not its text: when "backdrop_url" exists, "image_url" is
            // not read, even if the backdrop turns out empty.
            const QLatin1String key = slider.contains(QLatin1String("backdrop_url")) ? QLatin1String("backdrop_url")
                                                                                     : QLatin1String("image_url");
            address = JsonRead::text(slider.value(key)).trimmed();
        }
        if (address.isEmpty())
            continue;
        if (!address.startsWith(QLatin1String("http")))
            address = server.absoluteMediaUrl(address);
        // Compared in absolute form, so a relative and a full spelling that resolve to the same
        // address count once; the first position is kept.
        if (!urls.contains(address))
            urls.append(address);
    }
    return urls;
}

} // namespace home_rows
