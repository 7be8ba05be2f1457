#pragma once

#include "data/models/movie.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How the social lists (notifications, own comments, follow requests, advertisement slides)
// read the server's maps. Pure functions: no state, no requests.
namespace SocialRows {

// A flag of an API map: only the boolean true or the number 1 count (the text "1" does not).
bool isSet(const QJsonValue &v);
// A JSON number without a fraction; a text, a fraction or anything else is none.
std::optional<qint64> exactInteger(const QJsonValue &v);
// An integer, or a text that parses as a decimal integer (an optional sign, no blanks); else none.
std::optional<qint64> integerOrText(const QJsonValue &v);
// Texts the server names as pictures are used as sent, but only web addresses are ever loaded:
// the address itself when it starts with "http://" or "https://", else empty (the caller shows
// its placeholder). A file or network-share path or a relative path never reaches the loader.
QString webImageUrl(const QString &url);

// ---- notifications ----

// The icon glyph (design code point) and colour of a notification's type; an unknown type, one
// that differs only in letter case, or none, gets the bell in violet.
struct TypeLook
{
    int glyph = 0;
    QColor color;
};
TypeLook typeLook(const QJsonValue &type);

// What one notification card shows.
struct NotificationCard
{
    bool hasActor = false;
    QString senderName;
    bool verified = false;
    QString body;
    // `time_ago` with Persian digits; empty when the server sent none.
    QString timeText;
    // The actor's picture when it is a web address, else empty (the initial shows).
    QString avatarUrl;
    QString avatarInitial;
    // The actor's id, when it is an integer (the avatar opens that profile).
    std::optional<qint64> actorId;
    // The picture slot shows when "image_url" is not empty; only a web address is loaded, any
    // other text keeps the slot's dark box.
    bool hasPicture = false;
    QString pictureUrl;
    bool unread = false;
    TypeLook look;
};
NotificationCard notificationCard(const QJsonObject &n);

// Read when "is_read" is true or the number 1.
bool isRead(const QJsonObject &n);
// The notification carries an "id" at all (a delete button shows, a tap may mark it read).
bool hasId(const QJsonObject &n);
// The id that can be sent: only an integer.
std::optional<qint64> sendableId(const QJsonObject &n);

// Where a notification's link leads.
struct LinkTarget
{
    enum class Kind { None, Reel, Movie };
    Kind kind = Kind::None;
    qint64 id = 0;
    std::optional<qint64> commentId;
    std::optional<qint64> parentCommentId;

    // For a title: the comment to scroll to (a reply's parent) and the reply to highlight.
    [[nodiscard]] std::optional<qint64> scrollToCommentId() const { return parentCommentId ? parentCommentId : commentId; }
    [[nodiscard]] std::optional<qint64> highlightReplyId() const { return parentCommentId ? commentId : std::nullopt; }
    bool operator==(const LinkTarget &) const = default;
};
// The target of a link already known to be of the "nivra" scheme, from its path segments: the
// first names the kind ("reel" or "movie"), the second is the id, a decimal integer above 0.
// `data` is the notification's "data" (only a map is read) with "comment_id" and
// "parent_comment_id".
LinkTarget linkTarget(const QStringList &pathSegments, const QJsonValue &data);

// ---- own comments ----

struct UserComment
{
    qint64 id = 0;
    qint64 movieId = 0;
    QString movieTitle;
    QString moviePoster;
    double movieRating = 0.0;
    QString movieYear;
    bool isSeries = false;
    QString comment;
    double rating = 0.0;
    qint64 likes = 0;
    qint64 replies = 0;
    bool spoiler = false;
    QString createdAt;
};
UserComment userComment(const QJsonObject &c);
// How long ago a comment was written: "همین الان", minutes, hours or days (no weeks, months or
// years), with Persian digits; empty for an empty or unreadable text. A text without a zone is
// a local time.
QString commentAge(const QString &createdAt, const QDateTime &now);
// The rating with one decimal and Persian digits, the point kept Latin; empty when 0 or below.
QString ratingText(double rating);
// The record a row opens: its id, name, poster (made absolute by `absolute`), rating, year (as
// the release date) and series flag; everything else empty.
Movie commentMovie(const UserComment &c, const std::function<QString(const QString &)> &absolute);

// ---- follow requests ----

struct FollowRequest
{
    // The requesting user's id; 0 when there is none (its buttons stay disabled).
    qint64 id = 0;
    QString name;
    QString username;
    bool verified = false;
    // A picture path or address as sent ("avatar"), when the text looks like one; the caller
    // makes it absolute. Empty otherwise.
    QString avatarPath;
    QString avatarLetter;
};
FollowRequest followRequest(const QJsonObject &r);

// ---- advertisement slides ----

struct Slide
{
    QString title;
    QString description;
    // The picture when "image_url" is a web address; empty shows the placeholder art.
    QString imageUrl;
};
Slide slide(const QJsonObject &s);
// "<n> تبلیغ" with Persian digits.
QString slideCountText(qsizetype count);
// The display durations of the add sheet, and the one chosen when it opens ("۳۰ روز").
const QStringList &slideDurations();
constexpr int kDefaultSlideDuration = 6;

} // namespace SocialRows
