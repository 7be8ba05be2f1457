#include "api_service.h"

#include "api_action_helpers.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/owner_pause.h"
#include "foundation/secret_redaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

#include <QCoroFuture>
#include <QCoroNetworkReply>

#include <cmath>
#include <coroutine>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcApi, "nivra.api")

namespace
{

const QString kTimeoutText = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
const QString kConnectionText = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");
// The other transfer failures keep the "network error" opening of the message and say in Persian
// what happened: the network layer's own English wording goes to the log only.
const QString kCancelledText = QStringLiteral("خطای شبکه: ارتباط با سرور پیش از رسیدن پاسخ قطع شد.");
const QString kUndecodableText = QStringLiteral("خطای شبکه: پاسخ سرور خوانا نبود.");
const QString kTransferFailedText = QStringLiteral("خطای شبکه: پاسخی از سرور دریافت نشد.");
const QString kUnknownError = QStringLiteral("خطای ناشناخته");

QString httpErrorText(int status)
{
    return QStringLiteral("خطای سرور (HTTP %1)").arg(status);
}

struct DeleteLater {
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};
template <typename T> using LaterPtr = std::unique_ptr<T, DeleteLater>;

} // namespace

namespace {

// Form and query encoding as the server's PHP expects it: UTF-8, percent-encoded, "+" for a space.
QByteArray formEncode(const ApiService::Params &params)
{
    QByteArray out;
    for (const auto &[key, value] : params) {
        if (!out.isEmpty())
            out.append('&');
        out.append(QUrl::toPercentEncoding(key).replace("%20", "+"));
        out.append('=');
        out.append(QUrl::toPercentEncoding(value).replace("%20", "+"));
    }
    return out;
}


// How much of an unreadable answer is read to build its message. The message shows at most 200
// characters, so a window of a few thousand is plenty, and it keeps an error page of megabytes
// as cheap as a short one: the work happens on the UI thread.
constexpr qsizetype kExcerptWindow = 4096;
constexpr qsizetype kShownPageText = 200;
constexpr qsizetype kShownPlainText = 100;

// The start of an answer, and whether more text follows it.
struct Excerpt {
    QString text;
    bool more = false;
};

// The visible text of an error page: each tag ("<" up to the next ">") counts as a blank, runs
// of blanks become one, leading blanks go; reading stops once the window is full.
Excerpt pageText(const QString &body, qsizetype window)
{
    Excerpt out;
    out.text.reserve(window);
    bool blank = false;
    bool closingLeft = true; // a ">" may still follow: without one, "<" is plain text
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('<') && closingLeft) {
            const qsizetype close = body.indexOf(QLatin1Char('>'), i + 1);
            if (close >= 0) {
                blank = true;
                i = close;
                continue;
            }
            closingLeft = false;
        }
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        const bool space = blank && !out.text.isEmpty();
        if (out.text.size() + (space ? 2 : 1) > window) {
            out.more = true;
            break;
        }
        if (space)
            out.text += QLatin1Char(' ');
        out.text += c;
        blank = false;
    }
    return out;
}

Excerpt plainText(const QString &body, qsizetype window)
{
    return {body.left(window), body.size() > window};
}

// The excerpt as shown: without secrets or URL queries, at most `shown` characters, "..." when
// it was cut. The secrets go before the cut, so no cut leaves half a token behind.
QString shownExcerpt(Excerpt excerpt, qsizetype shown, const QStringList &secrets)
{
    if (excerpt.more) {
        // The window may end inside a token or a URL: its last word is never shown anyway.
        qsizetype end = excerpt.text.size();
        while (end > 0 && !excerpt.text.at(end - 1).isSpace())
            --end;
        if (end > 0)
            excerpt.text.truncate(end);
    }
    const QString text = SecretRedaction::forDisplay(excerpt.text, secrets);
    if (text.size() > shown)
        return text.left(shown) + QStringLiteral("...");
    return excerpt.more ? text + QStringLiteral("...") : text;
}

