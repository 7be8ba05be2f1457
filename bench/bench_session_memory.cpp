// Memory over a long session: the whole app (offscreen, the software scene graph, its data in a
// temporary folder) signed in against the dev server (a process of its own), walked through the
// routes of a long use N times: the reels tab paged over 40 reels (the feed holds 40 more
// reels uploaded first, each with a cover of its own), the own profile, a public
// profile, the playlists (explore, one playlist), a film's page, and back to the
// home tab. After each round, at rest on the home tab, it prints the resident memory of the
// process, what the allocator holds (in use, freed but kept) and the decoded images the image
// loader keeps; in each round also at rest on the profile tab right after the reels were left.
// Goal: round 5 within 40 MiB of round 1, and under 400 MiB; the profile tab after the reels
// within 30 MiB of the home as started.
//
// Its anchor, in the same run: a minimal Qt Quick window (bench_idle_quick, one line of Persian
// text in the app's fonts) started as a process of its own on the same platform and scene graph,
// its resident memory read after the same rest, before the app starts and again at the end.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_session_memory [--rounds 5] [--reel-pages 40]
#include "bench_devserver.h"
#include "bench_process.h"
#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "presentation/kit/network_image.h"
#include "presentation/media/media_engine.h"
#include "presentation/media/media_module.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "platform/process_memory.h"
#include "runtime/app_runtime.h"
#include "services/app_services.h"
#include "ui_test_support.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <QCoroTask>

#include <clocale>
#include <cstdio>
#include <functional>

using namespace nivra::test;
using bench::residentMiB;
using bench::spinFor;
using bench::spinUntil;

namespace {

constexpr int kReelsTab = 2;
constexpr int kHomeTab = 0;
// The film of the walk: a title of the sample data with a stream.
constexpr qint64 kFilmId = 3;

struct Walk
{
    AppHarness &app;
    NavigationProvider *nav;
    QQuickWindow *window;
    bool m_down = true;
    // Called at rest on the profile tab, right after the reels were left.
    std::function<void()> reelsLeft;

    QObject *pagerState() const
    {
        for (QQuickItem *pager : itemsNamed(window->contentItem(), QStringLiteral("reelsPager"))) {
            if (pager->isVisible())
                return pager->property("pagerState").value<QObject *>();
        }
        return nullptr;
    }

    // The reels tab, paged forward `pages` times as a wheel does it.
    int pageReels(int pages)
    {
        nav->jumpToTab(kReelsTab);
        QObject *state = nullptr;
        if (!spinUntil([&] { return (state = pagerState()) && state->property("count").toInt() > 1; }, 60000)) {
            std::fprintf(stderr, "  the reels' pager did not show\n");
            return 0;
        }
        int paged = 0;
        for (int i = 0; i < pages; ++i) {
            const int page = state->property("currentPage").toInt();
            // Down the feed, and back up from its end, as a user who went past its last reel.
            if (page + 1 >= state->property("count").toInt())
                m_down = false;
            else if (page == 0)
                m_down = true;
            const double notch = m_down ? -120 : 120;
            const bool moved = spinUntil([&] {
                QMetaObject::invokeMethod(state, "wheel", Q_ARG(double, 0), Q_ARG(double, notch));
                spinFor(100);
                return state->property("currentPage").toInt() != page;
            }, 20000);
            if (!moved)
                break;
            ++paged;
            // A user looks at each reel a moment: its player opens and draws.
            spinFor(400);
        }
        return paged;
    }

    void visit(const QString &route, const QVariant &argument, int restMs)
    {
        nav->push(route, argument);
        spinFor(restMs);
    }

