// The title player's decisions: open properties, engine error rule, retry start, resume
// table and save positions.
#include "features/player/domain/player_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PlayerRules;
using OptSec = std::optional<qint64>;
using OptMap = std::optional<QVariantMap>;
using OptEp = std::optional<int>;

Q_DECLARE_METATYPE(OptSec)
Q_DECLARE_METATYPE(OptMap)
Q_DECLARE_METATYPE(OptEp)

class TestPlayerRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openPropertiesOfAStream()
    {
        const auto p = openProperties(QStringLiteral("https://cdn.example.com:8443/v/a.mp4?x=1"), false);
        QStringList names;
        for (const auto &e : p)
            names.append(e.first);
        QCOMPARE(names, (QStringList{"user-agent", "network-timeout", "force-seekable", "cache-secs", "demuxer-max-bytes",
                                     "demuxer-readahead-secs", "referrer", "hwdec", "vd-lavc-dr", "framedrop", "video-sync",
                                     "sub-visibility", "sub-ass-override", "pause", "sub-font"}));
        QCOMPARE(p.at(6).second, QStringLiteral("https://cdn.example.com/"));
        QCOMPARE(p.at(0).second, kUserAgentProperty);
        QCOMPARE(p.at(4).second, QStringLiteral("64MiB"));
    }

    void openPropertiesOfALocalFile()
    {
        const auto p = openProperties(QStringLiteral("/home/u/Nivra/دانلود/film.mp4"), true);
        for (const auto &e : p) {
            QVERIFY(e.first != QLatin1String("referrer"));
            QVERIFY(e.first != QLatin1String("pause"));
        }
        QVERIFY(!isStreamUrl(QStringLiteral("/home/u/film.mp4")));
        QVERIFY(!isStreamUrl(QStringLiteral("C:/Users/u/film.mp4")));
        QVERIFY(!isStreamUrl(QStringLiteral("file:///home/u/film.mp4")));
        QVERIFY(isStreamUrl(QStringLiteral("HTTP://cdn.example.com/a.mp4")));
        QCOMPARE(referrerFor(QStringLiteral("C:/Users/u/film.mp4")), QString());
    }

    void sourcesThatMayBeOpened()
    {
        QTemporaryDir tmp;
        const QString downloads = tmp.filePath(QStringLiteral("دانلودها"));
        QVERIFY(QDir().mkpath(downloads));
        const QString listed = downloads + QStringLiteral("/فیلم ۱.mp4");
        const QString unlisted = downloads + QStringLiteral("/other.mp4");
        const QString outside = tmp.filePath(QStringLiteral("secret.mp4"));
        for (const QString &f : {listed, unlisted, outside}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QStringList db{listed, outside};
        // Online: http and https only.
        QVERIFY(mayOpen(QStringLiteral("https://cdn.example.com/a.m3u8"), false, downloads, db));
        QVERIFY(mayOpen(QStringLiteral("http://cdn.example.com/a.mp4"), false, downloads, db));
        QVERIFY(!mayOpen(listed, false, downloads, db));
        QVERIFY(!mayOpen(QStringLiteral("av://lavfi:testsrc"), false, downloads, db));
        QVERIFY(!mayOpen(QStringLiteral("edl://a.mp4"), false, downloads, db));
        QVERIFY(!mayOpen(QStringLiteral("file:///etc/passwd"), false, downloads, db));
        // Offline: a listed file inside the download folder only.
        QVERIFY(mayOpen(listed, true, downloads, db));
        QVERIFY(!mayOpen(unlisted, true, downloads, db));
        QVERIFY(!mayOpen(outside, true, downloads, db)); // listed, but outside the folder
        QVERIFY(!mayOpen(downloads + QStringLiteral("/../secret.mp4"), true, downloads, db));
        QVERIFY(!mayOpen(downloads + QStringLiteral("/missing.mp4"), true, downloads, {downloads + QStringLiteral("/missing.mp4")}));
        QVERIFY(!mayOpen(QStringLiteral("https://cdn.example.com/a.mp4"), true, downloads, db));
        QVERIFY(!mayOpen(listed, true, QString(), db));
        // A link inside the folder that points outside it is followed before comparing.
        const QString link = downloads + QStringLiteral("/link.mp4");
        QVERIFY(QFile::link(outside, link));
        QVERIFY(!mayOpen(link, true, downloads, {link, outside}));
    }

    void headers()
    {
        const auto h = streamHeaders();
        QCOMPARE(h.size(), 4);
        QCOMPARE(h.at(0), qMakePair(QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)")));
        QCOMPARE(h.at(1).second, QStringLiteral("*/*"));
        QCOMPARE(h.at(2).second, QStringLiteral("identity"));
        QCOMPARE(h.at(3).second, QStringLiteral("keep-alive"));
    }

    void playAtOpenRule()
    {
        QCOMPARE(playAtOpen(true, std::nullopt), true);
        QCOMPARE(playAtOpen(true, 500), true); // under 1 s: not sought, plays at once
        QCOMPARE(playAtOpen(true, 1000), false);
        QCOMPARE(playAtOpen(false, std::nullopt), false);
    }

    void transientErrors_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transient");
        QTest::newRow("403") << "ffmpeg: http: HTTP error 403 Forbidden" << true;
        QTest::newRow("404") << "ffmpeg: http: HTTP error 404 Not Found" << false;
        QTest::newRow("timeout") << "stream: Timeout" << true;
        QTest::newRow("demuxer") << "ffmpeg/demuxer: mov: stream 0, offset 0x1: partial file" << true;
        QTest::newRow("upper case") << "NETWORK unreachable" << true;
        QTest::newRow("loading failed") << "could not load the media: loading failed" << false;
        QTest::newRow("format") << "could not load the media: unrecognized file format" << false;
        QTest::newRow("persian") << "خطای ناشناخته" << false;
    }
    void transientErrors()
    {
        QFETCH(QString, message);
        QFETCH(bool, transient);
        QCOMPARE(isTransientError(message), transient);
    }

    void retryStart_data()
    {
        QTest::addColumn<qint64>("lastKnown");
        QTest::addColumn<qint64>("start");
        QTest::newRow("nothing") << qint64(0) << qint64(0);
        QTest::newRow("10.9 s") << qint64(10900) << qint64(0);
        QTest::newRow("11 s") << qint64(11000) << qint64(8000);
        QTest::newRow("95.5 s") << qint64(95500) << qint64(92500);
    }
    void retryStart()
    {
        QFETCH(qint64, lastKnown);
        QFETCH(qint64, start);
        QCOMPARE(retryStartMs(lastKnown), start);
    }

    void statusValues()
    {
        QCOMPARE(statusInt(QVariant(42)), 42);
        QCOMPARE(statusInt(QVariant(42.0)), 42);
        QCOMPARE(statusInt(QVariant(QStringLiteral(" 120 "))), 120);
        QCOMPARE(statusInt(QVariant(QStringLiteral("12a"))), 0);
        QCOMPARE(statusInt(QVariant(true)), 0);
        QCOMPARE(statusInt(QVariant()), 0);
    }

    void resumeBeforeTheServer_data()
    {
        QTest::addColumn<qint64>("route");
        QTest::addColumn<OptSec>("local");
        QTest::addColumn<OptSec>("expected");
        QTest::newRow("nothing") << qint64(0) << OptSec() << OptSec();
        QTest::newRow("route 200 s beats local 150 s") << qint64(200000) << OptSec(150) << OptSec(200000);
        QTest::newRow("local later than route") << qint64(7000) << OptSec(300) << OptSec(300000);
        QTest::newRow("route 5.9 s") << qint64(5900) << OptSec() << OptSec();
        QTest::newRow("route 6 s") << qint64(6000) << OptSec() << OptSec(6000);
        QTest::newRow("local 5 s ignored") << qint64(0) << OptSec(5) << OptSec();
        QTest::newRow("local 6 s") << qint64(0) << OptSec(6) << OptSec(6000);
    }
    void resumeBeforeTheServer()
    {
        QFETCH(qint64, route);
        QFETCH(OptSec, local);
        QFETCH(OptSec, expected);
        QCOMPARE(resumeBeforeServer(route, local), expected);
    }

    void resumeAfterTheServer_data()
    {
        QTest::addColumn<OptMap>("status");
        QTest::addColumn<OptEp>("episode");
        QTest::addColumn<OptSec>("local");
        QTest::addColumn<OptSec>("expected");
        const auto st = [](QVariant pos, QVariant completed = 0, QVariant ep = QVariant()) {
            QVariantMap m{{"position", pos}, {"is_completed", completed}, {"duration_seconds", 3600}};
            if (ep.isValid())
                m.insert("episode_id", ep);
            return OptMap(m);
        };
        QTest::newRow("server 5 s: no offer") << st(5) << OptEp() << OptSec() << OptSec();
        QTest::newRow("server 6 s: offer") << st(6) << OptEp() << OptSec() << OptSec(6000);
        QTest::newRow("server position as text") << st(QStringLiteral("45")) << OptEp() << OptSec() << OptSec(45000);
        QTest::newRow("completed") << st(3000, 1) << OptEp() << OptSec() << OptSec();
        QTest::newRow("completed as text") << st(3000, QStringLiteral("1")) << OptEp() << OptSec() << OptSec();
        QTest::newRow("local ahead of server") << st(120, 0, 7) << OptEp(7) << OptSec(300) << OptSec(300000);
        QTest::newRow("episode as text") << st(120, 0, QStringLiteral("7")) << OptEp(7) << OptSec() << OptSec(120000);
        QTest::newRow("other episode, local 90 s") << st(900, 0, 8) << OptEp(7) << OptSec(90) << OptSec(90000);
        QTest::newRow("other episode, no local") << st(900, 0, 8) << OptEp(7) << OptSec() << OptSec();
        QTest::newRow("no status, local 40 s") << OptMap() << OptEp() << OptSec(40) << OptSec(40000);
        QTest::newRow("no status, nothing") << OptMap() << OptEp() << OptSec() << OptSec();
        QTest::newRow("no status, local 5 s") << OptMap() << OptEp(3) << OptSec(5) << OptSec();
    }
    void resumeAfterTheServer()
    {
        QFETCH(OptMap, status);
        QFETCH(OptEp, episode);
        QFETCH(OptSec, local);
        QFETCH(OptSec, expected);
        QCOMPARE(resumeAfterServer(status, episode, local), expected);
    }

    void offline_data()
    {
        QTest::addColumn<qint64>("route");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<OptSec>("pos");
        QTest::addColumn<OptSec>("dur");
        QTest::addColumn<OptSec>("expected");
        QTest::newRow("within the last minute") << qint64(0) << false << OptSec(3000) << OptSec(3050) << OptSec();
        QTest::newRow("record") << qint64(0) << false << OptSec(900) << OptSec(3050) << OptSec(900000);
        QTest::newRow("ask, route 100 s, no record") << qint64(100000) << true << OptSec() << OptSec() << OptSec(100000);
        QTest::newRow("route alone does not ask") << qint64(100000) << false << OptSec() << OptSec() << OptSec();
        QTest::newRow("record without duration") << qint64(0) << false << OptSec(900) << OptSec(0) << OptSec();
        QTest::newRow("route later than record") << qint64(1200000) << false << OptSec(900) << OptSec(3050) << OptSec(1200000);
    }
    void offline()
    {
        QFETCH(qint64, route);
        QFETCH(bool, ask);
        QFETCH(OptSec, pos);
        QFETCH(OptSec, dur);
        QFETCH(OptSec, expected);
        QCOMPARE(offlineResume(route, ask, pos, dur), expected);
    }

    void timeText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("6 s") << qint64(6000) << QStringLiteral("۰۰:۰۶");
        QTest::newRow("5 min") << qint64(300000) << QStringLiteral("۰۵:۰۰");
        QTest::newRow("1:30") << qint64(90500) << QStringLiteral("۰۱:۳۰");
        QTest::newRow("1 h 2 min 5 s") << qint64(3725000) << QStringLiteral("۱:۰۲:۰۵");
    }
    void timeText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(resumeTimeText(ms), text);
    }

    void savePositions()
    {
        QCOMPARE(savedPositionSeconds(42900, 40000), 42);
        QCOMPARE(savedPositionSeconds(900, 40000), 40); // right after a failed reopen
        QCOMPARE(savedPositionSeconds(0, 0), 0);
        QCOMPARE(offlineSaveWrites(3, 900), false);
        QCOMPARE(offlineSaveWrites(5, 900), true);
        QCOMPARE(offlineSaveWrites(3, std::nullopt), true);
        QCOMPARE(offlineSaveWrites(3, 4), true);
    }
};

QTEST_MAIN(TestPlayerRules)
#include "test_player_rules.moc"
