/*
 * Drives each download from the request to its final row: a row is inserted or revived, a transfer
 * fills the file, and the outcome is stored. Starting and resuming both lead to doDownload, which
 * registers the transfer in m_active and m_transfers, awaits it and records how it ended. Progress
 * ticks go through a separate row writer, while state changes are written directly with that
 * writer held off the row. Values that are waiting or could not be written stay in m_posted and
 * m_unsaved and are laid over rows when read. Pause and cancel signal the transfer, and its key
 * leaves m_active only when doDownload resumes.
 */
#include "download_manager.h"

#include "foundation/clock.h"
#include "foundation/signal_wait.h"
#include "download_database.h"
#include "download_rules.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>

#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>
#include <chrono>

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

// A missing row gives an empty text, which downloadStatusFromString reads as Pending, so callers
// that care about the difference must test the row itself.
QString statusOf(const std::optional<QVariantMap> &row)
{
    return row ? row->value(kStatus).toString() : QString();
}

} // namespace

// These texts are what the status column holds. Changing one makes rows already stored with the
// old text read as Pending.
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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status lacks a case.
    return QStringLiteral("pending");
}

// Compares against downloadStatusText itself, so the two directions cannot drift apart, but a new
// status must also be added to this list. The match is exact: "paused" gives Paused, while
// "Paused" or an empty text falls through to Pending.
DownloadStatus downloadStatusFromString(const QString &text)
{
    for (auto s : {DownloadStatus::Pending, DownloadStatus::Downloading, DownloadStatus::Paused,
                   DownloadStatus::Completed, DownloadStatus::Failed, DownloadStatus::Canceled}) {
        if (text == downloadStatusText(s))
            return s;
    }
    return DownloadStatus::Pending;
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

// The order matters: transfers are cancelled first, then the row writer goes, and the I/O thread
// is stopped last.
DownloadManager::~DownloadManager()
{
    for (const auto &transfer : std::as_const(m_transfers)) {
        if (transfer)
            transfer->cancel();
    }
    // Writes the ticks still waiting: what the app quits with is what the rows hold.
    delete m_rows;
    // holdRow takes null to mean that there is no writer, so the pointer must not be left
    // dangling.
    m_rows = nullptr;
    // wait() blocks until the thread has ended. Only then may m_ioContext, which lives in that
    // thread, be deleted from this one. The thread object itself is a child of the manager and
    // goes with it.
    if (m_io) {
        m_io->quit();
        m_io->wait();
        delete m_ioContext;
    }
}

// Creates the I/O thread on first use and returns the object living in it, which transfers use as
// the target for their file work.
QObject *DownloadManager::ioContext()
{
    if (!m_io) {
        m_io = new QThread(this);
        m_io->setObjectName(QStringLiteral("nivra-download-io"));
        // Made without a parent because moveToThread refuses an object that has one; the
        // destructor therefore deletes it by hand.
        m_ioContext = new QObject;
        m_ioContext->moveToThread(m_io);
        m_io->start();
    }
    return m_ioContext;
}

// One access manager is shared by all transfers. Its redirect policy follows redirects but refuses
// one from https to http.
QNetworkAccessManager *DownloadManager::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return m_network;
}

// The referer and range headers are left out when their value is empty, rather than sent blank.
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

// Queued, so listeners run from the event loop after the caller has finished its bookkeeping, and
// may call back into the manager without meeting half-updated maps.
void DownloadManager::emitChanged()
{
    QMetaObject::invokeMethod(this, &DownloadManager::changed, Qt::QueuedConnection);
}

DownloadRowWriter *DownloadManager::rowWriter()
{
    if (!m_rows) {
        m_rows = new DownloadRowWriter(m_db->filePath(), this);
        connect(m_rows, &DownloadRowWriter::written, this, &DownloadManager::ticksWritten);
    }
    return m_rows;
}

