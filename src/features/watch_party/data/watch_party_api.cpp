/*
 * Sends the room, chat, playback and search actions to the product API and turns the answers into
 * JSON objects or typed records. A public action lists its parameters as pairs and awaits send(),
 * which alone touches the network: it builds the request, sets the reply against a timer and
 * unwraps the JSON envelope. Actions that need data then check its shape. Failures raised here are
 * WatchPartyException, whose kind tells a missing answer from a refusal or a malformed one. Calls
 * share only the main client, the clock, the network manager and the time limit, so several may be
 * waiting at once.
 */
#include "watch_party_api.h"

#include "data/api/api_service.h"
#include "foundation/clock.h"
#include "foundation/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroNetworkReply>

#include <memory>

Q_LOGGING_CATEGORY(lcWatchPartyApi, "nivra.watchparty.api", QtInfoMsg)

namespace {

const QString kCreateFailed = QStringLiteral(u"خطا در ساخت Room");
const QString kJoinFailed = QStringLiteral(u"خطا در پیوستن به Room");
const QString kLeaveFailed = QStringLiteral(u"خطا در خروج از Room");
const QString kCloseFailed = QStringLiteral(u"خطا در بستن Room");
const QString kGetFailed = QStringLiteral(u"خطا در دریافت اطلاعات Room");
const QString kActiveFailed = QStringLiteral(u"خطا در دریافت Room فعال");
const QString kTokenFailed = QStringLiteral(u"خطا در دریافت token");
const QString kSendFailed = QStringLiteral(u"خطا در ارسال پیام");
const QString kHistoryFailed = QStringLiteral(u"خطا در دریافت پیام\u200cها");
const QString kSyncFailed = QStringLiteral(u"خطا در همگام\u200cسازی");
const QString kKickFailed = QStringLiteral(u"خطا در اخراج کاربر");
const QString kStatusFailed = QStringLiteral(u"خطا در به\u200cروزرسانی وضعیت");
const QString kSearchFailed = QStringLiteral(u"خطا در جستجو");

// Keys and values become UTF-8 percent escapes, so a separator inside a value cannot split the
// form: room_id "a&b" is written room_id=a%26b. An empty list gives an empty body.
QByteArray formBody(const QList<QPair<QString, QString>> &params)
{
    QByteArray out;
    for (const auto &[key, value] : params) {
        if (!out.isEmpty())
            out.append('&');
        out.append(QUrl::toPercentEncoding(key));
        out.append('=');
        out.append(QUrl::toPercentEncoding(value));
    }
    return out;
}

// The sentence of a transfer failure's class. The network layer's own wording repeats the URL
// and says nothing a user can act on, so it never becomes the message.
WatchPartyException transportFailure(QNetworkReply::NetworkError code, bool timedOut)
{
    TransportError::Kind kind = TransportError::Kind::Other;
    // The flag is tested first because the timer ends a transfer with abort(), which the reply
    // reports as OperationCanceledError; without it a time-out would read as a cancellation. Codes
    // not named in this chain, proxy errors for instance, stay Other.
    if (timedOut || code == QNetworkReply::TimeoutError)
        kind = TransportError::Kind::Timeout;
    else if (code == QNetworkReply::OperationCanceledError)
        kind = TransportError::Kind::Cancelled;
    else if (code == QNetworkReply::ConnectionRefusedError || code == QNetworkReply::RemoteHostClosedError
             || code == QNetworkReply::HostNotFoundError || code == QNetworkReply::SslHandshakeFailedError
             || code == QNetworkReply::TemporaryNetworkFailureError || code == QNetworkReply::NetworkSessionFailedError
             || code == QNetworkReply::UnknownNetworkError)
        kind = TransportError::Kind::Connection;
    const ApiException sentence = ApiService::friendlyError(TransportError(kind, QString()));
    return WatchPartyException(sentence.message(), WatchPartyException::Kind::Transport);
}

} // namespace

