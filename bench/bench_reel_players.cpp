// What the reels' libmpv players cost: the feed's pool paged over a 50-reel list (a step every
// 300 ms, then every 100 ms), a grid of 40 first-frame covers scrolled to its end and back, and
// everything torn down; the whole round twice. After each stage: live players (engines alive),
// resident memory and memory per live player; for the paging, the time from a page step to the
// new reel's next drawn frame, p50 and p95, for reels opened ahead and for cold ones. Then the
// memory of sixteen paused players against sixteen kept frames, the choice behind the covers.
// Offscreen with the software video item, against the dev server (a process of its own).
//   QT_QPA_PLATFORM=offscreen build/bench/bench_reel_players
#include "bench_devserver.h"
#include "bench_process.h"
#include "data/api/server_config.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/presentation/reel_media_player.h"
#include "presentation/kit/reel_first_frame_cover.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/media_module.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/video_view.h"
#include "platform/process_memory.h"
#include "reel_pool_views.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <malloc.h>
#include <memory>

using bench::residentMiB;
using bench::spinFor;
using bench::spinUntil;
using bench::threadCount;

namespace {

constexpr int kReels = 50;
constexpr int kCovers = 40;

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, static_cast<qsizetype>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v.at(i);
}

using HeapFigures = ProcessMemory::AllocatorFigures;

HeapFigures heapFigures()
{
    return ProcessMemory::allocatorFigures();
}

double heapInUseMiB()
{
    return heapFigures().inUseMiB;
}

// Gives back what the allocator holds free, so that resident memory shows what is in use.
double settledMiB()
{
    malloc_trim(0);
    return residentMiB();
}

void printStage(const char *stage, int players, double rss, int poolSize = -1)
{
    const int live = MediaEngine::liveInstances();
    std::printf("  %-34s live players %2d", stage, live);
    if (poolSize >= 0)
        std::printf(" (pool %d)", poolSize);
    if (players >= 0)
        std::printf(" (cover players at most %d)", players);
    std::printf("  resident %7.1f MiB (heap in use %6.1f)  threads %3d", rss, heapInUseMiB(), threadCount());
    if (live > 0)
        std::printf("  per live player %6.1f MiB", rss / live);
    std::printf("\n");
    std::fflush(stdout);
}

MediaEngine *newEngine()
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    return new LibmpvEngine(options);
}

QList<QJsonObject> reelList(int round)
{
    QList<QJsonObject> out;
    for (int i = 1; i <= kReels; ++i) {
        // Three vertical clips under distinct addresses: each reel is a video of its own to the
        // players, as on the real server.
        out.append(QJsonObject{{QStringLiteral("id"), i},
                               {QStringLiteral("video_url"), QStringLiteral("/media/reel-%1.mp4?r=%2-%3").arg(1 + i % 3).arg(round).arg(i)}});
    }
    return out;
}

struct PagingResult
{
    QList<double> preloaded;
    QList<double> cold;
    QList<double> stepCall; // the page step's own call, before it first waits
    QList<double> longestGap; // the longest event-loop turn within each step
    int missed = 0;
};

