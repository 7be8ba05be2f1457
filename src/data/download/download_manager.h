#pragma once

#include "download_database.h"
#include "download_row_writer.h"
#include "download_transfer.h"

#include <QHash>
#include <QObject>

#include <optional>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantList>

#include <QCoroTask>

class Clock;
class QNetworkAccessManager;

// The states of a download row; the `status` column stores the value's name.
enum class DownloadStatus { Pending, Downloading, Paused, Completed, Failed, Canceled };
QString downloadStatusText(DownloadStatus status);
// A missing or unknown text reads as Pending.
DownloadStatus downloadStatusFromString(const QString &text);

// What a request to start a download turned into; the caller learns it at once so it never
// announces a start that did not happen.
enum class StartResult {
    Started,           // a new row and its transfer
    Resumed,           // an unfinished row continues (with the new URL)
    AlreadyDownloaded, // the row is completed; nothing changed
    AlreadyRunning,    // its transfer is running; nothing changed
    Refused,           // bad id or URL, no usable folder, or the database refused the row
};

// The one download engine of the process: one file per title or episode, transferred over
// HTTP into the download folder, with its row in the downloads database kept up to date.
// Transfers (DownloadTransfer) run side by side, one per download key; the engine starts,
// pauses and cancels them and writes what they report to their rows. Failures never reach
// the caller: they end in the row's "failed" status with a Persian `error` text, or in a log
// line.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The longest wait from a request to the head of its answer (connect and send).
        qint64 connectTimeoutMs = 30 * 1000;
        // The longest wait for the answer's data and between two pieces of it.
        qint64 receiveTimeoutMs = 3600 * 1000;
        qint64 probeTimeoutMs = 15 * 1000;
        // How long a resume waits for the previous transfer of its download to stop.
        qint64 stopWaitMs = 2000;
    };

    DownloadManager(DownloadDatabase *db, Clock *clock, QObject *parent = nullptr);
    DownloadManager(DownloadDatabase *db, Clock *clock, Options options, QObject *parent = nullptr);
    ~DownloadManager() override;

    // Opens the database, repairs older tables, and marks "downloading" rows "paused" (in
    // the engine's view of the rows when the database refuses the write). Reports its
    // failures to the log and always completes.
    QCoro::Task<> init();
    // Every row, newest first, as the engine knows it: columns the database refused to store
    // (a read-only file or folder) read as the engine set them. Database failures reach the
    // caller.
    QCoro::Task<QVariantList> getDownloads();

    // Starts a new download, or resumes an unfinished one with the new URL. Completes once
    // the row exists and its transfer has started, without waiting for the transfer.
    // `seriesId` above 0 marks an episode (`id` is then the episode's id).
    QCoro::Task<StartResult> startDownload(QString url, qint64 id, QString posterUrl, QString quality, qint64 seriesId, QString title);
    QCoro::Task<StartResult> startDownload(QString url, DownloadKey key, QString posterUrl, QString quality, qint64 seriesId, QString title);
    // Stops the transfer and marks the row paused; the partial file stays. A row that is not
    // downloading (completed, failed, already paused) is left as it is. True when paused.
    QCoro::Task<bool> pauseDownload(DownloadKey key);
    // Continues from the end of the partial file (with `url` when given, else the stored
    // one). True when a transfer was started.
    QCoro::Task<bool> resumeDownload(DownloadKey key, QString url = {});
    // Stops the transfer, waits for it to close its file, then deletes the file and the row.
    QCoro::Task<> cancelDownload(DownloadKey key);

    [[nodiscard]] bool isTransferring(const DownloadKey &key) const { return m_active.contains(key); }
    [[nodiscard]] DownloadDatabase *database() const { return m_db; }

    // The headers of every probe and transfer, in order (names in lower case).
    static QList<QPair<QByteArray, QByteArray>> requestHeaders(const QUrl &url, const QByteArray &range = {});

Q_SIGNALS:
    // A field-less change event, delivered after the current event-loop step: listeners
    // reload what they show.
    void changed();

private:
    enum class Restart { Started, Running, GaveUp };

    QCoro::Task<Restart> restartTransfer(DownloadKey key, QUrl url);
    // Runs one transfer of the key's file and writes its progress and outcome to the row.
    QCoro::Task<> doDownload(DownloadKey key, QUrl url, QString path, qint64 offset);
    QNetworkAccessManager *network();
    // The thread that writes downloaded files (started on first use).
    QObject *ioContext();
    // Waits (up to `ms`) until the key's transfer has ended; true when none is running.
    QCoro::Task<bool> waitForStop(DownloadKey key, qint64 ms);
    // Writes the columns; what the database refuses is kept in the engine's view of the row.
    // A progress tick of the row not yet written is written with them (theirs win), and none
    // is written after them.
    void update(const DownloadKey &key, const QVariantMap &columns);
    // Hands a progress tick to the row writer; `changed` follows once it is written.
    void postTick(const DownloadKey &key, const QVariantMap &columns);
    void ticksWritten(const QList<DownloadRowWriter::Outcome> &outcomes);
    DownloadRowWriter *rowWriter();
    // Keeps the row writer out of the row while its state is written (see DownloadRowWriter).
    std::optional<DownloadRowWriter::Hold> holdRow(const DownloadKey &key);
    // The stored row with what the database refused laid over it.
    std::optional<QVariantMap> lookUp(const DownloadKey &key);
    void overlay(QVariantMap &row) const;
    // Marks the row failed with `error`, along with any other `columns` (what is on disk).
    void fail(const DownloadKey &key, const QString &error, QVariantMap columns = {});
    void emitChanged();

    DownloadDatabase *m_db;
    Clock *m_clock;
    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    class QThread *m_io = nullptr;
    QObject *m_ioContext = nullptr;
    QHash<DownloadKey, QPointer<DownloadTransfer>> m_transfers;
    QSet<DownloadKey> m_active;
    // Raised on every pause of a download: a resume that waited for the old transfer to
    // stop gives up when its own download was paused meanwhile.
    QHash<DownloadKey, quint64> m_pauseCount;
    // Columns the engine set that the database refused to store, by row: the rows the user
    // sees must never claim a state (a running download) that is not so.
    QHash<DownloadKey, QVariantMap> m_unsaved;
    // The newest progress tick of each row until the writer reports it written: the rows the
    // engine shows never lag behind what it has posted.
    struct PostedTick
    {
        quint64 ticket = 0;
        QVariantMap columns;
    };
    QHash<DownloadKey, PostedTick> m_posted;
    DownloadRowWriter *m_rows = nullptr;
};
