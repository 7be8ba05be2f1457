// The player's controls over playing video (the dual-audio sample clip from the dev server,
// real libmpv), in three states alternated round by round so that each is measured under the
// same conditions: the controls hidden, shown (still), and toggling (shown and hidden every
// 400 ms, each change fading for 160 ms). For each: the process CPU per rendered window frame
// and in percent of one core, the window frames per second, and the video frames libmpv decoded
// per second of playback (the clip runs at 24 fps: showing and hiding the controls must not
// change it). Printed as median [min..max] over the rounds, the hidden state first.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_player_controls
//   (offscreen it measures the software scene graph and says so)
#include "presentation/shell/screen_context.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/video_view.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

using namespace nivra::test;

namespace {

constexpr int kRounds = 5;
constexpr int kPhaseMs = 3000;
constexpr int kToggleMs = 400;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figure
{
    QList<double> samples;
    [[nodiscard]] QString text(int decimals) const
    {
        if (samples.isEmpty())
            return QStringLiteral("-");
        QList<double> s = samples;
        std::sort(s.begin(), s.end());
        const double median = s.size() % 2 ? s.at(s.size() / 2) : (s.at(s.size() / 2 - 1) + s.at(s.size() / 2)) / 2;
        return QStringLiteral("%1 [%2..%3]").arg(median, 0, 'f', decimals).arg(s.first(), 0, 'f', decimals).arg(s.last(), 0, 'f', decimals);
    }
};

struct Phase
{
    QString name;
    Figure cpuPerFrameMs;
    Figure cpuPercent;
    Figure windowFps;
    Figure decodedFps;
};

// The frames libmpv has decoded for display so far, by its own count of the playing file's
// frames (the estimate follows the decoder; a re-decode after a seek would show as a jump).
double decodedFrames(MediaEngine *engine)
{
    const QVariant v = engine->rawProperty(QStringLiteral("estimated-frame-number"));
    return v.isValid() ? v.toDouble() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    initUiTests();
    // The video view makes its item from the media module: load it before the screen opens.
    if (const QString error = loadMediaModule(); !error.isEmpty()) {
        std::printf("the media module did not load: %s\n", qPrintable(error));
        return 1;
    }

    DevServerFixture fx;
    if (!fx.hasSampleMedia()) {
        std::printf("the sample clips are missing (scripts/make-sample-media.sh)\n");
        return 1;
    }
    TempDir tmp;
    AppServices::Options o;
    o.paths = AppPaths::under(tmp.path());
    o.server = ServerConfig(fx.origin(), QStringLiteral("nivra"));
    o.memoryPreferences = true;
    AppServices services(o);
    NavigationProvider nav;
    NullKeepAwake lock;
    ScreenContext context = ScreenContext::fromServices(&services);
    context.navigationObject = &nav;
    context.keepAwake = &lock;
    context.createEngine = [] {
        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        return new LibmpvEngine(options);
    };
    ScreenContextScope scope(context);

    Movie movie;
    movie.id = 2;
    movie.title = QStringLiteral("سایه‌های شب");
    movie.videoUrl = fx.mediaUrl(QStringLiteral("dual-audio.mkv"));
    const QVariantMap route{{QStringLiteral("movie"), QVariant::fromValue(movie)}, {QStringLiteral("user_selected_link"), true}};
    nav.push(PlayerScreenState::kRouteName, route);
    QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), route}}, QSize(1280, 720));
    if (!screen.errors().isEmpty()) {
        std::printf("%s\n", qPrintable(screen.errors()));
        return 1;
    }
    auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
    auto *view = screen.find<VideoView>(QStringLiteral("playerVideo"));
    if (!state || !view)
        return 1;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20000 && !(state->session()->engine() && state->session()->engine()->isPlaying() && !state->session()->isLoading()))
        QTest::qWait(20);
    if (!state->session()->engine() || !state->session()->engine()->isPlaying()) {
        std::printf("the clip did not start playing\n");
        return 1;
    }
    MediaEngine *engine = state->session()->engine();
    QTest::qWait(1000);

    int windowFrames = 0;
    QObject::connect(screen.view(), &QQuickWindow::frameSwapped, &app, [&windowFrames] { ++windowFrames; });
    QTimer toggler;
    toggler.setInterval(kToggleMs);
    QObject::connect(&toggler, &QTimer::timeout, &app, [state] {
        if (state->controls()->controlsShown())
            state->controls()->hideControls();
        else
            state->controls()->showControls();
    });

    QList<Phase> phases{{QStringLiteral("controls hidden"), {}, {}, {}, {}},
                        {QStringLiteral("controls shown"), {}, {}, {}, {}},
                        {QStringLiteral("toggling every 400 ms"), {}, {}, {}, {}}};
    for (int round = 0; round < kRounds; ++round) {
        for (int p = 0; p < phases.size(); ++p) {
            // The clip is 30 s long: start each sample from its beginning.
            if (engine->position() > 30000 - kPhaseMs - 2000 || engine->isCompleted()) {
                state->controls()->seekTo(0);
                engine->play();
                QTest::qWait(500);
            }
            if (p == 0)
                state->controls()->hideControls();
            else
                state->controls()->showControls();
            QTest::qWait(400);
            if (p == 2)
                toggler.start();
            const int frames0 = windowFrames;
            const double decoded0 = decodedFrames(engine);
            const qint64 pos0 = engine->position();
            const double cpu0 = cpuSeconds();
            QElapsedTimer t;
            t.start();
            QTest::qWait(kPhaseMs);
            const double wall = double(t.nsecsElapsed()) / 1e9;
            const double cpu = cpuSeconds() - cpu0;
            const int frames = windowFrames - frames0;
            const double played = double(engine->position() - pos0) / 1000.0;
            const double decoded = decodedFrames(engine) - decoded0;
            toggler.stop();
            Phase &ph = phases[p];
            if (frames > 0)
                ph.cpuPerFrameMs.samples << 1000.0 * cpu / frames;
            ph.cpuPercent.samples << 100.0 * cpu / wall;
            ph.windowFps.samples << frames / wall;
            if (played > 0.5 && decoded >= 0)
                ph.decodedFps.samples << decoded / played;
        }
    }

    const auto api = screen.view()->rendererInterface()->graphicsApi();
    std::printf("Controls over playing video (%s, %s scene graph, video item %s, 1280x720, %d rounds of %d s)\n",
                qPrintable(QGuiApplication::platformName()), api == QSGRendererInterface::OpenGL ? "OpenGL" : "software",
                qPrintable(view->backend()), kRounds, kPhaseMs / 1000);
    std::printf("%-24s %-24s %-22s %-22s %-22s\n", "state", "CPU ms per frame", "CPU % of a core", "window frames/s", "decoded video fps");
    for (const Phase &ph : std::as_const(phases)) {
        std::printf("%-24s %-24s %-22s %-22s %-22s\n", qPrintable(ph.name), qPrintable(ph.cpuPerFrameMs.text(2)),
                    qPrintable(ph.cpuPercent.text(1)), qPrintable(ph.windowFps.text(1)), qPrintable(ph.decodedFps.text(1)));
    }
    std::printf("(median [min..max]; the clip has 24 frames per second)\n");

    state->leave();
    return 0;
}
