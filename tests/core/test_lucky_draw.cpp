// The lucky draw's dealing with a seeded generator: which titles are dealt, when the pool is
// topped up and dealt again, the shared history, and one redraw at a time.
#include "features/home/domain/lucky_draw.h"
#include "fake_clock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Movie title(qint64 id, bool playable = true)
{
    Movie movie;
    movie.id = id;
    movie.title = QStringLiteral("Title %1").arg(id);
    if (playable)
        movie.videoUrl = QStringLiteral("http://127.0.0.1/v/%1.mp4").arg(id);
    return movie;
}

QList<Movie> titles(qint64 first, qint64 last, bool playable = true)
{
    QList<Movie> out;
    for (qint64 id = first; id <= last; ++id)
        out.append(title(id, playable));
    return out;
}

QSet<qint64> idsOf(const QList<Movie> &movies)
{
    QSet<qint64> ids;
    for (const Movie &m : movies)
        ids.insert(m.id);
    return ids;
}

// A catalogue page source that counts its calls and answers at once.
struct Pages
{
    QList<Movie> answer;
    bool fail = false;
    int calls = 0;
    QList<int> pages;

    LuckyDraw::FetchPage fetch()
    {
        return [this](int page) -> QCoro::Task<QList<Movie>> {
            ++calls;
            pages.append(page);
            if (fail)
                throw std::runtime_error("offline");
            co_return answer;
        };
    }
};

