// The continue-watching items built from the server's rows and the home data: which episodes
// and movies count as unfinished, the local position that only moves an item forward, the
// order with its ties and local times, numbers that arrive as text, and what opening an item
// hands the player.
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/cw_items.h"
#include "foundation/preferences.h"
#include "fake_clock.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace cw_items;

namespace {

// Position, duration and progress are taken as QJsonValue rather than numbers, so that a test can
// pass 600, "600" or "bad" through the same helper. An episode keeps its length under "duration",
// while movieRow() writes "duration_seconds".
QJsonObject episode(qint64 id, QJsonValue position, QJsonValue duration, QJsonValue progress, int number = 1)
{
    return {{"episode_id", id}, {"season_number", 1}, {"episode_number", number}, {"position", position},
            {"duration", duration}, {"progress", progress}};
}

QJsonObject seriesRow(qint64 id, const QJsonArray &episodes, const QString &lastWatched = {})
{
    QJsonObject row{{"id", id}, {"title", "سریال"}, {"is_series", 1}, {"episodes", episodes}, {"poster_url", "/p.jpg"}};
    // An empty time leaves the key out altogether instead of storing an empty text, so tests that
    // don't care about order give rows without "last_watched_at".
    if (!lastWatched.isEmpty())
        row.insert("last_watched_at", lastWatched);
    return row;
}

// "extra_key" is a key the tests made up: movieThresholds() looks for it afterwards to see that a
// movie row's other fields survive the flattening.
QJsonObject movieRow(qint64 id, QJsonValue position, QJsonValue duration, QJsonValue progress, const QString &lastWatched = {})
{
    QJsonObject row{{"id", id}, {"title", "فیلم"}, {"is_series", 0}, {"position", position}, {"duration_seconds", duration},
                    {"progress", progress}, {"extra_key", "kept"}};
    if (!lastWatched.isEmpty())
        row.insert("last_watched_at", lastWatched);
    return row;
}

// Reduces a list to one number per item so that order can be compared in a single QCOMPARE.
// Episodes of one series share "id", so those tests pass "episode_id" as the key.
QList<qint64> ids(const QList<QJsonObject> &items, const char *key = "id")
{
    QList<qint64> out;
    for (const QJsonObject &i : items)
        out.append(integer(i, QString::fromLatin1(key)));
    return out;
}

} // namespace

