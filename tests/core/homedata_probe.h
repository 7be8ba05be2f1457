#pragma once

#include "data/catalogue/app_bootstrap.h"

#include <QSet>

// Every id in every home row, to prove that nothing of an earlier user is left.
inline QSet<qint64> everyHomeRowId(const AppBootstrap &b)
{
    QSet<qint64> out;
    const auto &r = b.rows();
    for (const QList<Movie> *row :
         {&r.allMovies, &r.trending, &r.movies, &r.series, &r.newReleases, &r.continueWatching, &r.updatedSeries,
          &r.recentlyUpdated, &r.bestRecentMovies, &r.bestRecentMoviesMore, &r.bestRecentSeries,
          &r.bestRecentSeriesMore, &r.animeRow, &r.animeMore, &r.randomPool})
        for (const Movie &m : *row)
            out.insert(m.id);
    return out;
}
