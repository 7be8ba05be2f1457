// Notifications of the signed-in user, and requests for titles the catalogue lacks.

#include "api_service.h"

#include "api_action_helpers.h"

using namespace ApiActionHelpers;

QCoro::Task<ApiService::MapList> ApiService::getNotifications(qint64 userId)
{
    // Kept in locals because the first request and each fallback below send the same action and
    // user.
    const QString action = QStringLiteral("get_notifications");
    const QString user = idText(userId);
    // C++ forbids co_await inside a catch handler, so the failure is stored here and the further
    // requests run after the block.
    std::optional<ApiException> firstFailure;
    // The fault is known only by the function name in the exception's message, which unwrap builds
    // from the server's text. Cutting or replacing that text there would switch the fallbacks off.
    // An ApiFormatError from listOfMaps is no ApiException and leaves at once.
    try {
        const Params params{{QStringLiteral("user_id"), user}};
        const QJsonValue data = co_await get(action, params);
        co_return data.isArray() ? listOfMaps(data) : MapList{};
    } catch (const ApiException &e) {
        // The server's notification list breaks on some stored texts (mb_convert_encoding);
        // smaller pages usually avoid the broken row.
        if (!e.toString().contains(QLatin1String("mb_convert_encoding")))
            throw;
        firstFailure = e;
    }
    qCWarning(lcApi) << "get_notifications: server encoding fault, trying smaller pages";
    // Tried in this order, one request at a time: first skipping 1, 2, 4 and 8 entries, then
    // asking for at most 20, 5 and 1. In the worst case the caller waits for seven more requests.
    const QList<std::pair<QString, int>> fallbacks{{QStringLiteral("offset"), 1}, {QStringLiteral("offset"), 2},
                                                   {QStringLiteral("offset"), 4}, {QStringLiteral("offset"), 8},
                                                   {QStringLiteral("limit"), 20}, {QStringLiteral("limit"), 5},
                                                   {QStringLiteral("limit"), 1}};
    for (const auto &[name, value] : fallbacks) {
        // Stays empty when the request fails, the data is no list or an element is no object, and
        // each of these moves on to the next pair. An empty list is a result too and ends the
        // search.
        std::optional<MapList> found;
        try {
            const Params params{{QStringLiteral("user_id"), user}, {name, QString::number(value)}};
            const QJsonValue data = co_await get(action, params);
            if (data.isArray())
                found = listOfMaps(data);
        } catch (const std::exception &) {
        }
        if (found) {
            qCInfo(lcApi).noquote() << "get_notifications: fallback with" << name << value << "gave" << found->size()
                                    << "items";
            co_return *found;
        }
    }
    // The caller sees the original failure, not that of the last fallback. The value is surely
    // set, as the code after the first try is reached only through the handler that stores it.
    throw *firstFailure;
}

QCoro::Task<qint64> ApiService::getUnreadNotificationCount(std::optional<qint64> userId)
{
    Params query;
    if (userId)
        query.append({QStringLiteral("user_id"), idText(*userId)});
    const QJsonValue data = co_await get(QStringLiteral("get_unread_notification_count"), query);
    // An answer without a readable count gives 0, the same as nothing unread, while a refusal
    // throws.
    if (!data.isObject())
        co_return 0;
    co_return integerOf(data.toObject().value(QStringLiteral("count"))).value_or(0);
}

QCoro::Task<bool> ApiService::markNotificationRead(qint64 notificationId)
{
    return postAndConfirm(QStringLiteral("mark_notification_read"), {{QStringLiteral("id"), idText(notificationId)}});
}

QCoro::Task<bool> ApiService::markAllNotificationsRead()
{
    // No user or notification id is sent; only the token that send adds can tell the server whose
    // list is meant.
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
    // Every field is sent as given, empty strings included; nothing is checked or left out here.
    const Params params{{QStringLiteral("user_id"), idText(userId)},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("year"), year},
                        {QStringLiteral("description"), description}};
    co_await post(QStringLiteral("create_request"), params);
    co_return true;
}

