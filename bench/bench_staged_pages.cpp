// The first frames of the long pages, against the in-process dev server,
// signed in as the demo user, each page built anew in one view and one engine (as the shell's
// window holds them), its data already cached by a first visit:
//
// - "first frame": from creating the page to the first frame presented after it;
// - "content": from creating the page to the first frame that shows its content (the profile's
//   selected tab, the public profile's first tile, the first notification card).
//
// Each page is measured as it is now and, when BENCH_AT_ONCE=<folder> holds a QML file
// of the same name that builds the page all at once (the page before its staging, say from
// `git show <commit>:<path>`), as that file, the two alternated sample by sample. The first build
// of each page loads its types and is left out. Prints median [min..max] per figure.
//
//   QT_QPA_PLATFORM=offscreen BENCH_AT_ONCE=/tmp/at-once build/bench/bench_staged_pages [samples]
//   QT_QPA_PLATFORM=xcb QSG_RHI_BACKEND=opengl xvfb-run -a build/bench/bench_staged_pages   (OpenGL)

#include "bench_figure.h"
#include "bench_home_support.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

using namespace nivra::test;

namespace {

struct Page
{
    const char *type;
    QVariantMap properties;
    // Whether the page shows its content (in the frame just presented).
    std::function<bool(QQuickItem *)> contentShown;
};

struct Sample
{
    double firstFrame = -1;
    double content = -1;
};

bool shownItem(QQuickItem *root, const QString &name)
{
    QQuickItem *item = shownBelow(root, name);
    return item && item->height() > 0;
}

Sample measure(QQuickView &view, QQmlComponent &component, const Page &page)
{
    Sample s;
    QElapsedTimer t;
    t.start();
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(page.properties, view.rootContext()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return s;
    }
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(1280, 800));
    // Under OpenGL the frame is reported from the render thread, possibly after the page of
    // this sample is gone.
    QPointer<QQuickItem> alive(item);
    const auto conn = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&, alive] {
        if (!alive)
            return;
        if (s.firstFrame < 0)
            s.firstFrame = t.nsecsElapsed() / 1e6;
        if (s.content < 0 && page.contentShown(alive))
            s.content = t.nsecsElapsed() / 1e6;
    });
    view.update();
    waitUntil([&] { return s.content >= 0; }, 15000);
    QObject::disconnect(conn);
    delete item;
    settle(400);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    initUiTests();
    const int samples = argc > 1 ? std::max(2, atoi(argv[1])) : 8;

    SignedInApp signedIn;
    if (!signedIn.start()) {
        std::fprintf(stderr, "the app did not start: %s\n", qPrintable(signedIn.failure()));
        return 1;
    }
    // The app's own window would render frames of its own on the same cores.
    signedIn.window()->hide();
    const qint64 demo = signedIn.fx().demoUserId();

    const QList<Page> pages = {
        {"ProfileScreen", {}, [](QQuickItem *root) {
             return shownItem(root, QStringLiteral("profileActivities")) || shownItem(root, QStringLiteral("profileMediaGrid"))
                 || shownItem(root, QStringLiteral("profilePlaylists"));
         }},
        {"PublicProfileScreen", {{QStringLiteral("userId"), double(demo)}}, [](QQuickItem *root) {
             // A tile is drawn in its cell.
             QQuickItem *cell = shownBelow(root, QStringLiteral("publicProfileCell"));
             const QList<QQuickItem *> parts = cell ? cell->childItems() : QList<QQuickItem *>{};
             return std::any_of(parts.cbegin(), parts.cend(), [](QQuickItem *c) { return c->isVisible() && !c->childItems().isEmpty(); })
                 || shownItem(root, QStringLiteral("publicProfileEmptyTab"));
         }},
        {"NotificationsScreen", {}, [](QQuickItem *root) { return shownItem(root, QStringLiteral("notificationCard0")); }},
    };

    const QString atOnceDir = qEnvironmentVariable("BENCH_AT_ONCE");
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setColor(QColor(0xFF0A0A0AU));
    view.resize(1280, 800);
    view.show();
    std::printf("samples %d, load average %s\n", samples, qPrintable(loadAverage()));
    for (const Page &page : pages) {
        QQmlComponent staged(view.engine());
        staged.setData("import QtQuick\nimport Nivra\n" + QByteArray(page.type) + " {}\n",
                       QUrl(QStringLiteral("qrc:/bench/Staged%1.qml").arg(QLatin1String(page.type))));
        // The page built at once, from its own file.
        const QString atOnceFile = QDir(atOnceDir).filePath(QLatin1String(page.type) + QStringLiteral(".qml"));
        const bool compare = !atOnceDir.isEmpty() && QFile::exists(atOnceFile);
        QQmlComponent atOnce(view.engine());
        if (compare)
            atOnce.loadUrl(QUrl::fromLocalFile(atOnceFile));
        Figure stagedFirst, stagedContent, atOnceFirst, atOnceContent;
        // Alternated, sample by sample, so that a change of the machine's load weighs on both.
        for (int i = 0; i <= samples; ++i) {
            // The first build of each loads the page's types and fills its caches.
            const Sample a = measure(view, staged, page);
            if (i > 0) {
                stagedFirst.samples.append(a.firstFrame);
                stagedContent.samples.append(a.content);
            }
            if (!compare)
                continue;
            const Sample b = measure(view, atOnce, page);
            if (i > 0) {
                atOnceFirst.samples.append(b.firstFrame);
                atOnceContent.samples.append(b.content);
            }
        }
        std::printf("%s\n", page.type);
        std::printf("  as now   first frame %-26s content %s\n", qPrintable(stagedFirst.text("ms")), qPrintable(stagedContent.text("ms")));
        if (compare)
            std::printf("  at once  first frame %-26s content %s\n", qPrintable(atOnceFirst.text("ms")), qPrintable(atOnceContent.text("ms")));
    }
    std::printf("load average %s\n", qPrintable(loadAverage()));
    return 0;
}
