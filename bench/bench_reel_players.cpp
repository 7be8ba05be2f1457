// What the reels' libmpv players cost: the feed's pool paged over a 50-reel list (a step every
// 300 ms, then every 100 ms), a grid of 40 first-frame covers scrolled to its end and back, and
// everything torn down; the whole round twice. After each stage: live players (engines alive),
// resident memory and memory per live player; for the paging, the time from a page step to the
// new reel's next drawn frame, p50 and p95, for reels opened ahead and for cold ones (a step
// without a frame counts as the whole step). Then the
// memory of sixteen paused players against sixteen kept frames, the choice behind the covers.
// Offscreen with the software video item, against the dev server (a process of its own).
//   QT_QPA_PLATFORM=offscreen build/bench/bench_reel_players
//
// --feed: the reels tab as the app shows it, against mpv playing the same file. The built app
// (src/nivra), signed in against its own dev server, on an X display under OpenGL (Mesa's
// software rasteriser here), rests on the home, then its navigation bar's reels tab is clicked
// and the feed's first reel plays; after a settling time, the app's processor time (% of one
// core, utime + stime from /proc), the frames its window put on the screen a second and its
// resident memory (and the home's, before the click). Against it, mpv --vo=gpu on the same
// OpenGL playing the same reel from the same server, looped, in a 1280x800 window and in a
// window of the card's size. The sides alternate round by round; each figure is
// median [min..max], with the load before and after.
//   build/bench/bench_reel_players --feed [--rounds 5] [--seconds 15] [--settle 6] [--display :N]
#include "bench_devserver.h"
#include "bench_figure.h"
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

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include <optional>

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
        // A step that showed no frame before the next one counts as the slowest there can be,
        // the whole step: left out, it would make the percentiles look better the more steps miss.
        if (firstFrame < 0) {
            ++result.missed;
            firstFrame = static_cast<double>(t.nsecsElapsed()) / 1e6;
        }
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
                "no frame before the next step %d (counted as the whole step)\n",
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


// ---- The reels tab as the app shows it, against mpv (--feed) ----

