/*
 * Turns a failure of any form into one Persian sentence fit for display. The exception overload
 * sorts by type and kind, settling some cases at once and passing the rest on as text; the text
 * overload wraps that in a FailureInfo, whose overload makes the final choice. That choice runs in
 * a fixed order: the network flag, empty text, connection wording, a Persian message found in the
 * text, then the generic sentence. The helpers keep no state between calls beyond constant tables
 * and patterns.
 */
#include "error_messages.h"

#include "foundation/secret_redaction.h"
#include "api_exception.h"

#include <QRegularExpression>
#include <QStringList>

namespace ErrorMessages {

namespace {

// The type names of the failures our own clients and socket layer raise: a time-out
// (QNetworkReply::TimeoutError), a socket failure (QAbstractSocket), the download engine's
// transfer failures (QNetworkReply errors), the API client's failed transfer (TransportError)
// and an HTTP protocol failure (QNetworkReply::ProtocolFailure).
const QString kTimeoutType = QStringLiteral("timeouterror");
// These names are in lower case because isNetworkError compares them, case-sensitively, with text
// that was lower-cased beforehand.
const QString kSocketType = QStringLiteral("qabstractsocket");
const QString kDownloadClientType = QStringLiteral("qnetworkreply");
const QString kApiClientType = QStringLiteral("transporterror");
const QString kHttpProtocolType = QStringLiteral("protocolfailure");


// U+FEFF, the byte order mark, is not a space to QChar, yet it falls inside hasPersian's second
// range. Left at the edge of a Latin message, it would make that message pass for Persian.
bool isTrimmable(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF || c.unicode() == 0x0085 || c.unicode() == 0x180E;
}

// The second loop stops at begin, so a string of nothing but blanks gives an empty result.
QString trimAll(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmable(s.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

// Removes the first occurrence wherever it stands, not just at the start, and leaves later ones
// alone.
void removeFirst(QString &s, const QString &what)
{
    const qsizetype at = s.indexOf(what);
    if (at >= 0)
        s.remove(at, what.size());
}

} // namespace

QString networkSentence(const QString &actionName)
{
    return QStringLiteral("به دلیل مشکل اینترنت، ") + actionName
        + QStringLiteral(" انجام نشد — اتصال خود را بررسی کنید و دوباره تلاش کنید");
}

QString genericSentence(const QString &actionName)
{
    return actionName + QStringLiteral(" انجام نشد — دوباره تلاش کنید");
}

// A plain substring search, so one fragment anywhere in the text is enough: "socketexception: os
// error, errno = 111" already matches on "socket". The caller must lower-case the text first, or
// mixed-case names slip through.
bool isNetworkError(const QString &lowerText)
{
    static const QStringList fragments{
        kTimeoutType,
        QStringLiteral("timeout"),
        kSocketType,
        QStringLiteral("socket"),
        QStringLiteral("failed host lookup"),
        QStringLiteral("network"),
        QStringLiteral("connection refused"),
        QStringLiteral("connectionreset"),
        QStringLiteral("connection reset"),
        QStringLiteral("connectionclosed"),
        QStringLiteral("connection closed"),
        QStringLiteral("connectionclosedbeforeheader"),
        QStringLiteral("receive timeout"),
        QStringLiteral("send timeout"),
        QStringLiteral("handshake"),
        kDownloadClientType,
        kApiClientType,
        kHttpProtocolType,
        QStringLiteral("errno = 103"),
        QStringLiteral("errno = 111"),
        QStringLiteral("errno = 101"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("unreachable"),
        QStringLiteral("software caused connection abort"),
    };
    for (const QString &f : fragments) {
        if (lowerText.contains(f))
            return true;
    }
    return false;
}

bool hasPersian(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // One UTF-16 unit from either range is enough, so a mostly Latin line with a single
        // Persian word counts as Persian.
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0xFB50 && u <= 0xFEFF))
            return true;
    }
    return false;
}

// Peels the text from the outside in: type prefixes, blanks, one pair of brackets, then the line
// choice. "ApiException: [ خطا ]" comes out as "خطا".
QString cleanServerMessage(const QString &failureText)
{
    QString s = failureText;
    removeFirst(s, QStringLiteral("ApiException: "));
    // Another type's prefix ("SomethingException: "), whole, before the bare one below could
    // leave half of it behind.
    static const QRegularExpression typePrefix(QStringLiteral("\\b[A-Za-z_]\\w*Exception: "));
    // For "ServerException: msg" this leaves "msg"; removing the bare "Exception: " first would
    // have left "Servermsg".
    const QRegularExpressionMatch typed = typePrefix.match(s);
    if (typed.hasMatch())
        s.remove(typed.capturedStart(), typed.capturedLength());
    removeFirst(s, QStringLiteral("Exception: "));
    s = trimAll(s);
    // Just one pair goes, so "[[x]]" becomes "[x]". The second trim drops blanks that stood inside
    // the brackets.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
        s = trimAll(s.mid(1, s.size() - 2));
    // Text without Persian is returned whole, line breaks included; friendlyError tests for
    // Persian again and won't show it.
    if (!hasPersian(s))
        return s;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    const QStringList pieces = s.split(lineBreaks);
    // "Error 500", a line break and then "نام تکراری است" yields the second line, so technical
    // lines around the message stay hidden.
    for (const QString &piece : pieces) {
        const QString line = trimAll(piece);
        if (!line.isEmpty() && hasPersian(line))
            return line;
    }
    return s;
}

} // namespace ErrorMessages

