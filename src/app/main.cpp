#include "app/app_runtime.h"
#include "presentation/media/media_layer.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include <clocale>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale; QGuiApplication has just set it from the environment.
    std::setlocale(LC_NUMERIC, "C");
    // The video item draws with OpenGL; the choice has to be made before the first window.
    MediaLayer::selectGraphicsApi();
    QGuiApplication::setApplicationName(QStringLiteral("Nivra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nivra"));

    AppRuntime::initToolkit();
    AppRuntime::Options options;
    options.services.paths = AppPaths::standard();
    options.arguments = QGuiApplication::arguments();
    AppRuntime runtime(std::move(options));

    int exitCode = 0;
    QCoro::connect(runtime.start(), &runtime, [&exitCode](bool started) {
        if (!started) {
            exitCode = 1;
            QCoreApplication::exit(1);
        }
    });
    const int rc = QGuiApplication::exec();
    return exitCode ? exitCode : rc;
}
