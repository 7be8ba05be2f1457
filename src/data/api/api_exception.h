#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The error of the API client: one Persian message meant for the user. Its text form is
// "ApiException: " followed by the message; screens that show it remove that prefix.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString toString() const { return QStringLiteral("ApiException: ") + m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A failed transfer: no answer, a time-out, an answer whose bytes do not match its charset, or
// (for uploads) an answer outside 2xx. The description never holds the sign-in token.
class TransportError : public std::exception
{
public:
    enum class Kind {
        Timeout, // the whole-answer (or head) time limit passed
        Connection, // name lookup, refused, reset or unreachable connection, TLS handshake
        BadResponse, // an upload answered with a status outside 200..299
        Other,
    };

    TransportError(Kind kind, QString description, int httpStatus = 0);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &description() const { return m_description; }
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_description;
    int m_httpStatus;
    QByteArray m_what;
};

// An answer whose shape an action cannot use (a list element that is not an object). Not an
// ApiException, so a caller can tell a broken answer from a refusal of the server.
class ApiFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A local file of an upload could not be opened or measured.
class ApiFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