std::optional<QJsonValue> parseJson(const QString &text)
{
    // No JSON text begins with "<": an error page is not converted and parsed only to fail.
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            return std::nullopt;
        if (!c.isSpace())
            break;
    }
    return JsonRead::parse(text.toUtf8());
}

// A text that begins with "{" or "[": an object or a list, or nothing.
std::optional<QJsonValue> parseDocument(const QByteArray &utf8)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// Whether the "{" or "[" at `at` can open a JSON text at all, judged by the next token: a style
// rule or a script in an error page fails here, before megabytes are converted only to fail in
// the parser at the same place.
bool jsonCanFollow(const QString &text, qsizetype at)
{
    const bool object = text.at(at) == QLatin1Char('{');
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (object)
            return c == u'"' || c == u'}';
        return c == u']' || c == u'{' || c == u'[' || c == u'"' || c == u'-' || (c >= u'0' && c <= u'9') || c == u't'
            || c == u'f' || c == u'n';
    }
    return true; // the parser says what an unfinished text is
}

// JSON behind PHP warnings or followed by debug output: from the first "{" or "[" to the end,
// else to the last "}" or "]". The text is converted once: an error page can be megabytes.
std::optional<QJsonValue> recoverJson(const QString &text)
{
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    qsizetype start = -1;
    if (brace >= 0 && bracket >= 0)
        start = std::min(brace, bracket);
    else
        start = std::max(brace, bracket);
    if (start < 0 || !jsonCanFollow(text, start))
        return std::nullopt;
    const QByteArray tail = QStringView(text).mid(start).toUtf8();
    if (auto v = parseDocument(tail))
        return v;
    // "}" and "]" are single bytes in UTF-8: the byte index is the place in the text.
    const qsizetype end = std::max(tail.lastIndexOf('}'), tail.lastIndexOf(']'));
    if (end < 0)
        return std::nullopt;
    return parseDocument(QByteArray::fromRawData(tail.constData(), end + 1));
}

bool isConnectionFailure(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

// Failures that leave nothing on any server: no connection was ever made, so no byte of the
// request went out.
bool isNeverSent(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return true;
    default:
        return false;
    }
}

// Errors below 100 and proxy errors are failures of the transfer itself; the others (HTTP
// statuses, content and protocol errors) come with an answer that the envelope rules read.
bool isTransferFailure(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && (int(e) < 200);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up and token

ApiService::ApiService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : Clock::system())
    , m_nam(new QNetworkAccessManager(this))
    , m_countryTranslator([](const QString &) { return QString(); })
    , m_countryNormalizer([](const QString &) { return QString(); })
{
}

ApiService::~ApiService()
{
    // Each caller still waiting for an answer is resumed now, while the client is whole: the
    // network manager would otherwise take its reply down unanswered, and the caller's coroutine
    // (with every frame that waits on it) would wait to the end of the process. The caller gets
    // a cancellation and returns at once: nothing of the client is used again once it closes
    // (send, transferRequest), and whatever awaited it checks its own guard, as after any await.
    m_closing = true;
    const QList<QNetworkReply *> open = m_nam->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply *reply : open)
        replies.append(reply);
    for (const QPointer<QNetworkReply> &reply : std::as_const(replies)) {
        if (reply && reply->isRunning())
            reply->abort();
    }
    // Pauses between two tries end too, so no request waits on a timer that will never fire.
    // A copy: each request takes its pause off the list as it resumes.
    const QList<QPointer<OwnerPause>> waiting = m_retryPauses;
    for (const QPointer<OwnerPause> &pause : waiting) {
        if (pause)
            pause->end();
    }
}

TransportError ApiService::closedError()
{
    return TransportError(TransportError::Kind::Cancelled, QStringLiteral("the API client was closed"));
}

void ApiService::setToken(const std::optional<QString> &token)
{
    // Compared by hand rather than optional == optional: GCC 12 then sees an uninitialised
    // QString in the empty optional (-Wmaybe-uninitialized) where there is none.
    const bool present = token && !token->isEmpty();
    if (present ? (m_token && *m_token == *token) : !m_token)
        return;
    if (present)
        m_token = *token;
    else
        m_token.reset();
    Q_EMIT tokenChanged();
}

