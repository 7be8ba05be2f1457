// The home tab against the in-process dev server, signed in as the demo user, left alone
// with the hero slider turning by itself (one page every 5.72 s) over its drifting fog: the
// CPU time of the whole process over 20 s, as a share of one core. The window opens as a turn
// starts, so every run holds the same four turns at the same places; it prints the turns' CPU
// apart from the still seconds between them, the long-run share (one turn per 5.72 s), the
// painter's helper threads apart from the main thread, every one-second slice and the load
// average. The goal is under 15 % for both the window and the long run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_hero_slider      (software scene graph)
//   xvfb-run -a build/bench/bench_hero_slider                    (OpenGL)
//
// BENCH_QUICK=1 stops after the window (no fog on/off slices, no aura timings); BENCH_TRACE=1
// prints the turns' times on the monotonic clock, to line up `perf record -k CLOCK_MONOTONIC`.

#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "features/home/presentation/hero_slider_state.h"
#include "presentation/kit/poster_aura.h"
#include "presentation/shell/app_state.h"
#include "bench_home_support.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace nivra::test;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    initUiTests();

    DevServerFixture fx;
    AppHarness harness;
    if (!fx.isListening() || !harness.start()) {
        std::fprintf(stderr, "the dev server or the app did not start\n");
        return 1;
    }
    if (!signInWithHomeData(harness))
        return 1;

    QmlScreen screen(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
    if (!screen.root()) {
        std::fprintf(stderr, "%s\n", qPrintable(screen.errors()));
        return 1;
    }
    const auto api = screen.view()->rendererInterface() ? screen.view()->rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
    std::printf("scene graph: %s\n", api == QSGRendererInterface::Software ? "software" : (api == QSGRendererInterface::OpenGL ? "OpenGL" : "other"));

    // Until the slider is in with its images and its fog has faded in.
    HeroSliderState *slider = nullptr;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20000) {
        if (!slider) {
            if (QQuickItem *box = screen.find("home_slider_box"))
                slider = find<HeroSliderState>(box, QStringLiteral("heroSliderState"));
        }
        if (slider && slider->fogRunning() && slider->fogOpacity() >= 1 && slider->pinnedImages() >= 3 * slider->count())
            break;
        settle(50);
    }
    if (!slider || !slider->fogRunning()) {
        std::fprintf(stderr, "the slider or its fog did not start\n");
        return 1;
    }
    settle(2000);

    std::atomic<int> frames = 0;
    QObject::connect(screen.view(), &QQuickWindow::frameSwapped, screen.view(), [&] { ++frames; }, Qt::DirectConnection);

    // The turns: the slider's one move animation, watched from here so that the window can
    // start with a turn and the CPU of the turns and of the still seconds can be told apart.
    auto *move = slider->findChild<QVariantAnimation *>();
    if (!move) {
        std::fprintf(stderr, "the slider has no move animation\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    struct Turn
    {
        qint64 startMs = -1, endMs = -1;
        double startCpu = 0, endCpu = 0;
        int startFrames = 0, endFrames = 0;
    };
    std::vector<Turn> turns;
    bool measuring = false;
    int steps = 0;
    QObject::connect(slider, &HeroSliderState::positionChanged, slider, [&] { ++steps; });
    QObject::connect(move, &QAbstractAnimation::stateChanged, slider, [&](QAbstractAnimation::State now, QAbstractAnimation::State) {
        if (!measuring)
            return;
        if (now == QAbstractAnimation::Running) {
            turns.push_back({t.elapsed(), -1, processCpuMs(), 0, frames.load(), 0});
        } else if (now == QAbstractAnimation::Stopped && !turns.empty() && turns.back().endMs < 0) {
            turns.back().endMs = t.elapsed();
            turns.back().endCpu = processCpuMs();
            turns.back().endFrames = frames.load();
        }
    });

    // The window opens as an automatic turn starts: a turn every 5.72 s puts four turns in
    // the 20 s, at the same places in every run (the most a 20 s window can hold).
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(move, &QAbstractAnimation::stateChanged, &loop, [&](QAbstractAnimation::State now, QAbstractAnimation::State) {
            if (now == QAbstractAnimation::Running)
                loop.quit();
        });
        guard.start(10000);
        loop.exec();
        if (move->state() != QAbstractAnimation::Running) {
            std::fprintf(stderr, "the slider did not turn by itself within 10 s\n");
            return 1;
        }
    }
    measuring = true;
    steps = 0;
    turns.push_back({0, -1, 0, 0, 0, 0});

    const QString load0 = loadAverage();
    frames = 0;
    t.restart();
    const double cpu0 = processCpuMs();
    const double mainCpu0 = uiThreadCpuMs();
    turns.back().startCpu = cpu0;
    std::vector<double> slices;
    std::vector<double> sliceEnds;
    for (int s = 0; s < 20; ++s) {
        const double c0 = processCpuMs();
        const qint64 w0 = t.elapsed();
        settle(1000);
        slices.push_back(100.0 * (processCpuMs() - c0) / double(t.elapsed() - w0));
        sliceEnds.push_back(double(t.elapsed()));
    }
    const double cpu = processCpuMs() - cpu0;
    const double mainCpu = uiThreadCpuMs() - mainCpu0;
    const qint64 wallMs = t.elapsed();
    measuring = false;
    const QString load1 = loadAverage();
    const double share = 100.0 * cpu / double(wallMs);

    double turnCpu = 0, turnMs = 0;
    int turnFrames = 0, fullTurns = 0;
    for (const Turn &turn : turns) {
        if (turn.endMs < 0 || turn.endMs > wallMs)
            continue;
        ++fullTurns;
        turnCpu += turn.endCpu - turn.startCpu;
        turnMs += double(turn.endMs - turn.startMs);
        turnFrames += turn.endFrames - turn.startFrames;
    }
    const double stillCpu = cpu - turnCpu;
    const double stillMs = double(wallMs) - turnMs;
    const double perTurn = fullTurns ? turnCpu / fullTurns : 0;
    const double stillShare = stillMs > 0 ? 100.0 * stillCpu / stillMs : 0;
    // What the slider costs in the long run, whatever the phase of a 20 s window: the still
    // share plus one turn per period.
    const double period = double(hero_slider::kAutoAdvanceMs + hero_slider::kAutoMoveMs);
    const double longRun = stillShare * (1.0 - double(hero_slider::kAutoMoveMs) / period) + 100.0 * perTurn / period;

    std::printf("home tab idle, slider turning, 20 s: cpu %.0f ms = %.1f %% of one core (goal < 15 %%)\n", cpu, share);
    std::printf("  turns in the window: %d started, %d whole; %.0f ms of cpu per turn (%.0f ms long, %.0f frames)\n",
                int(turns.size()), fullTurns, perTurn, fullTurns ? turnMs / fullTurns : 0.0,
                fullTurns ? double(turnFrames) / fullTurns : 0.0);
    std::printf("  slider steps (position changes) in the window: %d\n", steps);
    std::printf("  between turns: %.1f %% of one core; long run (one turn per %.2f s): %.1f %%\n", stillShare, period / 1000.0,
                longRun);
    std::printf("  main thread %.1f %%, other threads (the painter's helpers) %.1f %%\n", 100.0 * mainCpu / double(wallMs),
                100.0 * (cpu - mainCpu) / double(wallMs));
    std::printf("  one-second slices (* a turn in it):");
    for (size_t s = 0; s < slices.size(); ++s) {
        const double from = s ? sliceEnds[s - 1] : 0.0;
        const bool turning = std::any_of(turns.begin(), turns.end(), [&](const Turn &turn) {
            const double end = turn.endMs < 0 ? double(wallMs) : double(turn.endMs);
            return double(turn.startMs) < sliceEnds[s] && end > from;
        });
        std::printf(" %.1f%s", slices[s], turning ? "*" : "");
    }
    std::printf("\n");
    // For lining up a profile (perf record -k CLOCK_MONOTONIC) with the turns.
    if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
        const double base = double(t.msecsSinceReference());
        for (const Turn &turn : turns)
            std::printf("  turn %.3f .. %.3f s monotonic\n", (base + double(turn.startMs)) / 1000.0,
                        (base + double(turn.endMs < 0 ? wallMs : turn.endMs)) / 1000.0);
    }
    std::vector<double> sorted = slices;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  one-second slices: median %.1f %%, lowest %.1f %%, highest %.1f %%\n", sorted[sorted.size() / 2], sorted.front(),
                sorted.back());
    std::printf("  frames rendered: %d (%.1f per second)\n", frames.load(), frames.load() / (double(wallMs) / 1000.0));
    std::printf("  load average %s before, %s after\n", qPrintable(load0), qPrintable(load1));
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("BENCH_QUICK"))
        return 0;

    // Like with like: 5 s slices alternated with the fog on screen and scrolled out of reach
    // (the slider still turning), for the fog's share of the cost.
    std::vector<double> on, off;
    for (int round = 0; round < 3; ++round) {
        for (bool visible : {true, false}) {
            slider->checkOnScreen(visible ? 0 : -100000, 10, 800);
            settle(300);
            const double c0 = processCpuMs();
            QElapsedTimer w;
            w.start();
            settle(5000);
            (visible ? on : off).push_back(100.0 * (processCpuMs() - c0) / double(w.elapsed()));
        }
    }
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    std::printf("alternated 5 s slices: fog on screen %.1f %% (%.1f .. %.1f), fog off screen %.1f %% (%.1f .. %.1f)\n",
                on[1], on.front(), on.back(), off[1], off.front(), off.back());

    // One drift step of the fog alone: the aura of the fog's box at the resolutions in question.
    for (double resolution : {0.5, 0.25, 0.2, 0.15}) {
        PosterAuraParams params;
        params.colors = slider->fogColors();
        params.regionColors = slider->fogRegionColors();
        params.cardWidth = slider->bandWidth();
        params.cardHeight = slider->bandHeight();
        const QSizeF box(slider->fogWidth(), slider->sliderHeight() + 325);
        std::vector<double> ms;
        for (int i = 0; i < 12; ++i) {
            params.phase = i / 12.0;
            const double c0 = processCpuMs();
            const QImage image = PosterAura::render(box, params, resolution);
            ms.push_back(processCpuMs() - c0);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("aura of %.0fx%.0f at resolution %.2f: median %.1f ms (%.1f .. %.1f)\n", box.width(), box.height(), resolution,
                    ms[ms.size() / 2], ms.front(), ms.back());
    }
    return share < 15 && longRun < 15 ? 0 : 2;
}
