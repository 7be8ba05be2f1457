// The idle cost of the app as a user starts it: the built app (src/nivra), signed in against its
// own dev server, its window shown on an X display and focused, resting on the home tab. Over a
// window of time after the home has shown its content (and a settling time for the images), it
// prints the processor time of the app's process (% of one core, utime + stime from
// /proc/<pid>/stat) and the frames its window put on the screen a second, for the whole window
// (by default a minute, the slider's turns in it: the figure the goal is set on) and for the time
// between the hero slider's turns (a turn: from its first step to two seconds after its last).
// Next to it, the anchor of the same run: a Qt Quick window of the same size with one line of
// Persian text in the app's fonts (bench_idle_quick), measured the same way. The anchor is a
// floor (it never draws at rest), not a peer doing the same work: the output says so under
// each table. Both count their frames through NIVRA_FRAME_STATS (runtime/frame_stats.h).
//
// Each mode (OpenGL, the software scene graph) runs app and anchor alternately, several samples;
// each figure is median [min..max].
//
//   build/bench/bench_app_idle [--samples 3] [--seconds 60] [--settle 10] [--display :61]
//                              [--modes gl,software] [--app build/src/nivra]
//
// Without --display, DISPLAY is taken; without either, the bench starts an Xvfb of its own.
// The sign-in is made once, by nivra-shot through the login form, into a data folder the app then
// starts with; the credential store is pointed at nothing, so the sign-in is kept in that folder.
#include "bench_devserver.h"
#include "bench_figure.h"
#include "bench_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using bench::FrameLine;
using bench::readFrameLine;

struct Mode
{
    QString name;
    bool software = false;
};

struct Side
{
    QString label;
    Figure cpuAll, fpsAll, cpuBetween, fpsBetween;
    // At the end of the window, the home shown and at rest.
    Figure residentMiB;
    int turns = 0;
    int notActive = 0;
    int failed = 0;
    int softwareSaid = 0;
};

struct Run
{
    QString program;
    QStringList arguments;
    QProcessEnvironment env;
    bool waitForHome = false;
};

struct Settings
{
    int seconds = 60;
    int settle = 10;
    QString display;
    QString statsDir;
};

// Gives the window of `pid` the keyboard focus (no window manager runs on a bare Xvfb, so nobody
// else would). True when xdotool found the window.
bool focusWindow(qint64 pid, const QString &display)
{
    const QStringList ids = bench::windowsOf(pid, display);
    for (const QString &id : ids)
        bench::xdotool(display, {QStringLiteral("windowfocus"), id});
    return !ids.isEmpty();
}

