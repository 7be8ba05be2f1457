/*
 * Turns links, HTTP answers and byte counts into the decisions a download needs, without sending a
 * request or opening a file. A file name is built from the key, a cleaned quality label and a
 * whitelisted extension, and a separate check joins such a bare name to the folder. Resumed
 * answers are judged by status and Content-Range before their bytes may join a partial file.
 * Failures go through two steps: a network error is first sorted into a kind, then the kind and
 * HTTP status choose the Persian text. The functions share no mutable state, so they need no call
 * order.
 */
#include "download_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace downloadrules {

// Runs of dropped characters and underscores become one underscore, written only once another kept
// character follows. Neither end can therefore carry one: " 1080p  (x265) " gives "1080p_x265". A
// label with nothing to keep gives an empty string.
QString safeQuality(const QString &quality)
{
    QString out;
    bool pendingGap = false;
    for (const QChar c : quality) {
        // Letters and digits of any script are safe in a file name; marks, format characters
        // (bidi controls), separators, dots and punctuation are not.
        const bool keep = c.isLetterOrNumber() || c == u'-' || c == u'_';
        if (!keep || c == u'_') {
            pendingGap = true;
            continue;
        }
        if (pendingGap && !out.isEmpty())
            out += u'_';
        pendingGap = false;
        out += c;
    }
    if (out.size() > kMaxQualityLength) {
        out.truncate(kMaxQualityLength);
        if (out.back().isHighSurrogate())
            out.chop(1);
        // The cut can fall right after a joining underscore, which would then end the label.
        while (out.endsWith(u'_'))
            out.chop(1);
    }
    return out;
}

QString extensionFromUrl(const QUrl &url)
{
    // Only containers a player opens: the name of a saved file must never make it something
    // the system would run or open in another program (".exe", ".html", ".lnk").
    static const QStringList kMediaExtensions{
        QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("mov"),
        QStringLiteral("m4v"), QStringLiteral("avi"), QStringLiteral("ts"), QStringLiteral("m2ts"),
        QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("3gp"), QStringLiteral("ogv"), QStringLiteral("mp3"), QStringLiteral("m4a"),
        QStringLiteral("aac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"),
        QStringLiteral("wav"), QStringLiteral("mka"),
    };
    const QString fallback = QStringLiteral(".mp4");
    // The path excludes the query, so a dot in a link's parameters can't pass for an extension.
    // Full decoding turns %2F into a slash, so the split below sees it as a separator too.
    const QString path = url.path(QUrl::FullyDecoded);
    const QStringList segments = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return fallback;
    const QString last = segments.back();
    const qsizetype dot = last.lastIndexOf(u'.');
    // Covers a name without a dot (-1) and one whose only dot comes first (0), such as ".mkv",
    // which has no stem.
    if (dot <= 0)
        return fallback;
    // Lower case, so one file name stands for a title however its link spells the extension.
    const QString ext = last.mid(dot + 1).toLower();
    if (!kMediaExtensions.contains(ext))
        return fallback;
    return u'.' + ext;
}

QString fileNameFor(const DownloadKey &key, const QString &quality, const QUrl &url)
{
    // Title and episode ids may coincide; the prefix keeps their files apart. Episode 12 in "720p"
    // from a .mkv link becomes "nivra_ep12_720p.mkv", title 12 "nivra_12_720p.mkv".
    const QString prefix = key.kind == DownloadKind::Episode ? QStringLiteral("nivra_ep") : QStringLiteral("nivra_");
    return prefix + QString::number(key.id) + u'_' + safeQuality(quality) + extensionFromUrl(url);
}

// Accepts a bare file name only and returns its absolute path, or nullopt when the result would
// not sit directly in the folder.
std::optional<QString> pathInsideFolder(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String(".")
        || name == QLatin1String("..") || QDir::isAbsolutePath(name))
        return std::nullopt;
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = QDir::cleanPath(QDir(base).absoluteFilePath(name));
    // Both sides are cleaned absolute paths, so plain string equality is enough to compare the
    // parent with the folder.
    if (QFileInfo(full).absolutePath() != base)
        return std::nullopt;
    return full;
}

bool isDownloadableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString refererFor(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.scheme() + QStringLiteral("://") + url.host() + u'/';
}

