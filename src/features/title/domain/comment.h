#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class ServerConfig;

// One comment or reply on a title, with its replies nested to any depth. Read leniently from
// the server's maps: ids and counts may come as text, flags as 1 or true.
struct Comment
{
    qint64 id = 0;
    qint64 userId = 0;
    QString username;
    QString initial;
    // Absolute URL; empty when the server has no picture.
    QString avatar;
    QString timeAgo;
    double rating = 0;
    QString text;
    int likes = 0;
    // The server's per-user flag, when the map carries one.
    std::optional<bool> likedByMe;
    bool isPinned = false;
    bool isVerified = false;
    bool hasSpoiler = false;
    QList<Comment> replies;

    // `config` makes relative avatar paths absolute.
    static Comment fromMap(const QJsonObject &map, const ServerConfig &config);
    static QList<Comment> parseList(const QList<QJsonObject> &maps, const ServerConfig &config);
};

// The three ways the tab orders its top-level comments. Replies keep the server's order.
enum class CommentSort
{
    Newest,
    MostLiked,
    HighestRating,
};

namespace CommentSorting {
struct Option
{
    CommentSort sort;
    QString label;
    QString hint;
};
const QList<Option> &options();
// A stable ordering: equal keys keep the server's order. Newest is the server's order.
QList<Comment> sorted(QList<Comment> comments, CommentSort sort);
} // namespace CommentSorting

// The composer's four-criteria rating; each criterion is 0..10 in half-star units.
namespace CommentRating {
inline const QStringList kCriteria{QStringLiteral("خط داستانی"), QStringLiteral("مهارت بازیگران"),
                                   QStringLiteral("موسیقی متن"), QStringLiteral("ارزش تماشای دوباره")};
// round(mean), halves away from zero: 0..10.
int overall(const std::array<int, 4> &criteria);
// What the server receives: 0.0..5.0 in steps of 0.5.
double serverRating(const std::array<int, 4> &criteria);
// A half-star value (0..10) as the summary writes it: value / 2 with one decimal, Persian
// digits and the Persian decimal mark ("۳٫۵").
QString summaryText(int value);
// The star a tap lands on: the right half of star `index` gives a half star.
int tapValue(int index, bool rightHalf);
} // namespace CommentRating

namespace CommentText {
// The comment in the small tag set of Qt Quick's styled text (laid out far more cheaply than
// rich text): each plain run HTML-escaped, mentions as links ("mention:<name>", bold; the
// text's link colour and an underline), hashtags bold. A text holding tags shows them literally.
QString richText(const QString &text);
// The mention names in order of appearance, without the "@".
QStringList mentions(const QString &text);
} // namespace CommentText
