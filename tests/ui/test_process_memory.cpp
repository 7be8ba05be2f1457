// The allocator's pools stay bounded however many threads allocate (libmpv starts a dozen
// per player); where the system keeps no such pools there is nothing to check. The app gives
// its freed memory back once the user has settled on a tab or screen, even while its window
// keeps drawing.
#include "platform/process_memory.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "runtime/app_runtime.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <clocale>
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

    // The home tab's slider draws a few frames a second for as long as it is shown, so a window
    // on it never rests: what the screens left behind had freed stayed with the allocator.
    void freedMemoryGoesBackOnceTheNavigationSettles()
    {
        std::setlocale(LC_NUMERIC, "C");
        AppRuntime::initToolkit();
        int drawn = 0; // before the app: its window may draw while it goes
        nivra::test::AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *window = app.window();
        QTimer frames;
        QObject::connect(&frames, &QTimer::timeout, window, &QQuickWindow::update);
        frames.start(50);
        QObject::connect(window, &QQuickWindow::afterAnimating, this, [&drawn] { ++drawn; });
        QTRY_VERIFY_WITH_TIMEOUT(drawn > 5, 30000);

        QSignalSpy givenBack(app.runtime(), &AppRuntime::freedMemoryGivenBack);
        app.runtime()->state()->navigation()->jumpToTab(2);
        drawn = 0;
        QTRY_VERIFY_WITH_TIMEOUT(givenBack.count() > 0, 60000);
        // The window did not rest meanwhile: it drew about every 50 ms.
        QVERIFY2(drawn > AppRuntime::kSettleTrimMs / 1000, qPrintable(QString::number(drawn)));
    }
};

int main(int argc, char **argv)
{
    // As the app's main() does, before anything starts a thread.
    ProcessMemory::limitAllocatorPools();
    QGuiApplication app(argc, argv);
    TestProcessMemory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_process_memory.moc"