// Pages through the list with a step every `stepMs`; each step's reel is timed from the step to
// the next frame its view draws while it plays.
PagingResult pageThrough(ReelFeedPool &pool, ReelPoolViews &views, int stepMs, int *maxPool)
{
    PagingResult result;
    std::vector<QCoro::Task<>> loads;
    for (int page = 0; page < kReels; ++page) {
        const qint64 id = page + 1;
        ReelController *entry = pool.controllerFor(id);
        const bool preloaded = entry && entry->isUsable();
        const int framesBefore = views.framesOf(id);
        QElapsedTimer t;
        t.start();
        loads.push_back(pool.showPage(page));
        result.stepCall.append(static_cast<double>(t.nsecsElapsed()) / 1e6);
        double firstFrame = -1;
        double lastTurn = static_cast<double>(t.nsecsElapsed()) / 1e6;
        double gap = 0;
        while (t.elapsed() < stepMs) {
            const double now = static_cast<double>(t.nsecsElapsed()) / 1e6;
            gap = std::max(gap, now - lastTurn);
            lastTurn = now;
            if (firstFrame < 0) {
                ReelController *c = pool.controllerFor(id);
                auto *engine = c ? qobject_cast<MediaEngine *>(c->videoSource()) : nullptr;
                if (engine && engine->isPlaying() && views.framesOf(id) > framesBefore)
                    firstFrame = static_cast<double>(t.nsecsElapsed()) / 1e6;
            }
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        result.longestGap.append(gap);
        if (firstFrame < 0)
            ++result.missed;
        else
            (preloaded ? result.preloaded : result.cold).append(firstFrame);
        *maxPool = std::max(*maxPool, pool.size());
    }
    // Let the last page settle.
    spinUntil([&] { return !pool.videoLoading(); }, 15000);
    spinFor(500);
    return result;
}

void printPaging(const char *label, const PagingResult &r)
{
    std::printf("    %s: page step -> next frame, preloaded p50 %.0f ms p95 %.0f ms (%lld), cold p50 %.0f ms p95 %.0f ms (%lld), "
                "no frame before the next step %d\n",
                label, percentile(r.preloaded, 0.5), percentile(r.preloaded, 0.95), static_cast<long long>(r.preloaded.size()),
                percentile(r.cold, 0.5), percentile(r.cold, 0.95), static_cast<long long>(r.cold.size()), r.missed);
    std::printf("    %s: the step's own call p50 %.1f ms p95 %.1f ms; longest event-loop turn in a step p50 %.1f ms p95 %.1f ms\n", label,
                percentile(r.stepCall, 0.5), percentile(r.stepCall, 0.95), percentile(r.longestGap, 0.5), percentile(r.longestGap, 0.95));
}

// Stage 2: the grid of covers, scrolled to its end and back; the most cover players open at once.
int coverGrid(const QString &origin, int round)
{
    int maxPlayers = 0;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(Qt::black);
    QQmlComponent c(view.engine());
    c.setData(QStringLiteral("import QtQuick\nimport Nivra\nGridView { width: 390; height: 700; cellWidth: 130; cellHeight: 231\n"
                             "  property string origin; property int round\n"
                             "  model: %1\n"
                             "  delegate: ReelFirstFrameCover { width: 126; height: 227; url: origin + '/media/reel-' + (1 + index %% 3) + '.mp4?cover=' + round + '-' + index }\n}\n")
                  .arg(kCovers)
                  .replace(QStringLiteral("%%"), QStringLiteral("%"))
                  .toUtf8(),
              QUrl(QStringLiteral("qrc:/bench/CoverGrid.qml")));
    // Given at creation: set afterwards, the first delegates would bind an address without the
    // server and open it as a local file.
    auto *grid = qobject_cast<QQuickItem *>(
        c.createWithInitialProperties({{QStringLiteral("origin"), origin}, {QStringLiteral("round"), round}}, view.rootContext()));
    if (!grid) {
        std::fprintf(stderr, "cover grid: %s\n", qPrintable(c.errorString()));
        return -1;
    }
    view.setContent(QUrl(), &c, grid);
    view.resize(390, 700);
    view.show();
    QTimer sampler;
    sampler.setInterval(5);
    QObject::connect(&sampler, &QTimer::timeout, [&] { maxPlayers = std::max(maxPlayers, MediaEngine::liveInstances()); });
    sampler.start();
    const auto allReady = [&] {
        const auto kids = grid->property("contentItem").value<QQuickItem *>()->childItems();
        return std::all_of(kids.cbegin(), kids.cend(), [](QQuickItem *i) { return !i->property("ready").isValid() || i->property("ready").toBool(); });
    };
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    for (double y = 0; y <= end + 1; y += 231) {
        grid->setProperty("contentY", std::min(y, end));
        spinUntil(allReady, 20000);
    }
    for (double y = end; y >= 0; y -= 231) {
        grid->setProperty("contentY", y);
        spinUntil(allReady, 20000);
    }
    grid->setProperty("contentY", 0);
    spinUntil(allReady, 20000);
    spinUntil([] { return ReelCoverFrames::instance()->preparing() == 0; }, 20000);
    sampler.stop();
    return maxPlayers;
}

// Sixteen players paused on a first frame, as the covers would keep them, against their frames.
void pausedPlayersAgainstFrames(const QString &origin)
{
    const double before = settledMiB();
    std::vector<std::unique_ptr<MediaEngine>> engines;
    std::vector<std::unique_ptr<QQuickItem>> surfaces;
    MediaBackend *backend = MediaModule::instance()->backend();
    int framesIn = 0;
    for (int i = 0; i < ReelCoverFrames::kCapacity; ++i) {
        engines.emplace_back(newEngine());
        surfaces.emplace_back(backend->createVideoSurface(false, nullptr));
        surfaces.back()->setSize(QSizeF(ReelCoverFrames::kFrameWidth, ReelCoverFrames::kFrameHeight));
        backend->setSurfaceEngine(surfaces.back().get(), engines.back().get());
        engines.back()->setMuted(true);
        MediaOpenOptions o;
        o.startPaused = true;
        QCoro::Task<bool> open = engines.back()->open(QStringLiteral("%1/media/reel-%2.mp4?held=%3").arg(origin).arg(1 + i % 3).arg(i), o);
        Q_UNUSED(open)
    }
    spinUntil([&] {
        framesIn = 0;
        for (const auto &s : surfaces) {
            int n = 0;
            backend->surfaceFrame(s.get(), &n);
            framesIn += n > 0 ? 1 : 0;
        }
        return framesIn == ReelCoverFrames::kCapacity;
    }, 30000);
    spinFor(1000);
    const double held = settledMiB();
    QList<QImage> frames;
    for (const auto &s : surfaces)
        frames.append(backend->surfaceFrame(s.get()));
    qint64 frameBytes = 0;
    for (const QImage &f : frames)
        frameBytes += f.sizeInBytes();
    for (auto &s : surfaces)
        backend->setSurfaceEngine(s.get(), nullptr);
    surfaces.clear();
    engines.clear();
    spinUntil([] { return MediaEngine::liveInstances() == 0; }, 10000);
    std::printf("  16 players paused on their first frame (%d drawn): %+.1f MiB resident, %.1f MiB a player;"
                " their 16 frames as images: %.1f MiB\n",
                framesIn, held - before, (held - before) / 16.0, static_cast<double>(frameBytes) / (1024.0 * 1024.0));
}

struct RoundEnd
{
    double residentMiB = 0;
    HeapFigures heap;
};

RoundEnd runRound(const QString &origin, int number)
{
    std::printf("round %d\n", number);
    const ServerConfig server(origin, QStringLiteral("nivra"));
    {
        ReelList list;
        list.setReels(reelList(number));
        for (int stepMs : {300, 100}) {
            ReelFeedPool pool(&list, server, ReelMediaPlayer::factory(newEngine));
            ReelPoolViews views(&pool);
            views.window()->show();
            int maxPool = 0;
            const PagingResult r = pageThrough(pool, views, stepMs, &maxPool);
            const QByteArray label = QByteArray("1. paged, a step every ") + QByteArray::number(stepMs) + " ms";
            printStage(label.constData(), -1, settledMiB(), pool.size());
            printPaging(stepMs == 300 ? "300 ms" : "100 ms", r);
            std::printf("    pool at most %d entries while paging\n", maxPool);
            pool.close();
            spinUntil([] { return MediaEngine::liveInstances() == 0; }, 10000);
        }
    }
    const int coverPlayers = coverGrid(origin, number);
    printStage("2. 40 covers scrolled there and back", coverPlayers, settledMiB());
    ReelCoverFrames::instance()->clear();
    spinUntil([] { return MediaEngine::liveInstances() == 0; }, 10000);
    spinFor(300);
    const double rss = settledMiB();
    printStage("3. torn down", -1, rss);
    return {rss, heapFigures()};
}

} // namespace

