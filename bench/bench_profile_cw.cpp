// What building the own profile's continue-watching rows costs on the UI thread: an answer of
// 100 series with 5 episodes each and 200 movies, 50 offline records and 100 hidden ids,
// against catalogue lists of 5,000 and of 500 titles. Prints the median of 10 runs (goal: well
// under one frame, 16 ms).
//
//   build/bench/bench_profile_cw [runs]

#include "data/stores/local_watch_stores.h"
#include "features/profile/domain/own_profile_cw.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "bench_figure.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Ids run without gaps from `offset`, so two lists share titles exactly where their ranges
// overlap. The titles and URLs derive from the id alone, so a shared id gives the same title in
// both lists.
QList<Movie> catalogueList(int count, int offset)
{
    QList<Movie> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Movie m;
        m.id = offset + i;
        m.title = QStringLiteral("عنوان %1").arg(m.id);
        m.posterUrl = QStringLiteral("https://media.example/p/%1.jpg").arg(m.id);
        m.backdropUrl = QStringLiteral("https://media.example/b/%1.jpg").arg(m.id);
        out.append(m);
    }
    return out;
}

QList<QJsonObject> answer()
{
    QList<QJsonObject> rows;
    // Series ids step by 7 from 4000 to 4693, inside the ranges used for the series and updated
    // lists in main.
    for (int s = 0; s < 100; ++s) {
        QJsonArray episodes;
        for (int e = 0; e < 5; ++e) {
            // Ten ids are set aside per series, so five episodes never collide with the next
            // one's. Episode e = 2 stands at 420 of 2700 s, which gives the progress text "15.6".
            // `s % 28` keeps the day between 01 and 28, and the minute makes later episodes the
            // more recent ones.
            episodes.append(QJsonObject{{"episode_id", 100000 + s * 10 + e}, {"season_number", 1}, {"episode_number", e + 1},
                                        {"position", QString::number(300 + e * 60)}, {"duration", 2700},
                                        {"progress", QString::number((300 + e * 60) * 100.0 / 2700, 'f', 1)},
                                        {"last_watched_at", QStringLiteral("2026-03-%1 10:%2:00").arg(1 + s % 28, 2, 10, QLatin1Char('0')).arg(e, 2, 10, QLatin1Char('0'))}});
        }
        rows.append(QJsonObject{{"id", 4000 + s * 7}, {"title", QStringLiteral("سریال %1").arg(s)}, {"is_series", 1},
                                {"poster_url", "/p.jpg"}, {"episodes", episodes}, {"last_watched_at", "2026-03-01 10:00:00"}});
    }
    for (int m = 0; m < 200; ++m) {
        // Movie ids are sent as text while series ids are numbers, so the build has to read both
        // forms. They step by 13 from 10 to 2597; main derives its local positions and hidden ids
        // from the same formula.
        rows.append(QJsonObject{{"id", QString::number(10 + m * 13)}, {"title", QStringLiteral("فیلم %1").arg(m)}, {"is_series", 0},
                                {"position", 600 + m}, {"duration_seconds", 5400}, {"progress", "11.1"}, {"backdrop_url", ""},
                                {"last_watched_at", QStringLiteral("2026-02-%1 08:00:00").arg(1 + m % 28, 2, 10, QLatin1Char('0'))}});
    }
    return rows;
}

QList<OfflineWatchRecord> offlineRecords()
{
    QList<OfflineWatchRecord> out;
    for (int i = 0; i < 50; ++i) {
        OfflineWatchRecord r;
        r.kind = i % 2 ? QStringLiteral("ep") : QStringLiteral("movie");
        // These ids lie above every movie and episode id in the answer, so no record repeats a
        // server row's own id. The series ids do meet the answer's at every seventh i (4000, 4007,
        // ...).
        r.contentId = 200000 + i;
        r.seriesId = 4000 + i;
        r.pos = 120 + i;
        r.dur = 3000;
        r.at = QStringLiteral("2026-03-05T10:00:00.000Z");
        r.path = QStringLiteral("/downloads/%1.mp4").arg(i);
        out.append(r);
    }
    return out;
}

// A short fingerprint of the rows, so that a faster build that changes what it gives shows.
QString digestOf(const QList<QJsonObject> &rows)
{
    // Rows are hashed in order, so a changed order changes the digest as well. QJsonObject keeps
    // its keys sorted, so the order in which fields were inserted does not.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QJsonObject &row : rows)
        hash.addData(QJsonDocument(row).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(hash.result().toHex().left(12));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one sample and
    // one digest.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    // Declared before the two stores that receive its address, so it is destroyed after them.
    Preferences prefs;
    LocalPositionStore positions(&prefs, Clock::system());
    LocalWatchTracker tracker(&prefs, Clock::system());
    positions.init(7);
    tracker.init(7);
    // Every fourth movie of the answer also gets a local position, 900 s against the server's 600
    // to 796 s.
    for (int m = 0; m < 200; m += 4)
        positions.record(7, 10 + m * 13, std::nullopt, 900, 5400);
    const cw_items::Local local{7, &positions, &tracker};

    const QList<QJsonObject> server = answer();
    const QList<OfflineWatchRecord> offline = offlineRecords();
    QStringList hidden;
    // A step of 26 is twice the movies' 13, so this hides every second movie: 10, 36, 62 and so
    // on.
    for (int i = 0; i < 100; ++i)
        hidden.append(QString::number(10 + i * 26));

    for (const int size : {5000, 500}) {
        // The first list holds most of the catalogue; the series lists repeat some of it.
        const QList<Movie> all = catalogueList(size, 1);
        // With 5,000 titles this covers 4000 to 4999, all within the first list; with 500 it
        // covers 4000 to 4099, which the first list lacks.
        const QList<Movie> series = catalogueList(size / 5, 4000);
        const QList<Movie> best = catalogueList(size / 10, 1);
        const QList<Movie> updated = catalogueList(size / 10, 4500);
        // The catalogue takes the lists by address, so they must outlive each build below.
        const OwnProfileCw::Catalogue catalogue{&all, &series, &best, &updated};
        Figure ms;
        qsizetype rows = 0;
        QString digest;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QList<QJsonObject> built = OwnProfileCw::buildRows(server, catalogue, local, offline, hidden);
            ms.samples.append(t.nsecsElapsed() / 1e6);
            rows = built.size();
            // Hashed after the sample is taken, so the digest adds nothing to the timing.
            if (i == 0)
                digest = digestOf(built);
        }
        // The share of the flattening alone (server rows, local positions, first list).
        Figure flat;
        // Built once outside the timed loop, so the flattening figure leaves out the cost of
        // indexing.
        const cw_items::CatalogueIndex first({&all});
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QList<QJsonObject> built = cw_items::flattenServerRows(server, first, local, OwnProfileCw::rules());
            flat.samples.append(t.nsecsElapsed() / 1e6);
        }
        std::printf("profile cw rows, %d catalogue titles: %s (%lld rows, digest %s, %d runs); flattening alone %s\n", size,
                    qPrintable(ms.text("ms", 2)), static_cast<long long>(rows), qPrintable(digest), runs, qPrintable(flat.text("ms", 2)));
    }
    return 0;
}
