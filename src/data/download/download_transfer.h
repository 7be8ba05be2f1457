#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

class Clock;
class DownloadFileWriter;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)

// One HTTP transfer of one URL into one file. A HEAD probe learns whether the server takes
// ranges; a partial file continues with "Range: bytes=offset-" when the server's answer fits
// it, and starts over otherwise. Bytes go to the disk on the I/O context's thread. The
// transfer knows nothing of download rows: it reports progress ticks and its outcome (with
// the Persian text of a failure), and its owner writes them where they belong.
//
// run() is called once. The file is closed when run() completes; a failure before the first
// byte leaves no empty file, any other failure or a cancel keeps what arrived for a resume.
class DownloadTransfer : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Setup
    {
        QUrl url;
        // The file the bytes go into, and how many of its bytes are already downloaded
        // (0: the transfer starts from scratch).
        QString path;
        qint64 offset = 0;
        // The size of the file the partial one belongs to, as known before this transfer
        // (0: unknown). A server that now names another size gets the file from byte 0.
        qint64 knownTotal = 0;
        // Sent with every request, in order; the transfer adds the range itself.
        Headers headers;
        // The longest wait from sending a request to the head of its answer: connecting,
        // sending and the server's first reply together. A server that takes the connection
        // and never answers fails here instead of holding the transfer for the receive wait.
        qint64 connectTimeoutMs = 30 * 1000;
        // The longest wait for the answer's data and between two pieces of it.
        qint64 receiveTimeoutMs = 3600 * 1000;
        qint64 probeTimeoutMs = 15 * 1000;
        // Names the transfer in log lines.
        QString name;
    };

    // One tick: at most one per downloadrules::kTickMs of the clock, following the data.
    struct Progress
    {
        qint64 received = 0;
        qint64 total = 0; // 0 while unknown
        double progress = 0.0;
        qint64 speedBps = 0;
        qint64 etaSeconds = 0;
    };

    enum class End { Completed, Failed, Cancelled };
    struct Result
    {
        End end = End::Cancelled;
        QString error;     // Failed: the Persian text for the user
        qint64 length = 0; // Completed: the size of the finished file
    };

    // `ioContext` lives on the thread that writes the file; without one the writes happen
    // on the caller's thread.
    DownloadTransfer(QNetworkAccessManager *network, Clock *clock, QObject *ioContext, Setup setup,
                     QObject *parent = nullptr);
    ~DownloadTransfer() override;

    // Runs the transfer to its end. Never throws: every failure ends in a Failed result.
    QCoro::Task<Result> run();
    // Stops the transfer: its request is aborted after the current event-loop step, so the
    // transfer never ends inside the caller. run() then completes with Cancelled (unless it
    // had already settled on another outcome).
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] const Setup &setup() const { return m_setup; }

Q_SIGNALS:
    void progressed(const DownloadTransfer::Progress &progress);
    // After run() has completed and closed the file, from the event loop (never inside the
    // frame that completed run(), so its owner closes its books first).
    void ended();

private:
    struct Probe
    {
        bool ranges = false;
        qint64 total = 0;
    };

    QCoro::Task<Result> transferInto(DownloadFileWriter &file);
    QCoro::Task<Probe> probe();
    QNetworkRequest makeRequest(const QByteArray &range, qint64 timeoutMs) const;
    void watchReply(QNetworkReply *reply);

    QNetworkAccessManager *m_network;
    Clock *m_clock;
    QPointer<QObject> m_ioContext;
    Setup m_setup;
    bool m_started = false;
    bool m_cancelled = false;
    QPointer<QNetworkReply> m_reply;
};
