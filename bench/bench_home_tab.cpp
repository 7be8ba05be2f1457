// The home tab against the in-process dev server, signed in as the demo user:
//
// 1. Scrolling: 20 rows of the home tab's widening poster cards (9 titles each, posters
//    loaded from the dev server and decoded at their display width), scrolled top to bottom
//    in 12 px steps, one presented frame per step (BENCH_GRAB=1: a grabbed one, as before; the
//    window then presents a frame of its own too). Rows far off the viewport are left out of the
//    frame as the home page does (BENCH_NO_CULL=1: drawn). CPU time of the process: median and
//    95th percentile, with the cards' resting pictures and without them, and for peers of the
//    same size and count (a plain filled rectangle, the bare poster image), alternated; the
//    pointer away from the window, and once more resting over the feed. The rows are pictured
//    before the scroll, as the page does while idle, and once more as a first visit, pictured
//    as they come near. Then the whole home tab as the app shows it (header, slider, every
//    section and the pictogram field), its rows pictured while idle, the slider paused.
// 2. First frame: from creating the home tab (home data already loaded, as from the cache)
//    to the first frame that shows its rows. Several samples, median and spread.
// 3. Idle: the tab shown with the slider paused for 3 s: frames rendered and CPU time, (a) with
//    the window active and the pictogram field drifting, (b) with the window in the background
//    and (c) with a full screen covering the tab (both: no step, no frame).
//
// Frame CPU is printed for the whole process and split by thread (threadCpuMs()): the UI and
// render threads apart from Mesa's llvmpipe rasteriser threads, which on this machine without a
// GPU do what a graphics card would do.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_home_tab                             (software)
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl xvfb-run -a build/bench/bench_home_tab   (OpenGL)
//
// BENCH_PARTS=scroll,page,first,idle picks parts; BENCH_ROWS=pictures,cold,pointer,live,rectangles,
// posters picks the kinds of scroll pass (pointer: the resting pictures with the pointer resting
// over the feed, where the windowing system has a pointer); BENCH_SHOTS=<folder> writes one
// scroll frame of each kind of row there (rows-0.png .. rows-3.png: pictures, live, rectangles,
// posters) and pictures of the whole tab every 804 px of its scroll (page-<y>.png); BENCH_TRACE=<file> appends each step's figures to it; BENCH_PEER=<QML delegate>
// replaces the plain rectangle peer (to try other delegates of the same size); BENCH_HIDE=<names>
// hides the named items of the whole tab (objectNames, comma-separated) to weigh their share.

#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "features/home/domain/home_sections.h"
#include "presentation/shell/app_state.h"
#include "bench_home_support.h"
#include "ui_test_support.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QWindow>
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
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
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



// Cards not built yet, and built resting cards whose still picture is not shown yet, in rows
// that are drawn.
int countPending(QQuickItem *root)
{
    int n = 0;
    for (QQuickItem *i : itemsNamed(root, QStringLiteral("homeRowCardPending")))
        n += i->isVisible() ? 1 : 0;
    for (QQuickItem *i : itemsNamed(root, QStringLiteral("homeRowStill")))
        n += i->isVisible() && i->property("active").toBool() && !i->property("ready").toBool() ? 1 : 0;
    return n;
}

// Runs the event loop for `ms` (sleeping between events, so idle time costs no CPU).

struct Pass
{
    std::vector<double> cpu;
    std::vector<double> wall;
    // The same frames split by thread: UI + render + other threads, and the rasteriser's.
    std::vector<double> ui;
    std::vector<double> render;
    std::vector<double> raster;
    std::vector<double> noRaster;
    bool split = false;
    int missed = 0; // steps that presented no frame within 2 s

    // One step: `frame` moves the view and waits for the frame it presents (false: none came
    // within its time). Adds the step's CPU time, whole and by thread, and its wall time; gives
    // the thread split for traces.
    ThreadCpu measure(const std::function<bool()> &frame)
    {
        // The thread split is read outside the process figure: reading it costs a little CPU.
        const ThreadCpu threads0 = threadCpuMs();
        const double cpu0 = processCpuMs();
        QElapsedTimer clock;
        clock.start();
        if (!frame())
            ++missed;
        cpu.push_back(processCpuMs() - cpu0);
        wall.push_back(clock.nsecsElapsed() / 1e6);
        const ThreadCpu threads = threadCpuMs() - threads0;
        if (threads.known) {
            split = true;
            ui.push_back(threads.ui);
            render.push_back(threads.render);
            raster.push_back(threads.raster);
            noRaster.push_back(threads.withoutRaster());
        }
        return threads;
    }

