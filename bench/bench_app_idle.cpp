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
#include "bench_figure.h"
#include "bench_devserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Stats
{
    qint64 frames = 0;
    bool home = false;
    qint64 sliderSteps = 0;
    bool software = false;
    bool active = false;
};

std::optional<Stats> readStats(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression re(
        QStringLiteral(R"(frames (\d+) home (\d) slider (\d+) software (\d) active (\d))"));
    const auto m = re.match(QString::fromLatin1(file.readAll()));
    if (!m.hasMatch())
        return std::nullopt;
    return Stats{m.captured(1).toLongLong(), m.captured(2) == QLatin1String("1"), m.captured(3).toLongLong(),
                 m.captured(4) == QLatin1String("1"), m.captured(5) == QLatin1String("1")};
}

// utime + stime of a process, in seconds.
double processCpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.readAll();
    // The command name in brackets may hold spaces; the fields counted from after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

// Resident memory of a process (VmRSS), in MiB.
double residentMiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression re(QStringLiteral(R"(VmRSS:\s+(\d+) kB)"));
    const auto m = re.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Runs the event loop (the processes' pipes are read, their ends noticed) for `ms`.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess search;
    search.setProcessEnvironment(env);
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(pid)});
    search.waitForFinished(10000);
    const QStringList ids = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return false;
    for (const QString &id : ids) {
        QProcess focus;
        focus.setProcessEnvironment(env);
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), id});
        focus.waitForFinished(10000);
    }
    return true;
}

void measure(Side &side, const Run &run, const Settings &settings, int index)
{
    const QString statsPath = QStringLiteral("%1/stats-%2").arg(settings.statsDir).arg(index);
    QFile::remove(statsPath);
    QProcess child;
    QProcessEnvironment env = run.env;
    env.insert(QStringLiteral("NIVRA_FRAME_STATS"), statsPath);
    child.setProcessEnvironment(env);
    // What it logs goes to a file next to its frame stats (named in a failure).
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(statsPath + QStringLiteral(".log"));
    child.start(run.program, run.arguments);
    if (!child.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(run.program));
        ++side.failed;
        return;
    }
    const qint64 pid = child.processId();
    const auto stop = [&child] {
        child.terminate();
        if (!child.waitForFinished(10000)) {
            child.kill();
            child.waitForFinished(5000);
        }
    };

    // Shown: its first frame (the anchor), or the home with its content (the app).
    QDeadlineTimer shown(90000);
    std::optional<Stats> stats;
    while (!shown.hasExpired()) {
        stats = readStats(statsPath);
        if (stats && stats->frames > 0 && (!run.waitForHome || stats->home))
            break;
        if (child.state() != QProcess::Running)
            break;
        pause(100);
    }
    if (!stats || stats->frames == 0 || (run.waitForHome && !stats->home)) {
        std::fprintf(stderr, "%s: %s (its log: %s.log)\n", qPrintable(side.label),
                     child.state() != QProcess::Running ? "ended before its window was shown" : "the home did not show",
                     qPrintable(statsPath));
        ++side.failed;
        stop();
        return;
    }
    focusWindow(pid, settings.display);
    pause(settings.settle * 1000);

    // Sampled every 100 ms: each slice is "turning" when the slider stepped in it or in the two
    // seconds before it (the fog's colours cross-fade for 1.6 s after a turn), else "between turns".
    constexpr int kSliceMs = 100;
    constexpr int kAfterTurnMs = 2000;
    double cpuBetween = 0, secondsBetween = 0;
    qint64 framesBetween = 0;
    int turns = 0;
    QElapsedTimer clock;
    std::optional<Stats> last = readStats(statsPath);
    double lastCpu = processCpuSeconds(pid);
    const std::optional<Stats> first = last;
    const double firstCpu = lastCpu;
    clock.start();
    qint64 lastAt = 0;
    qint64 lastStepAt = -kAfterTurnMs * 10;
    bool wasTurning = false;
    bool active = last && last->active;
    while (clock.elapsed() < qint64(settings.seconds) * 1000 && child.state() == QProcess::Running) {
        pause(kSliceMs);
        const std::optional<Stats> now = readStats(statsPath);
        const double cpu = processCpuSeconds(pid);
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
        stop();
        return;
    }
    if (const double rss = residentMiB(child.processId()); rss > 0)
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
    stop();
}