void measure(Side &side, const Run &run, const Settings &settings, int index)
{
    const QString statsPath = QStringLiteral("%1/stats-%2").arg(settings.statsDir).arg(index);
    QProcess child;
    if (!bench::startWithFrameLine(child, run.program, run.arguments, run.env, statsPath)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(run.program));
        ++side.failed;
        return;
    }
    const qint64 pid = child.processId();

    // Shown: its first frame (the anchor), or the home with its content (the app).
    const auto shown = [&run](const FrameLine &line) { return line.frames > 0 && (!run.waitForHome || line.home); };
    if (!bench::waitForFrameLine(child, statsPath, shown, 90000)) {
        std::fprintf(stderr, "%s: %s (its log: %s.log)\n", qPrintable(side.label),
                     child.state() != QProcess::Running ? "ended before its window was shown" : "the home did not show",
                     qPrintable(statsPath));
        ++side.failed;
        bench::stop(child);
        return;
    }
    focusWindow(pid, settings.display);
    bench::spinFor(settings.settle * 1000);

    // Sampled every 100 ms: each slice is "turning" when the slider stepped in it or in the two
    // seconds before it (the fog's colours cross-fade for 1.6 s after a turn), else "between turns".
    constexpr int kSliceMs = 100;
    constexpr int kAfterTurnMs = 2000;
    double cpuBetween = 0, secondsBetween = 0;
    qint64 framesBetween = 0;
    int turns = 0;
    QElapsedTimer clock;
    std::optional<FrameLine> last = readFrameLine(statsPath);
    double lastCpu = bench::cpuSecondsOf(pid);
    const std::optional<FrameLine> first = last;
    const double firstCpu = lastCpu;
    clock.start();
    qint64 lastAt = 0;
    qint64 lastStepAt = -kAfterTurnMs * 10;
    bool wasTurning = false;
    bool active = last && last->active;
    while (clock.elapsed() < qint64(settings.seconds) * 1000 && child.state() == QProcess::Running) {
        bench::spinFor(kSliceMs);
        const std::optional<FrameLine> now = readFrameLine(statsPath);
        const double cpu = bench::cpuSecondsOf(pid);
        const qint64 at = clock.elapsed();
        if (!now || !last || cpu < 0)
            continue;
        active = active && now->active;
        if (now->sliderSteps != last->sliderSteps)
            lastStepAt = at;
        const bool turning = at - lastStepAt <= kAfterTurnMs;
        if (turning && !wasTurning)
            ++turns;
        wasTurning = turning;
        if (!turning) {
            cpuBetween += cpu - lastCpu;
            secondsBetween += double(at - lastAt) / 1000.0;
            framesBetween += now->frames - last->frames;
        }
        last = now;
        lastCpu = cpu;
        lastAt = at;
    }
    const double seconds = double(lastAt) / 1000.0;
    if (child.state() != QProcess::Running || !first || !last || seconds <= 0) {
        std::fprintf(stderr, "%s: the process ended during the measurement\n", qPrintable(side.label));
        ++side.failed;
        bench::stop(child);
        return;
    }
    if (const double rss = bench::residentMiBOf(child.processId()); rss > 0)
        side.residentMiB.samples.append(rss);
    side.cpuAll.samples.append(100.0 * (lastCpu - firstCpu) / seconds);
    side.fpsAll.samples.append(double(last->frames - first->frames) / seconds);
    if (secondsBetween > 1) {
        side.cpuBetween.samples.append(100.0 * cpuBetween / secondsBetween);
        side.fpsBetween.samples.append(double(framesBetween) / secondsBetween);
    }
    side.turns += turns;
    side.notActive += active ? 0 : 1;
    side.softwareSaid += last->software ? 1 : 0;
    bench::stop(child);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Idle cost of the app on the home tab against a minimal Qt Quick window"));
    parser.addHelpOption();
    const QString dir = QCoreApplication::applicationDirPath();
    QCommandLineOption samplesOpt(QStringLiteral("samples"), QStringLiteral("Samples of each side and mode."), QStringLiteral("n"),
                                  QStringLiteral("3"));
    QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of the measured window."), QStringLiteral("s"),
                                  QStringLiteral("60"));
    QCommandLineOption settleOpt(QStringLiteral("settle"), QStringLiteral("Seconds after the home showed before measuring."),
                                 QStringLiteral("s"), QStringLiteral("10"));
    QCommandLineOption displayOpt(QStringLiteral("display"), QStringLiteral("X display to use (else DISPLAY, else an Xvfb of our own)."),
                                  QStringLiteral("name"));
    QCommandLineOption modesOpt(QStringLiteral("modes"), QStringLiteral("gl, software or both (gl,software)."), QStringLiteral("list"),
                                QStringLiteral("gl,software"));
    QCommandLineOption appOpt(QStringLiteral("app"), QStringLiteral("The app to start."), QStringLiteral("file"),
                              QStringLiteral(NIVRA_APP_EXE));
    parser.addOptions({samplesOpt, secondsOpt, settleOpt, displayOpt, modesOpt, appOpt});
    parser.process(app);
    const int samples = std::max(1, parser.value(samplesOpt).toInt());

    bench::AppStage stage;
    if (!stage.start(parser.value(displayOpt), QStringLiteral(NIVRA_SHOT_EXE)))
        return 2;
    const QString &display = stage.display;
    const QProcessEnvironment &base = stage.env;
    Settings settings;
    settings.seconds = std::max(2, parser.value(secondsOpt).toInt());
    settings.settle = std::max(0, parser.value(settleOpt).toInt());
    settings.display = display;
    settings.statsDir = stage.sandbox.folder(QStringLiteral("stats"));

    QList<Mode> modes;
    for (const QString &name : parser.value(modesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        modes.append(Mode{name, name == QLatin1String("software")});

    std::printf("idle on the home tab: %d alternated samples per side and mode, %d s measured after %d s of settling, display %s\n",
                samples, settings.seconds, settings.settle, qPrintable(display));
    std::printf("load before: %s\n", qPrintable(bench::loadAverage()));
    std::fflush(stdout);
    int index = 0;
    bool failed = false;
    for (const Mode &mode : modes) {
        QProcessEnvironment env = base;
        if (mode.software)
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else
            env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        const Run appRun{parser.value(appOpt), {}, env, true};
        const Run quickRun{dir + QStringLiteral("/bench_idle_quick"), {}, env, false};
        Side appSide{QStringLiteral("app"), {}, {}, {}, {}, {}, 0, 0, 0, 0};
        Side quickSide{QStringLiteral("minimal Qt Quick"), {}, {}, {}, {}, {}, 0, 0, 0, 0};
        for (int i = 0; i < samples; ++i) {
            if (i % 2 == 0) {
                measure(appSide, appRun, settings, ++index);
                measure(quickSide, quickRun, settings, ++index);
            } else {
                measure(quickSide, quickRun, settings, ++index);
                measure(appSide, appRun, settings, ++index);
            }
        }
        std::printf("\n%s (%s):\n", qPrintable(mode.name), mode.software ? "QT_QUICK_BACKEND=software" : "QSG_RHI_BACKEND=opengl");
        std::printf("  %-18s %-26s %-26s %-26s %-26s %s\n", "", "cpu % of a core (minute)", "frames/s (minute)", "cpu % between turns",
                    "frames/s between turns", "resident MiB at the end");
        for (const Side *side : {&appSide, &quickSide}) {
            std::printf("  %-18s %-26s %-26s %-26s %-26s %s\n", qPrintable(side->label), qPrintable(side->cpuAll.text()),
                        qPrintable(side->fpsAll.text()), qPrintable(side->cpuBetween.text()), qPrintable(side->fpsBetween.text()),
                        qPrintable(side->residentMiB.text("", 0)));
        }
        std::printf("  minute: the whole measured window, the slider's turns in it; between turns: the same without the\n"
                    "  turns. The minimal window is a floor, not a peer: it draws one still line of text and never a frame\n"
                    "  at rest, so any figure of the app above it is its own cost, and no ratio to it is given.\n");
        std::printf("  app: slider turns seen %d in %lld samples; drew without a GPU (its own verdict) in %d; window not active in %d;"
                    " failed runs: app %d, minimal %d\n",
                    appSide.turns, static_cast<long long>(appSide.cpuAll.samples.size()), appSide.softwareSaid, appSide.notActive,
                    appSide.failed, quickSide.failed);
        std::fflush(stdout);
        failed = failed || appSide.failed || quickSide.failed;
    }
    std::printf("load after: %s\n", qPrintable(bench::loadAverage()));
    if (failed)
        stage.sandbox.keepLogs();
    return failed ? 1 : 0;
}
