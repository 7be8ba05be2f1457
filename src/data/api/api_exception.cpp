/*
 * Builds the client's two main exceptions, one with the text for the user and one with the log
 * description of a failed transfer. Both store their UTF-8 text at construction, so what() only
 * hands out a pointer that lives as long as the exception.
 */
#include "api_exception.h"

ApiException::ApiException(QString message, Kind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_what(toString().toUtf8())
{
}

bool ApiException::isNetworkFailure() const
{
    // There is no default branch, so a compiler can warn when a new kind is not sorted here.
    switch (m_kind) {
    case Kind::Timeout:
    case Kind::NoConnection:
    case Kind::Cancelled:
    case Kind::TransferFailed:
        return true;
    case Kind::Message:
    case Kind::ServerError:
    case Kind::BadAnswer:
        break;
    }
    return false;
}

TransportError::TransportError(Kind kind, QString description, int httpStatus)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_httpStatus(httpStatus)
    , m_what(m_description.toUtf8())
{
}

QString ApiException::shownText(const std::exception &e)
{
    static const QLatin1String prefix("ApiException: ");
    QString text = QString::fromUtf8(e.what());
    const qsizetype at = text.indexOf(prefix);
    if (at >= 0)
        text.remove(at, prefix.size());
    return text;
}
