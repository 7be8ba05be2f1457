// What the room player costs its host and a guest for the same picture: the built app twice, each
// signed in with its own data folder (the host "demo", the guest "sara") against one dev server
// that opens a room of the demo user with sara in it (--rooms 1), both entering the room through
// its link, so each window shows the room's video playing full window. Over one window of time
// in which both play, it prints each process's processor time (% of one core, utime + stime from
// /proc/<pid>/stat) and the frames its window put on the screen a second (NIVRA_FRAME_STATS), and
// the guest's share of the host's. Each round starts both afresh and the order of starting them
// alternates from round to round, so neither always meets the other's start-up; each figure is
// median [min..max] over the rounds, the ratio one per round.
//
//   build/bench/bench_wp_members [--rounds 5] [--seconds 30] [--settle 8] [--modes gl,software]
//                                [--threads] [--app build/src/nivra]
//
// --threads adds each side's processor time per thread (by its name), over the rounds. Each app
// gets an Xvfb of its own (1280x800), so that neither window lies under the other.
#include "bench_figure.h"
#include "bench_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kSamplePassword = QStringLiteral("nivra-sample-2024");

// Processor seconds per thread name (threads of one name summed).
QMap<QString, double> threadCpuSeconds(qint64 pid)
{
    QMap<QString, double> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto time = bench::readProcessTime(tasks.filePath(tid) + QStringLiteral("/stat")))
            out[time->name] += time->cpuSeconds;
    }
    return out;
}

qint64 framesOf(const QString &statsPath)
{
    const auto line = bench::readFrameLine(statsPath);
    return line ? line->frames : -1;
}

struct Side
{
    QString label;
    QString dataDir;
    QString display;
    Figure cpu, fps;
    QMap<QString, double> threads; // summed over the rounds
    double seconds = 0;
    int failed = 0;
};

struct Member
{
    Side *side = nullptr;
    std::unique_ptr<QProcess> process;
    QString statsPath;
    qint64 pid = 0;
};

void stop(Member &m)
{
    if (m.process)
        bench::stop(*m.process);
}

// Playing: its window puts out at least `fps` frames a second over one second.
bool waitPlaying(Member &m, double fps, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m.process->state() == QProcess::Running) {
        const qint64 before = framesOf(m.statsPath);
        bench::spinFor(1000);
        const qint64 after = framesOf(m.statsPath);
        if (before >= 0 && after - before >= qint64(fps))
            return true;
    }
    return false;
}

// The dev server with one room of the demo user; its origin and the room's code.
std::optional<std::pair<QString, QString>> startServer(QProcess &server)
{
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral(NIVRA_DEVSERVER_EXE), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--rooms"), QStringLiteral("1")});
    static const QRegularExpression origin(QStringLiteral("listening on (http://\\S+)"));
    static const QRegularExpression room(QStringLiteral("rooms of the demo user: (\\S+)"));
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && server.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
        out += server.readAll();
        const QString text = QString::fromUtf8(out);
        const auto o = origin.match(text);
        const auto r = room.match(text);
        if (o.hasMatch() && r.hasMatch())
            return std::pair{o.captured(1), r.captured(1)};
    }
    std::fprintf(stderr, "dev server did not start: %s\n", out.constData());
    return std::nullopt;
}

struct Settings
{
    QString app;
    QString link;
    QString statsDir;
    QProcessEnvironment env;
    int seconds = 30;
    int settle = 8;
    bool threads = false;
};

