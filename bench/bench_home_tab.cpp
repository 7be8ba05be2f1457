// The home tab against the in-process dev server, signed in as the demo user:
//
// 1. Scrolling: 20 rows of the home tab's widening poster cards (9 titles each, posters
//    loaded from the dev server and decoded at their display width), scrolled top to bottom
//    in 12 px steps, one whole frame per step (grabWindow). Frame CPU time of the process:
//    median and 95th percentile, with the cards' resting layers and without them, alternated.
// 2. First frame: from creating the home tab (home data already loaded, as from the cache)
//    to the first frame that shows its rows. Several samples, median and spread.
// 3. Idle: the tab shown with nothing moving for 3 s: frames rendered and CPU time.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_home_tab      (software scene graph)
//   xvfb-run -a build/bench/bench_home_tab                    (OpenGL)

#include "features/auth/domain/auth_provider.h"
#include "features/home/domain/app_bootstrap.h"
#include "features/home/domain/home_sections.h"
#include "presentation/shell/app_state.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace nivra::test;

namespace {

struct Stats
{
    double median = 0, p95 = 0, low = 0, high = 0;
};

Stats stats(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))], ms.front(), ms.back()};
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the event loop for `ms` (sleeping between events, so idle time costs no CPU).
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One pass over the 20 rows; returns the CPU time of each frame.
std::vector<double> scrollPass(const QList<QObject *> &rows, bool restingLayers)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QVariantList models;
    for (QObject *r : rows)
        models.append(QVariant::fromValue(r));
    view.rootContext()->setContextProperty(QStringLiteral("benchRows"), models);
    view.rootContext()->setContextProperty(QStringLiteral("benchLayers"), restingLayers);
    QQmlComponent c(view.engine());
    c.setData("import QtQuick\nimport Nivra\n"
              "Flickable { id: f; contentHeight: col.height; LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
              "  Column { id: col; width: f.width\n"
              "    Repeater { model: benchRows\n"
              "      HomePosterRow { required property var modelData; width: col.width; height: implicitHeight;"
              " rowModel: modelData; restingLayers: benchLayers } } } }\n",
              QUrl(QStringLiteral("qrc:/bench/HomeRows.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return {};
    }
    view.setContent(QUrl(), &c, root);
    view.resize(1280, 800);
    root->setSize(QSizeF(1280, 800));
    view.show();
    // Posters arrive from the dev server and are decoded; every row is built up front.
    settle(2500);
    view.grabWindow();
    const qreal end = root->property("contentHeight").toReal() - 800;
    std::vector<double> cpu;
    for (qreal y = 12; y <= end; y += 12) {
        const double cpu0 = processCpuMs();
        root->setProperty("contentY", y);
        QCoreApplication::processEvents();
        view.grabWindow();
        cpu.push_back(processCpuMs() - cpu0);
    }
    return cpu;
}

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
    AppState *state = harness.runtime()->state();
    while (!state->auth()->isRestored())
        settle(20);
    if (!QCoro::waitFor(state->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")))) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    AppBootstrap *home = state->bootstrap();
    if (!home->isLoading() && !home->hasData())
        QCoro::connect(home->preload(), home, [] {});
    while (!home->hasData() || home->isLoading())
        settle(20);

    {
        QQuickView probe;
        probe.show();
        probe.grabWindow();
        const auto api = probe.rendererInterface() ? probe.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
        std::printf("scene graph: %s\n", api == QSGRendererInterface::Software ? "software" : (api == QSGRendererInterface::OpenGL ? "OpenGL" : "other"));
    }

    // ---- 1. scrolling 20 rows ----
    const QList<Movie> all = home->allMovies();
    QList<QObject *> rows;
    for (int r = 0; r < 20; ++r) {
        auto *model = new HomeTitleRowModel(&app);
        QList<Movie> titles;
        for (int i = 0; i < 9 && !all.isEmpty(); ++i)
            titles.append(all.at((r * 9 + i) % all.size()));
        model->setTitles(titles);
        rows.append(model);
    }
    std::vector<double> layered;
    std::vector<double> live;
    for (int pass = 0; pass < 2; ++pass) {
        const auto a = scrollPass(rows, true);
        layered.insert(layered.end(), a.begin(), a.end());
        const auto b = scrollPass(rows, false);
        live.insert(live.end(), b.begin(), b.end());
    }
    const Stats sl = stats(layered);
    const Stats sv = stats(live);
    std::printf("scroll, 20 rows, resting layers  frames %zu  cpu median %.2f p95 %.2f worst %.2f ms\n", layered.size(), sl.median, sl.p95, sl.high);
    std::printf("scroll, 20 rows, live cards      frames %zu  cpu median %.2f p95 %.2f worst %.2f ms\n", live.size(), sv.median, sv.p95, sv.high);

    // ---- 2. first frame over cached rows ----
    // The shell's window and engine exist already when the tab is built: one view, one engine,
    // the page built anew for each sample.
    std::vector<double> firsts;
    std::vector<double> cardsBuilt;
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setColor(QColor(0xFF0A0A0AU));
        view.resize(1280, 800);
        view.show();
        QQmlComponent page(view.engine());
        page.setData("import QtQuick\nimport Nivra\nHomePage { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }\n",
                      QUrl(QStringLiteral("qrc:/bench/HomeTab.qml")));
        for (int sample = 0; sample < 8; ++sample) {
            QElapsedTimer t;
            t.start();
            auto *item = qobject_cast<QQuickItem *>(page.create(view.rootContext()));
            if (!item) {
                std::fprintf(stderr, "%s\n", qPrintable(page.errorString()));
                break;
            }
            item->setParentItem(view.contentItem());
            item->setSize(QSizeF(1280, 800));
            double at = -1;
            double cardsAt = -1;
            // Under OpenGL the frame is reported from the render thread, possibly after the page
            // of this sample is gone.
            QPointer<QQuickItem> alive(item);
            const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&, alive] {
                if (!alive)
                    return;
                auto *row = qobject_cast<QQuickItem *>(findObject(alive, QStringLiteral("home_best_movies_row")));
                if (at < 0 && row && row->height() > 0)
                    at = t.nsecsElapsed() / 1e6;
                if (at >= 0 && cardsAt < 0 && findObject(row, QStringLiteral("homeRowCard5")))
                    cardsAt = t.nsecsElapsed() / 1e6;
            });
            while (cardsAt < 0 && t.elapsed() < 5000) {
                view.update();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            QObject::disconnect(conn);
            // The first build also loads the page's types; it is shown apart from the rest.
            if (sample == 0) {
                std::printf("home tab first frame, first build in this engine: %.1f ms (six cards of the first row built: %.1f ms)\n", at, cardsAt);
            } else if (at >= 0) {
                firsts.push_back(at);
                cardsBuilt.push_back(cardsAt);
            }
            delete item;
            settle(300);
        }
    }
    const Stats sf = stats(firsts);
    const Stats sc = stats(cardsBuilt);
    std::printf("home tab first frame with cached rows  samples %zu  median %.1f ms (%.1f .. %.1f)\n", firsts.size(), sf.median, sf.low, sf.high);
    std::printf("  six cards of the first row built    median %.1f ms (%.1f .. %.1f)\n", sc.median, sc.low, sc.high);

    // ---- 3. idle ----
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
        settle(3000);
        std::atomic<int> frames = 0;
        QObject::connect(screen->view(), &QQuickWindow::frameSwapped, screen->view(), [&] { ++frames; }, Qt::DirectConnection);
        const double cpu0 = processCpuMs();
        QElapsedTimer t;
        t.start();
        settle(3000);
        const double cpu = processCpuMs() - cpu0;
        std::printf("idle home tab, 3 s: %d frames, cpu %.1f ms (%.2f %% of a core)\n", frames.load(), cpu, 100.0 * cpu / t.elapsed());
    }
    return 0;
}
