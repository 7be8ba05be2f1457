// nivra-shot: renders the app offscreen to a PNG after its screen has loaded.
//
//   nivra-shot --out start.png [--size 1280x800] [--wait 800]
//
// The app runs against NIVRA_SERVER_ORIGIN with its data below a fresh temporary folder
// (or NIVRA_DATA_DIR when set), so a shot never touches the user's own data.
#include "app/app_runtime.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <clocale>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Nivra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nivra"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders Nivra Desktop offscreen to a PNG"));
    parser.addHelpOption();
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"),
                              QStringLiteral("nivra-shot.png"));
    QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                               QStringLiteral("1280x800"));
    QCommandLineOption waitOpt(QStringLiteral("wait"), QStringLiteral("Milliseconds to let the screen settle."),
                               QStringLiteral("ms"), QStringLiteral("800"));
    parser.addOptions({outOpt, sizeOpt, waitOpt});
    parser.process(app);

    QSize size(1280, 800);
    const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
    if (wh.size() == 2)
        size = QSize(wh[0].toInt(), wh[1].toInt());

    QTemporaryDir tmp;
    AppRuntime::initToolkit();
    AppRuntime::Options options;
    options.services.paths = qEnvironmentVariableIsEmpty("NIVRA_DATA_DIR") ? AppPaths::under(tmp.path())
                                                                           : AppPaths::standard();
    options.arguments = QGuiApplication::arguments();
    AppRuntime runtime(std::move(options));

    const QString out = parser.value(outOpt);
    const int waitMs = parser.value(waitOpt).toInt();
    int rc = 0;
    QCoro::connect(runtime.start(), &runtime, [&](bool started) {
        if (!started) {
            QTextStream(stderr) << "nivra-shot: the app did not start\n";
            rc = 1;
            QCoreApplication::exit(1);
            return;
        }
        runtime.window()->resize(size);
        QTimer::singleShot(waitMs, &runtime, [&] {
            const QImage image = runtime.window()->grabWindow();
            QDir().mkpath(QFileInfo(out).absolutePath());
            if (image.isNull() || !image.save(out)) {
                QTextStream(stderr) << "nivra-shot: could not write " << out << "\n";
                rc = 1;
            } else {
                QTextStream(stdout) << "nivra-shot: wrote " << out << " (" << image.width() << "x" << image.height() << ")\n";
            }
            QCoreApplication::exit(rc);
        });
    });
    const int exec = QGuiApplication::exec();
    return rc ? rc : exec;
}
