// The actions of the product API, each a thin layer over the transport in api_service.cpp.

#include "api_service.h"

#include "foundation/json_read.h"
#include "foundation/off_thread.h"

#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <QCoroFuture>

#include <cmath>

namespace
{

using Params = ApiService::Params;

// The home answer is megabytes of JSON: it is parsed on a pool thread while the UI
// keeps drawing. A plain function, not a coroutine: the work's captures stay outside any frame.
QFuture<OffThread::Result<QJsonValue>> unwrapOnPool(int status, QString body)
{
    // The body is moved into the closure, so a large text is handed over rather than copied, and
    // the worker refers to none of the caller's variables.
    return OffThread::run([status, body = std::move(body)] { return ApiService::unwrap(status, body); });
}

// Ids travel as text in every request; the format ignores the user's locale, so 1500 becomes
// "1500" without a group separator.
QString idText(qint64 v)
{
    return QString::number(v);
}

// A decimal in its shortest form with at least one digit after the point ("4.0", "3.5").
QString decimalText(double v)
{
    // 4.0 first prints as "4" and gains ".0", while 3.5 already has its point. A value printed
    // with an exponent, such as 1e+20, is left alone because ".0" after the exponent would not be
    // a number, and the isfinite test keeps the suffix off "inf" and "nan".
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && std::isfinite(v))
        s += QStringLiteral(".0");
    return s;
}


// An integer from an integer value, else from its text form; absent when unparsable.
std::optional<qint64> integerOf(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 7.0 is taken as 7. A fractional number such as 7.5 is not cut down to 7; it goes on to
        // the text route, where only whole numbers parse.
        if (std::isfinite(d) && d == std::trunc(d))
            return static_cast<qint64>(d);
    }
    // A missing field and an explicit null both mean "no integer", which callers can tell apart
    // from a real 0.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    bool ok = false;
    // toLongLong gives 0 on failure, so only the ok flag separates the text "0" from text that is
    // no number or does not fit in 64 bits.
    const qint64 n = JsonRead::textOrJson(v).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QJsonObject defaultLinks()
{
    return QJsonObject{{QStringLiteral("links"), QJsonArray()}, {QStringLiteral("subtitle_url"), QString()}};
}

const QString kMovieNotFound = QStringLiteral("فیلم یافت نشد");

} // namespace

// ---------------------------------------------------------------------------------------------
// Titles and catalogue

QString ApiService::cleanSearchQuery(const QString &query)
{
    // Drops English articles before a search: "The Lord of the Rings" becomes "Lord of Rings".
    // Runs of spaces between the kept words shrink to one.
    const QString trimmed = query.trimmed();
    // Static, so the pattern is compiled once. The Unicode option makes \s match spaces outside
    // ASCII too, such as the no-break space.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList kept;
    for (const QString &word : trimmed.split(spaces, Qt::SkipEmptyParts)) {
        // Only the comparison uses lower case; the word is kept as it was typed.
        const QString lower = word.toLower();
        if (lower == QLatin1String("the") || lower == QLatin1String("a") || lower == QLatin1String("an"))
            continue;
        kept.append(word);
    }
    // A query made only of articles, such as "The", would end up empty and find nothing, so the
    // trimmed original is used instead.
    return kept.isEmpty() ? trimmed : kept.join(QLatin1Char(' '));
}

QCoro::Task<QList<Movie>> ApiService::getMovies()
{
    const QJsonValue data = co_await get(QStringLiteral("get_movies"));
    // The list may come bare or wrapped in an object under "movies"; both shapes are accepted.
    // Anything else goes to listOfTitles as it is.
    if (data.isObject() && data.toObject().value(QStringLiteral("movies")).isArray())
        co_return listOfTitles(data.toObject().value(QStringLiteral("movies")));
    co_return listOfTitles(data);
}

// Returns one page as both parsed titles and the raw answer object, so a caller can still read
// whatever fields came beside the list.
QCoro::Task<ApiService::MoviesPage> ApiService::getMoviesPaginated(QString category, int limit, int page)
{
    const Params params{{QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)},
                        {QStringLiteral("category"), category}};
    const QJsonValue data = co_await get(QStringLiteral("get_movies_paginated"), params);
    // The page is read from an object, so a bare list is refused here, unlike in getMovies.
    if (!data.isObject())
        throw ApiException(QStringLiteral("پاسخ get_movies_paginated نامعتبر است"));
    MoviesPage result;
    result.data = data.toObject();
    const QJsonValue movies = result.data.value(QStringLiteral("movies"));
    // An absent or null list is let through to listOfTitles. A value of another type means the
    // answer has an unexpected shape, and is raised as a format error instead of passing for a
    // page without titles.
    if (!movies.isUndefined() && !movies.isNull() && !movies.isArray())
        throw ApiFormatError(std::string("get_movies_paginated: movies is not a list"));
    result.movies = listOfTitles(movies);
    co_return result;
}

QCoro::Task<QList<Movie>> ApiService::searchMovies(QString query, int limit, int page)
{
    const QString cleaned = cleanSearchQuery(query);
    // Cleaning falls back to the trimmed query, so this is true only for blank input. It is
    // answered with an empty list and no request.
    if (cleaned.trimmed().isEmpty())
        co_return QList<Movie>{};
    const Params params{{QStringLiteral("q"), cleaned},
                        {QStringLiteral("page"), QString::number(page)},
                        {QStringLiteral("limit"), QString::number(limit)}};
    const QJsonValue data = co_await get(QStringLiteral("search"), params);
    co_return listOfTitles(data);
}

// An optional extra that does not throw on a failed request. A failure, an answer that is not a
// list and an empty list all give nullopt, so a caller that gets a value knows the server sent at
// least one entry.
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
    // Reached only after a failure was caught and logged above.
    co_return std::nullopt;
}

// Asks the server on each call and neither reads nor fills the details cache; getMovieDetailsBatch
// does that around it. An answer that is not an object is reported as a film not found.
QCoro::Task<Movie> ApiService::getMovieDetails(qint64 id)
{
    const Params params{{QStringLiteral("id"), idText(id)}};
    const QJsonValue data = co_await get(QStringLiteral("get_movie_details"), params);
    if (!data.isObject())
        throw ApiException(kMovieNotFound);
    // The server settings go along with the JSON, as the other title readers do not take them from
    // here.
    co_return Movie::fromJson(data.toObject(), m_options.server);
}

