/*
 * Turns loosely typed JSON maps into plain row structs and display texts for notifications, own
 * comments, follow requests and advertisement slides. Small readers settle single values first (a
 * flag, an integer, a text, a picture address), and the row builders are put together from them,
 * so a wrongly typed flag or number ends as a default or an empty optional, not as an error.
 * Nothing but constant tables and compiled patterns outlives a call, so the functions can be
 * called in any order.
 */
#include "social_rows.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace SocialRows {

namespace {

// The letter followRequest falls back to when "avatar_initial" is empty.
const QString kDefaultLetter = QStringLiteral("ن");

QString textOf(const QJsonObject &o, const char *key)
{
    return JsonRead::text(o.value(QLatin1String(key)));
}

// An integer, a text parsed as one, else 0.
qint64 integerOr0(const QJsonValue &v)
{
    // The caller cannot tell a missing or unreadable number from a 0 that was sent.
    return integerOrText(v).value_or(0);
}

bool isWebAddress(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// An "avatar" of a follow request that names a picture: a web address, or a path of the server
// (absolute or relative, with a folder or an image file name). Any other scheme, a drive letter
// or a network share is none.
bool looksLikePicturePath(const QString &text)
{
    if (isWebAddress(text))
        return true;
    // The backslash and the leading "//" rule out network shares; the colon rules out drive
    // letters and other schemes.
    if (text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char(':')) || text.startsWith(QLatin1String("//")))
        return false;
    static const QRegularExpression picture(QStringLiteral("\\.(jpe?g|png|webp|gif|avif)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // "avatars/7" passes by its slash and "7.PNG" by its ending; a plain "A" has neither and is
    // left to be read as a letter.
    return text.contains(QLatin1Char('/')) || picture.match(text).hasMatch();
}

} // namespace

bool isSet(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    // Other numbers do not count as set: 2 reads as false, just like 0.
    return v.isDouble() && v.toDouble() == 1.0;
}

std::optional<qint64> exactInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Refuse);
}