// nivra-shot signs in as a person would, through the login form, and keeps the sign-in in the
// data folder of `env`.
bool signIn(const QString &shot, QProcessEnvironment env, const QString &out)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(shot, {QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--password"),
                         QStringLiteral("nivra-demo-2024"), QStringLiteral("--out"), out});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "sign-in through nivra-shot failed:\n%s\n", process.readAll().constData());
        return false;
    }
    return true;
}

// An Xvfb of our own on a free display; answers its name (":N"), empty when none started.
QString startXvfb(QProcess &xvfb)
{
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && xvfb.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
        out += xvfb.readAllStandardOutput();
        if (out.contains('\n'))
            return QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb.readAllStandardError().constData());
    return {};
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

    QProcess xvfb;
    QString display = parser.value(displayOpt);
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = startXvfb(xvfb);
    if (display.isEmpty())
        return 2;

    QProcess server;
    const QString origin = startBenchDevServer(server);
    if (origin.isEmpty())
        return 2;
    // What it says from now on is of no use here; read, so that its pipe never fills.
    QObject::connect(&server, &QProcess::readyRead, &server, [&server] { server.readAll(); });

    // Everything the app or its libraries write below the home goes to a folder of ours; the
    // session bus names a socket that does not exist, so the sign-in is kept in the data folder.
    QTemporaryDir sandbox;
    const auto folder = [&](const QString &relative) {
        const QString path = sandbox.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    };
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("HOME"), folder(QStringLiteral("home")));
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(QStringLiteral("home/.config")));
    base.insert(QStringLiteral("XDG_DATA_HOME"), folder(QStringLiteral("home/.local/share")));
    base.insert(QStringLiteral("XDG_CACHE_HOME"), folder(QStringLiteral("home/.cache")));
    const QString runtimeDir = folder(QStringLiteral("runtime"));
    QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + sandbox.path() + QStringLiteral("/no-bus"));
    base.insert(QStringLiteral("NIVRA_DATA_DIR"), folder(QStringLiteral("data")));
    base.insert(QStringLiteral("NIVRA_SERVER_ORIGIN"), origin);
    base.remove(QStringLiteral("QT_QUICK_BACKEND"));
    base.remove(QStringLiteral("QSG_RHI_BACKEND"));
    if (!signIn(QStringLiteral(NIVRA_SHOT_EXE), base, sandbox.path() + QStringLiteral("/sign-in.png")))
        return 2;

    base.insert(QStringLiteral("DISPLAY"), display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Settings settings;
    settings.seconds = std::max(2, parser.value(secondsOpt).toInt());
    settings.settle = std::max(0, parser.value(settleOpt).toInt());
    settings.display = display;
    settings.statsDir = folder(QStringLiteral("stats"));

    QList<Mode> modes;
    for (const QString &name : parser.value(modesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        modes.append(Mode{name, name == QLatin1String("software")});

    std::printf("idle on the home tab: %d alternated samples per side and mode, %d s measured after %d s of settling, display %s\n",
                samples, settings.seconds, settings.settle, qPrintable(display));
    std::printf("load before: %s\n", qPrintable(loadAverage()));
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
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    if (failed) {
        // The logs of the failed runs stay.
        sandbox.setAutoRemove(false);
        std::printf("logs kept in %s/stats\n", qPrintable(sandbox.path()));
    }
    server.terminate();
    server.waitForFinished(5000);
    if (xvfb.state() == QProcess::Running) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    return failed ? 1 : 0;
}
