// What the explore playlists screen costs on the UI thread with 5,000 playlists: the sort of a
// fresh answer once, and the name filter that runs on every keystroke (no delay) over the sorted
// list, for a fixed list of queries typed letter by letter. Prints the median and the 95th
// percentile of each (goal: the 95th percentile under 8 ms).
//
//   build/bench/bench_playlists [runs]

#include "features/playlists/domain/playlist_rules.h"
#include "dev_seed.h"
#include "bench_figure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>

namespace {

double percentile(QList<double> samples, double p)
{
    if (samples.isEmpty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const qsizetype at = std::min<qsizetype>(samples.size() - 1, qsizetype(p * double(samples.size() - 1) + 0.5));
    return samples.at(at);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;

    QList<QJsonObject> answer;
    for (const QJsonValue &v : devserver::DevSeed::generatedPlaylists(5000))
        answer.append(v.toObject());

    Figure sort;
    Figure prepare;
    QList<QJsonObject> sorted;
    QList<SmartSearch::PreparedText> names;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        sorted = PlaylistRules::sortedForExplore(answer);
        sort.samples.append(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        names = PlaylistRules::preparedNames(sorted);
        prepare.samples.append(double(t.nsecsElapsed()) / 1e6);
    }

    // Each query is typed one letter at a time; every prefix is one filter.
    const QStringList queries = {QStringLiteral("بهترین فیلم"), QStringLiteral("انیمه"), QStringLiteral("شب زمستان"),
                                 QStringLiteral("Hidden gems"), QStringLiteral("noir 12"), QStringLiteral("کمدی خانواده"),
                                 QStringLiteral("علمی"), QStringLiteral("xyz"), QStringLiteral("   ")};
    // The screen's path (names prepared once per list) and, alternated with it keystroke by
    // keystroke, the path that folds every name again; both must keep the same cards.
    Figure filter;
    Figure unprepared;
    qsizetype shown = 0;
    for (int r = 0; r < runs; ++r) {
        for (const QString &q : queries) {
            for (qsizetype n = 1; n <= q.size(); ++n) {
                const bool preparedFirst = (r + n) % 2 == 0;
                QList<QJsonObject> kept;
                QList<QJsonObject> again;
                for (int side = 0; side < 2; ++side) {
                    QElapsedTimer t;
                    t.start();
                    if ((side == 0) == preparedFirst) {
                        kept = PlaylistRules::filteredByName(sorted, names, q.left(n));
                        filter.samples.append(double(t.nsecsElapsed()) / 1e6);
                    } else {
                        again = PlaylistRules::filteredByName(sorted, q.left(n));
                        unprepared.samples.append(double(t.nsecsElapsed()) / 1e6);
                    }
                }
                if (kept != again) {
                    std::fprintf(stderr, "bench_playlists: the two filters disagree on \"%s\"\n", qPrintable(q.left(n)));
                    return 1;
                }
                shown += kept.size();
            }
        }
    }

    std::printf("playlists: %lld, runs: %d\n", static_cast<long long>(answer.size()), runs);
    std::printf("sort once:      %s, p95 %.2f ms\n", qPrintable(sort.text("ms", 2)), percentile(sort.samples, 0.95));
    std::printf("names prepared: %s, p95 %.2f ms (once per list)\n", qPrintable(prepare.text("ms", 2)), percentile(prepare.samples, 0.95));
    std::printf("filter per key: %s, p95 %.2f ms over %lld keystrokes\n", qPrintable(filter.text("ms", 2)),
                percentile(filter.samples, 0.95), static_cast<long long>(filter.samples.size()));
    std::printf("  (every name folded again: %s, p95 %.2f ms)\n", qPrintable(unprepared.text("ms", 2)),
                percentile(unprepared.samples, 0.95));
    std::printf("(cards shown in all: %lld)\n", static_cast<long long>(shown));
    return 0;
}
