#include "foundation/signal_wait.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <optional>

namespace {

class Emitter : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void fired(int value);
};

} // namespace

class TestSignalWait : public QObject
{
    Q_OBJECT

private:
    // Starts the wait and returns its result once it settles (none when it never did).
    static std::optional<bool> run(QCoro::Task<bool> task, int patienceMs = 10000)
    {
        std::optional<bool> result;
        QCoro::connect(std::move(task), qApp, [&result](bool arrived) { result = arrived; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, patienceMs))
            return std::nullopt;
        return result;
    }

private Q_SLOTS:
    void settlesOnce_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("expected");
        QTest::newRow("signal in time") << QStringLiteral("signal") << true;
        QTest::newRow("time runs out") << QStringLiteral("timeout") << false;
        QTest::newRow("source destroyed") << QStringLiteral("destroyed") << false;
        // The signal and the time-out in the same turn of the event loop: the case where an
        // awaiter with its own timer was resumed twice and read freed memory.
        QTest::newRow("signal and time-out together") << QStringLiteral("both") << true;
    }
    void settlesOnce()
    {
        QFETCH(QString, road);
        QFETCH(bool, expected);
        auto emitter = std::make_unique<Emitter>();
        const auto timeout = std::chrono::milliseconds(road == QLatin1String("timeout") ? 50 : road == QLatin1String("both") ? 20 : 60000);
        std::optional<bool> result;
        int settlements = 0;
        QCoro::connect(signalWithin(emitter.get(), &Emitter::fired, timeout), qApp, [&](bool arrived) {
            result = arrived;
            ++settlements;
        });
        if (road == QLatin1String("signal")) {
            Q_EMIT emitter->fired(1);
        } else if (road == QLatin1String("destroyed")) {
            emitter.reset();
        } else if (road == QLatin1String("both")) {
            // Block past the time-out so its timer is due, then emit before the loop runs again.
            QElapsedTimer blocked;
            blocked.start();
            while (blocked.elapsed() < 60)
                QThread::msleep(5);
            Q_EMIT emitter->fired(2);
        }
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(*result, expected);
        // Later turns (a late timer, a late signal) change nothing.
        if (emitter)
            Q_EMIT emitter->fired(3);
        QTest::qWait(100);
        QCOMPARE(settlements, 1);
    }

    void nullSourceIsNoWait()
    {
        const std::optional<bool> result = run(signalWithin(static_cast<Emitter *>(nullptr), &Emitter::fired, std::chrono::milliseconds(60000)));
        QVERIFY(result.has_value());
        QVERIFY(!*result);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "test_signal_wait.moc"
