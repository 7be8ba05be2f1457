// The title player's decisions: open properties, engine error rule, retry start, the resume
// decision and save positions.
#include "data/playback/player_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PlayerRules;
using OptSec = std::optional<qint64>;
using OptMap = std::optional<QVariantMap>;
using OptEp = std::optional<int>;

// Qt Test runs each private slot as a test, but a slot whose name ends in _data only fills the
// table for its namesake, which then runs once per row. The rules are plain functions and one
// small decision object fed with literal values, so no engine, window or server takes part. The
// limits are pinned by pairs of values on both sides, such as 5900 and 6000 ms. Mind the units:
// OptSec carries seconds for stored positions, but milliseconds for results and route starts.
class TestPlayerRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openPropertiesOfAStream()
    {
        // The second argument tells a downloaded file (true) from a stream (false). The URL has a
        // port, a path and a query so that the referrer check below can show which parts are
        // dropped.
        const auto p = openProperties(QStringLiteral("https://cdn.example.com:8443/v/a.mp4?x=1"), false);
        QStringList names;
        for (const auto &e : p)
            names.append(e.first);
        // Comparing the whole list pins the order as well as the names. A property that is added
        // or moved changes this list, and the index lookups below have to move with it.
        QCOMPARE(names, (QStringList{"user-agent", "network-timeout", "force-seekable", "cache-secs", "demuxer-max-bytes",
                                     "demuxer-readahead-secs", "referrer", "vd-lavc-dr", "framedrop", "video-sync",
                                     "sub-visibility", "sub-ass-override", "pause", "sub-font"}));
        // Index 6 is the referrer. Only scheme and host survive: the port 8443, the path /v/a.mp4
        // and the query x=1 are gone, and a single slash closes the text.
        QCOMPARE(p.at(6).second, QStringLiteral("https://cdn.example.com/"));
        QCOMPARE(p.at(0).second, kUserAgentProperty);
        QCOMPARE(p.at(4).second, QStringLiteral("64MiB"));
    }

    void openPropertiesOfALocalFile()
    {
        // The folder name is not ASCII, so the path also shows that such names pass through
        // without gaining stream properties.
        const auto p = openProperties(QStringLiteral("/home/u/Nivra/دانلود/film.mp4"), true);
        // A local file gets neither a referrer nor the pause property, both of which the stream's
        // list above contains. The rest of the local list is left open here.
        for (const auto &e : p) {
            QVERIFY(e.first != QLatin1String("referrer"));
            QVERIFY(e.first != QLatin1String("pause"));
        }
        QVERIFY(!isStreamUrl(QStringLiteral("/home/u/film.mp4")));
        // A drive letter followed by a colon has the shape of a URL scheme, so a test for
        // "something before a colon" would take this path for a stream.
        QVERIFY(!isStreamUrl(QStringLiteral("C:/Users/u/film.mp4")));
        QVERIFY(!isStreamUrl(QStringLiteral("file:///home/u/film.mp4")));
        // The scheme is compared without regard to case.
        QVERIFY(isStreamUrl(QStringLiteral("HTTP://cdn.example.com/a.mp4")));
        // A path without a web host yields an empty referrer instead of one built from the drive
        // letter.
        QCOMPARE(referrerFor(QStringLiteral("C:/Users/u/film.mp4")), QString());
    }

    void streamsThatMayBeOpened()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("فیلم ۱.mp4"));
        QFile f(file);
        // Opening for writing creates the file. It has to exist, and the row below has to call it
        // completed, so that the refusal of this path further down can only come from the online
        // mode.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A download row is a map, and the rule works from two of its keys, file_path and status.
        // The same rows are passed to every call below, so the URL alone makes the difference.
        const QVariantList db{QVariantMap{{QStringLiteral("file_path"), file}, {QStringLiteral("status"), QStringLiteral("completed")}}};
        // Online: the network schemes the engine plays, never a local file, even a downloaded one.
        QVERIFY(mayOpen(QStringLiteral("https://cdn.example.com/a.m3u8"), false, db));
        QVERIFY(mayOpen(QStringLiteral("http://cdn.example.com/a.mp4"), false, db));
        QVERIFY(mayOpen(QStringLiteral("rtmp://live.example.com/app/stream"), false, db));
        QVERIFY(mayOpen(QStringLiteral("rtsp://cam.example.com:554/feed"), false, db));
        QVERIFY(mayOpen(QStringLiteral("udp://239.0.0.1:1234"), false, db));
        // An accepted scheme is not enough: three slashes leave the host empty, and the URL is
        // refused.
        QVERIFY(!mayOpen(QStringLiteral("rtsp:///no-host"), false, db));
        // The outer scheme counts, and crypto is not an accepted one, whatever address follows it.
        // The same goes for av and edl below, although they are written like network URLs.
        QVERIFY(!mayOpen(QStringLiteral("crypto:file:///etc/passwd"), false, db));
        QVERIFY(!mayOpen(file, false, db));
        QVERIFY(!mayOpen(QStringLiteral("av://lavfi:testsrc"), false, db));
        QVERIFY(!mayOpen(QStringLiteral("edl://a.mp4"), false, db));
        QVERIFY(!mayOpen(QStringLiteral("file:///etc/passwd"), false, db));
    }

    // Offline: the file of a completed download row that exists, whichever download folder
    // it was saved in. "%ROOT%" stands for a fresh folder holding an earlier download folder
    // ("earlier") and the current one ("current").
    void downloadsThatMayBeOpened_data()
    {
        // The paths keep a placeholder because the table is filled before the temporary folder of
        // a row exists. The test puts in the real root just before the call.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("completed row in the current folder") << "%ROOT%/current/فیلم ۱.mp4" << true;
        QTest::newRow("completed row in an earlier folder") << "%ROOT%/earlier/b.mp4" << true;
        QTest::newRow("completed row, file missing") << "%ROOT%/current/gone.mp4" << false;
        // The file exists in this row and the next, so only the status keeps them from opening.
        QTest::newRow("row still downloading") << "%ROOT%/current/part.mp4" << false;
        QTest::newRow("row failed") << "%ROOT%/earlier/failed.mp4" << false;
        QTest::newRow("file in the folder, not in the database") << "%ROOT%/current/other.mp4" << false;
        QTest::newRow("file elsewhere, not in the database") << "%ROOT%/secret.mp4" << false;
        // Paths are compared after the dots are resolved. This one ends at %ROOT%/secret.mp4,
        // which no row lists; the next ends at the completed row's file in current and opens.
        // Comparing raw text would refuse that second one.
        QTest::newRow("dots leading to a file not in the database") << "%ROOT%/current/../secret.mp4" << false;
        QTest::newRow("dots leading to a completed row") << "%ROOT%/earlier/../current/فیلم ۱.mp4" << true;
        // A link is judged by its target: link.mp4 leads to secret.mp4, which has no row, while
        // alias.mp4 leads to earlier/b.mp4, a completed row. Neither link name appears in a row
        // itself.
        QTest::newRow("link to a file not in the database") << "%ROOT%/current/link.mp4" << false;
        QTest::newRow("link to a completed row") << "%ROOT%/current/alias.mp4" << true;
        // The folder exists and holds a completed file, but a row has to name the path itself.
        QTest::newRow("folder of a row") << "%ROOT%/earlier" << false;
        // The same file opens above as a plain path. Offline mode takes paths only, so the URL
        // form is refused even for a completed row.
        QTest::newRow("file URL of a completed row") << "file://%ROOT%/earlier/b.mp4" << false;
        QTest::newRow("stream URL") << "https://cdn.example.com/a.mp4" << false;
        QTest::newRow("empty") << "" << false;
    }

    void downloadsThatMayBeOpened()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        // Each row builds its own tree, and the folder is removed when the function returns, so no
        // row sees the files or links of another.
        QTemporaryDir tmp;
        const QString root = tmp.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/current")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/earlier")));
        // gone.mp4 is left out on purpose: its row says completed, so only the absent file can
        // refuse it. other.mp4 and secret.mp4 are the reverse case, files on disk without a row.
        for (const char *name : {"/current/فیلم ۱.mp4", "/current/part.mp4", "/current/other.mp4", "/earlier/b.mp4",
                                 "/earlier/failed.mp4", "/secret.mp4"}) {
            QFile f(root + QString::fromUtf8(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The first argument is the existing target and the second the name of the new link, so
        // the targets must have been created by the loop above.
        QVERIFY(QFile::link(root + QStringLiteral("/secret.mp4"), root + QStringLiteral("/current/link.mp4")));
        QVERIFY(QFile::link(root + QStringLiteral("/earlier/b.mp4"), root + QStringLiteral("/current/alias.mp4")));
        // Puts the root in front of the name, so the rows hold full paths of the same form as the
        // tested path.
        const auto row = [&](const QString &file, const QString &status) {
            return QVariantMap{{QStringLiteral("file_path"), root + file}, {QStringLiteral("status"), status}};
        };
        const QVariantList db{row(QStringLiteral("/current/فیلم ۱.mp4"), QStringLiteral("completed")),
                              row(QStringLiteral("/earlier/b.mp4"), QStringLiteral("completed")),
                              row(QStringLiteral("/current/gone.mp4"), QStringLiteral("completed")),
                              row(QStringLiteral("/current/part.mp4"), QStringLiteral("downloading")),
                              row(QStringLiteral("/earlier/failed.mp4"), QStringLiteral("failed"))};
        // replace() changes the fetched copy in place and returns it; the table's own text stays
        // as it was for the next run. The true argument selects offline mode.
        QCOMPARE(mayOpen(path.replace(QStringLiteral("%ROOT%"), root), true, db), opens);
    }

    void headers()
    {
        const auto h = streamHeaders();
        // The size is checked first because a failed QCOMPARE leaves the function, which keeps the
        // at() calls below within range. The order of the headers is fixed too, since they are
        // looked up by index.
        QCOMPARE(h.size(), 4);
        QCOMPARE(h.at(0), qMakePair(QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)")));
        QCOMPARE(h.at(1).second, QStringLiteral("*/*"));
        // In HTTP, identity asks for the body without compression.
        QCOMPARE(h.at(2).second, QStringLiteral("identity"));
        QCOMPARE(h.at(3).second, QStringLiteral("keep-alive"));
    }

    void playAtOpenRule()
    {
        // Without a start position the answer follows the first argument. With one, the limit is
        // 1000 ms: a start at or above it holds playback back even though the first argument is
        // true.
        QCOMPARE(playAtOpen(true, std::nullopt), true);
        QCOMPARE(playAtOpen(true, 500), true); // under 1 s: not sought, plays at once
        QCOMPARE(playAtOpen(true, 1000), false);
        QCOMPARE(playAtOpen(false, std::nullopt), false);
    }

    void transientErrors_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transient");
        // Only the message text is judged. Two HTTP errors differ here by their code alone: 403 is
        // worth another try, 404 is final.
        QTest::newRow("403") << "ffmpeg: http: HTTP error 403 Forbidden" << true;
        QTest::newRow("404") << "ffmpeg: http: HTTP error 404 Not Found" << false;
        QTest::newRow("timeout") << "stream: Timeout" << true;
        QTest::newRow("demuxer") << "ffmpeg/demuxer: mov: stream 0, offset 0x1: partial file" << true;
        // Matching ignores case, as the capital letters show.
        QTest::newRow("upper case") << "NETWORK unreachable" << true;
        // A general failure to load is not transient by itself; neither is the unknown format
        // below it.
        QTest::newRow("loading failed") << "could not load the media: loading failed" << false;
        QTest::newRow("format") << "could not load the media: unrecognized file format" << false;
        // Text that matches nothing known counts as final, so an unfamiliar message does not lead
        // to retries.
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
        // Below the limit the retry starts from the beginning. The limit lies above 10900 ms and
        // no higher than 11000 ms, where the next row already steps back.
        QTest::newRow("10.9 s") << qint64(10900) << qint64(0);
        // Past the limit the start is three seconds before the last known position: 11000 - 3000 =
        // 8000.
        QTest::newRow("11 s") << qint64(11000) << qint64(8000);
        // The subtraction works on milliseconds and keeps the half second: 95500 - 3000 = 92500.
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
        // Whole numbers are accepted as an integer, as a double or as text with spaces around it.
        // Everything else reads as 0, so a caller cannot tell an unreadable value from a real
        // zero.
        QCOMPARE(statusInt(QVariant(42)), 42);
        QCOMPARE(statusInt(QVariant(42.0)), 42);
        QCOMPARE(statusInt(QVariant(QStringLiteral(" 120 "))), 120);
        // The whole text has to be a number; the leading 12 is not taken on its own.
        QCOMPARE(statusInt(QVariant(QStringLiteral("12a"))), 0);
        // QVariant would convert true to 1, so the rule has to look at the stored type before it
        // converts.
        QCOMPARE(statusInt(QVariant(true)), 0);
        QCOMPARE(statusInt(QVariant()), 0);
        // Doubles with a fraction or beyond 64 bits are no integers.
        QCOMPARE(statusInt(QVariant(1.5)), 0);
        QCOMPARE(statusInt(QVariant(1e19)), 0);
        QCOMPARE(statusInt(QVariant(-1e19)), 0);
        // This double is 2 to the power of 63, one more than the largest qint64. A range check
        // with "greater than" against that maximum, itself rounded up to this value as a double,
        // would let it through.
        QCOMPARE(statusInt(QVariant(9.2233720368547758e18)), 0);
    }

    void resumeBeforeTheServer_data()
    {
        // The route is in milliseconds, the local record in seconds and the expected offer in
        // milliseconds, so the rule has to convert before it compares.
        QTest::addColumn<qint64>("route");
        QTest::addColumn<OptSec>("local");
        QTest::addColumn<OptSec>("expected");
        QTest::newRow("nothing") << qint64(0) << OptSec() << OptSec();
        // The later position wins: 150 s is 150000 ms, less than the route's 200000.
        QTest::newRow("route 200 s beats local 150 s") << qint64(200000) << OptSec(150) << OptSec(200000);
        QTest::newRow("local later than route") << qint64(7000) << OptSec(300) << OptSec(300000);
        // Offers start at 6 s. 5900 ms gives none and 6000 gives itself; the local rows below have
        // the same limit, with 5 refused and 6 accepted.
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
        // Builds a server record with a length of 3600 s. The episode_id key is added only when
        // given, so rows without it test a record that names no episode at all.
        const auto st = [](QVariant pos, QVariant completed = 0, QVariant ep = QVariant()) {
            QVariantMap m{{"position", pos}, {"is_completed", completed}, {"duration_seconds", 3600}};
            if (ep.isValid())
                m.insert("episode_id", ep);
            // The optional is spelled out because a value streamed into a row must have exactly
            // the type of its column.
            return OptMap(m);
        };
        QTest::newRow("server 5 s: no offer") << st(5) << OptEp() << OptSec() << OptSec();
        QTest::newRow("server 6 s: offer") << st(6) << OptEp() << OptSec() << OptSec(6000);
        QTest::newRow("server position as text") << st(QStringLiteral("45")) << OptEp() << OptSec() << OptSec(45000);
        // Position 3000 would be offered if the record were not completed. The next row sets the
        // same flag as text and must give the same result.
        QTest::newRow("completed") << st(3000, 1) << OptEp() << OptSec() << OptSec();
        QTest::newRow("completed as text") << st(3000, QStringLiteral("1")) << OptEp() << OptSec() << OptSec();
        // The episodes agree, so both positions count and the later one wins: 300 s against 120 s
        // gives 300000 ms.
        QTest::newRow("local ahead of server") << st(120, 0, 7) << OptEp(7) << OptSec(300) << OptSec(300000);
        QTest::newRow("episode as text") << st(120, 0, QStringLiteral("7")) << OptEp(7) << OptSec() << OptSec(120000);
        // The server's 900 s belong to episode 8 while 7 is playing, so they are dropped although
        // they are later. The local 90 s remain and give 90000.
        QTest::newRow("other episode, local 90 s") << st(900, 0, 8) << OptEp(7) << OptSec(90) << OptSec(90000);
        QTest::newRow("other episode, no local") << st(900, 0, 8) << OptEp(7) << OptSec() << OptSec();
        // Without a server record the local one decides alone, under the same 6 s limit: 40 s is
        // offered, 5 s two rows below is not.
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

    void routeResume()
    {
        QCOMPARE(routeResumeMs(std::nullopt), 0);
        // A start below one second becomes 0, the value the decision treats as no route start.
        // From 1000 on the number passes unchanged, even where it is still too small for an offer.
        QCOMPARE(routeResumeMs(900), 0);
        QCOMPARE(routeResumeMs(1000), 1000);
        QCOMPARE(routeResumeMs(200000), 200000);
    }

    // The whole online decision in the order the player takes it: the route and the local
    // record before the stream opens, then the server when those offer nothing.
    void resumeDecision_data()
    {
        // The episode column holds an id and not a time, in spite of its alias. serverAsked is
        // checked on its own, so a row can fail for asking needlessly even when the offer is
        // right.
        QTest::addColumn<OptSec>("routeStartMs");
        QTest::addColumn<OptSec>("local");       // the local record in seconds
        QTest::addColumn<OptSec>("episode");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<OptMap>("status");      // the server's answer; none: no history
        QTest::addColumn<bool>("serverAsked");
        QTest::addColumn<OptSec>("offer");       // none: plays from the start
        // Unlike the builder above, this one leaves is_completed out unless given and sets no
        // duration, so the rows also cover records without those keys.
        const auto st = [](QVariant pos, QVariant completed = QVariant(), QVariant ep = QVariant()) {
            QVariantMap m{{"position", pos}};
            if (completed.isValid())
                m.insert("is_completed", completed);
            if (ep.isValid())
                m.insert("episode_id", ep);
            return OptMap(m);
        };
        QTest::newRow("server 5 s") << OptSec() << OptSec() << OptSec() << true << st(5, 0) << true << OptSec();
        QTest::newRow("server 6 s") << OptSec() << OptSec() << OptSec() << true << st(QStringLiteral("6"), 0) << true << OptSec(6000);
        QTest::newRow("completed") << OptSec() << OptSec() << OptSec() << true << st(3000, 1) << true << OptSec();
        QTest::newRow("episode matches") << OptSec() << OptSec() << OptSec(12) << true << st(70, QVariant(), 12) << true << OptSec(70000);
        // The local 90 s already make an offer, so the server is not asked and the record in this
        // row goes unused.
        QTest::newRow("other episode, local record") << OptSec() << OptSec(90) << OptSec(12) << true << st(500, QVariant(), 13) << false << OptSec(90000);
        // A local record of 4 s is too small to offer, so the server is asked. Its 500 s belong to
        // episode 13 and not 12, which leaves nothing.
        QTest::newRow("other episode, small local record") << OptSec() << OptSec(4) << OptSec(12) << true << st(500, QVariant(), 13) << true << OptSec();
        QTest::newRow("other episode, no record") << OptSec() << OptSec() << OptSec(12) << true << st(500, QVariant(), 13) << true << OptSec();
        QTest::newRow("local ahead of the server") << OptSec() << OptSec(300) << OptSec() << true << st(120) << false << OptSec(300000);
        // 5 s falls short of the limit and lets the question go out; the answer of 120 s then
        // decides.
        QTest::newRow("server ahead of a small local record") << OptSec() << OptSec(5) << OptSec() << true << st(120) << true << OptSec(120000);
        QTest::newRow("route over local") << OptSec(200000) << OptSec(150) << OptSec() << true << OptMap() << false << OptSec(200000);
        QTest::newRow("route 0.9 s is none") << OptSec(900) << OptSec() << OptSec() << true << OptMap() << true << OptSec();
        QTest::newRow("no history") << OptSec() << OptSec() << OptSec() << true << OptMap() << true << OptSec();
        // The record is filled in although nobody is signed in, here and in the next row. Its 90 s
        // would show up as an offer if the server were used.
        QTest::newRow("signed out, route") << OptSec(100000) << OptSec() << OptSec() << false << st(90) << false << OptSec(100000);
        QTest::newRow("signed out") << OptSec() << OptSec() << OptSec() << false << st(90) << false << OptSec();
        QTest::newRow("route 6 s, nothing else") << OptSec(6000) << OptSec() << OptSec() << true << st(900) << false << OptSec(6000);
        // 5.9 s is more than one second and so survives routeResumeMs, but it is below the 6 s
        // limit. The server is asked, and its 40 s are later.
        QTest::newRow("route 5.9 s, server 40 s") << OptSec(5900) << OptSec() << OptSec() << true << st(40) << true << OptSec(40000);
        // The server would have a much later position for the same episode, 900 s, but an offer
        // found beforehand ends the search.
        QTest::newRow("local 6 s") << OptSec() << OptSec(6) << OptSec(3) << true << st(900, 0, 3) << false << OptSec(6000);
    }
    void resumeDecision()
    {
        QFETCH(OptSec, routeStartMs);
        QFETCH(OptSec, local);
        QFETCH(OptSec, episode);
        QFETCH(bool, signedIn);
        QFETCH(OptMap, status);
        QFETCH(bool, serverAsked);
        QFETCH(OptSec, offer);
        // The route start goes through routeResumeMs first, so 900 ms enters the decision as 0.
        const OnlineResume resume(routeResumeMs(routeStartMs), local, episode);
        QCOMPARE(resume.asksServer(signedIn), serverAsked);
        OptSec decided = resume.beforeServer();
        // The server's answer replaces the earlier result instead of being merged here; when the
        // server is not asked, the result of the first step stands.
        if (resume.asksServer(signedIn))
            decided = resume.afterServer(status);
        QCOMPARE(decided, offer);
    }

    void offline_data()
    {
        QTest::addColumn<qint64>("route");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<OptSec>("pos");
        QTest::addColumn<OptSec>("dur");
        QTest::addColumn<OptSec>("expected");
        // 3050 - 3000 leaves 50 s, so the film counts as nearly over and starts from the
        // beginning. In the next row 2150 s are left and the record is offered.
        QTest::newRow("within the last minute") << qint64(0) << false << OptSec(3000) << OptSec(3050) << OptSec();
        QTest::newRow("record") << qint64(0) << false << OptSec(900) << OptSec(3050) << OptSec(900000);
        // With no record the ask flag decides: the route's 100 s are offered here, and the same
        // input without the flag offers nothing in the next row.
        QTest::newRow("ask, route 100 s, no record") << qint64(100000) << true << OptSec() << OptSec() << OptSec(100000);
        QTest::newRow("route alone does not ask") << qint64(100000) << false << OptSec() << OptSec() << OptSec();
        // Without a usable duration the remaining time is unknown, and the record at 900 s is not
        // offered.
        QTest::newRow("record without duration") << qint64(0) << false << OptSec(900) << OptSec(0) << OptSec();
        // Beside a usable record the route counts even without the ask flag, and the later one
        // wins: 1200000 against 900 s, which is 900000.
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
        // The half second is cut off and not rounded: 90500 ms is 90 s, shown as one minute
        // thirty.
        QTest::newRow("1:30") << qint64(90500) << QStringLiteral("۰۱:۳۰");
        // 3725 s is 3600 + 120 + 5. The hour appears only when there is one and has no leading
        // zero, while minutes and seconds keep two digits.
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
        // Milliseconds are cut to whole seconds, so 42900 is saved as 42.
        QCOMPARE(savedPositionSeconds(42900, 40000), 42);
        // The current position is under a second, so the last known one of 40000 ms is saved
        // instead; otherwise the viewer's place would shrink to the start.
        QCOMPARE(savedPositionSeconds(900, 40000), 40); // right after a failed reopen
        QCOMPARE(savedPositionSeconds(0, 0), 0);
        // The first argument is the new position and the second the stored one, both in seconds. 3
        // s must not overwrite 900, but 5 s may. A small position is still written when nothing is
        // stored or when the stored one, here 4, is small as well.
        QCOMPARE(offlineSaveWrites(3, 900), false);
        QCOMPARE(offlineSaveWrites(5, 900), true);
        QCOMPARE(offlineSaveWrites(3, std::nullopt), true);
        QCOMPARE(offlineSaveWrites(3, 4), true);
    }
};

// The macro defines main(), so this test is a program of its own. The moc include below is needed
// because the Q_OBJECT class lives in a source file; without it the class has no meta-object code
// to link.
QTEST_MAIN(TestPlayerRules)
#include "test_player_rules.moc"
