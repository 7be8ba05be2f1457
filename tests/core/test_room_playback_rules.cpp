// The room player's GUI-free rules, as tables: the engine errors it waits out, when a guest
// seeks to the host, the times of the timeline, the episode list across seasons, and the link
// an episode switch plays.
#include "features/watch_party/domain/room_playback_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace RoomPlaybackRules;

namespace {

// Malformed text gives a null document, whose object() is empty, so a typo in a row's JSON reads
// as an answer with no seasons or links and does not fail here.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Flattens the list into one string, so a single comparison covers order, numbers and ids, and a
// failure prints the whole list. Season 1, episode 3, id 13 becomes "s1e3#13". A missing key reads
// as 0, and an empty list gives an empty string.
QString entriesText(const QList<QVariantMap> &entries)
{
    QStringList out;
    for (const QVariantMap &e : entries)
        out << QStringLiteral("s%1e%2#%3").arg(e.value(QStringLiteral("season_number")).toLongLong())
                   .arg(e.value(QStringLiteral("episode_number")).toLongLong())
                   .arg(e.value(QStringLiteral("episode_id")).toLongLong());
    return out.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs a slot once for each row of the slot with the same name plus _data. The class sits
// in a .cpp file, so the moc include at the end has to stay for Q_OBJECT to link.
class TestRoomPlaybackRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsEngineErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("transient");
        QTest::newRow("5xx answer") << "HTTP error 503 service unavailable" << true;
        QTest::newRow("not found") << "HTTP error 404 not found" << false;
        QTest::newRow("timeout") << "Connection timed out" << true;
        QTest::newRow("end of file") << "Premature EOF" << true;
        QTest::newRow("demuxer") << "Failed to recognize file format (demux)" << true;
        // This row and the next split the server-error rule in two: "http" without a 5 and a 5
        // without "http" are both final, so neither half is enough by itself to make an error
        // transient.
        QTest::newRow("http without a 5") << "http: forbidden 403" << false;
        QTest::newRow("a 5 without http") << "codec 5 unsupported" << false;
        QTest::newRow("decoder") << "Unsupported codec" << false;
    }
    void sortsEngineErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, transient);
        QCOMPARE(isTransientError(text), transient);
    }

    // The limit is strict and works both ways: a gap of 1000 ms is left alone, and 1001 ms makes
    // the guest seek, whether the host is ahead or behind.
    void syncThreshold_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("local");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("exactly 1000 ahead") << qint64(11000) << qint64(10000) << false;
        QTest::newRow("exactly 1000 behind") << qint64(9000) << qint64(10000) << false;
        QTest::newRow("1001 ahead") << qint64(11001) << qint64(10000) << true;
        QTest::newRow("1001 behind") << qint64(8999) << qint64(10000) << true;
        QTest::newRow("same") << qint64(5000) << qint64(5000) << false;
    }
    void syncThreshold()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, local);
        QFETCH(bool, seeks);
        QCOMPARE(needsSyncSeek(target, local), seeks);
    }

    void positionsAndTargets()
    {
        QCOMPARE(msOf(12.5), qint64(12500));
        // 0.0004 s is 0.4 ms, less than a whole millisecond, so it becomes 0.
        QCOMPARE(msOf(0.0004), qint64(0));
        // Converting NaN to an integer is undefined in C++, so msOf() has to catch it before the
        // cast; the result is 0.
        QCOMPARE(msOf(qQNaN()), qint64(0));
        QCOMPARE(secondsOf(690000), 690.0);
        QCOMPARE(secondsOf(1234), 1.234);
        // Not below 0; bounded by the duration only once it is known.
        QCOMPARE(clampTarget(-5000, 60000), qint64(0));
        QCOMPARE(clampTarget(70000, 60000), qint64(60000));
        QCOMPARE(clampTarget(70000, 0), qint64(70000));
        // A duration of 999 ms does not bound the target, just as 0 does not, while 60000 does. So
        // a very short duration counts as not yet known, and a seek to 70000 stays 70000.
        QCOMPARE(clampTarget(70000, 999), qint64(70000));
    }

    void timeTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("seven seconds") << qint64(7000) << "00:07";
        // Part seconds are cut, not rounded: 3599999 ms is 3599 whole seconds, or 59:59. Rounding
        // would show 1:00:00 a millisecond early.
        QTest::newRow("last second of the hour") << qint64(3599999) << "59:59";
        QTest::newRow("one hour") << qint64(3600000) << "1:00:00";
        // 7500000 ms is 7500 s, two hours and 300 s. The hour is written without padding and
        // appears only when it is above 0; minutes and seconds keep two digits.
        QTest::newRow("two hours five") << qint64(7500000) << "2:05:00";
        QTest::newRow("negative") << qint64(-50) << "00:00";
    }
    void timeTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(timeText(ms), text);
    }

    void onlyNetworkStreams_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://cdn.example/a.mp4" << true;
        QTest::newRow("http") << "http://127.0.0.1:8800/media/short.mp4" << true;
        QTest::newRow("rtmp") << "rtmp://live.example/room" << true;
        // The scheme is compared without regard to case.
        QTest::newRow("rtsp") << "RTSP://cam.example/1" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("plain path") << "/home/user/video.mp4" << false;
        QTest::newRow("other scheme") << "ftp://files.example/a.mp4" << false;
        // An allowed scheme is not enough: the three slashes leave the host empty, and the address
        // is refused.
        QTest::newRow("no host") << "http:///a.mp4" << false;
    }
    void onlyNetworkStreams()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isRoomStreamUrl(url), allowed);
    }

    void episodeList_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("entries");
        QTest::newRow("sorted within a season")
            << R"({"seasons":[{"season_number":1,"episodes":[{"id":13,"episode_number":3},{"id":11,"episode_number":1},{"id":12,"episode_number":2}]}]})"
            << "s1e1#11 s1e2#12 s1e3#13";
        // The first season uses "season" and "number" where the second uses "season_number" and
        // "episode_number"; both spellings are read. Only episodes are sorted, so season 2 stays
        // ahead of season 1.
        QTest::newRow("seasons kept in the answer's order")
            << R"({"seasons":[{"season":2,"episodes":[{"id":21,"number":1}]},{"season_number":1,"episodes":[{"id":11,"episode_number":1}]}]})"
            << "s2e1#21 s1e1#11";
        // Numbers may arrive as strings or fractions. 1.9 is cut to 1, which puts id 30 before id
        // 31; rounded, it would be 2 and tie with the other episode.
        QTest::newRow("lenient numbers")
            << R"({"seasons":[{"season_number":"3","episodes":[{"id":"31","episode_number":"2"},{"id":30,"episode_number":1.9}]}]})"
            << "s3e1#30 s3e2#31";
        // A missing "seasons" or "episodes" key means an empty list, not an error. A "seasons"
        // value of the wrong type is another matter and throws, as
        // episodeListRefusesSeasonsThatAreNoList() checks.
        QTest::newRow("no seasons") << R"({})" << "";
        QTest::newRow("season without episodes") << R"({"seasons":[{"season_number":1}]})" << "";
    }
    void episodeList()
    {
        QFETCH(QString, answer);
        QFETCH(QString, entries);
        // The bytes from toUtf8() live until the end of the full expression, so the pointer is
        // still valid while json() copies the text.
        QCOMPARE(entriesText(episodeEntries(json(answer.toUtf8().constData()))), entries);
    }

    void episodeListRefusesSeasonsThatAreNoList()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, episodeEntries(json(R"({"seasons":"1,2"})")));
    }

    // Neighbours are found by position in the flat list, with no look at seasons: id 12 is at
    // index 1, and index 2 is already id 21, the first episode of season 2.
    void neighboursAcrossSeasons()
    {
        const QList<QVariantMap> entries = episodeEntries(
            json(R"({"seasons":[{"season_number":1,"episodes":[{"id":11,"episode_number":1},{"id":12,"episode_number":2}]},)"
                 R"({"season_number":2,"episodes":[{"id":21,"episode_number":1}]}]})"));
        const qsizetype last = indexOfEpisode(entries, 12);
        QCOMPARE(last, qsizetype(1));
        QCOMPARE(entries.at(last + 1).value(QStringLiteral("episode_id")).toLongLong(), 21);
        // An unknown id gives -1. A caller has to test for it before adding 1, because -1 + 1 is
        // 0, a valid index that would play the first episode.
        QCOMPARE(indexOfEpisode(entries, 99), qsizetype(-1));
    }

    void linkChoice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("url");
        QTest::newRow("quality matched without case")
            << R"({"links":[{"quality":"720p","url":"a"},{"quality":"1080P","url":"b"}]})" << "1080p" << "b";
        QTest::newRow("no match: the first")
            << R"({"links":[{"quality":"480p","url":"a"},{"quality":"720p","url":"b"}]})" << "1080p" << "a";
        QTest::newRow("no room quality: the first")
            << R"({"links":[{"quality":"480p","url":"a"},{"quality":"720p","url":"b"}]})" << "" << "a";
        // Download links are removed before qualities are compared, and their type is matched
        // without case. So "d" is gone although its 1080p fits, and the 720p watch link is taken
        // as the first one left.
        QTest::newRow("download links dropped")
            << R"({"links":[{"quality":"1080p","url":"d","type":"Download"},{"quality":"720p","url":"w","type":"watch"}]})" << "1080p" << "w";
        QTest::newRow("only download links") << R"({"links":[{"quality":"1080p","url":"d","type":"download"}]})" << "1080p" << "";
        QTest::newRow("no links") << R"({})" << "720p" << "";
    }
    void linkChoice()
    {
        QFETCH(QString, answer);
        QFETCH(QString, quality);
        QFETCH(QString, url);
        const auto link = chooseLink(playableLinks(json(answer.toUtf8().constData())), quality);
        // No link and a link with an empty url both compare as an empty string here, so the rows
        // that expect "" do not tell the two apart.
        QCOMPARE(link ? link->value(QStringLiteral("url")).toString() : QString(), url);
    }
};

QTEST_GUILESS_MAIN(TestRoomPlaybackRules)
#include "test_room_playback_rules.moc"