// The writer stays away from the row for as long as the returned hold lives, so the caller must
// keep it in a named variable across its own write.
std::optional<DownloadRowWriter::Hold> DownloadManager::holdRow(const DownloadKey &key)
{
    if (!m_rows)
        return std::nullopt; // no writer yet: nothing of this row is waiting or being written
    return m_rows->hold(key);
}

// Remembers the columns with their ticket so that overlay can show them before they are stored. A
// newer tick replaces the entry of an older one; nothing is lost, since the ticks from doDownload
// carry the same five columns.
void DownloadManager::postTick(const DownloadKey &key, const QVariantMap &columns)
{
    const quint64 ticket = rowWriter()->post(key, columns);
    m_posted.insert(key, {ticket, columns});
}

// Settles the ticks the writer has dealt with. If tickets 7 and 8 were posted for one key, the
// outcome of 7 finds ticket 8 in m_posted and is skipped, and the outcome of 8 then settles the
// entry.
void DownloadManager::ticksWritten(const QList<DownloadRowWriter::Outcome> &outcomes)
{
    bool any = false;
    for (const auto &o : outcomes) {
        const auto it = m_posted.find(o.key);
        // A newer tick reports for itself; a state written since has taken this one along.
        if (it == m_posted.end() || it->ticket != o.ticket)
            continue;
        // Copied because erasing the entry on the next line invalidates the iterator.
        const QVariantMap columns = it->columns;
        m_posted.erase(it);
        any = true;
        if (o.error.isEmpty()) {
            // The stored columns replace older values that had failed to save, so those are
            // dropped. Others stay: after a failed pause, a written tick clears the speed and ETA
            // but leaves the unsaved status in view.
            if (auto u = m_unsaved.find(o.key); u != m_unsaved.end()) {
                for (auto c = columns.cbegin(); c != columns.cend(); ++c)
                    u->remove(c.key());
                if (u->isEmpty())
                    m_unsaved.erase(u);
            }
        } else {
            qCWarning(lcDownloads).noquote() << "DownloadManager: row update failed for" << o.key.toString() << ":" << o.error;
            // Merged by column, so a newer failed value replaces an older one and overlay goes on
            // showing it.
            QVariantMap &kept = m_unsaved[o.key];
            for (auto c = columns.cbegin(); c != columns.cend(); ++c)
                kept.insert(c.key(), c.value());
        }
    }
    // One signal covers the whole batch, and none is sent when every outcome had been superseded.
    if (any)
        emitChanged();
}

// Writes a state change together with the tick still waiting for the row, the state winning on
// shared columns. With a tick of 500 bytes at speed 90 and a pause that sets speed 0, the row gets
// 500 bytes, speed 0 and the paused status. A failed database update is logged and the merged
// columns go to m_unsaved, so callers need not handle it.
void DownloadManager::update(const DownloadKey &key, const QVariantMap &stateColumns)
{
    // The writer stays out of this row until the state is written.
    const auto hold = holdRow(key);
    QVariantMap columns = stateColumns;
    if (const auto posted = m_posted.constFind(key); posted != m_posted.cend()) {
        for (auto c = posted->columns.cbegin(); c != posted->columns.cend(); ++c) {
            if (!columns.contains(c.key()))
                columns.insert(c.key(), c.value());
        }
        // With the entry gone, ticksWritten ignores a late outcome of this tick.
        m_posted.erase(posted);
    }
    try {
        m_db->updateDownload(key, columns);
        if (auto it = m_unsaved.find(key); it != m_unsaved.end()) {
            for (auto c = columns.cbegin(); c != columns.cend(); ++c)
                it->remove(c.key());
            if (it->isEmpty())
                m_unsaved.erase(it);
        }
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: row update failed for" << key.toString() << ":" << e.what();
        QVariantMap &kept = m_unsaved[key];
        for (auto c = columns.cbegin(); c != columns.cend(); ++c)
            kept.insert(c.key(), c.value());
    }
}

