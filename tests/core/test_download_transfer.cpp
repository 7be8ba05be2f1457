// One transfer on its own, against the scripted file server: what it does with a partial
// file it is handed, and what it leaves behind when it ends early. The engine's tests cover
// the same transfer driven through pause, resume and the database.

#include "data/download/download_rules.h"
#include "data/download/download_transfer.h"
#include "foundation/clock.h"
#include "scripted_file_server.h"
#include "test_support.h"
#include "transfer_setup.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace nivra::test;

namespace {
constexpr qint64 kFileSize = 1536 * 1024; // above the smallest valid file

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

DownloadTransfer::Setup setupFor(const QString &url, const QString &path, qint64 offset, qint64 knownTotal)
{
    return transferSetup(url, path, offset, knownTotal, 5000, QStringLiteral("test"));
}

// What a finished run() handed back, and how many `ended` signals had fired by then.
struct Outcome
{
    std::optional<DownloadTransfer::Result> result;
    qsizetype endedAtCompletion = -1;
};

QCoro::Task<> runAndNote(DownloadTransfer *transfer, QSignalSpy *ended, Outcome *out)
{
    const DownloadTransfer::Result r = co_await transfer->run();
    out->endedAtCompletion = ended->count();
    out->result = r;
}

// The ranges the GETs asked for, in order. The server keeps complete answers' connections
// alive, but "drop" closes its connection in the middle of an answer, and the network layer
// may then send the request again when it sees the close before the answer's first bytes;
// so a repeat of the same range right after itself counts once.
QList<QByteArray> getRanges(const ScriptedFileServer &server)
{
    QList<QByteArray> out;
    for (const auto &g : server.gets()) {
        if (out.isEmpty() || out.back() != g.range)
            out << g.range;
    }
    return out;
}
} // namespace

class TestDownloadTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The transfer is handed a partial file and what the engine knew of its size; it may only
    // continue it when the server still holds a file of that size and the offset is the
    // file's real length. Partial files that must not be continued are filled with bytes
    // the server never sends, so a wrong append shows in the result.
    void resumeFromAPartialFile_data()
    {
        QTest::addColumn<QByteArray>("partial");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("knownTotal");
        QTest::addColumn<QList<QByteArray>>("ranges");

        ScriptedFileServer server(kFileSize); // only for its bytes
        const QByteArray head = server.blob().left(200000);
        const QByteArray foreign(200000, 'x');
        QTest::newRow("sizes agree: appends the rest")
                << head << qint64(200000) << kFileSize << QList<QByteArray>{"bytes=200000-"};
        QTest::newRow("size unknown before: appends the rest")
                << head << qint64(200000) << qint64(0) << QList<QByteArray>{"bytes=200000-"};
        QTest::newRow("the server's file changed size: starts over")
                << foreign << qint64(200000) << kFileSize + 1000 << QList<QByteArray>{""};
        QTest::newRow("partial file longer than the server's: starts over")
                << QByteArray(kFileSize + 10, 'x') << kFileSize + 10 << qint64(0) << QList<QByteArray>{""};
        QTest::newRow("offset beyond the file on disk: starts over")
                << foreign.left(100000) << qint64(200000) << kFileSize << QList<QByteArray>{""};
        QTest::newRow("already whole: nothing is asked")
                << server.blob() << kFileSize << kFileSize << QList<QByteArray>{};
    }
    void resumeFromAPartialFile()
    {
        QFETCH(QByteArray, partial);
        QFETCH(qint64, offset);
        QFETCH(qint64, knownTotal);
        QFETCH(QList<QByteArray>, ranges);
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        QNetworkAccessManager network;
        const QString path = dir.path(QStringLiteral("film.mp4"));
        QVERIFY(writeFile(path, partial));

        DownloadTransfer transfer(&network, Clock::system(), nullptr,
                                  setupFor(server.url(QStringLiteral("ok")), path, offset, knownTotal));
        const DownloadTransfer::Result r = await(transfer.run());
        QCOMPARE(r.end, DownloadTransfer::End::Completed);
        QCOMPARE(r.length, kFileSize);
        QCOMPARE(getRanges(server), ranges);
        QCOMPARE(readWholeFile(path), server.blob());
    }

    // A connection that drops in the middle of a resumed answer keeps the earlier part and
    // what arrived after it, in place, and a later transfer continues from there.
    void dropDuringAResumeKeepsWhatArrived()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        QNetworkAccessManager network;
        const QString path = dir.path(QStringLiteral("film.mp4"));
        const qint64 offset = 200000;
        QVERIFY(writeFile(path, server.blob().left(offset)));

        DownloadTransfer dropped(&network, Clock::system(), nullptr,
                                 setupFor(server.url(QStringLiteral("drop")), path, offset, kFileSize));
        const DownloadTransfer::Result failed = await(dropped.run());
        QCOMPARE(failed.end, DownloadTransfer::End::Failed);
        // Depending on when the close is seen, the network layer reports a broken answer or
        // a complete one that falls short of the size; either is a failure the user can resume.
        const QStringList texts{downloadrules::persianHttpError(downloadrules::FailureKind::Other, 0),
                                downloadrules::shortTransferErrorText()};
        QVERIFY2(texts.contains(failed.error), qPrintable(failed.error));
        QCOMPARE(getRanges(server), QList<QByteArray>{"bytes=200000-"});
        // The server sent half of the rest before it closed.
        const qint64 kept = offset + (kFileSize - offset) / 2;
        QCOMPARE(QFileInfo(path).size(), kept);
        QCOMPARE(readWholeFile(path), server.blob().left(kept));

        server.clearRequests();
        DownloadTransfer rest(&network, Clock::system(), nullptr,
                              setupFor(server.url(QStringLiteral("ok")), path, kept, kFileSize));
        const DownloadTransfer::Result done = await(rest.run());
        QCOMPARE(done.end, DownloadTransfer::End::Completed);
        QCOMPARE(getRanges(server), QList<QByteArray>{"bytes=" + QByteArray::number(kept) + '-'});
        QCOMPARE(readWholeFile(path), server.blob());
    }

    // Cancelled while it still waits for the probe: no GET goes out and the partial file is
    // left exactly as it was, ready for a resume. `ended` comes after run() completed, from
    // the event loop, so the owner closes its books before anyone waiting on it resumes.
    void cancelBeforeTheAnswerLeavesThePartialFile()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        QNetworkAccessManager network;
        const QString path = dir.path(QStringLiteral("film.mp4"));
        const QByteArray head = server.blob().left(300000);
        QVERIFY(writeFile(path, head));

        DownloadTransfer transfer(&network, Clock::system(), nullptr,
                                  setupFor(server.url(QStringLiteral("ok")), path, head.size(), kFileSize));
        QSignalSpy ended(&transfer, &DownloadTransfer::ended);
        Outcome outcome;
        runAndNote(&transfer, &ended, &outcome);
        transfer.cancel();
        QVERIFY(transfer.isCancelled());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.result.has_value(), 10000);
        QCOMPARE(outcome.result->end, DownloadTransfer::End::Cancelled);
        QCOMPARE(outcome.endedAtCompletion, 0);
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(server.gets().isEmpty());
        QCOMPARE(readWholeFile(path), head);
    }
};

QTEST_GUILESS_MAIN(TestDownloadTransfer)
#include "test_download_transfer.moc"
