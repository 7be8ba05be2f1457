/*
 * Decides, from plain values alone, how a stream is opened, which engine errors may pass by
 * themselves and where a retry starts. openProperties() builds on isStreamUrl() and referrerFor()
 * for the referrer, and turns a false play flag, as playAtOpen() gives it, into a paused open. No
 * function keeps state between calls beyond constant word lists, so they can be called in any
 * order.
 */
#include "playback_rules.h"

#include <QStringList>
#include <QUrl>

namespace PlayerRules {

bool isStreamUrl(const QString &videoUrl)
{
    // Strict parsing rejects a malformed address instead of repairing it.
    const QUrl url(videoUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isOnlineSource(const QString &videoUrl)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                     QStringLiteral("rtsp"), QStringLiteral("tcp"), QStringLiteral("udp")};
    const QUrl url(videoUrl, QUrl::StrictMode);
    // The host test refuses addresses that name no machine, such as one with a scheme and a path
    // only.
    return url.isValid() && !url.host().isEmpty() && schemes.contains(url.scheme().toLower());
}

QString referrerFor(const QString &videoUrl)
{
    const QUrl url(videoUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // User name and query are dropped as well as port and path.
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char('/');
}

bool playAtOpen(bool autoPlay, std::optional<qint64> startAtMs)
{
    // A start point of 1500 ms gives false even with autoPlay on; 999 ms counts as none, so
    // autoPlay decides.
    if (startAtMs && *startAtMs >= 1000)
        return false;
    return autoPlay;
}

QList<QPair<QString, QString>> openProperties(const QString &videoUrl, bool playAtOpen)
{
    // A list of pairs, not a map, because the order of the entries must survive.
    QList<QPair<QString, QString>> p{
        {QStringLiteral("user-agent"), kUserAgentProperty},
        {QStringLiteral("network-timeout"), QStringLiteral("60")},
        {QStringLiteral("force-seekable"), QStringLiteral("yes")},
        {QStringLiteral("cache-secs"), QStringLiteral("60")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("64MiB")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("60")},
    };
    // Only HTTP carries a referrer; rtsp and rtmp have no such header.
    const QString referrer = isStreamUrl(videoUrl) ? referrerFor(videoUrl) : QString();
    // Without a usable host the property is left out, not set to an empty text.
    if (!referrer.isEmpty())
        p.append({QStringLiteral("referrer"), referrer});
    p.append({QStringLiteral("vd-lavc-dr"), QStringLiteral("yes")});
    p.append({QStringLiteral("framedrop"), QStringLiteral("vo")});
    p.append({QStringLiteral("video-sync"), QStringLiteral("audio")});
    p.append({QStringLiteral("sub-visibility"), QStringLiteral("no")});
    p.append({QStringLiteral("sub-ass-override"), QStringLiteral("strip")});
    if (!playAtOpen)
        p.append({QStringLiteral("pause"), QStringLiteral("yes")});
    p.append({QStringLiteral("sub-font"), QStringLiteral("Ravi")});
    return p;
}

QList<QPair<QString, QString>> streamHeaders()
{
    // "identity" asks for an uncompressed body, so byte offsets refer to the media data itself.
    return {{QStringLiteral("User-Agent"), kUserAgentHeader},
            {QStringLiteral("Accept"), QStringLiteral("*/*")},
            {QStringLiteral("Accept-Encoding"), QStringLiteral("identity")},
            {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
}

bool isTransientError(const QString &message)
{
    // Entries must be lower case, since they are searched in a lowered message; they match
    // anywhere in it, even inside a longer word.
    static const QStringList keywords{
        QStringLiteral("buffer"), QStringLiteral("timeout"), QStringLiteral("temporary"), QStringLiteral("retry"),
        QStringLiteral("connection reset"), QStringLiteral("network"), QStringLiteral("demux"), QStringLiteral("seek"),
        QStringLiteral("eof"), QStringLiteral("av_interleaved"), QStringLiteral("vo"), QStringLiteral("underrun"),
        QStringLiteral("tcp"), QStringLiteral("ffurl"), QStringLiteral("0xffffff"), QStringLiteral("read"),
        QStringLiteral("server"), QStringLiteral("403"), QStringLiteral("503"), QStringLiteral("caching")};
    const QString lower = message.toLower();
    for (const QString &k : keywords) {
        if (lower.contains(k))
            return true;
    }
    return false;
}

qint64 retryStartMs(qint64 lastKnownPositionMs)
{
    // 11000 ms gives 8000, while 10999 ms is only 10 whole seconds and gives 0. The threshold also
    // keeps the result from going negative.
    return wholeSeconds(lastKnownPositionMs) >= 11 ? lastKnownPositionMs - 3000 : 0;
}

} // namespace PlayerRules