// Lays the in-memory values over a database row, which must carry its kind and id columns. Posted
// ticks go on last because they are the newer ones: update empties m_posted for a key before it
// can add to m_unsaved.
void DownloadManager::overlay(QVariantMap &r) const
{
    const DownloadKey key = DownloadKey::fromRow(r);
    if (const auto it = m_unsaved.constFind(key); it != m_unsaved.cend()) {
        for (auto c = it->cbegin(); c != it->cend(); ++c)
            r.insert(c.key(), c.value());
    }
    if (const auto it = m_posted.constFind(key); it != m_posted.cend()) {
        for (auto c = it->columns.cbegin(); c != it->columns.cend(); ++c)
            r.insert(c.key(), c.value());
    }
}

// Reads a row as the user should see it. Database errors pass through to the caller, and a row
// that is absent stays absent even if m_unsaved holds values for its key.
std::optional<QVariantMap> DownloadManager::lookUp(const DownloadKey &key)
{
    auto r = m_db->getDownload(key);
    if (r)
        overlay(*r);
    return r;
}

// The caller may add columns such as the bytes kept on disk; status and error are set afterwards
// and override anything passed under those names.
void DownloadManager::fail(const DownloadKey &key, const QString &error, QVariantMap columns)
{
    qCWarning(lcDownloads).noquote() << "❌ DownloadManager:" << key.toString() << "failed:" << error;
    columns.insert(kStatus, downloadStatusText(DownloadStatus::Failed));
    columns.insert(kError, error);
    update(key, columns);
    emitChanged();
}

// Turns rows left as downloading by an earlier run into paused ones. It must run before any
// transfer starts, since it would pause the rows of live ones too.
QCoro::Task<> DownloadManager::init()
{
    const QString downloading = downloadStatusText(DownloadStatus::Downloading);
    const QString paused = downloadStatusText(DownloadStatus::Paused);
    QVariantList interrupted;
    try {
        m_db->db();
        m_db->repairTable();
        // Read before the status changes, because the handler below needs to know which rows were
        // affected. If this read fails, the list stays empty and nothing is overlaid.
        interrupted = m_db->getAllDownloads(downloading);
        const int marked = m_db->updateStatus(downloading, paused);
        if (marked > 0)
            qCInfo(lcDownloads) << "DownloadManager:" << marked << "interrupted download(s) marked paused";
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: init error:" << e.what();
        // No transfer survives a restart: when the file cannot take the change (read-only),
        // the rows are paused in the engine's view, which is what the user sees.
        for (const QVariant &v : std::as_const(interrupted)) {
            const QVariantMap r = v.toMap();
            if (r.value(kStatus).toString() == downloading)
                m_unsaved[DownloadKey::fromRow(r)] = {{kStatus, paused}, {kSpeed, 0}, {kEta, 0}};
        }
    }
    co_return;
}

QCoro::Task<QVariantList> DownloadManager::getDownloads()
{
    QVariantList rows = m_db->getAllDownloads();
    // Rows are unpacked and repacked only when some value is not yet in the database.
    if (!m_unsaved.isEmpty() || !m_posted.isEmpty()) {
        for (QVariant &v : rows) {
            QVariantMap r = v.toMap();
            overlay(r);
            v = r;
        }
    }
    co_return rows;
}

// A positive series id makes the key an episode: id 12 with series 5 gives episode:12, and with
// series 0 it gives title:12.
QCoro::Task<StartResult> DownloadManager::startDownload(QString url, qint64 id, QString posterUrl, QString quality,
                                                        qint64 seriesId, QString title)
{
    const DownloadKey key{seriesId > 0 ? DownloadKind::Episode : DownloadKind::Title, id};
    co_return co_await startDownload(url, key, posterUrl, quality, seriesId, title);
}

