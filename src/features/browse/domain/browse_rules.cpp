/*
 * Stateless helpers that turn route keys, saved rows and title fields into what the list screens
 * need. Matching runs a title's names through splitting, translation to Persian and key
 * normalisation, in that order, before comparing them with the wanted key. Reading saved rows and
 * appending a page both keep a set of ids, so a repeated title is dropped without searching the
 * list again.
 */
#include "browse_rules.h"

#include "data/api/server_config.h"
#include "data/models/genre_country_translations.h"
#include "foundation/persian_utils.h"

#include <QRegularExpression>
#include <QSet>

namespace browse {

Category categoryOf(const QString &key)
{
    using namespace Qt::StringLiterals;
    // Both keys return the API category "series", so they share the cache key "all_movies_series".
    if (key == u"series"_s || key == u"latest-series"_s)
        return {u"series"_s, u"تمام سریال‌ها"_s, u"series"_s};
    if (key == u"movies"_s || key == u"latest-movies"_s)
        return {u"movies"_s, u"تمام فیلم‌ها"_s, u"movies"_s};
    // Keeps its own API category for the listing, but its scope is all movies, so a search here is
    // not limited to the recent ones.
    if (key == u"best-recent-movies"_s)
        return {key, u"بهترین فیلم‌های اخیر"_s, u"movies"_s};
    if (key == u"best-recent-series"_s)
        return {key, u"بهترین سریال‌های اخیر"_s, u"series"_s};
    if (key == u"new-releases"_s)
        return {key, u"تازه‌ها"_s, u"all"_s};
    if (key == u"updated"_s || key == u"updated-series"_s)
        return {u"updated"_s, u"بروزرسانی‌شده‌ها"_s, u"all"_s};
    if (key == u"anime"_s)
        return {key, u"انیمه و انیمیشن‌ها"_s, u"anime"_s};
    // Also reached by an empty key or one in other letter case, such as "Movies".
    return {u"all"_s, u"تمام فیلم‌ها"_s, u"all"_s};
}

QString allTitlesCacheKey(const QString &apiCategory)
{
    return QStringLiteral("all_movies_") + apiCategory;
}

QStringList splitNames(const QString &text)
{
    // Static, so the pattern is compiled once. "Action, Drama/Crime" gives three names.
    static const QRegularExpression separators(QStringLiteral("[,،/]"));
    QStringList out;
    for (const QString &part : text.split(separators)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

bool matchesFilter(const Movie &title, bool byCountry, const QString &wantedKey)
{
    // Without this check a name whose normalised form is empty would equal an empty key.
    if (wantedKey.isEmpty())
        return false;
    if (byCountry) {
        const QString country = title.country.value_or(QString()).trimmed();
        if (country.isEmpty())
            return false;
        for (const QString &part : splitNames(country)) {
            if (GenreCountryTranslations::normalizeKey(GenreCountryTranslations::countryToPersian(part)) == wantedKey)
                return true;
        }
        return false;
    }
    QStringList names;
    // The genre list wins over the genre text, which is read only when the list is absent or
    // empty. List entries are trimmed but not split.
    if (title.genres && !title.genres->isEmpty()) {
        for (const QString &g : *title.genres) {
            const QString t = g.trimmed();
            if (!t.isEmpty())
                names.append(t);
        }
    } else {
        names = splitNames(title.genre);
    }
    // Spares translating the same name twice; the result does not depend on it.
    names.removeDuplicates();
    for (const QString &name : names) {
        if (GenreCountryTranslations::normalizeKey(GenreCountryTranslations::genreToPersian(name)) == wantedKey)
            return true;
    }
    return false;
}

QList<Movie> readSavedTitles(const QList<QJsonObject> &rows, const ServerConfig &server)
{
    QList<Movie> out;
    QSet<qint64> seen;
    for (const QJsonObject &row : rows) {
        QJsonObject map = row.value(QStringLiteral("movie")).isObject() ? row.value(QStringLiteral("movie")).toObject() : row;
        // An existing "id" is never overwritten, and "movie_id" is looked up in the same map that
        // was chosen above.
        if (!map.contains(QStringLiteral("id")) && map.contains(QStringLiteral("movie_id")))
            map.insert(QStringLiteral("id"), map.value(QStringLiteral("movie_id")));
        try {
            Movie m = Movie::fromJson(map, server);
            if (m.id <= 0 || seen.contains(m.id))
                continue;
            seen.insert(m.id);
            out.append(std::move(m));
        } catch (const std::exception &) {
            // A row that cannot be read is left out; the others still show.
        }
    }
    return out;
}

QString shownError(const QString &text)
{
    // Only a prefix at the very start is cut: "ApiException: timeout" becomes "timeout".
    static const QString prefix = QStringLiteral("ApiException: ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString ratingText(double rating)
{
    return PersianUtils::toFaDigits(QString::number(rating, 'f', 1));
}

int appendNew(QList<Movie> &titles, const QList<Movie> &page)
{
    // Holds the listed ids and then each one added: titles 1, 2, 3 with page 3, 4, 4 become 1, 2,
    // 3, 4, and the result is 1.
    QSet<qint64> ids;
    ids.reserve(titles.size() + page.size());
    for (const Movie &m : titles)
        ids.insert(m.id);
    int added = 0;
    for (const Movie &m : page) {
        if (ids.contains(m.id))
            continue;
        ids.insert(m.id);
        titles.append(m);
        ++added;
    }
    return added;
}

} // namespace browse
