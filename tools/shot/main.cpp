// nivra-shot: renders the app offscreen to a PNG after its screen has loaded.
//
//   nivra-shot --out start.png [--size 1280x800] [--wait 800]
//              [--component SplashPage [--set showError=true ...]] [--toast error:text]
//
// --component shows one QML type of the app over the root view, with properties from --set;
// --toast shows a toast (success, error or info) once the app has started.
//
// The app runs against NIVRA_SERVER_ORIGIN with its data below a fresh temporary folder
// (or NIVRA_DATA_DIR when set), so a shot never touches the user's own data.
#include "app/app_runtime.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "presentation/widgets/toast/app_toast.h"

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
    QCommandLineOption componentOpt(QStringLiteral("component"), QStringLiteral("QML type to show over the root view."),
                                    QStringLiteral("name"));
    QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("Property of the component (name=value)."),
                              QStringLiteral("name=value"));
    QCommandLineOption toastOpt(QStringLiteral("toast"), QStringLiteral("Show a toast (success|error|info:text)."),
                                QStringLiteral("kind:text"));
    parser.addOptions({outOpt, sizeOpt, waitOpt, componentOpt, setOpt, toastOpt});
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
        if (parser.isSet(componentOpt)) {
            QVariantMap props;
            for (const QString &pair : parser.values(setOpt)) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    continue;
                const QString value = pair.mid(eq + 1);
                QVariant v = value;
                if (value == QLatin1String("true") || value == QLatin1String("false"))
                    v = value == QLatin1String("true");
                props.insert(pair.left(eq), v);
            }
            auto *component = new QQmlComponent(runtime.engine(),
                                                QUrl(QStringLiteral("qrc:/Nivra/%1.qml").arg(parser.value(componentOpt))),
                                                &runtime);
            auto *item = qobject_cast<QQuickItem *>(component->createWithInitialProperties(props));
            if (!item) {
                QTextStream(stderr) << "nivra-shot: " << component->errorString() << "\n";
                rc = 1;
                QCoreApplication::exit(1);
                return;
            }
            // Under the toast overlay: into the window's own content item, beside the root view.
            auto *content = runtime.window()->property("contentItem").value<QQuickItem *>();
            item->setParentItem(content ? content : runtime.window()->contentItem());
            item->setSize(size);
            item->setZ(500);
        }
        if (parser.isSet(toastOpt)) {
            const QString spec = parser.value(toastOpt);
            const QString kind = spec.section(QLatin1Char(':'), 0, 0);
            const QString text = spec.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("success"))
                AppToast::instance()->success(text, QStringLiteral("مشاهده"), [] {});
            else if (kind == QLatin1String("error"))
                AppToast::instance()->error(text);
            else
                AppToast::instance()->info(text);
        }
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