namespace feed {

using bench::FrameLine;

struct Side
{
    QString label;
    Figure cpu, fps, resident;
    Figure homeResident; // the app only: at the home, before the reels tab
    int failed = 0;
};

struct Settings
{
    QString display;
    QString statsDir;
    QProcessEnvironment env;
    QString app;
    QString url;
    QPoint reelsTab;
    int seconds = 15;
    int settle = 6;
};

// Processor time, frames (when `stats` is given) and resident memory of `pid` over the window.
void sample(Side &side, const QProcess &child, const Settings &settings, const QString &stats)
{
    const qint64 pid = child.processId();
    const std::optional<FrameLine> first = stats.isEmpty() ? std::nullopt : bench::readFrameLine(stats);
    const bench::CpuWindow window(pid);
    spinFor(settings.seconds * 1000);
    const double cpu = window.percent();
    const double wall = window.seconds();
    const std::optional<FrameLine> last = stats.isEmpty() ? std::nullopt : bench::readFrameLine(stats);
    if (child.state() != QProcess::Running || cpu < 0) {
        std::fprintf(stderr, "%s: the process ended during the measurement\n", qPrintable(side.label));
        ++side.failed;
        return;
    }
    side.cpu.samples.append(cpu);
    side.resident.samples.append(bench::residentMiBOf(pid));
    if (first && last)
        side.fps.samples.append(double(last->frames - first->frames) / wall);
}

void measureApp(Side &side, const Settings &settings, int index)
{
    const QString stats = QStringLiteral("%1/stats-%2").arg(settings.statsDir).arg(index);
    QProcess child;
    QProcessEnvironment env = settings.env;
    env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    if (!bench::startWithFrameLine(child, settings.app, {}, env, stats)) {
        ++side.failed;
        return;
    }
    if (!bench::waitForFrameLine(child, stats, [](const FrameLine &line) { return line.home; }, 90000)) {
        std::fprintf(stderr, "app: the home did not show (its log: %s.log)\n", qPrintable(stats));
        ++side.failed;
        bench::stop(child);
        return;
    }
    const QStringList windows = bench::windowsOf(child.processId(), settings.display);
    if (windows.isEmpty()) {
        std::fprintf(stderr, "app: no window found\n");
        ++side.failed;
        bench::stop(child);
        return;
    }
    bench::xdotool(settings.display, {QStringLiteral("windowfocus"), windows.first()});
    // The home's images settle.
    spinFor(3000);
    side.homeResident.samples.append(bench::residentMiBOf(child.processId()));
    bench::xdotool(settings.display, {QStringLiteral("mousemove"), QStringLiteral("--window"), windows.first(), QString::number(settings.reelsTab.x()),
                                      QString::number(settings.reelsTab.y()), QStringLiteral("click"), QStringLiteral("1")});
    spinFor(settings.settle * 1000);
    sample(side, child, settings, stats);
    bench::stop(child);
}

void measureMpv(Side &side, const Settings &settings, QSize window)
{
    QProcess mpv;
    QProcessEnvironment env = settings.env;
    mpv.setProcessEnvironment(env);
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    // mpv passes over a software OpenGL (llvmpipe) unless told to take it, as the app does.
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--ytdl=no"), QStringLiteral("--ao=null"),
                                      QStringLiteral("--vo=gpu"), QStringLiteral("--gpu-sw=yes"), QStringLiteral("--loop-file=inf"),
                                      QStringLiteral("--geometry=%1x%2+0+0").arg(window.width()).arg(window.height()),
                                      QStringLiteral("--msg-level=all=no,cplayer=v"), settings.url});
    if (!mpv.waitForStarted(5000)) {
        ++side.failed;
        return;
    }
    QByteArray log;
    if (!bench::waitForOutput(mpv, "first video frame after restart shown", 30000, &log)) {
        std::fprintf(stderr, "%s: no first frame:\n%s\n", qPrintable(side.label), log.right(2000).constData());
        ++side.failed;
        bench::stop(mpv);
        return;
    }
    // Read as it plays, so that its pipe never fills.
    QObject::connect(&mpv, &QProcess::readyRead, &mpv, [&mpv] { mpv.readAll(); });
    spinFor(settings.settle * 1000);
    sample(side, mpv, settings, {});
    bench::stop(mpv);
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption feedOpt(QStringLiteral("feed"), QStringLiteral("The reels tab as the app shows it against mpv."));
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Alternated rounds."), QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Measured window."), QStringLiteral("s"), QStringLiteral("15"));
    QCommandLineOption settleOpt(QStringLiteral("settle"), QStringLiteral("Seconds of play before measuring."), QStringLiteral("s"),
                                 QStringLiteral("6"));
    QCommandLineOption displayOpt(QStringLiteral("display"), QStringLiteral("X display (else DISPLAY, else an Xvfb of our own)."),
                                  QStringLiteral("name"));
    QCommandLineOption tabOpt(QStringLiteral("reels-tab"), QStringLiteral("Where the navigation bar's reels tab is, x,y."),
                              QStringLiteral("x,y"), QStringLiteral("650,48"));
    QCommandLineOption appOpt(QStringLiteral("app"), QStringLiteral("The app to start."), QStringLiteral("file"),
                              QStringLiteral(NIVRA_APP_EXE));
    parser.addOptions({feedOpt, roundsOpt, secondsOpt, settleOpt, displayOpt, tabOpt, appOpt});
    parser.process(app);

    bench::AppStage stage;
    if (!stage.start(parser.value(displayOpt), QStringLiteral(NIVRA_SHOT_EXE)))
        return 2;
    const QString &display = stage.display;

    Settings settings;
    settings.display = display;
    settings.statsDir = stage.sandbox.folder(QStringLiteral("stats"));
    settings.env = stage.env;
    settings.app = parser.value(appOpt);
    // The feed's first reel.
    settings.url = stage.origin + QStringLiteral("/media/reel-1.mp4");
    const QStringList at = parser.value(tabOpt).split(QLatin1Char(','));
    settings.reelsTab = QPoint(at.value(0).toInt(), at.value(1).toInt());
    settings.seconds = std::max(2, parser.value(secondsOpt).toInt());
    settings.settle = std::max(1, parser.value(settleOpt).toInt());
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());
    // The card's size in the 1280x800 window: the page's height less the bars above and below it,
    // 9:16.
    const QSize card(358, 636);

    std::printf("the reels tab (OpenGL) against mpv on %s: %d alternated rounds, %d s measured after %d s of play, display %s\n",
                qPrintable(settings.url), rounds, settings.seconds, settings.settle, qPrintable(display));
    std::printf("load before: %s\n", qPrintable(bench::loadAverage()));
    std::fflush(stdout);
    Side appSide{QStringLiteral("app, reels tab"), {}, {}, {}, {}, 0};
    Side fullSide{QStringLiteral("mpv 1280x800"), {}, {}, {}, {}, 0};
    Side cardSide{QStringLiteral("mpv 358x636"), {}, {}, {}, {}, 0};
    QList<double> ratios;
    int index = 0;
    for (int round = 0; round < rounds; ++round) {
        const qsizetype appBefore = appSide.cpu.samples.size();
        const qsizetype fullBefore = fullSide.cpu.samples.size();
        if (round % 2 == 0) {
            measureApp(appSide, settings, ++index);
            measureMpv(fullSide, settings, QSize(1280, 800));
            measureMpv(cardSide, settings, card);
        } else {
            measureMpv(cardSide, settings, card);
            measureMpv(fullSide, settings, QSize(1280, 800));
            measureApp(appSide, settings, ++index);
        }
        if (appSide.cpu.samples.size() > appBefore && fullSide.cpu.samples.size() > fullBefore)
            ratios.append(appSide.cpu.samples.last() / fullSide.cpu.samples.last());
        std::printf("  round %d: app %.1f %% (%.1f frames/s), mpv 1280x800 %.1f %%, mpv 358x636 %.1f %%  load %s\n", round + 1,
                    appSide.cpu.samples.value(appSide.cpu.samples.size() - 1, -1), appSide.fps.samples.value(appSide.fps.samples.size() - 1, -1),
                    fullSide.cpu.samples.value(fullSide.cpu.samples.size() - 1, -1),
                    cardSide.cpu.samples.value(cardSide.cpu.samples.size() - 1, -1), qPrintable(bench::loadAverage()));
        std::fflush(stdout);
    }
    std::printf("\n  %-18s %-26s %-22s %s\n", "", "cpu % of a core", "frames/s", "resident MiB");
    for (const Side *side : {&appSide, &fullSide, &cardSide})
        std::printf("  %-18s %-26s %-22s %s\n", qPrintable(side->label), qPrintable(side->cpu.text()),
                    side->fps.samples.isEmpty() ? "" : qPrintable(side->fps.text()), qPrintable(side->resident.text("", 0)));
    std::printf("  app at the home before the click: resident %s MiB\n", qPrintable(appSide.homeResident.text("", 0)));
    const Figure ratio{ratios};
    std::printf("  cpu ratio app / mpv 1280x800, round by round: %s (goal <= 1.5)\n", qPrintable(ratio.text("", 2)));
    std::printf("  cpu ratio of the medians: app / mpv 1280x800 %.2f, app / mpv 358x636 %.2f\n",
                appSide.cpu.median() / fullSide.cpu.median(), appSide.cpu.median() / cardSide.cpu.median());
    std::printf("  memory: reels tab %.0f MiB against mpv 1280x800 + home %.0f MiB: %.2fx of it (goal <= 1.5 x mpv + home: %.0f MiB)\n",
                appSide.resident.median(), fullSide.resident.median() + appSide.homeResident.median(),
                appSide.resident.median() / (fullSide.resident.median() + appSide.homeResident.median()),
                1.5 * fullSide.resident.median() + appSide.homeResident.median());
    std::printf("  failed runs: app %d, mpv %d / %d\n", appSide.failed, fullSide.failed, cardSide.failed);
    std::printf("load after: %s\n", qPrintable(bench::loadAverage()));
    const bool failed = appSide.failed || fullSide.failed || cardSide.failed;
    if (failed)
        stage.sandbox.keepLogs();
    return failed ? 1 : 0;
}

} // namespace feed

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--feed") == 0)
            return feed::run(argc, argv);
    }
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
