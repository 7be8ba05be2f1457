// Playback against the mpv player, like against like, over one dev-server URL (a 720p clip):
//  1. first frame, cold: a new process from its start to its first frame, the app (this
//     program started again with --open-once: toolkit, window, engine, open) against a new
//     `mpv --vo=null --ao=null` process (its log's clock starts with the process); samples
//     alternate.
//  2. first frame, warm: later opens in one running process, the app opening again against
//     the later entries of an mpv playlist of the same URL.
//  3. CPU of steady playback: both sides measured over the same window (from 1 s after the
//     start for kPlayMs), the app with the software video item (offscreen) and, when a
//     display with OpenGL is there (xvfb-run), also with the OpenGL item.
// Each figure is printed as median [min..max] of its samples, then the ratios of the medians.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_media
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_media
#include "presentation/media/mpv/gl_video_item.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/mpv/software_video_item.h"
#include "dev_server.h"
#include "media_test_support.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

constexpr int kColdRuns = 5;
constexpr int kWarmOpens = 6; // the first of them is cold and left out
constexpr int kCpuRuns = 3;
constexpr int kSettleMs = 1000;
constexpr int kPlayMs = 6000;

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
        return s.at(s.size() / 2);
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

double cpuSecondsSelf()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a running child has used so far (user + system, from /proc).
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Child processes are waited for with the event loop running: the dev server answers from it.
bool waitForProcess(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    QSignalSpy done(&process, &QProcess::finished);
    return done.wait(timeoutMs);
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

const QStringList kMpvBase{QStringLiteral("--no-config"), QStringLiteral("--ytdl=no"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null")};

// The app's side of one open: an engine and a video item in a window of their own, as the
// player screen makes them. Returns ms from the open to the first frame drawn.
class AppPlayer
{
public:
    explicit AppPlayer(bool gl)
    {
        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        m_engine = std::make_unique<LibmpvEngine>(options);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1280, 720);
        if (gl) {
            auto *item = new GlVideoItem(m_window->contentItem());
            item->setSize(QSizeF(1280, 720));
            item->setEngine(m_engine.get());
            m_frames = std::make_unique<QSignalSpy>(item, &GlVideoItem::framesRenderedChanged);
        } else {
            auto *item = new SoftwareVideoItem(m_window->contentItem());
            item->setSize(QSizeF(1280, 720));
            item->setEngine(m_engine.get());
            m_frames = std::make_unique<QSignalSpy>(item, &SoftwareVideoItem::framesRenderedChanged);
        }
        m_window->show();
    }

    double openMs(const QString &url)
    {
        m_frames->clear();
        QElapsedTimer t;
        t.start();
        MediaOpenOptions open;
        open.startPaused = false;
        m_task = std::make_unique<QCoro::Task<bool>>(m_engine->open(url, open));
        if (!m_frames->wait(15000))
            return -1;
        return t.nsecsElapsed() / 1e6;
    }

    // Ends the file and lets the last frames drain, so the next open counts only its own.
    void stop()
    {
        m_engine->stop();
        spin(300);
    }

private:
    std::unique_ptr<LibmpvEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QSignalSpy> m_frames;
    std::unique_ptr<QCoro::Task<bool>> m_task;
};

// mpv's own log, with times: from each "Opening" to that file's first video frame, or with
// `sinceStart` from mpv's start to the first file's first frame.
QList<double> mpvFirstFrames(const QString &log, bool sinceStart = false)
{
    static const QRegularExpression line(QStringLiteral(R"RX(^\[\s*([0-9.]+)\]\s*\[([^\]]+)\]\s*(.*)$)RX"));
    QList<double> out;
    double start = -1;
    for (const QString &l : log.split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        const double at = m.captured(1).toDouble();
        const QString text = m.captured(3);
        if (text.startsWith(QLatin1String("Opening ")))
            start = at;
        else if (start >= 0 && text.contains(QLatin1String("first video frame after restart shown"))) {
            out.append((sinceStart ? at : at - start) * 1000.0);
            start = -1;
        }
    }
    return out;
}

QList<double> mpvOpens(const QString &url, int count, bool sinceStart = false)
{
    QStringList args = kMpvBase;
    args << QStringLiteral("--frames=1") << QStringLiteral("--msg-time") << QStringLiteral("-v");
    for (int i = 0; i < count; ++i)
        args << url;
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), args);
    waitForProcess(mpv, 60000);
    return mpvFirstFrames(QString::fromUtf8(mpv.readAllStandardOutput() + mpv.readAllStandardError()), sinceStart);
}

// The first open of a new app process: this program started again.
double appColdOpenMs(const QString &url, bool gl)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{QStringLiteral("--open-once"), url};
    if (gl)
        args << QStringLiteral("--gl");
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!waitForProcess(child, 60000))
        return -1;
    bool ok = false;
    const double ms = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

double appCpuPercent(const QString &url, bool gl)
{
    AppPlayer player(gl);
    if (player.openMs(url) < 0)
        return -1;
    spin(kSettleMs);
    const double cpu0 = cpuSecondsSelf();
    QElapsedTimer t;
    t.start();
    spin(kPlayMs);
    return 100.0 * (cpuSecondsSelf() - cpu0) / (t.nsecsElapsed() / 1e9);
}

