/*
 * Reads comments out of loosely typed JSON, orders them, converts ratings between scales and marks
 * up comment text. The readers at the top accept numbers, strings and booleans for the same member
 * and fall back to a neutral value, so Comment::fromMap() builds a comment from incomplete maps as
 * well. It calls itself for nested replies. richText() and mentions() share one pattern, so the
 * names listed are the ones that become links.
 */
#include "comment.h"

#include "data/api/server_config.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A missing key and an explicit null count the same; an empty string, zero or false counts as
// present.
bool present(const QJsonObject &m, const char *key)
{
    const QJsonValue v = m.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // Whole numbers are printed through qint64 because QString::number(double) keeps six
        // significant digits: 12345678 would become "1.23457e+07". Below 9e15 a double still holds
        // each integer exactly.
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9e15)
            return QString::number(qint64(d));
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// An integer member: a JSON integer directly, anything else parsed from its text; 0 otherwise.
qint64 integerOf(const QJsonValue &v)
{
    if (v.isDouble()) {
        if (const auto n = JsonRead::integerFrom(v.toDouble()))
            return *n;
    }
    // Text such as " 42 " gives 42, while 3.5, "abc", true and null all end up as 0.
    bool ok = false;
    const qint64 n = textOf(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool isInteger(const QJsonValue &v)
{
    return v.isDouble() && JsonRead::integerFrom(v.toDouble()).has_value();
}

// A count shown as an int: one beyond the int range is no count the server meant.
int countOf(qint64 n)
{
    // Converting 3000000000 straight to int would not keep its value, so it becomes 0.
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

// Only the number 1, the boolean true and the exact strings "1" and "true" set a flag; 2 and
// "True" do not.
bool flagOf(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1;
    return v.isString() && (v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true"));
}

QString firstText(const QJsonObject &m, const char *a, const char *b)
{
    // Presence decides, not content: an empty string under `a` is returned and `b` is not
    // consulted.
    if (present(m, a))
        return textOf(m.value(QLatin1String(a)));
    if (present(m, b))
        return textOf(m.value(QLatin1String(b)));
    return QString();
}

QString avatarUrl(const QString &raw, const ServerConfig &config)
{
    // Three forms are told apart: text starting with "http" is kept, "/x.png" is put on the
    // server's origin, and "x.png" goes under the API folder.
    if (raw.isEmpty() || raw == QLatin1String("N/A"))
        return QString();
    if (raw.startsWith(QLatin1String("http")))
        return raw;
    if (raw.startsWith(QLatin1Char('/')))
        return config.origin() + raw;
    return config.apiFolderUrl() + QLatin1Char('/') + raw;
}

const QRegularExpression &spanPattern()
{
    // Group 1 is a mention and group 2 a tag; callers tell them apart by whether group 1 is empty.
    // Without the Unicode option \w covers ASCII only, so the mention adds the Arabic block
    // explicitly. A bare "@" or "#" does not match.
    static const QRegularExpression re(QStringLiteral("(@[\\w\\x{0600}-\\x{06FF}]+)|(#[\\w-]+)"));
    return re;
}

} // namespace

Comment Comment::fromMap(const QJsonObject &m, const ServerConfig &config)
{
    Comment c;
    c.id = integerOf(m.value(QStringLiteral("id")));
    c.userId = integerOf(m.value(QStringLiteral("user_id")));
    // The default name applies only when both keys are absent or null. A username that is present
    // but empty stays empty, and the initial below then takes its own default.
    c.username = (present(m, "username") || present(m, "display_name")) ? firstText(m, "username", "display_name")
                                                                          : QStringLiteral("کاربر");
    if (present(m, "avatar_initial") || present(m, "initial"))
        c.initial = firstText(m, "avatar_initial", "initial");
    else
        c.initial = c.username.isEmpty() ? QStringLiteral("ن") : c.username.left(1);
    c.avatar = present(m, "avatar") ? avatarUrl(textOf(m.value(QStringLiteral("avatar"))), config) : QString();
    c.timeAgo = firstText(m, "time_ago", "time");
    const QJsonValue rating = m.value(QStringLiteral("rating"));
    if (rating.isDouble()) {
        c.rating = rating.toDouble();
    } else {
        bool ok = false;
        const double r = textOf(rating).trimmed().toDouble(&ok);
        c.rating = ok && std::isfinite(r) ? r : 0;
    }
    c.text = firstText(m, "comment", "text");
    const QJsonValue likes = m.value(QStringLiteral("likes"));
    // A whole number in "likes" wins. Otherwise "likes_count" is used when present, and only then
    // is "likes" read as text, so "12" still gives 12.
    if (isInteger(likes))
        c.likes = countOf(integerOf(likes));
    else if (present(m, "likes_count"))
        c.likes = countOf(integerOf(m.value(QStringLiteral("likes_count"))));
    else
        c.likes = countOf(integerOf(likes));
    // Assigned only when the key is present, so a map without it leaves the member at its initial
    // value.
    if (present(m, "is_liked"))
        c.likedByMe = flagOf(m.value(QStringLiteral("is_liked")));
    c.isPinned = flagOf(m.value(QStringLiteral("is_pinned")));
    c.isVerified = flagOf(m.value(QStringLiteral("is_verified")));
    c.hasSpoiler = flagOf(m.value(QStringLiteral("has_spoiler")));
    const QJsonValue replies = m.value(QStringLiteral("replies"));
    // Anything but an array, such as a plain reply count, leaves the list empty, and elements that
    // are not objects are skipped.
    if (replies.isArray()) {
        for (const QJsonValue &r : replies.toArray()) {
            if (r.isObject())
                c.replies.append(fromMap(r.toObject(), config));
        }
    }
    return c;
}

QList<Comment> Comment::parseList(const QList<QJsonObject> &maps, const ServerConfig &config)
{
    QList<Comment> out;
    out.reserve(maps.size());
    for (const QJsonObject &m : maps)
        out.append(fromMap(m, config));
    return out;
}

const QList<CommentSorting::Option> &CommentSorting::options()
{
    // The third option orders by rating, so its hint says so.
    static const QList<Option> list{
        {CommentSort::Newest, QStringLiteral("جدیدترین"), QStringLiteral("جدیدترین کامنت‌های تایید شده")},
        {CommentSort::MostLiked, QStringLiteral("محبوب‌ترین"), QStringLiteral("به ترتیب بیشترین لایک")},
        {CommentSort::HighestRating, QStringLiteral("بالاترین امتیاز"), QStringLiteral("به ترتیب بیشترین امتیاز کاربران")},
    };
    return list;
}

QList<Comment> CommentSorting::sorted(QList<Comment> comments, CommentSort sort)
{
    // Newest keeps the order received, as nothing here compares dates. The other two use a stable
    // sort, so comments with equal likes or ratings stay in that order too. Replies are not
    // reordered.
    switch (sort) {
    case CommentSort::Newest:
        break;
    case CommentSort::MostLiked:
        std::stable_sort(comments.begin(), comments.end(), [](const Comment &a, const Comment &b) { return a.likes > b.likes; });
        break;
    case CommentSort::HighestRating:
        std::stable_sort(comments.begin(), comments.end(), [](const Comment &a, const Comment &b) { return a.rating > b.rating; });
        break;
    }
    return comments;
}

int CommentRating::overall(const std::array<int, 4> &criteria)
{
    // Each criterion is clamped to 0..10, so the result stays in that range as well. Dividing by
    // 4.0 keeps the fraction for rounding: 8, 7, 9 and 6 sum to 30, and 7.5 rounds to 8.
    int sum = 0;
    for (int v : criteria)
        sum += std::clamp(v, 0, 10);
    return int(std::lround(sum / 4.0));
}

double CommentRating::serverRating(const std::array<int, 4> &criteria)
{
    // Halves the 0..10 value to a 0..5 scale in steps of 0.5: an overall 7 becomes 3.5.
    return overall(criteria) / 2.0;
}

QString CommentRating::summaryText(int value)
{
    // The value is in half steps: 7 gives "3.5", then the point becomes the Arabic decimal
    // separator and the digits turn Persian.
    QString s = QString::number(value / 2.0, 'f', 1);
    s.replace(QLatin1Char('.'), QChar(0x066B));
    return PersianUtils::toFaDigits(s);
}

int CommentRating::tapValue(int index, bool rightHalf)
{
    // The right half is the lower step: index 0 gives 1 on the right and 2 on the left, index 2
    // gives 5 and 6.
    return rightHalf ? 2 * index + 1 : 2 * index + 2;
}

QString CommentText::richText(const QString &text)
{
    QString out;
    qsizetype at = 0;
    auto it = spanPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Matching runs on the raw text and each slice is escaped on its own, so the match offsets
        // stay valid and the tags added here are not escaped themselves.
        out += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        const QString span = m.captured(0);
        if (!m.captured(1).isEmpty()) {
            const QString name = span.mid(1);
            // A link takes the text's link colour and an underline.
            out += QStringLiteral("<a href=\"mention:%1\"><b>%2</b></a>")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)), span.toHtmlEscaped());
        } else {
            out += QStringLiteral("<font color=\"#B0B0B0\"><b>%1</b></font>").arg(span.toHtmlEscaped());
        }
        at = m.capturedEnd();
    }
    out += text.mid(at).toHtmlEscaped();
    // Done last, after escaping, so that the line break tags survive as markup.
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

QStringList CommentText::mentions(const QString &text)
{
    QStringList out;
    auto it = spanPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Tags are skipped and the "@" is dropped. Order and repeats are kept: "@ali hi @ali"
        // gives "ali" twice.
        if (!m.captured(1).isEmpty())
            out.append(m.captured(1).mid(1));
    }
    return out;
}
