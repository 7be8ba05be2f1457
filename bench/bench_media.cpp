// Opens a 720p clip served over loopback HTTP and measures, in one run:
//  1. time from open to the first decoded frame drawn by the software video item, against
//     `mpv --vo=null --ao=null` on the same URL (from its own log: open to first frame);
//  2. CPU time of the app playing the clip offscreen with the software video item, against
//     `mpv --vo=null --ao=null` playing it for the same time.
// Prints the measurements and the two ratios.
#include "media_test_support.h"
#include "presentation/media/libmpv_engine.h"
#include "presentation/media/software_video_item.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

namespace {

constexpr int kRuns = 5;
constexpr int kPlayMs = 8000;

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The clip server answers from this event loop, so a child process is waited for with the
// loop running.
void waitForProcess(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QSignalSpy done(&process, &QProcess::finished);
    done.wait(timeoutMs);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Our app: engine + software item in an offscreen window. Returns ms to the first frame.
double appFirstFrameMs(const QString &url)
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    LibmpvEngine engine(options);
    QQuickWindow window;
    window.resize(1280, 720);
    SoftwareVideoItem item(window.contentItem());
    item.setSize(QSizeF(1280, 720));
    item.setEngine(&engine);
    window.show();
    QSignalSpy frames(&item, &SoftwareVideoItem::framesRenderedChanged);
    QElapsedTimer t;
    t.start();
    MediaOpenOptions open;
    open.startPaused = false;
    auto task = engine.open(url, open);
    if (!frames.wait(15000))
        return -1;
    return t.nsecsElapsed() / 1e6;
}

// mpv's own log, with times, from the start of the load to its first video frame.
double mpvFirstFrameMs(const QString &url)
{
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--ytdl=no"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                      QStringLiteral("--frames=1"), QStringLiteral("--msg-time"), QStringLiteral("-v"), url});
    waitForProcess(mpv, 30000);
    const QString log = QString::fromUtf8(mpv.readAllStandardOutput() + mpv.readAllStandardError());
    static const QRegularExpression line(QStringLiteral(R"RX(^\[\s*([0-9.]+)\]\s*\[([^\]]+)\]\s*(.*)$)RX"));
    double start = -1;
    double first = -1;
    for (const QString &l : log.split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        const double at = m.captured(1).toDouble();
        const QString text = m.captured(3);
        if (start < 0 && text.startsWith(QLatin1String("Opening ")))
            start = at;
        if (first < 0 && text.contains(QLatin1String("first video frame after restart shown")))
            first = at;
    }
    return start >= 0 && first >= 0 ? (first - start) * 1000.0 : -1;
}

double appCpuPercent(const QString &url)
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    LibmpvEngine engine(options);
    QQuickWindow window;
    window.resize(1280, 720);
    SoftwareVideoItem item(window.contentItem());
    item.setSize(QSizeF(1280, 720));
    item.setEngine(&engine);
    window.show();
    MediaOpenOptions open;
    open.startPaused = false;
    QCoro::waitFor(engine.open(url, open));
    QTest::qWait(500);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    QTest::qWait(kPlayMs);
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    return 100.0 * cpu / (t.nsecsElapsed() / 1e9);
}

double mpvCpuPercent(const QString &url)
{
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--ytdl=no"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                      QStringLiteral("--length=%1").arg((kPlayMs + 500) / 1000.0), url});
    t.start();
    waitForProcess(mpv, 60000);
    const double wall = t.nsecsElapsed() / 1e9;
    return 100.0 * (cpuSeconds(RUSAGE_CHILDREN) - cpu0) / wall;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString clip = nivra::test::makeTestClip(12, QStringLiteral("1280x720"));
    if (clip.isEmpty()) {
        std::fprintf(stderr, "bench_media: ffmpeg could not make the clip\n");
        return 1;
    }
    nivra::test::ClipServer server(clip);
    const QString url = server.url();

    QList<double> ours;
    QList<double> theirs;
    for (int i = 0; i < kRuns; ++i) {
        ours.append(appFirstFrameMs(url));
        theirs.append(mpvFirstFrameMs(url));
    }
    const double oursMs = median(ours);
    const double theirsMs = median(theirs);
    std::printf("first frame, 720p over loopback HTTP (median of %d):\n", kRuns);
    std::printf("  app (software item)        %8.1f ms\n", oursMs);
    std::printf("  mpv --vo=null --ao=null    %8.1f ms\n", theirsMs);
    std::printf("  ratio app/mpv              %8.2f   (target <= 1.5)\n", oursMs / theirsMs);

    const double appCpu = appCpuPercent(url);
    const double mpvCpu = mpvCpuPercent(url);
    std::printf("CPU while playing %d s:\n", kPlayMs / 1000);
    std::printf("  app (software item, offscreen) %6.1f %% of a core\n", appCpu);
    std::printf("  mpv --vo=null --ao=null        %6.1f %% of a core\n", mpvCpu);
    std::printf("  ratio app/mpv                  %6.2f   (target <= 2.5)\n", appCpu / mpvCpu);
    return 0;
}
