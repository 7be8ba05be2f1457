// Playback against the mpv player, like against like, over one dev-server URL per clip: a
// 720p clip of one audio track and the sample film (scripts/make-sample-media.sh: two audio
// tracks and a text track). The dev server runs as a process of its own, so the CPU it spends
// serving the clip is counted on neither side.
//  1. first frame, cold: a new process from its launch to its first frame, the app (this
//     program started again with --open-once: toolkit, window, playback session, engine,
//     open, as the player screen opens) against a new `mpv --vo=null --ao=null` process. Both
//     are timed on this process's clock, from just before the launch to the moment the child
//     says it has its first frame, so the exec and the loading of libraries count on both
//     sides (mpv's own log clock starts only once it runs). Beside it, open -> first frame
//     inside each process: the app's own timer, mpv's log from "Opening <url>".
//  2. first frame, warm: later opens in one running process, the app opening again against
//     the later entries of an mpv playlist of the same URL, each timed from mpv's "Opening
//     <url>" line to that entry's first frame.
//  3. CPU of steady playback of the 720p clip (25 frames/s) over kPlayMs starting at each
//     side's first frame, only the player's own process counted: the software video item
//     (offscreen) against `mpv --vo=null`, and, when a display with OpenGL is there
//     (xvfb-run), the OpenGL item against `mpv --vo=gpu` on the same OpenGL. The app's side
//     also prints the frames it drew per second.
// Sides alternate sample by sample; each figure is printed as median [min..max] of its
// samples, then the ratio of the medians. /proc/loadavg is printed before and after.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_media [--runs N] [--no-first-frame] [--no-cpu] [--play-only]
//       [--gl-only]  (the steady CPU of the OpenGL item against mpv --vo=gpu alone)
//       [--engine-alone]  (the app's side opens through its engine, without a session's properties)
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_media
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/mpv/software_video_item.h"
#include "presentation/media/playback_session.h"
#include "platform/keep_awake.h"
#include "media_test_support.h"
#include "bench_process.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

int g_runs = 3;
// --engine-alone: the app's side opens through the engine itself, not through a playback
// session, to tell the engine's own cost from what the session's properties add.
bool g_engineAlone = false;
constexpr int kWarmOpens = 6; // the first of them is cold and left out
constexpr int kPlayMs = 20000;
constexpr int kClipSeconds = 30; // covers start-up and the whole CPU window

struct Figure
{
    QList<double> samples;

    void add(double v)
    {
        if (v >= 0)
            samples.append(v);
    }
    [[nodiscard]] double median() const
    {
        if (samples.isEmpty())
            return -1;
        QList<double> s = samples;
        std::sort(s.begin(), s.end());
        const qsizetype n = s.size();
        return n % 2 ? s.at(n / 2) : (s.at(n / 2 - 1) + s.at(n / 2)) / 2;
    }
    [[nodiscard]] QString text(const char *unit) const
    {
        if (samples.isEmpty())
            return QStringLiteral("no sample");
        const auto [lo, hi] = std::minmax_element(samples.cbegin(), samples.cend());
        return QStringLiteral("%1 %2  [%3..%4], %5 samples")
            .arg(median(), 8, 'f', 1).arg(QLatin1String(unit)).arg(*lo, 0, 'f', 1).arg(*hi, 0, 'f', 1).arg(samples.size());
    }
};

double ratio(const Figure &a, const Figure &b)
{
    return a.median() > 0 && b.median() > 0 ? a.median() / b.median() : -1;
}

void printRatio(const char *label, const Figure &a, const Figure &b)
{
    std::printf("  %-30s %8.2f\n", label, ratio(a, b));
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("?");
}

double cpuSecondsSelf()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool waitForProcess(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QSignalSpy done(&process, &QProcess::finished);
    return done.wait(timeoutMs);
}

// Waits let the event loop run asleep between events: a busy loop would count against the
// app's side, which runs in this process.
using bench::spinFor;

const QStringList kMpvBase{QStringLiteral("--no-config"), QStringLiteral("--ytdl=no"), QStringLiteral("--ao=null")};
const QStringList kVoNull{QStringLiteral("--vo=null")};
// mpv passes over a software OpenGL (llvmpipe) unless told to take it, as the app does.
const QStringList kVoGpu{QStringLiteral("--vo=gpu"), QStringLiteral("--gpu-sw=yes")};