void ApiService::setCountryHooks(TextHook translator, TextHook normalizer)
{
    m_countryTranslator = std::move(translator);
    m_countryNormalizer = std::move(normalizer);
}

QList<std::pair<QByteArray, QByteArray>> ApiService::authHeaders() const
{
    if (!m_token)
        return {};
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + m_token->toUtf8()}};
}

QStringList ApiService::secretsOf(const Params &sent) const
{
    QStringList out;
    if (m_token)
        out << *m_token;
    for (const auto &[name, value] : sent) {
        if (name.contains(QLatin1String("password"), Qt::CaseInsensitive))
            out << value;
    }
    return out;
}

QString ApiService::redact(const QString &text) const
{
    return SecretRedaction::forLog(text, secretsOf());
}

// ---------------------------------------------------------------------------------------------
// Transport

QUrl ApiService::apiUrl(const Params &query) const
{
    return QUrl::fromEncoded(m_options.server.apiUrl().toUtf8() + '?' + formEncode(query), QUrl::StrictMode);
}

QNetworkRequest ApiService::makeRequest(const QUrl &url) const
{
    QNetworkRequest req(url);
    for (const auto &[name, value] : authHeaders())
        req.setRawHeader(name, value);
    return req;
}

TransportError ApiService::transportErrorOf(QNetworkReply *reply, bool timedOut, const QStringList &secrets) const
{
    const auto code = reply->error();
    if (timedOut || code == QNetworkReply::TimeoutError)
        return TransportError(TransportError::Kind::Timeout, QStringLiteral("the server did not answer in time"));
    // errorString() repeats the whole URL, query and token included.
    const QString description = SecretRedaction::forLog(reply->errorString(), secretsOf() + secrets);
    if (isConnectionFailure(code)) {
        TransportError error(TransportError::Kind::Connection, description);
        error.setNeverSent(isNeverSent(code));
        return error;
    }
    if (code == QNetworkReply::OperationCanceledError)
        return TransportError(TransportError::Kind::Cancelled, description);
    return TransportError(TransportError::Kind::Other, description);
}

QString ApiService::decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    QString type = QString::fromLatin1(contentType).trimmed();
    if (type.isEmpty())
        type = QStringLiteral("application/octet-stream");
    const QStringList parts = type.split(QLatin1Char(';'));
    const QString mime = parts.value(0).trimmed().toLower();
    QString charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            charset = p.mid(8).trimmed().toLower();
            if (charset.size() >= 2 && charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty())
        charset = mime == QLatin1String("application/json") ? QStringLiteral("utf-8") : QStringLiteral("iso-8859-1");

    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            throw TransportError(TransportError::Kind::Undecodable, QStringLiteral("the answer is not valid UTF-8"));
        return text;
    }
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 0x7F)
                throw TransportError(TransportError::Kind::Undecodable,
                                     QStringLiteral("the answer is not valid ASCII"));
        }
        return QString::fromLatin1(body);
    }
    // Latin-1 and every charset without a decoder here: each byte is one character.
    return QString::fromLatin1(body);
}

QCoro::Task<ApiService::Answer> ApiService::transfer(Method method, QString action, QUrl url, QByteArray body,
                                                     qint64 timeoutMs)
{
    return transferRequest(method, std::move(action), makeRequest(url), std::move(body), timeoutMs, {});
}