    void add(const Pass &p)
    {
        missed += p.missed;
        for (auto [into, from] : {std::pair{&cpu, &p.cpu}, {&wall, &p.wall}, {&ui, &p.ui}, {&render, &p.render},
                                  {&raster, &p.raster}, {&noRaster, &p.noRaster}})
            into->insert(into->end(), from->begin(), from->end());
        split = split || p.split;
    }
};

// BENCH_TRACE=<file>, opened for appending; null when not asked for.
using Trace = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
Trace openTrace()
{
    const QByteArray path = qgetenv("BENCH_TRACE");
    return Trace(path.isEmpty() ? nullptr : std::fopen(path.constData(), "a"), &std::fclose);
}

// One pass over the 20 rows; the CPU time (all threads of the process: the render thread and
// a software rasteriser's workers count) and the wall time of each frame.
// What a pass scrolls: the home rows' cards (from their resting pictures or drawn live), or, as
// peers of the same size and count, plain delegates: a filled rectangle, or the bare poster.
enum class RowKind { RestingPictures, LiveCards, PlainRectangles, PlainPosters };

QByteArray rowsQml(RowKind kind)
{
    const QByteArray cull = "visible: benchCull ? (section.y < f.contentY + f.height + 200 && section.y + section.height > f.contentY - 200) : true; ";
    QByteArray row;
    switch (kind) {
    case RowKind::RestingPictures:
    case RowKind::LiveCards:
        row = "HomePosterRow { id: row; width: col.width; height: implicitHeight; " + cull
              + "rowModel: section.modelData; restingPictures: " + (kind == RowKind::RestingPictures ? "true" : "false") + " }";
        break;
    case RowKind::PlainRectangles:
    case RowKind::PlainPosters:
        // Laid out as the home row: the same card size, gap, margins and height.
        row = "ListView { id: row; width: col.width; height: 285; " + cull
              + "orientation: ListView.Horizontal; layoutDirection: Qt.RightToLeft; spacing: 18; topMargin: 12; "
                "leftMargin: Kit.desktopRowLeadPadding(1280); rightMargin: Kit.contentPadding(1280); interactive: false; "
                "model: section.modelData; delegate: "
              + (kind == RowKind::PlainRectangles
                     ? (qEnvironmentVariableIsSet("BENCH_PEER") ? qgetenv("BENCH_PEER") : QByteArray("Rectangle { width: 158; height: 237; color: \"#26232e\" }"))
                     : QByteArray("Image { required property var movie; width: 158; height: 237; sourceSize: Qt.size(158, 237); "
                                  "source: movie && movie.poster_url ? String(movie.poster_url) : \"\" }"))
              + " }";
        break;
    }
    return "import QtQuick\nimport Nivra\n"
           "Flickable { id: f; contentHeight: col.height; LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
           "  Column { id: col; width: f.width\n"
           "    Repeater { model: benchRows\n"
           // As the home page lays its sections out: far off the viewport, out of the frame.
           "      Item { id: section; required property var modelData; width: col.width; height: row.height\n        "
           + row + " } } } }\n";
}

