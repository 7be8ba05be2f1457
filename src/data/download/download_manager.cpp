#include "download_manager.h"

#include "foundation/clock.h"
#include "download_database.h"
#include "download_file_writer.h"
#include "download_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>

#include <chrono>
#include <limits>

Q_LOGGING_CATEGORY(lcDownloads, "nivra.downloads")

using namespace downloadrules;

namespace {

const QString kStatus = QStringLiteral("status");
const QString kError = QStringLiteral("error");
const QString kSpeed = QStringLiteral("speed_bps");
const QString kEta = QStringLiteral("eta_seconds");
const QString kFilePath = QStringLiteral("file_path");
const QString kFileSize = QStringLiteral("file_size");
const QString kDownloaded = QStringLiteral("downloaded_bytes");
const QString kProgress = QStringLiteral("progress");

// Replies may be read on a slow event loop; this caps what the network layer buffers.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// How far the disk may fall behind the network before reading pauses.
constexpr qint64 kMaxPendingBytes = 8 * 1024 * 1024;
constexpr int kSliceBytes = 256 * 1024;

QString statusOf(const std::optional<QVariantMap> &row)
{
    return row ? row->value(kStatus).toString() : QString();
}

// The log form of a URL: no query, no credentials (a signed link carries its token there).
QString logUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

// Ends a transfer whose outcome is already settled: cancelled, or written to its row.
struct TransferEnded
{
};

void removeQuietly(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qCDebug(lcDownloads).noquote() << "[Download] could not delete" << path;
}

} // namespace

QString downloadStatusText(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::Pending: return QStringLiteral("pending");
    case DownloadStatus::Downloading: return QStringLiteral("downloading");
    case DownloadStatus::Paused: return QStringLiteral("paused");
    case DownloadStatus::Completed: return QStringLiteral("completed");
    case DownloadStatus::Failed: return QStringLiteral("failed");
    case DownloadStatus::Canceled: return QStringLiteral("canceled");
    }
    return QStringLiteral("pending");
}

DownloadStatus downloadStatusFromString(const QString &text)
{
    for (auto s : {DownloadStatus::Pending, DownloadStatus::Downloading, DownloadStatus::Paused,
                   DownloadStatus::Completed, DownloadStatus::Failed, DownloadStatus::Canceled}) {
        if (text == downloadStatusText(s))
            return s;
    }
    return DownloadStatus::Pending;
}

void DownloadCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_reply)
        QTimer::singleShot(0, m_reply.data(), &QNetworkReply::abort);
}

void DownloadCancelToken::setReply(QNetworkReply *reply)
{
    m_reply = reply;
    if (m_cancelled && reply)
        QTimer::singleShot(0, reply, &QNetworkReply::abort);
}

DownloadManager::DownloadManager(DownloadDatabase *db, Clock *clock, QObject *parent)
    : DownloadManager(db, clock, Options{}, parent)
{
}

DownloadManager::DownloadManager(DownloadDatabase *db, Clock *clock, Options options, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_clock(clock)
    , m_options(options)
{
}

DownloadManager::~DownloadManager()
{
    for (const auto &token : std::as_const(m_tokens)) {
        if (token)
            token->cancel();
    }
    if (m_io) {
        m_io->quit();
        m_io->wait();
        delete m_ioContext;
    }
}

QObject *DownloadManager::ioContext()
{
    if (!m_io) {
        m_io = new QThread(this);
        m_io->setObjectName(QStringLiteral("nivra-download-io"));
        m_ioContext = new QObject;
        m_ioContext->moveToThread(m_io);
        m_io->start();
    }
    return m_ioContext;
}

QNetworkAccessManager *DownloadManager::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return m_network;
}

QList<QPair<QByteArray, QByteArray>> DownloadManager::requestHeaders(const QUrl &url, const QByteArray &range)
{
    QList<QPair<QByteArray, QByteArray>> h{
        {"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0.0.0 Safari/537.36"},
        {"accept", "*/*"},
        {"accept-language", "fa-IR,fa;q=0.9,en;q=0.8"},
    };
    const QString referer = refererFor(url);
    if (!referer.isEmpty())
        h.append({"referer", referer.toUtf8()});
    if (!range.isEmpty())
        h.append({"range", range});
    return h;
}

