#pragma once

#include "data/models/route_args.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class ServerConfig;
struct Movie;

// A reel travels as the map the server sent (one copy per screen, so a screen may write into
// its own). These readers are the one way the reels screens read it: every key with its
// fallbacks, flags that arrive as true, 1 or "1", and counts and ids that arrive as numbers or as
// numeric text. A key that is absent or null counts as missing.
namespace ReelRecord {

// The reel's id: a number, or a text holding one; -1 when neither. Only ids above 0 are reels
// the client can act on (a player, a like, a comment).
qint64 idOf(const QJsonObject &reel);

// The path rule of the reels: empty stays empty, an http:// or https:// address stays as it is,
// a path that starts with "/" goes after the server origin, any other text after the folder of
// the API and "/". Only web addresses leave this rule unchanged, so no text from the server
// reaches the player as a local file name.
QString absoluteUrl(const ServerConfig &server, const QString &path);
// `video_url` through the path rule; empty: the reel has nothing to play.
QString videoUrl(const QJsonObject &reel, const ServerConfig &server);
// `thumbnail` through the path rule; empty when there is none.
QString thumbnailUrl(const QJsonObject &reel, const ServerConfig &server);
// The cover of the manage, saved and edit screens: `thumbnail`, else `cover`, else
// `thumbnail_url` (the first that is not empty), through the path rule.
QString coverUrl(const QJsonObject &reel, const ServerConfig &server);
// `poster_avatar` through the path rule; empty: no picture.
QString posterAvatarUrl(const QJsonObject &reel, const ServerConfig &server);

QString caption(const QJsonObject &reel);
// `poster_name`, else `display_name`, else empty.
QString posterName(const QJsonObject &reel);
// `poster_initial`, else "؟".
QString posterInitial(const QJsonObject &reel);
bool posterVerified(const QJsonObject &reel);
std::optional<qint64> movieId(const QJsonObject &reel);
QString movieTitle(const QJsonObject &reel);
// A number (or numeric text); anything else 0.
double movieRating(const QJsonObject &reel);
QString movieYear(const QJsonObject &reel);
// The title chip shows only for a reel tied to a title that has a name.
bool hasTitleChip(const QJsonObject &reel);

// The feed's count: `likes`, else `likes_count`, else 0.
qint64 likes(const QJsonObject &reel);
// The manage screen's count: `likes_count`, else `likes`, else 0.
qint64 manageLikes(const QJsonObject &reel);
// `comments`, else `comments_count`, else 0.
qint64 comments(const QJsonObject &reel);
// `views_count`, else `views`, else 0.
qint64 views(const QJsonObject &reel);
bool isLiked(const QJsonObject &reel);
bool isSaved(const QJsonObject &reel);
bool isPublished(const QJsonObject &reel);
QString timeAgo(const QJsonObject &reel);
// The local cover file the user picked for an edit not uploaded yet; empty when none.
QString coverOverride(const QJsonObject &reel);

// The poster's id as the following filter reads it: a number or numeric text, else -1.
qint64 posterIdOf(const QJsonObject &reel);
// The reels whose poster is among `followed`, in their order.
QList<QJsonObject> byFollowed(const QList<QJsonObject> &reels, const QSet<qint64> &followed);

// The title page's record for the title chip of `reel`: the catalogue's own title with that id
// when it has one, else a minimal record built from the reel; none when the reel has no title.
std::optional<Movie> titleRecord(const QJsonObject &reel, const QList<Movie> &catalogue, const ServerConfig &server);

// The feed's target for a notification about reel `reelId`: its `comment_id` and
// `parent_comment_id` (each a number or a numeric text; anything else none).
ReelsOpenTarget openTarget(qint64 reelId, const QJsonObject &notificationData);

// What a like toggle writes into a reel (and what puts it back): the new state and count, the
// count always under `likes`.
struct Toggle
{
    QJsonObject written;
    // The values the written keys held before; `absent` lists those that were not there.
    QJsonObject previous;
    QStringList absent;
};
// Writes `values` into `reel` and removes the keys of `remove`.
void apply(QJsonObject &reel, const QJsonObject &values, const QStringList &remove = {});
Toggle likeToggle(const QJsonObject &reel);
Toggle saveToggle(const QJsonObject &reel);

} // namespace ReelRecord
