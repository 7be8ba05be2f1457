#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The error of the API client: one Persian message meant for the user. Its text form is
// "ApiException: " followed by the message; screens that show it remove that prefix.
//
// The kind tells what went wrong as far as the client can tell, so a screen picks its sentence
// from the failure itself rather than from words in the message. The message never holds a
// secret, a URL query or a sentence of the network layer.
class ApiException : public std::exception
{
public:
    enum class Kind {
        Message, // the server refused with its own message, or an action found the answer unusable
        ServerError, // an HTTP error status, or an empty answer
        BadAnswer, // an answer that cannot be read: an error page, broken JSON, bytes that fit no charset
        Timeout, // no answer in time
        NoConnection, // name lookup failed, connection refused, reset or unreachable, TLS handshake
        Cancelled, // the transfer was broken off before the answer was complete
        TransferFailed, // any other failure before an answer came
    };

    explicit ApiException(QString message, Kind kind = Kind::Message);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    // The request never got a usable answer because of the connection or the time limit.
    [[nodiscard]] bool isNetworkFailure() const;
    [[nodiscard]] QString toString() const { return QStringLiteral("ApiException: ") + m_message; }
    // What an error state shows of any failure: its text with the first "ApiException: " taken
    // out.
    [[nodiscard]] static QString shownText(const std::exception &e);
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    Kind m_kind;
    QByteArray m_what;
};

// A failed transfer: no answer, a time-out, an answer whose bytes do not match its charset, or
// (for uploads) an answer outside 2xx. The description is for the log only: it is the network
// layer's English wording with the secrets taken out, never shown to the user.
class TransportError : public std::exception
{
public:
    enum class Kind {
        Timeout, // the whole-answer (or head) time limit passed
        Connection, // name lookup, refused, reset or unreachable connection, TLS handshake
        Cancelled, // the transfer was aborted before its answer came
        BadResponse, // an upload answered with a status outside 200..299
        Undecodable, // the answer's bytes do not fit its charset
        Other,
    };

    TransportError(Kind kind, QString description, int httpStatus = 0);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString &description() const { return m_description; }
    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    // The request surely never reached the server: its host name did not resolve or the
    // connection was refused. Only then may a write be sent again without being filed twice.
    [[nodiscard]] bool neverSent() const { return m_neverSent; }
    void setNeverSent(bool neverSent) { m_neverSent = neverSent; }

private:
    Kind m_kind;
    QString m_description;
    int m_httpStatus;
    QByteArray m_what;
    bool m_neverSent = false;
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
