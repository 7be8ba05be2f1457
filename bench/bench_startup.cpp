// Cold start: from the launch of a new process to its window's first frame, the app's
// start-up (bench_startup_app: src/app/main.cpp's steps) against a minimal Qt Quick window
// (bench_startup_quick), with the shared libraries each process had loaded at that frame.
// The minimal window's first frame already shows its line of Persian while the app's is the
// bare window, so both are also timed to their first frame with content: the line on one
// side, the splash (once it has begun to fade in) or the home on the other. Each ratio is
// taken sample by sample, between the two runs of one round.
// Both are measured the same way: the parent reads the monotonic clock just before it starts
// the child, the child reads it when its first frame is swapped and counts the shared objects
// in /proc/self/maps at that moment; the app's side then also reports when its media module,
// asked for at its first frame with content, is ready. Samples alternate, so a slow moment of the machine falls
// on both sides; each figure is median [min..max].
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup [samples]
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb build/bench/bench_startup [samples]
#include "bench_figure.h"
#include "startup_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Side
{
    QString program;
    Figure firstFrameMs;
    Figure firstContentMs;
    Figure libraries;
    // The app only: from launch until the media module is ready.
    Figure moduleReadyMs;
    int withMpv = 0;
    int failed = 0;
};

// Runs one child; false when it failed (nothing of it is counted then).
bool runOnce(Side &side, const QString &dataDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NIVRA_DATA_DIR"), dataDir);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 launched = startupprobe::monotonicNs();
    child.start(side.program, {});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        ++side.failed;
        return false;
    }
    static const QRegularExpression report(QStringLiteral(R"(first-frame (\d+) libs (\d+) mpv (\d))"));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    static const QRegularExpression content(QStringLiteral(R"(first-content (\d+))"));
    const auto m = report.match(output);
    const auto c = content.match(output);
    if (!m.hasMatch() || !c.hasMatch()) {
        ++side.failed;
        std::fprintf(stderr, "%s: no report\n%s\n", qPrintable(side.program), child.readAllStandardError().constData());
        return false;
    }
    side.firstContentMs.samples.append((c.captured(1).toLongLong() - launched) / 1e6);
    side.firstFrameMs.samples.append((m.captured(1).toLongLong() - launched) / 1e6);
    side.libraries.samples.append(m.captured(2).toDouble());
    side.withMpv += m.captured(3).toInt();
    static const QRegularExpression module(QStringLiteral(R"(module-ready (\d+) ok 1)"));
    const auto ready = module.match(output);
    if (ready.hasMatch())
        side.moduleReadyMs.samples.append((ready.captured(1).toLongLong() - launched) / 1e6);
    return true;
}

// The app's figure over the minimal window's, round by round (rounds where both sides ran).
Figure ratios(const QList<double> &app, const QList<double> &quick)
{
    Figure out;
    for (qsizetype i = 0; i < std::min(app.size(), quick.size()); ++i) {
        if (quick.at(i) > 0)
            out.samples.append(app.at(i) / quick.at(i));
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const QString dir = QCoreApplication::applicationDirPath();
    Side appSide{dir + QStringLiteral("/bench_startup_app"), {}, {}, {}, {}, 0, 0};
    Side quickSide{dir + QStringLiteral("/bench_startup_quick"), {}, {}, {}, {}, 0, 0};
    // Per round, the figures of the rounds in which both sides ran.
    QList<double> appFrame, quickFrame, appContent, quickContent;
    QTemporaryDir data;

    // One unmeasured run of each first, so that both sides start from files already read once.
    {
        Side warmApp = appSide, warmQuick = quickSide;
        runOnce(warmApp, data.path());
        runOnce(warmQuick, data.path());
    }
    for (int i = 0; i < samples; ++i) {
        bool appRan = false;
        bool quickRan = false;
        if (i % 2 == 0) {
            appRan = runOnce(appSide, data.path());
            quickRan = runOnce(quickSide, data.path());
        } else {
            quickRan = runOnce(quickSide, data.path());
            appRan = runOnce(appSide, data.path());
        }
        if (appRan && quickRan) {
            appFrame.append(appSide.firstFrameMs.samples.constLast());
            quickFrame.append(quickSide.firstFrameMs.samples.constLast());
            appContent.append(appSide.firstContentMs.samples.constLast());
            quickContent.append(quickSide.firstContentMs.samples.constLast());
        }
    }

    const char *platform = qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData();
    std::printf("launch -> first frame, a new process each sample (%d alternated samples, platform %s):\n", samples, platform);
    std::printf("                       first frame                  shared libraries   with libmpv\n");
    std::printf("  app                  %-28s %-18s %d of %lld\n", qPrintable(appSide.firstFrameMs.text("ms")),
                qPrintable(appSide.libraries.text("", 0)), appSide.withMpv, static_cast<long long>(appSide.libraries.samples.size()));
    std::printf("  minimal Qt Quick     %-28s %-18s %d of %lld\n", qPrintable(quickSide.firstFrameMs.text("ms")),
                qPrintable(quickSide.libraries.text("", 0)), quickSide.withMpv, static_cast<long long>(quickSide.libraries.samples.size()));
    if (appSide.firstFrameMs.median() > 0 && quickSide.firstFrameMs.median() > 0)
        std::printf("  app - minimal        %7.1f ms (median difference), ratio of medians %.2f, by round %s\n",
                    appSide.firstFrameMs.median() - quickSide.firstFrameMs.median(),
                    appSide.firstFrameMs.median() / quickSide.firstFrameMs.median(),
                    qPrintable(ratios(appFrame, quickFrame).text("", 2)));
    std::printf("launch -> first frame with content (the app: the splash fading in, or the home; the minimal window: its line):\n");
    std::printf("  app                  %s\n", qPrintable(appSide.firstContentMs.text("ms")));
    std::printf("  minimal Qt Quick     %s\n", qPrintable(quickSide.firstContentMs.text("ms")));
    if (appSide.firstContentMs.median() > 0 && quickSide.firstContentMs.median() > 0)
        std::printf("  app - minimal        %7.1f ms (median difference), ratio of medians %.2f, by round %s\n",
                    appSide.firstContentMs.median() - quickSide.firstContentMs.median(),
                    appSide.firstContentMs.median() / quickSide.firstContentMs.median(),
                    qPrintable(ratios(appContent, quickContent).text("", 2)));
    if (!appSide.moduleReadyMs.samples.isEmpty())
        std::printf("  app: media module ready (launch -> loaded, asked for at the first frame with content; a player opens without waiting)  %s\n",
                    qPrintable(appSide.moduleReadyMs.text("ms")));
    if (appSide.failed || quickSide.failed)
        std::printf("  failed runs: app %d, minimal %d\n", appSide.failed, quickSide.failed);
    return appSide.failed || quickSide.failed ? 1 : 0;
}
