/*
 * Exercises FakeClock's timers, one-shot callbacks and coroutine sleep, then the helpers that
 * parse and format UTC times. Fake time moves by advance() alone, so a deadline can be tested to
 * the millisecond: step to one short of it, check that nothing ran, then add 1.
 */
#include "foundation/clock.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

class TestClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fakeTimersFireInOrder()
    {
        FakeClock clock;
        QStringList fired;
        std::unique_ptr<ClockTimer> periodic(clock.createTimer(nullptr));
        connect(periodic.get(), &ClockTimer::timeout, this, [&] { fired << QStringLiteral("p%1").arg(clock.nowMs() % 100000); });
        periodic->start(10000);
        clock.singleShot(3000, this, [&] { fired << QStringLiteral("once"); });

        clock.advance(2999);
        QVERIFY(fired.isEmpty());
        clock.advance(1);
        QCOMPARE(fired, QStringList{QStringLiteral("once")});
        // Moves fake time from 3000 to 23000 ms, passing two periods in one call. The timer must
        // fire for both, not once per advance().
        clock.advance(20000);
        QCOMPARE(fired.size(), 3); // once, then the periodic timer at 10 s and 20 s
        periodic->stop();
        clock.advance(100000);
        QCOMPARE(fired.size(), 3);
    }

    void singleShotSkipsWhenContextIsGone()
    {
        FakeClock clock;
        bool ran = false;
        auto *ctx = new QObject;
        clock.singleShot(100, ctx, [&] { ran = true; });
        delete ctx;
        // Goes past the 100 ms deadline, so ran stays false because the context died and not
        // because the time was never reached.
        clock.advance(200);
        QVERIFY(!ran);
    }

    void sleepResumesOnFakeTime()
    {
        FakeClock clock;
        bool done = false;
        auto task = [&]() -> QCoro::Task<> {
            co_await clock.sleep(1500);
            done = true;
        }();
        clock.advance(1499);
        // Lets queued events run, so the next check cannot pass merely because a resume was still
        // waiting in the event loop.
        QCoreApplication::processEvents();
        QVERIFY(!done);
        clock.advance(1);
        QTRY_VERIFY(done);
    }

    void isoAndParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso");
        QTest::newRow("zulu") << "2024-05-01T10:20:30Z" << "2024-05-01T10:20:30.000Z";
        QTest::newRow("no zone is utc") << "2024-05-01 10:20:30" << "2024-05-01T10:20:30.000Z";
        // 13:50:30 at +03:30 is 10:20:30 in UTC.
        QTest::newRow("offset") << "2024-05-01T13:50:30+03:30" << "2024-05-01T10:20:30.000Z";
        QTest::newRow("millis") << "2024-05-01T10:20:30.250Z" << "2024-05-01T10:20:30.250Z";
        QTest::newRow("garbage") << "yesterday" << "";
    }

    void isoAndParse()
    {
        QFETCH(QString, text);
        QFETCH(QString, iso);
        const QDateTime t = parseTimeUtc(text);
        // Text that fails to parse gives an invalid time, which is not passed to isoUtc().
        QCOMPARE(t.isValid() ? isoUtc(t) : QString(), iso);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
