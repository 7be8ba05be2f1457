#pragma once

// What a bench reads of its own process, and how it lets the event loop run while it waits.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <functional>

namespace bench {

// A field of the process's status file (/proc/self/status) as its first number, or -1 where the
// system keeps no such file or the field is missing.
inline double statusField(const QByteArray &name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = name + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

inline double residentMiB()
{
    const double kib = statusField(QByteArrayLiteral("VmRSS"));
    return kib < 0 ? -1 : kib / 1024.0;
}

inline int threadCount()
{
    return int(statusField(QByteArrayLiteral("Threads")));
}

// Runs the event loop until `done` holds or `timeoutMs` passed; false on the time-out.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