Pass scrollPass(const QList<QObject *> &rows, RowKind kind, bool pointerOver, bool cold)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QVariantList models;
    for (QObject *r : rows)
        models.append(QVariant::fromValue(r));
    view.rootContext()->setContextProperty(QStringLiteral("benchRows"), models);
    // As the home page does while it is idle, every row is drawn (off screen) until its cards are
    // pictured, and only then left out of the frame while far off the viewport; a cold pass
    // leaves the rows out from the start, so each row is first drawn, and pictured, as it comes
    // near in the scroll (a user scrolling before the page was ever idle).
    const bool cull = qEnvironmentVariableIntValue("BENCH_NO_CULL") == 0;
    view.rootContext()->setContextProperty(QStringLiteral("benchCull"), cull && cold);
    QQmlComponent c(view.engine());
    c.setData(rowsQml(kind), QUrl(QStringLiteral("qrc:/bench/HomeRows.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return {};
    }
    view.setContent(QUrl(), &c, root);
    view.resize(1280, 800);
    root->setSize(QSizeF(1280, 800));
    view.show();
    // A windowing system places its pointer somewhere (Xvfb: the middle of its screen, over the
    // feed): each pass puts it where it asks, away from the window or resting in the middle of
    // the feed, where each row's card passing under it widens and shrinks back.
    // Away means past the window's corner: a screen smaller than the window (the offscreen
    // platform's is 800 x 600) has its own corner over the feed.
    QCursor::setPos(view.screen(), pointerOver ? QPoint(640, 512) : view.geometry().bottomRight() + QPoint(40, 40));

    // Posters arrive from the dev server and are decoded; every row is built up front (cards
    // are built a few per frame: on a loaded machine that takes longer than the first 2.5 s,
    // and frames that still build cards are not scrolling frames).
    settle(2500);
    QElapsedTimer built;
    built.start();
    while (countPending(root) > 0 && built.elapsed() < 20000) {
        view.update();
        settle(50);
    }
    if (cull && !cold) {
        view.rootContext()->setContextProperty(QStringLiteral("benchCull"), true);
        settle(300);
    }
    settle(300);
    view.grabWindow();
    const qreal end = root->property("contentHeight").toReal() - 800;
    Pass pass;
    const QString shots = qEnvironmentVariable("BENCH_SHOTS");
    // By default a step is the frame the window presents for it (as a user scrolling sees it);
    // BENCH_GRAB=1 measures a grabbed frame per step instead, as this benchmark first did (the
    // window then also presents its own frame of the step: two frames a step).
    const bool grab = qEnvironmentVariableIntValue("BENCH_GRAB") != 0;
    // Counted on this thread: the queued signal also wakes the waiting event loop.
    int swapped = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++swapped; }, Qt::QueuedConnection);
    // BENCH_TRACE=<file>: each step's figures appended there (kind, y, process, UI + render, rasteriser).
    const Trace traceFile = openTrace();
    std::FILE *trace = traceFile.get();
    for (qreal y = 12; y <= end; y += 12) {
        const ThreadCpu threads = pass.measure([&] {
            const int before = swapped;
            root->setProperty("contentY", y);
            if (!grab)
                return waitUntil([&] { return swapped != before; }, 2000);
            QCoreApplication::processEvents();
            view.grabWindow();
            return true;
        });
        if (trace)
            std::fprintf(trace, "%d %.0f %.2f %.2f %.2f\n", int(kind), y, pass.cpu.back(), threads.known ? threads.withoutRaster() : 0.0,
                         threads.known ? threads.raster : 0.0);
        if (!shots.isEmpty() && y == 1200)
            view.grabWindow().save(shots + QStringLiteral("/rows-%1.png").arg(int(kind)));
    }
    return pass;
}

void printPass(const QByteArray &label, const Pass &p)
{
    const Stats c = stats(p.cpu);
    const Stats w = stats(p.wall);
    std::printf("%s  %s, frames %zu  cpu median %.2f p95 %.2f worst %.2f ms  wall median %.2f p95 %.2f worst %.2f ms\n",
                label.constData(), qEnvironmentVariableIntValue("BENCH_GRAB") ? "grabbed" : "presented", p.cpu.size(), c.median, c.p95,
                c.high, w.median, w.p95, w.high);
    if (p.missed > 0)
        std::printf("    %d steps presented no frame within 2 s\n", p.missed);
    if (p.split) {
        const Stats n = stats(p.noRaster);
        const Stats u = stats(p.ui);
        const Stats r = stats(p.render);
        const Stats x = stats(p.raster);
        std::printf("    by thread: UI + render + other median %.2f p95 %.2f ms (UI median %.2f p95 %.2f, render median %.2f p95 %.2f);"
                    " rasteriser threads median %.2f p95 %.2f ms\n",
                    n.median, n.p95, u.median, u.p95, r.median, r.p95, x.median, x.p95);
    }
}