// Starts a new download or revives the row already stored under the key. Exceptions are caught
// here and reported as Refused.
QCoro::Task<StartResult> DownloadManager::startDownload(QString urlText, DownloadKey key, QString posterUrl,
                                                        QString quality, qint64 seriesId, QString title)
{
    const QUrl url(urlText.trimmed());
    if (key.id <= 0 || !isDownloadableUrl(url)) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: startDownload refused for" << key.toString()
                                         << ": not a download link:" << loggableUrl(url);
        co_return StartResult::Refused;
    }
    try {
        const auto row = lookUp(key);
        if (row) {
            const auto status = downloadStatusFromString(statusOf(row));
            if (status == DownloadStatus::Completed)
                co_return StartResult::AlreadyDownloaded;
            // A row that says downloading without an active transfer is not running, so it goes on
            // to the restart below.
            if (status == DownloadStatus::Downloading && m_active.contains(key))
                co_return StartResult::AlreadyRunning;
            // The existing row keeps its file path, title, poster and quality; only the link is
            // passed on.
            const Restart r = co_await restartTransfer(key, url);
            co_return r == Restart::Started ? StartResult::Resumed
                    : r == Restart::Running ? StartResult::AlreadyRunning
                                            : StartResult::Refused;
        }

        // Checked before the insert, so a refused name leaves no row behind.
        const auto path = pathInsideFolder(m_db->downloadsDir(), fileNameFor(key, quality, url));
        if (!path) {
            qCWarning(lcDownloads) << "DownloadManager: startDownload refused: no safe file name for" << key.toString();
            co_return StartResult::Refused;
        }
        // The row must exist before the transfer starts, since ticks and final states are updates
        // to it. A duplicate key throws and ends as Refused.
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
        // Not awaited: the transfer goes on by itself while the caller gets its answer.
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
        row = lookUp(key);
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: pauseDownload error:" << e.what();
    }
    const auto status = downloadStatusFromString(statusOf(row));
    // An active key counts even if its row already says paused, as when a resume is waiting for
    // the old transfer to stop. Pausing then still raises the count that makes the resume give up.
    const bool running = m_active.contains(key);
    // A finished, failed or already paused row keeps its state; only a live download pauses.
    if (!row || status == DownloadStatus::Completed
        || (!running && status != DownloadStatus::Downloading && status != DownloadStatus::Pending))
        co_return false;

    ++m_pauseCount[key];
    if (auto transfer = m_transfers.value(key))
        transfer->cancel();
    // Stays in place because a cancelled transfer ends without touching the row.
    update(key, {{kStatus, downloadStatusText(DownloadStatus::Paused)}, {kSpeed, 0}, {kEta, 0}});
    emitChanged();
    co_return true;
}

// An empty link falls back to the one stored in the row. The result is true only when a new
// transfer was started, so a download already running gives false.
QCoro::Task<bool> DownloadManager::resumeDownload(DownloadKey key, QString urlText)
{
    try {
        const auto row = lookUp(key);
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
        // Awaited inside the try, so database errors thrown by restartTransfer are caught here.
        co_return co_await restartTransfer(key, url) == Restart::Started;
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: resumeDownload error:" << e.what();
    }
    co_return false;
}

// Waits until the key has left m_active, at most `ms` milliseconds; false means that time ran out
// or the manager was destroyed. The map is tested again after each wake-up, so a wake-up alone is
// never taken as the end.
QCoro::Task<bool> DownloadManager::waitForStop(DownloadKey key, qint64 ms)
{
    QPointer<DownloadManager> self(this);
    // A safety cap on real time, not a schedule: the clock of the app plays no part.
    QElapsedTimer waited;
    waited.start();
    while (m_active.contains(key)) {
        // Looked up on each round because the transfer may have gone since the last one. Without
        // one the loop polls every 50 ms, or less near the limit: with 20 ms left it sleeps 20.
        QPointer<DownloadTransfer> transfer = m_transfers.value(key);
        const qint64 left = ms - waited.elapsed();
        if (left <= 0)
            co_return false;
        if (transfer)
            co_await signalWithin(transfer.data(), &DownloadTransfer::ended, std::chrono::milliseconds(left));
        else
            co_await QCoro::sleepFor(std::chrono::milliseconds(std::min<qint64>(left, 50)));
        if (!self)
            co_return false;
    }
    co_return true;
}

