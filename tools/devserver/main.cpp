#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // A GUI application object: the server draws its sample images with QPainter.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivra-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development server for Nivra Desktop"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                               QStringLiteral("port"), QStringLiteral("8787"));
    parser.addOption(portOpt);
    parser.process(app);

    devserver::DevServer server;
    const quint16 port = server.listen(QHostAddress::LocalHost, parser.value(portOpt).toUShort());
    if (port == 0) {
        QTextStream(stderr) << "nivra-devserver: cannot listen on port " << parser.value(portOpt) << "\n";
        return 1;
    }
    QTextStream(stdout) << "nivra-devserver listening on " << server.origin() << Qt::endl;
    return app.exec();
}
