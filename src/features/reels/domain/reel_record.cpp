/*
 * Reads the fields of reels kept as JSON objects and works out the edits a like or save makes. The
 * readers cope with missing keys, alternative key names and ids that arrive as text. The toggle
 * functions do not change the reel: they return the values to write together with what stood there
 * before, and apply carries out either the write or its undo.
 */
#include "reel_record.h"

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "foundation/json_read.h"

namespace ReelRecord {

namespace {

// Shared by the readers and the toggles, so that a toggle writes the key its reader looks at
// first.
const QString kLikes = QStringLiteral("likes");
const QString kIsLiked = QStringLiteral("is_liked");
const QString kIsSaved = QStringLiteral("is_saved");

// A JSON null counts as missing; an empty text, 0 or false counts as present.
bool missing(const QJsonObject &reel, const QString &key)
{
    const QJsonValue v = reel.value(key);
    return v.isUndefined() || v.isNull();
}

QString textOf(const QJsonObject &reel, const QString &key)
{
    return JsonRead::text(reel.value(key));
}

// The first key that is not missing, read as an integer; 0 when all are missing.
qint64 countOf(const QJsonObject &reel, const QString &first, const QString &second)
{
    if (!missing(reel, first))
        return JsonRead::integer(reel.value(first));
    return JsonRead::integer(reel.value(second));
}

// A number, or a text that is a whole number; anything else none.
std::optional<qint64> optionalInteger(const QJsonValue &v)
{
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        // " 42 " gives 42, while "42a", "4.2", an empty text or a number too large for 64 bits
        // leaves ok false and gives none.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

qint64 idFrom(const QJsonValue &v)
{
    // An id sent as 17 or as "17" gives the same value, so the two forms compare equal. -1 means
    // there is no usable id.
    return optionalInteger(v).value_or(-1);
}

} // namespace

qint64 idOf(const QJsonObject &reel)
{
    return idFrom(reel.value(QStringLiteral("id")));
}

QString absoluteUrl(const ServerConfig &server, const QString &path)
{
    return server.absoluteMediaUrl(path, ServerConfig::AbsoluteTest::WebScheme);
}

QString videoUrl(const QJsonObject &reel, const ServerConfig &server)
{
    return absoluteUrl(server, textOf(reel, QStringLiteral("video_url")));
}

QString thumbnailUrl(const QJsonObject &reel, const ServerConfig &server)
{
    return absoluteUrl(server, textOf(reel, QStringLiteral("thumbnail")));
}

QString coverUrl(const QJsonObject &reel, const ServerConfig &server)
{
    // The first key with a non-empty path wins, so an empty thumbnail falls through to cover.
    // Without any path the result is empty.
    for (const char *key : {"thumbnail", "cover", "thumbnail_url"}) {
        const QString path = textOf(reel, QString::fromLatin1(key));
        if (!path.isEmpty())
            return absoluteUrl(server, path);
    }
    return {};
}

QString posterAvatarUrl(const QJsonObject &reel, const ServerConfig &server)
{
    return absoluteUrl(server, textOf(reel, QStringLiteral("poster_avatar")));
}

QString caption(const QJsonObject &reel)
{
    return textOf(reel, QStringLiteral("caption"));
}

QString posterName(const QJsonObject &reel)
{
    // display_name is used only when poster_name is missing or null; a poster_name that is present
    // but empty does not fall through.
    if (!missing(reel, QStringLiteral("poster_name")))
        return textOf(reel, QStringLiteral("poster_name"));
    return textOf(reel, QStringLiteral("display_name"));
}

QString posterInitial(const QJsonObject &reel)
{
    // A missing initial becomes the Arabic question mark.
    if (missing(reel, QStringLiteral("poster_initial")))
        return QStringLiteral("؟");
    return textOf(reel, QStringLiteral("poster_initial"));
}

bool posterVerified(const QJsonObject &reel)
{
    return JsonRead::flag(reel.value(QStringLiteral("poster_verified")));
}

std::optional<qint64> movieId(const QJsonObject &reel)
{
    return optionalInteger(reel.value(QStringLiteral("movie_id")));
}

QString movieTitle(const QJsonObject &reel)
{
    return textOf(reel, QStringLiteral("movie_title"));
}

double movieRating(const QJsonObject &reel)
{
    return JsonRead::number(reel.value(QStringLiteral("movie_rating")));
}

QString movieYear(const QJsonObject &reel)
{
    return textOf(reel, QStringLiteral("movie_year"));
}

bool hasTitleChip(const QJsonObject &reel)
{
    // Both are needed: an id without a title, or a title without an id, gives no chip.
    return movieId(reel).has_value() && !movieTitle(reel).isEmpty();
}

qint64 likes(const QJsonObject &reel)
{
    return countOf(reel, kLikes, QStringLiteral("likes_count"));
}

qint64 manageLikes(const QJsonObject &reel)
{
    // The reverse preference of likes(): with likes 5 and likes_count 7, this gives 7 and likes()
    // gives 5.
    return countOf(reel, QStringLiteral("likes_count"), kLikes);
}

qint64 comments(const QJsonObject &reel)
{
    return countOf(reel, QStringLiteral("comments"), QStringLiteral("comments_count"));
}

qint64 views(const QJsonObject &reel)
{
    // Prefers the _count key, whereas likes() and comments() prefer the short one.
    return countOf(reel, QStringLiteral("views_count"), QStringLiteral("views"));
}

bool isLiked(const QJsonObject &reel)
{
    return JsonRead::flag(reel.value(kIsLiked));
}

bool isSaved(const QJsonObject &reel)
{
    return JsonRead::flag(reel.value(kIsSaved));
}

bool isPublished(const QJsonObject &reel)
{
    return JsonRead::flag(reel.value(QStringLiteral("is_published")));
}

QString timeAgo(const QJsonObject &reel)
{
    return textOf(reel, QStringLiteral("time_ago"));
}

QString coverOverride(const QJsonObject &reel)
{
    return textOf(reel, QStringLiteral("_cover_override"));
}

qint64 posterIdOf(const QJsonObject &reel)
{
    return idFrom(reel.value(QStringLiteral("user_id")));
}

QList<QJsonObject> byFollowed(const QList<QJsonObject> &reels, const QSet<qint64> &followed)
{
    QList<QJsonObject> out;
    for (const QJsonObject &reel : reels) {
        const qint64 poster = posterIdOf(reel);
        // -1 stands for an unreadable poster id, so it must not match even if the set contains it.
        // The reels that pass keep their order.
        if (poster != -1 && followed.contains(poster))
            out.append(reel);
    }
    return out;
}

std::optional<Movie> titleRecord(const QJsonObject &reel, const QList<Movie> &catalogue, const ServerConfig &server)
{
    const std::optional<qint64> id = movieId(reel);
    if (!id)
        return std::nullopt;
    // A catalogue entry is preferred, since the record built below holds only what the reel itself
    // carries.
    for (const Movie &m : catalogue) {
        if (m.id == *id)
            return m;
    }
    Movie m;
    m.id = *id;
    m.title = movieTitle(reel);
    m.posterUrl = thumbnailUrl(reel, server);
    // The thumbnail serves as both poster and backdrop.
    m.backdropUrl = m.posterUrl;
    const QJsonValue rating = reel.value(QStringLiteral("movie_rating"));
    // Only a JSON number is taken here; a rating sent as text becomes 0.
    m.rating = rating.isDouble() ? rating.toDouble() : 0.0;
    m.releaseDate = movieYear(reel);
    return m;
}

ReelsOpenTarget openTarget(qint64 reelId, const QJsonObject &notificationData)
{
    ReelsOpenTarget target;
    target.reelId = reelId;
    // Either comment id may be a number or a text; one that is absent or unreadable stays unset.
    target.commentId = optionalInteger(notificationData.value(QStringLiteral("comment_id")));
    target.parentCommentId = optionalInteger(notificationData.value(QStringLiteral("parent_comment_id")));
    return target;
}

namespace {

Toggle toggleOf(const QJsonObject &reel, const QJsonObject &written)
{
    Toggle t;
    t.written = written;
    // Keys the reel already has are saved with their values, even null, and the others are listed
    // as absent. A reel without is_saved gets an empty previous and is_saved in absent, so the
    // undo removes the key again and does not leave a false behind.
    for (auto it = written.begin(); it != written.end(); ++it) {
        if (reel.contains(it.key()))
            t.previous.insert(it.key(), reel.value(it.key()));
        else
            t.absent.append(it.key());
    }
    return t;
}

} // namespace

Toggle likeToggle(const QJsonObject &reel)
{
    const bool liked = isLiked(reel);
    const qint64 count = likes(reel);
    // An unliked reel with 41 likes gets is_liked true and likes 42. If it has only likes_count
    // 10, likes is written as 11 and noted as absent; undoing removes it, and the reader falls
    // back to 10.
    return toggleOf(reel, QJsonObject{{kIsLiked, !liked}, {kLikes, JsonRead::saturatingAdd(count, liked ? -1 : 1)}});
}

Toggle saveToggle(const QJsonObject &reel)
{
    // Only the flag changes, as no count is kept for saves.
    return toggleOf(reel, QJsonObject{{kIsSaved, !isSaved(reel)}});
}

void apply(QJsonObject &reel, const QJsonObject &values, const QStringList &remove)
{
    // Existing keys are overwritten and keys not named here stay untouched. For an undo, the
    // values and the keys to remove never overlap, because toggleOf puts each key in just one of
    // them.
    for (auto it = values.begin(); it != values.end(); ++it)
        reel.insert(it.key(), it.value());
    for (const QString &key : remove)
        reel.remove(key);
}

} // namespace ReelRecord
