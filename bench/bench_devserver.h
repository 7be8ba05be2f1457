#pragma once

// Starts the dev server (a separate process, so its work never lands on the measured thread)
// on a free port and answers its origin, or an empty text after saying why on stderr.
// `program` is another build of it (say, an older one to compare with).
#include "bench_process.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>

inline QString startBenchDevServer(QProcess &server, const QStringList &extraArgs = {}, const QString &program = QStringLiteral(NIVRA_DEVSERVER_EXE))
{
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
    static const QRegularExpression re(QStringLiteral("listening on (http://\\S+)"));
    QByteArray out;
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 30000 && server.waitForReadyRead(30000)) {
        out += server.readAll();
        if (const auto m = re.match(QString::fromUtf8(out)); m.hasMatch())
            return m.captured(1);
    }
    std::fprintf(stderr, "dev server did not start: %s\n", out.constData());
    return {};
}

namespace bench {

// What the built app needs to run for a bench: an X display (the one named, else DISPLAY, else
// an Xvfb of its own), the dev server, and a sandbox with the demo user signed in through
// nivra-shot (`shot`) in its data folder; `env` then starts the app signed in, on that display.
// The server and the Xvfb end with it.
class AppStage
{
public:
    AppStage() = default;
    AppStage(const AppStage &) = delete;
    AppStage &operator=(const AppStage &) = delete;
    ~AppStage()
    {
        stop(m_server);
        stop(m_xvfb);
    }

    // False after saying why on stderr.
    bool start(const QString &namedDisplay, const QString &shot)
    {
        display = displayToUse(namedDisplay, m_xvfb);
        if (display.isEmpty())
            return false;
        origin = startBenchDevServer(m_server);
        if (origin.isEmpty())
            return false;
        // What it says from now on is of no use here; read, so that its pipe never fills.
        QObject::connect(&m_server, &QProcess::readyRead, &m_server, [this] { m_server.readAll(); });
        env = sandbox.environment(origin);
        env.insert(QStringLiteral("NIVRA_DATA_DIR"), sandbox.folder(QStringLiteral("data")));
        if (!signIn(shot, env, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024"), sandbox.path() + QStringLiteral("/sign-in.png")))
            return false;
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return true;
    }

    QString display;
    QString origin;
    QProcessEnvironment env;
    AppSandbox sandbox;

private:
    QProcess m_xvfb;
    QProcess m_server;
};

} // namespace bench