    void round(int reelPages)
    {
        const int paged = pageReels(reelPages);
        if (paged < reelPages)
            std::fprintf(stderr, "  paged %d reels of %d\n", paged, reelPages);
        nav->jumpToTab(NavigationProvider::kProfileTab);
        spinFor(2500);
        if (reelsLeft)
            reelsLeft();
        visit(QStringLiteral("/public-profile"), 2, 2500);
        visit(QStringLiteral("/explore-playlists"), {}, 2500);
        visit(QStringLiteral("/single-playlist"), 1, 2500);
        nav->pop();
        spinFor(600);
        nav->pop();
        spinFor(600);
        nav->pop();
        spinFor(600);
        nav->jumpToTab(kHomeTab);
        spinFor(1000);
        visit(QStringLiteral("/movie"), kFilmId, 4000);
        nav->pop();
        spinFor(800);
        nav->jumpToTab(kHomeTab);
    }
};

// Reels of the demo user, each with a picture of its own, so that the feed holds as many
// different reels as a long evening's paging meets; their video is the sample reel's.
int uploadReels(ApiService *api, const QString &origin, qint64 userId, int count, const QString &folder)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(origin + QStringLiteral("/media/reel-1.mp4"))));
    spinUntil([reply] { return reply->isFinished(); }, 60000);
    const QByteArray clip = reply->readAll();
    reply->deleteLater();
    const QString video = QDir(folder).filePath(QStringLiteral("reel.mp4"));
    QFile videoFile(video);
    if (clip.isEmpty() || !videoFile.open(QIODevice::WriteOnly) || videoFile.write(clip) != clip.size())
        return 0;
    videoFile.close();
    int uploaded = 0;
    for (int i = 0; i < count; ++i) {
        QImage cover(720, 1280, QImage::Format_RGB32);
        cover.fill(QColor::fromHsv((i * 47) % 360, 160, 120 + (i * 13) % 100));
        const QString thumbnail = QDir(folder).filePath(QStringLiteral("cover-%1.jpg").arg(i));
        if (!cover.save(thumbnail, "JPG", 85))
            continue;
        const QVariantMap fields{{QStringLiteral("user_id"), userId},
                                 {QStringLiteral("caption"), QStringLiteral("ریل %1").arg(i + 1)},
                                 {QStringLiteral("duration"), QStringLiteral("12")},
                                 {QStringLiteral("movie_id"), 1 + i % 10},
                                 {QStringLiteral("is_published"), 1},
                                 {QStringLiteral("video"), video},
                                 {QStringLiteral("thumbnail"), thumbnail}};
        try {
            QCoro::waitFor(api->saveReel(fields));
            ++uploaded;
        } catch (const std::exception &) {
        }
    }
    return uploaded;
}

