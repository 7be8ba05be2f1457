#pragma once

#include "data/models/movie.h"

#include <QList>
#include <QString>

class MovieSearchEngine;

// How the search tab orders what the local engine and the server found. Scores are the
// engine's; ties keep the order in which the titles were met.
namespace SearchTabRanking {

// Local titles first, then the server's, each id once (the first copy wins); when any title
// scores above 0 only those stay; best score first.
QList<Movie> mergeAndRank(MovieSearchEngine *engine, const QList<Movie> &local, const QList<Movie> &server,
                          const QString &query);

// The titles of a further server page that join the shown list, in their order: the new ones
// (by id) that score above 0; when none does, none while a shown title scores above 0, else
// every new one.
QList<Movie> keptFromPage(MovieSearchEngine *engine, const QList<Movie> &shown, const QList<Movie> &page,
                          const QString &query);

// The first `count` titles by views, most first (stable).
QList<Movie> topByViews(QList<Movie> titles, int count);
// The first `count` titles by rating, best first (stable).
QList<Movie> topByRating(QList<Movie> titles, int count);

// A failure's text as the screen shows it: without its first "ApiException: ".
QString shownError(const QString &text);

} // namespace SearchTabRanking
