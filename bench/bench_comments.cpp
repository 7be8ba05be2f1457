// The comments section of a title with 2,000 comments (the dev server's long-list title, every
// tenth comment with a reply and a reply to that) against the dev server in its own process:
//
// 1. The model: the comments answer over loopback, reading it into comment records, and the
//    thread model's first page; cold (first) and warm (median, min, max of the later rounds).
// 2. Scrolling the section's list (its own ListView, as the title page's desktop layout shows
//    it, 560 x 800): top to bottom of the shown pages in 12 px steps (a slow drag) and in 96 px
//    steps (a flick) until every page is in, one frame per step: the window's own render of
//    the change, presented (the renders per frame are printed; a grab would render a second
//    time and read the picture back, so it is printed apart, for the still frame). Frame CPU
//    time of the whole process (all its threads: under Xvfb the OpenGL rasteriser is the CPU's
//    too), and the same split by thread: the UI and render threads apart from Mesa's software
//    rasteriser threads, which do what a graphics card would; wall time too. Median, 95th
//    percentile and worst, the first pass (cold) apart from the later ones, next to the cost of
//    a frame with nothing moving. Pages are fetched by the list itself when it reaches its end
//    (its bottom margin included, as a user's drag would); a pass that stops getting pages says
//    so instead of counting frames that do not move.
// 3. Toggling one thread's replies and revealing one spoiler: rows inserted or changed.
//
//   xvfb-run -a build/bench/bench_comments [passes, default 3]            (OpenGL)
//   QT_QPA_PLATFORM=offscreen build/bench/bench_comments                   (software scene graph)

#include "runtime/app_runtime.h"
#include "bench_devserver.h"
#include "bench_title_support.h"
#include "bench_home_support.h"
#include "data/api/api_service.h"
#include "features/title/domain/comment.h"
#include "features/title/domain/links_cache.h"
#include "features/title/presentation/comment_thread_model.h"
#include "features/title/presentation/comments_tab_state.h"
#include "features/title/presentation/title_environment.h"
#include "features/title/presentation/title_page_state.h"
#include "foundation/preferences.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr qint64 kTitle = 13; // the dev server's title with 2,000 comments

struct Stats
{
    double median = 0, p95 = 0, low = 0, high = 0;
};

Stats stats(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.front(), ms.back()};
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void printTimes(const char *label, const std::vector<double> &v)
{
    const Stats s = stats(v);
    std::printf("  %-36s median %8.2f ms   min %8.2f   max %8.2f   (n=%zu)\n", label, s.median, s.low, s.high, v.size());
}

void printFrames(const char *label, const std::vector<double> &v, const char *kind = "cpu")
{
    const Stats s = stats(v);
    std::printf("  %-36s frames %5zu   %s median %6.2f   p95 %6.2f   worst %6.2f ms\n", label, v.size(), kind, s.median, s.p95, s.high);
}

// One frame's CPU: the whole process (its CPU clock) and the same frame split by thread.
struct FrameCpu
{
    double process = 0;
    ThreadCpu threads;
};

// Reading every thread's clock from /proc costs the UI thread about a millisecond, so the UI
// thread's own share comes from its thread clock, read inside the per-thread readings, and the
// process clock is read inside both: neither counts the readings.
class FrameClock
{
public:
    void start()
    {
        m_threads = threadCpuMs();
        m_process = processCpuMs();
        m_ui = uiThreadCpuMs();
    }
    FrameCpu stop() const
    {
        const double ui = uiThreadCpuMs() - m_ui;
        const double process = processCpuMs() - m_process;
        FrameCpu out{process, threadCpuMs() - m_threads};
        out.threads.ui = ui;
        return out;
    }

private:
    double m_process = 0;
    double m_ui = 0;
    ThreadCpu m_threads;
};

// A set of frames: the whole process's CPU per frame and its split, and the wall time.
struct Frames
{
    std::vector<FrameCpu> cpu;
    std::vector<double> wall;
    int renders = 0; // the scene graph's renders during these frames

    void add(const Frames &o)
    {
        cpu.insert(cpu.end(), o.cpu.begin(), o.cpu.end());
        wall.insert(wall.end(), o.wall.begin(), o.wall.end());
        renders += o.renders;
    }
    std::vector<double> pick(double (*f)(const FrameCpu &)) const
    {
        std::vector<double> out;
        out.reserve(cpu.size());
        for (const FrameCpu &c : cpu)
            out.push_back(f(c));
        return out;
    }
};

