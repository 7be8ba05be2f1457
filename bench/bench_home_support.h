#pragma once

// What the home benchmarks share: the process's CPU clock, the load average every figure is
// printed with (the machine is shared), a wait that keeps the event loop running, and the
// signed-in app with its home data loaded.
#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "presentation/shell/app_state.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <ctime>

inline double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// CPU time of the process split by kind of thread, in ms since it started: the UI thread,
// Qt Quick's render thread, Mesa's software rasteriser threads (on a machine without a GPU they
// do what the graphics card would do) and the rest. Read from the kernel's per-thread run time
// where it exposes one; elsewhere every field stays 0 and the caller falls back to the total.
struct ThreadCpu
{
    double ui = 0;
    double render = 0;
    double raster = 0;
    double other = 0;
    bool known = false;

    double total() const { return ui + render + raster + other; }
    double withoutRaster() const { return ui + render + other; }
    ThreadCpu operator-(const ThreadCpu &o) const
    {
        return {ui - o.ui, render - o.render, raster - o.raster, other - o.other, known && o.known};
    }
};

inline ThreadCpu threadCpuMs()
{
    ThreadCpu cpu;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList tids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const double ms = QString::fromLatin1(stat.readAll()).section(QLatin1Char(' '), 0, 0).toDouble() / 1e6;
        const QString name = QString::fromLatin1(comm.readAll()).trimmed();
        if (tid == self)
            cpu.ui += ms;
        else if (name.startsWith(QLatin1String("QSGRenderThread")))
            cpu.render += ms;
        else if (name.startsWith(QLatin1String("llvmpipe")))
            cpu.raster += ms;
        else
            cpu.other += ms;
        cpu.known = true;
    }
    return cpu;
}

// CPU time of the calling thread, in ms.
inline double uiThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done()` holds or `timeoutMs` pass, sleeping while no event is due,
// and says whether `done()` held. What makes `done()` true must arrive as an event (a queued
// signal, a timer). QCoreApplication::processEvents(flags, ms) cannot wait like this: it drops
// WaitForMoreEvents and returns at once when nothing is pending, so a loop around it spins and
// its CPU time would be counted as the UI thread's work.
template<typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Signs the demo user in through the app's own provider and waits for the home data.
inline bool signInWithHomeData(nivra::test::AppHarness &harness)
{
    AppState *state = harness.runtime()->state();
    while (!state->auth()->isRestored())
        settle(20);
    if (!QCoro::waitFor(state->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")))) {
        std::fprintf(stderr, "sign-in failed\n");
        return false;
    }
    AppBootstrap *home = state->bootstrap();
    if (!home->isLoading() && !home->hasData())
        QCoro::connect(home->preload(), home, [] {});
    while (!home->hasData() || home->isLoading())
        settle(20);
    return true;
}
