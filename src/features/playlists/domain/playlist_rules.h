#pragma once

#include "data/search/smart_search.h"

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

// How the playlist screens read the server's playlist maps. The maps come from several actions
// and several server versions, so every key is read leniently: ids and counts may be numbers or
// numeric texts, and some keys have an older twin ("likes_count" beside "likes").
namespace PlaylistRules {

// An id: an integer (or a whole number), or a text that parses as a decimal integer; else 0.
qint64 idOf(const QJsonValue &value);
// The same rule for a route argument (QML hands numbers over as doubles, links as texts).
qint64 idOf(const QVariant &value);

// A number: a JSON number as it is, a text that parses as an integer or a decimal; else 0.
double numberOf(const QJsonValue &value);

// The value of the first key that is present and not null; undefined when none is.
QJsonValue firstPresent(const QJsonObject &map, std::initializer_list<const char *> keys);
// A count for a card: the first present key, a number or a text as it came; 0 when none.
QVariant cardCount(const QJsonObject &map, std::initializer_list<const char *> keys);

// A flag of the server counts only when it is true or the number 1 (the text "1" does not).
bool strictFlag(const QJsonValue &value);

// The playlist page's like count: the larger of "likes_count" and "likes", never below 0.
qint64 likesCount(const QJsonObject &playlist);
// The count after one optimistic tap of the heart, kept within 0 .. 2^30.
qint64 stepLikes(qint64 count, bool wasLiked);
// The owner's id: "owner_id", or "user_id" when "owner_id" is absent; 0 when neither reads.
qint64 ownerId(const QJsonObject &playlist);

// The explore order: more likes first, then more views, then more watched titles, then the
// larger id. Each key falls back to its older twin, and numeric texts sort as their numbers.
QList<QJsonObject> sortedForExplore(QList<QJsonObject> playlists);
// The sorted playlists whose name matches `query`, best first; all of them when the query is
// blank or matches no name.
QList<QJsonObject> filteredByName(const QList<QJsonObject> &sorted, const QString &query);
// The names of the sorted playlists made ready for the filter, and the filter over them (the
// same result as above, without folding every name again on each keystroke).
QList<SmartSearch::PreparedText> preparedNames(const QList<QJsonObject> &sorted);
QList<QJsonObject> filteredByName(const QList<QJsonObject> &sorted, const QList<SmartSearch::PreparedText> &names, const QString &query);

// The titles of a playlist's "movies": maps become titles; anything else (or a map that is not a
// readable title) becomes an empty title with id 0, so the grid keeps its place for it.
QList<Movie> titlesOf(const QJsonValue &movies, const ServerConfig &server);

// A cover or an avatar made absolute by the image-path rule in the screen's variant; only a web
// address is loaded, so anything else the rule leaves (another scheme) gives no image.
QString imageUrl(const ServerConfig &server, const QString &path, ServerConfig::AbsoluteTest test);

} // namespace PlaylistRules
