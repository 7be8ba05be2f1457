#include "api_service.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"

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
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <QCoroNetworkReply>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcApi, "nivra.api")

namespace
{

const QString kTimeoutText = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
const QString kConnectionText = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");
const QString kNetworkPrefix = QStringLiteral("خطای شبکه: ");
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


QString collapseSpaces(QString s)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return s.replace(spaces, QStringLiteral(" "));
}

std::optional<QJsonValue> parseJson(const QString &text)
{
    return JsonRead::parse(text.toUtf8());
}

// JSON behind PHP warnings or followed by debug output: from the first "{" or "[" to the end,
// else to the last "}" or "]".
std::optional<QJsonValue> recoverJson(const QString &text)
{
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    qsizetype start = -1;
    if (brace >= 0 && bracket >= 0)
        start = std::min(brace, bracket);
    else
        start = std::max(brace, bracket);
    if (start < 0)
        return std::nullopt;
    const QString tail = text.mid(start);
    if (auto v = parseJson(tail))
        return v;
    const qsizetype end = std::max(tail.lastIndexOf(QLatin1Char('}')), tail.lastIndexOf(QLatin1Char(']')));
    if (end < 0)
        return std::nullopt;
    return parseJson(tail.left(end + 1));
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

// Errors below 100 and proxy errors are failures of the transfer itself; the others (HTTP
// statuses, content and protocol errors) come with an answer that the envelope rules read.
bool isTransferFailure(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && (int(e) < 200);
}

void addTextPart(QHttpMultiPart *mp, const QString &name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toUtf8());
    mp->append(part);
}

// A streamed file part. Throws ApiFileError when the file cannot be opened.
void addFilePart(QHttpMultiPart *mp, const QString &name, const QString &path, const QString &fileName)
{
    auto *file = new QFile(path, mp);
    if (!file->open(QIODevice::ReadOnly))
        throw ApiFileError(
            QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), file->errorString()).toStdString());
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    part.setBodyDevice(file);
    mp->append(part);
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

ApiService::~ApiService() = default;

void ApiService::setToken(const std::optional<QString> &token)
{
    // An empty token means signed out. Compared field by field: GCC 12 reports a copied
    // std::optional<QString> as "maybe uninitialized" when it is compared after reset().
    const bool signedIn = token && !token->isEmpty();
    const bool same = signedIn ? (m_token && *m_token == *token) : !m_token;
    if (same)
        return;
    m_token = signedIn ? token : std::nullopt;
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

QString ApiService::redact(const QString &text) const
{
    static const QRegularExpression param(QStringLiteral("([?&])token=[^&#\\s\"']*&?"));
    QString out = text;
    out.replace(param, QStringLiteral("\\1"));
    if (m_token && !m_token->isEmpty()) {
        out.replace(*m_token, QStringLiteral("***"));
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(*m_token));
        if (encoded != *m_token)
            out.replace(encoded, QStringLiteral("***"));
    }
    return out;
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

TransportError ApiService::transportErrorOf(QNetworkReply *reply, bool timedOut) const
{
    const auto code = reply->error();
    if (timedOut || code == QNetworkReply::TimeoutError)
        return TransportError(TransportError::Kind::Timeout, QStringLiteral("the server did not answer in time"));
    const QString description = redact(reply->errorString());
    if (isConnectionFailure(code))
        return TransportError(TransportError::Kind::Connection, description);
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
            throw TransportError(TransportError::Kind::Other,
                                 QStringLiteral("FormatException: the answer is not valid UTF-8"));
        return text;
    }
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 0x7F)
                throw TransportError(TransportError::Kind::Other,
                                     QStringLiteral("FormatException: the answer is not valid ASCII"));
        }
        return QString::fromLatin1(body);
    }
    // Latin-1 and every charset without a decoder here: each byte is one character.
    return QString::fromLatin1(body);
}

QCoro::Task<ApiService::Answer> ApiService::transfer(Method method, QString action, QUrl url, QByteArray body,
                                                     qint64 timeoutMs)
{
    QNetworkRequest req = makeRequest(url);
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

    const char *verb = method == Method::Get ? "GET" : "POST";
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut || !status.isValid() || isTransferFailure(reply->error())) {
        TransportError err = transportErrorOf(reply.get(), *timedOut);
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

QCoro::Task<QJsonValue> ApiService::send(Method method, QString action, Params params)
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

    std::optional<TransportError> lastFailure;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            const Answer answer = co_await transfer(method, action, url, body, m_options.timing.requestTimeoutMs);
            co_return unwrap(answer.status, answer.body);
        } catch (const TransportError &e) {
            lastFailure = e;
        } catch (const ApiException &) {
            throw;
        } catch (const std::exception &e) {
            lastFailure = TransportError(TransportError::Kind::Other, redact(QString::fromUtf8(e.what())));
        }
        if (attempt == 1)
            co_await m_clock->sleep(m_options.timing.retryPauseMs);
    }
    throw friendlyError(*lastFailure);
}