QCoro::Task<ApiService::Map> ApiService::getMovieLinks(qint64 movieId)
{
    const Params params{{QStringLiteral("movie_id"), idText(movieId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_movie_links"), params);
    // An answer of the wrong shape becomes an empty set of links, while a failed request still
    // throws.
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
    // The default keeps the "seasons" key with an empty list, so a title without usable episode
    // data reads as having no seasons.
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

QCoro::Task<ApiService::Map> ApiService::homePreload()
{
    // Works below get(), because this answer needs its own time limit and is unwrapped off the UI
    // thread. The action and the token therefore have to be put into the query by hand.
    Params query{{QStringLiteral("action"), QStringLiteral("home_preload")}};
    if (m_token)
        query.append({QStringLiteral("token"), *m_token});
    QJsonValue data;
    try {
        // Not const: its body is moved out in the next step, and only the status is read from it
        // afterwards.
        Answer answer = co_await transfer(Method::Get, QStringLiteral("home_preload"), apiUrl(query), QByteArray(),
                                          m_options.timing.homePreloadTimeoutMs);
        OffThread::Result<QJsonValue> unwrapped = co_await unwrapOnPool(answer.status, std::move(answer.body));
        // Kept inside the try, so whatever take() throws meets the same handlers as a transport
        // failure.
        data = unwrapped.take();
    } catch (const ApiException &) {
        // An ApiException already carries a message meant for the caller, so it passes unchanged.
        // This handler has to stand before the general one, which would otherwise catch it and
        // translate it again.
        throw;
    } catch (const std::exception &e) {
        // Whatever else went wrong on the way is turned into the message form callers can show.
        throw friendlyError(e);
    }
    // Checked after the try, so this exception does not pass through the handlers above.
    if (!data.isObject())
        throw ApiException(QStringLiteral("پاسخ home_preload نامعتبر است"));
    co_return data.toObject();
}

// ---------------------------------------------------------------------------------------------
// Comments on titles

QCoro::Task<ApiService::MapList> ApiService::getComments(qint64 movieId)
{
    return getListOfMaps(QStringLiteral("get_comments"), {{QStringLiteral("movie_id"), idText(movieId)}});
}

// The result is true whenever the call returns; a refusal or a network failure arrives as an
// exception. Many of the writing actions here follow the same rule, so their callers must catch
// rather than test the result.
QCoro::Task<bool> ApiService::addComment(qint64 userId, qint64 movieId, QString text, bool hasSpoiler, double rating)
{
    Params body{{QStringLiteral("user_id"), idText(userId)},
                {QStringLiteral("movie_id"), idText(movieId)},
                {QStringLiteral("comment"), text},
                {QStringLiteral("has_spoiler"), hasSpoiler ? QStringLiteral("1") : QStringLiteral("0")}};
    // Zero or less means the user gave no rating, and the field is left out instead of sent as 0.
    // A rating of 4 goes out as "4.0".
    if (rating > 0)
        body.append({QStringLiteral("rating"), decimalText(rating)});
    co_await post(QStringLiteral("add_comment"), body);
    co_return true;
}

QCoro::Task<bool> ApiService::replyComment(qint64 commentId, QString text)
{
    // This function is not a coroutine: it passes on the task made by postAndConfirm, whose
    // by-value parameters keep the action and fields alive while the request runs. The other
    // one-line actions rely on the same arrangement.
    return postAndConfirm(QStringLiteral("reply_comment"), {{QStringLiteral("comment_id"), idText(commentId)}, {QStringLiteral("text"), text}});
}

QCoro::Task<bool> ApiService::likeComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("like_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

QCoro::Task<bool> ApiService::deleteComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("delete_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

// ---------------------------------------------------------------------------------------------
// Saved titles

QCoro::Task<QList<qint64>> ApiService::getFavorites(qint64 userId)
{
    // Reduces the favourites answer to a list of ids, in the server's order. Entries may be bare
    // ids or objects, even mixed: 7, {"movie_id": 12, "id": 3} and {"id": 9} give 7, 12, 9.
    const Params params{{QStringLiteral("user_id"), idText(userId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_favorites"), params);
    QList<qint64> ids;
    // An answer that is not a list counts as no favourites.
    if (!data.isArray())
        co_return ids;
    for (const QJsonValue &e : data.toArray()) {
        QJsonValue v = e;
        if (e.isObject()) {
            const QJsonObject o = e.toObject();
            // When an object has both keys, "movie_id" wins. The test is for the key's presence,
            // so a null "movie_id" does not fall back to "id", and the entry is dropped below.
            v = o.contains(QStringLiteral("movie_id")) ? o.value(QStringLiteral("movie_id"))
                                                       : o.value(QStringLiteral("id"));
        }
        // Unreadable ids become 0 and are filtered out together with zero and negative ones, so
        // callers receive positive ids only. Duplicates are kept.
        const qint64 id = integerOf(v).value_or(0);
        if (id > 0)
            ids.append(id);
    }
    co_return ids;
}

// Uses the same action as getFavorites, but asks for up to 60 entries and returns them as maps
// instead of reducing them to ids.
QCoro::Task<ApiService::MapList> ApiService::getFavoritesFull(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("limit"), QStringLiteral("60")}};
    const QJsonValue data = co_await get(QStringLiteral("get_favorites"), params);
    co_return objectsOnly(data);
}

QCoro::Task<bool> ApiService::addFavorite(qint64 userId, qint64 movieId)
{
    return postAndConfirm(QStringLiteral("add_favorite"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}});
}

QCoro::Task<bool> ApiService::removeFavorite(qint64 userId, qint64 movieId)
{
    return postAndConfirm(QStringLiteral("remove_favorite"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}});
}

// ---------------------------------------------------------------------------------------------
// Actors

QCoro::Task<ApiService::MapList> ApiService::getActors(int offset)
{
    // The page size is fixed at 100, so a caller steps through the list with offsets 0, 100, 200
    // and so on.
    const Params params{{QStringLiteral("limit"), QStringLiteral("100")},
                        {QStringLiteral("offset"), QString::number(offset)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actors"), params);
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::Map> ApiService::getActor(qint64 id)
{
    const Params params{{QStringLiteral("id"), idText(id)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actor"), params);
    // A single actor has no sensible default, so an unusable answer becomes an error with this
    // message.
    co_return mapOrError(data, QStringLiteral("بازیگر یافت نشد"));
}

QCoro::Task<QList<Movie>> ApiService::getActorMovies(qint64 actorId)
{
    const Params params{{QStringLiteral("actor_id"), idText(actorId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actor_movies"), params);
    co_return listOfTitles(data);
}

QCoro::Task<ApiService::MapList> ApiService::searchActors(QString query)
{
    const QString q = query.trimmed();
    // A blank query is answered at once with no actors and no request. Other queries are sent
    // trimmed but, unlike title searches, with their articles kept.
    if (q.isEmpty())
        co_return MapList{};
    const Params params{{QStringLiteral("q"), q}};
    const QJsonValue data = co_await get(QStringLiteral("search_actors"), params);
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getActorFavoritesFull(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actor_favorites"), params);
    co_return objectsOnly(data);
}

QCoro::Task<bool> ApiService::addActorFavorite(qint64 userId, qint64 actorId)
{
    return postAndConfirm(QStringLiteral("add_actor_favorite"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("actor_id"), idText(actorId)}});
}

QCoro::Task<bool> ApiService::removeActorFavorite(qint64 userId, qint64 actorId)
{
    return postAndConfirm(QStringLiteral("remove_actor_favorite"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("actor_id"), idText(actorId)}});
}

// ---------------------------------------------------------------------------------------------
// Watch state: background reads that never fail

QCoro::Task<ApiService::MapList> ApiService::getContinueWatching(std::optional<qint64> userId)
{
    // Without a user id the field is left out altogether; no 0 is sent in its place.
    Params query;
    if (userId)
        query.append({QStringLiteral("user_id"), idText(*userId)});
    try {
        const QJsonValue data = co_await get(QStringLiteral("get_continue_watching"), query);
        // An empty result can mean either nothing to continue or a failed read; only the debug log
        // tells them apart.
        co_return listOfMaps(data);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "get_continue_watching: empty after failure:"
                                 << redact(QString::fromUtf8(e.what()));
    }
    co_return MapList{};
}

// Looks up the saved position for a film, or for one episode when a positive episode id is given.
// A failure and an answer that is not an object both come back as nullopt, so playback code needs
// no error handling here.
QCoro::Task<std::optional<ApiService::Map>> ApiService::getWatchStatus(qint64 userId, qint64 movieId,
                                                                       std::optional<qint64> episodeId)
{
    Params query{{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    // An episode id of 0 or below is treated like an absent one, and the request is then about the
    // title as a whole.
    if (episodeId && *episodeId > 0)
        query.append({QStringLiteral("episode_id"), idText(*episodeId)});
    try {
        const QJsonValue data = co_await get(QStringLiteral("get_watch_status"), query);
        if (data.isObject())
            co_return data.toObject();
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "get_watch_status: none after failure:" << redact(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Unlike the two reads above, this write lets failures through to the caller, who decides whether
// a lost position matters.
QCoro::Task<bool> ApiService::saveWatchStatus(qint64 userId, qint64 movieId, qint64 position, qint64 duration,
                                              std::optional<qint64> episodeId, QString quality)
{
    // Position and duration are raised to at least 0, so a position of -5 is sent as "0". The
    // position is not compared with the duration.
    Params body{{QStringLiteral("user_id"), idText(userId)},
                {QStringLiteral("movie_id"), idText(movieId)},
                {QStringLiteral("position"), idText(std::max<qint64>(0, position))},
                {QStringLiteral("duration"), idText(std::max<qint64>(0, duration))}};
    if (episodeId && *episodeId > 0)
        body.append({QStringLiteral("episode_id"), idText(*episodeId)});
    // An unknown quality is left out instead of being sent as an empty value.
    if (!quality.isEmpty())
        body.append({QStringLiteral("quality"), quality});
    co_await post(QStringLiteral("save_watch_status"), body);
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Details cache and country index

std::optional<Movie> ApiService::cachedDetails(qint64 id) const
{
    // Looks only at titles already stored and does not start a request. The caller gets a copy,
    // which stays valid when the cache changes later.
    const auto it = m_detailsCache.constFind(id);
    if (it == m_detailsCache.constEnd())
        return std::nullopt;
    return it.value();
}

// Wraps getMovieDetails so that one failing title gives nullopt instead of an exception.
// getMovieDetailsBatch depends on this: it awaits several of these tasks in turn, and a throw from
// one would abandon the rest of the batch.
QCoro::Task<std::optional<Movie>> ApiService::fetchDetailsQuietly(qint64 id)
{
    try {
        // The await is needed inside the try: returning the task itself would let its failure
        // surface outside this handler.
        co_return co_await getMovieDetails(id);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "details of" << id << "left out:" << redact(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Collects details for many ids, using the cache first and fetching the rest in groups. Cached
// titles come first in the result, then fetched ones. For ids 5, 7, 5, 9 with 7 cached and a batch
// size of 2, 5 and 9 are fetched together and the result is 7, 5, 9. Titles that fail are left
// out, so the result may be shorter than the request.
QCoro::Task<QList<Movie>> ApiService::getMovieDetailsBatch(QList<qint64> ids, int batchSize, BatchCallback onBatch)
{
    QList<qint64> unique;
    // The set answers "seen before?" quickly, while the list keeps the order of first appearance,
    // which a set would lose.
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
            // Indexing a cached title again does no harm, since the index holds sets of ids.
            indexMovieCountries(it.value());
        }
    }
    // At least 1, because a step of 0 would keep the loop below at the same start forever.
    const int size = std::max(1, batchSize);
    for (qsizetype start = 0; start < missing.size(); start += size) {
        // The last group may be shorter: mid() stops at the end of the list, so 5 missing ids with
        // a size of 2 give groups of 2, 2 and 1.
        const QList<qint64> chunk = missing.mid(start, size);
        // Tasks start at once, so the whole chunk is in flight before the first await.
        std::vector<QCoro::Task<std::optional<Movie>>> running;
        // Groups run one after another, so the batch size is also the most detail requests this
        // call has open at once.
        running.reserve(chunk.size());
        for (qint64 id : chunk)
            running.push_back(fetchDetailsQuietly(id));
        QList<Movie> fetched;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // Awaited in the order of the ids, whichever answer arrives first, so position i here
            // still belongs to chunk.at(i).
            std::optional<Movie> movie = co_await std::move(running[size_t(i)]);
            if (!movie)
                continue;
            // Stored under the id that was asked for. A failed title is not stored, so a later
            // batch asks for it again.
            m_detailsCache.insert(chunk.at(i), *movie);
            indexMovieCountries(*movie);
            fetched.append(*movie);
        }
        result.append(fetched);
        // The callback receives only this group's fetched titles; cached ones appear in the final
        // result alone. It runs after cache and index are updated, so it can already query both,
        // and a group in which each title failed causes no call.
        if (!fetched.isEmpty() && onBatch)
            onBatch(fetched);
    }
    co_return result;
}

// Adds a title to the index behind getMovieIdsForCountry, once for each country named in its text.
// Each name passes through the translator and then the normalizer; both hooks must be set, or
// nothing is indexed.
void ApiService::indexMovieCountries(const Movie &movie)
{
    // A title without a positive id or a country text cannot be looked up by country, so it is
    // skipped.
    if (movie.id <= 0 || !movie.country || movie.country->trimmed().isEmpty())
        return;
    // Splits at the Latin comma, the Arabic comma (U+060C) and the slash. "France / Italy" gives
    // two parts, whose spaces are trimmed below.
    static const QRegularExpression separators(QStringLiteral("[,\u060c/]"));
    for (const QString &raw : movie.country->trimmed().split(separators)) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const QString persian = m_countryTranslator ? m_countryTranslator(part) : QString();
        // A name the translator does not know is left out of the index, while the title's other
        // countries still count.
        if (persian.isEmpty())
            continue;
        const QString key = m_countryNormalizer ? m_countryNormalizer(persian) : QString();
        if (key.isEmpty())
            continue;
        // operator[] creates the set for a country seen for the first time. As a set, it holds
        // each id once, however often the title is indexed.
        m_countryToMovieIds[key].insert(movie.id);
    }
}

// The key must already be in the form the normalizer produces, since it is compared exactly. An
// unknown country gives an empty set and adds no entry.
QSet<qint64> ApiService::getMovieIdsForCountry(const QString &key) const
{
    return m_countryToMovieIds.value(key);
}

// ---------------------------------------------------------------------------------------------
// Account

ApiService::Map ApiService::acceptSignIn(const QJsonValue &data, const QString &invalidMessage)
{
    // The message comes from the caller, so login and registration can each name their own step
    // when the answer is unusable.
    if (!data.isObject())
        throw ApiException(invalidMessage);
    const QJsonObject user = data.toObject();
    // Without a user id the app would hold a token for nobody: refuse the answer instead.
    const std::optional<qint64> id = integerOf(user.value(QStringLiteral("id")));
    // Tested before the token is looked at, so a refused answer changes nothing in the stored
    // session.
    if (!id || *id <= 0) {
        qCWarning(lcApi) << "sign-in answer without a user id refused";
        throw ApiException(invalidMessage);
    }
    const QJsonValue token = user.value(QStringLiteral("token"));
    // Numbers are accepted as tokens too and turned into text. Any other type gives an empty text,
    // which skips setToken below.
    const QString tokenText = token.isString() || token.isDouble() ? JsonRead::textOrJson(token) : QString();
    if (!tokenText.isEmpty())
        setToken(tokenText);
    return user;
}

QCoro::Task<ApiService::Map> ApiService::login(QString identifier, QString password)
{
    const Params params{{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}};
    // Data reaches acceptSignIn only if the request succeeded; a refused password surfaces here as
    // an exception.
    const QJsonValue data = co_await post(QStringLiteral("login"), params);
    co_return acceptSignIn(data, QStringLiteral("پاسخ ورود نامعتبر است"));
}

QCoro::Task<ApiService::Map> ApiService::registerUser(QString username, QString displayName, QString contact,
                                                      QString password)
{
    const Params params{{QStringLiteral("username"), username},
                        {QStringLiteral("display_name"), displayName},
                        {QStringLiteral("contact"), contact},
                        {QStringLiteral("password"), password}};
    const QJsonValue data = co_await post(QStringLiteral("register"), params);
    co_return acceptSignIn(data, QStringLiteral("پاسخ ثبت\u200cنام نامعتبر است"));
}

QCoro::Task<> ApiService::logout()
{
    try {
        co_await post(QStringLiteral("logout"));
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "logout: ignored failure:" << redact(QString::fromUtf8(e.what()));
    }
    // Outside the try, so the local session ends whether or not the server answered. Moving it
    // before the request would send the sign-out without the stored token.
    clearToken();
}

QCoro::Task<ApiService::Map> ApiService::checkUsername(QString username)
{
    const Params params{{QStringLiteral("username"), username}};
    const QJsonValue data = co_await get(QStringLiteral("check_username"), params);
    // The fallback says "taken" and echoes the name back, so an answer of the wrong shape cannot
    // make a name look free.
    co_return mapOrDefault(data,
                           QJsonObject{{QStringLiteral("available"), false}, {QStringLiteral("username"), username}});
}

QCoro::Task<ApiService::Map> ApiService::getProfile(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_profile"), params);
    // A profile that cannot be read is an error, not an empty profile that might be shown as a
    // real one.
    co_return mapOrError(data, QStringLiteral("پروفایل یافت نشد"));
}

QCoro::Task<bool> ApiService::updateProfile(QString bio, QString displayName, std::optional<QString> username,
                                            QString avatarPath)
{
    Params fields{{QStringLiteral("display_name"), displayName}};
    // An absent username means "leave it as it is" and the field is not sent, while a present one
    // is sent even when empty.
    if (username)
        fields.append({QStringLiteral("username"), *username});
    fields.append({QStringLiteral("bio"), bio});
    // The server's answer is not read any further: reaching the next line means the update went
    // through.
    co_await sendMultipart(QStringLiteral("update_profile"), false, fields, QStringLiteral("avatar"), avatarPath,
                           m_options.timing.profileHeadTimeoutMs);
    co_return true;
}

QCoro::Task<bool> ApiService::changePassword(QString currentPassword, QString newPassword)
{
    const Params params{{QStringLiteral("current_password"), currentPassword},
                        {QStringLiteral("new_password"), newPassword}};
    co_await post(QStringLiteral("change_password"), params);
    co_return true;
}

QCoro::Task<bool> ApiService::deleteAccount()
{
    co_await post(QStringLiteral("delete_account"));
    co_return true;
}

QCoro::Task<bool> ApiService::setUserPrivacy(bool isPrivate)
{
    // Flags are written as "1" and "0" in requests, the same form as has_spoiler in addComment.
    return postAndConfirm(QStringLiteral("set_user_privacy"), {{QStringLiteral("is_private"), isPrivate ? QStringLiteral("1") : QStringLiteral("0")}});
}

// ---------------------------------------------------------------------------------------------
// Other users and following

QCoro::Task<ApiService::Map> ApiService::readPublicProfile(QString action, Params query)
{
    // Shared by the lookups by id and by name, which differ only in action and query. Returns a
    // flat profile, whether the server nests the user's fields under "user" or not.
    const QJsonValue data = co_await get(action, query);
    if (!data.isObject())
        throw ApiException(QStringLiteral("پروفایل عمومی یافت نشد"));
    QJsonObject profile = data.toObject();
    const QJsonValue user = profile.value(QStringLiteral("user"));
    if (user.isObject()) {
        const QJsonObject u = user.toObject();
        // Copies the nested user fields up to the top level without replacing what is there:
        // {"id": 9, "user": {"id": 5, "bio": "x"}} keeps id 9 and gains bio "x". The "user" object
        // itself stays in place. The loop walks the separate object, so inserting into the profile
        // does not disturb it.
        for (auto it = u.begin(); it != u.end(); ++it) {
            if (!profile.contains(it.key()))
                profile.insert(it.key(), it.value());
        }
    }
    co_return profile;
}

QCoro::Task<ApiService::Map> ApiService::publicProfile(qint64 userId)
{
    return readPublicProfile(QStringLiteral("public_profile"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::Map> ApiService::publicProfileByUsername(QString username)
{
    return readPublicProfile(QStringLiteral("public_profile_by_username"), {{QStringLiteral("username"), username}});
}

QCoro::Task<ApiService::Map> ApiService::toggleFollow(qint64 followerId, qint64 followingId)
{
    const Params params{{QStringLiteral("follower_id"), idText(followerId)},
                        {QStringLiteral("following_id"), idText(followingId)}};
    const QJsonValue data = co_await post(QStringLiteral("toggle_follow"), params);
    // If the answer has no usable object, the follow state is reported as not following, with
    // status "none".
    co_return mapOrDefault(
        data, QJsonObject{{QStringLiteral("following"), false}, {QStringLiteral("status"), QStringLiteral("none")}});
}

QCoro::Task<ApiService::MapList> ApiService::getFollowers(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_followers"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getFollowing(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_following"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::MapList> ApiService::searchUsers(QString query)
{
    const QString q = query.trimmed();
    // Nothing to search for: a blank query gives an empty list without a request.
    if (q.isEmpty())
        co_return MapList{};
    const Params params{{QStringLiteral("q"), q}};
    const QJsonValue data = co_await get(QStringLiteral("search_users"), params);
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getFollowRequests()
{
    const QJsonValue data = co_await get(QStringLiteral("get_follow_requests"));
    co_return listOfMaps(data);
}

QCoro::Task<bool> ApiService::acceptFollowRequest(qint64 followerId)
{
    return postAndConfirm(QStringLiteral("accept_follow_request"), {{QStringLiteral("follower_id"), idText(followerId)}});
}

QCoro::Task<bool> ApiService::rejectFollowRequest(qint64 followerId)
{
    return postAndConfirm(QStringLiteral("reject_follow_request"), {{QStringLiteral("follower_id"), idText(followerId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getUserReels(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_user_reels"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getUserPlaylists(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_user_playlists"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getUserComments(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_user_comments"), {{QStringLiteral("user_id"), idText(userId)}});
}

// ---------------------------------------------------------------------------------------------
// Notifications and title requests

QCoro::Task<ApiService::MapList> ApiService::getNotifications(qint64 userId)
{
    // Loads the notifications in one request and, only after the server's text encoding fault,
    // tries a series of narrower requests. Such a fallback may return just part of the list, which
    // is preferred to showing none.
    const QString action = QStringLiteral("get_notifications");
    const QString user = idText(userId);
    // Keeps the first error beyond its handler. The retries await further requests, which C++ does
    // not allow inside a catch block, so they have to run after it.
    std::optional<ApiException> firstFailure;
    try {
        const Params params{{QStringLiteral("user_id"), user}};
        const QJsonValue data = co_await get(action, params);
        // An answer that is not a list counts as no notifications here and does not start the
        // fallbacks.
        co_return data.isArray() ? listOfMaps(data) : MapList{};
    } catch (const ApiException &e) {
        // The server's notification list breaks on some stored texts (mb_convert_encoding);
        // smaller pages usually avoid the broken row.
        if (!e.toString().contains(QLatin1String("mb_convert_encoding")))
            throw;
        firstFailure = e;
    }
    qCWarning(lcApi) << "get_notifications: server encoding fault, trying smaller pages";
    // Tried in this order until one gives a list: first requests with growing offsets, then ones
    // with shrinking limits. If offsets 1 and 2 fail and 4 works, the result is the list for
    // offset 4.
    const QList<std::pair<QString, int>> fallbacks{{QStringLiteral("offset"), 1}, {QStringLiteral("offset"), 2},
                                                   {QStringLiteral("offset"), 4}, {QStringLiteral("offset"), 8},
                                                   {QStringLiteral("limit"), 20}, {QStringLiteral("limit"), 5},
                                                   {QStringLiteral("limit"), 1}};
    for (const auto &[name, value] : fallbacks) {
        // Declared anew for each attempt, so a failed one leaves it empty and the loop moves on.
        std::optional<MapList> found;
        try {
            const Params params{{QStringLiteral("user_id"), user}, {name, QString::number(value)}};
            const QJsonValue data = co_await get(action, params);
            // An answer of another type counts as a failed attempt, unlike in the first request.
            if (data.isArray())
                found = listOfMaps(data);
        } catch (const std::exception &) {
        }
        // An empty list also ends the search, since the server did answer with a list.
        if (found) {
            qCInfo(lcApi).noquote() << "get_notifications: fallback with" << name << value << "gave" << found->size()
                                    << "items";
            co_return *found;
        }
    }
    // With all attempts used up, the caller sees the original fault and not that of the last
    // retry.
    throw *firstFailure;
}

// Gives 0 when the answer has no readable count. A failed request still throws, so 0 does not hide
// a network error.
QCoro::Task<qint64> ApiService::getUnreadNotificationCount(std::optional<qint64> userId)
{
    Params query;
    if (userId)
        query.append({QStringLiteral("user_id"), idText(*userId)});
    const QJsonValue data = co_await get(QStringLiteral("get_unread_notification_count"), query);
    if (!data.isObject())
        co_return 0;
    co_return integerOf(data.toObject().value(QStringLiteral("count"))).value_or(0);
}

QCoro::Task<bool> ApiService::markNotificationRead(qint64 notificationId)
{
    // The field is called plain "id" here and in deleteNotification, not "notification_id"; the
    // names have to match what the server reads.
    return postAndConfirm(QStringLiteral("mark_notification_read"), {{QStringLiteral("id"), idText(notificationId)}});
}

QCoro::Task<bool> ApiService::markAllNotificationsRead()
{
    co_await post(QStringLiteral("mark_all_notifications_read"));
    co_return true;
}

QCoro::Task<bool> ApiService::deleteNotification(qint64 notificationId)
{
    return postAndConfirm(QStringLiteral("delete_notification"), {{QStringLiteral("id"), idText(notificationId)}});
}

QCoro::Task<bool> ApiService::createRequest(qint64 userId, QString title, QString type, QString description,
                                            QString year)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("year"), year},
                        {QStringLiteral("description"), description}};
    co_await post(QStringLiteral("create_request"), params);
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Playlists

QCoro::Task<ApiService::MapList> ApiService::getPlaylists()
{
    const QJsonValue data = co_await get(QStringLiteral("get_playlists"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::Map> ApiService::getPlaylist(qint64 playlistId)
{
    const Params params{{QStringLiteral("id"), idText(playlistId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_playlist"), params);
    co_return mapOrError(data, QStringLiteral("پلی\u200cلیست یافت نشد"));
}

QCoro::Task<ApiService::MapList> ApiService::getFavoritePlaylists(qint64 userId)
{
    return getListOfMaps(QStringLiteral("get_favorite_playlists"), {{QStringLiteral("user_id"), idText(userId)}});
}

QCoro::Task<ApiService::Map> ApiService::createPlaylist(qint64 userId, QString name, QString bio, QString coverPath)
{
    const Params fields{
        {QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("name"), name}, {QStringLiteral("bio"), bio}};
    const QJsonValue data
        = co_await sendMultipart(QStringLiteral("create_playlist"), true, fields, QStringLiteral("cover"), coverPath,
                                 m_options.timing.playlistHeadTimeoutMs);
    // The upload has succeeded by now, so an answer without an object gives an empty map and no
    // error. Callers must expect the new playlist's fields to be absent.
    co_return data.isObject() ? data.toObject() : Map{};
}

// The parameter order differs from createPlaylist: here the name comes last, after the bio and the
// cover path. All three are strings, so the compiler does not notice a mix-up.
QCoro::Task<bool> ApiService::updatePlaylist(qint64 playlistId, QString bio, QString coverPath, QString name)
{
    const Params fields{
        {QStringLiteral("id"), idText(playlistId)}, {QStringLiteral("name"), name}, {QStringLiteral("bio"), bio}};
    co_await sendMultipart(QStringLiteral("update_playlist"), true, fields, QStringLiteral("cover"), coverPath,
                           m_options.timing.playlistHeadTimeoutMs);
    co_return true;
}

QCoro::Task<bool> ApiService::deletePlaylist(qint64 playlistId)
{
    return postAndConfirm(QStringLiteral("delete_playlist"), {{QStringLiteral("id"), idText(playlistId)}});
}

QCoro::Task<bool> ApiService::addToPlaylist(qint64 playlistId, qint64 movieId, std::optional<qint64> userId)
{
    Params body{{QStringLiteral("playlist_id"), idText(playlistId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    // The user id is optional here and in removeFromPlaylist, and is left out of the request when
    // absent.
    if (userId)
        body.append({QStringLiteral("user_id"), idText(*userId)});
    co_await post(QStringLiteral("add_to_playlist"), body);
    co_return true;
}

QCoro::Task<bool> ApiService::removeFromPlaylist(qint64 playlistId, qint64 movieId, std::optional<qint64> userId)
{
    Params body{{QStringLiteral("playlist_id"), idText(playlistId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    if (userId)
        body.append({QStringLiteral("user_id"), idText(*userId)});
    co_await post(QStringLiteral("remove_from_playlist"), body);
    co_return true;
}

// True means that the request was accepted, not that the playlist is now liked: the toggled state
// in the answer is not read.
QCoro::Task<bool> ApiService::togglePlaylistLike(qint64 userId, qint64 playlistId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)},
                        {QStringLiteral("playlist_id"), idText(playlistId)}};
    co_await post(QStringLiteral("toggle_playlist_like"), params);
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Reels

QCoro::Task<ApiService::MapList> ApiService::getReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getFollowingReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_following_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getSavedReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_saved_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::Map> ApiService::getReelById(qint64 reelId)
{
    const Params params{{QStringLiteral("id"), idText(reelId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_reel_by_id"), params);
    co_return mapOrError(data, QStringLiteral("ريل یافت نشد"));
}

namespace
{

// Finds the local file behind a form value, given as a URL or as a path string. The path may be
// used only when the result is true.
bool fileValue(const QVariant &v, QString *path)
{
    if (v.userType() == QMetaType::QUrl) {
        const QUrl u = v.toUrl();
        // A remote URL cannot be opened as a file, so it counts as no file and the part is left
        // out of the form.
        if (!u.isLocalFile())
            return false;
        *path = u.toLocalFile();
        return !path->isEmpty();
    }
    // Plain text is taken as a path without a look at the disk; a missing file shows up later,
    // when addFile fails to open it.
    if (v.userType() == QMetaType::QString && !v.toString().isEmpty()) {
        *path = v.toString();
        return true;
    }
    return false;
}

// Turns a loosely typed form value into text. A missing map entry arrives as an invalid QVariant
// and takes the fallback, just like a null.
QString variantText(const QVariant &v, const QString &fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return JsonRead::numberText(v.toDouble());
    default:
        return v.toString();
    }
}

// A strict reading of the publish flag: true, 1, 1.0 and the text "1" count as yes. Everything
// else is no, including the text "true", the number 2 and a missing value, so a reel is not
// published by accident.
bool publishedFlag(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong() == 1;
    case QMetaType::Double:
        return v.toDouble() == 1.0;
    case QMetaType::QString:
        return v.toString() == QLatin1String("1");
    default:
        return false;
    }
}

void addText(QHttpMultiPart *mp, const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    mp->append(part);
}

void addFile(QHttpMultiPart *mp, const QString &name, const QString &path, const QString &fileName)
{
    // The multipart is the file's parent because setBodyDevice does not take ownership, and the
    // file must stay open until the upload has read it. The parent also frees it when the line
    // below throws.
    auto *file = new QFile(path, mp);
    // The error names only the file and not its folders.
    if (!file->open(QIODevice::ReadOnly))
        throw ApiFileError(QStringLiteral("cannot open %1").arg(QFileInfo(path).fileName()).toStdString());
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    part.setBodyDevice(file);
    mp->append(part);
}

// An error envelope inside an upload answer; nothing for any other text.
void raiseEnvelopeError(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isObject())
        return;
    const QJsonObject o = value->toObject();
    const QJsonValue status = o.value(QStringLiteral("status"));
    // Only a text status of exactly "error" counts. Any other status, or none, leaves the answer
    // to the caller.
    if (!(status.isString() && status.toString() == QLatin1String("error")))
        return;
    const QJsonValue message = o.value(QStringLiteral("message"));
    // The server refused without giving a reason, so a general message stands in for it.
    if (message.isUndefined() || message.isNull())
        throw ApiException(QStringLiteral("خطای ناشناخته"));
    throw ApiException(JsonRead::textOrJson(message));
}

} // namespace

// Uploads a new reel and reports the id the server gave it. Network failures and refusals throw,
// but an answer without a readable id returns an unconfirmed result, because the reel may well
// have been stored.
QCoro::Task<ApiService::ReelPostResult> ApiService::saveReel(QVariantMap fields, ProgressCallback onProgress)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // Owns the form before any part is added, so a throw from addFile cannot leak it. The deleter
    // uses deleteLater, which leaves the destruction to the event loop instead of doing it while
    // this coroutine unwinds.
    std::unique_ptr<QHttpMultiPart, void (*)(QHttpMultiPart *)> owner(multipart,
                                                                      [](QHttpMultiPart *m) { m->deleteLater(); });
    // The text fields are sent even when the caller gave none: ids then become "0", the caption
    // and duration an empty text.
    addText(multipart, QStringLiteral("user_id"),
            variantText(fields.value(QStringLiteral("user_id")), QStringLiteral("0")));
    addText(multipart, QStringLiteral("caption"), variantText(fields.value(QStringLiteral("caption")), QString()));
    addText(multipart, QStringLiteral("duration"), variantText(fields.value(QStringLiteral("duration")), QString()));
    addText(multipart, QStringLiteral("movie_id"),
            variantText(fields.value(QStringLiteral("movie_id")), QStringLiteral("0")));
    addText(multipart, QStringLiteral("is_published"),
            publishedFlag(fields.value(QStringLiteral("is_published"))) ? QStringLiteral("1") : QStringLiteral("0"));
    QString path;
    // One variable serves both files; each use follows a successful fileValue call, so the video's
    // path cannot end up in the thumbnail part.
    if (fileValue(fields.value(QStringLiteral("video")), &path))
        addFile(multipart, QStringLiteral("video"), path, QStringLiteral("video.mp4"));
    if (fileValue(fields.value(QStringLiteral("thumbnail")), &path))
        addFile(multipart, QStringLiteral("thumbnail"), path, QStringLiteral("thumbnail.jpg"));

    const Timing &t = m_options.timing;
    // Starts as Receive, so a timeout for which upload reports no phase is not blamed on a slow
    // upload.
    UploadPhase timedOutIn = UploadPhase::Receive;
    UploadAnswer answer;
    try {
        answer = co_await upload(QStringLiteral("create_reel"), multipart,
                                 {t.createReelConnectMs, t.createReelSendMs, t.createReelReceiveMs}, onProgress,
                                 &timedOutIn);
    } catch (const TransportError &e) {
        // The server did answer, only with a bad status, so the message shows that status and not
        // a network fault.
        if (e.kind() == TransportError::Kind::BadResponse)
            throw ApiException(QStringLiteral("خطای سرور (%1)").arg(e.httpStatus()));
        // Running out of time while connecting or sending gets the "upload took too long, try
        // again" message. A timeout while waiting for the answer falls through to the general
        // network message, as the whole reel may already have arrived by then.
        if (e.kind() == TransportError::Kind::Timeout && timedOutIn != UploadPhase::Receive)
            throw ApiException(QStringLiteral("آپلود طولانی شد - لطفا دوباره تلاش کنید"));
        throw ApiException(QStringLiteral("خطای شبکه: ") + e.description());
    }

    ReelPostResult result;
    const QString text = QString::fromUtf8(answer.body);
    // An empty body is no error, but it names no id either, so the result stays unconfirmed.
    if (text.isEmpty())
        co_return result;
    const std::optional<QJsonValue> value = JsonRead::parse(answer.body);
    // Runs outside the try above, so the server's own message reaches the caller without the
    // network error prefix.
    raiseEnvelopeError(value);
    if (value && value->isObject()) {
        const QJsonValue data = value->toObject().value(QStringLiteral("data"));
        if (data.isObject())
            result.id = integerOf(data.toObject().value(QStringLiteral("id")));
    }
    if (!result.confirmed())
        qCWarning(lcApi) << "create_reel: the answer names no reel id; the post is unconfirmed";
    co_return result;
}

QCoro::Task<bool> ApiService::updateReel(QString caption, qint64 movieId, qint64 reelId, QString thumbnailPath,
                                         qint64 userId)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // As in saveReel, the form has an owner from the start and is destroyed through the event
    // loop.
    std::unique_ptr<QHttpMultiPart, void (*)(QHttpMultiPart *)> owner(multipart,
                                                                      [](QHttpMultiPart *m) { m->deleteLater(); });
    addText(multipart, QStringLiteral("id"), idText(reelId));
    addText(multipart, QStringLiteral("user_id"), idText(userId));
    addText(multipart, QStringLiteral("caption"), caption);
    addText(multipart, QStringLiteral("movie_id"), idText(movieId));
    // An empty path leaves the thumbnail out of the form; it is not sent as an empty file.
    if (!thumbnailPath.isEmpty())
        addFile(multipart, QStringLiteral("thumbnail"), thumbnailPath, QStringLiteral("thumbnail.jpg"));
    const Timing &t = m_options.timing;
    // No progress is reported and no timeout phase is asked for. There is no handler either, so
    // transport errors reach the caller as they are, without the messages saveReel gives them.
    const UploadAnswer answer
        = co_await upload(QStringLiteral("update_reel"), multipart,
                          {t.updateReelConnectMs, t.updateReelSendMs, t.updateReelReceiveMs}, {}, nullptr);
    // A refusal comes as an error envelope with a 200: report it instead of a success.
    raiseEnvelopeError(JsonRead::parse(answer.body));
    co_return true;
}

QCoro::Task<bool> ApiService::deleteReel(qint64 reelId)
{
    return postAndConfirm(QStringLiteral("delete_reel"), {{QStringLiteral("id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::recordView(qint64 reelId)
{
    return postAndConfirm(QStringLiteral("record_view"), {{QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::toggleReelLike(qint64 userId, qint64 reelId)
{
    // Confirms the request only. Whether the reel ended up liked is not returned, so the caller
    // has to keep track of that itself.
    return postAndConfirm(QStringLiteral("toggle_reel_like"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::toggleReelSave(qint64 userId, qint64 reelId)
{
    return postAndConfirm(QStringLiteral("toggle_reel_save"), {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getReelComments(qint64 reelId)
{
    return getListOfMaps(QStringLiteral("get_reel_comments"), {{QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getReelCommentReplies(qint64 parentId)
{
    return getListOfMaps(QStringLiteral("get_reel_comment_replies"), {{QStringLiteral("parent_id"), idText(parentId)}});
}

// Returns the new comment's id, or 0 when the server accepted the comment but sent no readable id.
// A refused comment throws, so 0 does not mean failure.
QCoro::Task<qint64> ApiService::addReelComment(qint64 reelId, QString text, std::optional<qint64> parentId)
{
    Params body{{QStringLiteral("reel_id"), idText(reelId)}, {QStringLiteral("text"), text}};
    // A parent id makes the comment a reply; without one the field is left out.
    if (parentId)
        body.append({QStringLiteral("parent_id"), idText(*parentId)});
    const QJsonValue data = co_await post(QStringLiteral("add_reel_comment"), body);
    if (!data.isObject())
        co_return 0;
    co_return integerOf(data.toObject().value(QStringLiteral("comment_id"))).value_or(0);
}

QCoro::Task<bool> ApiService::deleteReelComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("delete_reel_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

// Unlike most writes here, the result is the state after the call: false can mean that the comment
// was unpinned, or that the answer did not say.
QCoro::Task<bool> ApiService::pinReelComment(qint64 commentId)
{
    const Params params{{QStringLiteral("comment_id"), idText(commentId)}};
    const QJsonValue data = co_await post(QStringLiteral("pin_reel_comment"), params);
    if (!data.isObject())
        co_return false;
    const QJsonValue pinned = data.toObject().value(QStringLiteral("is_pinned"));
    // The server's flag may be a JSON boolean or the number 1; the text "1" does not count.
    co_return (pinned.isBool() && pinned.toBool()) || (pinned.isDouble() && pinned.toDouble() == 1.0);
}

QCoro::Task<bool> ApiService::likeReelComment(qint64 commentId)
{
    const Params params{{QStringLiteral("comment_id"), idText(commentId)}};
    const QJsonValue data = co_await post(QStringLiteral("like_reel_comment"), params);
    if (!data.isObject())
        co_return false;
    const QJsonValue liked = data.toObject().value(QStringLiteral("liked"));
    // Returns the state after the toggle. Only a JSON true counts as liked; a missing field or a
    // value of another type gives false.
    co_return liked.isBool() && liked.toBool();
}

// Common body of the plain list reads. Action and query are taken by value because the callers
// pass temporaries, which are gone before a suspended request finishes; references would dangle.
QCoro::Task<ApiService::MapList> ApiService::getListOfMaps(QString action, Params query)
{
    const QJsonValue data = co_await get(action, query);
    co_return listOfMaps(data);
}

// Common body of writes whose answer carries nothing of interest. It returns true or throws, and
// its parameters are by value for the same reason as above.
QCoro::Task<bool> ApiService::postAndConfirm(QString action, Params body)
{
    co_await post(action, body);
    co_return true;
}
