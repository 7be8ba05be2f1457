#pragma once

// What a bench reads of its own process and of the processes it starts (processor time and
// resident memory from /proc, the frame line a window keeps with NIVRA_FRAME_STATS), how it
// starts, waits for and stops them, and how it lets the event loop run while it waits.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace bench {

// A field of a status file (/proc/<pid>/status) as its first number, or -1 where the system
// keeps no such file or the field is missing.
inline double statusField(const QString &path, const QByteArray &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = name + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

inline double statusField(const QByteArray &name)
{
    return statusField(QStringLiteral("/proc/self/status"), name);
}

inline double residentMiB()
{
    const double kib = statusField(QByteArrayLiteral("VmRSS"));
    return kib < 0 ? -1 : kib / 1024.0;
}

// Resident memory of another process, in MiB; -1 when it cannot be read.
inline double residentMiBOf(qint64 pid)
{
    const double kib = statusField(QStringLiteral("/proc/%1/status").arg(pid), QByteArrayLiteral("VmRSS"));
    return kib < 0 ? -1 : kib / 1024.0;
}

inline int threadCount()
{
    return int(statusField(QByteArrayLiteral("Threads")));
}

// A stat file's line (/proc/<pid>/stat, or a thread's under /proc/<pid>/task): the name in
// brackets and utime + stime in seconds.
struct ProcessTime
{
    QString name;
    double cpuSeconds = 0;
};

inline std::optional<ProcessTime> readProcessTime(const QString &statPath)
{
    QFile file(statPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The name may hold spaces and brackets of its own: the fields are counted from after the last one.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    return ProcessTime{QString::fromUtf8(line.mid(open + 1, close - open - 1)), (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks};
}

// utime + stime of a process, in seconds; -1 when it cannot be read.
inline double cpuSecondsOf(qint64 pid)
{
    const auto time = readProcessTime(QStringLiteral("/proc/%1/stat").arg(pid));
    return time ? time->cpuSeconds : -1;
}

// The processor time a process spends over a window of wall time, from its opening on.
class CpuWindow
{
public:
    explicit CpuWindow(qint64 pid)
        : m_pid(pid)
        , m_startCpu(cpuSecondsOf(pid))
    {
        m_clock.start();
    }

    [[nodiscard]] double seconds() const { return double(m_clock.nsecsElapsed()) / 1e9; }

    // % of one core from the opening to now; -1 when the process could not be read at either end.
    [[nodiscard]] double percent() const
    {
        const double cpu = cpuSecondsOf(m_pid);
        const double wall = seconds();
        return m_startCpu < 0 || cpu < 0 || wall <= 0 ? -1 : 100.0 * (cpu - m_startCpu) / wall;
    }

private:
    qint64 m_pid;
    double m_startCpu;
    QElapsedTimer m_clock;
};

// The first three figures of /proc/loadavg.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Runs the event loop until `done` holds or `timeoutMs` passed; false on the time-out. `pollMs`
// is how long the loop runs between two looks.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 2)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The line a window keeps with NIVRA_FRAME_STATS (runtime/frame_stats.h).
struct FrameLine
{
    qint64 frames = 0;
    bool home = false;
    qint64 sliderSteps = 0;
    bool software = false;
    bool active = false;
};

inline std::optional<FrameLine> readFrameLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral(R"(frames (\d+) home (\d) slider (\d+) software (\d) active (\d))"));
    const auto m = re.match(QString::fromLatin1(file.readAll()));
    if (!m.hasMatch())
        return std::nullopt;
    return FrameLine{m.captured(1).toLongLong(), m.captured(2) == QLatin1String("1"), m.captured(3).toLongLong(),
                     m.captured(4) == QLatin1String("1"), m.captured(5) == QLatin1String("1")};
}

// Starts `program` with its window's frame line in `statsPath` (an old one removed first) and
// what it logs in `statsPath`.log, for a failure to name; false when it did not start.
inline bool startWithFrameLine(QProcess &child, const QString &program, const QStringList &arguments, QProcessEnvironment env,
                               const QString &statsPath)
{
    QFile::remove(statsPath);
    env.insert(QStringLiteral("NIVRA_FRAME_STATS"), statsPath);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(statsPath + QStringLiteral(".log"));
    child.start(program, arguments);
    return child.waitForStarted(10000);
}

// Runs the event loop until the child's frame line is `ready` (that line), or the child ended or
// `timeoutMs` passed (nothing).
inline std::optional<FrameLine> waitForFrameLine(const QProcess &child, const QString &statsPath,
                                                 const std::function<bool(const FrameLine &)> &ready, int timeoutMs)
{
    std::optional<FrameLine> line;
    const bool shown = spinUntil([&] {
        line = readFrameLine(statsPath);
        return (line && ready(*line)) || child.state() != QProcess::Running;
    }, timeoutMs, 100);
    if (!shown || child.state() != QProcess::Running)
        return std::nullopt;
    return line;
}

// Runs the event loop until the child's output holds `marker` (true), or the child ended or
// `timeoutMs` passed (false); what was read is added to `output`.
inline bool waitForOutput(QProcess &child, const QByteArray &marker, int timeoutMs, QByteArray *output = nullptr)
{
    QByteArray read;
    const bool said = spinUntil([&] {
        read += child.readAll();
        return read.contains(marker) || child.state() != QProcess::Running;
    }, timeoutMs) && read.contains(marker);
    if (output)
        *output += read;
    return said && child.state() == QProcess::Running;
}

// Asks the child to end, and ends it when it does not within `graceMs`.
inline void stop(QProcess &child, int graceMs = 10000)
{
    if (child.state() == QProcess::NotRunning)
        return;
    child.terminate();
    if (!child.waitForFinished(graceMs)) {
        child.kill();
        child.waitForFinished(5000);
    }
}

// An Xvfb of our own on a free display (1280x800); answers its name (":N"), empty when none started.
inline QString startXvfb(QProcess &xvfb)
{
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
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

// The display named, else DISPLAY, else an Xvfb of our own in `xvfb`; empty when there is none.
inline QString displayToUse(const QString &named, QProcess &xvfb)
{
    QString display = named;
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = startXvfb(xvfb);
    return display;
}

// Runs xdotool on `display`; true when it succeeded, its output in `out`.
inline bool xdotool(const QString &display, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// The visible windows of `pid`.
inline QStringList windowsOf(qint64 pid, const QString &display)
{
    QByteArray out;
    xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)}, &out);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A folder of the bench's own for everything the built app or its libraries write below the
// home; the session bus names a socket that does not exist, so a sign-in is kept in the data
// folder.
class AppSandbox
{
public:
    [[nodiscard]] QString path() const { return m_dir.path(); }

    // `relative` below the sandbox, made when it is not there yet.
    [[nodiscard]] QString folder(const QString &relative) const
    {
        const QString path = m_dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(path);
        return path;
    }

    // This process's environment with the home, the XDG folders and the session bus inside the
    // sandbox, the app pointed at `origin`, and the scene graph left for each run to choose.
    [[nodiscard]] QProcessEnvironment environment(const QString &origin) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), folder(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), folder(QStringLiteral("home/.cache")));
        const QString runtimeDir = folder(QStringLiteral("runtime"));
        QFile::setPermissions(runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_dir.path() + QStringLiteral("/no-bus"));
        env.insert(QStringLiteral("NIVRA_SERVER_ORIGIN"), origin);
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        env.remove(QStringLiteral("QSG_RHI_BACKEND"));
        return env;
    }

    // The logs of failed runs (below stats/) stay, and the output says where.
    void keepLogs()
    {
        m_dir.setAutoRemove(false);
        std::printf("logs kept in %s/stats\n", qPrintable(m_dir.path()));
    }

private:
    QTemporaryDir m_dir;
};

// nivra-shot (`shot`) signs `user` in as a person would, through the login form, and keeps the
// sign-in in the data folder of `env`.
inline bool signIn(const QString &shot, QProcessEnvironment env, const QString &user, const QString &password, const QString &out)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(shot, {QStringLiteral("--user"), user, QStringLiteral("--password"), password, QStringLiteral("--out"), out});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "sign-in of %s through nivra-shot failed:\n%s\n", qPrintable(user), process.readAll().constData());
        return false;
    }
    return true;
}

} // namespace bench
