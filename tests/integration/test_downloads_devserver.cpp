// The download engine against the dev server over loopback: real files, real Range answers,
// the server's fault switches for drops, stalls and error pages.

#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/download/download_rules.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {
// 3,150,049 bytes: more than the last cut at 2,500,000 in the drop test, so a remainder is left to
// resume, and no whole number of MiB.
constexpr qint64 kSize = 3 * 1024 * 1024 + 4321;

// An unreadable file gives an empty array, which cannot equal a digest of 64 hex digits, so the
// comparison fails.
QByteArray sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// One app's download side. The members are built in declaration order and destroyed in reverse,
// because the database holds a pointer to the preferences and the manager one to the database.
struct Rig
{
    explicit Rig(const TempDir &dir, DownloadManager::Options options = {})
        : db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs)
        , manager(&db, Clock::system(), options)
    {
        // The target folder is set before init() and before a download, so files land under
        // "films" in the test's own directory.
        prefs.setString(QStringLiteral("nivra_download_dir_v1"), dir.path(QStringLiteral("films")));
        await(manager.init());
    }
    // Reads the database on each call, so the QTRY macros see progress. Without a row the map is
    // empty, and status() and path() give empty strings.
    QVariantMap row(const DownloadKey &key) { return db.getDownload(key).value_or(QVariantMap{}); }
    QString status(const DownloadKey &key) { return row(key).value(QStringLiteral("status")).toString(); }
    QString path(const DownloadKey &key) { return row(key).value(QStringLiteral("file_path")).toString(); }

    Preferences prefs;
    DownloadDatabase db;
    DownloadManager manager;
};

devserver::Fault mediaFault(devserver::Fault::Answer answer, int times = -1)
{
    devserver::Fault f;
    f.answer = answer;
    f.times = times;
    return f;
}
} // namespace

// One server and one media file serve the whole class, while each test has its own directory and
// Rig. init() wipes the faults and the request log between tests, so neither carries over.
class TestDownloadsDevServer : public QObject
{
    Q_OBJECT

private:
    // Declared before m_fx, so the server is destroyed before the folder it serves from.
    TempDir m_media;
    QByteArray m_sha;
    std::unique_ptr<DevServerFixture> m_fx;