// m_what is built from toString(), which reads m_message, so m_message must stay declared before
// it in the class. Holding the bytes as a member lets what() return a pointer that stays valid as
// long as the exception.
WatchPartyException::WatchPartyException(QString message, Kind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_what(toString().toUtf8())
{
}

QString WatchPartyException::textOf(const std::exception &failure)
{
    // This type is handled first because its what() already starts with "Exception: "; the last
    // line would add the prefix a second time.
    if (const auto *w = dynamic_cast<const WatchPartyException *>(&failure))
        return w->toString();
    if (dynamic_cast<const WatchPartyTypeError *>(&failure))
        return QStringLiteral("TypeError: ") + QString::fromUtf8(failure.what());
    return QStringLiteral("Exception: ") + QString::fromUtf8(failure.what());
}

bool WatchPartyException::isTransport(const std::exception &failure)
{
    // Refused and BadAnswer give false, and so does an exception of another type.
    const auto *w = dynamic_cast<const WatchPartyException *>(&failure);
    return w && w->kind() == Kind::Transport;
}

// The clock is kept as a plain pointer and used by later requests, so it must outlive this object.
// The network manager is a child of this object and goes with it.
WatchPartyApi::WatchPartyApi(ApiService *api, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock ? clock : Clock::system())
    , m_nam(new QNetworkAccessManager(this))
{
}

WatchPartyApi::~WatchPartyApi() = default;

QString WatchPartyApi::positionText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    // A whole number comes out bare, so 0 becomes "0.0". Text that already has a point or an
    // exponent is left alone, and the test for "n" keeps the suffix off "nan" and "inf".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QJsonObject WatchPartyApi::requireObject(const QJsonValue &data, const QString &failure)
{
    // Null, a missing key, an array and a scalar all fail here, under the sentence of the action
    // that asked.
    if (!data.isObject())
        throw WatchPartyException(failure, WatchPartyException::Kind::BadAnswer);
    return data.toObject();
}

// The arguments are taken by value because the coroutine outlives the full expression of its
// caller: the copies live in its frame and are still valid after the wait.
QCoro::Task<QJsonValue> WatchPartyApi::send(Method method, QString action, Params params, QString failure, bool checked)
{
    // m_api is a QPointer, so it also reads null once the main client has been destroyed.
    if (!m_api)
        throw WatchPartyException(failure, WatchPartyException::Kind::Transport);
    QUrl url(m_api->server().apiUrl());
    QUrlQuery query;
    // The action travels in the URL even for a POST, whose parameters go in the body. The
    // setQuery() call below replaces any query the base address had.
    query.addQueryItem(QStringLiteral("action"), action);
    if (method == Method::Get) {
        // Every value percent-encoded: a room id or a search text may hold "&", "+" or "#".
        for (const auto &[key, value] : params)
            query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (const std::optional<QString> token = m_api->token())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    // The QPointer turns null if the reply is destroyed during the wait, which the tests below
    // rely on. The guard after it points at nothing; only its deleter matters, and that runs when
    // the coroutine returns or throws.
    QPointer<QNetworkReply> raw(method == Method::Get ? m_nam->get(request) : m_nam->post(request, formBody(params)));
    // The reply goes with this call, however it ends.
    const std::shared_ptr<void> release(nullptr, [raw](void *) {
        // Deletion is deferred because the coroutine may be resumed from inside the reply's own
        // finished signal, where deleting the sender at once is not allowed.
        if (raw)
            raw->deleteLater();
    });
    ClockTimer *timer = m_clock->createTimer(raw.data());
    timer->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    // The flag is set before abort(), since abort() emits finished and may resume the coroutine
    // before it returns.
    connect(timer, &ClockTimer::timeout, raw.data(), [raw, timedOut] {
        *timedOut = true;
        if (raw)
            raw->abort();
    });
    // The limit covers the whole transfer, not the gaps in it: with the default 15000 ms, a reply
    // still arriving after 15 seconds is aborted.
    timer->start(m_timeoutMs);
    // This waits only for the end. An HTTP or network error does not throw here, so the outcome is
    // read from the reply afterwards.
    co_await raw.data();
    if (!raw)
        throw transportFailure(QNetworkReply::OperationCanceledError, false);
    timer->stop();

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt numbers network and proxy errors below 200 and those standing for an HTTP answer, such as
    // 404 or 500, above. An error status therefore passes, and its body is still read for the
    // server's message. A connection that breaks after the headers fails here although the status
    // is valid.
    if (*timedOut || !status.isValid() || (raw->error() != QNetworkReply::NoError && int(raw->error()) < 200)) {
        qCWarning(lcWatchPartyApi).noquote() << action << "failed:" << (*timedOut ? "timed out" : "no answer")
                                             << int(raw->error());
        throw transportFailure(raw->error(), *timedOut);
    }
    const QByteArray body = raw->readAll();
    // An unchecked call succeeds once an HTTP answer has come, even one with an error status or a
    // refusal in its body.
    if (!checked)
        co_return QJsonValue();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcWatchPartyApi).noquote() << action << "answered" << status.toInt() << "with no JSON object";
        throw WatchPartyException(ApiService::friendlyError(TransportError(TransportError::Kind::Undecodable, QString())).message(),
                                  WatchPartyException::Kind::BadAnswer);
    }
    const QJsonObject envelope = doc.object();
    // A missing or non-string status reads as empty text and so counts as a refusal.
    if (envelope.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        const QJsonValue message = envelope.value(QStringLiteral("message"));
        const QString text = message.isString() && !message.toString().isEmpty() ? message.toString() : failure;
        qCInfo(lcWatchPartyApi).noquote() << action << "refused:" << text;
        throw WatchPartyException(text, WatchPartyException::Kind::Refused);
    }
    // A missing data key comes back as Undefined, not as an error. Actions that need data must
    // test it; those that need only the success, such as leaveRoom, ignore it.
    co_return envelope.value(QStringLiteral("data"));
}