// The whole home tab as the app shows it (header, hero slider, continue watching, today's picks,
// chips, the pictogram field and every section of the dev server's data) scrolled top to bottom
// in 12 px steps, one presented frame per step, once the page has pictured its rows while idle.
// The slider is paused, as for the idle goal; the pointer is away from the window.
Pass pagePass(int *sections)
{
    QmlScreen screen(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
    QQuickView *view = screen.view();
    QCursor::setPos(view->screen(), view->geometry().bottomRight() + QPoint(40, 40));
    QQuickItem *root = screen.root();
    QElapsedTimer built;
    built.start();
    settle(2500);
    while ((countPending(root) > 0 || !root->property("warmedAll").toBool()) && built.elapsed() < 30000)
        settle(100);
    if (auto *slider = findObject(root, QStringLiteral("heroSliderState")))
        slider->setProperty("active", false);
    // An empty name would hide every unnamed item.
    for (const QByteArray &name : qgetenv("BENCH_HIDE").split(',')) {
        if (name.trimmed().isEmpty())
            continue;
        for (QQuickItem *item : itemsNamed(root, QString::fromLatin1(name.trimmed())))
            item->setVisible(false);
    }
    auto *scroll = qobject_cast<QQuickItem *>(findObject(root, QStringLiteral("home_scroll")));
    if (!scroll)
        return {};
    *sections = int(itemsNamed(root, QStringLiteral("homePosterRow")).size());
    settle(500);
    Pass pass;
    int swapped = 0;
    QObject::connect(view, &QQuickWindow::frameSwapped, view, [&] { ++swapped; }, Qt::QueuedConnection);
    const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
    const QString shots = qEnvironmentVariable("BENCH_SHOTS");
    const Trace traceFile = openTrace();
    std::FILE *trace = traceFile.get();
    if (trace) {
        // Where each section starts, for reading the steps.
        auto *column = scroll->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *c : column ? column->childItems() : QList<QQuickItem *>{}) {
            for (QQuickItem *section : c->childItems())
                std::fprintf(trace, "# %s at %.0f height %.0f\n", qPrintable(section->objectName()), section->y(), section->height());
        }
    }
    for (qreal y = 12; y <= end; y += 12) {
        const ThreadCpu threads = pass.measure([&] {
            const int before = swapped;
            scroll->setProperty("contentY", y);
            return waitUntil([&] { return swapped != before; }, 2000);
        });
        if (trace)
            std::fprintf(trace, "page %.0f %.2f %.2f %.2f\n", y, pass.cpu.back(), threads.known ? threads.withoutRaster() : 0.0,
                         threads.known ? threads.raster : 0.0);
        // Every 804 px (a step and a screen): a picture of the page as it stands, outside the
        // measured step.
        if (!shots.isEmpty() && int(y) % 804 == 0)
            view->grabWindow().save(QStringLiteral("%1/page-%2.png").arg(shots).arg(int(y)));
    }
    return pass;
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
    if (!signInWithHomeData(harness))
        return 1;
    // The app's own window stays out of sight until the last part: its shell and its home tab
    // would otherwise render frames of their own (the slider, the pictogram field) on the same
    // cores while the other parts measure.
    harness.window()->hide();

    {
        QQuickView probe;
        probe.show();
        probe.grabWindow();
        const auto api = probe.rendererInterface() ? probe.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
        std::printf("scene graph: %s\n", api == QSGRendererInterface::Software ? "software" : (api == QSGRendererInterface::OpenGL ? "OpenGL" : "other"));
    }

    // BENCH_PARTS=scroll,page,first,idle picks parts (all by default), e.g. for a profiler.
    const QByteArray parts = qgetenv("BENCH_PARTS");
    const auto wanted = [&](const char *part) { return parts.isEmpty() || parts.contains(part); };

    // ---- 1. scrolling 20 rows ----
    const QList<Movie> all = harness.runtime()->state()->bootstrap()->allMovies();
    QList<QObject *> rows;
    for (int r = 0; r < 20; ++r) {
        auto *model = new HomeTitleRowModel(&app);
        QList<Movie> titles;
        for (int i = 0; i < 9 && !all.isEmpty(); ++i)
            titles.append(all.at((r * 9 + i) % all.size()));
        model->setTitles(titles);
        rows.append(model);
    }
    // The peers have the rows' size and count; they tell the renderer's own cost apart from
    // the cards'. BENCH_ROWS picks kinds (all by default).
    const QByteArray rowKinds = qgetenv("BENCH_ROWS");
    struct Kind
    {
        RowKind rows;
        bool pointerOver;
        bool cold;
        const char *key;
        const char *label;
    };
    std::vector<Kind> kinds;
    for (const Kind &kind : {Kind{RowKind::RestingPictures, false, false, "pictures", "resting pictures"},
                             Kind{RowKind::RestingPictures, false, true, "cold", "resting pictures, first visit"},
                             Kind{RowKind::RestingPictures, true, false, "pointer", "resting pictures, pointer over the feed"},
                             Kind{RowKind::LiveCards, false, false, "live", "live cards      "},
                             Kind{RowKind::PlainRectangles, false, false, "rectangles", "plain rectangles"},
                             Kind{RowKind::PlainPosters, false, false, "posters", "plain posters   "}}) {
        if (rowKinds.isEmpty() || rowKinds.split(',').contains(kind.key))
            kinds.push_back(kind);
    }
    std::vector<Pass> passes(kinds.size());
    const QString load0 = loadAverage();
    for (int pass = 0; pass < (wanted("scroll") ? 2 : 0); ++pass) {
        for (size_t k = 0; k < kinds.size(); ++k)
            passes[k].add(scrollPass(rows, kinds[k].rows, kinds[k].pointerOver, kinds[k].cold));
    }
    for (size_t k = 0; k < kinds.size() && wanted("scroll"); ++k)
        printPass(QByteArray("scroll, 20 rows, ") + kinds[k].label, passes[k]);
    // The whole tab, twice.
    if (wanted("page")) {
        Pass page;
        int sections = 0;
        for (int pass = 0; pass < 2; ++pass)
            page.add(pagePass(&sections));
        printPass(QByteArray("scroll, the whole home tab (") + QByteArray::number(sections) + " poster rows built)", page);
    }
    std::printf("  load average %s before, %s after\n", qPrintable(load0), qPrintable(loadAverage()));

    // ---- 2. first frame over cached rows ----
    // The shell's window and engine exist already when the tab is built: one view, one engine,
    // the page built anew for each sample.
    std::vector<double> firsts;
    std::vector<double> firstsCpu;
    std::vector<double> createdAt;
    std::vector<double> anyFrame;
    std::vector<double> cardsBuilt;
    const QString load1 = loadAverage();
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setColor(QColor(0xFF0A0A0AU));
        view.resize(1280, 800);
        view.show();
        QQmlComponent page(view.engine());
        page.setData("import QtQuick\nimport Nivra\nHomePage { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }\n",
                      QUrl(QStringLiteral("qrc:/bench/HomeTab.qml")));
        for (int sample = 0; sample < (wanted("first") ? 8 : 0); ++sample) {
            QElapsedTimer t;
            t.start();
            const double cpuStart = processCpuMs();
            double atCpu = -1;
            auto *item = qobject_cast<QQuickItem *>(page.create(view.rootContext()));
            if (!item) {
                std::fprintf(stderr, "%s\n", qPrintable(page.errorString()));
                break;
            }
            item->setParentItem(view.contentItem());
            item->setSize(QSizeF(1280, 800));
            createdAt.push_back(t.nsecsElapsed() / 1e6);
            double at = -1;
            double cardsAt = -1;
            double anyAt = -1;
            // Under OpenGL the frame is reported from the render thread, possibly after the page
            // of this sample is gone.
            QPointer<QQuickItem> alive(item);
            const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&, alive] {
                if (!alive)
                    return;
                if (anyAt < 0)
                    anyAt = t.nsecsElapsed() / 1e6;
                auto *row = qobject_cast<QQuickItem *>(findObject(alive, QStringLiteral("home_best_movies_row")));
                if (at < 0 && row && row->height() > 0) {
                    at = t.nsecsElapsed() / 1e6;
                    atCpu = processCpuMs() - cpuStart;
                }
                if (at >= 0 && cardsAt < 0 && findObject(row, QStringLiteral("homeRowCard5")))
                    cardsAt = t.nsecsElapsed() / 1e6;
            });
            view.update();
            waitUntil([&] { return cardsAt >= 0; }, 5000);
            QObject::disconnect(conn);
            // The first build also loads the page's types; it is shown apart from the rest.
            if (sample == 0) {
                std::printf("home tab first frame, first build in this engine: %.1f ms (six cards of the first row built: %.1f ms)\n", at, cardsAt);
            } else if (at >= 0) {
                firsts.push_back(at);
                anyFrame.push_back(anyAt);
                firstsCpu.push_back(atCpu);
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
    const Stats saf = stats(anyFrame);
    std::printf("  the tab's first frame of all        median %.1f ms (%.1f .. %.1f)\n", saf.median, saf.low, saf.high);
    const Stats sca = stats(createdAt);
    std::printf("  of which the page's creation        median %.1f ms (%.1f .. %.1f)\n", sca.median, sca.low, sca.high);
    const Stats sfc = stats(firstsCpu);
    std::printf("  cpu of the process until then       median %.1f ms (%.1f .. %.1f)\n", sfc.median, sfc.low, sfc.high);
    std::printf("  load average %s before, %s after\n", qPrintable(load1), qPrintable(loadAverage()));

    // ---- 3. idle ----
    if (wanted("idle")) {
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

        // The goal's case: every section and card built, the slider paused.
        QElapsedTimer built;
        built.start();
        while ((countPending(screen->root()) > 0 || !screen->root()->property("warmedAll").toBool()) && built.elapsed() < 20000)
            settle(100);
        auto *slider = qobject_cast<QObject *>(findObject(screen->root(), QStringLiteral("heroSliderState")));
        if (slider)
            slider->setProperty("active", false);
        QQuickView *view = screen->view();
        auto *decor = findObject(screen->root(), QStringLiteral("homeAmbientDecor"));
        const auto waitFor = [](const std::function<bool()> &done) {
            QElapsedTimer w;
            w.start();
            while (!done() && w.elapsed() < 5000)
                settle(20);
        };
        // 3 s of the window as it stands: frames, their rate and the CPU, whole and by thread.
        const auto idleFor = [&](const char *what) {
            settle(1500);
            frames = 0;
            const ThreadCpu threads0 = threadCpuMs();
            const double cpu1 = processCpuMs();
            t.start();
            settle(3000);
            const double idle = processCpuMs() - cpu1;
            const ThreadCpu th = threadCpuMs() - threads0;
            const double secs = t.elapsed() / 1000.0;
            std::printf("idle home tab, all built, slider paused, %s, 3 s: %d frames (%.1f a second), pictogram field %s,"
                        " cpu %.1f ms (%.2f %% of a core)\n",
                        what, frames.load(), frames.load() / secs, decor && decor->property("ticking").toBool() ? "drifting" : "resting",
                        idle, idle / secs / 10.0);
            if (th.known)
                std::printf("    by thread: UI %.2f %%, render %.2f %%, other %.2f %%, rasteriser threads %.2f %% of a core; load average %s\n",
                            th.ui / secs / 10.0, th.render / secs / 10.0, th.other / secs / 10.0, th.raster / secs / 10.0,
                            qPrintable(loadAverage()));
        };
        std::printf("  (all built in %.1f s)\n", built.elapsed() / 1000.0);
        // (a) The window in front: the pictogram field drifts, twelve steps a second.
        view->requestActivate();
        waitFor([&] { return view->isActive(); });
        idleFor(view->isActive() ? "(a) window active" : "(a) window NOT active (the platform did not activate it)");
        // (b) Another window in front: the field rests. Goal: under 1 % of a core, no frame.
        {
            QWindow other;
            other.resize(200, 200);
            other.show();
            other.requestActivate();
            waitFor([&] { return !view->isActive(); });
            idleFor(view->isActive() ? "(b) window still active (the platform did not move the focus)" : "(b) window inactive");
        }
        // (c) Back in front, under a full screen that covers the tab. Goal as (b).
        view->requestActivate();
        waitFor([&] { return view->isActive(); });
        screen->root()->setProperty("tickersEnabled", false);
        idleFor("(c) window active, tab covered");
        screen->root()->setProperty("tickersEnabled", true);
    }
    if (wanted("idle")) {
        // This harness's own window (the shell on the home tab) left alone after the parts above
        // ran in it: the frames it renders and the animations that keep it rendering. The app as a
        // user starts it is bench_app_idle's.
        QQuickWindow *window = harness.window();
        window->show();
        window->requestActivate();
        settle(2000);
        std::atomic<int> frames = 0;
        const auto conn = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; }, Qt::DirectConnection);
        settle(1000);
        frames = 0;
        const double cpu0 = processCpuMs();
        QElapsedTimer t;
        t.start();
        settle(3000);
        const double cpu = processCpuMs() - cpu0;
        QObject::disconnect(conn);
        std::printf("idle harness window on the home tab after the parts above (%s), 3 s: %d frames, cpu %.1f ms (%.2f %% of a core), load average %s\n",
                    window->isActive() ? "active" : "not active", frames.load(), cpu, 100.0 * cpu / t.elapsed(), qPrintable(loadAverage()));
        const auto objects = window->contentItem()->findChildren<QObject *>();
        for (QObject *o : objects) {
            if (o->inherits("QQuickAbstractAnimation") && o->property("running").toBool()) {
                QObject *owner = o->parent();
                while (owner && owner->objectName().isEmpty())
                    owner = owner->parent();
                std::printf("  running: %s in %s (%s)\n", o->metaObject()->className(), o->parent() ? o->parent()->metaObject()->className() : "-",
                            owner ? qPrintable(owner->objectName()) : "-");
            }
        }
    }
    return 0;
}
