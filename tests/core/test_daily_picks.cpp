/*
 * Tests DailyPicks from the bottom up: the text hash, the key of a title and the local day number
 * come first, then the choice built on them, then what is saved and rotated through Preferences. A
 * key depends on the title's id and the day, and the two lowest keys win, so expected ids such as
 * 5 and 4 hold only for the day the fake clock shows. The choice tests start that clock at noon of
 * 1 March 2025. initTestCase has to set the time zone before them, because the day number follows
 * local time.
 */
#include "data/stores/daily_picks.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <ctime>

using namespace nivra::test;

namespace {

// Stands in for the catalogue record: what the daily choice reads of a title.
struct Title
{
    // The tie to the daily key: together with the day it alone decides a title's rank. An id of 0
    // never counts as a title in the fallback pool.
    qint64 id = 0;
    // Both image addresses must be non-empty for a title to count as illustrated; losing either
    // one is enough to drop it from the preferred group.
    QString posterUrl = QStringLiteral("/p.jpg");
    QString backdropUrl = QStringLiteral("/b.jpg");
    bool links = true;
    [[nodiscard]] bool hasLinks() const { return links; }
};

// Titles made here keep the default links and images, so they pass both filters and only their ids
// decide the outcome.
QList<Title> titles(std::initializer_list<qint64> ids)
{
    QList<Title> out;
    for (qint64 id : ids)
        out.append(Title{id});
    return out;
}

// Keeps the order of the list, so a comparison with {5, 4} checks the ranking as well as the
// members.
QList<qint64> idsOf(const QList<Title> &list)
{
    QList<qint64> out;
    for (const Title &t : list)
        out << t.id;
    return out;
}

// 2025-03-01 12:00 in Tehran (UTC+03:30): day index 20148.
constexpr qint64 kNoonMar1 = 1740817800000;
// Advancing by this from noon lands on noon of the next day, which moves the day index by exactly
// one, 20148 to 20149.
constexpr qint64 kDayMs = 86400000;

} // namespace

