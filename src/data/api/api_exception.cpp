#include "api_exception.h"

ApiException::ApiException(QString message)
    : m_message(std::move(message))
    , m_what(toString().toUtf8())
{
}

TransportError::TransportError(Kind kind, QString description, int httpStatus)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_httpStatus(httpStatus)
    , m_what(m_description.toUtf8())
{
}