    // Neither "movie" nor the query shows up in the saved name: completesByteExact expects one
    // made of the id and the quality.
    QString url(const QString &name = QStringLiteral("movie.mp4")) const { return m_fx->mediaUrl(name) + QStringLiteral("?v=1080"); }

private Q_SLOTS:
    void initTestCase()
    {
        // A file of random bytes: any misplaced piece shows in the checksum.
        QFile f(m_media.path(QStringLiteral("movie.mp4")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The buffer may start uninitialised because the loop below writes each byte.
        QByteArray data(kSize, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator gen(42);
        for (qint64 i = 0; i < kSize; ++i)
            data[i] = char(gen.generate() & 0xff);
        f.write(data);
        f.close();
        // Hashed from memory, so the expected value does not depend on reading the file back.
        m_sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        devserver::DevServer::Options o;
        o.mediaDir = m_media.path();
        m_fx = std::make_unique<DevServerFixture>(o);
        QVERIFY(m_fx->isListening());
    }
    void init()
    {
        // Runs before each test function and each data row. A fault left by the previous one would
        // otherwise hit the next download.
        m_fx->server().clearFaults();
        m_fx->server().clearRequestLog();
    }

    void completesByteExact()
    {
        TempDir dir;
        Rig rig(dir);
        const auto key = DownloadKey::title(1);
        // Started says only that the download was accepted; its outcome shows later in the
        // database row, which is polled.
        QCOMPARE(await(rig.manager.startDownload(url(), 1, QString(), QStringLiteral("1080p"), 0, QStringLiteral("رود خاموش"))),
                 StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 20000);
        QCOMPARE(rig.path(key), dir.path(QStringLiteral("films/nivra_1_1080p.mp4")));
        QCOMPARE(sha256(rig.path(key)), m_sha);
        QCOMPARE(rig.row(key).value(QStringLiteral("file_size")).toLongLong(), kSize);
        // The probe and the transfer carried the fixed headers.
        const auto log = m_fx->server().requestLog();
        // Guards the two index accesses below: on failure QVERIFY leaves the function.
        QVERIFY(log.size() >= 2);
        QCOMPARE(log[0].method, QByteArray("HEAD"));
        // A range of one byte, the first, keeps the probe apart from the transfer that follows.
        QCOMPARE(log[0].header("Range"), QByteArray("bytes=0-0"));
        QCOMPARE(log[1].header("Referer"), QByteArray("http://127.0.0.1/"));
        QCOMPARE(log[1].header("Accept-Language"), QByteArray("fa-IR,fa;q=0.9,en;q=0.8"));
        QVERIFY(log[1].header("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0"));
    }

    void dropsAtSeveralOffsetsResumeByteExact()
    {
        TempDir dir;
        Rig rig(dir);
        const auto key = DownloadKey::episode(44);
        // Offsets in the whole file, rising and below kSize, so each round has something new to
        // receive.
        const QList<qint64> cuts{300000, 1000000, 2500000};
        qint64 have = 0;
        for (int i = 0; i < cuts.size(); ++i) {
            // Two requests match: the probe (a head only, which a cut does not touch), then
            // the GET, whose connection drops this many bytes further on.
            auto fault = mediaFault(devserver::Fault::Answer::Truncate, 2);
            // The server counts from the start of its own answer, which begins at `have`. With
            // 299,000 bytes kept, the second round cuts after 701,000 and so ends at offset
            // 1,000,000.
            fault.cutAfterBytes = cuts[i] - have;
            m_fx->server().setFault(QStringLiteral("/media/"), fault);
            // Emptied each round, so that gets.last() below is this round's transfer.
            m_fx->server().clearRequestLog();
            const StartResult r = await(rig.manager.startDownload(url(), key, QString(), QStringLiteral("720p"), 4, QStringLiteral("سریال فصل 1 قسمت 2")));
            QCOMPARE(r, i == 0 ? StartResult::Started : StartResult::Resumed);
            QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("failed"), 20000);
            QCOMPARE(rig.row(key).value(QStringLiteral("error")).toString(), QStringLiteral("خطا در ارتباط با سرور دانلود"));
            // What arrived before the drop is kept (a reply whose reading waited for the disk
            // may lose the tail the server had sent: the next resume asks for it again).
            const qint64 kept = QFileInfo(rig.path(key)).size();
            // The file must have grown and may not reach past the cut; equality is not demanded
            // because the tail can be lost.
            QVERIFY2(kept > have && kept <= cuts[i], qPrintable(QString::number(kept)));
            const auto gets = m_fx->server().requestLog();
            QCOMPARE(gets.last().method, QByteArray("GET"));
            // The first transfer has no Range header at all. Later ones ask from the kept size to
            // the end, for instance "bytes=299000-".
            QCOMPARE(gets.last().header("Range"), have > 0 ? "bytes=" + QByteArray::number(have) + '-' : QByteArray());
            have = kept;
            // The row can say "failed" while the transfer is still winding down; the next round
            // starts only when it has ended.
            QTRY_VERIFY(!rig.manager.isTransferring(key));
        }
        // The last fault has used up its two requests, so this one runs through. Its empty title
        // must not replace the stored one, which is checked below.
        QCOMPARE(await(rig.manager.startDownload(url(), key, QString(), QStringLiteral("720p"), 4, QString())), StartResult::Resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 20000);
        QCOMPARE(sha256(rig.path(key)), m_sha);
        QCOMPARE(rig.row(key).value(QStringLiteral("title")).toString(), QStringLiteral("سریال فصل 1 قسمت 2"));
    }

    void pauseWhileTheServerStallsThenResume()
    {
        TempDir dir;
        Rig rig(dir);
        const auto key = DownloadKey::title(2);
        devserver::Fault stall;
        stall.stall = true;
        m_fx->server().setFault(QStringLiteral("/media/"), stall);
        QCOMPARE(await(rig.manager.startDownload(url(), 2, QString(), QStringLiteral("480p"), 0, QStringLiteral("x"))), StartResult::Started);
        // Waits until the probe has reached the server, so the pause hits a request in flight.
        QTRY_VERIFY(m_fx->server().requestLog().size() >= 1);
        QVERIFY(await(rig.manager.pauseDownload(key)));
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        // Read after the transfer has ended: the broken-off request must not turn "paused" into
        // "failed".
        QCOMPARE(rig.status(key), QStringLiteral("paused"));
        QVERIFY(!QFile::exists(rig.path(key))); // paused in the probe: the file was never opened

        // Lifted before the resume, whose new request would stall as well.
        m_fx->server().clearFaults();
        QVERIFY(await(rig.manager.resumeDownload(key)));
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 20000);
        QCOMPARE(sha256(rig.path(key)), m_sha);
    }

    void failuresEndWithTheirText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("error");
        using A = devserver::Fault::Answer;
        // This row sets no fault: the file is not in the media folder, so the 404 is the server's
        // own.
        QTest::newRow("404") << "missing.mp4" << int(A::Normal) << 0 << false << "فایل روی سرور پیدا نشد (۴۰۴)";
        QTest::newRow("503") << "movie.mp4" << int(A::Normal) << 503 << false << "خطای سرور دانلود (503) — بعداً دوباره امتحان کن";
        QTest::newRow("403") << "movie.mp4" << int(A::Normal) << 403 << false << "سرور دانلود اجازه‌ی دسترسی نداد (403)";
        // The status alone looks like success here, so the failure has to be recognised from the
        // page itself.
        QTest::newRow("html page with 200") << "movie.mp4" << int(A::HtmlError) << 200 << false << downloadrules::gateErrorText();
        QTest::newRow("stall") << "movie.mp4" << int(A::Normal) << 0 << true << "زمان اتصال به سرور دانلود تمام شد — دوباره امتحان کن";
    }
    void failuresEndWithTheirText()
    {
        QFETCH(QString, file);
        QFETCH(int, answer);
        QFETCH(int, status);
        QFETCH(bool, stall);
        QFETCH(QString, error);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer(answer);
        f.httpStatus = status;
        f.stall = stall;
        // A row of defaults must leave the server alone.
        if (answer != int(devserver::Fault::Answer::Normal) || status || stall)
            m_fx->server().setFault(QStringLiteral("/media/"), f);
        TempDir dir;
        DownloadManager::Options o;
        // Short limits let the stall row fail after about half a second instead of using up the 20
        // seconds of the wait below.
        o.receiveTimeoutMs = 500;
        o.probeTimeoutMs = 500;
        Rig rig(dir, o);
        const auto key = DownloadKey::title(3);
        QCOMPARE(await(rig.manager.startDownload(url(file), 3, QString(), QStringLiteral("720p"), 0, QStringLiteral("x"))), StartResult::Started);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("failed"), 20000);
        QCOMPARE(rig.row(key).value(QStringLiteral("error")).toString(), error);
        // The file is looked for only after the transfer has ended, when nothing can still create
        // or remove it.
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        QVERIFY(!QFile::exists(rig.path(key))); // nothing was received: no empty file left
    }

    void restartDuringADownloadLeavesItPaused()
    {
        TempDir dir;
        const auto key = DownloadKey::title(5);
        {
            // Leaving this block destroys the Rig in mid-request, which stands for closing the
            // app.
            Rig rig(dir);
            devserver::Fault stall;
            stall.stall = true;
            m_fx->server().setFault(QStringLiteral("/media/"), stall);
            QCOMPARE(await(rig.manager.startDownload(url(), 5, QString(), QStringLiteral("1080p"), 0, QStringLiteral("x"))), StartResult::Started);
            QTRY_VERIFY(m_fx->server().requestLog().size() >= 1);
            QCOMPARE(rig.status(key), QStringLiteral("downloading"));
            // The process is closed while the download waits for the server.
        }
        // Cleared only after the first Rig is gone, so its download cannot move on before the
        // close.
        m_fx->server().clearFaults();
        // The same directory means the same database. The row still said "downloading", and by the
        // end of init() it must say "paused".
        Rig rig(dir);
        QCOMPARE(rig.status(key), QStringLiteral("paused"));
        // The stalled server had sent nothing, so Resumed follows from the existing row and not
        // from a partial file.
        QCOMPARE(await(rig.manager.startDownload(url(), 5, QString(), QStringLiteral("1080p"), 0, QStringLiteral("x"))), StartResult::Resumed);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 20000);
        QCOMPARE(sha256(rig.path(key)), m_sha);
    }
};

// Creates a QCoreApplication: timers, sockets and files need an event loop but no display.
QTEST_GUILESS_MAIN(TestDownloadsDevServer)
#include "test_downloads_devserver.moc"