std::optional<qint64> integerOrText(const QJsonValue &v)
{
    // A number is settled here for good; one that is refused does not get a second try as text.
    if (v.isDouble())
        return exactInteger(v);
    if (!v.isString())
        return std::nullopt;
    // The pattern is stricter than toLongLong, which would skip blanks around the digits and
    // accept " 7".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString s = v.toString();
    if (!decimal.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = s.toLongLong(&ok, 10);
    // Digits beyond the 64-bit range pass the pattern but fail the conversion:
    // "9223372036854775808" gives none.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString webImageUrl(const QString &url)
{
    return isWebAddress(url) ? url : QString();
}

// ---- notifications ----

TypeLook typeLook(const QJsonValue &type)
{
    // The table below is static and holds pointers to these colours, so they must be static as
    // well.
    static const QColor red(0xFF, 0x45, 0x3A);
    static const QColor violet(0xA7, 0x8B, 0xFA);
    static const QColor blue(0x29, 0xA9, 0xEB);
    struct Entry
    {
        const char *type;
        int glyph;
        const QColor *color;
    };
    static const Entry table[] = {
        {"reel_like", 59809, &red},           {"reel_comment", 58597, &violet},
        {"reel_comment_reply", 60983, &violet}, {"reel_comment_like", 59809, &red},
        {"movie_comment_reply", 60983, &violet}, {"movie_comment_like", 59809, &red},
        {"new_follower", 62378, &blue},       {"new_episode", 61036, &violet},
        {"continue", 58479, &violet},         {"recommendation", 61753, &violet},
    };
    if (type.isString()) {
        const QString t = type.toString();
        for (const Entry &e : table) {
            if (t == QLatin1String(e.type))
                return {e.glyph, *e.color};
        }
    }
    // Reached both by a type that is not a text and by a text without an entry in the table.
    return {57788, violet};
}

bool isRead(const QJsonObject &n)
{
    return isSet(n.value(QLatin1String("is_read")));
}

bool hasId(const QJsonObject &n)
{
    // Any value but null counts, even a text; such a notification has an id here while sendableId
    // gives none for it.
    const QJsonValue id = n.value(QLatin1String("id"));
    return !id.isUndefined() && !id.isNull();
}

std::optional<qint64> sendableId(const QJsonObject &n)
{
    return exactInteger(n.value(QLatin1String("id")));
}

NotificationCard notificationCard(const QJsonObject &n)
{
    NotificationCard card;
    card.look = typeLook(n.value(QLatin1String("type")));
    card.unread = !isRead(n);
    const QString title = textOf(n, "title");
    const QString message = textOf(n, "message");
    const QJsonValue actorValue = n.value(QLatin1String("actor"));
    card.hasActor = actorValue.isObject();
    if (card.hasActor) {
        const QJsonObject actor = actorValue.toObject();
        card.senderName = textOf(actor, "name");
        card.verified = isSet(actor.value(QLatin1String("verified")));
        card.avatarUrl = webImageUrl(textOf(actor, "avatar"));
        card.actorId = exactInteger(actor.value(QLatin1String("id")));
        const QJsonValue initial = actor.value(QLatin1String("initial"));
        // Presence decides, not content: the sender's name is consulted only when "initial" is
        // missing or null.
        if (!initial.isUndefined() && !initial.isNull())
            card.avatarInitial = JsonRead::text(initial);
        else
            card.avatarInitial = card.senderName.isEmpty() ? QStringLiteral("؟") : card.senderName.left(1);
    } else {
        // Without an actor the title takes the sender's place. If the message is empty too, the
        // same title also becomes the body below.
        card.senderName = title.isEmpty() ? QStringLiteral("سیستم") : title;
    }
    card.body = message.isEmpty() ? title : message;
    card.timeText = PersianUtils::toFaDigits(textOf(n, "time_ago"));
    const QString image = textOf(n, "image_url");
    // Tested on the text as sent, before the address filter, so the slot can show while pictureUrl
    // is empty.
    card.hasPicture = !image.isEmpty();
    card.pictureUrl = webImageUrl(image);
    return card;
}

LinkTarget linkTarget(const QStringList &pathSegments, const QJsonValue &data)
{
    LinkTarget target;
    if (pathSegments.isEmpty())
        return target;
    const QString kind = pathSegments.at(0);
    const QString idText = pathSegments.size() > 1 ? pathSegments.at(1) : QString();
    // A missing second segment becomes an empty text, which the integer pattern refuses, so it
    // needs no check of its own.
    const auto id = integerOrText(QJsonValue(idText));
    if (!id || *id <= 0)
        return target;
    if (kind != QLatin1String("reel") && kind != QLatin1String("movie"))
        return target;
    target.kind = kind == QLatin1String("reel") ? LinkTarget::Kind::Reel : LinkTarget::Kind::Movie;
    target.id = *id;
    // With comment_id 9 and parent_comment_id 4 the target scrolls to 4 and highlights 9; with
    // comment_id 9 alone it scrolls to 9 and highlights nothing.
    if (data.isObject()) {
        const QJsonObject d = data.toObject();
        target.commentId = integerOrText(d.value(QLatin1String("comment_id")));
        target.parentCommentId = integerOrText(d.value(QLatin1String("parent_comment_id")));
    }
    return target;
}

// ---- own comments ----

UserComment userComment(const QJsonObject &c)
{
    UserComment row;
    row.id = integerOr0(c.value(QLatin1String("id")));
    row.movieId = integerOr0(c.value(QLatin1String("movie_id")));
    row.movieTitle = textOf(c, "movie_title");
    row.moviePoster = textOf(c, "movie_poster");
    const QJsonValue movieRating = c.value(QLatin1String("movie_rating"));
    // Unlike the user's own rating below, a movie rating sent as text is not parsed and stays 0.
    row.movieRating = movieRating.isDouble() ? movieRating.toDouble() : 0.0;
    row.movieYear = textOf(c, "movie_year");
    row.isSeries = isSet(c.value(QLatin1String("is_series")));
    row.comment = textOf(c, "comment");
    const QJsonValue rating = c.value(QLatin1String("rating"));
    if (rating.isDouble()) {
        row.rating = rating.toDouble();
    } else if (rating.isString()) {
        bool ok = false;
        const double r = rating.toString().trimmed().toDouble(&ok);
        row.rating = ok && std::isfinite(r) ? r : 0.0;
    }
    row.likes = integerOr0(c.value(QLatin1String("likes_count")));
    row.replies = integerOr0(c.value(QLatin1String("replies_count")));
    row.spoiler = isSet(c.value(QLatin1String("has_spoiler")));
    row.createdAt = textOf(c, "created_at");
    return row;
}

QString commentAge(const QString &createdAt, const QDateTime &now)
{
    if (createdAt.isEmpty())
        return {};
    QString text = createdAt.trimmed();
    // A date and time separated by a blank reads like one with "T".
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // Each unit below is the whole span, cut down, not a remainder, so the largest non-zero one
    // wins: 90 minutes gives 0 days and 1 hour and reads as one hour. A time later than `now`
    // makes all three zero or negative and falls through to the last text.
    const qint64 ms = when.msecsTo(now);
    const qint64 days = ms / 86'400'000;
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000;
    if (days > 0)
        return PersianUtils::toFaDigits(QString::number(days)) + QStringLiteral(" روز پیش");
    if (hours > 0)
        return PersianUtils::toFaDigits(QString::number(hours)) + QStringLiteral(" ساعت پیش");
    if (minutes > 0)
        return PersianUtils::toFaDigits(QString::number(minutes)) + QStringLiteral(" دقیقه پیش");
    return QStringLiteral("همین الان");
}

QString ratingText(double rating)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with 0 and negatives.
    if (!(rating > 0.0) || !std::isfinite(rating))
        return {};
    return PersianUtils::toFaDigits(QString::number(rating, 'f', 1));
}

Movie commentMovie(const UserComment &c, const std::function<QString(const QString &)> &absolute)
{
    Movie m;
    m.id = c.movieId;
    m.title = c.movieTitle;
    // Calling an empty std::function would throw, so without a resolver the poster is passed on as
    // it is.
    m.posterUrl = absolute ? absolute(c.moviePoster) : c.moviePoster;
    m.rating = c.movieRating;
    m.releaseDate = c.movieYear;
    m.isSeries = c.isSeries;
    return m;
}

// ---- follow requests ----

FollowRequest followRequest(const QJsonObject &r)
{
    FollowRequest row;
    // Negative ids are raised to 0, the value that stands for no user.
    row.id = std::max<qint64>(0, integerOr0(r.value(QLatin1String("id"))));
    const QJsonValue name = r.value(QLatin1String("name"));
    // "display_name" steps in only when "name" is missing or null; an empty "name" does not
    // trigger it.
    row.name = JsonRead::text(!name.isUndefined() && !name.isNull() ? name : r.value(QLatin1String("display_name")));
    row.username = textOf(r, "username");
    row.verified = isSet(r.value(QLatin1String("is_verified")));
    const QString avatar = textOf(r, "avatar");
    const QString initial = textOf(r, "avatar_initial");
    // The avatar field has two uses. Empty or picture-like, it goes to avatarPath and the letter
    // comes from "avatar_initial"; otherwise the whole text becomes the letter, "avatar_initial"
    // is ignored and the path stays empty.
    if (avatar.isEmpty() || looksLikePicturePath(avatar)) {
        row.avatarPath = avatar;
        row.avatarLetter = initial.isEmpty() ? kDefaultLetter : initial;
    } else {
        // A letter sent in place of a picture.
        row.avatarLetter = avatar;
    }
    return row;
}

// ---- advertisement slides ----

Slide slide(const QJsonObject &s)
{
    // Filled by position, and all three fields are strings, so reordering Slide's members would
    // swap them without a compile error.
    return {textOf(s, "title"), textOf(s, "description"), webImageUrl(textOf(s, "image_url"))};
}

QString slideCountText(qsizetype count)
{
    return PersianUtils::toFaDigits(QString::number(count)) + QStringLiteral(" تبلیغ");
}

const QStringList &slideDurations()
{
    // The order matters: kDefaultSlideDuration is an index into this list, and 6 picks "۳۰ روز".
    // An entry added before it shifts the default.
    static const QStringList labels{QStringLiteral("۱ ساعت"), QStringLiteral("۶ ساعت"), QStringLiteral("۱۲ ساعت"),
                                    QStringLiteral("۱ روز"),  QStringLiteral("۳ روز"),  QStringLiteral("۷ روز"),
                                    QStringLiteral("۳۰ روز"), QStringLiteral("بی‌نهایت")};
    return labels;
}

} // namespace SocialRows
