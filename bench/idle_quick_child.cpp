// bench_app_idle's anchor: a Qt Quick window of the app's size with one line of Persian text in
// the app's fonts, nothing else, its frames counted the way the app counts its own
// (NIVRA_FRAME_STATS, see runtime/frame_stats.h).
#include "presentation/theme/app_theme.h"
#include "runtime/frame_stats.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    AppTheme::loadFonts();
    QQmlApplicationEngine engine;
    engine.loadData(QStringLiteral("import QtQuick\n"
                                   "Window { width: 1280; height: 800; visible: true; color: \"#0B0B0F\"\n"
                                   "  Text { anchors.centerIn: parent; color: \"white\"; font.family: \"%1\"; font.pixelSize: 22\n"
                                   "         text: \"فیلم‌ها و سریال‌های تازه\" } }\n")
                        .arg(AppTheme::persianFamily())
                        .toUtf8());
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    const std::unique_ptr<FrameStats> stats = FrameStats::fromEnvironment(window);
    return QGuiApplication::exec();
}