// Continues a download from the bytes on disk, first waiting for an old transfer to stop. Two
// transfers must never write the same file.
QCoro::Task<DownloadManager::Restart> DownloadManager::restartTransfer(DownloadKey key, QUrl url)
{
    QPointer<DownloadManager> self(this);
    // Compared again after the wait: if the count was 2 and a pause makes it 3, the restart gives
    // up.
    const quint64 pausesBefore = m_pauseCount.value(key);
    if (m_active.contains(key)) {
        const auto transfer = m_transfers.value(key);
        if (statusOf(lookUp(key)) == QLatin1String("downloading") && transfer && !transfer->isCancelled())
            co_return Restart::Running;
        if (transfer)
            transfer->cancel();
        const bool stopped = co_await waitForStop(key, m_options.stopWaitMs);
        if (!self)
            co_return Restart::GaveUp;
        // The user paused this download while its old transfer wound down: the pause wins.
        if (m_pauseCount.value(key) != pausesBefore || !stopped) {
            qCInfo(lcDownloads).noquote() << "DownloadManager: resume of" << key.toString() << "given up";
            co_return Restart::GaveUp;
        }
    }
    // Read after the wait, since a cancel may have deleted the row meanwhile; without a row or
    // path there is nothing to continue.
    const auto row = lookUp(key);
    const QString path = row ? row->value(kFilePath).toString() : QString();
    if (path.isEmpty())
        co_return Restart::GaveUp;
    // The size is taken only now that the old transfer no longer appends. A 4096-byte file resumes
    // at offset 4096, a missing one at 0.
    const QFileInfo info(path);
    const qint64 offset = info.exists() ? info.size() : 0;
    update(key, {{kStatus, downloadStatusText(DownloadStatus::Downloading)}, {kError, QString()}, {kSpeed, 0}, {kEta, 0}});
    doDownload(key, url, path, offset);
    co_return Restart::Started;
}

// Stops the transfer, then removes the file, the row and the in-memory values, in that order. A
// file that cannot be deleted is logged and does not keep the row alive.
QCoro::Task<> DownloadManager::cancelDownload(DownloadKey key)
{
    QPointer<DownloadManager> self(this);
    if (auto transfer = m_transfers.value(key))
        transfer->cancel();
    // The file can only be deleted reliably (on Windows at all) once the transfer closed it.
    if (m_active.contains(key)) {
        const bool stopped = co_await waitForStop(key, 10000);
        if (!self)
            co_return;
        if (!stopped)
            qCWarning(lcDownloads).noquote() << "[Download] cancelDownload: transfer of" << key.toString() << "did not stop in time";
    }
    try {
        const auto row = lookUp(key);
        const QString path = row ? row->value(kFilePath).toString() : QString();
        if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcDownloads).noquote() << "[Download] cancelDownload: file delete failed:" << path;
        {
            // A tick still waiting must not reach a row started again under the same key.
            const auto hold = holdRow(key);
            // Otherwise overlay and update would mix the old tick into a new row with this key.
            m_posted.remove(key);
            m_db->deleteDownload(key);
        }
        // Skipped when the deletion throws, so a row that survives still shows its unsaved values.
        m_unsaved.remove(key);
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: cancelDownload error:" << e.what();
    }
    m_pauseCount.remove(key);
    emitChanged();
}

