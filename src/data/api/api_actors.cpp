// Actors: the directory, one actor and their titles, search, and the actors a user saved.

#include "api_service.h"

#include "api_action_helpers.h"

using namespace ApiActionHelpers;

// The limit sent is fixed at 100, so offset counts actors and not pages: a caller walking the
// directory asks for 0, then 100, then 200.
QCoro::Task<ApiService::MapList> ApiService::getActors(int offset)
{
    const Params params{{QStringLiteral("limit"), QStringLiteral("100")},
                        {QStringLiteral("offset"), QString::number(offset)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actors"), params);
    co_return listOfMaps(data);
}

// An answer that mapOrError does not accept as a map ends in an error carrying the text given
// here, so callers need no check for an empty actor.
QCoro::Task<ApiService::Map> ApiService::getActor(qint64 id)
{
    const Params params{{QStringLiteral("id"), idText(id)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actor"), params);
    co_return mapOrError(data, QStringLiteral("بازیگر یافت نشد"));
}

QCoro::Task<QList<Movie>> ApiService::getActorMovies(qint64 actorId)
{
    const Params params{{QStringLiteral("actor_id"), idText(actorId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_actor_movies"), params);
    co_return listOfTitles(data);
}

// The query is taken by value because the coroutine can suspend, and a reference might then
// outlive the caller's string.
QCoro::Task<ApiService::MapList> ApiService::searchActors(QString query)
{
    const QString q = query.trimmed();
    // A blank query gives an empty list without a request. Unlike searchMovies, articles are kept
    // here, so "The Rock" is sent whole.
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

// Not a coroutine itself: it hands back the task made by postAndConfirm, so the outcome and any
// exception reach the caller straight from that task.
QCoro::Task<bool> ApiService::addActorFavorite(qint64 userId, qint64 actorId)
{
    return postAndConfirm(QStringLiteral("add_actor_favorite"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("actor_id"), idText(actorId)}});
}

QCoro::Task<bool> ApiService::removeActorFavorite(qint64 userId, qint64 actorId)
{
    return postAndConfirm(QStringLiteral("remove_actor_favorite"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("actor_id"), idText(actorId)}});
}

