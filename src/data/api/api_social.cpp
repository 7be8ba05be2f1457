// Other users: public profiles, following and follow requests, and what a user published.

#include "api_service.h"

#include "api_action_helpers.h"

using namespace ApiActionHelpers;

// Lifts the fields of a nested "user" object to the top level, so callers read one flat map
// whichever shape the server answers with. The nested object stays in place as well.
QCoro::Task<ApiService::Map> ApiService::readPublicProfile(QString action, Params query)
{
    const QJsonValue data = co_await get(action, query);
    if (!data.isObject())
        throw ApiException(QStringLiteral("پروفایل عمومی یافت نشد"));
    QJsonObject profile = data.toObject();
    const QJsonValue user = profile.value(QStringLiteral("user"));
    if (user.isObject()) {
        const QJsonObject u = user.toObject();
        for (auto it = u.begin(); it != u.end(); ++it) {
            // Top-level keys win over nested ones: {"name": "B", "user": {"id": 7, "name": "A"}}
            // gains id 7 but keeps name "B".
            if (!profile.contains(it.key()))
                profile.insert(it.key(), it.value());
        }
    }
    co_return profile;
}

QCoro::Task<ApiService::Map> ApiService::publicProfile(qint64 userId)
{
    // No co_await here: the helper's task is handed straight to the caller. The helper takes its
    // arguments by value, so they live in its coroutine frame and outlast these temporaries.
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
    // The fallback carries the same two keys, "following" and "status", set to not following and
    // "none".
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
    // Blank input ends here without a request. For "  ali " the trimmed "ali" is what gets sent.
    if (q.isEmpty())
        co_return MapList{};
    const Params params{{QStringLiteral("q"), q}};
    const QJsonValue data = co_await get(QStringLiteral("search_users"), params);
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getFollowRequests()
{
    // No user id is sent, unlike in the follower and following lists.
    const QJsonValue data = co_await get(QStringLiteral("get_follow_requests"));
    co_return listOfMaps(data);
}

QCoro::Task<bool> ApiService::acceptFollowRequest(qint64 followerId)
{
    // Only the requester's id is sent. Accepting and rejecting differ in nothing but the action
    // name.
    return postAndConfirm(QStringLiteral("accept_follow_request"),
                          {{QStringLiteral("follower_id"), idText(followerId)}});
}

QCoro::Task<bool> ApiService::rejectFollowRequest(qint64 followerId)
{
    return postAndConfirm(QStringLiteral("reject_follow_request"),
                          {{QStringLiteral("follower_id"), idText(followerId)}});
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

