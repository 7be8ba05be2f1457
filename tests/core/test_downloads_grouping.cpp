// The downloads screen's GUI-free rules: episode titles, sizes and times, tabs, search and
// series grouping, the toolbar, the artwork ids and the reload scheduling on a fake clock.
#include "features/downloads/domain/download_artwork.h"
#include "features/downloads/domain/download_format.h"
#include "features/downloads/domain/download_groups.h"
#include "features/downloads/domain/downloads_reload_scheduler.h"
#include "features/downloads/domain/episode_title.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The named fields are written after extra was filled, so they win over equal keys in it. A
// seriesId of 0 stands for a row that belongs to no known series.
QVariantMap row(const QString &kind, qint64 id, const QString &title, const QString &status = QStringLiteral("completed"),
                qint64 seriesId = 0, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("kind"), kind);
    extra.insert(QStringLiteral("movie_id"), id);
    extra.insert(QStringLiteral("title"), title);
    extra.insert(QStringLiteral("status"), status);
    extra.insert(QStringLiteral("series_id"), seriesId);
    return extra;
}

// A row of kind title with series id 0. Tests add fields such as file_size through extra.
QVariantMap title(qint64 id, const QString &name, const QString &status = QStringLiteral("completed"), QVariantMap extra = {})
{
    return row(QStringLiteral("title"), id, name, status, 0, std::move(extra));
}

// The episode's own id goes into movie_id, the same column a title uses, and the series is named
// separately. Several tests below depend on these two not being mixed up.
QVariantMap episode(qint64 id, const QString &name, qint64 seriesId, const QString &status = QStringLiteral("completed"))
{
    return row(QStringLiteral("episode"), id, name, status, seriesId);
}

// Joins name, season and episode with ASCII digits into the form parseEpisodeTitle() takes apart,
// so rows built with it are grouped by their title text.
QString ep(const QString &series, int season, int episode)
{
    return series + QStringLiteral(" فصل ") + QString::number(season) + QStringLiteral(" قسمت ") + QString::number(episode);
}

// Keeps the order of the groups, so comparing the keys checks their order as well as their
// content.
QStringList keysOf(const QList<DownloadGroup> &groups)
{
    QStringList keys;
    for (const DownloadGroup &g : groups)
        keys << g.key;
    return keys;
}

QStringList titlesOf(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("title")).toString();
    return out;
}

} // namespace

using Rows = QList<QVariantMap>;

