// The downloads screen's costs, printed as median and 95th percentile (ms) of warm samples:
//
//  1. A real downloads database of 500 rows (60 series of 6 episodes and 140 single titles):
//     reading the rows through the engine, the tab filter, the grouping, and the screen's whole
//     model update (grouping, card texts and the two column models) for each tab.
//  2. Typing a query into the search over 1,000 rows: the screen's work per keystroke.
//  3. The screen open offscreen (software scene graph) while 8 downloads run from the dev
//     server (a separate process), each paced to 2 MB/s: the reloads per second (at most 5)
//     and the gaps of a 1 ms timer on the UI event loop (longest, 99th percentile, how many
//     of 16 ms or more), against the same timer first with nothing downloading (the drifting
//     background alone); and each frame's own cost (polish, sync and drawing; then the sync and
//     the drawing apart), which the machine's scheduling does not inflate as much as the gaps,
//     and the UI thread's own CPU time a second, which it inflates least. The load average is
//     printed with them: on a shared machine, compare builds alternately. Each gap of 16 ms or
//     more is listed with the UI thread's CPU time in it, the frames and reloads it held, and
//     when it ended on CLOCK_MONOTONIC, to find its samples in a profile of the UI thread:
//
//       perf record -k CLOCK_MONOTONIC --call-graph dwarf -t <pid>
//       perf script --time <end - gap>,<end>
//
// BENCH_ARTWORK=1 runs the downloads on titles the dev server knows, so that the cards show
// their blurred artwork (translucent glass: the drifting pictograms behind a card repaint it).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_downloads_screen [seconds, default 20]
//
// Offscreen, the software scene graph draws every frame on the UI thread itself, so the gap
// there holds whole frames. The app's windows draw on a render thread of their own; for the
// figure the app sees, run the screen in a real window under that threaded loop:
//
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl xvfb-run -a build/bench/bench_downloads_screen
#include "runtime/app_runtime.h"
#include "bench_devserver.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "features/downloads/domain/download_groups.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "foundation/preferences.h"
#include "services/app_services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace {

struct Stats
{
    double median = 0;
    double p95 = 0;
};

Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))]};
}

void print(const char *what, const Stats &s, size_t n)
{
    std::printf("  %-44s median %8.3f ms   p95 %8.3f ms   (n=%zu)\n", what, s.median, s.p95, n);
}

// Times `fn` `n` times after `warm` unrecorded runs.
Stats measure(int n, const std::function<void()> &fn, int warm = 3)
{
    for (int i = 0; i < warm; ++i)
        fn();
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < n; ++i) {
        t.start();
        fn();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return stats(ms);
}

const QStringList kSeries = {"بریکینگ بد", "Dark", "خانه‌ی کاغذی", "Game of Thrones", "شهرزاد", "The Office"};
const QStringList kStatuses = {"completed", "completed", "downloading", "paused", "failed", "pending"};

