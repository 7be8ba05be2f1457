/*
 * Works out what a playlist creation or edit led to, from plain JSON and title lists, without
 * network calls or kept state. The id extractPlaylistId reads from the create answer enters
 * resolveCreated as the fallback, which a match in the user's list may replace. An id of 0 stands
 * for "none found" throughout.
 */
#include "playlist_creation.h"

#include "playlist_rules.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

namespace PlaylistCreation {

qint64 extractPlaylistId(const QJsonObject &reply)
{
    for (const char *key : {"id", "playlist_id", "playlistId", "list_id", "listId"}) {
        const QJsonValue value = reply.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        // An unreadable or non-positive value does not end the search: {"id": "abc",
        // "playlist_id": "57"} gives 57.
        const qint64 id = PlaylistRules::idOf(value);
        if (id > 0)
            return id;
    }
    for (const char *key : {"data", "playlist"}) {
        const QJsonValue nested = reply.value(QLatin1String(key));
        if (!nested.isObject())
            continue;
        const qint64 id = PlaylistRules::idOf(nested.toObject().value(QLatin1String("id")));
        if (id > 0)
            return id;
    }
    return 0;
}

Created resolveCreated(const QList<QJsonObject> &after, const std::optional<QSet<qint64>> &knownIds,
                       const QString &name, qint64 replyId)
{
    Created created;
    created.id = replyId;
    if (!knownIds)
        return created;
    const QJsonObject *newest = nullptr;
    for (const QJsonObject &playlist : after) {
        const qint64 id = PlaylistRules::idOf(playlist.value(QLatin1String("id")));
        if (id <= 0 || knownIds->contains(id))
            continue;
        if (JsonRead::text(playlist.value(QLatin1String("name"))) != name)
            continue;
        // There is no break, so among several new playlists of this name the last in list order
        // wins. With known ids 3 and 7 and a new entry 9, the result is 9 even when replyId is 0.
        newest = &playlist;
    }
    if (!newest)
        return created;
    const qint64 id = extractPlaylistId(*newest);
    if (id > 0) {
        created.id = id;
        created.cover = JsonRead::text(newest->value(QLatin1String("cover")));
        created.fromLookup = true;
    }
    return created;
}

QList<Movie> ofKind(const QList<Movie> &titles, int kind)
{
    const bool series = kind != 0;
    QList<Movie> kept;
    for (const Movie &movie : titles) {
        if (movie.isSeries == series)
            kept.append(movie);
    }
    return kept;
}

QList<Movie> offeredForEdit(const QList<Movie> &results, const QSet<qint64> &itemIds, const QSet<qint64> &removedIds)
{
    QList<Movie> offered;
    for (const Movie &movie : results) {
        // With items 1 and 2 and 2 marked for removal, results 1, 2, 3 give 2 and 3.
        if (!itemIds.contains(movie.id) || removedIds.contains(movie.id))
            offered.append(movie);
    }
    return offered;
}

QString addFailureText(int failed, int total)
{
    // Tested before the total, so 0 failed of 0 titles gives no warning rather than the
    // complete-failure text.
    if (failed <= 0)
        return {};
    if (failed >= total)
        return QStringLiteral("پلی‌لیست ساخته شد اما به دلیل مشکل اینترنت، افزودنِ آیتم‌ها انجام نشد");
    return QStringLiteral("پلی‌لیست ساخته شد، اما ") + PersianUtils::toFaDigits(QString::number(failed))
        + QStringLiteral(" مورد افزوده نشد");
}

QString saveFailureText(int failed)
{
    // There is no empty case: 0 would still produce an error text, so call it only after a
    // failure.
    return PersianUtils::toFaDigits(QString::number(failed)) + QStringLiteral(" مورد ذخیره نشد");
}

} // namespace PlaylistCreation
