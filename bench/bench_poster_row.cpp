// What a frame costs while long rows of kit cards scroll: a row of 200 widening poster cards,
// a row of 200 lifting poster cards and a row of 200 playlist cards, each scrolled end to end
// in 12 px steps. Every step renders one whole frame (grabWindow: polish, sync, render and
// read back) and prints, per row, the median, 95th percentile and worst frame in wall time and
// in CPU time of the whole process (all render threads; steadier on a busy machine).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_poster_row [steps]      (software scene graph)
//   xvfb-run -a build/bench/bench_poster_row [steps]                    (OpenGL on the CPU)

#include "runtime/app_runtime.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace {

const char *kTitles[] = {"Interstellar", "شب‌های روشن", "Spirited Away", "A very long title that will not fit in the card",
                         "درباره الی", "Parasite"};

struct Stats
{
    double median = 0, p95 = 0, worst = 0;
};
struct Result
{
    Stats wall, cpu;
    int frames = 0;
};

Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))], ms.back()};
}

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

Result scroll(const QByteArray &delegate, int steps)
{
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    QQmlComponent c(view.engine());
    c.setData("import QtQuick\nimport Nivra\n"
              "ListView { orientation: ListView.Horizontal; layoutDirection: Qt.RightToLeft; spacing: 18\n"
              "  model: 200; boundsBehavior: Flickable.StopAtBounds\n"
              "  readonly property var titles: " +
                  [] {
                      QByteArray list = "[";
                      for (const char *t : kTitles)
                          list += QByteArray("\"") + t + "\",";
                      return list + "]";
                  }() +
                  "\n  delegate: " + delegate + "\n}\n",
              QUrl(QStringLiteral("qrc:/bench/Row.qml")));
    auto *row = qobject_cast<QQuickItem *>(c.create(view.rootContext()));
    if (!row) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return {};
    }
    view.setContent(QUrl(), &c, row);
    view.resize(1280, 330);
    row->setSize(QSizeF(1280, 330));
    view.show();
    view.grabWindow(); // first frame: fonts, caches

    std::vector<double> wall;
    std::vector<double> cpu;
    QElapsedTimer timer;
    const qreal start = row->property("contentX").toReal();
    for (int i = 1; i <= steps; ++i) {
        const double cpu0 = processCpuMs();
        timer.start();
        row->setProperty("contentX", start - 12.0 * i); // right to left: the row runs towards negative x
        QCoreApplication::processEvents();
        view.grabWindow();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(processCpuMs() - cpu0);
    }
    Result r;
    r.frames = int(wall.size());
    r.wall = stats(wall);
    r.cpu = stats(cpu);
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    AppRuntime::initToolkit();
    const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    {
        QQuickView probe;
        probe.show();
        probe.grabWindow();
        const auto api = probe.rendererInterface() ? probe.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
        std::printf("scene graph: %s, %d steps of 12 px per row\n",
                    api == QSGRendererInterface::Software ? "software" : (api == QSGRendererInterface::OpenGL ? "OpenGL" : "other"), steps);
    }
    const struct
    {
        const char *name;
        QByteArray delegate;
    } rows[] = {
        {"widening poster cards", "PosterCard { required property int index; cardWidth: 158; cardHeight: 237; expandOnHover: true\n"
                                  "  movie: ({ id: index + 1, title: titles[index % titles.length], poster_url: '', imdb_score: '7.9',"
                                  " genre: 'درام', year: '2019' }) }"},
        {"lifting poster cards", "PosterCard { required property int index; cardWidth: 158; cardHeight: 237; liftOnHover: true\n"
                                 "  movie: ({ id: index + 1, title: titles[index % titles.length], poster_url: '', imdb_score: '7.9',"
                                 " genre: 'درام', year: '2019' }) }"},
        {"playlist cards", "PlaylistCard { required property int index; width: 180; height: 180\n"
                           "  name: titles[index % titles.length]; titleCount: index; likeCount: 3 }"},
    };
    for (const auto &row : rows) {
        const Result r = scroll(row.delegate, steps);
        std::printf("%-24s frames %d  wall median %.2f p95 %.2f worst %.2f ms  cpu median %.2f p95 %.2f worst %.2f ms\n",
                    row.name, r.frames, r.wall.median, r.wall.p95, r.wall.worst, r.cpu.median, r.cpu.p95, r.cpu.worst);
    }
    return 0;
}