QString friendlyError(const FailureInfo &failure, const QString &actionName)
{
    using namespace ErrorMessages;
    if (failure.network)
        return networkSentence(actionName);
    if (failure.text.isEmpty())
        return genericSentence(actionName);
    // Has to look at the raw text: cleaning strips a prefix such as "SocketException: ", which may
    // be the only sign of a connection problem. It also means connection wording outranks a
    // Persian message in the same text.
    if (isNetworkError(failure.text.toLower()))
        return networkSentence(actionName);
    const QString cleaned = cleanServerMessage(failure.text);
    // Redaction runs last, on the very line about to be shown.
    if (!cleaned.isEmpty() && hasPersian(cleaned))
        return SecretRedaction::forDisplay(cleaned);
    return genericSentence(actionName);
}

QString friendlyError(const QString &failureText, const QString &actionName)
{
    return friendlyError(FailureInfo{failureText, false}, actionName);
}

QString friendlyError(const std::exception_ptr &failure, const QString &actionName)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so this check must come first.
    if (!failure)
        return ErrorMessages::genericSentence(actionName);
    // Rethrowing is how the type behind the pointer is recovered. Handlers are tried from top to
    // bottom, so the general std::exception one has to stay below the specific ones.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // Only the kinds whose message says nothing of its own get the connection sentence: a
        // time-out and a failed connection already carry the client's Persian sentence.
        if (e.kind() == ApiException::Kind::Cancelled || e.kind() == ApiException::Kind::TransferFailed)
            return ErrorMessages::networkSentence(actionName);
        return friendlyError(e.toString(), actionName);
    } catch (const TransportError &e) {
        // Raised unchanged by the uploads; its description is the network layer's English.
        if (e.kind() == TransportError::Kind::BadResponse || e.kind() == TransportError::Kind::Undecodable)
            return ErrorMessages::genericSentence(actionName);
        return ErrorMessages::networkSentence(actionName);
    } catch (const ApiFormatError &) {
        return ErrorMessages::genericSentence(actionName);
    } catch (const ApiFileError &) {
        return ErrorMessages::genericSentence(actionName);
    } catch (const std::exception &e) {
        return friendlyError(QString::fromUtf8(e.what()), actionName);
    } catch (...) {
        // Catches thrown values not derived from std::exception, which offer no text to inspect.
        return ErrorMessages::genericSentence(actionName);
    }
}
