#pragma once

// What the home benchmarks share: the process's CPU clock, the load average every figure is
// printed with (the machine is shared), a wait that keeps the event loop running, and the
// signed-in app with its home data loaded.
#include "features/auth/domain/auth_provider.h"
#include "features/home/domain/app_bootstrap.h"
#include "presentation/shell/app_state.h"
#include "ui_test_support.h"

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