// Parameters and results live in named locals: g++ 12 mishandles temporaries of a braced list
// inside a co_await operand.
QCoro::Task<QJsonObject> WatchPartyApi::createRoom(qint64 movieId, QString quality, std::optional<qint64> episodeId)
{
    Params form{{QStringLiteral("movie_id"), QString::number(movieId)}, {QStringLiteral("quality"), quality}};
    // The field is left out for ids below 1 too, so the 0 that LobbyRules::episodeChoice gives for
    // an unreadable id would not be sent as an episode.
    if (episodeId && *episodeId > 0)
        form.append({QStringLiteral("episode_id"), QString::number(*episodeId)});
    const QJsonValue data = co_await send(Method::Post, QStringLiteral("wp_create"), form, kCreateFailed);
    co_return requireObject(data, kCreateFailed);
}

QCoro::Task<QJsonObject> WatchPartyApi::joinRoom(QString roomId)
{
    const Params form{{QStringLiteral("room_id"), roomId}};
    const QJsonValue data = co_await send(Method::Post, QStringLiteral("wp_join"), form, kJoinFailed);
    co_return requireObject(data, kJoinFailed);
}

QCoro::Task<> WatchPartyApi::leaveRoom(QString roomId)
{
    const Params form{{QStringLiteral("room_id"), roomId}};
    co_await send(Method::Post, QStringLiteral("wp_leave"), form, kLeaveFailed);
}

QCoro::Task<> WatchPartyApi::closeRoom(QString roomId)
{
    const Params form{{QStringLiteral("room_id"), roomId}};
    co_await send(Method::Post, QStringLiteral("wp_close"), form, kCloseFailed);
}

QCoro::Task<QJsonObject> WatchPartyApi::getRoom(QString roomId)
{
    const Params query{{QStringLiteral("room_id"), roomId}};
    const QJsonValue data = co_await send(Method::Get, QStringLiteral("wp_get"), query, kGetFailed);
    co_return requireObject(data, kGetFailed);
}

QCoro::Task<std::optional<QJsonObject>> WatchPartyApi::getActiveRoom()
{
    const QJsonValue data = co_await send(Method::Get, QStringLiteral("wp_active"), Params(), kActiveFailed);
    // Success without data means no active room. This test must come before requireObject, which
    // would turn that answer into a failure.
    if (data.isNull() || data.isUndefined())
        co_return std::nullopt;
    co_return requireObject(data, kActiveFailed);
}