// Most tests build rows with the helpers above, hand them to a function of cw_items together with
// local(), and compare the items that come back. The position store and the tracker stay empty
// unless a test records something, so by default the server's values decide alone.
class TestHomeCwItems : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // Declared before the two stores, which are given its raw pointer: members are destroyed in
    // reverse order, so the preferences outlive both stores when the fixture goes.
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<LocalPositionStore> positions;
    std::unique_ptr<LocalWatchTracker> tracker;

    // Bundles user 7 with borrowed pointers to the current stores. It is built anew for each call
    // because init() replaces the stores, and a kept copy would point at the old ones.
    Local local() const { return {7, positions.get(), tracker.get()}; }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a position recorded in one
    // row is not met through the same store in the next. The clock is not recreated, so tests that
    // depend on the time set it themselves.
    void init()
    {
        prefs = std::make_unique<Preferences>();
        positions = std::make_unique<LocalPositionStore>(prefs.get(), &clock);
        tracker = std::make_unique<LocalWatchTracker>(prefs.get(), &clock);
        // Both stores are opened for user 7, the same id that local() passes and that the tests
        // record under.
        positions->init(7);
        tracker->init(7);
    }

    // Only the unfinished, started episodes give items: at most 300 s left or 95 % is done.
    void seriesKeepsUnfinishedEpisodes()
    {
        // Episode 1 has 1500 - 1200 = 300 s left, exactly on the limit, and is dropped although
        // its progress is only 80. Episode 2 was never started. Episode 3 has 2100 s left at 22
        // percent and is the one that remains.
        const QList<QJsonObject> rows{seriesRow(40, {episode(1, 1200, 1500, 80, 1), episode(2, 0, 1500, 0, 2),
                                                     episode(3, 600, 2700, 22, 3)})};
        const QList<QJsonObject> items = flattenServerRows(rows, {}, local());
        QCOMPARE(items.size(), 1);
        QCOMPARE(integer(items[0], "episode_id"), 3);
        QCOMPARE(integer(items[0], "is_series"), 1);
        QCOMPARE(integer(items[0], "duration_seconds"), 2700);
        // An item built from an episode has a fixed set of keys. homeDataRecords() expects the
        // same 18 from the other source, so a key added to one builder has to be added to both and
        // to these counts.
        QCOMPARE(items[0].keys().size(), 18);
        // A series without an episode list gives nothing.
        QVERIFY(flattenServerRows({seriesRow(41, {})}, {}, local()).isEmpty());
    }

    void movieThresholds_data()
    {
        QTest::addColumn<QJsonValue>("position");
        QTest::addColumn<QJsonValue>("duration");
        QTest::addColumn<QJsonValue>("progress");
        QTest::addColumn<bool>("kept");
        // Movies get a wider margin than episodes: 800 s left already counts as finished, though
        // 86 percent is below the 95 percent limit, while the next row with 1000 s left stays.
        QTest::newRow("800 s left of a movie") << QJsonValue(5000) << QJsonValue(5800) << QJsonValue(86) << false;
        QTest::newRow("1000 s left of a movie") << QJsonValue(4800) << QJsonValue(5800) << QJsonValue(83) << true;
        // With a duration of 0 there is no remaining time to judge by, so the percentage alone has
        // to drop the row.
        QTest::newRow("96 percent") << QJsonValue(10) << QJsonValue(0) << QJsonValue(96) << false;
        QTest::newRow("never started") << QJsonValue(0) << QJsonValue(5800) << QJsonValue(0) << false;
        QTest::newRow("numbers as text") << QJsonValue("1325.7") << QJsonValue("5400") << QJsonValue("24.5") << true;
        QTest::newRow("finished, as text") << QJsonValue("5000") << QJsonValue("5800") << QJsonValue("86") << false;
        // The position reads as 0, yet the row is kept: a progress of 30 is enough to count as
        // started. The "never started" row has both at 0.
        QTest::newRow("odd text counts as 0") << QJsonValue("n/a") << QJsonValue(5400) << QJsonValue(30) << true;
    }
    void movieThresholds()
    {
        QFETCH(QJsonValue, position);
        QFETCH(QJsonValue, duration);
        QFETCH(QJsonValue, progress);
        QFETCH(bool, kept);
        const QList<QJsonObject> items = flattenServerRows({movieRow(9, position, duration, progress)}, {}, local());
        QCOMPARE(items.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(items[0].value("extra_key").toString(), QStringLiteral("kept"));
    }

    // A server movie row is the title's record with the watch fields over it: its "duration" is
    // the running time in minutes, its "duration_seconds" the watch length. 22 minutes into a
    // 93-minute film is not finished.
    void movieRowWithItsRunningTime()
    {
        // 93 minutes are 5580 s, so 4255 s are left. Taking the 93 of "duration" for seconds would
        // put position 1325 past the end and drop the film as finished.
        QJsonObject row = movieRow(13, 1325, 5580, 23.7);
        row.insert("duration", 93);
        const QList<QJsonObject> items = flattenServerRows({row}, {}, local());
        QCOMPARE(items.size(), 1);
        QCOMPARE(integer(items[0], "position"), 1325);
    }

    // Episode numbers as text are read as numbers: one odd value does not stop the row.
    void episodeNumbersAsText()
    {
        // "bad" reads as position 0, but progress "10" still marks episode 6 as started, so both
        // episodes give an item.
        const QList<QJsonObject> rows{seriesRow(50, {episode(5, "600", 2700, "22.2", 1), episode(6, "bad", 2700, "10", 2)})};
        const QList<QJsonObject> items = flattenServerRows(rows, {}, local());
        QCOMPARE(items.size(), 2);
        QCOMPARE(remainingMinutes(items[0]) > 0 || remainingMinutes(items[1]) > 0, true);
        // Either item may be the one at 22.2 percent, since this test does not fix their order.
        // The fraction is the percentage divided by 100, compared with a tolerance because it is a
        // double.
        QVERIFY(qAbs(progressFraction(items[0]) - 0.222) < 1e-9 || qAbs(progressFraction(items[1]) - 0.222) < 1e-9);
    }

    void mirrorMovesOnlyForward_data()
    {
        QTest::addColumn<qint64>("localPosition");
        QTest::addColumn<qint64>("expectedPosition");
        QTest::addColumn<qint64>("expectedDuration");
        QTest::addColumn<double>("expectedProgress");
        // When the local position wins, the duration and progress come along with it: 900 of 3600
        // s gives 25 percent, not 900 of the server's 3000. When it loses, all three server values
        // stay, 600 of 3000 being 20 percent.
        QTest::newRow("local further on") << qint64(900) << qint64(900) << qint64(3600) << 25.0;
        QTest::newRow("local behind") << qint64(300) << qint64(600) << qint64(3000) << 20.0;
    }
    void mirrorMovesOnlyForward()
    {
        QFETCH(qint64, localPosition);
        QFETCH(qint64, expectedPosition);
        QFETCH(qint64, expectedDuration);
        QFETCH(double, expectedProgress);
        positions->record(7, 12, std::nullopt, localPosition, 3600);
        const QJsonObject item = applyLocalPositionMirror(movieRow(12, 600, 3000, 20), 12, local());
        QCOMPARE(integer(item, "position"), expectedPosition);
        QCOMPARE(integer(item, "duration_seconds"), expectedDuration);
        QCOMPARE(number(item, "progress"), expectedProgress);
    }

    // A movie that the server has as never started stays when this device played it.
    void mirrorRunsBeforeTheFinishedTest()
    {
        // The server's zeros alone would drop both movies. With the local 1200 of 6000 s the first
        // has 4800 s left and stays; with 5900 the second has 100 s left and goes, so the mirror
        // can also finish a movie.
        positions->record(7, 14, std::nullopt, 1200, 6000);
        QCOMPARE(flattenServerRows({movieRow(14, 0, 6000, 0)}, {}, local()).size(), 1);
        positions->record(7, 15, std::nullopt, 5900, 6000);
        QCOMPARE(flattenServerRows({movieRow(15, 0, 6000, 0)}, {}, local()).size(), 0);
    }

    void sortTies_data()
    {
        QTest::addColumn<QList<QJsonObject>>("items");
        QTest::addColumn<QList<qint64>>("order");
        const QString t = QStringLiteral("2024-05-01T10:00:00Z");
        QJsonObject a{{"id", 1}, {"last_watched_at", t}, {"position", 100}, {"episode_number", 1}};
        QJsonObject b{{"id", 2}, {"last_watched_at", t}, {"position", 200}, {"episode_number", 1}};
        // Each newRow() copies the items as they are at that moment, so b can be changed between
        // rows to remove one tie-breaker after another. The input lists a first each time, so an
        // unsorted list would fail.
        QTest::newRow("larger position first") << QList<QJsonObject>{a, b} << QList<qint64>{2, 1};
        b["position"] = 100;
        b["episode_number"] = 4;
        QTest::newRow("larger episode number first") << QList<QJsonObject>{a, b} << QList<qint64>{2, 1};
        b["episode_number"] = 1;
        QTest::newRow("larger id last resort") << QList<QJsonObject>{a, b} << QList<qint64>{2, 1};
        // A time without a zone is taken as UTC, so 11:00 is later than 10:30Z. The position of
        // 900 in d must not matter, because positions count only when the times are equal.
        QJsonObject c{{"id", 3}, {"last_watched_at", "2024-05-01 11:00:00"}, {"position", 1}};
        QJsonObject d{{"id", 4}, {"last_watched_at", "2024-05-01T10:30:00.000Z"}, {"position", 900}};
        // Server text and store text compared as instants, not as texts ("2024-05-01 11" < "2024-05-01T").
        QTest::newRow("times as instants") << QList<QJsonObject>{d, c} << QList<qint64>{3, 4};
        // 10:00 at +03:30 is 06:30 UTC, half an hour before f, although its clock reading is the
        // larger one.
        QJsonObject e{{"id", 5}, {"last_watched_at", "2024-05-01T10:00:00+03:30"}, {"position", 1}};
        QJsonObject f{{"id", 6}, {"last_watched_at", "2024-05-01T07:00:00Z"}, {"position", 1}};
        QTest::newRow("zones respected") << QList<QJsonObject>{f, e} << QList<qint64>{6, 5};
    }
    void sortTies()
    {
        QFETCH(QList<QJsonObject>, items);
        QFETCH(QList<qint64>, order);
        globalSort(items, local());
        QCOMPARE(ids(items), order);
    }

    // A local watch time of 18:00 beats the server's 10:00 of the same day.
    void localTimeBeatsOlderServerTime()
    {
        QList<QJsonObject> items{
            {{"id", 21}, {"last_watched_at", "2024-05-01 12:00:00"}, {"position", 10}},
            {{"id", 22}, {"last_watched_at", "2024-05-01 10:00:00"}, {"position", 10}},
        };
        // The tracker stamps a record with the clock's time, so the clock must be set before
        // record().
        clock.setNowUtc(QDateTime(QDate(2024, 5, 1), QTime(18, 0), Qt::UTC));
        tracker->record(7, 22, std::nullopt);
        globalSort(items, local());
        QCOMPARE(ids(items), (QList<qint64>{22, 21}));
        // Without a user there is no order to impose.
        QList<QJsonObject> same = items;
        // The list is already in the order 22, 21, which the server times alone would reverse.
        // Finding it unchanged therefore shows that nothing was sorted at all.
        globalSort(same, Local{});
        QCOMPARE(same, items);
    }

    // Episodes of one series: the local time of the episode wins over the server's texts.
    void episodesOrderedByInstants()
    {
        clock.setNowUtc(QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC));
        // Episode 101 of series 60 is stamped 09:00 on 2 May. By server times 102 would lead with
        // 21:00 against 20:00, and it also comes first in the input.
        tracker->record(7, 60, 101);
        QJsonObject e1 = episode(101, 300, 2700, 11, 1);
        e1["last_watched_at"] = "2024-05-01 20:00:00";
        QJsonObject e2 = episode(102, 300, 2700, 11, 2);
        e2["last_watched_at"] = "2024-05-01T21:00:00Z";
        const QList<QJsonObject> items = flattenServerRows({seriesRow(60, {e2, e1})}, {}, local());
        QCOMPARE(ids(items, "episode_id"), (QList<qint64>{101, 102}));
    }

    void homeDataRecords()
    {
        Movie series;
        series.id = 70;
        series.title = "سریال";
        series.isSeries = true;
        // Episode 2 has 100 s left at 96 percent and is dropped, so the series gives a single
        // item.
        series.episodes = {episode(1, 600, 2700, 22, 1), episode(2, 2600, 2700, 96, 2)};
        Movie movie;
        movie.id = 71;
        movie.title = "فیلم";
        movie.position = 1325;
        movie.durationSeconds = 5400;
        movie.progress = 24.5;
        // A copy with the same id 71 and a backdrop. The movie itself has none, so the URL checked
        // below can only come from the catalogue list.
        Movie catalogueTitle = movie;
        catalogueTitle.backdropUrl = "http://x/b.jpg";
        const QList<QJsonObject> items = fromHomeData({series, movie}, {catalogueTitle}, local());
        QCOMPARE(ids(items), (QList<qint64>{70, 71}));
        QCOMPARE(items[0].keys().size(), 18);
        QCOMPARE(items[1].keys().size(), 14);
        QCOMPARE(items[1].value("backdrop_url").toString(), QStringLiteral("http://x/b.jpg"));
    }

    void cardTexts_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("label");
        // 30 s left show as 1 minute, not 0. The next row gives 0 because without a duration the
        // remaining time is unknown.
        QTest::newRow("one minute left") << QJsonObject{{"position", 3000}, {"duration_seconds", 3030}} << 1 << QString();
        QTest::newRow("no duration") << QJsonObject{{"position", 3000}, {"duration_seconds", 0}} << 0 << QString();
        QTest::newRow("episode label") << QJsonObject{{"is_series", 1}, {"season_number", 2}, {"episode_number", 5}} << 0
                                       << QStringLiteral("ف 2 · ق 5");
        // Season and episode 0 give no label, rather than a text with zeros in it.
        QTest::newRow("season 0 episode 0") << QJsonObject{{"is_series", 1}, {"season_number", 0}, {"episode_number", 0}} << 0 << QString();
    }
    void cardTexts()
    {
        QFETCH(QJsonObject, item);
        QFETCH(int, minutes);
        QFETCH(QString, label);
        QCOMPARE(remainingMinutes(item), minutes);
        QCOMPARE(episodeLabel(item), label);
    }

    void playerArgumentsOfAStreamedItem_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QVariant>("episodeId");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("season");
        // The start is cut to whole seconds before it becomes milliseconds: 1325.7 s gives
        // 1325000, not 1325700. The empty QVariant stands for a movie, which has no episode id,
        // and its season reads as 0.
        QTest::newRow("movie at 1325.7 s") << QJsonObject{{"id", 3}, {"is_series", 0}, {"position", 1325.7}, {"quality", "1080p"}}
                                           << QVariant() << qint64(1325000) << qint64(0);
        QTest::newRow("episode id as text") << QJsonObject{{"id", 4}, {"is_series", 1}, {"episode_id", "57"}, {"position", "90"},
                                                           {"season_number", "2"}, {"episode_number", 3}}
                                            << QVariant(qint64(57)) << qint64(90000) << qint64(2);
    }
    void playerArgumentsOfAStreamedItem()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QVariant, episodeId);
        QFETCH(qint64, startMs);
        QFETCH(qint64, season);
        Movie details;
        details.id = integer(item, "id");
        const QVariantMap args = playerArguments(item, details);
        QCOMPARE(args.value("movie").value<Movie>().id, details.id);
        // Validity is compared first because toLongLong() turns an invalid QVariant into 0, which
        // would hide the difference between an absent id and a zero one.
        QCOMPARE(args.value("episode_id").isValid(), episodeId.isValid());
        if (episodeId.isValid())
            QCOMPARE(args.value("episode_id").toLongLong(), episodeId.toLongLong());
        QCOMPARE(args.value("start_position").toLongLong(), startMs);
        QCOMPARE(args.value("season_number").toLongLong(), season);
    }

    void episodeIdBelowOneIsAbsent()
    {
        QVERIFY(!episodeIdOf({{"episode_id", 0}}));
        QVERIFY(!episodeIdOf({}));
        QVERIFY(!episodeIdOf({{"episode_id", "x"}}));
        // Fractions are cut off, not rounded: 57.9 gives 57.
        QCOMPARE(*episodeIdOf({{"episode_id", 57.9}}), 57);
    }

    void offlineArguments()
    {
        const QJsonObject item{{"id", 80}, {"title", "قسمت"}, {"is_series", 1}, {"episode_id", 801}, {"season_number", 1},
                               {"episode_number", 2}, {"position", 61.5}, {"quality", "720p"}, {"from_downloads", true},
                               {"offline_path", "/tmp/nivra_801_720p.mp4"}};
        const QVariantMap args = offlinePlayerArguments(item, episodeIdOf(item));
        const Movie m = args.value("movie").value<Movie>();
        // For a downloaded episode the movie handed to the player carries the episode's id 801,
        // while the series id 80 travels separately as "offline_series_id". The video address is
        // the local file path.
        QCOMPARE(m.id, 801);
        QCOMPARE(m.videoUrl, QStringLiteral("/tmp/nivra_801_720p.mp4"));
        QVERIFY(m.isSeries);
        QCOMPARE(args.value("offline").toBool(), true);
        QCOMPARE(args.value("offline_ask_resume").toBool(), true);
        QCOMPARE(args.value("offline_series_id").toLongLong(), 80);
        QCOMPARE(args.value("offline_series_title").toString(), QStringLiteral("قسمت"));
        QCOMPARE(args.value("start_position").toLongLong(), 61000);
        QCOMPARE(args.value("episode_number").toLongLong(), 2);
    }

    // A details request failed: the title page opens with the item itself, texts and all.
    void movieFromItemReadsTextNumbers()
    {
        const Movie m = movieFromItem({{"id", "33"}, {"title", "فیلم"}, {"position", "12"}, {"progress", "4.5"}, {"rating", "7.1"}},
                                      ServerConfig(QStringLiteral("http://h"), QStringLiteral("nivra")));
        QCOMPARE(m.id, 33);
        QCOMPARE(m.title, QStringLiteral("فیلم"));
    }

    void hiddenItemsDropped()
    {
        // The two key forms are "series::episode" for a streamed episode and "dl:id" for a
        // downloaded file. Hiding "1::5" must leave episode 6 of the same series in the list.
        QList<QJsonObject> items{{{"id", 1}, {"is_series", 1}, {"episode_id", 5}},
                                 {{"id", 1}, {"is_series", 1}, {"episode_id", 6}},
                                 {{"id", 2}, {"from_downloads", true}}};
        removeHidden(items, {"1::5", "dl:2"});
        QCOMPARE(items.size(), 1);
        QCOMPARE(CwHiddenStore::buildId(items[0]), QStringLiteral("1::6"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHomeCwItems)
#include "test_home_cw_items.moc"
