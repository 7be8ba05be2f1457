/*
 * Settles two process-wide choices for video: the graphics API Qt Quick renders with, and the
 * hardware decoding value, which is probed once and cached.
 */
#include "media_layer.h"

#include "platform/hardware_video.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>

Q_LOGGING_CATEGORY(lcMedia, "nivra.player")

namespace {
std::atomic<int> g_hardwareDecodingProbes{0};
} // namespace

namespace MediaLayer {

void selectGraphicsApi()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    // Either variable counts with any non-empty value; one set to an empty string is treated as
    // unset, and OpenGL is still requested.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

QString hardwareDecoding()
{
    // Engines may start on the media module's loading thread as well as on the GUI thread.
    static const QString choice = [] {
        // Counted inside the static's initialiser, so three calls to hardwareDecoding() still
        // leave the count at 1; before the first call it is 0.
        ++g_hardwareDecodingProbes;
        const QString found = HardwareVideo::probeDecoding();
        qCInfo(lcMedia).noquote() << "media engine: hardware decoding" << found;
        return found;
    }();
    return choice;
}

int hardwareDecodingProbes()
{
    return g_hardwareDecodingProbes.load();
}

} // namespace MediaLayer
