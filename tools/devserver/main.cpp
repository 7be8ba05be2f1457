/*
 * Turns command-line options into a running local server and stays in the event loop until the
 * application quits. All fault switches are checked before anything is built or deleted, so a
 * mistyped one ends the run with the state file untouched. After that the order matters: old data
 * is removed, the server is built from the options and starts listening, the faults are set on it,
 * and only then are the sample rooms opened and the addresses printed. Exit code 2 means a bad
 * fault switch and 1 a port that could not be opened.
 */
#include "database.h"
#include "dev_server.h"
#include "sample_rooms.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // A GUI application object: the server draws its sample images with QPainter.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the default for
    // QT_QPA_PLATFORM has to be in the environment by now. A value set by the caller is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivra-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development server for Nivra Desktop"));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                               QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("SQLite file of the server's state (kept between runs); default: in memory."),
                             QStringLiteral("file"));
    QCommandLineOption titlesOpt(QStringLiteral("titles"), QStringLiteral("Number of sample titles (up to 66000)."),
                                 QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the sample data."), QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption mediaOpt(QStringLiteral("media"), QStringLiteral("Folder of the sample clips (default: $NIVRA_MEDIA_DIR or the build's)."),
                                QStringLiteral("dir"));
    QCommandLineOption folderOpt(QStringLiteral("api-folder"), QStringLiteral("Folder of api.php."), QStringLiteral("name"), QStringLiteral("nivra"));
    QCommandLineOption resetOpt(QStringLiteral("reset"), QStringLiteral("With --db: make fresh sample data even when the file has some."));
    QCommandLineOption faultOpt(QStringLiteral("fault"),
                                QStringLiteral("Fault switch KEY=stall, KEY=delay:MS, KEY=refuse, KEY=encoding-until-profile, or for create "
                                               "answers KEY=id-as-text, id-in-data or no-id (KEY: an action, \"*\" "
                                               "or a path prefix such as /media/); repeatable."),
                                QStringLiteral("key=fault"));
    QCommandLineOption roomsOpt(QStringLiteral("rooms"),
                                QStringLiteral("Open this many watch-party rooms hosted by the demo user, with sample users watching."),
                                QStringLiteral("n"), QStringLiteral("0"));
    // An option missing from this list is unknown to the parser, and process() ends the program
    // itself on an unknown option, as it does after printing the help.
    parser.addOptions({portOpt, dbOpt, titlesOpt, seedOpt, mediaOpt, folderOpt, resetOpt, faultOpt, roomsOpt});
    parser.process(app);

    QList<std::pair<QString, devserver::Fault>> faults;
    // values() returns each use of the repeated switch in command-line order. The text is cut at
    // its first equals sign: "*=delay:250" gives the key "*" and the fault "delay:250".
    for (const QString &text : parser.values(faultOpt)) {
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const QString key = text.left(eq);
        const QString what = eq > 0 ? text.mid(eq + 1) : QString();
        devserver::Fault fault;
        // A missing equals sign gives -1 and an empty key gives 0; both leave the fault text
        // empty, so the chain below ends in its last branch and the switch is refused.
        bool ok = eq > 0;
        if (what == QLatin1String("stall")) {
            fault.stall = true;
        } else if (what == QLatin1String("encoding-until-profile")) {
            // The server's notifications fault that every read hits until the profile is saved.
            fault.answer = devserver::Fault::Answer::ErrorEnvelope;
            fault.message = QStringLiteral("mb_convert_encoding(): Argument #1 ($string) must be of type array|string");
            fault.untilAction = QStringLiteral("update_profile");
        } else if (what == QLatin1String("id-as-text")) {
            fault.answer = devserver::Fault::Answer::IdAsText;
        } else if (what == QLatin1String("id-in-data")) {
            fault.answer = devserver::Fault::Answer::IdInNestedData;
        } else if (what == QLatin1String("no-id")) {
            fault.answer = devserver::Fault::Answer::IdMissing;
        } else if (what == QLatin1String("refuse")) {
            fault.answer = devserver::Fault::Answer::ErrorEnvelope;
        } else if (what.startsWith(QLatin1String("delay:"))) {
            // Skips the six characters of "delay:", so "delay:250" becomes 250. toInt() clears ok
            // for text that is not a number, and the next line also refuses zero and negative
            // delays.
            fault.delayMs = what.mid(6).toInt(&ok);
            ok = ok && fault.delayMs > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            QTextStream(stderr) << "nivra-devserver: --fault wants KEY=stall, KEY=delay:MS, KEY=refuse, KEY=encoding-until-profile, "
                                   "KEY=id-as-text, KEY=id-in-data or KEY=no-id, not " << text << "\n";
            return 2;
        }
        faults.append({key, fault});
    }

    devserver::DevServer::Options options;
    options.apiFolder = parser.value(folderOpt);
    options.databasePath = parser.value(dbOpt);
    options.keepExistingData = !parser.isSet(resetOpt);
    options.titles = parser.value(titlesOpt).toInt();
    options.seed = parser.value(seedOpt).toUInt();
    options.mediaDir = parser.value(mediaOpt);
    // Has to come before the server is constructed with the same path. Without --db there is no
    // file to remove.
    if (parser.isSet(resetOpt) && !options.databasePath.isEmpty()) {
        devserver::Database::removeFiles(options.databasePath);
    }

    // The time printed as "ready in" covers building the server, listening, setting the faults and
    // opening the rooms, but not option parsing.
    QElapsedTimer timer;
    timer.start();
    devserver::DevServer server(options);
    const quint16 port = server.listen(QHostAddress::LocalHost, parser.value(portOpt).toUShort());
    // Zero here is a failed listen, not the "any free port" request that 0 means on the command
    // line.
    if (port == 0) {
        QTextStream(stderr) << "nivra-devserver: cannot listen on port " << parser.value(portOpt) << "\n";
        return 1;
    }
    for (const auto &[key, fault] : faults)
        server.setFault(key, fault);
    const QStringList rooms = devserver::openSampleRooms(server, parser.value(roomsOpt).toInt());
    QTextStream out(stdout);
    out << "nivra-devserver listening on " << server.origin() << " (ready in " << timer.elapsed() << " ms)\n"
        << "  API:    " << server.apiUrl() << "\n"
        << "  media:  " << server.origin() << "/media/<file> from " << server.mediaDir() << "\n"
        << "  wiki:   " << server.wikiApiUrl() << "\n"
        << "  demo user: " << devserver::DevServer::demoUsername() << " (password: tools/devserver/README.md)" << Qt::endl;
    // An accepted fault stalls, has an answer other than Normal, or has a positive delay, so the
    // last text is left for delays. A refusal is also reported as another shape. Qt::endl flushes
    // each line, which would otherwise sit in the buffer while the event loop runs.
    for (const auto &[key, fault] : faults)
        out << "  fault: " << key
            << (fault.stall                                    ? QStringLiteral(" never answers")
                    : fault.answer != devserver::Fault::Answer::Normal ? QStringLiteral(" answers in another shape")
                                                                       : QStringLiteral(" answers %1 ms late").arg(fault.delayMs))
            << Qt::endl;
    if (!rooms.isEmpty())
        out << "  rooms of the demo user: " << rooms.join(QStringLiteral(", ")) << Qt::endl;
    return app.exec();
}
