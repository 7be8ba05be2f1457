// The signed-in user's account: sign-in, registration, sign-out, profile and settings.

#include "api_service.h"

#include "api_action_helpers.h"

#include "foundation/json_read.h"
#include "foundation/secret_redaction.h"

#include <QNetworkRequest>

using namespace ApiActionHelpers;

// Shared last step of login and registerUser: checks the answer, stores its token and returns the
// user object. The id is checked before setToken runs, so a refused answer leaves the stored token
// untouched.
ApiService::Map ApiService::acceptSignIn(const QJsonValue &data, const QString &invalidMessage)
{
    if (!data.isObject())
        throw ApiException(invalidMessage);
    const QJsonObject user = data.toObject();
    // Without a user id the app would hold a token for nobody: refuse the answer instead.
    const std::optional<qint64> id = integerOf(user.value(QStringLiteral("id")));
    // A missing, unparsable, zero or negative id is refused with the caller's own message.
    if (!id || *id <= 0) {
        qCWarning(lcApi) << "sign-in answer without a user id refused";
        throw ApiException(invalidMessage);
    }
    const QJsonValue token = user.value(QStringLiteral("token"));
    // The token may come as text or as a number; other JSON types count as no token. In that case
    // the user is still returned and setToken is not called.
    const QString tokenText = token.isString() || token.isDouble() ? JsonRead::textOrJson(token) : QString();
    if (!tokenText.isEmpty())
        setToken(tokenText);
    return user;
}

QCoro::Task<ApiService::Map> ApiService::login(QString identifier, QString password)
{
    const Params params{{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}};
    const QJsonValue data = co_await post(QStringLiteral("login"), params);
    co_return acceptSignIn(data, QStringLiteral("پاسخ ورود نامعتبر است"));
}

QCoro::Task<ApiService::Map> ApiService::registerUser(QString username, QString displayName, QString contact,
                                                      QString password)
{
    const Params params{{QStringLiteral("username"), username},
                        {QStringLiteral("display_name"), displayName},
                        {QStringLiteral("contact"), contact},
                        {QStringLiteral("password"), password}};
    const QJsonValue data = co_await post(QStringLiteral("register"), params);
    co_return acceptSignIn(data, QStringLiteral("پاسخ ثبت\u200cنام نامعتبر است"));
}

// Signs out locally even when the server cannot be told: a failed request is logged and dropped.
// clearToken comes last, so the request goes out while the token is still stored.
QCoro::Task<> ApiService::logout()
{
    try {
        co_await post(QStringLiteral("logout"));
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "logout: ignored failure:" << redact(QString::fromUtf8(e.what()));
    }
    clearToken();
}

// Ends the session of the token passed in, without reading or clearing the stored one, so it can
// run after the app has already moved on to another session. The caller sets the time limit, and
// failures are only logged.
QCoro::Task<> ApiService::logoutSession(QString token, qint64 timeoutMs)
{
    // Handed to the transport, to unwrap and to the log filter, because this token need not be the
    // one the service currently holds.
    const QStringList secrets{token};
    Params query{{QStringLiteral("action"), QStringLiteral("logout")}};
    if (!token.isEmpty())
        query.append({QStringLiteral("token"), token});
    QNetworkRequest req(apiUrl(query));
    if (!token.isEmpty())
        req.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8());
    try {
        const Answer answer = co_await transferRequest(Method::Post, QStringLiteral("logout"), req, QByteArray(),
                                                       timeoutMs, secrets);
        // The unwrapped value is not needed; the call is there so that an error answer throws and
        // reaches the log line below.
        unwrap(answer.status, answer.body, secrets);
    } catch (const std::exception &e) {
        qCDebug(lcApi).noquote() << "logout: ignored failure:"
                                 << SecretRedaction::forLog(QString::fromUtf8(e.what()), secrets);
    }
}

QCoro::Task<ApiService::Map> ApiService::checkUsername(QString username)
{
    const Params params{{QStringLiteral("username"), username}};
    const QJsonValue data = co_await get(QStringLiteral("check_username"), params);
    // A malformed answer reads as "not available", so a name is not offered as free by mistake.
    co_return mapOrDefault(data,
                           QJsonObject{{QStringLiteral("available"), false}, {QStringLiteral("username"), username}});
}

QCoro::Task<ApiService::Map> ApiService::getProfile(qint64 userId)
{
    const Params params{{QStringLiteral("user_id"), idText(userId)}};
    const QJsonValue data = co_await get(QStringLiteral("get_profile"), params);
    co_return mapOrError(data, QStringLiteral("پروفایل یافت نشد"));
}

QCoro::Task<bool> ApiService::updateProfile(QString bio, QString displayName, std::optional<QString> username,
                                            QString avatarPath)
{
    Params fields{{QStringLiteral("display_name"), displayName}};
    // No username leaves the field out of the form; an empty one is still sent.
    if (username)
        fields.append({QStringLiteral("username"), *username});
    fields.append({QStringLiteral("bio"), bio});
    co_await sendMultipart(QStringLiteral("update_profile"), false, fields, QStringLiteral("avatar"), avatarPath,
                           m_options.timing.profileHeadTimeoutMs);
    co_return true;
}

QCoro::Task<bool> ApiService::changePassword(QString currentPassword, QString newPassword)
{
    const Params params{{QStringLiteral("current_password"), currentPassword},
                        {QStringLiteral("new_password"), newPassword}};
    co_await post(QStringLiteral("change_password"), params);
    co_return true;
}

QCoro::Task<bool> ApiService::deleteAccount()
{
    co_await post(QStringLiteral("delete_account"));
    co_return true;
}

QCoro::Task<bool> ApiService::setUserPrivacy(bool isPrivate)
{
    return postAndConfirm(QStringLiteral("set_user_privacy"),
                          {{QStringLiteral("is_private"), isPrivate ? QStringLiteral("1") : QStringLiteral("0")}});
}

