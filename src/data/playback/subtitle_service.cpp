#include "subtitle_service.h"

#include "data/playback/player_log.h"
#include "foundation/clock.h"
#include "foundation/off_thread.h"
#include "foundation/preferences.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoroFuture>
#include <QCoroNetworkReply>


namespace {

QString redacted(const QString &url)
{
    // A signed URL's query may carry a token: log the path only.
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Deletes a reply later unless its manager already took it down.
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        if (reply)
            reply->deleteLater();
    }
    [[nodiscard]] QNetworkReply *get() const { return reply.data(); }
    QNetworkReply *operator->() const { return reply.data(); }
};

} // namespace

SubtitleService::SubtitleService(Preferences *prefs, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock ? clock : Clock::system())
    , m_nam(new QNetworkAccessManager(this))
{
}

SubtitleService::~SubtitleService()
{
    // A fetch waits for its reply to finish, and a reply deleted with the network manager never
    // does: the waiting coroutine (and the one awaiting it) would stay suspended, and allocated,
    // for the rest of the process. Aborted here, each reply finishes now and its fetch returns.
    m_closing = true;
    const auto replies = m_nam->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QString SubtitleService::cacheKey(const QString &url)
{
    // FNV-1a over the UTF-8 bytes: the same number in every run and on every machine.
    quint32 h = 2166136261u;
    for (const char c : url.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return QStringLiteral("subtitle_cache_") + QString::number(h);
}

QCoro::Task<QList<SubtitleCue>> SubtitleService::fetch(QString url)
{
    if (url.isEmpty())
        co_return {};
    const QString textKey = cacheKey(url);
    const QString timeKey = textKey + QStringLiteral("_time");

    QPointer<SubtitleService> self(this);
    try {
        if (m_prefs) {
            const auto cached = m_prefs->getString(textKey);
            const auto savedAt = m_prefs->getInt(timeKey);
            if (cached && savedAt) {
                const double ageDays = double(m_clock->nowMs() - *savedAt) / 86400000.0;
                if (ageDays < 7.0) {
                    // A long file takes a frame or two to read: off the UI thread.
                    const auto parsing = OffThread::run([text = *cached, url] { return SubtitleParser::parse(text, url); });
                    auto parsed = co_await parsing;
                    if (!self)
                        co_return {};
                    const QList<SubtitleCue> cues = parsed.take();
                    qCDebug(lcPlayer).noquote() << "subtitles: cached" << cues.size() << "cues of" << redacted(url);
                    co_return cues;
                }
                m_prefs->removeAll({textKey, timeKey});
            }
        }

        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(kTimeoutMs);
        ++m_requests;
        // The reply belongs to this service's network manager: a service that goes (the player
        // closed during the download) aborts it first, and the wait below ends there.
        const ReplyGuard reply{m_nam->get(request)};
        co_await reply.get();
        if (!self || m_closing || !reply.get())
            co_return {};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            qCWarning(lcPlayer).noquote() << "subtitles: download of" << redacted(url) << "failed: status" << status
                                          << reply->errorString().section(QLatin1Char('?'), 0, 0);
            co_return {};
        }
        const QByteArray bytes = reply->readAll();
        struct Read
        {
            SubtitleDecoding::Decoded decoded;
            QList<SubtitleCue> cues;
        };
        // Built outside the co_await: gcc 12 destroys temporaries of a co_await expression twice.
        const auto reading = OffThread::run([bytes, url] {
            Read r{SubtitleDecoding::decode(bytes), {}};
            r.cues = SubtitleParser::parse(r.decoded.text, url);
            return r;
        });
        auto read = co_await reading;
        if (!self)
            co_return {};
        const Read done = read.take();
        const SubtitleDecoding::Decoded &decoded = done.decoded;
        if (decoded.encoding != SubtitleDecoding::Encoding::Utf8)
            qCInfo(lcPlayer).noquote() << "subtitles:" << redacted(url) << "is not UTF-8; read as" << SubtitleDecoding::name(decoded.encoding);
        if (m_prefs) {
            m_prefs->setString(textKey, decoded.text);
            m_prefs->setInt(timeKey, m_clock->nowMs());
        }
        const QList<SubtitleCue> &cues = done.cues;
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
