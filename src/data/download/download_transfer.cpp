#include "download_transfer.h"

#include "foundation/clock.h"
#include "download_file_writer.h"
#include "download_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include <chrono>
#include <limits>

Q_LOGGING_CATEGORY(lcDownloads, "nivra.downloads")

using namespace downloadrules;

namespace {

// Replies may be read on a slow event loop; this caps what the network layer buffers. The
// network thread stops reading the socket once the reply holds this much, and starts again
// only after this thread has read some and told it so: a small cap makes every megabyte wait
// for two thread hand-overs, which on a busy machine costs more than the bytes themselves.
constexpr qint64 kReadBufferBytes = 8 * 1024 * 1024;
// How far the disk may fall behind the network before reading pauses.
constexpr qint64 kMaxPendingBytes = 16 * 1024 * 1024;
constexpr int kSliceBytes = 256 * 1024;
// The most one turn of the event loop moves from the reply to the disk queue: what is left
// waits for the next turn (the writer reports every run, which drains again).
constexpr qint64 kTurnBytes = 4 * 1024 * 1024;

void removeQuietly(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qCDebug(lcDownloads).noquote() << "[Download] could not delete" << path;
}

DownloadTransfer::Result failed(const QString &error)
{
    return {DownloadTransfer::End::Failed, error, 0};
}

DownloadTransfer::Result cancelled()
{
    return {DownloadTransfer::End::Cancelled, {}, 0};
}

// What one GET of a transfer found out; filled while the answer streams in.
struct Pass
{
    qint64 offset = 0;
    qint64 received = 0;
    qint64 lastReceived = 0;
    qint64 lastTick = 0;
    qint64 total = 0;
    qint64 expectedTotal = 0;
    int status = 0;
    bool headersDone = false;
    bool badStatus = false;
    bool headTimedOut = false;
    bool gate = false;
    // A whole-file answer announced fewer bytes than the probe found.
    qint64 shortAnnounced = 0;
    bool discard = false;
    QString writeError;
};

} // namespace

DownloadTransfer::DownloadTransfer(QNetworkAccessManager *network, Clock *clock, QObject *ioContext, Setup setup,
                                   QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_clock(clock)
    , m_ioContext(ioContext)
    , m_setup(std::move(setup))
{
}

DownloadTransfer::~DownloadTransfer() = default;

void DownloadTransfer::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_reply)
        QTimer::singleShot(0, m_reply.data(), &QNetworkReply::abort);
}

void DownloadTransfer::watchReply(QNetworkReply *reply)
{
    m_reply = reply;
    if (m_cancelled && reply)
        QTimer::singleShot(0, reply, &QNetworkReply::abort);
}

QNetworkRequest DownloadTransfer::makeRequest(const QByteArray &range, qint64 timeoutMs) const
{
    QNetworkRequest req(m_setup.url);
    for (const auto &[name, value] : m_setup.headers)
        req.setRawHeader(name, value);
    if (!range.isEmpty())
        req.setRawHeader("range", range);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(int(std::min<qint64>(timeoutMs, std::numeric_limits<int>::max())));
    // A resumed file must be the same bytes the server holds, not a recompressed stream.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return req;
}

QCoro::Task<DownloadTransfer::Result> DownloadTransfer::run()
{
    Q_ASSERT(!m_started);
    m_started = true;
    QPointer<DownloadTransfer> self(this);
    const QString path = m_setup.path;
    DownloadFileWriter file(path, m_ioContext);

    Result result;
    try {
        result = co_await transferInto(file);
    } catch (const std::exception &e) {
        result = failed(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return cancelled();

    // The file is closed only once every piece handed to the disk is written, so a cancel
    // that waits for this transfer deletes a closed file.
    co_await file.flushed();
    if (!self)
        co_return cancelled();
    file.close();
    // A transfer that failed before its first byte leaves no empty file behind.
    if (!m_cancelled) {
        const QFileInfo info(path);
        if (info.exists() && info.size() == 0)
            removeQuietly(path);
    }
    QTimer::singleShot(0, this, [this] { Q_EMIT ended(); });
    co_return result;
}

QCoro::Task<DownloadTransfer::Probe> DownloadTransfer::probe()
{
    QPointer<DownloadTransfer> self(this);
    const QUrl url = m_setup.url;
    Probe p;
    // The answer to a HEAD is all head: the shorter of the two waits bounds it.
    QNetworkReply *reply = m_network->head(makeRequest("bytes=0-0", std::min(m_setup.probeTimeoutMs, m_setup.connectTimeoutMs)));
    watchReply(reply);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    if (self)
        watchReply(nullptr);
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcDownloads).noquote() << "[Download] HEAD probe failed, will try GET:" << reply->error()
                                      << loggableUrl(url);
        co_return p;
    }
    const QByteArray acceptRanges = reply->rawHeader("accept-ranges").trimmed().toLower();
    const QByteArray contentRange = reply->rawHeader("content-range");
    p.ranges = acceptRanges == "bytes" || !contentRange.isEmpty();
    p.total = totalFromContentRange(contentRange);
    if (p.total <= 0)
        p.total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    co_return p;
}

