// Reels: the feeds, posting and editing (multipart uploads with their own time limits), likes,
// saves, views, and the comments under a reel.

#include "api_service.h"

#include "api_action_helpers.h"

#include "foundation/json_read.h"
#include "foundation/secret_redaction.h"

#include <QUrl>

using namespace ApiActionHelpers;

QCoro::Task<ApiService::MapList> ApiService::getReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getFollowingReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_following_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::MapList> ApiService::getSavedReels()
{
    const QJsonValue data = co_await get(QStringLiteral("get_saved_reels"));
    co_return listOfMaps(data);
}

QCoro::Task<ApiService::Map> ApiService::getReelById(qint64 reelId)
{
    const Params params{{QStringLiteral("id"), idText(reelId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_reel_by_id"), params);
    co_return mapOrError(data, QStringLiteral("ريل یافت نشد"));
}

namespace
{

// Reads a form value as a local file and tells whether there is one; *path counts only when the
// result is true. saveReel leaves the file part out on false.
bool fileValue(const QVariant &v, QString *path)
{
    if (v.userType() == QMetaType::QUrl) {
        const QUrl u = v.toUrl();
        // A remote URL cannot be opened by QFile, so it counts as no file.
        if (!u.isLocalFile())
            return false;
        *path = u.toLocalFile();
        return !path->isEmpty();
    }
    // A string is taken as a path exactly as it stands; only a QUrl goes through the conversion
    // from a file URL.
    if (v.userType() == QMetaType::QString && !v.toString().isEmpty()) {
        *path = v.toString();
        return true;
    }
    return false;
}

// The fallback covers a missing key or a null value only; an invalid QVariant is what
// QVariantMap::value gives for a key that is not there.
QString variantText(const QVariant &v, const QString &fallback)
{
    if (!v.isValid() || v.isNull())
        return fallback;
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return JsonRead::numberText(v.toDouble());
    default:
        return v.toString();
    }
}

// Only true, the number 1 and the string "1" publish a reel. Everything else, such as 2, "true" or
// a missing value, gives false, so an unclear flag is posted as unpublished.
bool publishedFlag(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong() == 1;
    case QMetaType::Double:
        return v.toDouble() == 1.0;
    case QMetaType::QString:
        return v.toString() == QLatin1String("1");
    default:
        return false;
    }
}

// An error envelope inside an upload answer; nothing for any other text.
void raiseEnvelopeError(const std::optional<QJsonValue> &value, const QStringList &secrets)
{
    // upload returns the raw body without going through unwrap, so its callers look for a refusal
    // here. A body that could not be parsed passes silently; a caller that needs a real envelope
    // must test for it first, as saveReel does.
    if (!value || !value->isObject())
        return;
    const QJsonObject o = value->toObject();
    const QJsonValue status = o.value(QStringLiteral("status"));
    // Same test as in unwrap: only the string "error" is a refusal, and a missing status passes.
    if (!(status.isString() && status.toString() == QLatin1String("error")))
        return;
    // A refusal without a message still throws, with a fixed text, so it cannot pass as a success.
    const QJsonValue message = o.value(QStringLiteral("message"));
    if (message.isUndefined() || message.isNull())
        throw ApiException(QStringLiteral("خطای ناشناخته"));
    // The server may repeat what it was sent, so the token and any password fields are handed over
    // for removal before the text can reach the screen.
    throw ApiException(SecretRedaction::forDisplay(JsonRead::textOrJson(message), secrets));
}

} // namespace

// A refusal, an unreadable answer or a failed transfer throws ApiException, while a file that
// cannot be opened leaves as ApiFileError, since only TransportError is caught. A result without
// an id is a third outcome: no error was reported, but the post is not confirmed.
QCoro::Task<ApiService::ReelPostResult> ApiService::saveReel(QVariantMap fields, ProgressCallback onProgress)
{
    // All five fields are always sent: missing ids go as "0", a missing caption or duration as
    // empty text.
    const Params form{
        {QStringLiteral("user_id"), variantText(fields.value(QStringLiteral("user_id")), QStringLiteral("0"))},
        {QStringLiteral("caption"), variantText(fields.value(QStringLiteral("caption")), QString())},
        {QStringLiteral("duration"), variantText(fields.value(QStringLiteral("duration")), QString())},
        {QStringLiteral("movie_id"), variantText(fields.value(QStringLiteral("movie_id")), QStringLiteral("0"))},
        {QStringLiteral("is_published"),
         publishedFlag(fields.value(QStringLiteral("is_published"))) ? QStringLiteral("1") : QStringLiteral("0")}};
    QList<UploadFile> files;
    // Shared by both lookups, so each path must be put in the list before the next call overwrites
    // it. The file names sent are fixed, whatever the files are called on disk.
    QString path;
    if (fileValue(fields.value(QStringLiteral("video")), &path))
        files.append({QStringLiteral("video"), path, QStringLiteral("video.mp4")});
    if (fileValue(fields.value(QStringLiteral("thumbnail")), &path))
        files.append({QStringLiteral("thumbnail"), path, QStringLiteral("thumbnail.jpg")});

    const Timing &t = m_options.timing;
    // upload writes this only when a time limit passed. It lives in the coroutine's frame, so the
    // pointer stays valid across the co_await.
    UploadPhase timedOutIn = UploadPhase::Receive;
    UploadAnswer answer;
    try {
        answer = co_await upload(QStringLiteral("create_reel"), form, files,
                                 {t.createReelConnectMs, t.createReelSendMs, t.createReelReceiveMs}, onProgress,
                                 &timedOutIn);
    } catch (const TransportError &e) {
        // Handled before friendlyError to keep this action's own wording: status 413 reads "(413)"
        // here, but "(HTTP 413)" there.
        if (e.kind() == TransportError::Kind::BadResponse)
            throw ApiException(QStringLiteral("خطای سرور (%1)").arg(e.httpStatus()), ApiException::Kind::ServerError);
        // Running out of time while connecting or sending means the upload itself was too slow, so
        // the user is asked to try again. In the receive phase the reel may already be filed, and
        // the general time-out text is used instead.
        if (e.kind() == TransportError::Kind::Timeout && timedOutIn != UploadPhase::Receive)
            throw ApiException(QStringLiteral("آپلود طولانی شد - لطفا دوباره تلاش کنید"), ApiException::Kind::Timeout);
        throw friendlyError(e);
    }

    // Only an envelope (a JSON object) tells what the server did: an empty answer, a proxy's
    // error page or any other text with a 2xx status is no post.
    const std::optional<QJsonValue> value = JsonRead::parse(answer.body);
    // This must come before raiseEnvelopeError, which lets anything but an object pass. Unlike
    // unwrap, there is no second attempt to find JSON inside other text.
    if (!value || !value->isObject())
        throw ApiException(QStringLiteral("پاسخ سرور نامعتبر است"), ApiException::Kind::BadAnswer);
    raiseEnvelopeError(value, secretsOf(form));
    ReelPostResult result;
    // Missing data or an unreadable id leaves result.id unset; neither throws, because the server
    // did not refuse the post.
    const QJsonValue data = value->toObject().value(QStringLiteral("data"));
    if (data.isObject())
        result.id = integerOf(data.toObject().value(QStringLiteral("id")));
    // Logged only, and the result still goes back, so the caller decides how to show a post that
    // may or may not exist.
    if (!result.confirmed())
        qCWarning(lcApi) << "create_reel: the answer names no reel id; the post is unconfirmed";
    co_return result;
}

// Three of the parameters are qint64 and movieId comes before reelId, so swapped ids would compile
// and edit the wrong reel.
QCoro::Task<bool> ApiService::updateReel(QString caption, qint64 movieId, qint64 reelId, QString thumbnailPath,
                                         qint64 userId)
{
    const Params form{{QStringLiteral("id"), idText(reelId)},
                      {QStringLiteral("user_id"), idText(userId)},
                      {QStringLiteral("caption"), caption},
                      {QStringLiteral("movie_id"), idText(movieId)}};
    QList<UploadFile> files;
    // An empty path leaves the thumbnail part out of the form, whereas the caption is always sent,
    // even when empty.
    if (!thumbnailPath.isEmpty())
        files.append({QStringLiteral("thumbnail"), thumbnailPath, QStringLiteral("thumbnail.jpg")});
    const Timing &t = m_options.timing;
    // No progress callback and no time-out phase are asked for. Nothing is caught here, so a
    // time-out or a status outside 2xx reaches the caller as TransportError, not as the
    // ApiException that saveReel makes of it.
    const UploadAnswer answer
        = co_await upload(QStringLiteral("update_reel"), form, files,
                          {t.updateReelConnectMs, t.updateReelSendMs, t.updateReelReceiveMs}, {}, nullptr);
    // A refusal comes as an error envelope with a 200: report it instead of a success.
    raiseEnvelopeError(JsonRead::parse(answer.body), secretsOf(form));
    co_return true;
}

QCoro::Task<bool> ApiService::deleteReel(qint64 reelId)
{
    // The key is "id" here, but "reel_id" in the view, like and save actions below.
    return postAndConfirm(QStringLiteral("delete_reel"), {{QStringLiteral("id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::recordView(qint64 reelId)
{
    return postAndConfirm(QStringLiteral("record_view"), {{QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::toggleReelLike(qint64 userId, qint64 reelId)
{
    // The new state in the answer is dropped: true says the server accepted the switch, not that
    // the reel is now liked.
    return postAndConfirm(QStringLiteral("toggle_reel_like"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<bool> ApiService::toggleReelSave(qint64 userId, qint64 reelId)
{
    // As with the like, true does not tell whether the reel is now saved.
    return postAndConfirm(QStringLiteral("toggle_reel_save"),
                          {{QStringLiteral("user_id"), idText(userId)}, {QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getReelComments(qint64 reelId)
{
    return getListOfMaps(QStringLiteral("get_reel_comments"), {{QStringLiteral("reel_id"), idText(reelId)}});
}

QCoro::Task<ApiService::MapList> ApiService::getReelCommentReplies(qint64 parentId)
{
    // The id is that of the comment answered, not of the reel.
    return getListOfMaps(QStringLiteral("get_reel_comment_replies"), {{QStringLiteral("parent_id"), idText(parentId)}});
}

QCoro::Task<qint64> ApiService::addReelComment(qint64 reelId, QString text, std::optional<qint64> parentId)
{
    Params body{{QStringLiteral("reel_id"), idText(reelId)}, {QStringLiteral("text"), text}};
    // A comment that answers no other has no parent_id key at all, rather than a 0.
    if (parentId)
        body.append({QStringLiteral("parent_id"), idText(*parentId)});
    const QJsonValue data = co_await post(QStringLiteral("add_reel_comment"), body);
    if (!data.isObject())
        co_return 0;
    // 0 means the server accepted the comment but named no readable id, so it must not be used for
    // a later delete or like; a refusal throws instead.
    co_return integerOf(data.toObject().value(QStringLiteral("comment_id"))).value_or(0);
}

QCoro::Task<bool> ApiService::deleteReelComment(qint64 commentId)
{
    return postAndConfirm(QStringLiteral("delete_reel_comment"), {{QStringLiteral("comment_id"), idText(commentId)}});
}

// The result is the state after the call, unlike the plain confirmations above: false can mean
// unpinned or an answer without a usable flag.
QCoro::Task<bool> ApiService::pinReelComment(qint64 commentId)
{
    const Params params{{QStringLiteral("comment_id"), idText(commentId)}};
    const QJsonValue data = co_await post(QStringLiteral("pin_reel_comment"), params);
    if (!data.isObject())
        co_return false;
    const QJsonValue pinned = data.toObject().value(QStringLiteral("is_pinned"));
    // Both true and the number 1 count as pinned; a string "1" does not.
    co_return (pinned.isBool() && pinned.toBool()) || (pinned.isDouble() && pinned.toDouble() == 1.0);
}

QCoro::Task<bool> ApiService::likeReelComment(qint64 commentId)
{
    const Params params{{QStringLiteral("comment_id"), idText(commentId)}};
    const QJsonValue data = co_await post(QStringLiteral("like_reel_comment"), params);
    if (!data.isObject())
        co_return false;
    const QJsonValue liked = data.toObject().value(QStringLiteral("liked"));
    // Only a JSON true counts as liked; the number 1, accepted for is_pinned above, gives false
    // here.
    co_return liked.isBool() && liked.toBool();
}

