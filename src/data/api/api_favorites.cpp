// Saved titles of a user. Saved actors live with the actors.

#include "api_service.h"

#include "api_action_helpers.h"

#include <QJsonArray>

using namespace ApiActionHelpers;

QCoro::Task<QList<qint64>> ApiService::getFavorites(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_favorites"), params);
    QList<qint64> ids;
    // Data that is not a list counts as no favourites; a refusal by the server has already been
    // thrown by get.
    if (!data.isArray())
        co_return ids;
    for (const QJsonValue &e : data.toArray()) {
        // An element may be a bare id or an object. In an object movie_id wins, so {"id": 7,
        // "movie_id": 42} gives 42, and a movie_id that is present but unreadable does not fall
        // back to id.
        QJsonValue v = e;
        if (e.isObject()) {
            const QJsonObject o = e.toObject();
            v = o.contains(QStringLiteral("movie_id")) ? o.value(QStringLiteral("movie_id"))
                                                       : o.value(QStringLiteral("id"));
        }
        // Unreadable values become 0 and are dropped together with zero and negative ids; order
        // and duplicates are kept.
        const qint64 id = integerOf(v).value_or(0);
        if (id > 0)
            ids.append(id);
    }
    co_return ids;
}

QCoro::Task<ApiService::MapList> ApiService::getFavoritesFull(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("limit"), QStringLiteral("60")}};
    const QJsonValue data = co_await get(QStringLiteral("get_favorites"), params);
    // Unlike getFavorites, this skips bare ids, because only objects can be returned as maps.
    co_return objectsOnly(data);
}

QCoro::Task<bool> ApiService::addFavorite(qint64 userId, qint64 movieId)
{
    return postAndConfirm(QStringLiteral("add_favorite"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}});
}

QCoro::Task<bool> ApiService::removeFavorite(qint64 userId, qint64 movieId)
{
    return postAndConfirm(QStringLiteral("remove_favorite"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("movie_id"), idText(movieId)}});
}