QNetworkRequest DownloadManager::makeRequest(const QUrl &url, const QByteArray &range, qint64 timeoutMs) const
{
    QNetworkRequest req(url);
    for (const auto &[name, value] : requestHeaders(url, range))
        req.setRawHeader(name, value);
    req.setMaximumRedirectsAllowed(5);
    req.setTransferTimeout(int(std::min<qint64>(timeoutMs, std::numeric_limits<int>::max())));
    // A resumed file must be the same bytes the server holds, not a recompressed stream.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return req;
}

void DownloadManager::emitChanged()
{
    QMetaObject::invokeMethod(this, &DownloadManager::changed, Qt::QueuedConnection);
}

void DownloadManager::update(const DownloadKey &key, const QVariantMap &columns)
{
    try {
        m_db->updateDownload(key, columns);
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: row update failed for" << key.toString() << ":" << e.what();
    }
}

void DownloadManager::fail(const DownloadKey &key, const QString &error)
{
    qCWarning(lcDownloads).noquote() << "❌ DownloadManager:" << key.toString() << "failed:" << error;
    update(key, {{kStatus, downloadStatusText(DownloadStatus::Failed)}, {kError, error}});
    emitChanged();
}

QCoro::Task<> DownloadManager::init()
{
    try {
        m_db->db();
        m_db->repairTable();
        const int paused = m_db->updateStatus(QStringLiteral("downloading"), QStringLiteral("paused"));
        if (paused > 0)
            qCInfo(lcDownloads) << "DownloadManager:" << paused << "interrupted download(s) marked paused";
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: init error:" << e.what();
    }
    co_return;
}

QCoro::Task<QVariantList> DownloadManager::getDownloads()
{
    co_return m_db->getAllDownloads();
}

QCoro::Task<StartResult> DownloadManager::startDownload(QString url, qint64 id, QString posterUrl, QString quality,
                                                        qint64 seriesId, QString title)
{
    const DownloadKey key{seriesId > 0 ? DownloadKind::Episode : DownloadKind::Title, id};
    co_return co_await startDownload(url, key, posterUrl, quality, seriesId, title);
}

QCoro::Task<StartResult> DownloadManager::startDownload(QString urlText, DownloadKey key, QString posterUrl,
                                                        QString quality, qint64 seriesId, QString title)
{
    const QUrl url(urlText.trimmed());
    if (key.id <= 0 || !isDownloadableUrl(url)) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: startDownload refused for" << key.toString()
                                         << ": not a download link:" << logUrl(url);
        co_return StartResult::Refused;
    }
    try {
        const auto row = m_db->getDownload(key);
        if (row) {
            const auto status = downloadStatusFromString(statusOf(row));
            if (status == DownloadStatus::Completed)
                co_return StartResult::AlreadyDownloaded;
            if (status == DownloadStatus::Downloading && m_active.contains(key))
                co_return StartResult::AlreadyRunning;
            const Restart r = co_await restartTransfer(key, url);
            co_return r == Restart::Started ? StartResult::Resumed
                    : r == Restart::Running ? StartResult::AlreadyRunning
                                            : StartResult::Refused;
        }

        const auto path = pathInsideFolder(m_db->downloadsDir(), fileNameFor(key, quality, url));
        if (!path) {
            qCWarning(lcDownloads) << "DownloadManager: startDownload refused: no safe file name for" << key.toString();
            co_return StartResult::Refused;
        }
        m_db->insertDownload({
            {QStringLiteral("movie_id"), key.id},
            {QStringLiteral("kind"), key.kindText()},
            {QStringLiteral("title"), title},
            {QStringLiteral("poster_url"), posterUrl},
            {QStringLiteral("quality"), quality},
            {QStringLiteral("download_url"), url.toString()},
            {kFilePath, *path},
            {QStringLiteral("subtitle_path"), QString()},
            {kFileSize, 0},
            {kDownloaded, 0},
            {QStringLiteral("duration"), 0},
            {kStatus, downloadStatusText(DownloadStatus::Downloading)},
            {kProgress, 0.0},
            {kSpeed, 0},
            {kEta, 0},
            {QStringLiteral("current_position"), 0},
            {QStringLiteral("created_at"), m_clock->nowMs()},
            {QStringLiteral("completed_at"), 0},
            {kError, QString()},
            {QStringLiteral("series_id"), seriesId},
        });
        doDownload(key, url, *path, 0);
        co_return StartResult::Started;
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: startDownload error:" << e.what();
    }
    co_return StartResult::Refused;
}