QCoro::Task<ApiService::Answer> ApiService::transferRequest(Method method, QString action, QNetworkRequest req,
                                                            QByteArray body, qint64 timeoutMs, QStringList secrets)
{
    if (m_closing)
        throw closedError();
    if (method == Method::Post)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));

    QElapsedTimer elapsed;
    elapsed.start();
    LaterPtr<QNetworkReply> reply(method == Method::Get ? m_nam->get(req) : m_nam->post(req, body));
    LaterPtr<ClockTimer> timer(m_clock->createTimer(nullptr));
    auto timedOut = std::make_shared<bool>(false);
    timer->setSingleShot(true);
    QPointer<QNetworkReply> guard(reply.get());
    connect(timer.get(), &ClockTimer::timeout, reply.get(), [guard, timedOut] {
        *timedOut = true;
        if (guard)
            guard->abort();
    });
    timer->start(timeoutMs);
    co_await reply.get();
    timer->stop();
    if (m_closing)
        throw closedError();

    const char *verb = method == Method::Get ? "GET" : "POST";
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut || !status.isValid() || isTransferFailure(reply->error())) {
        TransportError err = transportErrorOf(reply.get(), *timedOut, secrets);
        qCWarning(lcApi).noquote() << verb << action << "failed after" << elapsed.elapsed()
                                   << "ms:" << err.description();
        throw err;
    }
    Answer answer;
    answer.status = status.toInt();
    const QByteArray bytes = reply->readAll();
    qCDebug(lcApi).noquote() << verb << action << answer.status << bytes.size() << "bytes in" << elapsed.elapsed()
                             << "ms";
    answer.body = decodeBody(reply->rawHeader("Content-Type"), bytes);
    co_return answer;
}

QCoro::Task<QJsonValue> ApiService::send(Method method, QString action, Params params, bool readOffThread)
{
    Params query{{QStringLiteral("action"), action}};
    QByteArray body;
    if (method == Method::Get)
        query.append(params);
    else
        body = formEncode(params);
    if (m_token)
        query.append({QStringLiteral("token"), *m_token});
    const QUrl url = apiUrl(query);
    const QStringList secrets = secretsOf(params);

    std::optional<TransportError> lastFailure;
    // A request may outlive the client (a last save sent while the app closes): nothing of
    // the client is touched once it is gone or closing (its destructor ends open requests).
    const QPointer<ApiService> self(this);
    auto closed = [&self] { return !self || self->m_closing; };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            const Answer answer = co_await transfer(method, action, url, body, m_options.timing.requestTimeoutMs);
            if (closed())
                throw closedError();
            if (!readOffThread)
                co_return unwrap(answer.status, answer.body, secrets);
            OffThread::Result<QJsonValue> read = co_await ApiActionHelpers::unwrapOnPool(answer.status, answer.body, secrets);
            // A client closed while the answer was read ends the request as it would have
            // ended had the answer come a moment later.
            if (closed())
                throw closedError();
            co_return read.take();
        } catch (const TransportError &e) {
            lastFailure = e;
        } catch (const ApiException &) {
            throw;
        } catch (const std::exception &e) {
            lastFailure = TransportError(TransportError::Kind::Other,
                                         SecretRedaction::forLog(QString::fromUtf8(e.what()), secrets));
        }
        if (closed())
            break;
        // A write that may have reached the server (a time-out, a reset, a broken answer) could
        // already be filed there: a second copy would file it twice. Only a read, or a write
        // that surely never left, is tried again.
        if (method == Method::Post && !lastFailure->neverSent())
            break;
        if (attempt == 1) {
            LaterPtr<OwnerPause> pause(new OwnerPause(m_clock, m_options.timing.retryPauseMs, nullptr));
            m_retryPauses.append(pause.get());
            co_await pause->ended();
            m_retryPauses.removeOne(pause.get());
            if (closed())
                lastFailure = closedError();
        }
        if (closed())
            break;
    }
    throw friendlyError(*lastFailure);
}

QCoro::Task<QJsonValue> ApiService::get(QString action, const Params &query)
{
    return send(Method::Get, action, query);
}

QCoro::Task<QJsonValue> ApiService::getReadOffThread(QString action, const Params &query)
{
    return send(Method::Get, action, query, true);
}

QCoro::Task<QJsonValue> ApiService::post(QString action, const Params &body)
{
    return send(Method::Post, action, body);
}

QJsonValue ApiService::unwrap(int httpStatus, const QString &body)
{
    return unwrap(httpStatus, body, {});
}

