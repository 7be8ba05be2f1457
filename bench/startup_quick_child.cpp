// bench_startup's minimal side: a Qt Quick window that shows one line of Persian in the app's own
// Persian face (read from the source tree's font file), so that both sides pay for shaping and
// the glyph cache of their first frame. That first frame is also its first frame with content.
#include "startup_probe.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int font = QFontDatabase::addApplicationFont(QStringLiteral(NIVRA_BENCH_PERSIAN_FONT));
    const QStringList families = font >= 0 ? QFontDatabase::applicationFontFamilies(font) : QStringList{};
    if (families.isEmpty())
        return 2;
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("persianFamily"), families.constFirst());
    engine.loadData(QStringLiteral("import QtQuick\n"
                                   "Window { width: 1280; height: 800; visible: true; color: \"#0B0B0F\"\n"
                                   "  Text { objectName: \"line\"; anchors.centerIn: parent; text: \"فیلم‌ها و سریال‌های تازه\";\n"
                                   "         font.family: persianFamily; font.pixelSize: 22; color: \"#F2F2F5\" } }\n")
                        .toUtf8());
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    // Its content is the line of text, in its first frame already.
    startupprobe::reportFirstContent(
        window,
        [window] {
            const auto *line = window->findChild<QQuickItem *>(QStringLiteral("line"));
            return line && line->isVisible() && line->opacity() > 0;
        },
        [] { QCoreApplication::exit(0); });
    // Connected after the content watch: reading the libraries takes a few milliseconds that
    // the content frame's time must not include when both are the same frame.
    startupprobe::reportFirstFrame(window, false);
    return QGuiApplication::exec();
}
