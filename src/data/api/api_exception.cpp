#include "api_exception.h"

ApiException::ApiException(QString message, Kind kind)
    : m_message(std::move(message))
    , m_kind(kind)
    , m_what(toString().toUtf8())
{
}

bool ApiException::isNetworkFailure() const
{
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