// The whole process's frame CPU (the figure the goal reads), then the same frames without the
// software rasteriser (UI + render threads: what this process would cost beside a graphics
// card) with each kind of thread apart.
void printFrameSet(const char *label, const Frames &f, bool withWall)
{
    printFrames(label, f.pick([](const FrameCpu &c) { return c.process; }), "cpu (whole process)");
    std::printf("  %-36s renders per frame %.2f\n", "", f.cpu.empty() ? 0.0 : double(f.renders) / double(f.cpu.size()));
    if (f.cpu.empty() || !f.cpu.front().threads.known)
        return;
    const Stats noRaster = stats(f.pick([](const FrameCpu &c) { return c.threads.ui + c.threads.render; }));
    const Stats ui = stats(f.pick([](const FrameCpu &c) { return c.threads.ui; }));
    const Stats render = stats(f.pick([](const FrameCpu &c) { return c.threads.render; }));
    const Stats raster = stats(f.pick([](const FrameCpu &c) { return c.threads.raster; }));
    const Stats other = stats(f.pick([](const FrameCpu &c) { return c.threads.other; }));
    std::printf("  %-36s UI+render (no rasteriser) median %6.2f   p95 %6.2f   worst %6.2f ms\n", "", noRaster.median, noRaster.p95,
                noRaster.high);
    std::printf("  %-36s median/p95: UI %.2f/%.2f  render %.2f/%.2f  rasteriser %.2f/%.2f  other %.2f/%.2f ms\n", "", ui.median, ui.p95,
                render.median, render.p95, raster.median, raster.p95, other.median, other.p95);
    if (withWall)
        printFrames("", f.wall, "wall");
}

struct Pass
{
    bool presents = false; // the window presents its frames (else each frame is a grab)
    Frames still;
    Frames stillGrabbed;
    Frames slow;
    Frames flick;
    int pagesAtStart = 0;
    int topLevelShown = 0;
    int rows = 0;
    bool pagingStalled = false;
    double loadToFirstFrameMs = 0;
};

