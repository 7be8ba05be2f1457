// The comments section of a title with 2,000 comments (the dev server's long-list title, every
// tenth comment with a reply and a reply to that) against the dev server in its own process:
//
// 1. The model: the comments answer over loopback, reading it into comment records, and the
//    thread model's first page; cold (first) and warm (median, min, max of the later rounds).
// 2. Scrolling the section's list (its own ListView, as the title page's desktop layout shows
//    it, 560 x 800): top to bottom of the shown pages in 12 px steps (a slow drag) and in 96 px
//    steps (a flick) until every page is in, one whole frame per step (grabWindow). Frame CPU
//    time of the process (all its threads: under Xvfb the OpenGL rasteriser is the CPU's too)
//    and wall time: median, 95th percentile and worst, the first pass (cold) apart from the
//    later ones, next to the cost of a frame with nothing moving; pages are fetched by the list
//    as it nears its end.
// 3. Toggling one thread's replies and revealing one spoiler: rows inserted or changed.
//
//   xvfb-run -a build/bench/bench_comments [passes, default 3]            (OpenGL)
//   QT_QPA_PLATFORM=offscreen build/bench/bench_comments                   (software scene graph)

#include "app/app_runtime.h"
#include "bench_devserver.h"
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
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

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

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

struct Pass
{
    std::vector<double> still;
    std::vector<double> slow;
    std::vector<double> flick;
    std::vector<double> slowWall;
    std::vector<double> flickWall;
    int pagesAtStart = 0;
    int topLevelShown = 0;
    int rows = 0;
    double loadToFirstFrameMs = 0;
};

// One pass: a fresh page state and section, its load, then the two scrolls.
Pass scrollPass(const TitleEnvironment &env)
{
    Pass p;
    QElapsedTimer t;
    t.start();
    TitlePageState page;
    page.setEnvironment(env);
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
    p.pagesAtStart = (tab->model()->rowCount() + CommentThreadModel::kPageSize - 1) / CommentThreadModel::kPageSize;
    settle(500); // avatars and the first frames

    // A slow drag over what is shown, then a flick to the end (pages are fetched on the way).
    // The same frame again and again: what a frame costs with nothing moving (the renderer and
    // the picture's read-back), to read the scrolling figures against.
    for (int f = 0; f < 100; ++f) {
        const double cpu0 = processCpuMs();
        view.contentItem()->update();
        (void)view.grabWindow();
        p.still.push_back(processCpuMs() - cpu0);
    }
    const auto scrollBy = [&](qreal step, std::vector<double> &out, std::vector<double> &wall, int maxFrames, bool toTheEnd) {
        QElapsedTimer w;
        for (int f = 0; f < maxFrames; ++f) {
            const qreal y = list->property("contentY").toReal();
            const qreal end = list->property("contentHeight").toReal() - list->height() + list->property("originY").toReal();
            if (y >= end - 0.5 && (!toTheEnd || !tab->model()->hasMore()))
                break;
            w.start();
            const double cpu0 = processCpuMs();
            list->setProperty("contentY", std::min(y + step, std::max(end, y)));
            QCoreApplication::processEvents();
            (void)view.grabWindow();
            out.push_back(processCpuMs() - cpu0);
            wall.push_back(msSince(w));
        }
    };
    scrollBy(12, p.slow, p.slowWall, 600, false);
    list->setProperty("contentY", list->property("originY"));
    (void)view.grabWindow();
    scrollBy(96, p.flick, p.flickWall, 20000, true);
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

    ApiService::Options options;
    options.server = ServerConfig(origin, QStringLiteral("nivra"));
    ApiService api(options);
    Preferences prefs;
    LinksCache links(&prefs, nullptr);
    TitleEnvironment env;
    env.api = &api;
    env.links = &links;
    TitleEnvironment::setDefault(env);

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
    std::vector<Pass> runs;
    for (int i = 0; i < passes; ++i)
        runs.push_back(scrollPass(env));
    std::vector<double> still, slow, flick, slowWall, flickWall, loads;
    const auto add = [](std::vector<double> &to, const std::vector<double> &from) { to.insert(to.end(), from.begin(), from.end()); };
    for (size_t i = 1; i < runs.size(); ++i) {
        add(still, runs[i].still);
        add(slow, runs[i].slow);
        add(flick, runs[i].flick);
        add(slowWall, runs[i].slowWall);
        add(flickWall, runs[i].flickWall);
        loads.push_back(runs[i].loadToFirstFrameMs);
    }
    std::printf("scroll (560x800 section, %d passes; the first is cold):\n", passes);
    std::printf("  cold pass: open -> first frame %.1f ms\n", runs[0].loadToFirstFrameMs);
    printFrames("cold: slow drag, 12 px", runs[0].slow);
    printFrames("cold: flick, 96 px, to the end", runs[0].flick);
    printTimes("warm: open -> first frame", loads);
    printFrames("warm: still frame (no scrolling)", still);
    printFrames("warm: slow drag, 12 px", slow);
    printFrames("warm: flick, 96 px, to the end", flick);
    printFrames("warm: slow drag", slowWall, "wall");
    printFrames("warm: flick", flickWall, "wall");
    std::printf("  pages: %d shown at open; after the flick %d top-level comments in %d rows (of %d)\n", runs.back().pagesAtStart,
                runs.back().topLevelShown, runs.back().rows, topLevel);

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

    TitleEnvironment::setDefault(std::nullopt);
    server.terminate();
    server.waitForFinished();
    return 0;
}