// One round: both started (in the order given), both playing, then one window measured on both.
bool runRound(const Settings &s, QList<Side *> order, int index)
{
    std::vector<Member> members;
    for (Side *side : order) {
        Member m;
        m.side = side;
        m.statsPath = QStringLiteral("%1/%2-%3").arg(s.statsDir, side->label).arg(index);
        QProcessEnvironment env = s.env;
        env.insert(QStringLiteral("NIVRA_DATA_DIR"), side->dataDir);
        env.insert(QStringLiteral("DISPLAY"), side->display);
        m.process = std::make_unique<QProcess>();
        if (!bench::startWithFrameLine(*m.process, s.app, {s.link}, env, m.statsPath)) {
            std::fprintf(stderr, "%s did not start\n", qPrintable(side->label));
            ++side->failed;
            return false;
        }
        m.pid = m.process->processId();
        // The first one in the room before the second comes.
        if (!waitPlaying(m, 10, 90000)) {
            std::fprintf(stderr, "%s: the room's video did not play (its log: %s.log)\n", qPrintable(side->label), qPrintable(m.statsPath));
            ++side->failed;
            for (Member &other : members)
                stop(other);
            stop(m);
            return false;
        }
        members.push_back(std::move(m));
    }
    bench::spinFor(s.settle * 1000);
    // Both must still play: a side that stopped (the room paused under it) measures nothing.
    for (Member &m : members) {
        if (!waitPlaying(m, 5, 3000)) {
            std::fprintf(stderr, "%s stopped playing before the measurement\n", qPrintable(m.side->label));
            ++m.side->failed;
            for (Member &other : members)
                stop(other);
            return false;
        }
    }
    std::vector<bench::CpuWindow> cpu0;
    QList<qint64> frames0;
    QList<QMap<QString, double>> threads0;
    for (const Member &m : std::as_const(members)) {
        cpu0.emplace_back(m.pid);
        frames0 << framesOf(m.statsPath);
        threads0 << (s.threads ? threadCpuSeconds(m.pid) : QMap<QString, double>());
    }
    bench::spinFor(s.seconds * 1000);
    bool ok = true;
    for (int i = 0; i < int(members.size()); ++i) {
        Member &m = members[size_t(i)];
        const double cpu = cpu0.at(size_t(i)).percent();
        const double seconds = cpu0.at(size_t(i)).seconds();
        const qint64 frames = framesOf(m.statsPath);
        if (m.process->state() != QProcess::Running || cpu < 0 || frames < 0) {
            std::fprintf(stderr, "%s ended during the measurement (its log: %s.log)\n", qPrintable(m.side->label), qPrintable(m.statsPath));
            ++m.side->failed;
            ok = false;
            continue;
        }
        m.side->cpu.samples << cpu;
        m.side->fps.samples << double(frames - frames0.at(i)) / seconds;
        std::fprintf(stderr, "  %s: %.1f %% of a core, %.1f frames/s\n", qPrintable(m.side->label), m.side->cpu.samples.last(),
                     m.side->fps.samples.last());
        if (s.threads) {
            const QMap<QString, double> now = threadCpuSeconds(m.pid);
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                m.side->threads[it.key()] += it.value() - threads0.at(i).value(it.key());
            m.side->seconds += seconds;
        }
    }
    for (Member &m : members)
        stop(m);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The room player's cost for a guest against its host, same picture, same window of time"));
    parser.addHelpOption();
    QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds per mode."), QStringLiteral("n"), QStringLiteral("5"));
    QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Length of the measured window."), QStringLiteral("s"),
                                  QStringLiteral("30"));
    QCommandLineOption settleOpt(QStringLiteral("settle"), QStringLiteral("Seconds after both play before measuring."), QStringLiteral("s"),
                                 QStringLiteral("8"));
    QCommandLineOption modesOpt(QStringLiteral("modes"), QStringLiteral("gl, software or both (gl,software)."), QStringLiteral("list"),
                                QStringLiteral("gl,software"));
    QCommandLineOption threadsOpt(QStringLiteral("threads"), QStringLiteral("Also print each side's processor time per thread."));
    QCommandLineOption appOpt(QStringLiteral("app"), QStringLiteral("The app to start."), QStringLiteral("file"), QStringLiteral(NIVRA_APP_EXE));
    parser.addOptions({roundsOpt, secondsOpt, settleOpt, modesOpt, threadsOpt, appOpt});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());

    // A screen for each: one window stacked over the other would stop drawing.
    QProcess hostScreen;
    QProcess guestScreen;
    const QString hostDisplay = bench::startXvfb(hostScreen);
    const QString guestDisplay = bench::startXvfb(guestScreen);
    if (hostDisplay.isEmpty() || guestDisplay.isEmpty())
        return 2;

    QProcess server;
    const auto started = startServer(server);
    if (!started)
        return 2;
    QObject::connect(&server, &QProcess::readyRead, &server, [&server] { server.readAll(); });
    const auto &[origin, code] = *started;

    // Each sign-in is kept in its side's data folder.
    bench::AppSandbox sandbox;
    QProcessEnvironment base = sandbox.environment(origin);

    Side host{QStringLiteral("host"), sandbox.folder(QStringLiteral("data-host")), {}, {}, {}, {}, 0, 0};
    Side guest{QStringLiteral("guest"), sandbox.folder(QStringLiteral("data-guest")), {}, {}, {}, {}, 0, 0};
    for (const auto &[side, user, password] : {std::tuple{&host, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")},
                                               std::tuple{&guest, QStringLiteral("sara"), kSamplePassword}}) {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("NIVRA_DATA_DIR"), side->dataDir);
        if (!bench::signIn(QStringLiteral(NIVRA_SHOT_EXE), env, user, password, sandbox.path() + QStringLiteral("/sign-in-%1.png").arg(side->label)))
            return 2;
    }

    Settings settings;
    settings.app = parser.value(appOpt);
    settings.link = QStringLiteral("nivra://app/watch/") + code;
    settings.statsDir = sandbox.folder(QStringLiteral("stats"));
    settings.seconds = std::max(2, parser.value(secondsOpt).toInt());
    settings.settle = std::max(0, parser.value(settleOpt).toInt());
    settings.threads = parser.isSet(threadsOpt);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    host.display = hostDisplay;
    guest.display = guestDisplay;

    std::printf("room player, host (demo) and guest (sara) in room %s: %d rounds per mode, %d s measured on both after %d s of settling, "
                "displays %s and %s\n",
                qPrintable(code), rounds, settings.seconds, settings.settle, qPrintable(hostDisplay), qPrintable(guestDisplay));
    std::printf("load before: %s\n", qPrintable(bench::loadAverage()));
    std::fflush(stdout);
    bool failed = false;
    int index = 0;
    for (const QString &mode : parser.value(modesOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const bool software = mode == QLatin1String("software");
        settings.env = base;
        if (software)
            settings.env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        else
            settings.env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
        for (Side *side : {&host, &guest}) {
            side->cpu.samples.clear();
            side->fps.samples.clear();
            side->threads.clear();
            side->seconds = 0;
        }
        Figure ratio;
        for (int r = 0; r < rounds; ++r) {
            const qsizetype before = host.cpu.samples.size();
            const bool ok = runRound(settings, r % 2 == 0 ? QList<Side *>{&host, &guest} : QList<Side *>{&guest, &host}, ++index);
            if (ok && host.cpu.samples.size() > before && guest.cpu.samples.size() > before && host.cpu.samples.last() > 0)
                ratio.samples << guest.cpu.samples.last() / host.cpu.samples.last();
            std::fprintf(stderr, "%s round %d: %s (load %s)\n", qPrintable(mode), r + 1, ok ? "done" : "failed", qPrintable(bench::loadAverage()));
        }
        std::printf("\n%s (%s):\n", qPrintable(mode), software ? "QT_QUICK_BACKEND=software" : "QSG_RHI_BACKEND=opengl");
        std::printf("  %-8s %-28s %-28s %s\n", "", "cpu % of a core", "frames/s", "failed rounds");
        for (const Side *side : {&host, &guest})
            std::printf("  %-8s %-28s %-28s %d\n", qPrintable(side->label), qPrintable(side->cpu.text()), qPrintable(side->fps.text()),
                        side->failed);
        std::printf("  guest / host cpu, per round: %s (goal <= 1.10)\n", qPrintable(ratio.text("", 2)));
        if (settings.threads) {
            for (const Side *side : {&host, &guest}) {
                QList<std::pair<double, QString>> rows;
                for (auto it = side->threads.cbegin(); it != side->threads.cend(); ++it)
                    rows.append({it.value(), it.key()});
                std::sort(rows.begin(), rows.end(), std::greater<>());
                std::printf("  %s by thread (%% of a core):", qPrintable(side->label));
                for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 10); ++i)
                    std::printf(" %s %.1f;", qPrintable(rows.at(i).second), side->seconds > 0 ? 100.0 * rows.at(i).first / side->seconds : 0.0);
                std::printf("\n");
            }
        }
        std::fflush(stdout);
        failed = failed || host.failed || guest.failed;
        host.failed = guest.failed = 0;
    }
    std::printf("load after: %s\n", qPrintable(bench::loadAverage()));
    if (failed)
        sandbox.keepLogs();
    bench::stop(server);
    for (QProcess *screen : {&hostScreen, &guestScreen})
        bench::stop(*screen);
    return failed ? 1 : 0;
}
