#include "download_file_writer.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

#include <QCoroTimer>

namespace {

// Writes all of `piece`; the reason of a failure, or nothing. A short write (a full disk, a
// size limit) reports no error of its own: the rest is written again, which either goes on
// or fails with the system's reason, and a write that takes nothing gets a reason of ours.
QString writeAll(QFile &file, const QByteArray &piece)
{
    qint64 done = 0;
    while (done < piece.size()) {
        const qint64 n = file.write(piece.constData() + done, piece.size() - done);
        if (n < 0)
            return file.errorString();
        if (n == 0)
            return QStringLiteral("the disk took %1 of %2 bytes").arg(done).arg(piece.size());
        done += n;
    }
    return {};
}

} // namespace

DownloadFileWriter::DownloadFileWriter(const QString &path, QObject *ioContext, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_ioContext(ioContext)
{
    m_state->file.setFileName(path);
}

DownloadFileWriter::~DownloadFileWriter() = default;

bool DownloadFileWriter::open(QIODevice::OpenMode mode)
{
    Q_ASSERT(idle());
    // Unbuffered: what the file holds on disk is what was written, for a resume after a crash.
    if (!m_state->file.open(mode | QIODevice::Unbuffered)) {
        m_openError = m_state->file.errorString();
        return false;
    }
    return true;
}

void DownloadFileWriter::close()
{
    Q_ASSERT(idle());
    if (m_state->file.isOpen())
        m_state->file.close();
}

bool DownloadFileWriter::isOpen() const
{
    return m_state->file.isOpen();
}

QString DownloadFileWriter::writeError() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->error;
}

void DownloadFileWriter::write(QByteArray piece)
{
    m_state->pending += piece.size();
    ++m_state->jobs;
    bool wake = false;
    {
        QMutexLocker lock(&m_state->queueMutex);
        m_state->queue.append(std::move(piece));
        wake = !std::exchange(m_state->scheduled, true);
    }
    if (!wake)
        return;
    QPointer<DownloadFileWriter> self(this);
    if (m_ioContext)
        QMetaObject::invokeMethod(m_ioContext, [state = m_state, self] { drainQueue(state, self); }, Qt::QueuedConnection);
    else
        drainQueue(m_state, self);
}

void DownloadFileWriter::drainQueue(const std::shared_ptr<State> &state, const QPointer<DownloadFileWriter> &self)
{
    for (;;) {
        QList<QByteArray> batch;
        {
            QMutexLocker lock(&state->queueMutex);
            if (state->queue.isEmpty()) {
                state->scheduled = false;
                break;
            }
            batch.swap(state->queue);
        }
        for (const QByteArray &piece : std::as_const(batch)) {
            bool failed;
            {
                QMutexLocker lock(&state->mutex);
                failed = !state->error.isEmpty();
            }
            // After a failure nothing more is written: the file keeps what was written in order.
            if (!failed) {
                const QString error = writeAll(state->file, piece);
                if (!error.isEmpty()) {
                    QMutexLocker lock(&state->mutex);
                    state->error = error;
                }
            }
            state->pending -= piece.size();
            --state->jobs;
        }
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
        if (self)
            Q_EMIT self->progressed();
    }, Qt::QueuedConnection);
}

QCoro::Task<> DownloadFileWriter::flushed()
{
    // Polled: `progressed` fires many times in a row, and awaiting such a signal can resume a
    // finished wait from a later queued emission.
    QPointer<DownloadFileWriter> self(this);
    while (self && !idle())
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
}
