// Watch state: continue watching and the resume point of a title. Background reads that never
// fail; the save reports failures like any write.

#include "api_service.h"

#include "api_action_helpers.h"

#include <algorithm>

using namespace ApiActionHelpers;

// A failed request and an empty history both come back as an empty list. A caller that must tell
// them apart, for instance to keep what it already shows, needs tryGetContinueWatching.
QCoro::Task<ApiService::MapList> ApiService::getContinueWatching(std::optional<qint64> userId)
{
    Params query;
    // Without an id the parameter is left out altogether, not sent as zero.
    if (userId)
        query.append({QStringLiteral("user_id"), idText(*userId)});
    // The await has to sit inside the try, because a failed request throws at the point where its
    // task is awaited.
    try {
        const QJsonValue data = co_await get(QStringLiteral("get_continue_watching"), query);
        co_return listOfMaps(data);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "get_continue_watching: empty after failure:"
                                 << redact(QString::fromUtf8(e.what()));
    }
    co_return MapList{};
}

// Sends the same request as getContinueWatching but keeps failure visible: nullopt means the
// request threw, while an engaged but empty list means it was answered with nothing to list.
QCoro::Task<std::optional<ApiService::MapList>> ApiService::tryGetContinueWatching(std::optional<qint64> userId)
{
    Params query;
    if (userId)
        query.append({QStringLiteral("user_id"), idText(*userId)});
    try {
        const QJsonValue data = co_await get(QStringLiteral("get_continue_watching"), query);
        co_return listOfMaps(data);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "get_continue_watching failed:" << redact(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// nullopt covers both a failed request and an answer that is not an object, so it can't be read as
// proof that nothing was saved.
QCoro::Task<std::optional<ApiService::Map>> ApiService::getWatchStatus(qint64 userId, qint64 movieId,
                                                                       std::optional<qint64> episodeId)
{
    Params query{{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}};
    // An episode id of zero or less counts as no episode, and the query then names the movie
    // alone. saveWatchStatus applies the same test, so both address the same entry.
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

QCoro::Task<bool> ApiService::saveWatchStatus(qint64 userId, qint64 movieId, qint64 position, qint64 duration,
                                              std::optional<qint64> episodeId, QString quality)
{
    // Negative times are raised to 0, so a position of -1 is sent as 0. The position is not capped
    // at the duration.
    Params body{{QStringLiteral("user_id"), idText(userId)},
                {QStringLiteral("movie_id"), idText(movieId)},
                {QStringLiteral("position"), idText(std::max<qint64>(0, position))},
                {QStringLiteral("duration"), idText(std::max<qint64>(0, duration))}};
    if (episodeId && *episodeId > 0)
        body.append({QStringLiteral("episode_id"), idText(*episodeId)});
    if (!quality.isEmpty())
        body.append({QStringLiteral("quality"), quality});
    // There is no try here, so a failed post throws through to the awaiting caller. The result is
    // therefore true or an exception, never false.
    co_await post(QStringLiteral("save_watch_status"), body);
    co_return true;
}