// The dev server in a process of its own, serving a folder of clips.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &mediaDir)
    {
        // A free port of the bench's own range, else any.
        quint16 port = 0;
        for (quint16 p = 8870; p <= 8879 && port == 0; ++p) {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, p))
                port = p;
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(NIVRA_DEVSERVER_EXE),
                        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--media"), mediaDir});
        QElapsedTimer t;
        t.start();
        static const QRegularExpression listening(QStringLiteral(R"(listening on (\S+))"));
        QByteArray out;
        while (t.elapsed() < 30000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_origin = m.captured(1);
                break;
            }
        }
    }
    ~ServerProcess() { bench::stop(m_process, 5000); }
    [[nodiscard]] QString origin() const { return m_origin; }

private:
    QProcess m_process;
    QString m_origin;
};

// The app's side of one open, as the player screen makes it: a playback session (which sets
// the player's libmpv properties and opens) over a libmpv engine, and a video item in a
// window of its own. openMs() returns ms from the open to the first frame drawn.
class AppPlayer
{
public:
    explicit AppPlayer(bool gl)
    {
        PlaybackSession::Setup setup;
        setup.keepAwake = &m_keepAwake;
        setup.createEngine = [] {
            LibmpvEngine::Options options;
            options.audioOutput = QStringLiteral("null");
            // NIVRA_BENCH_MPV_LOG=v (with QT_MESSAGE_PATTERN="%{time process} %{message}")
            // shows libmpv's own log next to mpv's, to see where an open spends its time.
            if (qEnvironmentVariableIsSet("NIVRA_BENCH_MPV_LOG"))
                options.logLevel = qEnvironmentVariable("NIVRA_BENCH_MPV_LOG");
            return new LibmpvEngine(options);
        };
        m_session.start(setup);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        if (gl) {
            auto *item = new GlVideoItem(m_window->contentItem());
            item->setSize(QSizeF(1280, 720));
            item->setEngine(m_session.engine());
            m_item = item;
            m_frames = std::make_unique<QSignalSpy>(item, &GlVideoItem::framesRenderedChanged);
        } else {
            auto *item = new SoftwareVideoItem(m_window->contentItem());
            item->setSize(QSizeF(1280, 720));
            item->setEngine(m_session.engine());
            m_item = item;
            m_frames = std::make_unique<QSignalSpy>(item, &SoftwareVideoItem::framesRenderedChanged);
        }
        m_window->show();
    }

    double openMs(const QString &url)
    {
        m_frames->clear();
        QElapsedTimer t;
        t.start();
        PlaybackSession::OpenRequest request;
        request.source = url;
        request.autoPlay = true;
        if (g_engineAlone) {
            // The engine and the item alone: none of the properties a player's session sets.
            MediaOpenOptions options;
            options.startPaused = false;
            m_task = std::make_unique<QCoro::Task<bool>>(m_session.engine()->open(url, options));
        } else {
            m_task = std::make_unique<QCoro::Task<bool>>(m_session.open(request));
        }
        // NIVRA_BENCH_MPV_SET="name=value,..." sets libmpv properties right behind the open's
        // own (the player core takes them in order, before the file's decoders start), to try
        // a setting out.
        for (const QString &pair : qEnvironmentVariable("NIVRA_BENCH_MPV_SET").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq > 0)
                m_settings.push_back(m_session.engine()->setRawProperty(pair.left(eq), pair.mid(eq + 1)));
        }
        if (!m_frames->wait(15000))
            return -1;
        return t.nsecsElapsed() / 1e6;
    }

    [[nodiscard]] int framesDrawn() const { return m_item->property("framesRendered").toInt(); }

    // Ends the file and lets the last frames drain, so the next open counts only its own.
    void stop()
    {
        m_session.engine()->stop();
        spinFor(300);
    }

private:
    NullKeepAwake m_keepAwake;
    PlaybackSession m_session;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_item = nullptr;
    std::unique_ptr<QSignalSpy> m_frames;
    std::unique_ptr<QCoro::Task<bool>> m_task;
    std::vector<QCoro::Task<>> m_settings;
};

const QRegularExpression &logLine()
{
    static const QRegularExpression line(QStringLiteral(R"RX(^\[\s*([0-9.]+)\]\s*\[([^\]]+)\]\s*(.*)$)RX"));
    return line;
}

bool isFirstFrame(const QString &text)
{
    return text.contains(QLatin1String("first video frame after restart shown"));
}

