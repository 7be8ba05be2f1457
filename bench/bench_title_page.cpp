// What opening a title page costs against the dev server (its own process, over loopback):
// from the push (the screen's creation with the route's settings) to its first rendered frame,
// and to the first frame after the full details arrived. Two ways in, alternated round by
// round so both see the same machine: with the record a home row holds (the header is drawn in
// the first frame) and with an id only (the skeleton until the details come). The first round
// of each is cold (QML compiled, fonts and pictures loaded) and printed apart; the warm rounds
// give median, min and max.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_title_page [rounds]

#include "runtime/app_runtime.h"
#include "bench_devserver.h"
#include "bench_title_support.h"
#include "data/api/api_service.h"
#include "features/title/domain/links_cache.h"
#include "features/title/presentation/title_environment.h"
#include "features/title/presentation/title_page_state.h"
#include "foundation/preferences.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>

#include <QCoroTask>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(NivraPlugin)

namespace {

struct Sample
{
    double firstFrameMs = 0;
    double detailsMs = 0;
    QString firstTitle;
};

Sample openOnce(QQuickView &view, const QVariantMap &settings)
{
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/Nivra/MovieDetailsPage.qml")));
    QElapsedTimer t;
    t.start();
    // The push: the route's screen built with its settings, as the sliding overlay builds it.
    auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(settings));
    if (!page) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    page->setParentItem(view.contentItem());
    page->setSize(QSizeF(view.size()));
    auto *state = page->property("pageState").value<TitlePageState *>();
    bool detailsDone = false;
    QObject::connect(state, &TitlePageState::detailsFinished, page, [&detailsDone] { detailsDone = true; });

    Sample s;
    (void)view.grabWindow(); // one whole frame: polish, sync, render
    s.firstFrameMs = double(t.nsecsElapsed()) / 1e6;
    s.firstTitle = state->title();
    while (!detailsDone)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    (void)view.grabWindow();
    s.detailsMs = double(t.nsecsElapsed()) / 1e6;
    delete page;
    QCoreApplication::processEvents();
    return s;
}

void print(const char *label, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("  %-34s median %7.1f ms   min %7.1f   max %7.1f   (n=%zu)\n", label, v[v.size() / 2], v.front(), v.back(), v.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    AppRuntime::initToolkit();
    const int rounds = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 8;

    QProcess server;
    const QString origin = startBenchDevServer(server);
    if (origin.isEmpty())
        return 1;

    BenchTitleEnvironment title(origin);
    ApiService &api = title.api;

    // The record a home row holds (the newest title of the catalogue).
    const Movie row = QCoro::waitFor(api.getMoviesPaginated(QStringLiteral("all"), 60, 1)).movies.value(0);
    const qint64 id = row.id;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.resize(1280, 800);
    view.setColor(QColor(0xFF0A0A0AU));
    view.show();

    std::vector<double> recordFirst, recordDetails, idFirst, idDetails;
    Sample coldRecord, coldId;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which way goes first, so neither always follows the other.
        const bool recordFirstInRound = r % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool withRecord = (k == 0) == recordFirstInRound;
            const QVariantMap settings = withRecord ? QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(row)}}
                                                    : QVariantMap{{QStringLiteral("movieId"), id}};
            const Sample s = openOnce(view, settings);
            if (r == 0) {
                (withRecord ? coldRecord : coldId) = s;
                continue;
            }
            (withRecord ? recordFirst : idFirst).push_back(s.firstFrameMs);
            (withRecord ? recordDetails : idDetails).push_back(s.detailsMs);
            if (withRecord && s.firstTitle != row.title) {
                std::fprintf(stderr, "the first frame did not show the row's title\n");
                return 1;
            }
        }
    }

    std::printf("title page \"/movie\" (title %lld, %s, %s scene graph, 1280x800)\n", qlonglong(id), qPrintable(origin),
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "hardware");
    std::printf("cold (first open of each way):\n");
    std::printf("  with record: push -> first frame %7.1f ms, push -> details filled %7.1f ms\n", coldRecord.firstFrameMs, coldRecord.detailsMs);
    std::printf("  with id:     push -> first frame %7.1f ms, push -> details filled %7.1f ms\n", coldId.firstFrameMs, coldId.detailsMs);
    std::printf("warm:\n");
    print("with record: push -> first frame", recordFirst);
    print("with record: push -> details filled", recordDetails);
    print("with id:     push -> first frame", idFirst);
    print("with id:     push -> details filled", idDetails);

    server.terminate();
    server.waitForFinished();
    return 0;
}
