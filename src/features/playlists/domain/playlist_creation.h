#pragma once

#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What creating and editing a playlist decide without a screen: which id the server gave a new
// playlist, which titles a kind tab offers, and how a partial failure is told.
namespace PlaylistCreation {

// A positive playlist id in a create answer: "id", "playlist_id", "playlistId", "list_id" and
// "listId" in that order (numbers, or texts that parse), then "data"'s "id", then "playlist"'s
// "id"; 0 when there is none.
qint64 extractPlaylistId(const QJsonObject &reply);

// The playlist a creation made, as far as the client can tell.
struct Created
{
    // 0 or less: none could be told.
    qint64 id = 0;
    // The new playlist's "cover" as the user's list gave it; empty when it did not come from
    // that list (the page is then read once for it).
    QString cover;
    bool fromLookup = false;
};

// Decides the new playlist's id from the create answer's id and the user's playlists read after
// the creation. `knownIds` are the ids the user owned before; without them (the list could not
// be read) only the answer's id counts, so that titles never land in an older playlist. A
// playlist of the submitted name that was not known before wins over the answer's id.
Created resolveCreated(const QList<QJsonObject> &after, const std::optional<QSet<qint64>> &knownIds,
                       const QString &name, qint64 replyId);

// Titles of one kind tab, in their order: 0 films (not series), anything else series.
QList<Movie> ofKind(const QList<Movie> &titles, int kind);

// The search results an edit offers: those not in the playlist, and those in it that are marked
// for removal, in the results' order.
QList<Movie> offeredForEdit(const QList<Movie> &results, const QSet<qint64> &itemIds, const QSet<qint64> &removedIds);

// The warning after a creation whose titles were not all added; empty when all were.
QString addFailureText(int failed, int total);

// The error after a save whose removals or additions partly failed.
QString saveFailureText(int failed);

} // namespace PlaylistCreation