// The anchor: a minimal Qt Quick window in a process of its own, on this process's platform and
// scene graph, its resident memory after `restMs` (-1 when it did not run).
double minimalWindowMiB(int restMs)
{
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_idle_quick"), {});
    if (!child.waitForStarted(10000))
        return -1;
    spinFor(restMs);
    const double rss = child.state() == QProcess::Running ? bench::residentMiBOf(child.processId()) : -1;
    child.kill();
    child.waitForFinished(5000);
    return rss;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessMemory::setUpAllocator();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of the walk."), QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption pagesOption(QStringLiteral("reel-pages"), QStringLiteral("Reels paged a round."), QStringLiteral("n"),
                                   QStringLiteral("40"));
    QCommandLineOption restOption(QStringLiteral("rest"), QStringLiteral("Seconds at rest on the home tab before each figure."),
                                  QStringLiteral("s"), QStringLiteral("8"));
    parser.addOptions({roundsOption, pagesOption, restOption});
    parser.process(qapp);
    const int rounds = qMax(1, parser.value(roundsOption).toInt());
    const int reelPages = qMax(0, parser.value(pagesOption).toInt());
    const int restMs = qMax(1, parser.value(restOption).toInt()) * 1000;

    const double anchorBefore = minimalWindowMiB(restMs);
    QProcess server;
    const QString origin = startBenchDevServer(server);
    if (origin.isEmpty())
        return 1;
    qputenv("NIVRA_SERVER_ORIGIN", origin.toUtf8());
    AppRuntime::initToolkit();
    AppHarness app(QString(), nullptr, 0);
    if (!app.start()) {
        std::fprintf(stderr, "bench_session_memory: the app did not start\n");
        return 1;
    }
    MediaModule::instance()->load();
    AppState *state = app.runtime()->state();
    AuthProvider *auth = state->auth();
    spinUntil([auth] { return auth->isRestored(); }, 30000);
    if (!QCoro::waitFor(auth->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")))) {
        std::fprintf(stderr, "bench_session_memory: the demo user could not sign in\n");
        return 1;
    }
    if (AuthGateState *gate = find<AuthGateState>(app.window(), QStringLiteral("authGateState")))
        gate->onOnboardingDone();
    AppBootstrap *home = state->bootstrap();
    if (!home->isLoading() && !home->hasData())
        QCoro::connect(home->preload(), home, [] {});
    spinUntil([home] { return home->hasData() && !home->isLoading(); }, 60000);
    QTemporaryDir uploads;
    const int uploaded = uploadReels(app.runtime()->services()->api(), origin, ScreenContext::of(state).userId().value_or(0), reelPages, uploads.path());
    Walk walk{app, state->navigation(), app.window(), true, {}};
    walk.nav->jumpToTab(kHomeTab);
    spinFor(restMs);

    const auto figure = [&](const char *label) {
        spinFor(restMs);
        const ProcessMemory::AllocatorFigures heap = ProcessMemory::allocatorFigures();
        const double rss = residentMiB();
        const NetworkImageLoader *images = NetworkImageLoader::instance();
        // What the allocator still held freed and resident, for telling it from memory in use.
        ProcessMemory::releaseFreedMemory();
        const double trimmed = residentMiB();
        std::printf("  %-14s resident %6.1f MiB (%6.1f once freed memory is given back)   heap in use %6.1f MiB, freed but kept "
                    "%5.1f MiB (%d pools); decoded images kept %4d, %5.1f MiB (%5.1f MiB kept for later only); live players %d\n",
                    label, rss, trimmed, heap.inUseMiB, heap.keptFreeMiB, heap.pools, images->cachedImages(),
                    double(images->cachedBytes()) / (1 << 20), double(images->keptOnlyBytes()) / (1 << 20), MediaEngine::liveInstances());
        std::fflush(stdout);
        return rss;
    };
    std::printf("bench_session_memory (%s, %s scene graph; %d rounds, %d reel pages a round over a feed with %d reels more; at "
                "rest %d s before each figure); load %s\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default") : QQuickWindow::sceneGraphBackend()),
                rounds, reelPages, uploaded, restMs / 1000, qPrintable(bench::loadAverage()));
    std::printf("  anchor         minimal Qt Quick window: resident %6.1f MiB\n", anchorBefore);
    const double start = figure("home, start");
    std::printf("  home as started against the minimal window: %+.1f MiB (%.2fx)\n", start - anchorBefore,
                anchorBefore > 0 ? start / anchorBefore : 0.0);
    double worstLeft = 0;
    walk.reelsLeft = [&] {
        const double left = figure("profile, reels left");
        worstLeft = qMax(worstLeft, left);
    };
    double first = 0;
    double last = 0;
    for (int r = 1; r <= rounds; ++r) {
        walk.round(reelPages);
        last = figure(qPrintable(QStringLiteral("home, round %1").arg(r)));
        if (r == 1)
            first = last;
    }
    std::printf("round %d against round 1: %+.1f MiB (goal: within 40); round %d: %.1f MiB (goal: under 400)\n", rounds, last - first,
                rounds, last);
    std::printf("profile tab after the reels, highest: %.1f MiB, %+.1f MiB against the home as started (goal: within 30)\n", worstLeft,
                worstLeft - start);
    server.kill();
    server.waitForFinished(5000);
    const double anchorAfter = minimalWindowMiB(restMs);
    std::printf("  anchor again  minimal Qt Quick window: resident %6.1f MiB; load %s\n", anchorAfter, qPrintable(bench::loadAverage()));
    return 0;
}
