// Today's pick: the score a card shows, and which titles a box shows and when it changes them.
#include "data/stores/daily_picks.h"
#include "features/home/domain/today_pick.h"
#include "foundation/preferences.h"
#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// 2025-03-01 12:00 in Tehran.
constexpr qint64 kNoon = 1740817800000;

// Puts the id into the video, poster and backdrop addresses, so movies with different ids share
// none of them.
Movie pickable(qint64 id)
{
    Movie movie;
    movie.id = id;
    movie.videoUrl = QStringLiteral("http://127.0.0.1/v/%1.mp4").arg(id);
    movie.posterUrl = QStringLiteral("http://127.0.0.1/p/%1.jpg").arg(id);
    movie.backdropUrl = QStringLiteral("http://127.0.0.1/b/%1.jpg").arg(id);
    return movie;
}

// Both ends are included: pool(1, 30) holds 30 movies, pool(100, 105) holds 6. Each call builds a
// new list, which boxFollowsTheDay needs to tell equal lists from the same list.
QList<Movie> pool(qint64 first, qint64 last)
{
    QList<Movie> out;
    for (qint64 id = first; id <= last; ++id)
        out.append(pickable(id));
    return out;
}

} // namespace

class TestTodayPick : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before the tests, since local time decides the date kNoon falls on. In Tehran midnight
    // is then 12 h away, whatever zone the machine uses.
    void initTestCase() { qputenv("TZ", "Asia/Tehran"); }

    void score_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("imdb");  // "-" for none
        QTest::addColumn<double>("score");
        QTest::newRow("a rating") << 7.9 << QStringLiteral("-") << 7.9;
        QTest::newRow("imdb text") << 0.0 << QStringLiteral(" 8.4 ") << 8.4;
        QTest::newRow("out of 100") << 0.0 << QStringLiteral("79") << 7.9;
        QTest::newRow("out of 1000") << 0.0 << QStringLiteral("790") << 7.9;
        // Not scaled down as 79 and 790 are: the score stops at 10.0.
        QTest::newRow("too large") << 0.0 << QStringLiteral("1500") << 10.0;
        QTest::newRow("unreadable") << 0.0 << QStringLiteral("N/A") << 0.0;
        QTest::newRow("empty") << 0.0 << QString() << 0.0;
        QTest::newRow("none") << 0.0 << QStringLiteral("-") << 0.0;
        QTest::newRow("rating out of 100") << 85.0 << QStringLiteral("-") << 8.5;
        QTest::newRow("negative") << -3.0 << QStringLiteral("-") << 0.0;
    }
    void score()
    {
        QFETCH(double, rating);
        QFETCH(QString, imdb);
        QFETCH(double, score);
        Movie movie;
        movie.rating = rating;
        // "-" leaves imdbScore as constructed, while the "empty" row assigns an empty text.
        if (imdb != QLatin1String("-"))
            movie.imdbScore = imdb;
        // Compared with a tolerance, because a scaled value such as 79 / 10 need not match 7.9 to
        // the last bit.
        QVERIFY2(std::abs(todayPickScore(movie) - score) < 1e-9, qPrintable(QString::number(todayPickScore(movie))));
    }

    // The same lists again make no new resolve; new lists with the same picks make no change;
    // within 60 s after midnight the next day's titles show without anyone asking.
    void boxFollowsTheDay()
    {
        // The box gets pointers to the clock and to daily, so both are declared first and
        // destroyed after it.
        Preferences prefs;
        FakeClock clock(kNoon);
        DailyPicks daily(&prefs, &clock);
        daily.load();
        TodayPickBox box(&daily, &clock, DailyPicks::Movies);
        QSignalSpy changed(&box, &TodayPickBox::picksChanged);
        const QList<Movie> candidates = pool(1, 30);
        const QList<Movie> fallback = pool(100, 105);
        box.update(candidates, fallback);
        QCOMPARE(box.picks().size(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(box.resolves(), 1);

        box.update(candidates, fallback);
        QCOMPARE(box.resolves(), 1);

        // Equal movies in newly built lists do cost a second resolve, but it finds the same two
        // picks, so picksChanged stays at one.
        box.update(pool(1, 30), pool(100, 105));
        QCOMPARE(box.resolves(), 2);
        QCOMPARE(changed.count(), 1);

        // The ids are copied now, because picks() gives the next day's titles once the clock has
        // passed midnight.
        const QList<qint64> today{box.picks()[0].id, box.picks()[1].id};
        // To 23:59:30, then one re-resolve period into the next day.
        const qint64 toMidnight = QDateTime::fromMSecsSinceEpoch(kNoon).secsTo(
                                      QDateTime(QDateTime::fromMSecsSinceEpoch(kNoon).date().addDays(1), QTime(0, 0)))
                                  * 1000;
        // toMidnight is 43200000 ms, so this stops at 23:59:30 with the picks unchanged; the next
        // 60000 ms lead to 00:00:30.
        clock.advance(toMidnight - 30000);
        QCOMPARE(changed.count(), 1);
        clock.advance(60000);
        QCOMPARE(changed.count(), 2);
        const QList<qint64> tomorrow{box.picks()[0].id, box.picks()[1].id};
        QVERIFY(today != tomorrow);
    }

    // Too few candidates: topped up from the row's own illustrated titles.
    void fallbackTopsUp()
    {
        Preferences prefs;
        FakeClock clock(kNoon);
        DailyPicks daily(&prefs, &clock);
        daily.load();
        TodayPickBox box(&daily, &clock, DailyPicks::Series);
        // One candidate for two places: 7 keeps the first, and one of 50 to 52 fills the second.
        box.update(QList<Movie>{pickable(7)}, pool(50, 52));
        QCOMPARE(box.picks().size(), 2);
        QCOMPARE(box.picks().first().id, 7);
    }
};

QTEST_GUILESS_MAIN(TestTodayPick)
#include "test_today_pick.moc"
