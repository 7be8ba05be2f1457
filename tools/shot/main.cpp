// nivra-shot: renders the app offscreen to a PNG after its screen has loaded.
//
//   nivra-shot --out start.png [--size 1280x800] [--wait 800]
//   nivra-shot --component KitGallery --out kit.png [--size WxH] [--wait 800]
//   nivra-shot --over SplashPage [--set showError=true ...] [--toast error:text] --out x.png
//
// With --component, one QML type of the Nivra module is shown alone (right to left, dark,
// with the app's fonts), at --size or else at the type's own size.
// With --over, the running app shows one QML type above its root view (and below the toast
// overlay), with properties from --set; --toast shows a toast (success, error or info).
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
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "presentation/kit/app_toast.h"

#include <clocale>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace {

bool writeImage(const QImage &image, const QString &out)
{
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (image.isNull() || !image.save(out)) {
        QTextStream(stderr) << "nivra-shot: could not write " << out << "\n";
        return false;
    }
    QTextStream(stdout) << "nivra-shot: wrote " << out << " (" << image.width() << "x" << image.height() << ")\n";
    return true;
}

int renderComponent(const QString &typeName, QSize size, const QString &out, int waitMs)
{
    static const QRegularExpression validName(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    if (!validName.match(typeName).hasMatch()) {
        QTextStream(stderr) << "nivra-shot: not a QML type name: " << typeName << "\n";
        return 2;
    }
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QQmlComponent component(view.engine());
    component.setData(QStringLiteral("import QtQuick\nimport Nivra\n%1 { LayoutMirroring.enabled: true; "
                                     "LayoutMirroring.childrenInherit: true }\n")
                          .arg(typeName)
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/nivra-shot/Component.qml")));
    QObject *obj = component.create(view.rootContext());
    auto *item = qobject_cast<QQuickItem *>(obj);
    if (!item) {
        QTextStream(stderr) << "nivra-shot: " << component.errorString() << "\n";
        delete obj;
        return 1;
    }
    if (!size.isValid() || size.isEmpty()) {
        size = QSize(int(item->width() > 0 ? item->width() : item->implicitWidth()),
                     int(item->height() > 0 ? item->height() : item->implicitHeight()));
        if (size.isEmpty())
            size = QSize(1280, 800);
    }
    view.setContent(QUrl(), &component, item);
    view.resize(size);
    item->setSize(QSizeF(size));
    view.show();
    int rc = 0;
    QTimer::singleShot(waitMs, &view, [&] {
        rc = writeImage(view.grabWindow(), out) ? 0 : 1;
        QCoreApplication::exit(rc);
    });
    const int exec = QGuiApplication::exec();
    return rc ? rc : exec;
}

} // namespace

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
    QCommandLineOption componentOpt(QStringLiteral("component"),
                                    QStringLiteral("Render this QML type of the Nivra module alone."),
                                    QStringLiteral("type"));
    QCommandLineOption overOpt(QStringLiteral("over"), QStringLiteral("QML type to show over the running app."),
                               QStringLiteral("type"));
    QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("Property of the --over type (name=value)."),
                              QStringLiteral("name=value"));
    QCommandLineOption toastOpt(QStringLiteral("toast"), QStringLiteral("Show a toast (success|error|info:text)."),
                                QStringLiteral("kind:text"));
    parser.addOptions({outOpt, sizeOpt, waitOpt, componentOpt, overOpt, setOpt, toastOpt});
    parser.process(app);

    QSize size(1280, 800);
    const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
    if (wh.size() == 2)
        size = QSize(wh[0].toInt(), wh[1].toInt());

    QTemporaryDir tmp;
    AppRuntime::initToolkit();

    if (parser.isSet(componentOpt))
        return renderComponent(parser.value(componentOpt), parser.isSet(sizeOpt) ? size : QSize(),
                               parser.value(outOpt), parser.value(waitOpt).toInt());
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
        if (parser.isSet(overOpt)) {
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
                                                QUrl(QStringLiteral("qrc:/Nivra/%1.qml").arg(parser.value(overOpt))),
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
