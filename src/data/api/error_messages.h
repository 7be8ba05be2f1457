#pragma once

#include <QString>

#include <exception>

// What the user is told when an operation failed: a connection problem gets a sentence that
// blames the connection, a failure carrying a Persian message (the server's or the API
// client's own) shows that line, anything else a generic sentence. Latin-only messages are
// never shown, and a shown line never carries a token, a password or a URL query.
//
// `actionName` is a short Persian noun phrase naming the operation ("ورود", "ارسال کامنت").

// A failure as its text form ("ApiException: <message>", "<Type>: <message>") plus what the
// failing client knows about it.
struct FailureInfo
{
    QString text;
    // Set by a client that knows the request failed before any answer came.
    bool network = false;
};

QString friendlyError(const FailureInfo &failure, const QString &actionName);
QString friendlyError(const QString &failureText, const QString &actionName);
// The API client's own failures are judged by their kind; any other exception by its text form,
// its what() (UTF-8). No exception gives the generic sentence.
QString friendlyError(const std::exception_ptr &failure, const QString &actionName);

namespace ErrorMessages {
QString networkSentence(const QString &actionName);
QString genericSentence(const QString &actionName);
// True when the lower-cased failure text names a connection problem.
bool isNetworkError(const QString &lowerText);
// The failure text without its type prefix and one enclosing pair of brackets, cut down to
// its first Persian line when it has one.
QString cleanServerMessage(const QString &failureText);
// True when the text holds a character of the Arabic script blocks (Persian letters, digits
// and the Arabic comma among them).
bool hasPersian(const QString &text);
} // namespace ErrorMessages
