#pragma once

#include "data/models/movie.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

class ServerConfig;

// The rows of the home feed and the pure routines that fill and rank them. Nothing here
// touches the network, the preferences or the clock: the current year comes in as an argument,
// so the ranking can be checked for any date.
namespace home_rows {

// A ranked row holds this many titles; the rest go to its "more" row.
inline constexpr int kRowSize = 13;
// The random pool is never built from more than this many ranked titles.
inline constexpr int kRankLimit = 999;

struct HomeRows
{
    QList<Movie> allMovies;
    QList<Movie> trending;
    QList<Movie> movies;
    QList<Movie> series;
    QList<Movie> newReleases;
    QList<Movie> continueWatching;
    QList<Movie> updatedSeries;
    QList<Movie> recentlyUpdated;
    QList<Movie> bestRecentMovies;
    QList<Movie> bestRecentMoviesMore;
    QList<Movie> bestRecentSeries;
    QList<Movie> bestRecentSeriesMore;
    QList<Movie> animeRow;
    QList<Movie> animeMore;
    QList<Movie> randomPool;
    QList<QJsonObject> sliders;
};

// A list of titles from an answer's value: not a list gives an empty row; elements that are
// not maps, or that the record refuses, are skipped.
QList<Movie> parseMovieList(const QJsonValue &value, const ServerConfig &server);
// String-keyed maps of a list; other elements are skipped; not a list gives an empty list.
QList<QJsonObject> parseMapList(const QJsonValue &value);

// The rows a home-preload answer gives, built completely before anyone sees them.
// `recentlyUpdated` is not part of the answer: it is taken from `current`, and the random pool
// is rebuilt over every row.
HomeRows rowsFromPreload(const QJsonObject &answer, const ServerConfig &server, const HomeRows &current);

// The "more" row beside a row: the row itself when it holds at most `keepWhole` titles, else the
// row without its first 13.
QList<Movie> moreRow(const QList<Movie> &row, int keepWhole);

// A ranked list cut into the row (first 13) and its more row (the rest, or the row when there
// is no rest). Taken by value: a list handed over with std::move gives up its titles to the more
// row instead of having them copied.
struct SplitRow
{
    QList<Movie> row;
    QList<Movie> more;
};
SplitRow splitRanked(QList<Movie> ranked);

// The rating on a 0..10 scale: `rating` when above 0, else the IMDb score text; values on a
// 100 scale or a 10,000 scale are brought back to 10.
double ratingScore(const Movie &movie);
// Rating weighted by how often the title was watched: rating * (1 + log10(views + 1)).
double trendScore(const Movie &movie);
// A title without a usable year counts as inside the window; otherwise it must lie within one
// year of `currentYear`.
bool yearInWindow(const std::optional<QString> &year, int currentYear);
// Titles by trend score, highest first, stable for equal scores, at most 999.
QList<Movie> trendRank(const QList<Movie> &titles, int currentYear, bool enforceWindow = true);
// Titles with a real year (1900 .. next year), newest first, stable within a year. With a
// `limit` of 0 or more, only that many of the first titles are given.
QList<Movie> sortByReleaseYear(const QList<Movie> &titles, int currentYear, qsizetype limit = -1);
// Titles with an id above 0 and a poster, each id once (the first with a poster wins).
QList<Movie> uniquePosterPool(const QList<Movie> &titles);
// The same over several lists taken one after the other. When the pool turns out to be the
// first list as it is, that list is shared rather than copied title by title.
QList<Movie> uniquePosterPool(std::initializer_list<const QList<Movie> *> lists);
// The pool of random picks over every row of `rows`, in the order the home data lists them.
QList<Movie> randomPoolOf(const HomeRows &rows);

// The image address of each slider (poster, movie poster, backdrop or image), absolute, without
// duplicates, empty ones skipped.
QStringList sliderImageUrls(const QList<QJsonObject> &sliders, const ServerConfig &server);

} // namespace home_rows