// `series` series of 6 episodes and `singles` titles, newest first as the database gives them.
QList<QVariantMap> makeRows(int series, int singles)
{
    QList<QVariantMap> rows;
    qint64 created = 1717200000000;
    for (int s = 0; s < series; ++s) {
        for (int e = 1; e <= 6; ++e) {
            const QString name = kSeries.at(s % kSeries.size()) + QStringLiteral(" ") + QString::number(s);
            rows.append({{"kind", "episode"},
                         {"movie_id", 100000 + s * 10 + e},
                         {"series_id", s % 7 == 0 ? 0 : 5000 + s},
                         {"title", name + QStringLiteral(" فصل ") + QString::number(1 + e / 4) + QStringLiteral(" قسمت ") + QString::number(e)},
                         {"status", kStatuses.at((s + e) % kStatuses.size())},
                         {"progress", double((s * 7 + e * 13) % 100) / 100.0},
                         {"file_size", 400LL * 1024 * 1024},
                         {"downloaded_bytes", 200LL * 1024 * 1024},
                         {"quality", "1080p"},
                         {"created_at", created++}});
        }
    }
    for (int i = 0; i < singles; ++i) {
        rows.append({{"kind", "title"},
                     {"movie_id", 1 + i},
                     {"series_id", 0},
                     {"title", (i % 2 ? QStringLiteral("فیلم شماره ") : QStringLiteral("Movie number ")) + QString::number(i)},
                     {"status", kStatuses.at(i % kStatuses.size())},
                     {"progress", double(i % 100) / 100.0},
                     {"file_size", 1500LL * 1024 * 1024},
                     {"downloaded_bytes", 700LL * 1024 * 1024},
                     {"quality", "720p"},
                     {"created_at", created++}});
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// The gaps of a 1 ms timer while the loop runs for `ms`: the longest, the 99th percentile and
// how many reached 16 ms (a frame at 60 Hz), so that one stall of a busy machine can be told
// from a screen that stalls on every step.
struct Gaps
{
    qint64 longest = 0;
    qint64 p99 = 0;
    int over16 = 0;
    // Each gap of 16 ms or more with the CPU time the UI thread itself used in it: far less
    // than the gap means the thread waited (for a core, a lock or the disk), not worked.
    std::vector<std::pair<qint64, double>> long16;
    // For each of them: when it ended (CLOCK_MONOTONIC, s: `perf record -k CLOCK_MONOTONIC`
    // then `perf script --time <end-gap>,<end>` shows the UI thread's samples in it) and
    // what ran in it, as `gapProbe` tells.
    std::vector<std::pair<double, QString>> long16Detail;
};

// Tells what ran on the UI thread since the last call (frames, reloads and their costs), for
// the detail of a long gap (text only when `describe`); set by the screen part of the run.
std::function<QString(bool describe)> gapProbe;

double threadCpuMs();

Gaps loopGaps(qint64 ms)
{
    std::vector<qint64> gaps;
    std::vector<std::pair<qint64, double>> long16;
    std::vector<std::pair<double, QString>> long16Detail;
    QElapsedTimer gap;
    double cpuAt = threadCpuMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double cpu = threadCpuMs();
        const qint64 elapsed = gap.restart();
        const QString ran = gapProbe ? gapProbe(elapsed >= 16) : QString();
        if (elapsed >= 16) {
            long16.emplace_back(elapsed, cpu - cpuAt);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long16Detail.emplace_back(double(now.tv_sec) + double(now.tv_nsec) / 1e9, ran);
        }
        cpuAt = cpu;
        gaps.push_back(elapsed);
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    gap.start();
    ticker.start();
    loop.exec();
    Gaps g;
    if (gaps.empty())
        return g;
    std::sort(gaps.begin(), gaps.end());
    g.longest = gaps.back();
    g.p99 = gaps[std::min(gaps.size() - 1, size_t(double(gaps.size()) * 0.99))];
    g.over16 = int(gaps.end() - std::lower_bound(gaps.begin(), gaps.end(), qint64(16)));
    g.long16 = std::move(long16);
    g.long16Detail = std::move(long16Detail);
    return g;
}

// The CPU time the calling thread has used, in ms: what the UI thread's work costs apart from
// the time it waits for a core on a busy machine.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

void printGaps(const char *what, const Gaps &g, const char *goal = "")
{
    std::printf("  %-44s %lld ms%s  (p99 %lld ms, %d gaps of 16 ms or more)\n", what, static_cast<long long>(g.longest), goal,
                static_cast<long long>(g.p99), g.over16);
    for (size_t i = 0; i < g.long16.size(); ++i) {
        const auto &[ms, cpu] = g.long16[i];
        std::printf("    a gap of %lld ms, of which the UI thread's own CPU time %.1f ms", static_cast<long long>(ms), cpu);
        if (i < g.long16Detail.size())
            std::printf(" (ended at %.3f s; %s)", g.long16Detail[i].first, qPrintable(g.long16Detail[i].second));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int seconds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 20;
    AppRuntime::initToolkit();

    QTemporaryDir dir;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    {
        // Enough for 8 x 2 MB/s for the whole run, so no download ends early.
        QFile f(media + QStringLiteral("/big.mp4"));
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 2 * seconds + 8; ++i)
            f.write(block);
    }
    QProcess server;
    const QString origin = startBenchDevServer(server, {QStringLiteral("--media"), media, QStringLiteral("--titles"), QStringLiteral("12")});
    if (origin.isEmpty())
        return 1;

    AppServices::Options options;
    options.paths = AppPaths::under(dir.filePath(QStringLiteral("app")));
    options.server = ServerConfig(origin, QStringLiteral("nivra"));
    options.memoryPreferences = true;
    AppServices services(options);
    services.preferences()->setString(QLatin1String(DownloadDatabase::kDownloadDirKey), dir.filePath(QStringLiteral("films")));
    DownloadManager *engine = services.downloadManager();
    QCoro::waitFor(engine->init());

    // 1. 500 rows in a real database file.
    {
        const QList<QVariantMap> rows = makeRows(60, 140);
        for (const QVariantMap &r : rows)
            services.downloadDatabase()->insertDownload(r);
        QList<QVariantMap> loaded;
        DownloadsScreenState state(nullptr, nullptr, nullptr);
        std::printf("500 rows (60 series x 6 episodes, 140 titles):\n");
        print("read all rows through the engine", measure(30, [&] {
                  const QVariantList all = QCoro::waitFor(engine->getDownloads());
                  loaded.clear();
                  for (const QVariant &v : all)
                      loaded.append(v.toMap());
              }), 30);
        for (int tab = 0; tab < 3; ++tab) {
            QList<QVariantMap> tabRows;
            const QByteArray label = "tab " + QByteArray::number(tab) + " filter";
            print(label.constData(), measure(50, [&] { tabRows = DownloadGrouping::tabRows(loaded, tab, {}); }), 50);
            const QByteArray g = "tab " + QByteArray::number(tab) + " grouping";
            print(g.constData(), measure(50, [&] { (void)DownloadGrouping::groups(tabRows); }), 50);
            state.selectTab(tab);
            const QByteArray u = "tab " + QByteArray::number(tab) + " screen update (same cards)";
            print(u.constData(), measure(50, [&] { state.showRows(loaded); }), 50);
        }
        std::printf("  (model resets over all updates: %d + %d)\n", state.firstColumn()->resetCount(),
                    state.secondColumn()->resetCount());
        for (const QVariantMap &r : rows)
            services.downloadDatabase()->deleteDownload(DownloadKey::fromRow(r));
    }

    // 2. Typing over 1,000 rows.
    {
        DownloadsScreenState state(nullptr, nullptr, nullptr);
        state.showRows(makeRows(120, 280));
        state.selectTab(2);
        const QString query = QStringLiteral("بریکینگ بد 1");
        std::vector<double> perKey;
        for (int round = 0; round < 6; ++round) {
            state.setQuery({});
            QElapsedTimer t;
            for (qsizetype i = 1; i <= query.size(); ++i) {
                t.start();
                state.setQuery(query.left(i));
                if (round > 0)
                    perKey.push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        std::printf("1,000 rows (120 series x 6, 280 titles), typing \"%s\":\n", qPrintable(query));
        print("per keystroke (filter, rank, group, models)", stats(perKey), perKey.size());
    }

    // 3. The screen open while 8 paced downloads run.
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setColor(QColor(0xFF0A0A0AU));
        QQmlComponent c(view.engine());
        c.setData("import QtQuick\nimport Nivra\nDownloadsScreen { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }\n",
                  QUrl(QStringLiteral("qrc:/bench/Screen.qml")));
        auto *screen = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
        if (!screen) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
            return 1;
        }
        view.setContent(QUrl(), &c, screen);
        view.resize(1280, 800);
        screen->setSize(QSizeF(1280, 800));
        view.show();
        auto *state = screen->property("downloadsState").value<DownloadsScreenState *>();

        // Each frame's own cost (polish, sync and drawing, from the end of the animations to the
        // flush), apart from what else the loop runs and the machine's scheduling.
        std::vector<double> frameMs;
        QElapsedTimer frame;
        QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] { frame.start(); });
        // And its two halves: the sync (the items' nodes, the pictures they paint) and the drawing.
        std::vector<double> syncMs;
        std::vector<double> renderMs;
        QElapsedTimer part;
        QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] { part.start(); }, Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view, [&] {
            syncMs.push_back(double(part.nsecsElapsed()) / 1e6);
            part.start();
        }, Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::afterRendering, &view, [&] { renderMs.push_back(double(part.nsecsElapsed()) / 1e6); },
                         Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            if (frame.isValid())
                frameMs.push_back(double(frame.nsecsElapsed()) / 1e6);
            frame.invalidate();
        });
        // What ran in a long gap: its frames (polish to flush; the sync and the drawing of the
        // costliest) and the screen's reloads.
        int gapFrames = 0;
        double gapWorstFrame = 0;
        double gapWorstSync = 0;
        double gapWorstRender = 0;
        int gapReloads = 0;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
            ++gapFrames;
            if (!frameMs.empty() && frameMs.back() > gapWorstFrame) {
                gapWorstFrame = frameMs.back();
                gapWorstSync = syncMs.empty() ? 0 : syncMs.back();
                gapWorstRender = renderMs.empty() ? 0 : renderMs.back();
            }
        });
        int reloadsSeen = state->reloadCount();
        gapProbe = [&](bool describe) {
            gapReloads = state->reloadCount() - reloadsSeen;
            reloadsSeen = state->reloadCount();
            const QString text = !describe ? QString() : QStringLiteral("%1 frame(s), the costliest %2 ms (sync %3, drawing %4); %5 reload(s)")
                                         .arg(gapFrames)
                                         .arg(gapWorstFrame, 0, 'f', 1)
                                         .arg(gapWorstSync, 0, 'f', 1)
                                         .arg(gapWorstRender, 0, 'f', 1)
                                         .arg(gapReloads);
            gapFrames = 0;
            gapWorstFrame = gapWorstSync = gapWorstRender = 0;
            return text;
        };
        const QString load0 = loadAverage();
        loopGaps(500); // the first frames are drawn
        frameMs.clear();
        const double idleCpu0 = threadCpuMs();
        const Gaps idleGap = loopGaps(2000);
        const double idleCpuPerSecond = (threadCpuMs() - idleCpu0) / 2.0;
        const std::vector<double> idleFrames = frameMs;
        const QString url = origin + QStringLiteral("/media/big.mp4?rate=2097152");
        // Titles the dev server does not know draw their cards without artwork; with
        // BENCH_ARTWORK=1 the downloads are of known titles, whose blurred pictures the cards show.
        const int firstId = qEnvironmentVariableIntValue("BENCH_ARTWORK") ? 1 : 900;
        std::printf("  downloads of %s\n", firstId == 1 ? "titles 1-8, cards with artwork" : "unknown titles 900-907, cards without artwork");
        for (int i = 0; i < 8; ++i)
            QCoro::waitFor(engine->startDownload(url, DownloadKey::title(firstId + i), QString(), QStringLiteral("720p"), 0,
                                                 QStringLiteral("دانلود شماره ") + QString::number(i + 1)));
        loopGaps(1000); // the transfers settle into their pace
        const int reloadsBefore = state->reloadCount();
        const int resetsBefore = state->firstColumn()->resetCount() + state->secondColumn()->resetCount();
        QElapsedTimer run;
        run.start();
        const double cpu0 = threadCpuMs();
        frameMs.clear();
        syncMs.clear();
        renderMs.clear();
        const Gaps busyGap = loopGaps(qint64(seconds) * 1000);
        const std::vector<double> busyFrames = frameMs;
        const double secs = double(run.elapsed()) / 1000.0;
        const double cpuPerSecond = (threadCpuMs() - cpu0) / secs;
        const int reloads = state->reloadCount() - reloadsBefore;
        qint64 received = 0;
        for (const QVariantMap &row : state->downloads())
            received += row.value(QStringLiteral("downloaded_bytes")).toLongLong();
        std::printf("screen open, 8 downloads at 2 MB/s each for %.1f s:\n", secs);
        std::printf("  reloads per second                           %.2f (goal: at most 5)\n", double(reloads) / secs);
        std::printf("  model resets during the run                  %d\n",
                    state->firstColumn()->resetCount() + state->secondColumn()->resetCount() - resetsBefore);
        printGaps("longest event-loop gap, idle (2 s)", idleGap);
        printGaps("longest event-loop gap, downloading", busyGap, " (goal: under 16 ms)");
        if (!idleFrames.empty() && !busyFrames.empty()) {
            const Stats idle = stats(idleFrames);
            const Stats busy = stats(busyFrames);
            std::printf("  frames idle: %zu, median %.1f ms, p95 %.1f ms, longest %.1f ms\n", idleFrames.size(), idle.median, idle.p95,
                        *std::max_element(idleFrames.begin(), idleFrames.end()));
            std::printf("  frames downloading: %zu, median %.1f ms, p95 %.1f ms, longest %.1f ms\n", busyFrames.size(), busy.median,
                        busy.p95, *std::max_element(busyFrames.begin(), busyFrames.end()));
        }
        if (!syncMs.empty() && !renderMs.empty()) {
            const Stats sync = stats(syncMs);
            const Stats render = stats(renderMs);
            std::printf("    of which sync: median %.1f ms, p95 %.1f ms, longest %.1f ms; drawing: median %.1f ms, p95 %.1f ms, longest %.1f ms\n",
                        sync.median, sync.p95, *std::max_element(syncMs.begin(), syncMs.end()), render.median, render.p95,
                        *std::max_element(renderMs.begin(), renderMs.end()));
        }
        std::printf("  UI thread's own CPU time                     %.0f ms a second, idle %.0f ms a second\n", cpuPerSecond, idleCpuPerSecond);
        std::printf("  load average %s before, %s after\n", qPrintable(load0), qPrintable(loadAverage()));
        std::printf("  received by the 8 downloads                  %.1f MB\n", double(received) / 1048576.0);
        for (int i = 0; i < 8; ++i)
            QCoro::waitFor(engine->pauseDownload(DownloadKey::title(firstId + i)));
        gapProbe = nullptr;
    }
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
