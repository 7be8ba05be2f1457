// bench_startup's app side: the start-up of src/app/main.cpp, step for step, with the first
// frame reported, the first frame with content (the splash or the home), and the moment the
// media module, asked for right after that frame, is ready (from then on a player opens
// without waiting for it). The parent points NIVRA_DATA_DIR at a folder of its own.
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
    // The first frame that shows something of the app's own: the splash once its fade-in has
    // begun (its first frame draws the bare background), or the home if it came first.
    QQuickWindow *window = runtime.window();
    startupprobe::reportFirstContent(
        window,
        [window] {
            // The window's QML children are its own, not its content item's.
            if (const auto *home = window->findChild<QQuickItem *>(QStringLiteral("homePage")); home && home->isVisible())
                return true;
            const auto *splash = window->findChild<QQuickItem *>(QStringLiteral("splashPage"));
            return splash && splash->isVisible() && splash->property("fade").toReal() > 0;
        },
        [] {
            // The app loads the media module once the user leaves the home; here right after
            // the first frame with content (asked for at the first frame, its load on this
            // thread held the splash's next frame back), for how long that load takes on a
            // machine that has just started the app.
            MediaModule::instance()->load();
        });
    // Connected after the content watch: reading the libraries takes a few milliseconds that
    // the content frame's time must not include when both are the same frame.
    startupprobe::reportFirstFrame(runtime.window(), false);
    QObject::connect(MediaModule::instance(), &MediaModule::finished, &app, [] {
        std::printf("module-ready %lld ok %d\n", static_cast<long long>(startupprobe::monotonicNs()),
                    MediaModule::instance()->isReady() ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
