/*
 * Checks the local watch stores, which keep positions, watch times and chosen links per user as
 * JSON objects in the preferences, together with the entry keys and the thresholds that sort
 * titles into started and finished. The store tests follow one path: init loads one user's entries
 * into a copy in memory, a write goes through to the preferences, and get answers from the copy.
 * Many tests therefore look at both sides, the copy through get and the stored text through the
 * preferences. Each store test builds its own Preferences, so no state passes from one test to the
 * next.
 */
#include "data/stores/local_watch_stores.h"
#include "data/stores/watch_thresholds.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {


} // namespace

class TestWatchStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryKeys_data()
    {
        // The episode column is an optional because a missing episode and episode 0 are different
        // entries: the first ends in "movie", the second in "0".
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("title");
        QTest::addColumn<std::optional<qint64>>("episode");
        QTest::addColumn<QString>("key");
        QTest::newRow("movie") << qint64(17) << qint64(452) << std::optional<qint64>() << QStringLiteral("17:452:movie");
        QTest::newRow("episode") << qint64(17) << qint64(452) << std::optional<qint64>(908) << QStringLiteral("17:452:908");
        QTest::newRow("other user") << qint64(9) << qint64(452) << std::optional<qint64>(908) << QStringLiteral("9:452:908");
        // 12345678901 does not fit in 32 bits, so a key built through a narrower integer or in
        // exponent form would fail here. Episode 0 in the same row shows that presence decides the
        // last part, not a non-zero value.
        QTest::newRow("large ids in decimal") << qint64(12345678901) << qint64(1) << std::optional<qint64>(0)
                                              << QStringLiteral("12345678901:1:0");
    }
    void entryKeys()
    {
        QFETCH(qint64, user);
        QFETCH(qint64, title);
        QFETCH(std::optional<qint64>, episode);
        QFETCH(QString, key);
        QCOMPARE(watchEntryKey(user, title, episode), key);
    }

    void thresholds_data()
    {
        QTest::addColumn<double>("pos");
        QTest::addColumn<double>("dur");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("nearlyFinished");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("incomplete");
        // pos, dur, episode, progress -> nearly finished, complete, incomplete
        QTest::newRow("episode 300 s left") << 1500.0 << 1800.0 << true << 0.0 << true << true << false;
        // One second decides: 1800 - 1499 = 301 s left is still incomplete, while the row above
        // with exactly 300 s left is finished, so the episode limit is inclusive.
        QTest::newRow("episode 301 s left") << 1499.0 << 1800.0 << true << 0.0 << false << false << true;
        // The limit for a movie is wider than for an episode: 1000 s left is too much, but the 900
        // s of the next row already count as nearly finished.
        QTest::newRow("movie 1000 s left") << 1500.0 << 2500.0 << false << 0.0 << false << false << true;
        QTest::newRow("movie 900 s left") << 1600.0 << 2500.0 << false << 0.0 << true << true << false;
        // With 9900 s left the position says nothing about the end, so the progress of 95
        // completes the item alone. Nearly finished stays false because it is worked out without
        // the progress.
        QTest::newRow("progress 95 completes") << 100.0 << 10000.0 << false << 95.0 << false << true << false;
        QTest::newRow("progress 94.9 does not") << 100.0 << 10000.0 << false << 94.9 << false << false << true;
        // Position and duration are both 0 here, yet the item is complete: a high enough progress
        // needs neither of them.
        QTest::newRow("progress 96") << 0.0 << 0.0 << true << 96.0 << false << true << false;
        // Not complete does not imply incomplete. An item at position 0 with no progress is
        // neither, so it does not count as started.
        QTest::newRow("never started") << 0.0 << 3600.0 << false << 0.0 << false << false << false;
        QTest::newRow("progress 40 at 1200 of 3600") << 1200.0 << 3600.0 << false << 40.0 << false << false << true;
        // A plain subtraction would give 0 - 1200 = -1200 s left and pass for finished. A duration
        // of 0 means the end is unknown, so the item stays incomplete.
        QTest::newRow("unknown duration") << 1200.0 << 0.0 << true << 0.0 << false << false << true;
        // Only 105 s would be left, well inside the episode limit, but a position below 0 counts
        // as not started and all three answers are false.
        QTest::newRow("negative position") << -5.0 << 100.0 << true << 0.0 << false << false << false;
    }
    void thresholds()
    {
        QFETCH(double, pos);
        QFETCH(double, dur);
        QFETCH(bool, episode);
        QFETCH(double, progress);
        QFETCH(bool, nearlyFinished);
        QFETCH(bool, complete);
        QFETCH(bool, incomplete);
        QCOMPARE(WatchThresholds::isNearlyFinished(pos, dur, episode), nearlyFinished);
        QCOMPARE(WatchThresholds::isEpisodeComplete(pos, dur, episode, progress), complete);
        QCOMPARE(WatchThresholds::isIncompleteItem(pos, dur, episode, progress), incomplete);
    }

    void positionRecordsAreStoredPerUser()
    {
        Preferences prefs;
        FakeClock clock(1740852245123); // 2025-03-01T18:04:05.123Z
        LocalPositionStore store(&prefs, &clock);
        // User 9 is loaded on purpose while the record below is for user 17, to separate what is
        // written from what the copy in memory shows.
        store.init(9);

        store.record(17, 452, std::nullopt, 1200, 3600);
        // On disk for 17 at once, with the time of the write in UTC.
        const QJsonObject entry = storedObject(prefs, QStringLiteral("local_watch_pos_17"))
                                      .value(QStringLiteral("17:452:movie")).toObject();
        QCOMPARE(entry.value(QStringLiteral("pos")).toInt(), 1200);
        QCOMPARE(entry.value(QStringLiteral("dur")).toInt(), 3600);
        QCOMPARE(entry.value(QStringLiteral("at")).toString(), QStringLiteral("2025-03-01T18:04:05.123Z"));
        // ...but user 9 is the loaded one.
        QVERIFY(!store.get(17, 452, std::nullopt));
        // Switching the user replaces the copy with what the preferences hold for 17, which is how
        // the earlier write becomes visible.
        store.init(17);
        QCOMPARE(store.get(17, 452, std::nullopt), (LocalPositionRecord{1200, 3600}));
        QVERIFY(!store.get(17, 452, 908)); // an episode of the same title is another entry
        QVERIFY(!store.get(9, 452, std::nullopt));
    }

    void positionValues_data()
    {
        // The stored column is raw JSON put in as the value of one entry, so a row can hold any
        // JSON type and not just an object.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        // Two zeros say nothing worth resuming, so they are read as no record. One usable number
        // is enough to keep the entry, as the next row shows.
        QTest::newRow("both zero") << R"({"pos":0,"dur":0})" << false << qint64(0) << qint64(0);
        QTest::newRow("zero pos with duration") << R"({"pos":0,"dur":3600})" << true << qint64(0) << qint64(3600);
        QTest::newRow("fractions truncated") << R"({"pos":12.9,"dur":99.5})" << true << qint64(12) << qint64(99);
        QTest::newRow("text values count as 0") << R"({"pos":"12","dur":50})" << true << qint64(0) << qint64(50);
        QTest::newRow("not an object") << R"("1200")" << false << qint64(0) << qint64(0);
        QTest::newRow("a list") << R"([1200, 3600])" << false << qint64(0) << qint64(0);
        QTest::newRow("beyond 64 bits counts as 0") << R"({"pos":1e19,"dur":3600})" << true << qint64(0) << qint64(3600);
        // The second number is 2^63 as a double, one past the largest qint64, so a range check
        // that lets the bound itself through would fail. Both values become 0, and the entry is
        // then dropped like the "both zero" row.
        QTest::newRow("both beyond 64 bits") << R"({"pos":-1e19,"dur":9.2233720368547758e18})" << false << qint64(0) << qint64(0);
    }
    void positionValues()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasRecord);
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        Preferences prefs;
        FakeClock clock;
        prefs.setString(QStringLiteral("local_watch_pos_17"),
                        QStringLiteral(R"({"17:1:movie":%1,"17:2:movie":{"pos":60,"dur":120}})").arg(stored));
        LocalPositionStore store(&prefs, &clock);
        store.init(17);
        const auto r = store.get(17, 1, std::nullopt);
        QCOMPARE(r.has_value(), hasRecord);
        // Rows without a record leave the optional empty, and it must not be dereferenced then.
        if (r)
            QCOMPARE(*r, (LocalPositionRecord{pos, dur}));
        // The neighbour entry survives whatever its sibling holds.
        QCOMPARE(store.get(17, 2, std::nullopt), (LocalPositionRecord{60, 120}));
    }

    void negativeValuesAreStoredAsZero()
    {
        Preferences prefs;
        FakeClock clock;
        LocalPositionStore store(&prefs, &clock);
        store.init(17);
        store.record(17, 5, 6, -30, 1800);
        QCOMPARE(store.get(17, 5, 6), (LocalPositionRecord{0, 1800}));
        // The default of -1 tells a stored 0 from a missing or non-numeric value, which toInt()
        // would also give as 0.
        QCOMPARE(storedObject(prefs, QStringLiteral("local_watch_pos_17")).value(QStringLiteral("17:5:6"))
                     .toObject().value(QStringLiteral("pos")).toInt(-1),
                 0);
    }

    void initReadsOnceWhileTheCopyHoldsEntries()
    {
        Preferences prefs;
        FakeClock clock;
        prefs.setString(QStringLiteral("local_watch_pos_17"), QStringLiteral(R"({"17:1:movie":{"pos":10,"dur":20}})"));
        LocalPositionStore store(&prefs, &clock);
        store.init(17);
        // Written behind the store's back: a second init does not read it.
        prefs.setString(QStringLiteral("local_watch_pos_17"), QStringLiteral(R"({"17:1:movie":{"pos":99,"dur":20}})"));
        // The user is the same and the copy holds an entry, so this call keeps position 10 and
        // does not pick up the 99 now in the preferences.
        store.init(17);
        QCOMPARE(store.get(17, 1, std::nullopt)->pos, 10);

        // With an empty copy, init reads again.
        prefs.setString(QStringLiteral("local_watch_pos_18"), QStringLiteral("{}"));
        // The user changes, so this does load, but finds no entries. An empty copy does not count
        // as loaded, and the init two lines further down reads the preferences again.
        store.init(18);
        prefs.setString(QStringLiteral("local_watch_pos_18"), QStringLiteral(R"({"18:1:movie":{"pos":7,"dur":20}})"));
        store.init(18);
        QCOMPARE(store.get(18, 1, std::nullopt)->pos, 7);
    }

    void writesKeepEntriesWrittenElsewhere()
    {
        Preferences prefs;
        FakeClock clock;
        LocalPositionStore store(&prefs, &clock);
        store.init(17);
        // Another path (a second store object, an older build) wrote its entry meanwhile.
        prefs.setString(QStringLiteral("local_watch_pos_17"), QStringLiteral(R"({"17:3:movie":{"pos":5,"dur":9,"at":"x"}})"));
        // The store's copy was loaded before entry 17:3 existed. Writing that copy out whole would
        // erase the entry, so a write has to merge into the text stored at that moment.
        store.record(17, 4, std::nullopt, 50, 100);
        const QJsonObject stored = storedObject(prefs, QStringLiteral("local_watch_pos_17"));
        QVERIFY(stored.contains(QStringLiteral("17:3:movie")));
        QVERIFY(stored.contains(QStringLiteral("17:4:movie")));
    }

    void closeWritesBothSurvive()
    {
        // Two progress saves within one preference flush window, and a restart after it.
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        FakeClock clock;
        {
            // The inner block ends the life of the stores and then of this Preferences before the
            // file is opened again, so the second half sees only what reached the disk.
            Preferences prefs(path);
            LocalPositionStore a(&prefs, &clock);
            LocalPositionStore b(&prefs, &clock); // e.g. the player and the home feed's copy
            a.init(17);
            b.init(17);
            a.record(17, 1, 11, 100, 1000);
            b.record(17, 1, 12, 200, 1000);
            // The copy in a has never seen episode 12, which b wrote. This third write must update
            // episode 11 from 100 to 150 and still leave b's entry in place.
            a.record(17, 1, 11, 150, 1000);
        }
        Preferences prefs(path);
        LocalPositionStore again(&prefs, &clock);
        again.init(17);
        QCOMPARE(again.get(17, 1, 11), (LocalPositionRecord{150, 1000}));
        QCOMPARE(again.get(17, 1, 12), (LocalPositionRecord{200, 1000}));
    }

    void brokenStoredTextIsReadAsEmptyAndReplacedOnWrite_data()
    {
        QTest::addColumn<bool>("asWrongType");
        QTest::newRow("broken JSON") << false;
        QTest::newRow("wrong preference type") << true;
    }
    void brokenStoredTextIsReadAsEmptyAndReplacedOnWrite()
    {
        QFETCH(bool, asWrongType);
        Preferences prefs;
        FakeClock clock;
        // The two rows fail at different points: one value is text that stops in the middle of a
        // JSON string, the other is an integer where text is expected. Both must end the same way.
        if (asWrongType)
            prefs.setInt(QStringLiteral("link_pref_17"), 5);
        else
            prefs.setString(QStringLiteral("link_pref_17"), QStringLiteral("{\"17:1:movie\": \"http://a"));
        LocalLinkPreference links(&prefs);
        // The expected warning has to be announced before the call that logs it, and the test
        // fails if it does not come. This makes the warning part of the checked behaviour.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("link_pref_17")));
        links.init(17);
        QVERIFY(!links.get(17, 1, std::nullopt));
        // A failed read still counts as loading user 17. The store is empty but belongs to that
        // user.
        QCOMPARE(links.loadedUserId(), 17);

        // The next write does not fail forever on the broken text: it starts a fresh object.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("link_pref_17")));
        // The warning comes a second time because the write reads the stored text again before
        // merging, and init left the broken value as it was.
        links.set(17, 2, std::nullopt, QStringLiteral("http://h/b.mp4"));
        QCOMPARE(storedObject(prefs, QStringLiteral("link_pref_17")).value(QStringLiteral("17:2:movie")).toString(),
                 QStringLiteral("http://h/b.mp4"));
    }

    void textStoresReadTextForms()
    {
        Preferences prefs;
        FakeClock clock;
        prefs.setString(QStringLiteral("local_watched_at_17"),
                        QStringLiteral(R"({"17:1:movie":"2025-01-01T00:00:00.000Z","17:2:movie":12,"17:3:movie":{"x":1}})"));
        LocalWatchTracker tracker(&prefs, &clock);
        // An object cannot be turned into text, so that entry alone is skipped with a warning
        // naming its key. The number 12 is taken as "12", and the other entries stay readable.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("17:3:movie")));
        tracker.init(17);
        QCOMPARE(tracker.get(17, 1, std::nullopt), QStringLiteral("2025-01-01T00:00:00.000Z"));
        QCOMPARE(tracker.get(17, 2, std::nullopt), QStringLiteral("12"));
        QVERIFY(!tracker.get(17, 3, std::nullopt));
    }

    void trackerAndLinksWrite()
    {
        Preferences prefs;
        FakeClock clock(1740852245000);
        LocalWatchTracker tracker(&prefs, &clock);
        LocalLinkPreference links(&prefs);
        tracker.init(17);
        links.init(17);
        tracker.record(17, 8, 80);
        QCOMPARE(tracker.get(17, 8, 80), QStringLiteral("2025-03-01T18:04:05.000Z"));
        links.set(17, 8, 80, QString()); // an empty URL changes nothing at all
        // The check is on the key itself, since even an empty object written for user 17 would be
        // a change.
        QVERIFY(!prefs.contains(QStringLiteral("link_pref_17")));
        links.set(17, 8, 80, QStringLiteral("https://cdn/x/720.mp4"));
        QCOMPARE(links.get(17, 8, 80), QStringLiteral("https://cdn/x/720.mp4"));
        QCOMPARE(storedObject(prefs, QStringLiteral("link_pref_17")).value(QStringLiteral("17:8:80")).toString(),
                 QStringLiteral("https://cdn/x/720.mp4"));
    }

    void freezeOtherEpisodes()
    {
        Preferences prefs;
        FakeClock clock;
        LocalWatchTracker tracker(&prefs, &clock);
        tracker.init(17);
        tracker.record(17, 55, 2); // episode 2 already has a local time
        // The time is kept before the freeze so that it can be compared later with both the copy
        // and the stored text.
        const QString local2 = *tracker.get(17, 55, 2);

        // The first row shares id 55 but is no series, so the id alone does not select a row. Ids
        // are accepted as numbers or as text ("55", "2"), while an episode id of "x" or a missing
        // one is passed over.
        const QJsonArray server = QJsonDocument::fromJson(R"([
            {"id": 55, "is_series": 0, "episodes": [{"episode_id": 9, "last_watched_at": "2020-01-01 00:00:00"}]},
            {"id": "55", "is_series": 1, "episodes": [
                {"episode_id": 1, "last_watched_at": "2025-01-01 10:00:00"},
                {"episode_id": "2", "last_watched_at": "2025-01-02 10:00:00"},
                {"episode_id": 3, "last_watched_at": "2025-01-03 10:00:00"},
                {"episode_id": 4, "last_watched_at": ""},
                {"episode_id": "x", "last_watched_at": "2025-01-05 10:00:00"},
                {"last_watched_at": "2025-01-06 10:00:00"}
            ]}])").array();
        tracker.freezeOtherEpisodes(17, 55, 3, server);

        QCOMPARE(tracker.get(17, 55, 1), QStringLiteral("2025-01-01 10:00:00"));
        // The server offers "2025-01-02 10:00:00" for this episode, so an overwrite would show up
        // here.
        QCOMPARE(tracker.get(17, 55, 2), local2); // never replaced
        QVERIFY(!tracker.get(17, 55, 3)); // the current episode is skipped
        QVERIFY(!tracker.get(17, 55, 4)); // empty server time
        QVERIFY(!tracker.get(17, 55, 9)); // from the non-series row
        const QJsonObject stored = storedObject(prefs, QStringLiteral("local_watched_at_17"));
        QCOMPARE(stored.value(QStringLiteral("17:55:1")).toString(), QStringLiteral("2025-01-01 10:00:00"));
        QCOMPARE(stored.value(QStringLiteral("17:55:2")).toString(), local2);
        // Exactly episodes 1 and 2 are stored. The count also catches an entry made under some
        // other key from the unreadable or missing episode ids.
        QCOMPARE(stored.size(), 2);
    }

    void freezeWritesNothingWithoutServerTimes_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::newRow("no episodes list") << QByteArray(R"([{"id": 55, "is_series": 1}])");
        QTest::newRow("empty episodes") << QByteArray(R"([{"id": 55, "is_series": 1, "episodes": []}])");
        QTest::newRow("no non-empty time") << QByteArray(R"([{"id": 55, "is_series": 1, "episodes": [{"episode_id": 1, "last_watched_at": ""}]}])");
        // The flag is read more strictly than the ids: the text "1" does not mark a series,
        // although an id given as text is accepted.
        QTest::newRow("series flag as text") << QByteArray(R"([{"id": 55, "is_series": "1", "episodes": [{"episode_id": 1, "last_watched_at": "2025-01-01"}]}])");
        QTest::newRow("other series") << QByteArray(R"([{"id": 56, "is_series": 1, "episodes": [{"episode_id": 1, "last_watched_at": "2025-01-01"}]}])");
        // 1e19 is above the qint64 maximum of about 9.22e18. Such an id must match nothing, and
        // must not be clamped or wrapped into some other id.
        QTest::newRow("series id beyond 64 bits") << QByteArray(R"([{"id": 1e19, "is_series": 1, "episodes": [{"episode_id": 1, "last_watched_at": "2025-01-01"}]}])");
        QTest::newRow("episode id beyond 64 bits") << QByteArray(R"([{"id": 55, "is_series": 1, "episodes": [{"episode_id": 1e19, "last_watched_at": "2025-01-01"}]}])");
    }
    void freezeWritesNothingWithoutServerTimes()
    {
        QFETCH(QByteArray, server);
        Preferences prefs;
        FakeClock clock;
        LocalWatchTracker tracker(&prefs, &clock);
        tracker.init(17);
        // The spy starts after init, so it counts only changes made by the freeze. Counting
        // signals also catches a write that would store the same content again.
        QSignalSpy writes(&prefs, &Preferences::changed);
        // No current episode is given, so none is skipped for that reason, and the missing write
        // must come from the server data itself.
        tracker.freezeOtherEpisodes(17, 55, std::nullopt, QJsonDocument::fromJson(server).array());
        QCOMPARE(writes.count(), 0);
    }
};

// The guiless main runs the tests with a QCoreApplication, so no display is needed. The moc
// include after it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestWatchStores)
#include "test_watch_stores.moc"
