#include "features/app_links/domain/single_instance.h"
#include "platform/app_link_registration.h"
#include "platform/process_memory.h"
#include "presentation/kit/render_profile.h"
#include "presentation/media/media_layer.h"
#include "runtime/app_runtime.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>

#include <clocale>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

int main(int argc, char *argv[])
{
    ProcessMemory::setUpAllocator();
    QGuiApplication app(argc, argv);
    // libmpv needs the C numeric locale; QGuiApplication has just set it from the environment.
    std::setlocale(LC_NUMERIC, "C");
    QGuiApplication::setApplicationName(QStringLiteral("Nivra"));
    QGuiApplication::setOrganizationName(QStringLiteral("Nivra"));

    AppRuntime::Options options;
    options.services.paths = AppPaths::standard();
    options.arguments = QGuiApplication::arguments();
    // A second start hands its link to the running app and ends here, before any window.
    const std::unique_ptr<SingleInstance> instance = AppRuntime::claimSingleInstance(options);
    if (!instance)
        return 0;
    options.appLinks = instance.get();
    options.appLinkRegistration = &AppLinkRegistration::createSystem;

    // The video item draws with OpenGL; the choice has to be made before the first window.
    MediaLayer::selectGraphicsApi();
    // Without a GPU the scene graph draws on this thread, its animations stepped by the clock.
    render_profile::selectRenderLoop();
    AppRuntime::initToolkit(AppRuntime::Fonts::AfterFirstFrame);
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
