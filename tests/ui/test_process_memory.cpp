// The allocator's pools stay bounded however many threads allocate (libmpv starts a dozen
// per player); where the system keeps no such pools there is nothing to check.
#include "platform/process_memory.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TestProcessMemory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void poolsStayBoundedAcrossThreads()
    {
        if (ProcessMemory::allocatorPools() < 0)
            QSKIP("this system's allocator does not report its pools");
        // Every thread allocates while all of them are alive, as a player's threads do.
        constexpr int kThreads = 24;
        std::atomic<int> started{0};
        std::atomic<bool> release{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&started, &release] {
                auto block = std::make_unique<char[]>(256 * 1024);
                block[0] = 1;
                ++started;
                while (!release)
                    std::this_thread::yield();
            });
        }
        QTRY_COMPARE(started.load(), kThreads);
        const int pools = ProcessMemory::allocatorPools();
        release = true;
        for (std::thread &t : threads)
            t.join();
        QVERIFY2(pools >= 1 && pools <= ProcessMemory::kMaxPools, qPrintable(QString::number(pools)));
    }
};

int main(int argc, char **argv)
{
    // As the app's main() does, before anything starts a thread.
    ProcessMemory::limitAllocatorPools();
    QCoreApplication app(argc, argv);
    TestProcessMemory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_process_memory.moc"
