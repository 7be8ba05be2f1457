/*
 * Runs the download engine end to end against a local scripted server, with the database and the
 * files in a temporary folder. The server's modes and hold points decide how each transfer
 * behaves: it can stall, drop, ignore a range or stop at an exact byte. The tests then compare the
 * database row, the file on disk and the requests the server saw. Transfers run asynchronously, so
 * after awaiting a call the tests poll for the final status, and they wait for isTransferring() to
 * turn false before relying on the transfer having ended.
 */
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/download/download_rules.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "scripted_file_server.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {
// 1,572,864 bytes. The hold points used below must stay under this, or the transfer would finish
// before the test can act on it.
constexpr qint64 kFileSize = 1536 * 1024; // above the smallest valid file

// Gives an empty array when the file can't be opened, so a missing file shows up as a failed
// comparison with the server's blob.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One app's worth of downloads: preferences, database and engine over a temporary folder.
struct Rig
{
    // The folder preference is written before init() and before any start, so every file of a Rig
    // lands in "films". Building a second Rig on the same TempDir acts as a restart of the app.
    explicit Rig(const TempDir &dir, Clock *clock = Clock::system(), DownloadManager::Options options = {})
        : db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs)
        , manager(&db, clock, options)
    {
        prefs.setString(QStringLiteral("nivra_download_dir_v1"), dir.path(QStringLiteral("films")));
        await(manager.init());
    }
    // A missing row becomes an empty map, which lets the three helpers below return an empty
    // string. Polling them is therefore fine even before a row exists or after it was deleted.
    QVariantMap row(const DownloadKey &key) { return db.getDownload(key).value_or(QVariantMap{}); }
    QString status(const DownloadKey &key) { return row(key).value(QStringLiteral("status")).toString(); }
    QString error(const DownloadKey &key) { return row(key).value(QStringLiteral("error")).toString(); }
    QString path(const DownloadKey &key) { return row(key).value(QStringLiteral("file_path")).toString(); }

    // The order of these members matters. The database takes the address of prefs and the manager
    // that of db, so each is built after what it points to and destroyed before it.
    Preferences prefs;
    DownloadDatabase db;
    DownloadManager manager;
};

// Episodes get series id 9 and titles 0, which the tests look for in the row. Awaiting the result
// means that the row can be read as soon as this returns.
StartResult start(Rig &rig, const QString &url, const DownloadKey &key, const QString &quality = QStringLiteral("720p"))
{
    return await(rig.manager.startDownload(url, key, QStringLiteral("http://img/p.jpg"), quality,
                                           key.kind == DownloadKind::Episode ? 9 : 0, QStringLiteral("عنوان")));
}
} // namespace

class TestDownloadEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadCompletesByteExact()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        Rig rig(dir);
        QSignalSpy changed(&rig.manager, &DownloadManager::changed);
        const auto key = DownloadKey::title(12);
        // The odd inputs test the file name. The extension comes from the URL's path, so it is
        // .mkv and not the ".b" that ends the query, and in "4K: HDR" the colon and the space
        // together become one underscore: nivra_12_4K_HDR.mkv.
        QCOMPARE(start(rig, server.url(QStringLiteral("ok"), QStringLiteral("film.mkv?sig=a.b")), key, QStringLiteral("4K: HDR")),
                 StartResult::Started);
        QCOMPARE(rig.status(key), QStringLiteral("downloading"));
        // The QTRY macros evaluate the expression again and again while running the event loop,
        // which the transfer needs to make progress. A plain QCOMPARE would see "downloading"
        // here.
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        const QVariantMap r = rig.row(key);
        QCOMPARE(r.value(QStringLiteral("file_path")).toString(), dir.path(QStringLiteral("films/nivra_12_4K_HDR.mkv")));
        QCOMPARE(readFile(r.value(QStringLiteral("file_path")).toString()), server.blob());
        QCOMPARE(r.value(QStringLiteral("file_size")).toLongLong(), kFileSize);
        QCOMPARE(r.value(QStringLiteral("downloaded_bytes")).toLongLong(), kFileSize);
        QCOMPARE(r.value(QStringLiteral("progress")).toDouble(), 1.0);
        QVERIFY(r.value(QStringLiteral("completed_at")).toLongLong() > 0);
        QCOMPARE(r.value(QStringLiteral("series_id")).toLongLong(), 0);
        // The signal may be delivered after the row has changed, so it is waited for rather than
        // checked at once.
        QTRY_VERIFY(!changed.isEmpty());
        QVERIFY(!rig.manager.isTransferring(key));
        // The probe comes first with the fixed headers, then one plain GET.
        const auto reqs = server.requests();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[0].method, QByteArray("HEAD"));
        QCOMPARE(reqs[0].range, QByteArray("bytes=0-0"));
        QCOMPARE(reqs[1].range, QByteArray());

        // Starting it again, or pausing it, changes nothing.
        QCOMPARE(start(rig, server.url(QStringLiteral("ok")), key), StartResult::AlreadyDownloaded);
        QVERIFY(!await(rig.manager.pauseDownload(key)));
        QCOMPARE(rig.status(key), QStringLiteral("completed"));
        // Still the two requests from before: a finished download is recognised from its row,
        // without even a probe.
        QCOMPARE(server.requests().size(), 2);
    }

    // An id is unique only within its kind. Two rows, two transfers and two files must exist for
    // id 5, told apart on disk by the "ep" in nivra_ep5_720p.mp4.
    void titleAndEpisodeWithOneIdDownloadSideBySide()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        Rig rig(dir);
        QCOMPARE(start(rig, server.url(QStringLiteral("ok")), DownloadKey::title(5)), StartResult::Started);
        QCOMPARE(start(rig, server.url(QStringLiteral("ok")), DownloadKey::episode(5)), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(DownloadKey::title(5)), QStringLiteral("completed"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(DownloadKey::episode(5)), QStringLiteral("completed"), 10000);
        QCOMPARE(rig.path(DownloadKey::title(5)), dir.path(QStringLiteral("films/nivra_5_720p.mp4")));
        QCOMPARE(rig.path(DownloadKey::episode(5)), dir.path(QStringLiteral("films/nivra_ep5_720p.mp4")));
        QCOMPARE(rig.row(DownloadKey::episode(5)).value(QStringLiteral("series_id")).toLongLong(), 9);
        QCOMPARE(readFile(rig.path(DownloadKey::episode(5))), server.blob());
        QCOMPARE(readFile(rig.path(DownloadKey::title(5))), server.blob());
    }

    void refusedStarts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("id");
        QTest::newRow("file url") << "file:///etc/passwd" << qint64(3);
        QTest::newRow("relative") << "/media/a.mp4" << qint64(3);
        QTest::newRow("empty") << "" << qint64(3);
        // The two id cases use a well-formed http address, so only the id can be the reason for
        // refusal. The three before them have a valid id and a bad address.
        QTest::newRow("id 0") << "http://127.0.0.1:1/a.mp4" << qint64(0);
        QTest::newRow("negative id") << "http://127.0.0.1:1/a.mp4" << qint64(-4);
    }
    void refusedStarts()
    {
        QFETCH(QString, url);
        QFETCH(qint64, id);
        TempDir dir;
        Rig rig(dir);
        QCOMPARE(await(rig.manager.startDownload(url, id, {}, QStringLiteral("720p"), 0, QStringLiteral("x"))), StartResult::Refused);
        // A refusal happens before anything is stored, so it leaves no failed row to clean up.
        QVERIFY(rig.db.getAllDownloads().isEmpty());
    }

    void pauseAndResumeAppendRange()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        // The server stops sending after exactly this many bytes until it is released. That pins
        // the partial file to a known size, so the range asked for later can be compared exactly.
        server.setHoldPoints({300000});
        Rig rig(dir);
        const auto key = DownloadKey::episode(77);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
        // The second start finds the transfer running and reports it, rather than opening a second
        // writer on the same file.
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::AlreadyRunning);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(300000), 10000);

        QSignalSpy changed(&rig.manager, &DownloadManager::changed);
        QVERIFY(await(rig.manager.pauseDownload(key)));
        QCOMPARE(rig.status(key), QStringLiteral("paused"));
        QVERIFY(changed.wait());
        // The pause is in the row as soon as the call resolves, but the transfer winds down
        // separately. The status is read again after it has ended, because a late write from it
        // could otherwise replace "paused".
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        QCOMPARE(rig.status(key), QStringLiteral("paused")); // the ended transfer wrote nothing over it
        QCOMPARE(QFileInfo(rig.path(key)).size(), qint64(300000));
        QVERIFY(!await(rig.manager.pauseDownload(key))); // already paused

        // Resume with a fresh link: the stored one stays, the transfer asks for the rest.
        server.clearRequests();
        QCOMPARE(start(rig, server.url(QStringLiteral("ok")), key), StartResult::Resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        // gets() is used because the resume also sends a probe; only the requests for content
        // matter here.
        QCOMPARE(server.gets().size(), 1);
        QCOMPARE(server.gets()[0].range, QByteArray("bytes=300000-"));
        QCOMPARE(readFile(rig.path(key)), server.blob());
        // The row still holds the "hold" link although the transfer used "ok": a link passed on
        // resume serves that one transfer.
        QCOMPARE(rig.row(key).value(QStringLiteral("download_url")).toString(), server.url(QStringLiteral("hold")));
    }

    void resumeChecksWhatTheServerSends_data()
    {
        QTest::addColumn<QString>("mode");
        // One entry for each GET, in order; an empty entry means a request without a Range header.
        // For example {"bytes=200000-", ""} says that the resume was tried, its answer rejected
        // and the whole file requested again.
        QTest::addColumn<QList<QByteArray>>("ranges"); // of the GETs after the resume
        // A 200 carries the whole file, so this single answer can be used as it is by writing from
        // offset 0. The 206 answers below can't be used, which costs a second request.
        QTest::newRow("200 to a range: written from the start")
                << "ignorerange" << QList<QByteArray>{"bytes=200000-"};
        QTest::newRow("206 at a wrong offset: discarded, asked again from 0")
                << "wrongoffset" << QList<QByteArray>{"bytes=200000-", ""};
        QTest::newRow("206 of another total: discarded, asked again from 0")
                << "wrongtotal" << QList<QByteArray>{"bytes=200000-", ""};
        // Here and in the next case the probe gives no assurance that ranges work, so the partial
        // file is given up and the first GET already asks for everything.
        QTest::newRow("no range support: starts over without asking")
                << "norange" << QList<QByteArray>{""};
        QTest::newRow("failed probe: starts over without asking")
                << "nohead" << QList<QByteArray>{""};
    }
    void resumeChecksWhatTheServerSends()
    {
        QFETCH(QString, mode);
        QFETCH(QList<QByteArray>, ranges);
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        server.setHoldPoints({200000});
        Rig rig(dir);
        const auto key = DownloadKey::title(31);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(200000), 10000);
        QVERIFY(await(rig.manager.pauseDownload(key)));
        // The old transfer must be over before the resume, so that the file has one writer and its
        // size is final at 200000.
        QTRY_VERIFY(!rig.manager.isTransferring(key));

        server.clearRequests();
        QVERIFY(await(rig.manager.resumeDownload(key, server.url(mode))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        QList<QByteArray> seen;
        for (const auto &g : server.gets())
            seen << g.range;
        // Comparing the whole list catches an extra or missing request as well as a wrong range.
        QCOMPARE(seen, ranges);
        // Decides whether the partial bytes were handled properly. Appending a full answer after
        // the first 200000 bytes would still complete a download, but not one equal to the blob.
        QCOMPARE(readFile(rig.path(key)), server.blob());
    }

    void failuresEndInTheirState_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // Tells the two groups apart: an answer that was never the video leaves no file, while an
        // interrupted transfer keeps its bytes for a resume.
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("404") << "notfound" << "film.mp4" << "فایل روی سرور پیدا نشد (۴۰۴)" << false;
        QTest::newRow("html page") << "html" << "film.mp4" << downloadrules::gateErrorText() << false;
        // A link to a web page passes the guard; what arrives is too small to be a video.
        QTest::newRow("html page asked for by name") << "html" << "page.html" << downloadrules::smallFileErrorText() << false;
        QTest::newRow("small file") << "small" << "film.mp4" << downloadrules::smallFileErrorText() << false;
        QTest::newRow("dropped connection") << "drop" << "film.mp4" << "خطا در ارتباط با سرور دانلود" << true;
        QTest::newRow("stall") << "stall" << "film.mp4" << "زمان اتصال به سرور دانلود تمام شد — دوباره امتحان کن" << true;
    }
    void failuresEndInTheirState()
    {
        QFETCH(QString, mode);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(bool, fileKept);
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        DownloadManager::Options options;
        // Short enough for the "stall" case to time out well within the ten seconds the test waits
        // for the failed status.
        options.receiveTimeoutMs = 400;
        Rig rig(dir, Clock::system(), options);
        QSignalSpy changed(&rig.manager, &DownloadManager::changed);
        const auto key = DownloadKey::title(8);
        QCOMPARE(start(rig, server.url(mode, name), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("failed"), 10000);
        QCOMPARE(rig.error(key), error);
        QTRY_VERIFY(!changed.isEmpty());
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        const QString path = rig.path(key);
        QCOMPARE(QFile::exists(path), fileKept);
        if (fileKept) {
            // What arrived is kept, the failed row shows it, and a resume takes it from there.
            const qint64 kept = QFileInfo(path).size();
            // Both bounds matter for the resume below: with 0 bytes no range would be requested,
            // and with all of them nothing would be left to fetch.
            QVERIFY(kept > 0 && kept < kFileSize);
            QCOMPARE(rig.row(key).value(QStringLiteral("downloaded_bytes")).toLongLong(), kept);
            server.clearRequests();
            QCOMPARE(start(rig, server.url(QStringLiteral("ok")), key), StartResult::Resumed);
            QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
            // The range starts at the size of the file on disk. If 500000 bytes had been kept, the
            // request would have to read "bytes=500000-".
            QCOMPARE(server.gets().value(0).range, "bytes=" + QByteArray::number(kept) + '-');
            QCOMPARE(readFile(path), server.blob());
            // The old reason must be cleared, or a completed download would still show an error.
            QCOMPARE(rig.error(key), QString());
        }
    }

    // Failures a server causes before any byte is written: the row fails with its reason and
    // no file, and starting it again downloads the whole file. The receive wait is far longer
    // than the test, so only the wait for the answer's head can end a silent server.
    void serverFailuresBeforeTheFirstByteStayResumable_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("connection taken, never answered")
                << "silent" << downloadrules::persianHttpError(downloadrules::FailureKind::Timeout, 0);
        QTest::newRow("answer announces less than the probe found")
                << "shortget" << downloadrules::announcedShortErrorText();
    }
    void serverFailuresBeforeTheFirstByteStayResumable()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        DownloadManager::Options options;
        options.connectTimeoutMs = 300;
        // Ten minutes, against a test that waits ten seconds for the failure.
        options.receiveTimeoutMs = 600 * 1000;
        Rig rig(dir, Clock::system(), options);
        const auto key = DownloadKey::title(18);
        QCOMPARE(start(rig, server.url(mode), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("failed"), 10000);
        QCOMPARE(rig.error(key), error);
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        QVERIFY(!QFile::exists(rig.path(key)));

        server.clearRequests();
        // A failed row counts as resumable even though it has no file. With nothing on disk the
        // request carries no Range, which is the empty value checked below.
        QCOMPARE(start(rig, server.url(QStringLiteral("ok")), key), StartResult::Resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        QCOMPARE(server.gets().value(0).range, QByteArray());
        QCOMPARE(readFile(rig.path(key)), server.blob());
        QCOMPARE(rig.error(key), QString());
    }

    // A database that takes no writes (a read-only file or folder) still shows no download
    // as running after a restart: the engine's view of the rows has them paused.
    void readOnlyDatabaseShowsInterruptedRowsPaused()
    {
        // Built by hand instead of with a Rig, because the rows must be in place and the
        // connection closed to writes before init() runs.
        TempDir dir;
        Preferences prefs;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs);
        const auto running = DownloadKey::episode(40);
        const auto done = DownloadKey::title(41);
        // Unlike a row from a real start, this sets a speed and a time left on both rows. The
        // values are not zero, so it can be seen which row has them reset.
        const auto rowFor = [](const DownloadKey &key, const QString &status) {
            return QVariantMap{{QStringLiteral("movie_id"), key.id}, {QStringLiteral("kind"), key.kindText()},
                               {QStringLiteral("title"), QStringLiteral("عنوان")}, {QStringLiteral("status"), status},
                               {QStringLiteral("speed_bps"), 5000}, {QStringLiteral("eta_seconds"), 30},
                               {QStringLiteral("created_at"), key.id}};
        };
        db.insertDownload(rowFor(running, QStringLiteral("downloading")));
        db.insertDownload(rowFor(done, QStringLiteral("completed")));
        // SQLite refuses every write on this connection, as it does for a file it cannot write.
        QSqlQuery q(db.db());
        // The setting belongs to this one connection and lasts as long as it does, so the manager
        // is bound by it through the shared db.
        QVERIFY(q.exec(QStringLiteral("PRAGMA query_only = ON")));

        DownloadManager manager(&db, Clock::system());
        await(manager.init());
        // The stored row still says "downloading" after init(), which shows that the paused state
        // seen below comes from the manager and not from the table.
        QCOMPARE(db.getDownload(running)->value(QStringLiteral("status")).toString(), QStringLiteral("downloading"));

        QHash<DownloadKey, QVariantMap> shown;
        for (const QVariant &v : await(manager.getDownloads()))
            shown.insert(DownloadKey::fromRow(v.toMap()), v.toMap());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[running].value(QStringLiteral("status")).toString(), QStringLiteral("paused"));
        QCOMPARE(shown[running].value(QStringLiteral("speed_bps")).toLongLong(), 0);
        QCOMPARE(shown[running].value(QStringLiteral("eta_seconds")).toLongLong(), 0);
        QCOMPARE(shown[running].value(QStringLiteral("title")).toString(), QStringLiteral("عنوان"));
        QCOMPARE(shown[done].value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
        // Only the interrupted row is altered in the view; a completed one passes through with its
        // stored values, even a leftover speed.
        QCOMPARE(shown[done].value(QStringLiteral("speed_bps")).toLongLong(), 5000);
        // A paused row is not paused again.
        QVERIFY(!await(manager.pauseDownload(running)));
    }

    // Without a length from the server the total is unknown while the transfer runs, so file_size
    // has to be set from what arrived once it ends.
    void unknownSizeIsSetOnCompletion()
    {
        TempDir dir;
        // This clock is never advanced, so no progress tick comes due and the size must come from
        // the completion step.
        FakeClock clock;
        ScriptedFileServer server(kFileSize);
        Rig rig(dir, &clock);
        const auto key = DownloadKey::title(9);
        QCOMPARE(start(rig, server.url(QStringLiteral("nolength")), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        QCOMPARE(rig.row(key).value(QStringLiteral("file_size")).toLongLong(), kFileSize);
        QCOMPARE(readFile(rig.path(key)), server.blob());
    }

    void progressTicksFollowTheClock()
    {
        TempDir dir;
        FakeClock clock;
        ScriptedFileServer server(kFileSize);
        // Two stops at 256 KiB and 512 KiB; each release() lets the server run on to the next one,
        // or to the end after the last.
        server.setHoldPoints({262144, 524288});
        Rig rig(dir, &clock);
        const auto key = DownloadKey::title(14);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(262144), 10000);
        // No time has passed on the clock: no tick yet.
        QCOMPARE(rig.row(key).value(QStringLiteral("downloaded_bytes")).toLongLong(), 0);

        // Time moves while the server is holding, so the next data to arrive is the first to find
        // a tick due, with exactly 500 ms elapsed.
        clock.advance(500);
        // Attached only now, so that the count below covers what happens after the release and not
        // the signals of the start.
        QSignalSpy changed(&rig.manager, &DownloadManager::changed);
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(524288), 10000);
        QTRY_VERIFY(!changed.isEmpty());
        const QVariantMap r = rig.row(key);
        const qint64 received = r.value(QStringLiteral("downloaded_bytes")).toLongLong();
        // The tick is written when the first piece after the release is handled. It therefore lies
        // past the first stop, but how far past depends on the size of that piece.
        QVERIFY(received > 262144 && received <= 524288);
        QCOMPARE(r.value(QStringLiteral("file_size")).toLongLong(), kFileSize);
        // All bytes so far count, since no tick came before this one. With 327680 received the
        // speed is 327680 * 1000 / 500 = 655360 bytes per second. The remaining 1245184 bytes then
        // take 1.9 seconds, rounded to 2, and progress is about 0.208.
        const qint64 speed = received * 1000 / 500;
        QCOMPARE(r.value(QStringLiteral("speed_bps")).toLongLong(), speed);
        QCOMPARE(r.value(QStringLiteral("eta_seconds")).toLongLong(), qint64(std::llround(double(kFileSize - received) / double(speed))));
        QCOMPARE(r.value(QStringLiteral("progress")).toDouble(), double(received) / double(kFileSize));
        // Everything that arrived within the same 250 ms writes no further tick. All of it has
        // been read by now (it is on disk); a tick's signal would be queued before this point.
        QVERIFY(runQueuedCalls());
        // One signal for one tick, and the row below still has that tick's byte count, although
        // the file has since grown to the second stop.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.row(key).value(QStringLiteral("downloaded_bytes")).toLongLong(), received);

        clock.advance(250);
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        // Speed and time left describe a running transfer, so completion sets both back to 0.
        QCOMPARE(rig.row(key).value(QStringLiteral("speed_bps")).toLongLong(), 0);
        QCOMPARE(rig.row(key).value(QStringLiteral("eta_seconds")).toLongLong(), 0);
        QCOMPARE(readFile(rig.path(key)), server.blob());
    }

    void cancelRemovesFileAndRow()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        server.setHoldPoints({100000});
        Rig rig(dir);
        const auto key = DownloadKey::title(3);
        // Same id, other kind: a cancel that looked at the id alone would take this download down
        // too.
        const auto other = DownloadKey::episode(3);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), other), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(100000), 10000);
        // Read before the cancel, because the row is gone afterwards and path() would return an
        // empty string.
        const QString path = rig.path(key);
        QSignalSpy changed(&rig.manager, &DownloadManager::changed);
        await(rig.manager.cancelDownload(key));
        // Deleted once the transfer had closed the file: no fixed delay, nothing left over.
        QVERIFY(!rig.manager.isTransferring(key));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!rig.db.getDownload(key));
        QVERIFY(changed.wait());
        // The episode with the same id goes on.
        QCOMPARE(rig.status(other), QStringLiteral("downloading"));
        server.release();
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(other), QStringLiteral("completed"), 10000);
        // The file must also stay away later, once the other transfer has written to the same
        // folder and finished.
        QVERIFY(!QFile::exists(path));

        // Cancelling works on a finished download as well and removes its file along with the row,
        // which leaves the folder empty.
        await(rig.manager.cancelDownload(other));
        QVERIFY(rig.db.getAllDownloads().isEmpty());
        QVERIFY(QDir(dir.path(QStringLiteral("films"))).isEmpty());
    }

    void restartLeavesRowsPausedAndResumable()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        server.setHoldPoints({400000});
        const auto key = DownloadKey::title(21);
        QString path;
        {
            // Held by pointer in its own scope so that the whole Rig, with its manager and
            // database, is destroyed while the transfer is still held. The server and the folder
            // live outside and carry over to the second Rig.
            auto rig = std::make_unique<Rig>(dir);
            QCOMPARE(start(*rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
            path = rig->path(key);
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(400000), 10000);
            // The process ends here with the download running.
        }
        // Its init() finds a row still marked as running with no transfer behind it and turns it
        // to paused, so the user can resume it.
        Rig rig(dir);
        QCOMPARE(rig.status(key), QStringLiteral("paused"));
        QVERIFY(!rig.manager.isTransferring(key));
        server.clearRequests();
        QVERIFY(await(rig.manager.resumeDownload(key, server.url(QStringLiteral("ok")))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 10000);
        // The offset comes from the file the first Rig left behind, so the 400000 bytes already
        // fetched are not requested again.
        QCOMPARE(server.gets().value(0).range, QByteArray("bytes=400000-"));
        QCOMPARE(readFile(path), server.blob());
    }

    void unusableFolderFailsWithAReason()
    {
        TempDir dir;
        ScriptedFileServer server(kFileSize);
        server.setHoldPoints({100000});
        Rig rig(dir);
        const auto key = DownloadKey::title(4);
        QCOMPARE(start(rig, server.url(QStringLiteral("hold")), key), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(rig.path(key)).size(), qint64(100000), 10000);
        QVERIFY(await(rig.manager.pauseDownload(key)));
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        // The folder vanishes (a removed drive): the resume fails with a reason, no new folder.
        QVERIFY(QDir(dir.path(QStringLiteral("films"))).removeRecursively());
        // True means only that the resume was accepted. The missing folder is found afterwards, so
        // the failure arrives through the row's status and error.
        QVERIFY(await(rig.manager.resumeDownload(key)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("failed"), 10000);
        // Compares just the opening words, so the text may go on after them.
        QVERIFY(rig.error(key).startsWith(QStringLiteral("پوشه‌ی دانلود در دسترس نیست")));
        // Creating the folder anew would hide the loss: on a removed drive, the download would
        // start over in a place the user didn't choose.
        QVERIFY(!QDir(dir.path(QStringLiteral("films"))).exists());
    }
};

// Supplies a main() with a QCoreApplication and no GUI, which gives the timers and sockets their
// event loop. The moc file is included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDownloadEngine)
#include "test_download_engine.moc"
