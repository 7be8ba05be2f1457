#pragma once

#include "data/models/movie.h"

#include <QList>
#include <QSet>
#include <QString>

// The related titles of a title page: every title of the home rows scored against the current
// title (same franchise, shared title words, same director, shared cast, shared genres weighted
// by their rarity), then picked with limits on one franchise and one director.
namespace RelatedTitles {

constexpr int kMaxPicked = 9;

// The name a title is compared by: its original title when not empty, else its title.
QString nameOf(const Movie &m);
// The name lower-cased with every character but a-z, 0-9 and Arabic letters removed.
QString titleKey(const Movie &m);
QString franchiseKey(const Movie &m);
QSet<QString> titleTokens(const Movie &m);
QSet<QString> genresOf(const Movie &m);
QString normDirector(const Movie &m);
QSet<QString> castOf(const Movie &m);

// 0..103: shorter names, higher ratings, trending and new titles first among equals.
int tieBreak(const Movie &m);

struct Context
{
    QSet<QString> genres;
    QString franchise;
    QSet<QString> tokens;
    QString director;
    QSet<QString> cast;
    bool isSeries = false;
    QHash<QString, int> genreFrequency;
    int poolSize = 0;
};
Context contextOf(const Movie &current, const QList<Movie> &pool);
int scoreCandidate(const Movie &candidate, const Context &context);

// The pool from the home rows in order, each record once (records of the same id collapse to
// the first, so a title never shows twice).
QList<Movie> poolOf(const QList<QList<Movie>> &rows);

// Up to nine titles related to `current`, best first.
QList<Movie> computeRelated(const Movie &current, const QList<Movie> &pool);

} // namespace RelatedTitles
