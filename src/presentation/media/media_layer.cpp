#include "media_layer.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <clocale>
#include <mpv/client.h>

Q_LOGGING_CATEGORY(lcMedia, "nivra.player")

namespace MediaLayer {

bool initialize(QString *error)
{
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *probe = mpv_create();
    if (!probe) {
        if (error)
            *error = QStringLiteral("libmpv could not create a player");
        qCWarning(lcMedia) << "MediaLayer: libmpv could not create a player";
        return false;
    }
    mpv_destroy(probe);
    qCDebug(lcMedia) << "MediaLayer: libmpv client API" << clientApiVersion();
    return true;
}

void selectGraphicsApi()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

QString clientApiVersion()
{
    const unsigned long v = mpv_client_api_version();
    return QStringLiteral("%1.%2").arg(v >> 16).arg(v & 0xffff);
}

} // namespace MediaLayer
