/*
 * Checks how progress made on downloaded files is kept and shown next to server progress. The
 * store turns a watched entry into a record, keyed by kind and content id, and saves each user's
 * records as one JSON text in the preferences. mergeOfflineIntoCwFlat then puts such records into
 * a flat list of rows, where it adds, updates or removes offline rows and leaves server rows
 * alone. Timestamps from both sources are read into UTC milliseconds so that they can be compared.
 * Broken or odd stored data has to cost no more than the entry it sits in.
 */
#include "data/stores/offline_watch_store.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace nivra::test;

namespace {

// An episode carries two ids: contentId is the episode, and seriesId 55 is the title it belongs
// to. The merge writes the series id to the row's "id" and the episode id to "episode_id".
OfflineWatchRecord episodeRecord(qint64 episodeId, qint64 pos, qint64 dur)
{
    OfflineWatchRecord r;
    r.kind = QStringLiteral("ep");
    r.contentId = episodeId;
    r.pos = pos;
    r.dur = dur;
    r.at = QStringLiteral("2025-03-01T18:04:05.000Z");
    r.title = QStringLiteral("سریال نمونه");
    r.poster = QStringLiteral("/img/p.jpg");
    r.backdrop = QStringLiteral("/img/b.jpg");
    r.seriesId = 55;
    r.season = 1;
    r.episode = 3;
    r.path = QStringLiteral("/downloads/nivra_412_720p.mp4");
    r.quality = QStringLiteral("720p");
    return r;
}

// Starts from an episode record and clears the series fields, so path, images and time are the
// same for both kinds and a difference in the merged rows comes from the kind and ids.
OfflineWatchRecord movieRecord(qint64 titleId, qint64 pos, qint64 dur)
{
    OfflineWatchRecord r = episodeRecord(titleId, pos, dur);
    r.kind = QStringLiteral("movie");
    r.seriesId = 0;
    r.season = 0;
    r.episode = 0;
    return r;
}

// The row has no from_downloads mark, which is what keeps the merge from taking it for an offline
// row, even when an offline movie has the same id.
QJsonObject serverMovieRow(qint64 id)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("is_series"), 0}, {QStringLiteral("title"), QStringLiteral("server")},
                       {QStringLiteral("progress"), 10}, {QStringLiteral("position"), 100}};
}

// A watched item with the fields a case names; the rest keep their defaults.
OfflineWatchEntry entry(qint64 contentId, qint64 position = 0, qint64 duration = 0, const QString &title = {})
{
    OfflineWatchEntry e;
    e.contentId = contentId;
    e.position = position;
    e.duration = duration;
    e.title = title;
    return e;
}

} // namespace

class TestOfflineWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergeAddsUpdatesAndDrops_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<double>("progress");
        QTest::newRow("4 s is too early") << qint64(4) << qint64(3600) << false << 0.0;
        // Progress is a percentage: 5 of 3600 seconds is 5 / 36, about 0.14. With a duration of 0
        // there is nothing to divide by, so the row is kept with progress 0.
        QTest::newRow("5 s counts") << qint64(5) << qint64(3600) << true << 5.0 / 36.0;
        QTest::newRow("unknown duration") << qint64(30) << qint64(0) << true << 0.0;
        // The pair around the end: 3400 of 3600 is 94.4 % with 200 s left and stays, while 950 of
        // 1000 is 95 % with 50 s left and gets no row.
        QTest::newRow("200 s left, 94.4 %") << qint64(3400) << qint64(3600) << true << 3400.0 / 36.0;
        QTest::newRow("50 s left is finished") << qint64(3550) << qint64(3600) << false << 0.0;
        QTest::newRow("95 % is finished") << qint64(950) << qint64(1000) << false << 0.0;
        QTest::newRow("past the end is finished") << qint64(4000) << qint64(3600) << false << 0.0;
    }
    void mergeAddsUpdatesAndDrops()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(bool, hasRow);
        QFETCH(double, progress);
        // Each table row runs for both kinds, since the limits for too early and finished are the
        // same for episodes and movies.
        for (bool episode : {true, false}) {
            const OfflineWatchRecord r = episode ? episodeRecord(412, pos, dur) : movieRecord(77, pos, dur);
            QList<QJsonObject> rows;
            // The list starts empty, so a finished or too early record must not add a row, and any
            // other adds exactly one.
            mergeOfflineIntoCwFlat(rows, {r});
            QCOMPARE(rows.size(), hasRow ? 1 : 0);
            if (!hasRow)
                continue;
            const QJsonObject row = rows.first();
            QCOMPARE(row.value(QStringLiteral("id")).toInteger(), episode ? 55 : 77);
            QCOMPARE(row.value(QStringLiteral("is_series")).toInteger(), episode ? 1 : 0);
            // A movie row must lack the episode_id key altogether, not hold it as 0.
            QCOMPARE(row.contains(QStringLiteral("episode_id")), episode);
            if (episode) {
                QCOMPARE(row.value(QStringLiteral("episode_id")).toInteger(), 412);
                QCOMPARE(row.value(QStringLiteral("season_number")).toInteger(), 1);
                QCOMPARE(row.value(QStringLiteral("episode_number")).toInteger(), 3);
            }
            // The percentage comes from a division, so it is compared within a small tolerance and
            // not for exact equality.
            QVERIFY(qAbs(row.value(QStringLiteral("progress")).toDouble() - progress) < 1e-9);
            QCOMPARE(row.value(QStringLiteral("position")).toInteger(), pos);
            QCOMPARE(row.value(QStringLiteral("duration")).toInteger(), dur);
            QCOMPARE(row.value(QStringLiteral("duration_seconds")).toInteger(), dur);
            QCOMPARE(row.value(QStringLiteral("from_downloads")), QJsonValue(true));
            QCOMPARE(row.value(QStringLiteral("offline_path")).toString(), r.path);
            QCOMPARE(row.value(QStringLiteral("last_watched_at")).toString(), r.at);
            QCOMPARE(row.value(QStringLiteral("original_title")).toString(), QString());
        }
    }

    void secondMergeUpdatesTheOfflineRow()
    {
        for (bool episode : {true, false}) {
            // For the movie case the server row has the same id as the offline record, so matching
            // by id alone would overwrite it.
            QList<QJsonObject> rows{serverMovieRow(77)};
            auto first = episode ? episodeRecord(412, 600, 3600) : movieRecord(77, 600, 3600);
            mergeOfflineIntoCwFlat(rows, {first});
            QCOMPARE(rows.size(), 2); // the server row and the offline row stand side by side

            auto later = first;
            later.pos = 1800;
            later.at = QStringLiteral("2025-03-02T10:00:00.000Z");
            later.backdrop.clear(); // an empty image keeps the row's one
            later.path = QStringLiteral("/moved/file.mp4");
            mergeOfflineIntoCwFlat(rows, {later});
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0), serverMovieRow(77)); // never touched
            const QJsonObject row = rows.at(1);
            QCOMPARE(row.value(QStringLiteral("position")).toInteger(), 1800);
            // 1800 of 3600 seconds is exactly 50, so a plain comparison works here.
            QCOMPARE(row.value(QStringLiteral("progress")).toDouble(), 50.0);
            QCOMPARE(row.value(QStringLiteral("backdrop_url")).toString(), QStringLiteral("/img/b.jpg"));
            QCOMPARE(row.value(QStringLiteral("offline_path")).toString(), QStringLiteral("/moved/file.mp4"));
            QCOMPARE(row.value(QStringLiteral("last_watched_at")).toString(), later.at);

            // Finishing offline removes the offline row only.
            later.pos = 3590;
            mergeOfflineIntoCwFlat(rows, {later});
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.at(0), serverMovieRow(77));
        }
    }

    void offlineRowMatchingIgnoresLookalikes()
    {
        // A server episode row of the same episode id, and an offline movie row whose id equals
        // the episode id: neither is the offline episode.
        QJsonObject serverEpisode{{QStringLiteral("id"), 55}, {QStringLiteral("is_series"), 1}, {QStringLiteral("episode_id"), 412}};
        QJsonObject offlineMovie{{QStringLiteral("id"), 412}, {QStringLiteral("is_series"), 0}, {QStringLiteral("from_downloads"), true}};
        // This one is the offline episode: it has the from_downloads mark, and its series flag and
        // episode id match once the texts "1" and "412" are read as numbers. It is updated in
        // place, so the list stays at three rows.
        QJsonObject offlineEpisodeAsText{{QStringLiteral("id"), 55}, {QStringLiteral("is_series"), QStringLiteral("1")},
                                         {QStringLiteral("episode_id"), QStringLiteral("412")}, {QStringLiteral("from_downloads"), true}};
        QList<QJsonObject> rows{serverEpisode, offlineMovie, offlineEpisodeAsText};
        mergeOfflineIntoCwFlat(rows, {episodeRecord(412, 700, 3600)});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), serverEpisode);
        QCOMPARE(rows.at(1), offlineMovie);
        QCOMPARE(rows.at(2).value(QStringLiteral("position")).toInteger(), 700); // ids read leniently
    }

    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        // All expected values are built from this UTC instant. A text without a zone has to give
        // the same number, so it is read as UTC and not as local time.
        const qint64 base = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("server form, no zone") << QStringLiteral("2025-03-01 18:04:05") << base;
        QTest::newRow("ISO with Z") << QStringLiteral("2025-03-01T18:04:05Z") << base;
        QTest::newRow("store form") << QStringLiteral("2025-03-01T18:04:05.123Z") << base + 123;
        QTest::newRow("microseconds") << QStringLiteral("2025-03-01T18:04:05.123456Z") << base + 123;
        // A zone ahead of UTC means an earlier instant: 3.5 hours are 12,600,000 ms, taken off.
        // For -0500, 5 hours or 18,000,000 ms are added.
        QTest::newRow("offset +03:30") << QStringLiteral("2025-03-01T18:04:05+03:30") << base - 12600000;
        QTest::newRow("offset -0500") << QStringLiteral("2025-03-01T18:04:05-0500") << base + 18000000;
        QTest::newRow("lower-case z, blanks around") << QStringLiteral("  2025-03-01T18:04:05z ") << base;
        // Missing seconds count as 0, which is 5 s before the base. A date without a time is not
        // accepted and gives 0, like the other unreadable texts.
        QTest::newRow("minutes only") << QStringLiteral("2025-03-01 18:04") << base - 5000;
        QTest::newRow("bare date") << QStringLiteral("2025-03-01") << qint64(0);
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("short") << QStringLiteral("2025-03") << qint64(0);
        QTest::newRow("garbage") << QStringLiteral("yesterday evening") << qint64(0);
        // A month of 13 is not an error but carries into the next year, so 2024-13-01 is 1 January
        // 2025.
        QTest::newRow("month rolls over") << QStringLiteral("2024-13-01 00:00:00")
                                          << QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // Times before 1970 are negative, so a negative result is a real time, while unreadable
        // text gives 0.
        QTest::newRow("before 1970") << QStringLiteral("1969-12-31T23:59:59.999Z") << qint64(-1);
    }
    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(cwTimestampMillis(text), ms);
    }

    void effectiveTimeIsTheLater()
    {
        // The two times come in different text forms, so they have to be compared as milliseconds:
        // 18:04:06 wins over 18:04:05. With the second time absent the first one counts alone, and
        // with neither the result is 0.
        QCOMPARE(cwEffectiveTimeMillis(QStringLiteral("2025-03-01 18:04:05"), QStringLiteral("2025-03-01T18:04:06Z")),
                 cwTimestampMillis(QStringLiteral("2025-03-01T18:04:06Z")));
        QCOMPARE(cwEffectiveTimeMillis(QStringLiteral("2025-03-01 18:04:05"), std::nullopt),
                 cwTimestampMillis(QStringLiteral("2025-03-01T18:04:05Z")));
        QCOMPARE(cwEffectiveTimeMillis(QString(), std::nullopt), 0);
    }

    void storeRecordsPerUserInOrder()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        // These milliseconds are 2025-03-01T18:04:05.000Z, the "at" value expected in the stored
        // text further down. The store takes the time from the clock, not from the entry.
        FakeClock clock(1740852245000);
        {
            // The inner block ends this Preferences and its store before the file is opened again,
            // so the later checks read what reached the file and not what was still in memory.
            Preferences prefs(path);
            OfflineWatchStore store(&prefs, &clock);
            store.record(0, entry(1));  // no user: ignored
            store.record(17, entry(0)); // no content: ignored
            // An ignored entry must not even create the user's key, so nothing is stored for a
            // user who has watched nothing.
            QVERIFY(!prefs.contains(OfflineWatchStore::storeKey(17)));

            OfflineWatchEntry ep = entry(412, 600, 3600, QStringLiteral("سریال"));
            ep.isEpisode = true;
            ep.rowTitle = QStringLiteral("سریال فصل ۱ قسمت ۳");
            ep.seriesId = 55;
            ep.seasonNumber = 1;
            ep.episodeNumber = 3;
            ep.filePath = QStringLiteral("/d/a.mp4");
            ep.quality = QStringLiteral("720p");
            store.record(17, ep);
            store.record(17, entry(300, 60, 5400, QStringLiteral("فیلم")));
            store.record(17, entry(9, 10, 100));
            ep.position = 900; // re-recorded: keeps its place
            store.record(17, ep);
            QCOMPARE(store.get(17, 412, true)->pos, 900);
            QVERIFY(!store.get(17, 412, false)); // a movie 412 is another item
            QVERIFY(!store.get(9, 412, true));   // not the loaded user
        }
        Preferences prefs(path);
        const QString text = *prefs.getString(OfflineWatchStore::storeKey(17));
        // The start of the text fixes the key form "ep:412", the field order and the first place
        // of the re-recorded episode with its new position 900. A QJsonObject sorts its keys and
        // would put "at" first, so the order has to be kept when writing.
        QVERIFY2(text.startsWith(QStringLiteral(R"({"ep:412":{"kind":"ep","content_id":412,"pos":900,"dur":3600,"at":"2025-03-01T18:04:05.000Z","title")")),
                 qPrintable(text));
        OfflineWatchStore store(&prefs, &clock);
        store.init(17);
        const auto all = store.all(17);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.at(0).contentId, 412);
        QCOMPARE(all.at(1).contentId, 300);
        QCOMPARE(all.at(2).contentId, 9);
        QCOMPARE(all.at(0).title, QStringLiteral("سریال"));
        QCOMPARE(all.at(0).seriesId, 55);
        QCOMPARE(all.at(0).path, QStringLiteral("/d/a.mp4"));

        store.remove(17, 300, false);
        QCOMPARE(store.all(17).size(), 2);
        // A new store over the same preferences no longer sees the movie, so remove has to write
        // the change back and not just drop it from memory.
        OfflineWatchStore fresh(&prefs, &clock);
        fresh.init(17);
        QCOMPARE(fresh.all(17).size(), 2);
        QVERIFY(!fresh.get(17, 300, false));
    }

    void removeLoadsAnotherUserFirst()
    {
        Preferences prefs;
        FakeClock clock;
        prefs.setString(OfflineWatchStore::storeKey(18),
                        QStringLiteral(R"({"movie:1":{"kind":"movie","content_id":1,"pos":50},"movie:2":{"kind":"movie","content_id":2,"pos":60}})"));
        OfflineWatchStore store(&prefs, &clock);
        store.init(17);
        // User 17 is loaded, but the removal is for user 18. Their records have to be loaded
        // first; writing back without them would lose movie:2, which must survive. Afterwards user
        // 18 is the loaded one.
        store.remove(18, 1, false);
        QCOMPARE(store.loadedUserId(), 18);
        const QJsonObject stored = storedObject(prefs, OfflineWatchStore::storeKey(18));
        QCOMPARE(stored.keys(), QStringList{QStringLiteral("movie:2")});
    }

    void lenientRecordReading()
    {
        // Each field falls back on its own: "412" is read as a number, 61.9 is cut to 61, and "x"
        // and null give 0. A number as title becomes text, and a missing kind means a movie.
        const auto r = OfflineWatchRecord::fromMap(QJsonDocument::fromJson(
            R"({"content_id":"412","pos":61.9,"dur":"x","title":5,"series_id":null})").object());
        QCOMPARE(r.kind, QStringLiteral("movie"));
        QCOMPARE(r.contentId, 412);
        QCOMPARE(r.pos, 61);
        QCOMPARE(r.dur, 0);
        QCOMPARE(r.title, QStringLiteral("5"));
        QCOMPARE(r.seriesId, 0);
        QCOMPARE(r.path, QString());

        // Numbers beyond 64 bits read as the missing field does.
        const auto huge = OfflineWatchRecord::fromMap(QJsonDocument::fromJson(
            R"({"content_id":1e19,"pos":-1e19,"dur":9.2233720368547758e18,"series_id":1e300,"season":2})").object());
        QCOMPARE(huge.contentId, 0);
        QCOMPARE(huge.pos, 0);
        QCOMPARE(huge.dur, 0);
        QCOMPARE(huge.seriesId, 0);
        QCOMPARE(huge.season, 2);
    }

    void brokenEntriesAreAbsentOthersSurvive()
    {
        Preferences prefs;
        FakeClock clock;
        prefs.setString(OfflineWatchStore::storeKey(17),
                        QStringLiteral(R"({"ep:1":"oops","ep:2":{"kind":"ep","content_id":2,"pos":70,"dur":700}})"));
        OfflineWatchStore store(&prefs, &clock);
        // The expected warning has to be announced before the call that prints it. The test also
        // fails if the warning does not come, so this checks that a skipped entry is reported by
        // its key.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ep:1")));
        store.init(17);
        QVERIFY(!store.get(17, 1, true));
        QCOMPARE(store.get(17, 2, true)->pos, 70);
        QCOMPARE(store.all(17).size(), 1);

        // Unreadable text as a whole: nothing, and the next record starts afresh.
        prefs.setString(OfflineWatchStore::storeKey(18), QStringLiteral("{not json"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("offline_watch_18")));
        store.init(18);
        QVERIFY(store.all(18).isEmpty());
        // The failed load left the broken text in the preferences, so record reads it again and
        // warns a second time. It then replaces the text, and a new store can read the entry back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("offline_watch_18")));
        store.record(18, entry(5, 30, 300));
        OfflineWatchStore again(&prefs, &clock);
        again.init(18);
        QCOMPARE(again.get(18, 5, false)->pos, 30);
    }
};

QTEST_GUILESS_MAIN(TestOfflineWatch)
#include "test_offline_watch.moc"
