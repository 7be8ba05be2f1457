// bench_startup's app side: the start-up of src/app/main.cpp, step for step, with the first
// frame reported, then the moment the media module, asked for right after that frame, is ready
// (from then on a player opens without waiting for it). The parent points NIVRA_DATA_DIR at a folder of its own.
#include "features/app_links/domain/single_instance.h"
#include "platform/app_link_registration.h"
#include "presentation/kit/render_profile.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/media_module.h"
#include "runtime/app_runtime.h"
#include "startup_probe.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include <clocale>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Nivra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nivra"));

    AppRuntime::Options options;
    options.services.paths = AppPaths::standard();
    options.arguments = QGuiApplication::arguments();
    const std::unique_ptr<SingleInstance> instance = AppRuntime::claimSingleInstance(options);
    if (!instance)
        return 1;
    options.appLinks = instance.get();
    options.appLinkRegistration = &AppLinkRegistration::createSystem;

    MediaLayer::selectGraphicsApi();
    render_profile::selectRenderLoop();
    AppRuntime::initToolkit(AppRuntime::Fonts::AfterFirstFrame);
    AppRuntime runtime(std::move(options));
    // The window is made synchronously at the start of start(), before any frame.
    QCoro::Task<bool> started = runtime.start();
    if (!runtime.window())
        return 1;
    startupprobe::reportFirstFrame(runtime.window(), false);
    // The app loads the media module once the user leaves the home; here right after the first
    // frame, for how long that load takes on a machine that has just started the app.
    QObject::connect(runtime.window(), &QQuickWindow::frameSwapped, &app, [] { MediaModule::instance()->load(); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QObject::connect(MediaModule::instance(), &MediaModule::finished, &app, [] {
        std::printf("module-ready %lld ok %d\n", static_cast<long long>(startupprobe::monotonicNs()),
                    MediaModule::instance()->isReady() ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