QCoro::Task<bool> DownloadManager::pauseDownload(DownloadKey key)
{
    std::optional<QVariantMap> row;
    try {
        row = m_db->getDownload(key);
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: pauseDownload error:" << e.what();
    }
    const auto status = downloadStatusFromString(statusOf(row));
    const bool running = m_active.contains(key);
    // A finished, failed or already paused row keeps its state; only a live download pauses.
    if (!row || status == DownloadStatus::Completed
        || (!running && status != DownloadStatus::Downloading && status != DownloadStatus::Pending))
        co_return false;

    ++m_pauseCount[key];
    if (auto token = m_tokens.value(key))
        token->cancel();
    update(key, {{kStatus, downloadStatusText(DownloadStatus::Paused)}, {kSpeed, 0}, {kEta, 0}});
    emitChanged();
    co_return true;
}

QCoro::Task<bool> DownloadManager::resumeDownload(DownloadKey key, QString urlText)
{
    try {
        const auto row = m_db->getDownload(key);
        if (!row)
            co_return false;
        if (downloadStatusFromString(statusOf(row)) == DownloadStatus::Completed)
            co_return false;
        QString chosen = urlText.trimmed();
        if (chosen.isEmpty())
            chosen = row->value(QStringLiteral("download_url")).toString();
        const QUrl url(chosen);
        if (chosen.isEmpty() || !isDownloadableUrl(url)) {
            qCWarning(lcDownloads).noquote() << "DownloadManager: no download_url stored for movie" << key.toString();
            co_return false;
        }
        co_return co_await restartTransfer(key, url) == Restart::Started;
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: resumeDownload error:" << e.what();
    }
    co_return false;
}

QCoro::Task<bool> DownloadManager::waitForStop(DownloadKey key, qint64 ms)
{
    QPointer<DownloadManager> self(this);
    // A safety cap on real time, not a schedule: the clock of the app plays no part.
    QElapsedTimer waited;
    waited.start();
    while (m_active.contains(key)) {
        QPointer<CancelToken> token = m_tokens.value(key);
        const qint64 left = ms - waited.elapsed();
        if (left <= 0)
            co_return false;
        if (token)
            co_await qCoro(token.data(), &CancelToken::ended, std::chrono::milliseconds(left));
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(left, 50)));
        if (!self)
            co_return false;
    }
    co_return true;
}

QCoro::Task<DownloadManager::Restart> DownloadManager::restartTransfer(DownloadKey key, QUrl url)
{
    QPointer<DownloadManager> self(this);
    const quint64 pausesBefore = m_pauseCount.value(key);
    if (m_active.contains(key)) {
        const auto token = m_tokens.value(key);
        if (statusOf(m_db->getDownload(key)) == QLatin1String("downloading") && token && !token->isCancelled())
            co_return Restart::Running;
        if (token)
            token->cancel();
        const bool stopped = co_await waitForStop(key, m_options.stopWaitMs);
        if (!self)
            co_return Restart::GaveUp;
        // The user paused this download while its old transfer wound down: the pause wins.
        if (m_pauseCount.value(key) != pausesBefore || !stopped) {
            qCInfo(lcDownloads).noquote() << "DownloadManager: resume of" << key.toString() << "given up";
            co_return Restart::GaveUp;
        }
    }
    const auto row = m_db->getDownload(key);
    const QString path = row ? row->value(kFilePath).toString() : QString();
    if (path.isEmpty())
        co_return Restart::GaveUp;
    const QFileInfo info(path);
    const qint64 offset = info.exists() ? info.size() : 0;
    update(key, {{kStatus, downloadStatusText(DownloadStatus::Downloading)}, {kError, QString()}, {kSpeed, 0}, {kEta, 0}});
    doDownload(key, url, path, offset);
    co_return Restart::Started;
}

QCoro::Task<> DownloadManager::cancelDownload(DownloadKey key)
{
    QPointer<DownloadManager> self(this);
    if (auto token = m_tokens.value(key))
        token->cancel();
    // The file can only be deleted reliably (on Windows at all) once the transfer closed it.
    if (m_active.contains(key)) {
        const bool stopped = co_await waitForStop(key, 10000);
        if (!self)
            co_return;
        if (!stopped)
            qCWarning(lcDownloads).noquote() << "[Download] cancelDownload: transfer of" << key.toString() << "did not stop in time";
    }
    try {
        const auto row = m_db->getDownload(key);
        const QString path = row ? row->value(kFilePath).toString() : QString();
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcDownloads).noquote() << "[Download] cancelDownload: file delete failed:" << path;
        m_db->deleteDownload(key);
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: cancelDownload error:" << e.what();
    }
    m_pauseCount.remove(key);
    emitChanged();
}