QString loggableUrl(const QUrl &url)
{
    // Queries and user info often carry access tokens or passwords, which must stay out of the
    // log.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

std::optional<ContentRange> parseContentRange(const QByteArray &header)
{
    static const QRegularExpression re(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(header));
    if (!m.hasMatch())
        return std::nullopt;
    ContentRange r;
    bool ok1 = false, ok2 = false;
    r.start = m.captured(1).toLongLong(&ok1);
    r.end = m.captured(2).toLongLong(&ok2);
    if (!ok1 || !ok2 || r.end < r.start)
        return std::nullopt;
    if (m.captured(3) != QLatin1String("*")) {
        bool ok3 = false;
        r.total = m.captured(3).toLongLong(&ok3);
        // The end is inclusive, so a 200-byte file ends at 199 at the latest and a total equal to
        // the end contradicts itself.
        if (!ok3 || r.total <= r.end)
            return std::nullopt;
    }
    return r;
}

qint64 totalFromContentRange(const QByteArray &header)
{
    static const QRegularExpression re(QStringLiteral("/(\\d+)"));
    const auto m = re.match(QString::fromLatin1(header));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

ResumeVerdict judgeResumeAnswer(int status, const QByteArray &contentRange, qint64 offset, qint64 expectedTotal)
{
    // Only 206 promises a part of the file; a 200 carries it from byte 0. Error statuses get
    // StartOver as well, so this verdict doesn't tell success from failure.
    if (status != 206)
        return ResumeVerdict::StartOver;
    const auto range = parseContentRange(contentRange);
    // A 206 without a readable range cannot be placed in the file.
    if (!range || range->start != offset)
        return ResumeVerdict::Discard;
    // A different total means the file on the server is no longer the one partly saved, and
    // joining the two would corrupt it. The check is skipped when either total is unknown.
    if (expectedTotal > 0 && range->total >= 0 && range->total != expectedTotal)
        return ResumeVerdict::Discard;
    return ResumeVerdict::Append;
}

// Going from 1,000,000 to 3,000,000 bytes in 500 ms gives 4,000,000 bytes/s; with a total of
// 15,000,000 that leaves 3 seconds and a progress of 0.2.
Tick computeTick(qint64 received, qint64 lastReceived, qint64 elapsedMs, qint64 total)
{
    Tick t;
    const qint64 increase = received - lastReceived;
    if (increase > 0 && elapsedMs > 0)
        t.speedBps = increase * 1000 / elapsedMs;
    // Integer division can round a very slow speed down to 0, which must not become the divisor.
    // An unknown total of 0 also gets no estimate.
    if (t.speedBps > 0 && received < total)
        t.etaSeconds = std::llround(double(total - received) / double(t.speedBps));
    t.progress = total > 0 ? double(received) / double(total) : 0.0;
    return t;
}

FailureKind classify(QNetworkReply::NetworkError error, bool timedOut)
{
    // Checked first because an aborted reply reports OperationCanceledError, which would otherwise
    // end as Other.
    if (timedOut || error == QNetworkReply::TimeoutError)
        return FailureKind::Timeout;
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return FailureKind::Certificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return FailureKind::Connection;
    default:
        break;
    }
    // These are Qt's own enum values, not HTTP statuses: a 404 arrives as ContentNotFoundError
    // (203), a 500 as InternalServerError (401).
    const int code = int(error);
    // Content (2xx codes) and server (4xx codes) errors stand for an HTTP status.
    if ((code >= 201 && code <= 299) || (code >= 401 && code <= 499))
        return FailureKind::BadStatus;
    return FailureKind::Other;
}

// The status matters only for BadStatus; 0 or less there means it is unknown and gives the text
// without a number.
QString persianHttpError(FailureKind kind, int status)
{
    switch (kind) {
    case FailureKind::Timeout:
        return QStringLiteral("زمان اتصال به سرور دانلود تمام شد — دوباره امتحان کن");
    case FailureKind::Certificate:
        return QStringLiteral("گواهی امنیتی سرور دانلود معتبر نیست");
    case FailureKind::Connection:
        return QStringLiteral("اتصال به سرور دانلود برقرار نشد — اینترنت را بررسی کن");
    case FailureKind::BadStatus:
        if (status == 401 || status == 403)
            return QStringLiteral("سرور دانلود اجازه‌ی دسترسی نداد (") + QString::number(status) + u')';
        if (status == 404)
            return QStringLiteral("فایل روی سرور پیدا نشد (۴۰۴)");
        if (status >= 500 && status <= 599)
            return QStringLiteral("خطای سرور دانلود (") + QString::number(status) + QStringLiteral(") — بعداً دوباره امتحان کن");
        if (status > 0)
            return QStringLiteral("خطای سرور دانلود (") + QString::number(status) + u')';
        return QStringLiteral("خطای سرور دانلود");
    case FailureKind::Other:
        break;
    }
    return QStringLiteral("خطا در ارتباط با سرور دانلود");
}

// Tells the user that the server sent a web page instead of the file and to try the link again.
QString gateErrorText()
{
    return QStringLiteral("سرور دانلود به‌جای فایل صفحه‌ی وب فرستاد — لینک را دوباره امتحان کن");
}

QString smallFileErrorText()
{
    return QStringLiteral("فایل معتبری از سرور دانلود نشد (پاسخ صفحه‌ی وب)");
}

// Says the connection broke partway and asks the user to continue the download, unlike
// announcedShortErrorText, which suggests trying later.
QString shortTransferErrorText()
{
    return QStringLiteral("دانلود نیمه‌کاره ماند: ارتباط با سرور دانلود قطع شد — ادامه‌ی دانلود را بزن");
}

QString announcedShortErrorText()
{
    return QStringLiteral("سرور دانلود فایل را کوچک‌تر از حجم واقعی‌اش فرستاد — بعداً دوباره امتحان کن");
}

// The reason is appended in parentheses as given, untranslated.
QString fileOpenErrorText(const QString &reason)
{
    return QStringLiteral("پوشه‌ی دانلود در دسترس نیست یا اجازه‌ی نوشتن ندارد (") + reason + u')';
}

QString fileWriteErrorText(const QString &reason)
{
    return QStringLiteral("نوشتن فایل دانلود ممکن نشد؛ فضای دیسک و پوشه‌ی دانلود را بررسی کن (") + reason + u')';
}

} // namespace downloadrules
