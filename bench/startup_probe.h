#pragma once

// What the two start-up children of bench_startup report, the same way on both sides: the
// moment their window has shown its first frame, and the first frame with content, on the
// monotonic clock the parent also reads, and the shared libraries the process had loaded by
// the first frame (from /proc/self/maps).

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace startupprobe {

inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Paths of the shared objects mapped into this process right now.
inline QSet<QByteArray> loadedLibraries()
{
    QSet<QByteArray> out;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QByteArray path = line.mid(slash).trimmed();
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.endsWith(".so") || name.contains(".so."))
            out.insert(path);
    }
    return out;
}

// Prints "first-frame <ns> libs <count> mpv <0|1>" at the window's first frame, then (with
// `quit`) ends the process through its event loop. Called before the window can render.
inline void reportFirstFrame(QQuickWindow *window, bool quit = true)
{
    auto *done = new std::atomic<bool>(false);
    // Direct: the threaded render loop swaps on its own thread; the moment is taken there.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [done, quit] {
        if (done->exchange(true))
            return;
        const qint64 at = monotonicNs();
        const QSet<QByteArray> libs = loadedLibraries();
        bool mpv = false;
        for (const QByteArray &path : libs)
            mpv = mpv || path.contains("libmpv");
        std::printf("first-frame %lld libs %lld mpv %d\n", static_cast<long long>(at), static_cast<long long>(libs.size()), mpv ? 1 : 0);
        std::fflush(stdout);
        if (quit)
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

// Prints "first-content <ns>" when the first frame that holds what `hasContent` looks for has
// been swapped, then calls `then` on the window's thread. `hasContent` reads the scene while it
// is synchronised to the renderer (the UI thread is blocked then, whichever render loop runs),
// so the frame it approves is the very frame whose swap is timed.
inline void reportFirstContent(QQuickWindow *window, std::function<bool()> hasContent, std::function<void()> then = {})
{
    struct Watch
    {
        std::atomic<bool> synced{false};
        std::atomic<bool> done{false};
    };
    auto watch = std::make_shared<Watch>();
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [watch, hasContent] {
        if (!watch->synced.load() && hasContent())
            watch->synced.store(true);
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [watch, window, then] {
        if (!watch->synced.load() || watch->done.exchange(true))
            return;
        std::printf("first-content %lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        if (then)
            QMetaObject::invokeMethod(window, then, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

} // namespace startupprobe