QCoro::Task<QString> WatchPartyApi::getCentrifugoToken()
{
    const QJsonValue data = co_await send(Method::Get, QStringLiteral("wp_get_token"), Params(), kTokenFailed);
    const QJsonValue token = requireObject(data, kTokenFailed).value(QStringLiteral("token"));
    // An empty token is a bad answer, so a caller that gets a value has text to use.
    if (!token.isString() || token.toString().isEmpty())
        throw WatchPartyException(kTokenFailed, WatchPartyException::Kind::BadAnswer);
    co_return token.toString();
}

QCoro::Task<> WatchPartyApi::heartbeat(QString roomId, double position)
{
    const Params form{{QStringLiteral("room_id"), roomId}, {QStringLiteral("position"), positionText(position)}};
    // With checked false a refusal goes unnoticed, so no sentence is supplied for one.
    co_await send(Method::Post, QStringLiteral("wp_heartbeat"), form, QString(), false);
}

QCoro::Task<> WatchPartyApi::sendChatMessage(QString roomId, QString text)
{
    const Params form{{QStringLiteral("room_id"), roomId}, {QStringLiteral("message"), text}};
    co_await send(Method::Post, QStringLiteral("wp_chat_send"), form, kSendFailed);
}

QCoro::Task<QList<WatchPartyMessage>> WatchPartyApi::getChatHistory(QString roomId)
{
    const Params query{{QStringLiteral("room_id"), roomId}, {QStringLiteral("limit"), QString::number(kHistoryLimit)}};
    const QJsonValue data = co_await send(Method::Get, QStringLiteral("wp_chat_history"), query, kHistoryFailed);
    const QJsonValue messages = requireObject(data, kHistoryFailed).value(QStringLiteral("messages"));
    // A missing or null list is an empty history, while a value of another type is a bad answer.
    // searchMovies treats its own list the same way.
    if (messages.isNull() || messages.isUndefined())
        co_return QList<WatchPartyMessage>();
    if (!messages.isArray())
        throw WatchPartyException(kHistoryFailed, WatchPartyException::Kind::BadAnswer);
    co_return WatchPartyMessage::listFromJson(messages.toArray());
}

QCoro::Task<> WatchPartyApi::syncPlayback(QString roomId, QString actionType, double position)
{
    // The action type goes out as given, without a check against known values.
    const Params form{{QStringLiteral("room_id"), roomId}, {QStringLiteral("action_type"), actionType}, {QStringLiteral("position"), positionText(position)}};
    co_await send(Method::Post, QStringLiteral("wp_sync"), form, kSyncFailed);
}

QCoro::Task<> WatchPartyApi::kickUser(QString roomId, qint64 userId)
{
    const Params form{{QStringLiteral("room_id"), roomId}, {QStringLiteral("user_id"), QString::number(userId)}};
    co_await send(Method::Post, QStringLiteral("wp_kick"), form, kKickFailed);
}

QCoro::Task<> WatchPartyApi::updateUserStatus(QString roomId, QString status)
{
    const Params form{{QStringLiteral("room_id"), roomId}, {QStringLiteral("status"), status}};
    co_await send(Method::Post, QStringLiteral("wp_user_status"), form, kStatusFailed);
}

QCoro::Task<QList<WatchPartyMovie>> WatchPartyApi::searchMovies(QString query)
{
    // The text is passed on raw: send() percent-encodes it for the URL, and encoding it here as
    // well would do it twice.
    const Params params{{QStringLiteral("q"), query}};
    const QJsonValue data = co_await send(Method::Get, QStringLiteral("wp_search_movies"), params, kSearchFailed);
    const QJsonValue movies = requireObject(data, kSearchFailed).value(QStringLiteral("movies"));
    if (movies.isNull() || movies.isUndefined())
        co_return QList<WatchPartyMovie>();
    if (!movies.isArray())
        throw WatchPartyException(kSearchFailed, WatchPartyException::Kind::BadAnswer);
    co_return WatchPartyMovie::listFromJson(movies.toArray());
}
