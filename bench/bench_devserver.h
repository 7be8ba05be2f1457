#pragma once

// Starts the dev server (a separate process, so its work never lands on the measured thread)
// on a free port and answers its origin, or an empty text after saying why on stderr.
// `program` is another build of it (say, an older one to compare with).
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