// Slots share nothing but the process time zone; those that need a DailyPicks build their own with
// its own Preferences and FakeClock, so a saved day cannot leak from one to the next.
class TestDailyPicks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The day changes at local midnight: run in a zone far from UTC.
        qputenv("TZ", "Asia/Tehran");
        // The C library takes up a changed TZ only here. The check after it proves the zone is in
        // force: the same instant is 08:30 in UTC.
        tzset();
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(kNoonMar1, Qt::LocalTime).time(), QTime(12, 0));
    }

    // Fixed 64-bit values pin the hash bit for bit. If it changed, each title would get another
    // rank and the picks would differ from those of another build on the same day.
    void hashVectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint64>("hash");
        QTest::newRow("empty: the offset basis") << QString() << quint64(0xcbf29ce484222325ULL);
        QTest::newRow("a") << QStringLiteral("a") << quint64(0xaf63dc4c8601ec8cULL);
        // The same id and day appear among the keys below, where the result is
        // 6291107254538721924. This hash is smaller than 2^57, so the key is not simply the hash
        // of this text.
        QTest::newRow("452#20148") << QStringLiteral("452#20148") << quint64(0x01b926d3ce9d96baULL);
    }
    void hashVectors()
    {
        QFETCH(QString, text);
        QFETCH(quint64, hash);
        QCOMPARE(DailyPicks::fnv1a64(text), hash);
    }

    void dailyKeys_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("day");
        QTest::addColumn<qint64>("key");
        QTest::newRow("1 on day 0") << qint64(1) << qint64(0) << qint64(4745004440685697597LL);
        QTest::newRow("452 on 2025-03-01") << qint64(452) << qint64(20148) << qint64(6291107254538721924LL);
        // Keys are signed: a set top bit makes the key negative, and a negative key ranks ahead of
        // every positive one. Comparing them as unsigned would turn the order round.
        QTest::newRow("452 a day later, top bit set") << qint64(452) << qint64(20149) << qint64(-2121331918376772121LL);
        QTest::newRow("negative day") << qint64(7) << qint64(-1) << qint64(-94637370198505750LL);
        QTest::newRow("large id") << qint64(123456789) << qint64(20000) << qint64(6621176569308218234LL);
    }
    void dailyKeys()
    {
        QFETCH(qint64, id);
        QFETCH(qint64, day);
        QFETCH(qint64, key);
        QCOMPARE(DailyPicks::dailyKey(id, day), key);
    }

    void dayIndexFollowsTheLocalDate_data()
    {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<qint64>("day");
        // 00:00 UTC is 03:30 in Tehran, already 2 January there, hence day 1.
        QTest::newRow("1970-01-02 local") << QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC) << qint64(1);
        // 15:30 local time lies about a third of a day before the local epoch midnight. Division
        // that truncates towards zero would give 0; the index has to round down to -1.
        QTest::newRow("1969-12-31 local") << QDateTime(QDate(1969, 12, 31), QTime(12, 0), Qt::UTC) << qint64(-1);
        // This row and the next are one second apart, on either side of local midnight at 20:30
        // UTC. An index counted in UTC would give 20148 for both.
        QTest::newRow("23:59:59 Tehran") << QDateTime(QDate(2025, 3, 1), QTime(20, 29, 59), Qt::UTC) << qint64(20148);
        QTest::newRow("00:00 Tehran, still 1 March in UTC") << QDateTime(QDate(2025, 3, 1), QTime(20, 30), Qt::UTC) << qint64(20149);
    }
    void dayIndexFollowsTheLocalDate()
    {
        QFETCH(QDateTime, utc);
        QFETCH(qint64, day);
        QCOMPARE(DailyPicks::dayIndexOf(utc.toMSecsSinceEpoch()), day);
    }

    void picksOfDayIgnoreOrder()
    {
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        DailyPicks picks(&prefs, &clock);
        QList<Title> pool = titles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // Keys of day 20148: 5 and 4 are the two lowest (both with the top bit set).
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{5, 4}));
        // Sorting by key must make the pool's order irrelevant, since a server may list the same
        // titles differently on each request.
        std::reverse(pool.begin(), pool.end());
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{5, 4}));
        // Short pools are no error: none gives none, and one title gives that title alone.
        QVERIFY(picks.picksOfDay(QList<Title>()).isEmpty());
        QCOMPARE(idsOf(picks.picksOfDay(titles({9}))), QList<qint64>{9});
        clock.advance(kDayMs);
        // The pool is still reversed and unchanged otherwise; only the day differs. Title 4 stays
        // in by its new key, not because it was picked the day before.
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{4, 7}));
    }

    void linkAndImageFilters()
    {
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        DailyPicks picks(&prefs, &clock);
        QList<Title> pool = titles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        for (Title &t : pool)
            t.links = t.id == 1 || t.id == 2;
        // Two linked titles: no unlinked title is ever picked.
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{2, 1}));
        // One linked title: the link filter is ignored.
        pool[1].links = false;
        // Only title 1 has links now, too few for two picks, so all ten compete again and the
        // plain result of the day returns.
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{5, 4}));
        // Illustrated titles are preferred when there are at least two.
        for (Title &t : pool) {
            t.links = true;
            // Titles 9 and 6 keep both images. They win over 5 and 4, whose keys are lower,
            // because the image filter runs before the ranking.
            if (t.id != 9 && t.id != 6)
                t.backdropUrl.clear();
        }
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{9, 6}));
        pool[5].posterUrl.clear(); // title 6: only one illustrated left, so all count
        QCOMPARE(idsOf(picks.picksOfDay(pool)), (QList<qint64>{5, 4}));
    }

    void stableForTheDayAcrossRestartAndNewNextDay()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        FakeClock clock(kNoonMar1);
        const QList<Title> movies = titles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        const QList<Title> series = titles({101, 102, 103});
        const QList<Title> anime = titles({201});
        {
            // The block ends the life of both objects, so the next one has to get the picks back
            // from the file, as after a restart of the app.
            Preferences prefs(path);
            DailyPicks picks(&prefs, &clock);
            picks.load();
            // Pools from the cached home data do not fix the first picks of an installation.
            picks.setPools(movies, series, anime, false);
            QVERIFY(!prefs.contains(QStringLiteral("nivra_daily_picks_v1")));
            // The last argument is what differs from the call above: with true the first picks are
            // saved, with false they are not.
            picks.setPools(movies, series, anime, true);
            QCOMPARE(picks.savedDay(), 20148);
            QCOMPARE(picks.savedIds(DailyPicks::Movies), (QList<qint64>{5, 4}));
        }
        // Restart the same day: a pool that changed (title 14 would now win) still shows the
        // saved picks while they are in it.
        QList<Title> changed = titles({14, 10, 9, 8, 7, 6, 5, 4});
        {
            Preferences prefs(path);
            DailyPicks picks(&prefs, &clock);
            // Shows that a fresh choice would put 14 first, which gives the check after load() its
            // meaning: {5, 4} can then come only from the saved picks.
            QCOMPARE(idsOf(picks.picksOfDay(changed)).first(), 14);
            picks.load();
            QCOMPARE(idsOf(picks.picksFor(changed, DailyPicks::Movies)), (QList<qint64>{5, 4}));
            QCOMPARE(idsOf(picks.picksFor(series, DailyPicks::Series)).size(), 2);
            QCOMPARE(idsOf(picks.picksFor(anime, 3)), QList<qint64>{201});

            // None of the saved ids in the pool: computed for today, nothing saved.
            QSignalSpy writes(&prefs, &Preferences::changed);
            QCOMPARE(idsOf(picks.picksFor(titles({20, 21, 22}), DailyPicks::Movies)).size(), 2);
            QCOMPARE(writes.count(), 0);

            // The next day: the first request rotates from the pools at hand and saves.
            clock.advance(kDayMs);
            // False held back the very first save, yet it does not hold back this one: picks of
            // day 20148 exist, so the set moves on to 20149.
            picks.setPools(movies, series, QList<Title>(), false);
            QCOMPARE(picks.savedDay(), 20149);
            QCOMPARE(idsOf(picks.picksFor(movies, DailyPicks::Movies)), (QList<qint64>{4, 7}));
            // An empty pool at rotation keeps that category's earlier ids.
            QCOMPARE(picks.savedIds(DailyPicks::Anime), QList<qint64>{201});
        }
        // A new Preferences on the same path reads what was written, not what the earlier objects
        // held in memory.
        Preferences prefs(path);
        const QJsonObject saved = storedObject(prefs, QStringLiteral("nivra_daily_picks_v1"));
        QCOMPARE(saved.value(QStringLiteral("day")).toInteger(), 20149);
        QCOMPARE(saved.value(QStringLiteral("movies")).toArray(), (QJsonArray{4, 7}));
    }

    void noRotationWithoutPools()
    {
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        // Day 20147 is the day before the clock's. The movies list mixes a whole number, a
        // fraction that is cut to 2, and a text that is dropped; series is an object where a list
        // is expected and reads as empty.
        prefs.setString(QStringLiteral("nivra_daily_picks_v1"), QStringLiteral(R"({"day":20147,"movies":[1,2.9,"3"],"series":{},"anime":[5]})"));
        DailyPicks picks(&prefs, &clock);
        picks.load();
        QCOMPARE(picks.savedDay(), 20147);
        QCOMPARE(picks.savedIds(DailyPicks::Movies), (QList<qint64>{1, 2})); // non-numbers dropped
        QVERIFY(picks.savedIds(DailyPicks::Series).isEmpty());
        // Yesterday's picks are not today's: computed from the given pool.
        QCOMPARE(idsOf(picks.picksFor(titles({1, 2, 3, 4, 5}), DailyPicks::Movies)), (QList<qint64>{5, 4}));
        QCOMPARE(picks.savedDay(), 20147); // no pools handed over yet: nothing rotated
        picks.setPools(QList<Title>(), QList<Title>(), QList<Title>(), true);
        QCOMPARE(picks.savedDay(), 20147); // all pools empty
    }

    void brokenSavedPicksAreIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("{\"day\":");
        // The day must be a JSON number. With it unusable the whole record is dropped: title 7 is
        // in the pool below but is not shown as a saved pick.
        QTest::newRow("day as text") << QStringLiteral(R"({"day":"20148","movies":[7]})");
    }
    void brokenSavedPicksAreIgnored()
    {
        QFETCH(QString, stored);
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        prefs.setString(QStringLiteral("nivra_daily_picks_v1"), stored);
        DailyPicks picks(&prefs, &clock);
        // Has to be registered before load(), and the test fails if no such warning comes. The
        // pattern covers the message of either row.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nivra_daily_picks_v1|saved day")));
        picks.load();
        QVERIFY(!picks.savedDay());
        QCOMPARE(idsOf(picks.picksFor(titles({7, 1, 2, 3, 4, 5}), DailyPicks::Movies)), (QList<qint64>{5, 4}));
        picks.setPools(titles({1, 2, 3}), titles({4}), titles({5}), true);
        QCOMPARE(picks.savedDay(), 20148); // replaced by a good value
    }

    void numbersBeyond64BitsReadAsAbsent()
    {
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        // 1e19 exceeds the qint64 maximum of about 9.22e18, and the series value is 2^63 as a
        // double, one past that maximum. Converting such doubles is undefined in C++, so they must
        // be sorted out by range first; 7 and 2.5 in the same list survive as 7 and 2.
        prefs.setString(QStringLiteral("nivra_daily_picks_v1"),
                        QStringLiteral(R"({"day":1e19,"movies":[1e19,7,-1e19,2.5],"series":[9.2233720368547758e18]})"));
        DailyPicks picks(&prefs, &clock);
        picks.load();
        QVERIFY(!picks.savedDay());
        QCOMPARE(picks.savedIds(DailyPicks::Movies), (QList<qint64>{7, 2}));
        QVERIFY(picks.savedIds(DailyPicks::Series).isEmpty());
    }

    // The given pool's own picks come first and the fallback only fills the gap up to two. With
    // nothing left to add, as when both hold only title 8, the result stays shorter.
    void guaranteedTopsUpFromTheFallback()
    {
        Preferences prefs;
        FakeClock clock(kNoonMar1);
        DailyPicks picks(&prefs, &clock);
        QList<Title> fallback = titles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        fallback[2].posterUrl.clear(); // 3: not illustrated
        fallback.append(Title{0});      // id 0 never counts
        // A one-title pool gets the first daily pick of the fallback, never itself again.
        QCOMPARE(idsOf(picks.picksForGuaranteed(titles({5}), fallback, 3)), (QList<qint64>{5, 4}));
        QCOMPARE(idsOf(picks.picksForGuaranteed(titles({8}), fallback, 3)), (QList<qint64>{8, 5}));
        QCOMPARE(idsOf(picks.picksForGuaranteed(QList<Title>(), fallback, 3)), (QList<qint64>{5, 4}));
        QCOMPARE(idsOf(picks.picksForGuaranteed(titles({8}), titles({8}), 3)), QList<qint64>{8});
        QCOMPARE(idsOf(picks.picksForGuaranteed(titles({1, 2}), fallback, 3)).size(), 2);
    }
};

// Starts a QCoreApplication, no window system needed. The moc include below must stay, as the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDailyPicks)
#include "test_daily_picks.moc"