// Carries one transfer from registration to its final row state. The arguments are taken by value
// because the coroutine outlives the call that started it. A second call for an active key returns
// at once.
QCoro::Task<> DownloadManager::doDownload(DownloadKey key, QUrl url, QString path, qint64 offset)
{
    if (m_active.contains(key))
        co_return;
    DownloadTransfer::Setup setup;
    setup.url = url;
    setup.path = path;
    setup.offset = offset;
    setup.headers = requestHeaders(url);
    setup.connectTimeoutMs = m_options.connectTimeoutMs;
    setup.receiveTimeoutMs = m_options.receiveTimeoutMs;
    setup.probeTimeoutMs = m_options.probeTimeoutMs;
    setup.name = key.toString();
    try {
        // The size the partial file belongs to: what earlier ticks stored.
        if (const auto row = lookUp(key))
            setup.knownTotal = row->value(kFileSize).toLongLong();
    } catch (const std::exception &e) {
        fail(key, QString::fromUtf8(e.what()));
        // As a transfer that failed before its first byte: no empty file stays behind.
        const QFileInfo info(path);
        if (info.exists() && info.size() == 0)
            QFile::remove(path);
        co_return;
    }

    auto *transfer = new DownloadTransfer(network(), m_clock, ioContext(), std::move(setup), this);
    // Registered before the run starts, so a pause, cancel or restart arriving during the await
    // finds the transfer.
    m_active.insert(key);
    m_transfers.insert(key, transfer);
    connect(transfer, &DownloadTransfer::progressed, this, [this, key](const DownloadTransfer::Progress &p) {
        postTick(key, {{kDownloaded, p.received}, {kFileSize, p.total}, {kProgress, p.progress},
                       {kSpeed, p.speedBps}, {kEta, p.etaSeconds}});
    });
    // `ended` comes from the event loop once the books below are closed; waiters resume then.
    // Waiters resume through queued calls on the transfer, so it is deleted only after
    // them: a queued deleteLater posts its delete behind every call `ended` queued.
    connect(transfer, &DownloadTransfer::ended, transfer, &QObject::deleteLater, Qt::QueuedConnection);
    // The manager may be destroyed during the await, after which no member may be touched.
    QPointer<DownloadManager> self(this);
    const QPointer<DownloadTransfer> guard(transfer);

    const DownloadTransfer::Result result = co_await transfer->run();
    if (!self)
        co_return;
    // The final state is written before the key leaves m_active, so whoever waits for that finds
    // the row settled.
    switch (result.end) {
    case DownloadTransfer::End::Completed:
        update(key, {{kStatus, downloadStatusText(DownloadStatus::Completed)},
                     {kProgress, 1.0},
                     {QStringLiteral("completed_at"), m_clock->nowMs()},
                     {kDownloaded, result.length},
                     {kFileSize, result.length},
                     {kSpeed, 0},
                     {kEta, 0},
                     {kError, QString()}});
        qCInfo(lcDownloads).noquote() << "✅ DownloadManager:" << key.toString() << "completed," << result.length << "bytes";
        emitChanged();
        break;
    case DownloadTransfer::End::Failed: {
        // The part kept on disk is what a resume continues from: the row shows it, not the
        // last tick that happened to be written.
        const QFileInfo part(path);
        if (part.exists()) {
            QVariantMap kept{{kDownloaded, part.size()}};
            qint64 total = 0;
            try {
                if (const auto row = lookUp(key))
                    total = row->value(kFileSize).toLongLong();
            } catch (const std::exception &) {
                total = 0;
            }
            // A part of 300 bytes out of 1200 gives 0.25, and one larger than the total is capped
            // at 1.0. With an unknown total the progress column is left alone, which also avoids a
            // division by zero.
            if (total > 0)
                kept.insert(kProgress, std::clamp(double(part.size()) / double(total), 0.0, 1.0));
            fail(key, result.error, kept);
        } else {
            fail(key, result.error);
        }
        break;
    }
    case DownloadTransfer::End::Cancelled:
        // The row is as the canceller left it.
        break;
    }
    m_active.remove(key);
    // Removes only this run's own entry, not one that another transfer may have put under the key.
    if (m_transfers.value(key) == guard)
        m_transfers.remove(key);
}
