#include "secret_redaction.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace SecretRedaction {

namespace {

// A name whose value is a secret wherever it stands: token, csrf_token, new_password, api_key...
const QString kSecretName = QStringLiteral("\\w*(?:token|password|passwd|secret|api_?key)");

// The spellings in which a known value turns up in a request or an answer.
QStringList spellingsOf(const QString &secret)
{
    QStringList out{secret};
    const QString percent = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    out << percent;
    out << QString(percent).replace(QLatin1String("%20"), QLatin1String("+"));
    QString json = secret;
    json.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('/'), QLatin1String("\\/"));
    out << json;
    out << secret.toHtmlEscaped();
    out.removeDuplicates();
    // Longest first, so no spelling is left half replaced by a shorter one inside it.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return out;
}

QString redact(const QString &text, const QStringList &secrets)
{
    QString s = text;
    for (const QString &secret : secrets) {
        if (secret.size() < kMinSecretLength)
            continue;
        for (const QString &spelling : spellingsOf(secret))
            s.replace(spelling, kMask);
    }

    // A secret query parameter goes whole, so a logged URL does not even say it had one.
    static const QRegularExpression param(QStringLiteral("([?&])") + kSecretName + QStringLiteral("=[^&#\\s\"'<>]*&?"),
                                          QRegularExpression::CaseInsensitiveOption);
    s.replace(param, QStringLiteral("\\1"));
    // token=…, password: …, "token":"…" anywhere else.
    static const QRegularExpression keyValue(
        QStringLiteral("\\b(") + kSecretName + QStringLiteral(")([\"']?\\s*[=:]\\s*[\"']?)[^\\s&,;)\\]\"'<>]+"),
        QRegularExpression::CaseInsensitiveOption);
    s.replace(keyValue, QStringLiteral("\\1\\2") + kMask);
    static const QRegularExpression bearer(QStringLiteral("\\b(bearer)\\s+[^\\s,;)\\]\"'<>]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    s.replace(bearer, QStringLiteral("\\1 ") + kMask);
    static const QRegularExpression credentials(QStringLiteral("\\b([a-zA-Z][a-zA-Z0-9+.\\-]*://)[^\\s/@?#]*@"));
    s.replace(credentials, QStringLiteral("\\1"));
    return s;
}

} // namespace

QString forLog(const QString &text, const QStringList &secrets)
{
    return redact(text, secrets);
}

QString forDisplay(const QString &text, const QStringList &secrets)
{
    QString s = redact(text, secrets);
    // A URL keeps scheme, host and path; a quote or bracket around it stays.
    static const QRegularExpression urlTail(QStringLiteral("\\b([a-zA-Z][a-zA-Z0-9+.\\-]*://[^\\s?#'\"<>]*)[?#][^\\s'\"<>]*"));
    s.replace(urlTail, QStringLiteral("\\1"));
    // A query without its scheme ("api.php?action=…") goes as well.
    static const QRegularExpression bareQuery(QStringLiteral("(\\S)\\?[^\\s=?#&'\"<>]+=[^\\s'\"<>]*"));
    s.replace(bareQuery, QStringLiteral("\\1"));
    return s;
}

} // namespace SecretRedaction