// The tests call the rules directly on hand-made rows, with no database or window. The artwork
// store is the one state they share, and init() empties it between them.
class TestDownloadsGrouping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init() before each test function and each data row. Without it, artwork stored
    // under ids 5, 9 or 42 by one test would still be found by the next and change its result.
    void init() { DownloadArtwork::clearForTests(); }

    void parseEpisodeTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("episode");
        QTest::newRow("ascii digits") << "بریکینگ بد فصل 2 قسمت 10" << true << "بریکینگ بد" << 2 << 10;
        QTest::newRow("persian digits") << "بریکینگ بد فصل ۲ قسمت ۱۰" << true << "بریکینگ بد" << 2 << 10;
        QTest::newRow("arabic-indic digits") << "بریکینگ بد فصل ٢ قسمت ١٠" << true << "بریکینگ بد" << 2 << 10;
        QTest::newRow("text after the episode") << "Dark فصل 1 قسمت 3 - پایان" << true << "Dark" << 1 << 3;
        QTest::newRow("series name trimmed") << "  Dark   فصل 1 قسمت 3" << true << "Dark" << 1 << 3;
        // Something has to stand before the season word, or the text isn't an episode title. The
        // next row shows that one space is enough: trimming comes after the match and leaves an
        // empty series name.
        QTest::newRow("starts with the season word") << "فصل 1 قسمت 3" << false << "" << 0 << 0;
        QTest::newRow("white space then the season word") << " فصل 1 قسمت 3" << true << "" << 1 << 3;
        // No-break spaces have to separate the words just as plain ones do.
        QTest::newRow("no-break spaces") << QStringLiteral("Dark\u00A0فصل\u00A01\u00A0قسمت\u00A03") << true << "Dark" << 1 << 3;
        QTest::newRow("a movie") << "پدرخوانده" << false << "" << 0 << 0;
        QTest::newRow("words without numbers") << "Dark فصل قسمت" << false << "" << 0 << 0;
    }
    void parseEpisodeTitle()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        const auto p = DownloadsEpisodes::parseEpisodeTitle(text);
        QCOMPARE(p.has_value(), parses);
        // One reader for the screen and the stores.
        QCOMPARE(DownloadedMedia::parseDownloadEpisodeTitle(text).has_value(), parses);
        // Without a result there is nothing to dereference, and the series and number columns of
        // such rows are only fillers.
        if (!p)
            return;
        QTEST(p->seriesTitle, "series");
        QTEST(p->seasonNumber, "season");
        QTEST(p->episodeNumber, "episode");
    }

    void formatBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // The unit is chosen before rounding: 1048575 is one byte short of a MB, so it stays in
        // KB, where 1023.999 rounds to 1024.0.
        QTest::newRow("1,048,575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1,048,576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.0 GB";
    }
    void formatBytes()
    {
        QFETCH(qint64, bytes);
        QTEST(DownloadFormat::formatBytes(bytes), "text");
    }

    // Up to an hour the text has minutes and seconds, and a zero second part is left out: 60 gives
    // one minute, 125 gives 2 minutes and 5 seconds. From 3600 on it has hours and minutes. The
    // minutes stay even when they are zero, and the seconds are dropped: 3725 is 1 hour, 2 minutes
    // and 5 seconds, shown without the 5.
    void formatEta_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59") << qint64(59) << "۵۹ ثانیه";
        QTest::newRow("60") << qint64(60) << "۱ دقیقه";
        QTest::newRow("125") << qint64(125) << "۲ دقیقه و ۵ ثانیه";
        QTest::newRow("3599") << qint64(3599) << "۵۹ دقیقه و ۵۹ ثانیه";
        QTest::newRow("3600") << qint64(3600) << "۱ ساعت و ۰ دقیقه";
        QTest::newRow("3725") << qint64(3725) << "۱ ساعت و ۲ دقیقه";
        // No time left gives an empty text, not a zero with a unit.
        QTest::newRow("zero") << qint64(0) << "";
    }
    void formatEta()
    {
        QFETCH(qint64, seconds);
        QTEST(DownloadFormat::formatEta(seconds), "text");
    }

    void rowTexts()
    {
        // 1536 / 1024 is 1.5. This variant writes the number in Persian digits and keeps the Latin
        // unit.
        QCOMPARE(DownloadFormat::formatBytesFa(1536), QStringLiteral("۱.۵ KB"));
        // With a size: "done از size"; without: the downloaded bytes, or nothing at all.
        QVariantMap r{{"file_size", 2048}, {"downloaded_bytes", 1024}};
        QCOMPARE(DownloadFormat::sizeText(r), QStringLiteral("۱.۰ KB از ۲.۰ KB"));
        r.insert("file_size", 0);
        QCOMPARE(DownloadFormat::sizeText(r), QStringLiteral("۱.۰ KB"));
        r.insert("downloaded_bytes", 0);
        QCOMPARE(DownloadFormat::sizeText(r), QString());
        // A completed tile shows its size alone.
        const QVariantMap done{{"status", "completed"}, {"file_size", 1048576}, {"downloaded_bytes", 1048576}};
        QCOMPARE(DownloadFormat::tileSizeText(done), QStringLiteral("۱.۰ MB"));
        // The error is cut at 50 characters; an empty one leaves the plain line.
        QCOMPARE(DownloadFormat::errorLine({{"error", QString(80, u'x')}}), QStringLiteral("خطا در دانلود: ") + QString(50, u'x'));
        QCOMPARE(DownloadFormat::errorLine({}), QStringLiteral("خطا در دانلود"));
        // A server that sends more than it announced never shows more than a full bar.
        QCOMPARE(DownloadFormat::percentText(1.2), QStringLiteral("٪۱۰۰"));
        QCOMPARE(DownloadFormat::clampProgress(1.2), 1.0);
        QCOMPARE(DownloadFormat::clampProgress(-0.5), 0.0);
        // NaN compares false with everything, so a clamp made of plain comparisons could let it
        // through. It has to come out as no progress.
        QCOMPARE(DownloadFormat::clampProgress(qQNaN()), 0.0);
        // 45.6 percent is rounded to 46, not cut to 45.
        QCOMPARE(DownloadFormat::percentText(0.456), QStringLiteral("٪۴۶"));
    }

    void groupSummary_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("summary");
        // The queued text appears here because nothing but pending rows is in the group.
        QTest::newRow("only pending") << QStringList{"pending", "pending"} << "در صف";
        QTest::newRow("completed") << QStringList{"completed", "completed"} << "۲ کامل";
        // The parts come in a fixed order, downloading, paused, failed, completed, whatever the
        // order of the rows. States that no row has are left out.
        QTest::newRow("mix in order") << QStringList{"completed", "failed", "downloading", "paused", "paused"}
                                      << "۱ در حال دانلود · ۲ متوقف · ۱ ناموفق · ۱ کامل";
    }
    void groupSummary()
    {
        QFETCH(QStringList, statuses);
        DownloadGroup g;
        g.isSeries = true;
        for (int i = 0; i < statuses.size(); ++i)
            g.rows << episode(i + 1, ep("Dark", 1, i + 1), 9, statuses.at(i));
        QTEST(DownloadGrouping::groupSummary(g), "summary");
    }

    void avgProgressIsClamped()
    {
        DownloadGroup g;
        // Each row is clamped before the average is taken: 1.5 counts as 1, the row without
        // progress as 0, so (1 + 0.5 + 0) / 3 is 0.5. Clamping only the result would give about
        // 0.67.
        g.rows << QVariantMap{{"progress", 1.5}} << QVariantMap{{"progress", 0.5}} << QVariantMap{};
        QCOMPARE(g.avgProgress(), 0.5);
        // An empty group must give 0 and not divide by its row count.
        QCOMPARE(DownloadGroup().avgProgress(), 0.0);
    }

    // The keys show how a group was formed: "series|" with the folded name, "series|id:" when the
    // name alone is not enough, and "movie|" for a row that stands by itself. The sizes are the
    // row counts of the groups in the same order.
    void grouping_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("sizes");
        // For the key, names are lower-cased, runs of spaces become one and the zero-width
        // non-joiner is removed, so both spellings of each series meet in one group.
        QTest::newRow("case, ZWNJ and spacing meet")
            << Rows{episode(1, ep("Dark Night", 1, 1), 0), episode(2, ep("dark  night", 1, 2), 0),
                    episode(3, ep(QStringLiteral("خانه\u200Cی کاغذی"), 1, 1), 0), episode(4, ep("خانهی  کاغذی", 1, 2), 0)}
            << QStringList{"series|dark night", "series|خانهی کاغذی"} << QList<int>{2, 2};
        // Only one series id is known for this name, so the episode without an id can join it and
        // the plain name is enough as key.
        QTest::newRow("an episode without series id joins its name")
            << Rows{episode(1, ep("Dark", 1, 1), 9), episode(2, ep("Dark", 1, 2), 0)} << QStringList{"series|dark"}
            << QList<int>{2};
        // Ids 9 and 7 share the name Dark, so the name can't be the key and each id gets its own
        // group. The episode without an id goes to the first of them, which makes the sizes 2 and
        // 1.
        QTest::newRow("two series of one name")
            << Rows{episode(1, ep("Dark", 1, 1), 9), episode(2, ep("Dark", 1, 1), 7), episode(3, ep("Dark", 1, 2), 0)}
            << QStringList{"series|id:9", "series|id:7"} << QList<int>{2, 1};
        // The title text decides, not the series id: without a season and episode in it the row
        // stands alone.
        QTest::newRow("a series id on a title that does not parse")
            << Rows{row("title", 5, "Dark", "completed", 9)} << QStringList{"movie|5"} << QList<int>{1};
        // A lone episode carries its kind in the key. With the id alone, the film 42 and the
        // unparsed episode 42 would both be "movie|42".
        QTest::newRow("a movie and an episode with the same id stay apart")
            << Rows{title(42, "پدرخوانده"), episode(42, ep("Dark", 1, 1), 9), row("episode", 42, "Episode 42", "completed", 9)}
            << QStringList{"movie|42", "series|dark", "movie|episode:42"} << QList<int>{1, 1, 1};
        // A group stands where its first row stood. Episode 4 comes last in the list but joins
        // episode 2 in second place, ahead of title 3.
        QTest::newRow("order of first appearance")
            << Rows{title(1, "A"), episode(2, ep("Dark", 1, 1), 9), title(3, "B"), episode(4, ep("Dark", 1, 2), 9)}
            << QStringList{"movie|1", "series|dark", "movie|3"} << QList<int>{1, 2, 1};
    }
    void grouping()
    {
        QFETCH(Rows, rows);
        QFETCH(QList<int>, sizes);
        const QList<DownloadGroup> groups = DownloadGrouping::groups(rows);
        QTEST(keysOf(groups), "keys");
        QList<int> actual;
        for (const DownloadGroup &g : groups)
            actual << int(g.rows.size());
        QCOMPARE(actual, sizes);
    }

    void seriesRowsSortedAndNamed()
    {
        // The rows arrive as season and episode 2/1, 1/3, 1/1, 2/0 and must leave as 1/1, 1/3,
        // 2/0, 2/1. The second is written in lower case, so this also shows that the group keeps
        // one name while its rows keep their own titles.
        const Rows rows{episode(1, ep("Dark", 2, 1), 9), episode(2, ep("dark", 1, 3), 9), episode(3, ep("Dark", 1, 1), 9),
                        episode(4, ep("Dark", 2, 0), 9)};
        const auto groups = DownloadGrouping::groups(rows);
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].title, QStringLiteral("Dark")); // as written in the first row
        QVERIFY(groups[0].isSeries);
        QStringList order;
        for (const QVariantMap &r : groups[0].rows)
            order << r.value("title").toString();
        QCOMPARE(order, (QStringList{ep("Dark", 1, 1), ep("dark", 1, 3), ep("Dark", 2, 0), ep("Dark", 2, 1)}));
    }

    void backdropsNeverComeFromAnEpisodeId()
    {
        Movie series;
        series.backdropUrl = QStringLiteral("http://x/series.jpg");
        Movie unrelated;
        unrelated.backdropUrl = QStringLiteral("http://x/unrelated.jpg");
        // Artwork is stored under series 9 and under title 42. The first episode below also has id
        // 42, so looking it up by its own id would show the picture of an unrelated film.
        DownloadArtwork::store(9, &series);
        DownloadArtwork::store(42, &unrelated);
        const auto groups = DownloadGrouping::groups(
            {episode(42, ep("Dark", 1, 1), 0), episode(43, ep("Lost", 1, 1), 9), title(42, "Film")},
            &DownloadArtwork::backdropOf);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].backdropUrl, QString()); // no series id: no backdrop by the episode's id
        QCOMPARE(groups[0].posterUrl, QString());
        // Episode 43 gets its backdrop through its series id 9.
        QCOMPARE(groups[1].backdropUrl, QStringLiteral("http://x/series.jpg"));
        QCOMPARE(groups[2].backdropUrl, QStringLiteral("http://x/unrelated.jpg"));
        QCOMPARE(groups[2].posterUrl, QStringLiteral("http://x/unrelated.jpg")); // no poster: the backdrop
    }

    void artworkIds()
    {
        const Rows rows{title(5, "Film"), episode(6, ep("Dark", 1, 1), 9), episode(7, ep("Dark", 1, 2), 9),
                        episode(8, ep("Lost", 1, 1), 0), row("title", 0, "zero", "completed")};
        // A title asks with its own id 5. The two Dark episodes ask with their series id, so 9 is
        // listed once. The episode without a series and the row with id 0 have nothing to ask
        // with.
        QCOMPARE(DownloadArtwork::missingIds(rows), (QList<qint64>{5, 9}));
        DownloadArtwork::store(5, nullptr); // a failure is remembered
        // Id 5 has an entry now, though an empty one, so it isn't asked for again.
        QCOMPARE(DownloadArtwork::missingIds(rows), (QList<qint64>{9}));
        Movie m;
        m.posterUrl = QStringLiteral("/posters/9.jpg");
        DownloadArtwork::store(9, &m);
        // applyTo() changes the rows it is given, so it works on a copy of the constant list.
        Rows applied = rows;
        QVERIFY(DownloadArtwork::applyTo(applied, ServerConfig(QStringLiteral("http://h"), QStringLiteral("nivra"))));
        // The stored poster is a path without a host, so the server's address is put before it.
        // The row gets it through series id 9, not through its own id 6.
        QCOMPARE(applied[1].value("poster_url").toString(), QStringLiteral("http://h/posters/9.jpg"));
        QCOMPARE(applied[0].value("poster_url").toString(), QString()); // failed lookup keeps the stored poster
        QCOMPARE(applied[3].value("poster_url").toString(), QString());
    }

    void tabsAndSearch_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        // Tab 0 holds what isn't completed: downloading, paused, failed and pending. Tab 1 holds
        // the completed rows and tab 2 all of them, each in the order of the list.
        const QStringList inProgress{"Dark فصل 1 قسمت 1", "Lost", "Heat", "Up"};
        QTest::newRow("tab 0") << 0 << "" << inProgress;
        QTest::newRow("tab 1") << 1 << "" << QStringList{"Matrix", "دانکرک"};
        QTest::newRow("tab 2") << 2 << "" << QStringList{"Dark فصل 1 قسمت 1", "Matrix", "Lost", "Heat", "دانکرک", "Up"};
        QTest::newRow("query ranks") << 2 << "ma" << QStringList{"Matrix"};
        QTest::newRow("query ignores ZWNJ, case and spaces") << 2 << QStringLiteral("دان\u200Cکرک") << QStringList{"دانکرک"};
        // A query that matches nothing doesn't empty the list: the rows of the tab are shown as if
        // there were no query.
        QTest::newRow("no match leaves the tab") << 0 << "zzz" << inProgress;
        QTest::newRow("spaces only count as empty") << 0 << "   " << inProgress;
        QTest::newRow("empty tab stays empty") << 1 << "zzz" << QStringList{"Matrix", "دانکرک"};
    }
    void tabsAndSearch()
    {
        QFETCH(int, tab);
        QFETCH(QString, query);
        // One row for each state and a second completed one, in mixed order, so a tab that sorted
        // its rows would be noticed.
        const Rows rows{episode(1, ep("Dark", 1, 1), 9, "downloading"), title(2, "Matrix"), title(3, "Lost", "paused"),
                        title(4, "Heat", "failed"), title(5, "دانکرک"), title(6, "Up", "pending")};
        QTEST(titlesOf(DownloadGrouping::tabRows(rows, tab, query)), "titles");
    }

    void rankerHookAndItsSafety()
    {
        const Rows rows{title(1, "A"), title(2, "B"), title(3, "C")};
        QString seenQuery;
        // A ranker returns positions in the list of texts, best first. This one misbehaves on
        // purpose: of 2, 0, 2, 7, -1 only 2 and 0 are usable, the second 2 is a repeat and the
        // last two lie outside the three rows.
        const DownloadTextRanker ranker = [&](const QString &q, const QStringList &texts) {
            seenQuery = q;
            Q_UNUSED(texts);
            return QList<int>{2, 0, 2, 7, -1};
        };
        // The rows follow the ranker's order, C before A. B is left out because its position 1 was
        // not returned.
        QCOMPARE(titlesOf(DownloadGrouping::tabRows(rows, 2, "  x ", ranker)), (QStringList{"C", "A"}));
        QCOMPARE(seenQuery, QStringLiteral("x")); // trimmed
        // A tab without rows never asks the ranker.
        seenQuery.clear();
        // All three rows are completed, so tab 0 has none.
        QVERIFY(DownloadGrouping::tabRows(rows, 0, "x", ranker).isEmpty());
        QVERIFY(seenQuery.isEmpty());
    }

    void toolbar_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("startAll");
        QTest::addColumn<bool>("stopAll");
        QTest::addColumn<bool>("summary");
        // Start-all needs a paused or failed row and stop-all a downloading one. A pending row
        // counts for neither, as the row named "nothing" also shows.
        QTest::newRow("pending alone gives no start-all") << QStringList{"pending", "downloading"} << 0 << false << true << false;
        QTest::newRow("both") << QStringList{"downloading", "paused", "failed"} << 2 << true << true << false;
        QTest::newRow("failed starts") << QStringList{"failed"} << 0 << true << false << false;
        QTest::newRow("nothing") << QStringList{"pending", "completed"} << 0 << false << false << false;
        // Tab 1 has a summary in place of the two buttons: the downloading row would give stop-all
        // on the other tabs. The summary needs at least one completed row, as the next case shows.
        QTest::newRow("tab 1 summary") << QStringList{"completed", "downloading"} << 1 << false << false << true;
        QTest::newRow("tab 1 without completed") << QStringList{"downloading"} << 1 << false << false << false;
    }
    void toolbar()
    {
        QFETCH(QStringList, statuses);
        QFETCH(int, tab);
        Rows rows;
        // Every row is 1 MB in size, so the summary text shows which ones were added up: the
        // completed one alone gives 1.0 MB, with the downloading one it would be 2.0 MB.
        for (int i = 0; i < statuses.size(); ++i)
            rows << title(i + 1, QStringLiteral("t%1").arg(i), statuses.at(i), {{"file_size", 1048576}});
        const auto t = DownloadGrouping::toolbar(rows, tab);
        QTEST(t.startAll, "startAll");
        QTEST(t.stopAll, "stopAll");
        QTEST(t.showSummary, "summary");
        if (t.showSummary)
            QCOMPARE(DownloadGrouping::summaryText(t), QStringLiteral("۱ عنوان دانلودشده · ۱.۰ MB"));
    }

    void reloadScheduling()
    {
        // Time moves only through advance(), so the tests can stand one millisecond before a limit
        // and then on it, without waiting.
        FakeClock clock;
        DownloadsReloadScheduler s(&clock);
        QSignalSpy reloads(&s, &DownloadsReloadScheduler::reloadRequested);

        // A burst of 20 events gives one reload, 200 ms after its first event.
        for (int i = 0; i < 20; ++i) {
            // The events fall at 0, 5, up to 95 ms, and the clock stands at 100 when the loop
            // ends.
            s.notifyChange();
            clock.advance(5);
        }
        QCOMPARE(reloads.count(), 0);
        // This brings the clock to 199 ms, and the next step to 200. If each event started the
        // wait again, the reload would come only at 295 ms.
        clock.advance(200 - 100 - 1);
        QCOMPARE(reloads.count(), 0);
        clock.advance(1);
        QCOMPARE(reloads.count(), 1);
        // A long wait after the reload shows that the other 19 events left nothing behind.
        clock.advance(1000);
        QCOMPARE(reloads.count(), 1);

        // Covered: none, however long.
        s.setCovered(true);
        for (int i = 0; i < 20; ++i)
            s.notifyChange();
        // The changes are not lost while covered. They are remembered as one need to reload, which
        // the return below makes good.
        clock.advance(5000);
        QCOMPARE(reloads.count(), 1);
        // Uncovered: exactly one, 480 ms later.
        s.setCovered(false);
        clock.advance(479);
        QCOMPARE(reloads.count(), 1);
        clock.advance(1);
        QCOMPARE(reloads.count(), 2);
        clock.advance(5000);
        QCOMPARE(reloads.count(), 2);

        // Covered and uncovered without an event meanwhile: none.
        s.setCovered(true);
        clock.advance(1000);
        s.setCovered(false);
        clock.advance(5000);
        QCOMPARE(reloads.count(), 2);

        // Covered again during the 480 ms wait: the reload waits for the next return.
        s.setCovered(true);
        // An event that arrives while covered, so that the return in the next line starts the 480
        // ms wait.
        s.notifyChange();
        s.setCovered(false);
        clock.advance(100);
        // Covered 100 ms into the wait. The 1000 ms that follow go well past its end, so a timer
        // left running would show as a reload.
        s.setCovered(true);
        clock.advance(1000);
        QCOMPARE(reloads.count(), 2);
        s.setCovered(false);
        clock.advance(480);
        QCOMPARE(reloads.count(), 3);

        // A burst that began before the screen was covered reloads on the return instead.
        s.notifyChange();
        // The screen is covered before the 200 ms of the burst are over. Its reload must not fire
        // behind the cover, yet the change still has to count on the return.
        s.setCovered(true);
        clock.advance(1000);
        QCOMPARE(reloads.count(), 3);
        s.setCovered(false);
        clock.advance(480);
        QCOMPARE(reloads.count(), 4);
    }
};

// A core application is enough, since none of these rules needs a window.
QTEST_GUILESS_MAIN(TestDownloadsGrouping)
#include "test_downloads_grouping.moc"