QJsonValue ApiService::unwrap(int httpStatus, const QString &body, const QStringList &secrets)
{
    using Kind = ApiException::Kind;
    if (body.isEmpty()) {
        if (httpStatus == 200)
            throw ApiException(QStringLiteral("سرور پاسخ خالی برگرداند. لطفاً debug.php را اجرا کنید."), Kind::ServerError);
        throw ApiException(
            QStringLiteral("سرور پاسخ خالی برگرداند (HTTP %1). ممکن است PHP روی سرور نصب نباشد یا مسیر اشتباه باشد.")
                .arg(httpStatus),
            Kind::ServerError);
    }

    std::optional<QJsonValue> value = parseJson(body);
    if (!value) {
        value = recoverJson(body);
        if (value) {
            qCInfo(lcApi).noquote()
                << "✅ _unwrap: recovered JSON from polluted response (PHP warning prefix stripped on frontend)";
        } else if (body.contains(QLatin1String("<br")) || body.contains(QLatin1String("<b>"))
                   || body.contains(QLatin1String("<!DOCTYPE"))) {
            // Error pages print the request back (URL, query, token): the text is cleaned of
            // secrets before it is cut, and only its start is ever read.
            throw ApiException(QStringLiteral("خطای PHP: ")
                                   + shownExcerpt(pageText(body, kExcerptWindow), kShownPageText, secrets),
                               Kind::BadAnswer);
        } else if (httpStatus != 200) {
            throw ApiException(httpErrorText(httpStatus), Kind::ServerError);
        } else {
            throw ApiException(QStringLiteral("پاسخ سرور نامعتبر است: ")
                                   + shownExcerpt(plainText(body, kExcerptWindow), kShownPlainText, secrets),
                               Kind::BadAnswer);
        }
    }

    if (value->isObject()) {
        const QJsonObject envelope = value->toObject();
        const QJsonValue status = envelope.value(QStringLiteral("status"));
        if (status.isString() && status.toString() == QLatin1String("error")) {
            const QJsonValue message = envelope.value(QStringLiteral("message"));
            if (message.isUndefined() || message.isNull())
                throw ApiException(kUnknownError);
            throw ApiException(SecretRedaction::forDisplay(JsonRead::textOrJson(message), secrets));
        }
        if (httpStatus != 200)
            throw ApiException(httpErrorText(httpStatus), Kind::ServerError);
        return envelope.value(QStringLiteral("data"));
    }
    if (httpStatus != 200)
        throw ApiException(httpErrorText(httpStatus), Kind::ServerError);
    throw ApiException(QStringLiteral("ساختار پاسخ نامعتبر است"), Kind::BadAnswer);
}

ApiException ApiService::friendlyError(const std::exception &failure)
{
    using Kind = ApiException::Kind;
    if (const auto *t = dynamic_cast<const TransportError *>(&failure)) {
        switch (t->kind()) {
        case TransportError::Kind::Timeout:
            return ApiException(kTimeoutText, Kind::Timeout);
        case TransportError::Kind::Connection:
            return ApiException(kConnectionText, Kind::NoConnection);
        case TransportError::Kind::Cancelled:
            return ApiException(kCancelledText, Kind::Cancelled);
        case TransportError::Kind::BadResponse:
            return ApiException(httpErrorText(t->httpStatus()), Kind::ServerError);
        case TransportError::Kind::Undecodable:
            return ApiException(kUndecodableText, Kind::BadAnswer);
        case TransportError::Kind::Other:
            break;
        }
    }
    // Whatever else broke the transfer is described in the log, not on the screen.
    return ApiException(kTransferFailedText, Kind::TransferFailed);
}

// ---------------------------------------------------------------------------------------------
// Multipart writes and uploads