double mpvCpuPercent(const QString &url)
{
    QProcess mpv;
    QStringList args = kMpvBase;
    args << QStringLiteral("--length=%1").arg((kSettleMs + kPlayMs + 2000) / 1000.0) << url;
    mpv.start(QStringLiteral("mpv"), args);
    if (!mpv.waitForStarted(5000))
        return -1;
    spin(kSettleMs);
    const double cpu0 = cpuSecondsOf(mpv.processId());
    QElapsedTimer t;
    t.start();
    spin(kPlayMs);
    const double cpu1 = cpuSecondsOf(mpv.processId());
    const double wall = t.nsecsElapsed() / 1e9;
    waitForProcess(mpv, 30000);
    return cpu0 >= 0 && cpu1 >= 0 ? 100.0 * (cpu1 - cpu0) / wall : -1;
}

// From the start of main() to the first frame: the cold path of a new app process.
int openOnce(const QString &url, bool gl, const QElapsedTimer &sinceStart)
{
    AppPlayer player(gl);
    const double ms = player.openMs(url) < 0 ? -1 : sinceStart.nsecsElapsed() / 1e6;
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    return ms < 0 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    const bool withGl = QGuiApplication::platformName() != QLatin1String("offscreen")
                        && QGuiApplication::platformName() != QLatin1String("minimal");
    if (withGl)
        MediaLayer::selectGraphicsApi();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--open-once"))
        return openOnce(args.at(2), args.contains(QStringLiteral("--gl")), sinceStart);

    const QString clip = nivra::test::makeTestClip(12, QStringLiteral("1280x720"));
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench_media: ffmpeg could not make the clip\n");
        return 1;
    }
    QTemporaryDir mediaDir;
    QFile::copy(clip, mediaDir.filePath(QStringLiteral("bench-720p.mp4")));
    devserver::DevServer::Options options;
    options.mediaDir = mediaDir.path();
    devserver::DevServer server(options);
    if (server.listen() == 0) {
        std::fprintf(stderr, "bench_media: the dev server did not start\n");
        return 1;
    }
    const QString url = server.origin() + QStringLiteral("/media/bench-720p.mp4");
    std::printf("720p clip from the dev server: %s\n", qPrintable(url));

    Figure appCold, mpvCold;
    for (int i = 0; i < kColdRuns; ++i) {
        // Alternated, so a slow moment of the machine falls on both sides.
        if (i % 2 == 0) {
            appCold.add(appColdOpenMs(url, false));
            mpvCold.add(mpvOpens(url, 1, true).value(0, -1));
        } else {
            mpvCold.add(mpvOpens(url, 1, true).value(0, -1));
            appCold.add(appColdOpenMs(url, false));
        }
    }
    std::printf("first frame, cold (a new process, from its start):\n");
    std::printf("  app (software item)        %s\n", qPrintable(appCold.text("ms")));
    std::printf("  mpv --vo=null --ao=null    %s\n", qPrintable(mpvCold.text("ms")));
    std::printf("  ratio app/mpv              %8.2f\n", ratio(appCold, mpvCold));

    // Like mpv's playlist, one player opens the URL again and again: its first open (the
    // process's cold one) is left out, as mpv's first entry is.
    Figure appWarm, mpvWarm;
    {
        AppPlayer player(false);
        player.openMs(url);
        for (int i = 1; i < kWarmOpens; ++i) {
            player.stop();
            appWarm.add(player.openMs(url));
        }
    }
    const QList<double> playlist = mpvOpens(url, kWarmOpens);
    for (qsizetype i = 1; i < playlist.size(); ++i)
        mpvWarm.add(playlist.at(i));
    std::printf("first frame, warm (later opens in one process; mpv: later playlist entries):\n");
    std::printf("  app (software item)        %s\n", qPrintable(appWarm.text("ms")));
    std::printf("  mpv --vo=null --ao=null    %s\n", qPrintable(mpvWarm.text("ms")));
    std::printf("  ratio app/mpv              %8.2f\n", ratio(appWarm, mpvWarm));

    Figure appCpu, glCpu, mpvCpu;
    for (int i = 0; i < kCpuRuns; ++i) {
        mpvCpu.add(mpvCpuPercent(url));
        appCpu.add(appCpuPercent(url, false));
        if (withGl)
            glCpu.add(appCpuPercent(url, true));
    }
    std::printf("CPU of steady playback (%d s from 1 s after the start, %% of a core):\n", kPlayMs / 1000);
    std::printf("  app (software item)        %s\n", qPrintable(appCpu.text("%")));
    if (withGl)
        std::printf("  app (OpenGL item)          %s\n", qPrintable(glCpu.text("%")));
    std::printf("  mpv --vo=null --ao=null    %s\n", qPrintable(mpvCpu.text("%")));
    std::printf("  ratio app/mpv, software    %8.2f\n", ratio(appCpu, mpvCpu));
    if (withGl)
        std::printf("  ratio app/mpv, OpenGL      %8.2f\n", ratio(glCpu, mpvCpu));
    else
        std::printf("  (run under xvfb-run with QT_QPA_PLATFORM=xcb for the OpenGL item)\n");
    return 0;
}
