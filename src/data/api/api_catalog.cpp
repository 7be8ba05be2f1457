// Titles and the catalogue: lists, search, details, links, the home answer, and the details
// cache with its country index that the browse lists read.

#include "api_service.h"

#include "api_action_helpers.h"

#include "foundation/off_thread.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <QCoroFuture>

#include <vector>

using namespace ApiActionHelpers;

namespace
{

// Fallback for both getMovieLinks and getEpisodeLinks. It carries the two keys with empty values,
// so a caller can read the list and the subtitle address without first testing that they exist.
QJsonObject defaultLinks()
{
    return QJsonObject{{QStringLiteral("links"), QJsonArray()}, {QStringLiteral("subtitle_url"), QString()}};
}

const QString kMovieNotFound = QStringLiteral("فیلم یافت نشد");

} // namespace

// Drops the English articles wherever they stand, ignoring case, and joins the other words with
// single spaces: "The Lord of the Rings" becomes "Lord of Rings".
QString ApiService::cleanSearchQuery(const QString &query)
{
    const QString trimmed = query.trimmed();
    // With the Unicode option \s also matches separators beyond ASCII, such as a no-break space.
    // Being static, the pattern is compiled once.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList kept;
    for (const QString &word : trimmed.split(spaces, Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        if (lower == QLatin1String("the") || lower == QLatin1String("a") || lower == QLatin1String("an"))
            continue;
        kept.append(word);
    }
    // A query made only of articles, such as "The A", would end up empty and find nothing, so the
    // trimmed text is returned in that case.
    return kept.isEmpty() ? trimmed : kept.join(QLatin1Char(' '));
}

QCoro::Task<QList<Movie>> ApiService::getMovies()
{
    const QJsonValue data = co_await get(QStringLiteral("get_movies"));
    // Two shapes are accepted: an object holding the titles under "movies", or the list itself.
    // Anything else falls through to listOfTitles unchanged.
    if (data.isObject() && data.toObject().value(QStringLiteral("movies")).isArray())
        co_return listOfTitles(data.toObject().value(QStringLiteral("movies")));
    co_return listOfTitles(data);
}

QCoro::Task<ApiService::MoviesPage> ApiService::getMoviesPaginated(QString category, int limit, int page)
{
    const Params params{{QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("category"), category}};
    const QJsonValue data = co_await get(QStringLiteral("get_movies_paginated"), params);
    if (!data.isObject())
        throw ApiException(QStringLiteral("پاسخ get_movies_paginated نامعتبر است"));
    MoviesPage result;
    // The whole answer is kept beside the parsed titles, so the caller can still read its other
    // fields.
    result.data = data.toObject();
    const QJsonValue movies = result.data.value(QStringLiteral("movies"));
    // An absent or null "movies" passes this check and goes on to listOfTitles. A value of another
    // type, such as a string or an object, is a format error.
    if (!movies.isUndefined() && !movies.isNull() && !movies.isArray())
        throw ApiFormatError(std::string("get_movies_paginated: movies is not a list"));
    result.movies = listOfTitles(movies);
    co_return result;
}

QCoro::Task<QList<Movie>> ApiService::searchMovies(QString query, int limit, int page)
{
    const QString cleaned = cleanSearchQuery(query);
    // cleanSearchQuery returns empty text only for a blank query, and that is answered here
    // without a request.
    if (cleaned.trimmed().isEmpty())
        co_return QList<Movie>{};
    const Params params{{QStringLiteral("q"), cleaned},
                        {QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)}};
    // An answer of a page of titles is megabytes of JSON on a large catalogue: both its parse and
    // the reading of its titles run on a pool thread, so typing never waits on them. The
    // client's settings are copied first, as the client may be gone by the time the answer is.
    ServerConfig server = m_options.server;
    // The parsed answer is handed over, not shared: it is freed on the pool thread too.
    QJsonValue data = co_await getReadOffThread(QStringLiteral("search"), params);
    OffThread::Result<QList<Movie>> titles = co_await ApiActionHelpers::titlesOnPool(std::move(data), std::move(server));
    co_return titles.take();
}

