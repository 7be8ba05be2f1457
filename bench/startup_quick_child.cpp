// bench_startup's minimal side: a Qt Quick window with one rectangle, nothing else.
#include "startup_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { width: 1280; height: 800; visible: true; color: \"#0B0B0F\"\n"
                                      "  Rectangle { anchors.centerIn: parent; width: 40; height: 40; color: \"#E8B04B\" } }\n"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    startupprobe::reportFirstFrame(window);
    return QGuiApplication::exec();
}
