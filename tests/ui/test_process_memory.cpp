// The allocator's pools stay bounded however many threads allocate (libmpv starts a dozen
// per player); where the system keeps no such pools there is nothing to check. The app gives
// its freed memory back once the user has settled on a tab or screen, even while its window
// keeps drawing. Pictures keep mappings of their own however many were freed before them. A
// painted picture under a hidden item (a tab page kept alive behind the shown one) holds no pixels.
#include "platform/process_memory.h"
#include "presentation/kit/painted_picture.h"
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
#include <cstdlib>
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

    // glibc raises the size from which a block gets its own mapping each time such a block is
    // freed: after one big picture went, the next pictures came out of the pools, where their
    // holes stayed resident once freed. The first block stands for a picture freed before.
    void pictureBlocksKeepMappingsOfTheirOwn_data()
    {
        QTest::addColumn<qsizetype>("freedBefore");
        QTest::addColumn<qsizetype>("picture");
        QTest::newRow("poster after a reel cover") << qsizetype(3600 * 1024) << qsizetype(160 * 240 * 4);
        QTest::newRow("reel cover after a hero picture") << qsizetype(1280 * 800 * 4) << qsizetype(3600 * 1024);
        QTest::newRow("cover after a bigger one") << qsizetype(16 << 20) << qsizetype(600 * 1024);
    }
    void pictureBlocksKeepMappingsOfTheirOwn()
    {
        QFETCH(qsizetype, freedBefore);
        QFETCH(qsizetype, picture);
        if (ProcessMemory::allocatorFigures().ownMappings < 0)
            QSKIP("this system's allocator does not report its own mappings");
        // Through pointers the compiler cannot see through, so that no allocation is left out.
        void *(*volatile allocate)(size_t) = std::malloc;
        void (*volatile release)(void *) = std::free;
        char *before = static_cast<char *>(allocate(size_t(freedBefore)));
        QVERIFY(before);
        before[0] = 1;
        release(before);
        const int mappings = ProcessMemory::allocatorFigures().ownMappings;
        char *block = static_cast<char *>(allocate(size_t(picture)));
        QVERIFY(block);
        block[0] = 1;
        const int after = ProcessMemory::allocatorFigures().ownMappings;
        release(block);
        QCOMPARE(after, mappings + 1);
    }

    // The scene graph keeps the node of a hidden item, and with it the picture drawn into it.
    void hiddenPicturesHoldNoPixels()
    {
        AppRuntime::initToolkit();
        nivra::test::QmlScene s("import QtQuick\nimport Nivra\n"
                                "Item { width: 400; height: 200\n"
                                "  Item { objectName: 'page'; anchors.fill: parent\n"
                                "    GradientBox { width: 200; height: 200; colors: ['red'] }\n"
                                "    GradientBox { x: 200; width: 200; height: 200; colors: ['blue'] } } }",
                                QSize(400, 200), QUrl(QStringLiteral("qrc:/process-memory/Scene.qml")), Qt::black);
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        auto *page = s.find(QStringLiteral("page"));
        QVERIFY(page);
        const qint64 drawn = 2 * 200 * 200 * 4;
        QTRY_COMPARE_WITH_TIMEOUT(PaintedPicture::heldBytes(), drawn, 30000);
        page->setVisible(false);
        QTRY_COMPARE_WITH_TIMEOUT(PaintedPicture::heldBytes(), qint64(0), 30000);
        // Shown again, drawn again, in the frame that shows it.
        page->setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->grabWindow().pixelColor(300, 100), QColor(Qt::blue), 30000);
        QCOMPARE(PaintedPicture::heldBytes(), drawn);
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
    ProcessMemory::setUpAllocator();
    QGuiApplication app(argc, argv);
    TestProcessMemory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_process_memory.moc"