// mpv's own log, with times: from each "Opening <url>" (the demuxer's first line of an entry,
// not its later "Opening decoder" lines) to that entry's first video frame.
QList<double> mpvFirstFrames(const QString &log, const QString &url)
{
    QList<double> out;
    double start = -1;
    const QString opening = QStringLiteral("Opening ") + url;
    for (const QString &l : log.split(QLatin1Char('\n'))) {
        const auto m = logLine().match(l);
        if (!m.hasMatch())
            continue;
        const double at = m.captured(1).toDouble();
        const QString text = m.captured(3);
        if (start < 0 && text == opening)
            start = at;
        else if (start >= 0 && isFirstFrame(text)) {
            out.append((at - start) * 1000.0);
            start = -1;
        }
    }
    return out;
}

QList<double> mpvOpens(const QString &url, int count)
{
    QStringList args = kMpvBase;
    args << QStringLiteral("--vo=null") << QStringLiteral("--frames=1") << QStringLiteral("--msg-time") << QStringLiteral("-v");
    for (int i = 0; i < count; ++i)
        args << url;
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), args);
    waitForProcess(mpv, 60000);
    return mpvFirstFrames(QString::fromUtf8(mpv.readAllStandardOutput() + mpv.readAllStandardError()), url);
}

// A cold first frame: ms from just before the launch of a new process to the arrival of the
// first line of its output that contains `marker` (-1 without one), and all of its output.
struct ColdRun
{
    double launchMs = -1;
    QString output;
};

ColdRun launchToLine(const QString &program, const QStringList &args, const QByteArray &marker)
{
    ColdRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray out;
    QElapsedTimer t;
    t.start();
    child.start(program, args);
    // Blocking reads: each returns as soon as the child writes, so the time is the line's arrival.
    while (t.elapsed() < 60000 && child.state() != QProcess::NotRunning) {
        if (!child.waitForReadyRead(1000))
            continue;
        out += child.readAll();
        if (out.contains(marker)) {
            run.launchMs = t.nsecsElapsed() / 1e6;
            break;
        }
    }
    waitForProcess(child, 60000);
    out += child.readAll();
    if (run.launchMs < 0 && out.contains(marker))
        run.launchMs = t.nsecsElapsed() / 1e6;
    run.output = QString::fromUtf8(out);
    return run;
}

const QByteArray kAppFirstFrame = QByteArrayLiteral("app: first frame");