QCoro::Task<DownloadManager::Probe> DownloadManager::probe(QUrl url, CancelToken *tokenIn)
{
    QPointer<CancelToken> token(tokenIn);
    Probe p;
    QNetworkReply *reply = network()->head(makeRequest(url, "bytes=0-0", m_options.probeTimeoutMs));
    token->setReply(reply);
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    if (token)
        token->setReply(nullptr);
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcDownloads).noquote() << "[Download] HEAD probe failed, will try GET:" << reply->error()
                                      << logUrl(url);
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

namespace {

// What one GET of a transfer found out; filled while the answer streams in.
struct Pass
{
    QUrl url;
    qint64 offset = 0;
    qint64 received = 0;
    qint64 lastReceived = 0;
    qint64 lastTick = 0;
    qint64 total = 0;
    qint64 expectedTotal = 0;
    int status = 0;
    bool headersDone = false;
    bool badStatus = false;
    bool gate = false;
    bool discard = false;
    QString writeError;
};

} // namespace

QCoro::Task<> DownloadManager::doDownload(DownloadKey key, QUrl url, QString path, qint64 offset)
{
    if (m_active.contains(key))
        co_return;
    m_active.insert(key);
    QPointer<CancelToken> token = new CancelToken(this);
    m_tokens.insert(key, token);
    QPointer<DownloadManager> self(this);
    DownloadFileWriter file(path, ioContext());

    try {
        // The size the partial file belongs to: what earlier ticks stored.
        qint64 rowTotal = 0;
        if (const auto row = m_db->getDownload(key))
            rowTotal = row->value(kFileSize).toLongLong();

        const Probe probed = co_await probe(url, token);
        if (!self)
            co_return;
        if (token->isCancelled())
            throw TransferEnded{};

        const qint64 expectedTotal = rowTotal > 0 ? rowTotal : probed.total;
        bool keep = offset > 0 && probed.ranges && QFileInfo(path).exists() && QFileInfo(path).size() == offset;
        // The server's file changed since the partial one was written: it cannot be continued.
        if (keep && rowTotal > 0 && probed.total > 0 && probed.total != rowTotal)
            keep = false;
        if (keep && expectedTotal > 0 && offset > expectedTotal)
            keep = false;
        if (!keep) {
            if (offset > 0)
                qCInfo(lcDownloads).noquote() << "[Download]" << key.toString() << "starts over from 0";
            removeQuietly(path);
            offset = 0;
        }

        Pass pass;
        pass.url = url;
        pass.total = expectedTotal > 0 ? expectedTotal : probed.total;
        pass.expectedTotal = keep ? expectedTotal : 0;
        bool alreadyWhole = keep && expectedTotal > 0 && offset == expectedTotal;

        for (int attempt = 0; !alreadyWhole; ++attempt) {
            pass.offset = offset;
            pass.received = pass.lastReceived = offset;
            pass.lastTick = m_clock->nowMs();
            pass.headersDone = pass.badStatus = pass.gate = pass.discard = false;
            if (!file.open(offset > 0 ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate))) {
                fail(key, fileOpenErrorText(file.openError()));
                throw TransferEnded{};
            }
            const QByteArray range = offset > 0 ? "bytes=" + QByteArray::number(offset) + '-' : QByteArray();
            QNetworkReply *reply = network()->get(makeRequest(url, range, m_options.receiveTimeoutMs));
            reply->setReadBufferSize(kReadBufferBytes);
            token->setReply(reply);
            bool stopped = false;
            auto stop = [&] {
                stopped = true;
                QTimer::singleShot(0, reply, &QNetworkReply::abort);
            };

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
                        qCInfo(lcDownloads).noquote() << "[Download]" << key.toString() << "server ignored the range; starting over";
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
                        qCWarning(lcDownloads).noquote() << "[Download]" << key.toString()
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
                if (stopped || token->isCancelled())
                    return;
                if (!pass.headersDone)
                    checkHeaders();
                if (stopped || pass.badStatus) {
                    reply->skip(reply->bytesAvailable());
                    return;
                }
                // Moderate slices: huge reads and writes cost page faults and cache misses that
                // show up as a stalled event loop.
                if (const QString err = file.writeError(); !err.isEmpty()) {
                    pass.writeError = err;
                    stop();
                    return;
                }
                // While the disk is behind, the data waits in the reply (whose buffer is
                // capped, so the connection slows down instead of memory filling up).
                bool gotData = false;
                while (reply->bytesAvailable() > 0 && file.pendingBytes() < kMaxPendingBytes) {
                    QByteArray piece = reply->read(kSliceBytes);
                    if (piece.isEmpty())
                        break;
                    pass.received += piece.size();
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
                update(key, {{kDownloaded, pass.received}, {kFileSize, pass.total}, {kProgress, t.progress},
                             {kSpeed, t.speedBps}, {kEta, t.etaSeconds}});
                emitChanged();
                pass.lastReceived = pass.received;
                pass.lastTick = now;
            };
            const auto conn = connect(reply, &QNetworkReply::readyRead, this, drain);
            const auto written = connect(&file, &DownloadFileWriter::progressed, this, drain);
            co_await qCoro(reply).waitForFinished();
            if (!self)
                co_return;
            disconnect(conn);
            disconnect(written);
            // What the reply still holds goes to the file as the disk takes it.
            for (;;) {
                drain();
                if (stopped || token->isCancelled() || pass.badStatus || reply->bytesAvailable() == 0)
                    break;
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                if (!self)
                    co_return;
            }
            co_await file.flushed();
            if (!self)
                co_return;
            if (pass.writeError.isEmpty())
                pass.writeError = file.writeError();
            reply->deleteLater();
            token->setReply(nullptr);

            if (token->isCancelled())
                throw TransferEnded{};
            if (!pass.writeError.isEmpty()) {
                fail(key, fileWriteErrorText(pass.writeError));
                throw TransferEnded{};
            }
            if (pass.gate) {
                fail(key, gateErrorText());
                throw TransferEnded{};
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
                fail(key, persianHttpError(FailureKind::Other, 0));
                throw TransferEnded{};
            }
            if (reply->error() != QNetworkReply::NoError || pass.badStatus) {
                const QVariant st = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                const int status = st.isValid() ? st.toInt() : 0;
                FailureKind kind = classify(reply->error(), reply->error() == QNetworkReply::OperationCanceledError);
                if (status >= 300 && (pass.badStatus || kind == FailureKind::Other))
                    kind = FailureKind::BadStatus;
                qCWarning(lcDownloads).noquote() << "[Download]" << key.toString() << "transfer failed:" << reply->error()
                                                 << "status" << status << logUrl(url);
                fail(key, persianHttpError(kind, status));
                throw TransferEnded{};
            }
            break;
        }

        file.close();
        const qint64 length = QFileInfo(path).size();
        if (pass.total > 0 && length < pass.total) {
            fail(key, shortTransferErrorText());
            throw TransferEnded{};
        }
        if (length < kMinValidFileBytes) {
            removeQuietly(path);
            fail(key, smallFileErrorText());
            throw TransferEnded{};
        }
        update(key, {{kStatus, downloadStatusText(DownloadStatus::Completed)},
                     {kProgress, 1.0},
                     {QStringLiteral("completed_at"), m_clock->nowMs()},
                     {kDownloaded, length},
                     {kFileSize, length},
                     {kSpeed, 0},
                     {kEta, 0},
                     {kError, QString()}});
        qCInfo(lcDownloads).noquote() << "✅ DownloadManager:" << key.toString() << "completed," << length << "bytes";
        emitChanged();
    } catch (const TransferEnded &) {
        // Cancelled (the row is as the canceller left it), or already reported on the row.
    } catch (const std::exception &e) {
        fail(key, QString::fromUtf8(e.what()));
    }

    // The file is closed only once every piece handed to the disk is written, so a cancel
    // that waits for this transfer deletes a closed file.
    co_await file.flushed();
    if (!self)
        co_return;
    file.close();
    // A transfer that failed before its first byte leaves no empty file behind.
    if (!token || !token->isCancelled()) {
        const QFileInfo info(path);
        if (info.exists() && info.size() == 0)
            removeQuietly(path);
    }
    m_active.remove(key);
    if (m_tokens.value(key) == token)
        m_tokens.remove(key);
    if (token) {
        // Waiters resume from the event loop, never inside this frame.
        CancelToken *t = token;
        QTimer::singleShot(0, t, [t] {
            Q_EMIT t->ended();
            t->deleteLater();
        });
    }
}
