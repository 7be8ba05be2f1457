#include "home_load_errors.h"

#include "data/api/api_exception.h"
#include "foundation/secret_redaction.h"

#include <QStringList>

namespace home_errors {

namespace {

const QString kApiPrefix = QStringLiteral("ApiException: ");
const QString kConnectionSentence = QStringLiteral("ارتباط با سرور برقرار نشد. اینترنت خود را بررسی کنید.");
const QString kTimeoutSentence = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");

bool containsAny(const QString &text, const QStringList &needles, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const QString &n : needles) {
        if (text.contains(n, cs))
            return true;
    }
    return false;
}

} // namespace

QString friendlyNetworkError(const QString &text)
{
    // The first two groups are the wordings of a failed connection and of a time limit as the
    // network layer (and the API client's transfer errors) put them.
    static const QStringList connection = {
        QStringLiteral("Failed host lookup"),
        QStringLiteral("Host not found"),
        QStringLiteral("Connection refused"),
        QStringLiteral("Connection reset"),
        QStringLiteral("Network is unreachable"),
        QStringLiteral("Network unreachable"),
        QStringLiteral("SSL handshake failed"),
    };
    static const QStringList timeout = {
        QStringLiteral("timeout"),
        QStringLiteral("timed out"),
    };

    if (containsAny(text, connection))
        return kConnectionSentence;
    if (containsAny(text, timeout))
        return kTimeoutSentence;
    // What follows shows text that came from elsewhere: it goes on screen only without secrets
    // and URL queries.
    const qsizetype at = text.indexOf(kApiPrefix);
    if (at >= 0) {
        QString message = text;
        message.remove(at, kApiPrefix.size());
        if (!message.isEmpty())
            return SecretRedaction::forDisplay(message);
    }
    if (!text.isEmpty() && text.size() < 300)
        return QStringLiteral("خطای پردازش داده: ") + SecretRedaction::forDisplay(text);
    return QStringLiteral("خطای نامشخص در دریافت اطلاعات. لطفاً دوباره تلاش کنید.");
}

QString friendlyNetworkError(const std::exception_ptr &failure)
{
    QString text;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // The client's messages are Persian sentences already, a failed connection's included.
        text = e.toString();
    } catch (const TransportError &e) {
        // Its description is the network layer's English: the kind decides.
        if (e.kind() == TransportError::Kind::Timeout)
            return kTimeoutSentence;
        if (e.kind() != TransportError::Kind::BadResponse && e.kind() != TransportError::Kind::Undecodable)
            return kConnectionSentence;
        text = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    return friendlyNetworkError(text);
}

} // namespace home_errors
