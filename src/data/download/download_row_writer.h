#pragma once

#include "download_database.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <mutex>

class QThread;

// Writes the engine's progress ticks to the downloads database on a thread and an SQLite
// connection of its own, so the UI thread never waits for a statement or a commit while
// files stream in (the write-ahead log lets the UI read meanwhile).
//
// Ticks of one row are coalesced: a row still waiting takes the newer columns over its older
// ones. Waiting rows are written together in one transaction, a short moment after the first
// of them was posted.
//
// Ticks are all it writes. A change of a row's state (paused, completed, failed, deleted) is
// written by the caller on its own connection while it holds the row (hold()): the row's
// waiting tick is dropped and a tick being written is waited for, so no tick ever lands after
// the state. Destroying the writer writes what is waiting, then stops.
class DownloadRowWriter : public QObject
{
    Q_OBJECT

public:
    // How long the writer gathers ticks after the first one before it writes them.
    static constexpr int kGatherMs = 20;
    // Every how many written batches the log is copied back into the database (a batch
    // adds a few pages to the log; SQLite's own default is at 1,000 pages).
    static constexpr int kCheckpointEvery = 100;

    explicit DownloadRowWriter(QString databasePath, QObject *parent = nullptr);
    ~DownloadRowWriter() override;

    // Queues the columns for the row; returns this post's ticket, which `written` names.
    quint64 post(const DownloadKey &key, const QVariantMap &columns);

    // While alive, the writer writes nothing; the row's waiting tick is gone.
    class Hold
    {
    public:
        explicit Hold(std::unique_lock<std::mutex> lock) : m_lock(std::move(lock)) {}

    private:
        std::unique_lock<std::mutex> m_lock;
    };
    // Drops the row's waiting tick and waits for a write in progress to be committed.
    [[nodiscard]] Hold hold(const DownloadKey &key);

    // Writes everything posted so far; returns once it is committed (or refused).
    void flush();

    struct Outcome
    {
        DownloadKey key;
        quint64 ticket = 0;
        QString error; // empty when written
    };

Q_SIGNALS:
    // Posted ticks were written or refused; delivered on the thread the writer lives in.
    void written(const QList<DownloadRowWriter::Outcome> &outcomes);

private:
    struct Tick
    {
        DownloadKey key;
        quint64 ticket = 0;
        QVariantMap columns;
    };

    void run();
    QList<Outcome> write(QList<Tick> batch);
    void checkpoint();

    const QString m_path;
    const QString m_connectionName;
    QThread *m_thread = nullptr;

    // Lock order: m_writing, then m_mutex.
    std::mutex m_writing;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QList<Tick> m_queue;
    quint64 m_lastTicket = 0;
    int m_flushes = 0;
    bool m_busy = false;
    bool m_stop = false;
    // Written batches (the writer thread's own).
    quint64 m_batches = 0;
};