// Lets `ms` of fake time pass in small steps, running what each step woke up.
void pass(FakeClock &clock, qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 10) {
        clock.advance(std::min<qint64>(10, ms - done));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestLuckyDraw : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dealing_data()
    {
        QTest::addColumn<QList<Movie>>("pool");
        QTest::addColumn<QList<qint64>>("excluded");
        QTest::addColumn<QList<qint64>>("history");
        QTest::addColumn<QList<Movie>>("topUp");
        QTest::addColumn<int>("firstDeal");
        QTest::addColumn<bool>("toppedUp");
        QTest::addColumn<int>("afterTopUp");

        QTest::newRow("three usable: top-up without a new deal")
            << titles(1, 3) << QList<qint64>{} << QList<qint64>{} << titles(100, 110) << 3 << true << 3;
        QTest::newRow("two usable: dealt again after the top-up")
            << titles(1, 2) << QList<qint64>{} << QList<qint64>{} << titles(100, 110) << 2 << true << 5;
        QTest::newRow("all in the history: dealt again")
            << titles(1, 6) << QList<qint64>{} << QList<qint64>{1, 2, 3, 4, 5, 6} << QList<Movie>{} << 5 << true << 5;
        QTest::newRow("all excluded: dealt anyway, topped up")
            << titles(1, 4) << QList<qint64>{1, 2, 3, 4} << QList<qint64>{} << QList<Movie>{} << 4 << true << 4;
        QTest::newRow("twenty usable: no top-up")
            << titles(1, 20) << QList<qint64>{} << QList<qint64>{} << QList<Movie>{} << 5 << false << 5;
        QTest::newRow("ids of 0 only: nothing dealt, topped up")
            << QList<Movie>{title(0), title(0)} << QList<qint64>{} << QList<qint64>{} << QList<Movie>{} << 0 << true << 0;
    }
    void dealing()
    {
        QFETCH(QList<Movie>, pool);
        QFETCH(QList<qint64>, excluded);
        QFETCH(QList<qint64>, history);
        QFETCH(QList<Movie>, topUp);
        QFETCH(int, firstDeal);
        QFETCH(bool, toppedUp);
        QFETCH(int, afterTopUp);
        FakeClock clock;
        LuckyDrawHistory shown;
        for (qint64 id : history)
            shown.add(id);
        Pages pages;
        pages.answer = topUp;
        LuckyDraw draw(pages.fetch(), &clock, &shown, 7);
        // The top-up answers at once, so the first deal and the top-up's own deal happen in
        // one call; count the deal before the top-up by the first tickets signal.
        QList<int> deals;
        connect(&draw, &LuckyDraw::ticketsChanged, &draw, [&] { deals.append(int(draw.tickets().size())); });
        draw.update(pool, QSet<qint64>(excluded.begin(), excluded.end()));
        QVERIFY(!deals.isEmpty());
        QCOMPARE(deals.first(), firstDeal);
        QCOMPARE(pages.calls > 0, toppedUp);
        QCOMPARE(int(draw.tickets().size()), afterTopUp);
        if (toppedUp)
            QVERIFY(pages.pages.first() >= 1 && pages.pages.first() <= 1000);
    }

    // Fewer than two playable titles: the others are dealt too; two or more: only they are.
    void playableTitlesFirst()
    {
        FakeClock clock;
        LuckyDrawHistory shown;
        Pages pages;
        LuckyDraw one(pages.fetch(), &clock, &shown, 1);
        QList<Movie> pool = titles(1, 6, false);
        pool.append(title(7));
        one.update(pool, {});
        QCOMPARE(one.tickets().size(), 5);

        LuckyDrawHistory other;
        LuckyDraw two(pages.fetch(), &clock, &other, 1);
        pool.append(title(8));
        two.update(pool, {});
        QCOMPARE(idsOf(two.tickets()), (QSet<qint64>{7, 8}));
    }

    // The same seed deals the same tickets; a repeated id in the pool is dealt once.
    void seededAndDistinct()
    {
        FakeClock clock;
        Pages pages;
        LuckyDrawHistory a;
        LuckyDrawHistory b;
        LuckyDraw first(pages.fetch(), &clock, &a, 42);
        LuckyDraw second(pages.fetch(), &clock, &b, 42);
        QList<Movie> pool = titles(1, 30);
        pool.append(titles(1, 30));
        first.update(pool, {});
        second.update(pool, {});
        QList<qint64> x;
        QList<qint64> y;
        for (const Movie &m : first.tickets())
            x.append(m.id);
        for (const Movie &m : second.tickets())
            y.append(m.id);
        QCOMPARE(x, y);
        QCOMPARE(idsOf(first.tickets()).size(), 5);
    }

    void historyKeepsTheNewest400()
    {
        LuckyDrawHistory history;
        for (qint64 id = 1; id <= 400; ++id)
            history.add(id);
        history.add(5);
        QCOMPARE(history.ids().first(), 1);
        history.add(401);
        QCOMPARE(history.ids().size(), 400);
        QVERIFY(!history.contains(1));
        QCOMPARE(history.ids().first(), 2);
        QCOMPARE(history.ids().last(), 401);
    }

    // Two quick presses make one redraw; it waits for the exit, raises the draw number once and
    // deals five new keys; revealing every ticket celebrates once.
    void oneRedrawAtATime()
    {
        FakeClock clock;
        LuckyDrawHistory shown;
        Pages pages;
        LuckyDraw draw(pages.fetch(), &clock, &shown, 3);
        draw.setHideTickets([&clock]() -> QCoro::Task<> { co_await clock.sleep(260); });
        draw.update(titles(1, 40), {});
        QCOMPARE(draw.ticketKey(0), QStringLiteral("lucky_0_0"));
        QSignalSpy celebrated(&draw, &LuckyDraw::celebrated);
        for (int i = 0; i < 5; ++i)
            draw.onTicketRevealed();
        QCOMPARE(celebrated.count(), 1);

        QCoro::connect(draw.redraw(), &draw, [] {});
        QCoro::connect(draw.redraw(), &draw, [] {});
        QVERIFY(draw.redrawing());
        pass(clock, 250);
        QCOMPARE(draw.drawNumber(), 0);
        pass(clock, 120);
        QVERIFY(!draw.redrawing());
        QCOMPARE(draw.drawNumber(), 1);
        QCOMPARE(draw.revealedCount(), 0);
        QCOMPARE(draw.ticketKey(4), QStringLiteral("lucky_1_4"));
        QCOMPARE(draw.tickets().size(), 5);
    }

    // A redraw short of titles waits at most 4 s for its top-up, then goes on; a failed
    // top-up changes nothing.
    void redrawWaitsForItsTopUpAtMostFourSeconds()
    {
        FakeClock clock;
        LuckyDrawHistory shown;
        bool answered = false;
        LuckyDraw draw(
            [&](int) -> QCoro::Task<QList<Movie>> {
                co_await clock.sleep(10000);
                answered = true;
                co_return titles(500, 520);
            },
            &clock, &shown, 5);
        draw.update(titles(1, 3), {});
        QCOMPARE(draw.tickets().size(), 3);
        QVERIFY(draw.topUpRunning());
        QCoro::connect(draw.redraw(), &draw, [] {});
        pass(clock, 3990);
        QVERIFY(draw.redrawing());
        pass(clock, 130);
        QVERIFY(!draw.redrawing());
        QVERIFY(!answered);
        QCOMPARE(draw.tickets().size(), 3);
        pass(clock, 6000);
        QVERIFY(answered);
        QVERIFY(!draw.topUpRunning());
        QCOMPARE(draw.extraPool().size(), 21);

        Pages failing;
        failing.fail = true;
        LuckyDrawHistory other;
        LuckyDraw offline(failing.fetch(), &clock, &other, 5);
        offline.update(titles(1, 2), {});
        QCOMPARE(failing.calls, 1);
        QCOMPARE(offline.tickets().size(), 2);
        QVERIFY(!offline.topUpRunning());
        QVERIFY(offline.extraPool().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLuckyDraw)
#include "test_lucky_draw.moc"
