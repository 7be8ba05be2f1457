// The episode order of the player: seasons in the answer's order with their episodes sorted,
// the lenient numbers of the server, the neighbours of an episode, and the downloaded
// episodes of a series offline.
#include "features/player/domain/episode_order.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace nivra::test;

namespace {

// Writes each entry as season, episode and id, so one string comparison checks count, order and
// numbers together: season 2, episode 1, id 21 becomes s2e1#21.
QString order(const QList<EpisodeEntry> &list)
{
    QStringList out;
    for (const EpisodeEntry &e : list)
        out << QStringLiteral("s%1e%2#%3").arg(e.seasonNumber).arg(e.episodeNumber).arg(e.episodeId);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs each private slot as a test; neighbours_data runs before neighbours and feeds it
// one row at a time.
class TestEpisodeOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromSeasons()
    {
        // The input mixes both key spellings, numbers given as strings, a fractional number,
        // missing numbers and an id that is no number.
        const QJsonObject answer = jsonObject(R"({"seasons":[
            {"season_number":2,"episodes":[{"id":23,"episode_number":3,"title":"c"},{"id":21,"episode_number":1},{"id":22,"episode_number":"2"}]},
            {"season":"1","episodes":[{"id":"14","number":4},{"id":10},{"id":12,"number":2.9}]},
            {"episodes":[{"id":"x","episode_number":1}]}
        ]})");
        const QList<EpisodeEntry> list = EpisodeOrder::fromSeasons(answer);
        // Season 2 stays ahead of season 1 because only episodes are sorted. A missing number
        // counts as 0, so id 10 leads its season; 2.9 is cut to 2, and the id "x" becomes 0.
        QCOMPARE(order(list), QStringLiteral("s2e1#21 s2e2#22 s2e3#23 s1e0#10 s1e2#12 s1e4#14 s0e1#0"));
        // Id 23 came first in the answer and is third after sorting, so its title must move with
        // it.
        QCOMPARE(list[2].title, QStringLiteral("c"));
        QCOMPARE(list[0].title, QString());
        QVERIFY(EpisodeOrder::fromSeasons(QJsonObject{}).isEmpty());
    }

    void neighbours_data()
    {
        // The expected previous and next are indexes into the list, not episode ids; -1 means
        // there is none.
        QTest::addColumn<int>("episode");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("first: no previous") << 21 << -1 << 1;
        QTest::newRow("last of a season: next season follows") << 23 << 0 << 2;
        QTest::newRow("last of the list: no next") << 12 << 2 << -1;
        QTest::newRow("not listed: neither") << 99 << -1 << -1;
    }
    void neighbours()
    {
        QFETCH(int, episode);
        QFETCH(int, previous);
        QFETCH(int, next);
        // The neighbours follow list positions, not season numbers: id 23 at index 1 is followed
        // by index 2, which belongs to season 1.
        const QList<EpisodeEntry> list{{2, 1, 21, {}, {}, {}, false}, {2, 2, 23, {}, {}, {}, false}, {1, 1, 11, {}, {}, {}, false},
                                       {1, 2, 12, {}, {}, {}, false}};
        const auto n = EpisodeOrder::neighbours(list, episode);
        QCOMPARE(n.previous, previous);
        QCOMPARE(n.next, next);
        // Without a current episode there is no next one, although the list is not empty.
        QCOMPARE(EpisodeOrder::neighbours(list, std::nullopt).next, -1);
    }

    void fromDownloads()
    {
        // The row has no season or episode field, so those numbers can only come from the title.
        // The path contains the id, which lets a later check tell the rows apart.
        auto row = [](qint64 id, const QString &title, const QString &status, qint64 series) {
            return QVariantMap{{QStringLiteral("movie_id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("status"), status},
                               {QStringLiteral("file_path"), QStringLiteral("/d/nivra_%1_720p.mp4").arg(id)},
                               {QStringLiteral("quality"), QStringLiteral("720p")}, {QStringLiteral("series_id"), series},
                               {QStringLiteral("kind"), QStringLiteral("episode")}};
        };
        const QVariantList rows{row(102, QStringLiteral("پادشاهی فصل 1 قسمت 2"), QStringLiteral("completed"), 4),
                                row(101, QStringLiteral("پادشاهی فصل 1 قسمت 1"), QStringLiteral("completed"), 4),
                                row(103, QStringLiteral("پادشاهی فصل 1 قسمت 3"), QStringLiteral("downloading"), 4),
                                row(201, QStringLiteral("پادشاهی فصل 2 قسمت 1"), QStringLiteral("completed"), 4),
                                row(900, QStringLiteral("دیگری فصل 1 قسمت 1"), QStringLiteral("completed"), 7)};
        const QList<EpisodeEntry> list = EpisodeOrder::fromDownloads(rows, 4, QStringLiteral("پادشاهی"));
        // 103 is still downloading and 900 belongs to series 7, so both are left out. 102 precedes
        // 101 in the rows, which shows that the result is sorted.
        QCOMPARE(order(list), QStringLiteral("s1e1#101 s1e2#102 s2e1#201"));
        QVERIFY(list[0].offline);
        QCOMPARE(list[1].filePath, QStringLiteral("/d/nivra_102_720p.mp4"));
        const QVariantMap m = list[1].toMap();
        QCOMPARE(m.value(QStringLiteral("file_path")).toString(), QStringLiteral("/d/nivra_102_720p.mp4"));
        QCOMPARE(m.value(QStringLiteral("quality")).toString(), QStringLiteral("720p"));
        // The row's movie_id comes back as episode_id.
        QCOMPARE(m.value(QStringLiteral("episode_id")).toLongLong(), 102);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEpisodeOrder)
#include "test_episode_order.moc"