QCoro::Task<QJsonValue> ApiService::get(QString action, const Params &query)
{
    return send(Method::Get, action, query);
}

QCoro::Task<QJsonValue> ApiService::post(QString action, const Params &body)
{
    return send(Method::Post, action, body);
}

QJsonValue ApiService::unwrap(int httpStatus, const QString &body)
{
    if (body.isEmpty()) {
        if (httpStatus == 200)
            throw ApiException(QStringLiteral("سرور پاسخ خالی برگرداند. لطفاً debug.php را اجرا کنید."));
        throw ApiException(
            QStringLiteral("سرور پاسخ خالی برگرداند (HTTP %1). ممکن است PHP روی سرور نصب نباشد یا مسیر اشتباه باشد.")
                .arg(httpStatus));
    }

    std::optional<QJsonValue> value = parseJson(body);
    if (!value) {
        value = recoverJson(body);
        if (value) {
            qCInfo(lcApi).noquote()
                << "✅ _unwrap: recovered JSON from polluted response (PHP warning prefix stripped on frontend)";
        } else if (body.contains(QLatin1String("<br")) || body.contains(QLatin1String("<b>"))
                   || body.contains(QLatin1String("<!DOCTYPE"))) {
            static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
            QString text = body;
            text.replace(tag, QStringLiteral(" "));
            text = collapseSpaces(text).trimmed();
            if (text.size() > 200)
                text = text.left(200) + QStringLiteral("...");
            throw ApiException(QStringLiteral("خطای PHP: ") + text);
        } else if (httpStatus != 200) {
            throw ApiException(httpErrorText(httpStatus));
        } else {
            const QString shown = body.size() > 100 ? body.left(100) + QStringLiteral("...") : body;
            throw ApiException(QStringLiteral("پاسخ سرور نامعتبر است: ") + shown);
        }
    }

    if (value->isObject()) {
        const QJsonObject envelope = value->toObject();
        const QJsonValue status = envelope.value(QStringLiteral("status"));
        if (status.isString() && status.toString() == QLatin1String("error")) {
            const QJsonValue message = envelope.value(QStringLiteral("message"));
            if (message.isUndefined() || message.isNull())
                throw ApiException(kUnknownError);
            throw ApiException(JsonRead::textOrJson(message));
        }
        if (httpStatus != 200)
            throw ApiException(httpErrorText(httpStatus));
        return envelope.value(QStringLiteral("data"));
    }
    if (httpStatus != 200)
        throw ApiException(httpErrorText(httpStatus));
    throw ApiException(QStringLiteral("ساختار پاسخ نامعتبر است"));
}

ApiException ApiService::friendlyError(const std::exception &failure)
{
    if (const auto *t = dynamic_cast<const TransportError *>(&failure)) {
        switch (t->kind()) {
        case TransportError::Kind::Timeout:
            return ApiException(kTimeoutText);
        case TransportError::Kind::Connection:
            return ApiException(kConnectionText);
        default:
            return ApiException(kNetworkPrefix + t->description());
        }
    }
    return ApiException(kNetworkPrefix + QString::fromUtf8(failure.what()));
}

// ---------------------------------------------------------------------------------------------
// Multipart writes and uploads

QCoro::Task<QJsonValue> ApiService::sendMultipart(QString action, bool tokenInQuery, Params fields, QString fileField,
                                                  QString filePath, qint64 headTimeoutMs)
{
    LaterPtr<QHttpMultiPart> multipart(new QHttpMultiPart(QHttpMultiPart::FormDataType));
    for (const auto &[name, value] : fields)
        addTextPart(multipart.get(), name, value);
    if (!filePath.isEmpty())
        addFilePart(multipart.get(), fileField, filePath, QFileInfo(filePath).fileName());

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
    co_return unwrap(status.toInt(), text);
}

QCoro::Task<ApiService::UploadAnswer> ApiService::upload(QString action, QHttpMultiPart *multipart, UploadLimits limits,
                                                         ProgressCallback onProgress, UploadPhase *timedOutIn)
{
    QNetworkRequest req = makeRequest(apiUrl({{QStringLiteral("action"), action}}));
    QElapsedTimer elapsed;
    elapsed.start();
    LaterPtr<QNetworkReply> reply(m_nam->post(req, multipart));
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
    QList<Movie> out;
    if (!data.isArray())
        return out;
    for (const QJsonValue &e : data.toArray()) {
        if (!e.isObject())
            throw ApiFormatError("a title of the answer is not an object");
        out.append(Movie::fromJson(e.toObject(), m_options.server));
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