int main(int argc, char **argv)
{
    // As the app sets its allocator up (NIVRA_BENCH_SYSTEM_POOLS keeps the system's default).
    if (!qEnvironmentVariableIsSet("NIVRA_BENCH_SYSTEM_POOLS"))
        ProcessMemory::setUpAllocator();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MediaModule::instance()->load();
    if (!spinUntil([] { return MediaModule::instance()->isFinished(); }, 30000) || !MediaModule::instance()->isReady()) {
        std::fprintf(stderr, "bench_reel_players: the media module did not load: %s\n", qPrintable(MediaModule::instance()->errorString()));
        return 1;
    }
    QProcess server;
    const QString origin = startBenchDevServer(server);
    if (origin.isEmpty())
        return 1;
    ReelCoverFrames::instance()->setEngineFactory(newEngine);

    std::printf("bench_reel_players (%s, software video item; %d reels, %d covers)\n", qPrintable(QGuiApplication::platformName()), kReels, kCovers);
    std::printf("  at start: resident %.1f MiB\n", settledMiB());
    const RoundEnd first = runRound(origin, 1);
    const RoundEnd second = runRound(origin, 2);
    std::printf("resident after tear-down: round 1 %.1f MiB, round 2 %.1f MiB, difference %+.1f MiB (goal: within 30)\n",
                first.residentMiB, second.residentMiB, second.residentMiB - first.residentMiB);
    std::printf("heap after tear-down, every arena: in use %.1f / %.1f MiB (difference %+.1f MiB); freed but kept by the allocator "
                "%.1f / %.1f MiB in %d / %d arenas\n",
                first.heap.inUseMiB, second.heap.inUseMiB, second.heap.inUseMiB - first.heap.inUseMiB, first.heap.keptFreeMiB,
                second.heap.keptFreeMiB, first.heap.pools, second.heap.pools);
    pausedPlayersAgainstFrames(origin);
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