QCoro::Task<DownloadTransfer::Result> DownloadTransfer::transferInto(DownloadFileWriter &file)
{
    QPointer<DownloadTransfer> self(this);
    const QUrl url = m_setup.url;
    const QString path = m_setup.path;
    const QString name = m_setup.name;
    qint64 offset = m_setup.offset;
    // The size the partial file belongs to.
    const qint64 knownTotal = m_setup.knownTotal;

    const Probe probed = co_await probe();
    if (!self)
        co_return cancelled();
    if (m_cancelled)
        co_return cancelled();

    const qint64 expectedTotal = knownTotal > 0 ? knownTotal : probed.total;
    bool keep = offset > 0 && probed.ranges && QFileInfo(path).exists() && QFileInfo(path).size() == offset;
    // The server's file changed since the partial one was written: it cannot be continued.
    if (keep && knownTotal > 0 && probed.total > 0 && probed.total != knownTotal)
        keep = false;
    if (keep && expectedTotal > 0 && offset > expectedTotal)
        keep = false;
    if (!keep) {
        if (offset > 0)
            qCInfo(lcDownloads).noquote() << "[Download]" << name << "starts over from 0";
        removeQuietly(path);
        offset = 0;
    }

    Pass pass;
    pass.total = expectedTotal > 0 ? expectedTotal : probed.total;
    pass.expectedTotal = keep ? expectedTotal : 0;
    const bool alreadyWhole = keep && expectedTotal > 0 && offset == expectedTotal;

    for (int attempt = 0; !alreadyWhole; ++attempt) {
        pass.offset = offset;
        pass.received = pass.lastReceived = offset;
        pass.lastTick = m_clock->nowMs();
        pass.headersDone = pass.badStatus = pass.headTimedOut = pass.gate = pass.discard = false;
        pass.shortAnnounced = 0;
        if (!file.open(offset > 0 ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate)))
            co_return failed(fileOpenErrorText(file.openError()));
        const QByteArray range = offset > 0 ? "bytes=" + QByteArray::number(offset) + '-' : QByteArray();
        QNetworkReply *reply = m_network->get(makeRequest(range, m_setup.receiveTimeoutMs));
        reply->setReadBufferSize(kReadBufferBytes);
        watchReply(reply);
        bool stopped = false;
        auto stop = [&] {
            stopped = true;
            QTimer::singleShot(0, reply, &QNetworkReply::abort);
        };
        // The network layer's own wait restarts with every byte in either direction, so it
        // cannot bound the time to the answer's head: this one does, and ends with the head
        // (each redirect starts it again, as it is a new request).
        QTimer headTimer;
        headTimer.setSingleShot(true);
        headTimer.setInterval(int(std::min<qint64>(m_setup.connectTimeoutMs, std::numeric_limits<int>::max())));
        connect(&headTimer, &QTimer::timeout, reply, [&] {
            qCWarning(lcDownloads).noquote() << "[Download]" << name << "no answer from the server within"
                                             << m_setup.connectTimeoutMs << "ms";
            pass.headTimedOut = true;
            stop();
        });
        connect(reply, &QNetworkReply::metaDataChanged, &headTimer, &QTimer::stop);
        connect(reply, &QNetworkReply::readyRead, &headTimer, &QTimer::stop);
        connect(reply, &QNetworkReply::finished, &headTimer, &QTimer::stop);
        connect(reply, &QNetworkReply::redirected, &headTimer, qOverload<>(&QTimer::start));
        headTimer.start();

        auto checkHeaders = [&] {
            pass.headersDone = true;
            const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            pass.status = st.isValid() ? st.toInt() : 200;
            if (pass.status < 200 || pass.status > 299) {
                pass.badStatus = true;
                return;
            }
            const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
            if (type.contains(QLatin1String("text/html")) && !url.toString().toLower().contains(QLatin1String(".html"))) {
                pass.gate = true;
                stop();
                return;
            }
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // A whole file that is smaller than the one the probe saw would end as a short
            // file that looks complete; nothing is written and the partial file stays.
            if (pass.status != 206 && length > 0 && probed.total > 0 && length < probed.total) {
                pass.shortAnnounced = length;
                stop();
                return;
            }
            if (pass.offset > 0) {
                switch (judgeResumeAnswer(pass.status, reply->rawHeader("content-range"), pass.offset, pass.expectedTotal)) {
                case ResumeVerdict::Append: {
                    const auto cr = parseContentRange(reply->rawHeader("content-range"));
                    if (cr && cr->total > 0)
                        pass.total = cr->total;
                    else if (pass.total <= 0 && length > 0)
                        pass.total = pass.offset + length;
                    return;
                }
                case ResumeVerdict::StartOver:
                    // The range was not honoured: this answer carries the file from byte 0.
                    qCInfo(lcDownloads).noquote() << "[Download]" << name << "server ignored the range; starting over";
                    file.close();
                    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                        pass.writeError = file.openError();
                        stop();
                        return;
                    }
                    pass.offset = pass.received = pass.lastReceived = 0;
                    if (length > 0)
                        pass.total = length;
                    return;
                case ResumeVerdict::Discard:
                    qCWarning(lcDownloads).noquote() << "[Download]" << name
                                                     << "range answer does not fit the partial file:"
                                                     << reply->rawHeader("content-range");
                    pass.discard = true;
                    stop();
                    return;
                }
            }
            if (pass.status == 206) {
                // We asked for the whole file; a part of it cannot be placed.
                const auto cr = parseContentRange(reply->rawHeader("content-range"));
                if (!cr || cr->start != 0) {
                    pass.discard = true;
                    stop();
                    return;
                }
                if (cr->total > 0)
                    pass.total = cr->total;
                return;
            }
            if (length > 0)
                pass.total = length;
        };

        auto drain = [&] {
            if (stopped || m_cancelled)
                return;
            if (!pass.headersDone)
                checkHeaders();
            if (stopped || pass.badStatus) {
                reply->skip(reply->bytesAvailable());
                return;
            }
            if (const QString err = file.writeError(); !err.isEmpty()) {
                pass.writeError = err;
                stop();
                return;
            }
            // Moderate slices: huge reads and writes cost page faults and cache misses that
            // show up as a stalled event loop. While the disk is behind, the data waits in
            // the reply (whose buffer is capped, so the connection slows down instead of
            // memory filling up).
            bool gotData = false;
            qint64 moved = 0;
            while (reply->bytesAvailable() > 0 && file.pendingBytes() < kMaxPendingBytes && moved < kTurnBytes) {
                QByteArray piece = reply->read(kSliceBytes);
                if (piece.isEmpty())
                    break;
                pass.received += piece.size();
                moved += piece.size();
                file.write(std::move(piece));
                gotData = true;
            }
            // Ticks follow the data, as each piece of it arrives.
            if (!gotData)
                return;
            const qint64 now = m_clock->nowMs();
            const qint64 elapsed = now - pass.lastTick;
            if (elapsed < kTickMs)
                return;
            const Tick t = computeTick(pass.received, pass.lastReceived, elapsed, pass.total);
            Q_EMIT progressed(Progress{pass.received, pass.total, t.progress, t.speedBps, t.etaSeconds});
            pass.lastReceived = pass.received;
            pass.lastTick = now;
        };
        const auto conn = connect(reply, &QNetworkReply::readyRead, this, drain);
        const auto written = connect(&file, &DownloadFileWriter::progressed, this, drain);
        co_await qCoro(reply).waitForFinished();
        if (!self)
            co_return cancelled();
        disconnect(conn);
        disconnect(written);
        // What the reply still holds goes to the file as the disk takes it.
        for (;;) {
            drain();
            if (stopped || m_cancelled || pass.badStatus || reply->bytesAvailable() == 0)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            if (!self)
                co_return cancelled();
        }
        co_await file.flushed();
        if (!self)
            co_return cancelled();
        if (pass.writeError.isEmpty())
            pass.writeError = file.writeError();
        reply->deleteLater();
        watchReply(nullptr);

        if (m_cancelled)
            co_return cancelled();
        if (!pass.writeError.isEmpty())
            co_return failed(fileWriteErrorText(pass.writeError));
        if (pass.gate)
            co_return failed(gateErrorText());
        if (pass.shortAnnounced > 0) {
            qCWarning(lcDownloads).noquote() << "[Download]" << name << "the answer announces" << pass.shortAnnounced
                                             << "bytes, the probe found" << probed.total << loggableUrl(url);
            co_return failed(announcedShortErrorText());
        }
        if (pass.discard) {
            file.close();
            removeQuietly(path);
            if (attempt == 0) {
                offset = 0;
                pass.expectedTotal = 0;
                pass.total = probed.total;
                continue;
            }
            co_return failed(persianHttpError(FailureKind::Other, 0));
        }
        if (reply->error() != QNetworkReply::NoError || pass.badStatus) {
            const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int status = st.isValid() ? st.toInt() : 0;
            FailureKind kind = classify(reply->error(),
                                        pass.headTimedOut || reply->error() == QNetworkReply::OperationCanceledError);
            if (status >= 300 && (pass.badStatus || kind == FailureKind::Other))
                kind = FailureKind::BadStatus;
            qCWarning(lcDownloads).noquote() << "[Download]" << name << "transfer failed:" << reply->error()
                                             << "status" << status << loggableUrl(url);
            co_return failed(persianHttpError(kind, status));
        }
        break;
    }

    file.close();
    const qint64 length = QFileInfo(path).size();
    if (pass.total > 0 && length < pass.total)
        co_return failed(shortTransferErrorText());
    if (length < kMinValidFileBytes) {
        removeQuietly(path);
        co_return failed(smallFileErrorText());
    }
    co_return Result{End::Completed, {}, length};
}
