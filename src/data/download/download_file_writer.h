#pragma once

#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <atomic>
#include <memory>

class QThread;

// Writes one download's file on the engine's I/O thread, so a slow or throttled disk never
// stalls the UI thread. Pieces are written in the order they were handed over. Opening,
// closing and truncating happen on the UI thread, only while no write is pending.
//
// The writer keeps its own queue of pieces: the I/O thread is woken once and takes every
// piece that arrived meanwhile, and the UI thread hears back once per such run, not once per
// network chunk (a paced download arrives in many small chunks).
class DownloadFileWriter : public QObject
{
    Q_OBJECT

public:
    DownloadFileWriter(const QString &path, QObject *ioContext, QObject *parent = nullptr);
    ~DownloadFileWriter() override;

    bool open(QIODevice::OpenMode mode);
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString openError() const { return m_openError; }

    // Hands a piece to the I/O thread.
    void write(QByteArray piece);
    // Bytes handed over and not yet written.
    [[nodiscard]] qint64 pendingBytes() const { return m_state->pending.load(); }
    [[nodiscard]] bool idle() const { return m_state->jobs.load() == 0; }
    // The first write failure, empty while every write succeeded.
    [[nodiscard]] QString writeError() const;
    // Completes once every handed piece has been written.
    QCoro::Task<> flushed();

Q_SIGNALS:
    // Pieces were written (delivered on the UI thread, once per run of the I/O thread).
    void progressed();

private:
    struct State
    {
        QFile file;
        std::atomic<qint64> pending{0};
        std::atomic<int> jobs{0};
        mutable QMutex mutex;
        QString error;
        // Pieces handed over and not yet taken by the I/O thread; `scheduled` while a run of
        // the I/O thread is posted or going on (it then takes what is queued here).
        QMutex queueMutex;
        QList<QByteArray> queue;
        bool scheduled = false;
    };
    // One run on the I/O thread: writes every queued piece, then tells `self`.
    static void drainQueue(const std::shared_ptr<State> &state, const QPointer<DownloadFileWriter> &self);
    std::shared_ptr<State> m_state;
    QPointer<QObject> m_ioContext;
    QString m_openError;
};