// The first open of a new app process (this program started again), and its open -> frame.
ColdRun appCold(const QString &url, double *openMs)
{
    ColdRun run = launchToLine(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-once"), url}, kAppFirstFrame);
    static const QRegularExpression open(QStringLiteral(R"(open -> frame ([0-9.]+))"));
    const auto m = open.match(run.output);
    *openMs = m.hasMatch() ? m.captured(1).toDouble() : -1;
    return run;
}

// The same of a new mpv process; its open -> frame from its own log.
ColdRun mpvCold(const QString &url, double *openMs)
{
    QStringList args = kMpvBase;
    args << QStringLiteral("--vo=null") << QStringLiteral("--frames=1") << QStringLiteral("--msg-time") << QStringLiteral("-v") << url;
    ColdRun run = launchToLine(QStringLiteral("mpv"), args, QByteArrayLiteral("first video frame after restart shown"));
    *openMs = mpvFirstFrames(run.output, url).value(0, -1);
    return run;
}

struct CpuSample
{
    double percent = -1;
    double framesPerSecond = -1;
};

CpuSample appCpu(const QString &url, bool gl)
{
    AppPlayer player(gl);
    if (player.openMs(url) < 0)
        return {};
    const int frames0 = player.framesDrawn();
    const double cpu0 = cpuSecondsSelf();
    QElapsedTimer t;
    t.start();
    spinFor(kPlayMs);
    const double wall = t.nsecsElapsed() / 1e9;
    return {100.0 * (cpuSecondsSelf() - cpu0) / wall, (player.framesDrawn() - frames0) / wall};
}

// mpv from its first frame (read from its log as it plays) for the same window.
double mpvCpuPercent(const QString &url, const QStringList &vo)
{
    QProcess mpv;
    mpv.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = kMpvBase;
    args << vo << QStringLiteral("--msg-time") << QStringLiteral("--msg-level=all=no,cplayer=v")
         << QStringLiteral("--length=%1").arg(kPlayMs / 1000 + 8) << url;
    mpv.start(QStringLiteral("mpv"), args);
    if (!mpv.waitForStarted(5000))
        return -1;
    if (!bench::waitForOutput(mpv, "first video frame after restart shown", 15000))
        return -1;
    const bench::CpuWindow window(mpv.processId());
    spinFor(kPlayMs);
    const double percent = window.percent();
    mpv.terminate();
    waitForProcess(mpv, 10000);
    return percent;
}

// The cold path of a new app process: says so the moment the first frame is drawn (the parent
// times the launch up to that line), then how long the open took.
int openOnce(const QString &url)
{
    AppPlayer player(false);
    const double ms = player.openMs(url);
    if (ms < 0)
        return 1;
    std::printf("%s\n", kAppFirstFrame.constData());
    std::fflush(stdout);
    std::printf("open -> frame %.3f\n", ms);
    std::fflush(stdout);
    // With libmpv's log on, what it says just after the first frame belongs to the open.
    if (qEnvironmentVariableIsSet("NIVRA_BENCH_MPV_LOG"))
        spinFor(500);
    return 0;
}

void firstFrames(const QString &name, const QString &url)
{
    Figure appCold, mpvColdFig, appOpen, mpvOpen;
    const auto appSample = [&] {
        double open = -1;
        appCold.add(::appCold(url, &open).launchMs);
        appOpen.add(open);
    };
    const auto mpvSample = [&] {
        double open = -1;
        mpvColdFig.add(::mpvCold(url, &open).launchMs);
        mpvOpen.add(open);
    };
    for (int i = 0; i < g_runs * 2 - 1; ++i) {
        // Alternated, so a slow moment of the machine falls on both sides.
        if (i % 2 == 0) {
            appSample();
            mpvSample();
        } else {
            mpvSample();
            appSample();
        }
    }
    std::printf("%s, first frame, cold (a new process, launch -> frame on this process's clock):\n", qPrintable(name));
    std::printf("  app (software item)            %s\n", qPrintable(appCold.text("ms")));
    std::printf("  mpv --vo=null                  %s\n", qPrintable(mpvColdFig.text("ms")));
    printRatio("ratio app/mpv", appCold, mpvColdFig);
    std::printf("  of which open -> frame, app    %s\n", qPrintable(appOpen.text("ms")));
    std::printf("  of which open -> frame, mpv    %s\n", qPrintable(mpvOpen.text("ms")));
    printRatio("ratio app/mpv", appOpen, mpvOpen);

    // Like mpv's playlist, one player opens the URL again and again: its first open (the
    // process's cold one) is left out, as mpv's first entry is.
    Figure appWarm, mpvWarm;
    for (int round = 0; round < 2; ++round) {
        const auto app = [&] {
            AppPlayer player(false);
            player.openMs(url);
            for (int i = 1; i < kWarmOpens; ++i) {
                player.stop();
                appWarm.add(player.openMs(url));
            }
        };
        const auto mpv = [&] {
            const QList<double> playlist = mpvOpens(url, kWarmOpens);
            for (qsizetype i = 1; i < playlist.size(); ++i)
                mpvWarm.add(playlist.at(i));
        };
        if (round == 0) {
            app();
            mpv();
        } else {
            mpv();
            app();
        }
    }
    std::printf("%s, first frame, warm (later opens in one process; mpv: later playlist entries):\n", qPrintable(name));
    std::printf("  app (software item)            %s\n", qPrintable(appWarm.text("ms")));
    std::printf("  mpv --vo=null                  %s\n", qPrintable(mpvWarm.text("ms")));
    printRatio("ratio app/mpv", appWarm, mpvWarm);
    std::fflush(stdout);
}

void steadyCpu(const QString &url, bool withGl, bool glOnly)
{
    Figure swCpu, swFps, glCpu, glFps, mpvNull, mpvGpu;
    for (int i = 0; i < g_runs; ++i) {
        const auto software = [&] {
            if (glOnly)
                return;
            const CpuSample s = appCpu(url, false);
            swCpu.add(s.percent);
            swFps.add(s.framesPerSecond);
        };
        const auto gl = [&] {
            const CpuSample s = appCpu(url, true);
            glCpu.add(s.percent);
            glFps.add(s.framesPerSecond);
        };
        const auto null = [&] {
            if (!glOnly)
                mpvNull.add(mpvCpuPercent(url, kVoNull));
        };
        if (i % 2 == 0) {
            software();
            null();
            if (withGl) {
                gl();
                mpvGpu.add(mpvCpuPercent(url, kVoGpu));
            }
        } else {
            if (withGl) {
                mpvGpu.add(mpvCpuPercent(url, kVoGpu));
                gl();
            }
            null();
            software();
        }
    }
    std::printf("720p, CPU of steady playback (%d s from the first frame, %% of a core, the player's process):\n", kPlayMs / 1000);
    if (!glOnly) {
        std::printf("  app (software item)            %s\n", qPrintable(swCpu.text("%")));
        std::printf("    frames drawn a second        %s\n", qPrintable(swFps.text("")));
        std::printf("  mpv --vo=null                  %s\n", qPrintable(mpvNull.text("%")));
        printRatio("ratio software item/mpv null", swCpu, mpvNull);
    }
    if (withGl) {
        std::printf("  app (OpenGL item)              %s\n", qPrintable(glCpu.text("%")));
        std::printf("    frames drawn a second        %s\n", qPrintable(glFps.text("")));
        std::printf("  mpv --vo=gpu                   %s\n", qPrintable(mpvGpu.text("%")));
        printRatio("ratio OpenGL item/mpv gpu", glCpu, mpvGpu);
    } else {
        std::printf("  (run under xvfb-run with QT_QPA_PLATFORM=xcb for the OpenGL item)\n");
    }
    std::fflush(stdout);
}

// The sample film, made by the script when it is not there yet.
QString sampleFilm()
{
    const QString dir = qEnvironmentVariable("NIVRA_MEDIA_DIR", QStringLiteral(NIVRA_SAMPLE_MEDIA_DIR));
    const QString film = dir + QStringLiteral("/feature.mp4");
    if (!QFile::exists(film)) {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NIVRA_MEDIA_DIR"), dir);
        script.setProcessEnvironment(env);
        script.start(QStringLiteral(NIVRA_SOURCE_DIR "/scripts/make-sample-media.sh"), {});
        script.waitForFinished(600000);
    }
    return QFile::exists(film) ? film : QString();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    const bool withGl = QGuiApplication::platformName() != QLatin1String("offscreen")
                        && QGuiApplication::platformName() != QLatin1String("minimal");
    if (withGl)
        MediaLayer::selectGraphicsApi();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--open-once"))
        return openOnce(args.at(2));
    g_engineAlone = args.contains(QStringLiteral("--engine-alone"));
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
        g_runs = std::max(1, args.at(at + 1).toInt());

    const QString clip = nivra::test::makeTestClip(kClipSeconds, QStringLiteral("1280x720"));
    const QString film = sampleFilm();
    if (clip.isEmpty() || film.isEmpty()) {
        std::fprintf(stderr, "bench_media: ffmpeg could not make the clips\n");
        return 1;
    }
    QTemporaryDir mediaDir;
    QFile::copy(clip, mediaDir.filePath(QStringLiteral("bench-720p.mp4")));
    QFile::copy(film, mediaDir.filePath(QStringLiteral("feature.mp4")));
    ServerProcess server(mediaDir.path());
    if (server.origin().isEmpty()) {
        std::fprintf(stderr, "bench_media: the dev server did not start\n");
        return 1;
    }
    const QString clipUrl = server.origin() + QStringLiteral("/media/bench-720p.mp4");
    const QString filmUrl = server.origin() + QStringLiteral("/media/feature.mp4");
    std::printf("dev server (a process of its own): %s; %d samples a side\n", qPrintable(server.origin()), g_runs);
    std::printf("load before: %s\n", qPrintable(loadAverage()));
    std::fflush(stdout);

    if (!args.contains(QStringLiteral("--no-first-frame"))) {
        firstFrames(QStringLiteral("720p clip"), clipUrl);
        firstFrames(QStringLiteral("feature.mp4 (two audio tracks, a text track)"), filmUrl);
    }
    if (args.contains(QStringLiteral("--play-only"))) {
        // One side alone, to profile it (perf record -p): the OpenGL item when there is a
        // display with OpenGL, else the software item.
        const CpuSample s = appCpu(clipUrl, withGl);
        std::printf("app alone: %.1f %% of a core, %.1f frames drawn a second\n", s.percent, s.framesPerSecond);
    } else if (!args.contains(QStringLiteral("--no-cpu"))) {
        steadyCpu(clipUrl, withGl, withGl && args.contains(QStringLiteral("--gl-only")));
    }
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    return 0;
}
