// The home tab against the in-process dev server, signed in as the demo user, left alone
// with the hero slider turning by itself (one page every 5.72 s) over its drifting fog: the
// CPU time of the whole process over 20 s, as a share of one core, with the spread of its
// one-second slices and the frames rendered. The goal is under 15 %.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_hero_slider      (software scene graph)
//   xvfb-run -a build/bench/bench_hero_slider                    (OpenGL)

#include "features/auth/domain/auth_provider.h"
#include "features/home/domain/app_bootstrap.h"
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

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace nivra::test;

namespace {




} // namespace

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
    int pages = 0;
    QElapsedTimer since;
    since.start();
    QObject::connect(slider, &HeroSliderState::currentEntryChanged, slider, [&] {
        ++pages;
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::printf("  centre %d at %lld ms, position %.3f\n", slider->currentEntry(), since.elapsed(), slider->position());
    });

    std::vector<double> slices;
    const QString load0 = loadAverage();
    const double cpu0 = processCpuMs();
    QElapsedTimer t;
    t.start();
    for (int s = 0; s < 20; ++s) {
        const double c0 = processCpuMs();
        const qint64 w0 = t.elapsed();
        settle(1000);
        slices.push_back(100.0 * (processCpuMs() - c0) / double(t.elapsed() - w0));
    }
    const double cpu = processCpuMs() - cpu0;
    const double share = 100.0 * cpu / double(t.elapsed());
    std::sort(slices.begin(), slices.end());
    std::printf("home tab idle, slider turning, 20 s: cpu %.0f ms = %.1f %% of one core (goal < 15 %%)\n", cpu, share);
    std::printf("  one-second slices: median %.1f %%, lowest %.1f %%, highest %.1f %%\n", slices[slices.size() / 2], slices.front(), slices.back());
    std::printf("  frames rendered: %d (%.1f per second); centre changes: %d\n", frames.load(), frames.load() / (t.elapsed() / 1000.0), pages);
    std::printf("  load average %s before, %s after\n", qPrintable(load0), qPrintable(loadAverage()));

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
    return share < 15 ? 0 : 2;
}
