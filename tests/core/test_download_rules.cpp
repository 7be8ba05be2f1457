/*
 * Checks the download rules as plain calls on values: quality labels, file names, extensions,
 * folder paths, links, request headers, resume answers, progress numbers and status texts. No
 * request is sent, so a failure here points at a rule and not at the transfer. The larger tables
 * live in data slots, one named row per case, and the paired slot fetches a row, makes one call
 * and compares. The tests share no state and can run alone or in any order.
 */
#include "data/download/download_manager.h"
#include "data/download/download_rules.h"
#include "test_support.h"

#include <QTest>

using namespace downloadrules;

// Qt Test finds the tests by name: a slot X is run once per row that X_data adds. Rename both
// halves together, or QFETCH finds no data. A value streamed into a row must have exactly its
// column's type, which is why numbers are wrapped in qint64; a plain string literal is stored as a
// QString.
class TestDownloadRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Separators, spaces, dots and reserved characters become an underscore, a run of them becomes
    // one, and none is left at either end: "4K: HDR" has a colon and a space in a row and gives
    // "4K_HDR", while "../../x" keeps just "x". Letters and digits outside Latin stay. A label
    // with nothing usable in it gives an empty string, not a substitute.
    void safeQuality_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "1080p" << "1080p";
        QTest::newRow("parent folders") << "../../x" << "x";
        QTest::newRow("windows parent folders") << "..\\..\\y" << "y";
        QTest::newRow("slash") << "1080p/x265" << "1080p_x265";
        QTest::newRow("colon and space") << "4K: HDR" << "4K_HDR";
        QTest::newRow("persian") << "کیفیت بالا ۷۲۰" << "کیفیت_بالا_۷۲۰";
        QTest::newRow("bidi override") << QStringLiteral("720\u202Egpj.exe") << "720_gpj_exe";
        QTest::newRow("reserved characters") << "a<b>c|d?e*f\"g" << "a_b_c_d_e_f_g";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only dots") << "..." << "";
        QTest::newRow("long") << QString(60, u'a') << QString(kMaxQualityLength, u'a');
        // The gap turns into the 40th character, so a cut there must not leave an underscore at
        // the end. Unlike the row above, this one does not follow kMaxQualityLength: with a limit
        // of 43 or more the whole label would fit and the expected text would have to change.
        QTest::newRow("cut at a gap") << (QString(39, u'a') + QStringLiteral(" bbb")) << QString(39, u'a');
    }
    void safeQuality()
    {
        QFETCH(QString, quality);
        QFETCH(QString, expected);
        // The namespace is needed: inside this class the plain name finds the slot, which takes no
        // arguments and hides the function.
        QCOMPARE(downloadrules::safeQuality(quality), expected);
    }

    // The extension comes from the last non-empty part of the path, is lowered, and counts when it
    // is a known media type; otherwise the answer is ".mp4". The query and fragment must not take
    // part: "film.mkv?token=a.b.exe" is ".mkv", and "film.bat?x=.mp4" gets ".mp4" as the fallback.
    // To test that a type is recognised, add a row with another extension than ".mp4", since that
    // result looks the same either way.
    void extension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mp4") << "https://cdn.example/m/film.mp4" << ".mp4";
        QTest::newRow("mkv with query") << "https://cdn.example/m/film.mkv?token=a.b.exe&x=1" << ".mkv";
        QTest::newRow("fragment") << "https://cdn.example/m/film.webm#t=1.2" << ".webm";
        QTest::newRow("no dot") << "https://cdn.example/m/film" << ".mp4";
        QTest::newRow("leading dot") << "https://cdn.example/m/.hidden" << ".mp4";
        QTest::newRow("trailing slash") << "https://cdn.example/m/film.avi/" << ".avi";
        QTest::newRow("file only in query") << "https://cdn.example/dl?file=x.mkv" << ".mp4";
        QTest::newRow("double extension: the last one counts") << "https://cdn.example/a/b.part.mkv" << ".mkv";
        QTest::newRow("archive") << "https://cdn.example/a/b.tar.gz" << ".mp4";
        QTest::newRow("program") << "https://cdn.example/a/film.exe" << ".mp4";
        QTest::newRow("program behind a media name") << "https://cdn.example/a/film.mkv.exe" << ".mp4";
        QTest::newRow("script") << "https://cdn.example/a/film.bat?x=.mp4" << ".mp4";
        QTest::newRow("web page") << "https://cdn.example/a/film.html" << ".mp4";
        QTest::newRow("upper case is lowered") << "https://cdn.example/a/FILM.MKV" << ".mkv";
        QTest::newRow("mixed case") << "https://cdn.example/a/film.WebM" << ".webm";
        QTest::newRow("transport stream") << "https://cdn.example/a/ep.ts" << ".ts";
        QTest::newRow("audio") << "https://cdn.example/a/track.opus" << ".opus";
        QTest::newRow("trailing dot") << "https://cdn.example/a/film." << ".mp4";
        QTest::newRow("too long") << "https://cdn.example/a/file.verylongext" << ".mp4";
        QTest::newRow("encoded query mark") << "https://cdn.example/a/f.mp4%3Fq=1" << ".mp4";
        // An encoded slash must not count as a separator that ends the name at "x.mkv", so the
        // fallback is expected here and not ".mkv".
        QTest::newRow("encoded separators") << "https://cdn.example/a/x.mkv%2F..%2F..%2Fevil" << ".mp4";
        QTest::newRow("backslash") << "https://cdn.example/a\\b.mov" << ".mov";
        QTest::newRow("no path") << "https://cdn.example" << ".mp4";
    }
    void extension()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(extensionFromUrl(QUrl(url)), expected);
    }

    // A title and an episode can carry the same number. The "ep" before the id keeps their files
    // apart when quality and link are equal, as with the two 12s here.
    void fileNamesAreKeyedByKind()
    {
        const QUrl url(QStringLiteral("https://cdn.example/m/film.mkv?sig=1"));
        QCOMPARE(fileNameFor(DownloadKey::title(12), QStringLiteral("4K: HDR"), url), QStringLiteral("nivra_12_4K_HDR.mkv"));
        QCOMPARE(fileNameFor(DownloadKey::episode(12), QStringLiteral("4K: HDR"), url), QStringLiteral("nivra_ep12_4K_HDR.mkv"));
        QCOMPARE(fileNameFor(DownloadKey::title(7), QStringLiteral("../../x"), QUrl(QStringLiteral("https://h/v"))),
                 QStringLiteral("nivra_7_x.mp4"));
    }

    // The name has to be a single path component. "a/b.mp4" would still lie below the folder and
    // is refused all the same, and the backslash is refused on systems where it is an ordinary
    // character too. A bad name gives no path at all, not a repaired one.
    void pathInsideFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "nivra_1_720p.mp4" << true;
        QTest::newRow("parent") << "../nivra_1.mp4" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("sub folder") << "a/b.mp4" << false;
        QTest::newRow("backslash") << "a\\b.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void pathInsideFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, inside);
        nivra::test::TempDir dir;
        const auto path = downloadrules::pathInsideFolder(dir.path(QStringLiteral("dl")), name);
        QCOMPARE(bool(path), inside);
        // A refused name leaves the result empty, so it may be read only after this check.
        if (path)
            QCOMPARE(*path, dir.path(QStringLiteral("dl/")) + name);
    }

    void downloadableUrls()
    {
        QVERIFY(isDownloadableUrl(QUrl(QStringLiteral("https://cdn.example/a.mp4"))));
        // QUrl lowers the scheme while parsing, so links in capitals pass as well.
        QVERIFY(isDownloadableUrl(QUrl(QStringLiteral("HTTP://cdn.example/a.mp4"))));
        QVERIFY(!isDownloadableUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!isDownloadableUrl(QUrl(QStringLiteral("qrc:/Nivra/NivraApp.qml"))));
        QVERIFY(!isDownloadableUrl(QUrl(QStringLiteral("/relative/a.mp4"))));
        QVERIFY(!isDownloadableUrl(QUrl()));
    }

    // The order of the headers is part of the check, since they are read by index. The size is
    // compared first because a failed QCOMPARE leaves the slot, which keeps the reads below in
    // range.
    void requestHeaders()
    {
        const auto h = DownloadManager::requestHeaders(QUrl(QStringLiteral("http://127.0.0.1:8787/media/a.mp4?t=1")), "bytes=10-");
        QCOMPARE(h.size(), 5);
        QCOMPARE(h[0].first, QByteArray("user-agent"));
        QCOMPARE(h[1], qMakePair(QByteArray("accept"), QByteArray("*/*")));
        QCOMPARE(h[2], qMakePair(QByteArray("accept-language"), QByteArray("fa-IR,fa;q=0.9,en;q=0.8")));
        QCOMPARE(h[3], qMakePair(QByteArray("referer"), QByteArray("http://127.0.0.1/"))); // no port, no path
        QCOMPARE(h[4], qMakePair(QByteArray("range"), QByteArray("bytes=10-")));
        // This text parses without a host and no range is passed, so the referer and range headers
        // both drop out: 5 - 2 = 3.
        QCOMPARE(DownloadManager::requestHeaders(QUrl(QStringLiteral("not a url"))).size(), 3);
    }

    void logLinesCarryNoSecrets()
    {
        // A signed link's token sits in the query; credentials may sit before the host.
        QCOMPARE(loggableUrl(QUrl(QStringLiteral("https://user:pw@cdn.example/v/a.mp4?token=s3cret&e=1#t=5"))),
                 QStringLiteral("https://cdn.example/v/a.mp4"));
    }

    // With 500 bytes on disk (0 to 499) the next one needed is number 500, so a 206 is appended
    // only if it starts exactly there and its total does not contradict the known one. A known
    // total of 0 or a "*" in the answer means there is nothing to compare. A 200 carries the file
    // from its beginning, hence StartOver. A 206 that starts at 0 is still discarded.
    void resumeAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("expectedTotal");
        QTest::addColumn<int>("verdict");
        const int append = int(ResumeVerdict::Append), over = int(ResumeVerdict::StartOver), discard = int(ResumeVerdict::Discard);
        QTest::newRow("fits") << 206 << QByteArray("bytes 500-999/1000") << qint64(500) << qint64(1000) << append;
        QTest::newRow("total unknown before") << 206 << QByteArray("bytes 500-999/1000") << qint64(500) << qint64(0) << append;
        QTest::newRow("total star") << 206 << QByteArray("bytes 500-999/*") << qint64(500) << qint64(1000) << append;
        QTest::newRow("range ignored") << 200 << QByteArray() << qint64(500) << qint64(1000) << over;
        QTest::newRow("wrong start") << 206 << QByteArray("bytes 600-999/1000") << qint64(500) << qint64(1000) << discard;
        QTest::newRow("start too early") << 206 << QByteArray("bytes 0-999/1000") << qint64(500) << qint64(1000) << discard;
        QTest::newRow("other total") << 206 << QByteArray("bytes 500-1004/1005") << qint64(500) << qint64(1000) << discard;
        QTest::newRow("no content-range") << 206 << QByteArray() << qint64(500) << qint64(1000) << discard;
        QTest::newRow("garbled") << 206 << QByteArray("bytes five-ten/1000") << qint64(500) << qint64(1000) << discard;
    }
    void resumeAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, offset);
        QFETCH(qint64, expectedTotal);
        QFETCH(int, verdict);
        QCOMPARE(int(judgeResumeAnswer(status, contentRange, offset, expectedTotal)), verdict);
    }

    // Speed is the new bytes times 1000 over the elapsed milliseconds, cut to a whole number; the
    // time left is the remaining bytes over that speed, rounded. Half way: (1500 - 500) * 1000 /
    // 500 = 2000, and 1500 / 2000 = 0.75 gives 1.
    void ticks_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("speed");
        QTest::addColumn<qint64>("eta");
        QTest::addColumn<double>("progress");
        QTest::newRow("half way") << qint64(1500) << qint64(500) << qint64(500) << qint64(3000) << qint64(2000) << qint64(1) << 0.5;
        // 200 bytes in 500 ms is 400 a second, and 1000 / 400 = 2.5 must give 3; rounding halves
        // to even would give 2.
        QTest::newRow("halves round away from zero") << qint64(1000) << qint64(800) << qint64(500) << qint64(2000) << qint64(400) << qint64(3) << 0.5;
        QTest::newRow("speed rounds toward zero") << qint64(1000) << qint64(0) << qint64(300) << qint64(10000) << qint64(3333) << qint64(3) << 0.1;
        // A speed of 0 must give a time left of 0 rather than a division by zero.
        QTest::newRow("nothing new") << qint64(1000) << qint64(1000) << qint64(300) << qint64(2000) << qint64(0) << qint64(0) << 0.5;
        QTest::newRow("no total") << qint64(1000) << qint64(0) << qint64(250) << qint64(0) << qint64(4000) << qint64(0) << 0.0;
        // 200 bytes too many leave -200 / 800 = -0.25, which must come out as 0 and not as a
        // negative time.
        QTest::newRow("past total, not clamped") << qint64(1200) << qint64(1000) << qint64(250) << qint64(1000) << qint64(800) << qint64(0) << 1.2;
    }
    void ticks()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, last);
        QFETCH(qint64, elapsed);
        QFETCH(qint64, total);
        QFETCH(qint64, speed);
        QFETCH(qint64, eta);
        QFETCH(double, progress);
        const Tick t = computeTick(received, last, elapsed, total);
        QCOMPARE(t.speedBps, speed);
        QCOMPARE(t.etaSeconds, eta);
        QCOMPARE(t.progress, progress);
    }

    // The text depends on the class of the error and, for some classes, on the HTTP status; 0
    // stands for no answer. A cancelled request reads as a time-out because the flag says so. A
    // 503 adds advice to try later and a 416 does not. Texts are compared exactly, down to the
    // Persian digits in the 404 one and the Latin digits in the others.
    void failureTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << int(QNetworkReply::OperationCanceledError) << true << 0 << "زمان اتصال به سرور دانلود تمام شد — دوباره امتحان کن";
        QTest::newRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << false << 0 << "گواهی امنیتی سرور دانلود معتبر نیست";
        QTest::newRow("403") << int(QNetworkReply::ContentAccessDenied) << false << 403 << "سرور دانلود اجازه‌ی دسترسی نداد (403)";
        QTest::newRow("404") << int(QNetworkReply::ContentNotFoundError) << false << 404 << "فایل روی سرور پیدا نشد (۴۰۴)";
        QTest::newRow("503") << int(QNetworkReply::ServiceUnavailableError) << false << 503 << "خطای سرور دانلود (503) — بعداً دوباره امتحان کن";
        QTest::newRow("416") << int(QNetworkReply::UnknownContentError) << false << 416 << "خطای سرور دانلود (416)";
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false << 0 << "اتصال به سرور دانلود برقرار نشد — اینترنت را بررسی کن";
        QTest::newRow("dropped") << int(QNetworkReply::RemoteHostClosedError) << false << 0 << "خطا در ارتباط با سرور دانلود";
    }
    void failureTexts()
    {
        QFETCH(int, error);
        QFETCH(bool, timedOut);
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(persianHttpError(classify(QNetworkReply::NetworkError(error), timedOut), status), text);
    }

    // Matching is case-sensitive, and a text that is unknown or empty falls back to Pending
    // instead of failing.
    void statusTexts()
    {
        QCOMPARE(downloadStatusFromString(QStringLiteral("completed")), DownloadStatus::Completed);
        QCOMPARE(downloadStatusFromString(QStringLiteral("canceled")), DownloadStatus::Canceled);
        QCOMPARE(downloadStatusFromString(QStringLiteral("Completed")), DownloadStatus::Pending);
        QCOMPARE(downloadStatusFromString(QString()), DownloadStatus::Pending);
        QCOMPARE(downloadStatusText(DownloadStatus::Paused), QStringLiteral("paused"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below has to stay because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDownloadRules)
#include "test_download_rules.moc"