// The only writer of multipart bodies, for the profile and playlist forms and the reel uploads
// alike, so every upload puts its parts on the wire the same way.
void ApiService::appendFormParts(QHttpMultiPart *body, const Params &fields, const QList<UploadFile> &files)
{
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(value.toUtf8());
        body->append(part);
    }
    for (const UploadFile &item : files) {
        // Streamed from disk: a reel's video can be hundreds of megabytes.
        auto *file = new QFile(item.path, body);
        if (!file->open(QIODevice::ReadOnly))
            throw ApiFileError(QStringLiteral("cannot open %1: %2")
                                   .arg(QFileInfo(item.path).fileName(), file->errorString())
                                   .toStdString());
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(item.field, item.fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
        part.setBodyDevice(file);
        body->append(part);
    }
}

QCoro::Task<QJsonValue> ApiService::sendMultipart(QString action, bool tokenInQuery, Params fields, QString fileField,
                                                  QString filePath, qint64 headTimeoutMs)
{
    QList<UploadFile> files;
    if (!filePath.isEmpty())
        files.append({fileField, filePath, QFileInfo(filePath).fileName()});
    if (m_closing)
        throw closedError();
    LaterPtr<QHttpMultiPart> multipart(new QHttpMultiPart(QHttpMultiPart::FormDataType));
    appendFormParts(multipart.get(), fields, files);

    Params query{{QStringLiteral("action"), action}};
    if (tokenInQuery && m_token)
        query.append({QStringLiteral("token"), *m_token});
    QNetworkRequest req = makeRequest(apiUrl(query));

    QElapsedTimer elapsed;
    elapsed.start();
    LaterPtr<QNetworkReply> reply(m_nam->post(req, multipart.get()));
    LaterPtr<ClockTimer> timer(m_clock->createTimer(nullptr));
    auto timedOut = std::make_shared<bool>(false);
    timer->setSingleShot(true);
    QPointer<QNetworkReply> guard(reply.get());
    connect(timer.get(), &ClockTimer::timeout, reply.get(), [guard, timedOut] {
        *timedOut = true;
        if (guard)
            guard->abort();
    });
    // Only the head of the answer is timed; a slow body after it is left to finish.
    connect(reply.get(), &QNetworkReply::metaDataChanged, timer.get(), [t = timer.get()] { t->stop(); });
    timer->start(headTimeoutMs);
    co_await reply.get();
    timer->stop();
    if (m_closing)
        throw closedError();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut || !status.isValid() || isTransferFailure(reply->error())) {
        TransportError err = transportErrorOf(reply.get(), *timedOut);
        qCWarning(lcApi).noquote() << "POST" << action << "(multipart) failed after" << elapsed.elapsed()
                                   << "ms:" << err.description();
        throw err;
    }
    qCDebug(lcApi).noquote() << "POST" << action << "(multipart)" << status.toInt() << "in" << elapsed.elapsed()
                             << "ms";
    const QString text = decodeBody(reply->rawHeader("Content-Type"), reply->readAll());
    co_return unwrap(status.toInt(), text, secretsOf(fields));
}

