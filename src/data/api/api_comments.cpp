// Comments on titles. Reel comments live with the reels.

#include "api_service.h"

#include "api_action_helpers.h"

#include <QLocale>

#include <cmath>

using namespace ApiActionHelpers;

namespace
{

// A decimal in its shortest form with at least one digit after the point ("4.0", "3.5").
QString decimalText(double v)
{
    // The 'g' format drops a zero fraction, so a rating of 4 comes out as "4" and needs the suffix
    // added below, while 3.5 is already complete.
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // An exponent form such as "1e+20" and the words for infinity and NaN stay as they are, since
    // ".0" at their end would make no number.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && std::isfinite(v))
        s += QStringLiteral(".0");
    return s;
}

} // namespace

QCoro::Task<ApiService::MapList> ApiService::getComments(qint64 movieId)
{
    return getListOfMaps(QStringLiteral("get_comments"), {{QStringLiteral("movie_id"), idText(movieId)}});
}

// Gives true or throws, never false: a refusal or a failed transfer leaves post as an
// ApiException.
QCoro::Task<bool> ApiService::addComment(qint64 userId, qint64 movieId, QString text, bool hasSpoiler, double rating)
{
    Params body{{QStringLiteral("user_id"), idText(userId)},
                {QStringLiteral("movie_id"), idText(movieId)},
                {QStringLiteral("comment"), text},
                {QStringLiteral("has_spoiler"), hasSpoiler ? QStringLiteral("1") : QStringLiteral("0")}};
    // A rating of zero or below leaves the field out of the form instead of sending "0.0".
    if (rating > 0)
        body.append({QStringLiteral("rating"), decimalText(rating)});
    co_await post(QStringLiteral("add_comment"), body);
    co_return true;
}

QCoro::Task<bool> ApiService::replyComment(qint64 commentId, QString text)
{
    // postAndConfirm takes the action and the fields by value, so the temporaries built here may
    // end before the answer arrives.
    return postAndConfirm(QStringLiteral("reply_comment"),
                          {{QStringLiteral("comment_id"), idText(commentId)}, {QStringLiteral("text"), text}});
}

QCoro::Task<bool> ApiService::likeComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("like_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

QCoro::Task<bool> ApiService::deleteComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("delete_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

