// The file writer on its own: what it reports when the disk takes fewer bytes than it was
// handed. The reason reaches the row's error text, so it must be the system's, never a
// placeholder.

#include "data/download/download_file_writer.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace nivra::test;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX
// Lowers the process's largest file size for as long as it lives, so a write that crosses
// it is cut short by the system the way a full disk cuts it short.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};
#endif

} // namespace

class TestDownloadFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A device that takes no byte at all.
    void fullDeviceReportsTheSystemsReason()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        DownloadFileWriter writer(QStringLiteral("/dev/full"), nullptr);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write(QByteArray(4096, 'x'));
        await(writer.flushed());
        QCOMPARE(writer.writeError(), systemReason(ENOSPC));
        // Nothing more is tried after the first failure.
        writer.write(QByteArray(10, 'y'));
        await(writer.flushed());
        QCOMPARE(writer.writeError(), systemReason(ENOSPC));
        writer.close();
    }

    // A piece the file takes only in part: the system reports no error for the part that was
    // written, only for the rest.
    void shortWriteReportsTheSystemsReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a file size limit of the process");
#else
        TempDir dir;
        const QString path = dir.path(QStringLiteral("film.mp4"));
        DownloadFileWriter writer(path, nullptr);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        {
            FileSizeLimit limit(100000);
            if (!limit.ok())
                QSKIP("cannot lower the file size limit");
            // Without an I/O context the piece is written before write() returns.
            writer.write(QByteArray(300000, 'x'));
        }
        await(writer.flushed());
        writer.close();
        QCOMPARE(writer.writeError(), systemReason(EFBIG));
        QCOMPARE(QFileInfo(path).size(), qint64(100000));
#endif
    }

    // Pieces handed over while the I/O thread is busy with earlier ones are taken in runs: in
    // bursts and one by one, every byte lands once and in order, and the UI thread hears
    // that pieces were written.
    void piecesHandedOverInRunsLandInOrder()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("film.mp4"));
        QThread io;
        QObject context;
        context.moveToThread(&io);
        io.start();
        struct StopAtEnd
        {
            QThread &thread;
            ~StopAtEnd()
            {
                thread.quit();
                thread.wait();
            }
        } stop{io};
        QByteArray expected;
        {
            DownloadFileWriter writer(path, &context);
            QSignalSpy progressed(&writer, &DownloadFileWriter::progressed);
            QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (int i = 0; i < 3000; ++i) {
                // Pieces of different sizes and bytes, so a lost, doubled or swapped one shows.
                const QByteArray piece = QByteArray::number(i).repeated(1 + i % 7) + '|';
                expected += piece;
                writer.write(piece);
                // Now and then the I/O thread catches up, so later pieces start a new run.
                if (i % 500 == 499)
                    QTRY_VERIFY_WITH_TIMEOUT(writer.idle(), 10000);
            }
            // A piece left behind in the queue would keep the writer busy for good.
            QTRY_VERIFY_WITH_TIMEOUT(writer.idle(), 10000);
            await(writer.flushed());
            QVERIFY(writer.idle());
            QCOMPARE(writer.pendingBytes(), qint64(0));
            QCOMPARE(writer.writeError(), QString());
            writer.close();
            QTRY_VERIFY(!progressed.isEmpty());
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDownloadFileWriter)
#include "test_download_file_writer.moc"
