#pragma once

#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

class ServerConfig;

// The GUI-free rules of the list screens: the all-titles category table, the genre and country
// matching of the filtered list, the reading of saved-title rows and the small texts.
namespace browse {

struct Category
{
    QString apiCategory;
    QString title;
    // "all", "movies", "series" or "anime": the content type the search keeps.
    QString scope;
};

// The category of an "/all-movies" key, compared exactly; an unknown key lists everything.
Category categoryOf(const QString &key);

// The screen-cache key of an API category; keys of one category share it.
QString allTitlesCacheKey(const QString &apiCategory);

// Splits a text list at ",", "،" and "/", trims the parts and drops empty ones.
QStringList splitNames(const QString &text);

// Whether a title belongs to the wanted genre or country. `wantedKey` is already normalised;
// an empty key matches nothing. English and Persian names match through the translation tables.
bool matchesFilter(const Movie &title, bool byCountry, const QString &wantedKey);

// The saved titles of a "get_favorites" answer: a row's "movie" map or the row itself, "id"
// taken from "movie_id" when absent; unreadable rows and ids of 0 or below skipped, and a repeated
// id kept at its first place.
QList<Movie> readSavedTitles(const QList<QJsonObject> &rows, const ServerConfig &server);

// The failure text a screen shows: its message without a leading "ApiException: ".
QString shownError(const QString &text);

// A rating with one decimal in Persian digits ("۸.۰").
QString ratingText(double rating);

// Appends `page` to `titles`, leaving out ids already listed (and repeats within the page).
// Returns the number of titles added.
int appendNew(QList<Movie> &titles, const QList<Movie> &page);

} // namespace browse

// The all-titles list as the screen cache keeps it: the titles and how many pages they span,
// so a returning screen asks for the page after them.
struct CachedTitlePages
{
    QList<Movie> titles;
    int pages = 0;
    bool hasMore = true;
    qint64 total = 0;
};
Q_DECLARE_METATYPE(CachedTitlePages)