// One pass: a fresh page state and section (on the screen context in place), its load, then the
// two scrolls.
Pass scrollPass()
{
    Pass p;
    QElapsedTimer t;
    t.start();
    TitlePageState page;
    page.setRouteMovieId(kTitle);
    page.start();
    while (page.commentsLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QQmlComponent c(view.engine());
    c.setData("import QtQuick\nimport Nivra\n"
              "CommentsTab { fill: true }\n",
              QUrl(QStringLiteral("qrc:/bench/Comments.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.createWithInitialProperties({{QStringLiteral("pageState"), QVariant::fromValue(&page)}}));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        std::exit(1);
    }
    root->setParentItem(view.contentItem());
    view.resize(560, 800);
    root->setSize(QSizeF(560, 800));
    view.show();
    (void)view.grabWindow();
    p.loadToFirstFrameMs = msSince(t);

    auto *tab = root->property("tabState").value<CommentsTabState *>();
    QQuickItem *list = nullptr;
    for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
        if (item->objectName() == QLatin1String("commentsList"))
            list = item;
    }
    if (!tab || !list) {
        std::fprintf(stderr, "the comments section has no list\n");
        std::exit(1);
    }
    std::atomic<int> renders{0};
    QObject::connect(&view, &QQuickWindow::afterRendering, &view, [&renders] { ++renders; }, Qt::DirectConnection);
    p.pagesAtStart = (tab->model()->rowCount() + CommentThreadModel::kPageSize - 1) / CommentThreadModel::kPageSize;
    settle(500); // avatars and the first frames

    // The same frame again and again: what a frame costs with nothing moving (the renderer and
    // the picture's read-back), to read the scrolling figures against.
    // One frame is one render of the window as it shows on screen: the change, then the event
    // loop until the scene graph has presented the frame (with a grab in its place where the
    // window presents nothing, and a grab also beside it: rendering and reading the picture
    // back). Counting renders shows a step that cost more than one.
    const auto presented = [&view]() {
        QEventLoop loop;
        bool swapped = false;
        const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
            swapped = true;
            loop.quit();
        }, Qt::QueuedConnection);
        view.update();
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(conn);
        return swapped;
    };
    p.presents = presented();
    const auto frame = [&] {
        if (!p.presents || !presented())
            (void)view.grabWindow();
    };
    FrameClock clock;
    QElapsedTimer w;
    const auto stillFrames = [&](Frames &out, bool grab) {
        renders = 0;
        for (int f = 0; f < 100; ++f) {
            w.start();
            clock.start();
            if (grab) {
                view.contentItem()->update();
                (void)view.grabWindow();
            } else {
                frame();
            }
            out.cpu.push_back(clock.stop());
            out.wall.push_back(msSince(w));
        }
        out.renders = renders;
    };
    stillFrames(p.still, false);
    stillFrames(p.stillGrabbed, true);
    // A slow drag over what is shown, then a flick to the end. The end is the list's own (its
    // bottom margin, the room for the next page, included): there the list asks for the next
    // page as it does for a user. At the end with more to come and no new rows for many frames,
    // paging has stalled: the pass says so and stops.
    const auto scrollBy = [&](qreal step, Frames &out, int maxFrames, bool toTheEnd) {
        renders = 0;
        int stillAtEnd = 0;
        int rowsBefore = tab->model()->rowCount();
        for (int f = 0; f < maxFrames; ++f) {
            const qreal y = list->property("contentY").toReal();
            const qreal end = list->property("contentHeight").toReal() + list->property("bottomMargin").toReal() - list->height()
                              + list->property("originY").toReal();
            const bool atEnd = y >= end - 0.5;
            if (atEnd && (!toTheEnd || !tab->model()->hasMore()))
                break;
            const int rowsNow = tab->model()->rowCount();
            stillAtEnd = atEnd && rowsNow == rowsBefore ? stillAtEnd + 1 : 0;
            rowsBefore = rowsNow;
            if (stillAtEnd > 30) {
                p.pagingStalled = true;
                break;
            }
            w.start();
            clock.start();
            list->setProperty("contentY", std::min(y + step, std::max(end, y)));
            frame();
            out.cpu.push_back(clock.stop());
            out.wall.push_back(msSince(w));
        }
        out.renders += renders;
    };
    scrollBy(12, p.slow, 600, false);
    list->setProperty("contentY", list->property("originY"));
    (void)view.grabWindow();
    scrollBy(96, p.flick, 20000, true);
    p.rows = tab->model()->rowCount();
    for (int r = 0; r < p.rows; ++r) {
        if (tab->model()->data(tab->model()->index(r), CommentThreadModel::DepthRole).toInt() == 0)
            ++p.topLevelShown;
    }
    delete root;
    QCoreApplication::processEvents();
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    AppRuntime::initToolkit();
    const int passes = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 3;

    QProcess server;
    const QString origin = startBenchDevServer(server);
    if (origin.isEmpty())
        return 1;

    BenchTitleEnvironment title(origin);
    ApiService &api = title.api;

    {
        QQuickView probe;
        probe.show();
        (void)probe.grabWindow();
        const auto gapi = probe.rendererInterface() ? probe.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
        std::printf("comments of title %lld (%s), scene graph: %s\n", qlonglong(kTitle), qPrintable(origin),
                    gapi == QSGRendererInterface::Software ? "software" : (gapi == QSGRendererInterface::OpenGL ? "OpenGL" : "other"));
    }

    // ---- 1. the model ----
    std::vector<double> answer, parse, firstPage;
    int topLevel = 0, total = 0, firstRows = 0;
    double coldAnswer = 0, coldParse = 0, coldFirst = 0;
    for (int r = 0; r < 6; ++r) {
        QElapsedTimer t;
        t.start();
        const QList<QJsonObject> maps = QCoro::waitFor(api.getComments(kTitle));
        const double a = msSince(t);
        t.restart();
        const QList<Comment> comments = Comment::parseList(maps, api.server());
        const double b = msSince(t);
        CommentThreadModel model;
        t.restart();
        model.setComments(comments);
        const double c = msSince(t);
        if (r == 0) {
            coldAnswer = a;
            coldParse = b;
            coldFirst = c;
            topLevel = int(comments.size());
            total = 0;
            std::function<void(const QList<Comment> &)> countAll = [&](const QList<Comment> &list) {
                for (const Comment &cm : list) {
                    ++total;
                    countAll(cm.replies);
                }
            };
            countAll(comments);
            firstRows = model.rowCount();
            continue;
        }
        answer.push_back(a);
        parse.push_back(b);
        firstPage.push_back(c);
    }
    std::printf("model: %d top-level comments, %d with replies in all; first page %d rows (%d per page)\n", topLevel, total, firstRows,
                CommentThreadModel::kPageSize);
    std::printf("  cold: answer %.1f ms, records %.1f ms, first page %.2f ms\n", coldAnswer, coldParse, coldFirst);
    printTimes("warm: comments answer (loopback)", answer);
    printTimes("warm: answer -> comment records", parse);
    printTimes("warm: records -> first page of rows", firstPage);

    // ---- 2. scrolling ----
    const QString loadBefore = loadAverage();
    const double probe0 = uiThreadCpuMs();
    (void)threadCpuMs();
    const double probe = uiThreadCpuMs() - probe0;
    std::vector<Pass> runs;
    for (int i = 0; i < passes; ++i)
        runs.push_back(scrollPass());
    Frames still, stillGrabbed, slow, flick;
    std::vector<double> loads;
    for (size_t i = 1; i < runs.size(); ++i) {
        still.add(runs[i].still);
        stillGrabbed.add(runs[i].stillGrabbed);
        slow.add(runs[i].slow);
        flick.add(runs[i].flick);
        loads.push_back(runs[i].loadToFirstFrameMs);
    }
    std::printf("scroll (560x800 section, %d passes; the first is cold), load average %s before, %s after:\n", passes,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("  (one reading of the per-thread clocks costs the UI thread %.2f ms; kept out of the figures)\n", probe);
    std::printf("  frames: %s\n", runs[0].presents ? "each one the window's own render, presented" : "grabbed (the window presents nothing)");
    std::printf("  cold pass: open -> first frame %.1f ms\n", runs[0].loadToFirstFrameMs);
    printFrameSet("cold: slow drag, 12 px", runs[0].slow, false);
    printFrameSet("cold: flick, 96 px, to the end", runs[0].flick, false);
    printTimes("warm: open -> first frame", loads);
    printFrameSet("warm: still frame (no scrolling)", still, true);
    printFrameSet("warm: still frame, grabbed (+read-back)", stillGrabbed, true);
    printFrameSet("warm: slow drag, 12 px", slow, true);
    printFrameSet("warm: flick, 96 px, to the end", flick, true);
    std::printf("  pages: %d shown at open; after the flick, per pass:", runs.back().pagesAtStart);
    bool stalled = false;
    for (const Pass &r : runs) {
        std::printf(" %d/%d top-level (%d rows)%s", r.topLevelShown, topLevel, r.rows, r.pagingStalled ? " STALLED" : "");
        stalled = stalled || r.pagingStalled || r.topLevelShown < topLevel;
    }
    std::printf("\n");
    if (stalled)
        std::printf("  PAGING: a flick stopped before the last comment; its frames are not comparable\n");

    // ---- 3. one thread's replies and one spoiler ----
    {
        const QList<QJsonObject> maps = QCoro::waitFor(api.getComments(kTitle));
        CommentThreadModel model;
        model.setComments(Comment::parseList(maps, api.server()));
        const Comment *thread = nullptr;
        const Comment *spoiler = nullptr;
        for (int r = 0; r < model.rowCount(); ++r) {
            const Comment *cm = model.commentAt(r);
            if (!thread && cm && !cm->replies.isEmpty())
                thread = cm;
            if (!spoiler && cm && cm->hasSpoiler)
                spoiler = cm;
        }
        int insertedRows = 0;
        int updates = 0;
        int resets = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) { insertedRows += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) { updates += b.row() - a.row() + 1; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QElapsedTimer t;
        t.start();
        if (thread)
            model.toggleReplies(thread->id);
        const double toggleMs = msSince(t);
        const int changedAfterToggle = updates;
        updates = 0;
        if (spoiler)
            model.reveal(spoiler->id);
        std::printf("replies: opening one thread %.3f ms, %d rows inserted, %d row updates, %lld resets; a reveal: %d row update(s)\n",
                    toggleMs, insertedRows, changedAfterToggle, qlonglong(resets), updates);
    }

    server.terminate();
    server.waitForFinished();
    return 0;
}
