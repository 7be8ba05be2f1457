// A file many times larger than what the transfer holds at once (the reply's buffer, the
// bytes moved to the disk queue in one turn of the event loop, the disk's backlog): every one
// of them fills and drains over and over, the connection drops half-way and a resume takes the
// rest, and the file still comes out byte for byte, whether the bytes are written on a thread
// of their own (as the engine does) or on the caller's.

#include "data/download/download_transfer.h"
#include "foundation/clock.h"
#include "scripted_file_server.h"
#include "test_support.h"
#include "transfer_setup.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

using namespace nivra::test;

namespace {
constexpr qint64 kFileSize = 40 * 1024 * 1024 + 12345; // not a whole number of any buffer

DownloadTransfer::Setup setupFor(const QString &url, const QString &path, qint64 offset, qint64 knownTotal)
{
    return transferSetup(url, path, offset, knownTotal, 60000, QStringLiteral("large"));
}
} // namespace

class TestDownloadLargeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropThenResumeIsByteIdentical_data()
    {
        QTest::addColumn<bool>("ioThread");
        QTest::newRow("written on an I/O thread") << true;
        QTest::newRow("written on the caller's thread") << false;
    }
    void dropThenResumeIsByteIdentical()
    {
        QFETCH(bool, ioThread);
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        QNetworkAccessManager network;
        QThread io;
        auto *ioContext = new QObject;
        ioContext->moveToThread(&io);
        connect(&io, &QThread::finished, ioContext, &QObject::deleteLater);
        io.start();
        const auto stopIo = qScopeGuard([&io] {
            io.quit();
            io.wait();
        });
        QObject *context = ioThread ? ioContext : nullptr;
        const QString path = dir.path(QStringLiteral("film.mp4"));

        DownloadTransfer dropped(&network, Clock::system(), context, setupFor(server.url(QStringLiteral("drop")), path, 0, 0));
        const DownloadTransfer::Result failed = await(dropped.run());
        QCOMPARE(failed.end, DownloadTransfer::End::Failed);
        // The server wrote half of the file before it closed; what reached this end (on a
        // loaded machine the close may beat the last bytes still in flight) is on disk, in order.
        const qint64 kept = QFileInfo(path).size();
        QVERIFY2(kept > 0 && kept <= kFileSize / 2, qPrintable(QString::number(kept)));
        QVERIFY(readWholeFile(path) == server.blob().left(kept));

        server.clearRequests();
        DownloadTransfer rest(&network, Clock::system(), context,
                              setupFor(server.url(QStringLiteral("ok")), path, kept, kFileSize));
        const DownloadTransfer::Result done = await(rest.run());
        QCOMPARE(done.end, DownloadTransfer::End::Completed);
        QCOMPARE(done.length, kFileSize);
        // Every GET of the resume (the network layer may send one again on a fresh
        // connection) asks for the rest from where the file ends.
        QVERIFY(!server.gets().isEmpty());
        for (const auto &get : server.gets())
            QCOMPARE(get.range, "bytes=" + QByteArray::number(kept) + '-');
        QVERIFY(readWholeFile(path) == server.blob());
    }
};

QTEST_GUILESS_MAIN(TestDownloadLargeFile)
#include "test_download_large_file.moc"
