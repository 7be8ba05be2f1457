#pragma once

// A feed dropping players as the user pages on, for the tests of either video item: the
// engine stops, goes at the next turns while libmpv is still stopping or opening, and the item
// lets go of its render context meanwhile. A drop that never returns aborts the test.
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/mpv_core.h"
#include "frame_counter.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace nivra::test {

inline std::unique_ptr<LibmpvEngine> makeSilentEngine()
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    return std::make_unique<LibmpvEngine>(options);
}

// Every thread's stack to the log, where gdb is at hand and may look at its parent: what a wait
// that never ends waits for.
inline void logAllStacks()
{
#ifndef _WIN32
    std::fflush(stderr);
    const std::string dump = "gdb -p " + std::to_string(getpid()) + " -batch -ex 'thread apply all bt' 1>&2 2>/dev/null";
    [[maybe_unused]] const int rc = std::system(dump.c_str());
#endif
}

// Aborts the process when no step is reported for 120 s: a drop that never returns would
// otherwise leave the test hanging until the runner's own time-out, with no word of where: every
// thread's stack goes to the log first.
class DropWatchdog
{
    // A step opens players and plays them to their second frame: on a machine whose every core
    // is busy (a dozen players starting at once beside other work) that took over 30 s.
    static constexpr std::chrono::seconds kStepLimit{120};

public:
    DropWatchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~DropWatchdog()
    {
        {
            std::lock_guard guard(m_lock);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    DropWatchdog(const DropWatchdog &) = delete;
    DropWatchdog &operator=(const DropWatchdog &) = delete;
    void stepped()
    {
        {
            std::lock_guard guard(m_lock);
            ++m_step;
        }
        m_wake.notify_one();
    }

private:
    void watch()
    {
        std::unique_lock guard(m_lock);
        while (!m_done) {
            const int seen = m_step;
            if (!m_wake.wait_for(guard, kStepLimit, [&] { return m_done || m_step != seen; })) {
                std::fprintf(stderr, "a player's drop did not return (after %d drops)\n", m_step);
                logAllStacks();
                std::abort();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    int m_step = 0;
    std::thread m_thread;
};

// A shown window for small OpenGL video items, placed side by side as they come; null when it
// could not be shown.
inline std::unique_ptr<QmlScene> dropScene()
{
    auto scene = std::make_unique<QmlScene>(QByteArrayLiteral("import QtQuick\nItem {}\n"), QSize(640, 400),
                                            QUrl(QStringLiteral("drops.qml")), Qt::black);
    if (!scene->errors.isEmpty()) {
        qWarning().noquote() << scene->errors;
        return nullptr;
    }
    if (!QTest::qWaitForWindowExposed(scene->view.get()))
        return nullptr;
    return scene;
}

inline std::unique_ptr<GlVideoItem> smallItem(QQuickItem *root, int place)
{
    auto item = std::make_unique<GlVideoItem>();
    item->setParentItem(root);
    item->setPosition(QPointF((place % 3) * 200, 20));
    item->setSize(QSizeF(160, 90));
    return item;
}

// One scene frame drawn and shown after whatever changed before. One that does not come in time
// logs every thread's stack: the render thread may be held inside libmpv.
inline bool nextFrame(QQuickWindow *window)
{
    if (FrameCounter(window).next())
        return true;
    logAllStacks();
    return false;
}

// An engine and the item drawing it.
template<typename Item>
struct DroppedPlayer
{
    std::unique_ptr<LibmpvEngine> engine;
    std::unique_ptr<Item> item;
};

// Plays `count` players of `clip`, three at a time: every third is dropped while it still
// opens, the others once they show frames. The oldest goes at each step, at a different point
// of its stop; `afterDrop(player, step)` runs after its engine went (the player's item is still
// there). Leaves the last two players in `players`; every dropped player's core must go.
template<typename Item>
void dropPlayersWhileStopping(const QString &clip, int count, const std::function<std::unique_ptr<Item>(int)> &makeItem,
                              std::vector<DroppedPlayer<Item>> &players,
                              const std::function<void(DroppedPlayer<Item> &, int)> &afterDrop = {})
{
    std::mt19937 random(20261217);
    DropWatchdog watchdog;
    for (int i = 0; i < count; ++i) {
        DroppedPlayer<Item> p{makeSilentEngine(), makeItem(i)};
        p.item->setEngine(p.engine.get());
        auto open = p.engine->open(clip);
        if (i % 3 != 0) {
            QVERIFY(await(std::move(open)));
            p.engine->play();
            QTRY_VERIFY(p.item->framesRendered() > 1);
        }
        players.push_back(std::move(p));
        if (players.size() < 3)
            continue;
        // The oldest goes, at a different point of its life each time.
        DroppedPlayer<Item> gone = std::move(players.front());
        players.erase(players.begin());
        gone.engine->stop();
        const int turns = std::uniform_int_distribution<int>(0, 3)(random);
        for (int t = 0; t < turns; ++t)
            QCoreApplication::processEvents();
        gone.engine.reset();
        QVERIFY(gone.item->engine() == nullptr);
        if (afterDrop)
            afterDrop(gone, i);
        watchdog.stepped();
    }
    // The dropped players' cores all go (off this thread, each may take a fifth of a second),
    // the two still held stay.
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::living(), 2, 60000);
}

// The feed's drops under the OpenGL item on `window`, its items below `root`: every other dropped
// item goes with its engine (its node is deleted), the others stay a frame longer; each drop is
// over once a frame after it is shown.
inline void dropGlPlayersWhileStopping(const QString &clip, int count, QQuickWindow *window, QQuickItem *root,
                                       std::vector<DroppedPlayer<GlVideoItem>> &players)
{
    dropPlayersWhileStopping<GlVideoItem>(
        clip, count, [root](int i) { return smallItem(root, i); }, players,
        [window](DroppedPlayer<GlVideoItem> &gone, int step) {
            if (step % 2 == 0)
                gone.item.reset();
            QVERIFY(nextFrame(window));
        });
}

} // namespace nivra::test
