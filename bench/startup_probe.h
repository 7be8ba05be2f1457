#pragma once

// What the two start-up children of bench_startup report, the same way on both sides: the
// moment their window has shown its first frame, on the monotonic clock the parent also
// reads, and the shared libraries the process had loaded by then (from /proc/self/maps).

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QQuickWindow>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cstdio>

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

} // namespace startupprobe