// Gives nullopt for a failed request, an answer that is not a list and an empty list alike.
// Failures are only logged, so a caller needs no exception handling to carry on without top
// searches.
QCoro::Task<std::optional<QList<Movie>>> ApiService::tryGetTopSearches()
{
    try {
        const QJsonValue data = co_await get(QStringLiteral("get_top_searches"));
        if (!data.isArray() || data.toArray().isEmpty())
            co_return std::nullopt;
        co_return listOfTitles(data);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "get_top_searches: none:" << redact(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Asks the server each time and does not touch the details cache; getMovieDetailsBatch is what
// stores the results.
QCoro::Task<Movie> ApiService::getMovieDetails(qint64 id)
{
    const Params params{{QStringLiteral("id"), idText(id)}};
    const QJsonValue data = co_await get(QStringLiteral("get_movie_details"), params);
    if (!data.isObject())
        throw ApiException(kMovieNotFound);
    co_return Movie::fromJson(data.toObject(), m_options.server);
}

QCoro::Task<ApiService::Map> ApiService::getMovieLinks(qint64 movieId)
{
    const Params params{{QStringLiteral("movie_id"), idText(movieId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_movie_links"), params);
    co_return mapOrDefault(data, defaultLinks());
}

QCoro::Task<ApiService::Map> ApiService::getEpisodeLinks(qint64 episodeId)
{
    const Params params{{QStringLiteral("episode_id"), idText(episodeId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_episode_links"), params);
    co_return mapOrDefault(data, defaultLinks());
}

QCoro::Task<ApiService::Map> ApiService::getMovieEpisodes(qint64 movieId)
{
    const Params params{{QStringLiteral("movie_id"), idText(movieId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_movie_episodes"), params);
    co_return mapOrDefault(data, QJsonObject{{QStringLiteral("seasons"), QJsonArray()}});
}

QCoro::Task<ApiService::MapList> ApiService::getMovieCast(qint64 movieId)
{
    return getListOfMaps(QStringLiteral("get_movie_cast"), {{QStringLiteral("movie_id"), idText(movieId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getSliders()
{
    const QJsonValue data = co_await get(QStringLiteral("get_sliders"));
    co_return listOfMaps(data);
}

// Calls transfer directly instead of get, which lets it use its own timeout and parse the body on
// a pool thread. The token is added to the query only when one is set.
QCoro::Task<ApiService::Map> ApiService::homePreload()
{
    Params query{{QStringLiteral("action"), QStringLiteral("home_preload")}};
    if (m_token)
        query.append({QStringLiteral("token"), *m_token});
    QJsonValue data;
    try {
        Answer answer = co_await transfer(Method::Get, QStringLiteral("home_preload"), apiUrl(query), QByteArray(),
                                          m_options.timing.homePreloadTimeoutMs);
        // Megabytes of JSON: parsed on a pool thread while the UI keeps drawing.
        OffThread::Result<QJsonValue> unwrapped = co_await unwrapOnPool(answer.status, std::move(answer.body), secretsOf());
        // Taken inside the try so that anything it throws passes through the same handlers as a
        // failed transfer.
        data = unwrapped.take();
    } catch (const ApiException &) {
        // Handlers are tried in order, so this one must come first: an ApiException leaves
        // unchanged, and only other exceptions are turned into a friendly error.
        throw;
    } catch (const std::exception &e) {
        throw friendlyError(e);
    }
    if (!data.isObject())
        throw ApiException(QStringLiteral("پاسخ home_preload نامعتبر است"));
    co_return data.toObject();
}

// ---------------------------------------------------------------------------------------------
// Details cache and country index

std::optional<Movie> ApiService::cachedDetails(qint64 id) const
{
    const auto it = m_detailsCache.constFind(id);
    if (it == m_detailsCache.constEnd())
        return std::nullopt;
    return it.value();
}

// Turns a failure into nullopt, so one bad title cannot abort the batch that getMovieDetailsBatch
// is awaiting.
QCoro::Task<std::optional<Movie>> ApiService::fetchDetailsQuietly(qint64 id)
{
    try {
        co_return co_await getMovieDetails(id);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "details of" << id << "left out:" << redact(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Cached titles come first in the result, then the fetched ones, so the order of ids is not kept.
// For ids 5, 5, 7, 9 with 7 cached and a batch size of 2, the duplicate is dropped, 5 and 9 are
// fetched together, and the result is 7, 5, 9. Titles that fail are left out, and onBatch hears
// only of fetched ones.
QCoro::Task<QList<Movie>> ApiService::getMovieDetailsBatch(QList<qint64> ids, int batchSize, BatchCallback onBatch)
{
    QList<qint64> unique;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    }
    QList<Movie> result;
    QList<qint64> missing;
    for (qint64 id : unique) {
        const auto it = m_detailsCache.constFind(id);
        if (it == m_detailsCache.constEnd()) {
            missing.append(id);
        } else {
            result.append(it.value());
            // Indexing a cached title again is harmless, since the ids are held in sets, and it
            // picks up countries that gave no key earlier, for instance because no translator was
            // set then.
            indexMovieCountries(it.value());
        }
    }
    // A size of zero or less would keep the loop below from advancing, so it is raised to 1.
    const int size = std::max(1, batchSize);
    for (qsizetype start = 0; start < missing.size(); start += size) {
        const QList<qint64> chunk = missing.mid(start, size);
        // Tasks start at once, so the whole chunk is in flight before the first await.
        std::vector<QCoro::Task<std::optional<Movie>>> running;
        running.reserve(chunk.size());
        for (qint64 id : chunk)
            running.push_back(fetchDetailsQuietly(id));
        QList<Movie> fetched;
        // Awaiting in chunk order keeps the titles in that order whichever answer arrives first.
        // The next chunk starts only once this one is done, so at most size requests from this
        // call run at a time.
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            std::optional<Movie> movie = co_await std::move(running[size_t(i)]);
            // A failed title is not cached, so a later batch asks for it again.
            if (!movie)
                continue;
            // The cache key is the id that was asked for, while the country index uses the id
            // inside the title.
            m_detailsCache.insert(chunk.at(i), *movie);
            indexMovieCountries(*movie);
            fetched.append(*movie);
        }
        result.append(fetched);
        // Called after the cache and the index are updated, so the callback can already read both
        // for these titles. A chunk in which every title failed is not reported.
        if (!fetched.isEmpty() && onBatch)
            onBatch(fetched);
    }
    co_return result;
}

// Files the title under each of its countries: every name is translated, then normalized into the
// key. Ids are only added here, so a title whose country changes stays under its former key too.
void ApiService::indexMovieCountries(const Movie &movie)
{
    if (movie.id <= 0 || !movie.country || movie.country->trimmed().isEmpty())
        return;
    // Splits on the Latin comma, the Arabic comma (U+060C) and the slash, so "France / Italy"
    // gives two countries. Spaces around the names are trimmed in the loop.
    static const QRegularExpression separators(QStringLiteral("[,\u060c/]"));
    for (const QString &raw : movie.country->trimmed().split(separators)) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // Without a translator, or when it gives no name, the part is skipped. The same holds for
        // the normalizer below, so both must be set before anything is indexed.
        const QString persian = m_countryTranslator ? m_countryTranslator(part) : QString();
        if (persian.isEmpty())
            continue;
        const QString key = m_countryNormalizer ? m_countryNormalizer(persian) : QString();
        if (key.isEmpty())
            continue;
        m_countryToMovieIds[key].insert(movie.id);
    }
}

// The key must already be in the normalizer's form, as it is matched exactly. An unknown key gives
// an empty set, and the answer covers only titles indexed so far, not the whole catalogue.
QSet<qint64> ApiService::getMovieIdsForCountry(const QString &key) const
{
    return m_countryToMovieIds.value(key);
}

