/*
 * Delivers the cues of a subtitle URL, from the preferences when a recent copy is there, else from
 * the network. fetch() looks for two entries derived from cacheKey(), the text and the time it was
 * saved, and parses the stored text again on each hit. Otherwise it downloads, decodes to text,
 * stores both entries and parses. Failures are logged and end in an empty list, so the caller
 * needs no error handling but cannot tell a failure from a file without cues.
 */
#include "subtitle_service.h"

#include "features/player/domain/player_log.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <memory>

namespace {

QString redacted(const QString &url)
{
    // A signed URL's query may carry a token: log the path only.
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace

SubtitleService::SubtitleService(Preferences *prefs, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock ? clock : Clock::system())
    , m_nam(new QNetworkAccessManager(this))
{
}

QString SubtitleService::cacheKey(const QString &url)
{
    // FNV-1a over the UTF-8 bytes: the same number in every run and on every machine.
    quint32 h = 2166136261u;
    // The cast to unsigned char matters where char is signed: the byte 0xC3 would otherwise widen
    // to 0xFFFFFFC3 and disturb the upper bits. The product wraps modulo 2^32, as the hash
    // expects. The text "a" gives 3826002220, and an empty one leaves the start value 2166136261.
    for (const char c : url.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return QStringLiteral("subtitle_cache_") + QString::number(h);
}

// The URL is taken by value because the coroutine goes on using it after the caller's own string
// may be gone.
QCoro::Task<QList<SubtitleCue>> SubtitleService::fetch(QString url)
{
    if (url.isEmpty())
        co_return {};
    const QString textKey = cacheKey(url);
    const QString timeKey = textKey + QStringLiteral("_time");

    if (m_prefs) {
        const auto cached = m_prefs->getString(textKey);
        const auto savedAt = m_prefs->getInt(timeKey);
        // Text without a time, or the reverse, counts as not cached and is overwritten by the next
        // good download.
        if (cached && savedAt) {
            // 86400000 is the milliseconds of a day. A copy saved 36 hours ago is 129600000 /
            // 86400000 = 1.5 days old and is used; at exactly 7.0 it is too old, and both entries
            // are removed together.
            const double ageDays = double(m_clock->nowMs() - *savedAt) / 86400000.0;
            if (ageDays < 7.0) {
                const QList<SubtitleCue> cues = SubtitleParser::parse(*cached, url);
                qCDebug(lcPlayer).noquote() << "subtitles: cached" << cues.size() << "cues of" << redacted(url);
                co_return cues;
            }
            m_prefs->removeAll({textKey, timeKey});
        }
    }

    // This object may be destroyed during the download, so the guard is tested after the wait and
    // before a member is used again.
    QPointer<SubtitleService> self(this);
    try {
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(kTimeoutMs);
        ++m_requests;
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_nam->get(request),
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        co_await reply.get();
        if (!self)
            co_return {};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only 200 is accepted. A reply without an HTTP status reads as 0 and fails too.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            // The error string can quote the whole URL, so it is cut at the first question mark to
            // keep the query out of the log.
            qCWarning(lcPlayer).noquote() << "subtitles: download of" << redacted(url) << "failed: status" << status
                                          << reply->errorString().section(QLatin1Char('?'), 0, 0);
            co_return {};
        }
        const QByteArray bytes = reply->readAll();
        const SubtitleDecoding::Decoded decoded = SubtitleDecoding::decode(bytes);
        if (decoded.encoding != SubtitleDecoding::Encoding::Utf8)
            qCInfo(lcPlayer).noquote() << "subtitles:" << redacted(url) << "is not UTF-8; read as" << SubtitleDecoding::name(decoded.encoding);
        // The decoded text is stored, not the bytes, so a later hit needs no encoding detection.
        if (m_prefs) {
            m_prefs->setString(textKey, decoded.text);
            m_prefs->setInt(timeKey, m_clock->nowMs());
        }
        const QList<SubtitleCue> cues = SubtitleParser::parse(decoded.text, url);
        if (cues.isEmpty())
            qCWarning(lcPlayer).noquote() << "subtitles:" << redacted(url) << "holds no cue that could be read (" << bytes.size() << "bytes)";
        co_return cues;
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "subtitles: reading" << redacted(url) << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcPlayer).noquote() << "subtitles: reading" << redacted(url) << "failed";
    }
    co_return {};
}