QCoro::Task<ApiService::UploadAnswer> ApiService::upload(QString action, Params fields, QList<UploadFile> files,
                                                         UploadLimits limits, ProgressCallback onProgress,
                                                         UploadPhase *timedOutIn)
{
    if (m_closing)
        throw closedError();
    LaterPtr<QHttpMultiPart> multipart(new QHttpMultiPart(QHttpMultiPart::FormDataType));
    appendFormParts(multipart.get(), fields, files);
    QNetworkRequest req = makeRequest(apiUrl({{QStringLiteral("action"), action}}));
    QElapsedTimer elapsed;
    elapsed.start();
    LaterPtr<QNetworkReply> reply(m_nam->post(req, multipart.get()));
    LaterPtr<ClockTimer> timer(m_clock->createTimer(nullptr));
    timer->setSingleShot(true);

    struct State {
        UploadPhase phase = UploadPhase::Connect;
        bool timedOut = false;
    };
    auto state = std::make_shared<State>();
    QPointer<QNetworkReply> guard(reply.get());
    ClockTimer *t = timer.get();
    connect(t, &ClockTimer::timeout, reply.get(), [guard, state] {
        state->timedOut = true;
        if (guard)
            guard->abort();
    });
    // Connect: until the first bytes leave; send: until the last byte left; receive: the answer
    // may pause at most this long between pieces.
    connect(reply.get(), &QNetworkReply::uploadProgress, t, [state, t, limits, onProgress](qint64 sent, qint64 total) {
        if (state->phase == UploadPhase::Connect && sent > 0) {
            state->phase = UploadPhase::Send;
            t->start(limits.sendMs);
        }
        if (state->phase == UploadPhase::Send && total > 0 && sent >= total) {
            state->phase = UploadPhase::Receive;
            t->start(limits.receiveMs);
        }
        if (onProgress && total > 0)
            onProgress(int(std::lround(double(sent) * 100.0 / double(total))));
    });
    auto receiving = [state, t, limits] {
        if (state->phase != UploadPhase::Receive) {
            state->phase = UploadPhase::Receive;
        }
        t->start(limits.receiveMs);
    };
    connect(reply.get(), &QNetworkReply::metaDataChanged, t, receiving);
    connect(reply.get(), &QNetworkReply::readyRead, t, receiving);
    timer->start(limits.connectMs);
    co_await reply.get();
    timer->stop();
    if (m_closing)
        throw closedError();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (state->timedOut || !status.isValid() || isTransferFailure(reply->error())) {
        if (state->timedOut && timedOutIn)
            *timedOutIn = state->phase;
        TransportError err = transportErrorOf(reply.get(), state->timedOut);
        qCWarning(lcApi).noquote() << "POST" << action << "(upload) failed after" << elapsed.elapsed()
                                   << "ms:" << err.description();
        throw err;
    }
    UploadAnswer answer;
    answer.status = status.toInt();
    answer.body = reply->readAll();
    qCDebug(lcApi).noquote() << "POST" << action << "(upload)" << answer.status << "in" << elapsed.elapsed() << "ms";
    if (answer.status < 200 || answer.status > 299)
        throw TransportError(TransportError::Kind::BadResponse, QStringLiteral("HTTP %1").arg(answer.status),
                             answer.status);
    co_return answer;
}

// ---------------------------------------------------------------------------------------------
// The two commonest action shapes

QCoro::Task<ApiService::MapList> ApiService::getListOfMaps(QString action, Params query)
{
    const QJsonValue data = co_await get(action, query);
    co_return listOfMaps(data);
}

QCoro::Task<bool> ApiService::postAndConfirm(QString action, Params body)
{
    co_await post(action, body);
    co_return true;
}

// ---------------------------------------------------------------------------------------------
// Result shapes

ApiService::MapList ApiService::listOfMaps(const QJsonValue &data)
{
    MapList out;
    if (!data.isArray())
        return out;
    for (const QJsonValue &e : data.toArray()) {
        if (!e.isObject())
            throw ApiFormatError("a list element of the answer is not an object");
        out.append(e.toObject());
    }
    return out;
}

ApiService::MapList ApiService::objectsOnly(const QJsonValue &data)
{
    MapList out;
    if (!data.isArray())
        return out;
    for (const QJsonValue &e : data.toArray()) {
        if (e.isObject())
            out.append(e.toObject());
    }
    return out;
}

QList<Movie> ApiService::listOfTitles(const QJsonValue &data) const
{
    return titlesOf(data, m_options.server);
}

QList<Movie> ApiService::titlesOf(const QJsonValue &data, const ServerConfig &server)
{
    QList<Movie> out;
    if (!data.isArray())
        return out;
    for (const QJsonValue &e : data.toArray()) {
        if (!e.isObject())
            throw ApiFormatError("a title of the answer is not an object");
        out.append(Movie::fromJson(e.toObject(), server));
    }
    return out;
}

ApiService::Map ApiService::mapOrDefault(const QJsonValue &data, const Map &fallback)
{
    return data.isObject() ? data.toObject() : fallback;
}

ApiService::Map ApiService::mapOrError(const QJsonValue &data, const QString &message)
{
    if (!data.isObject())
        throw ApiException(message);
    return data.toObject();
}

