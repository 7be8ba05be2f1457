// The own profile's continue-watching rows: which episodes and movies stay, the local position
// that only moves a row forward, the order and its ties, the catalogue's artwork, numbers sent
// as text, the offline re-merge and the removal question.
#include "data/stores/local_watch_stores.h"
#include "features/profile/domain/own_profile_cw.h"
#include "foundation/preferences.h"
#include "fake_clock.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

namespace {

// Position, duration and progress are plain JSON values, so a caller can send 600 or "600". The
// season is set to 1 and the default time is shared, which leaves the order of such episodes to
// the tie-breaks.
QJsonObject episode(qint64 id, QJsonValue position, QJsonValue duration, QJsonValue progress, int number,
                    const QString &at = QStringLiteral("2026-03-01 10:00:00"))
{
    return {{"episode_id", id}, {"season_number", 1}, {"episode_number", number}, {"position", position},
            {"duration", duration}, {"progress", progress}, {"last_watched_at", at}};
}

// The episodes stay nested here, as the server sends them. buildRows() turns them into one flat
// row per kept episode, so a series with three unfinished episodes gives three rows. There is no
// backdrop_url key at all, unlike the empty one in movieRow().
QJsonObject seriesRow(QJsonValue id, const QJsonArray &episodes)
{
    return {{"id", id}, {"title", "سریال"}, {"is_series", 1}, {"episodes", episodes}, {"poster_url", "/server.jpg"},
            {"last_watched_at", "2026-03-01 10:00:00"}};
}

// A movie carries its position itself and has no episode_id, so keys() prints it as the bare id.
// The empty backdrop leaves room for the catalogue's.
QJsonObject movieRow(QJsonValue id, QJsonValue position, QJsonValue duration, QJsonValue progress,
                     const QString &at = QStringLiteral("2026-03-01 10:00:00"))
{
    return {{"id", id}, {"title", "فیلم"}, {"is_series", 0}, {"position", position}, {"duration", duration},
            {"progress", progress}, {"poster_url", "/server.jpg"}, {"backdrop_url", ""}, {"last_watched_at", at}};
}

// A catalogue entry reduced to what the artwork lookup needs: the id to match and the two image
// addresses. The backdrop defaults to empty.
Movie title(qint64 id, const QString &poster, const QString &backdrop = {})
{
    Movie m;
    m.id = id;
    m.title = QStringLiteral("عنوان");
    m.posterUrl = poster;
    m.backdropUrl = backdrop;
    return m;
}

// Turns rows into short strings that keep their order, so one list comparison checks membership
// and order together. Episode 2 of series 40 becomes "40/2", movie 5 becomes "5".
QStringList keys(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &r : rows) {
        // Read through cw_items::integer because an id may arrive as text: "6" has to give the
        // same key as 6.
        QString key = QString::number(cw_items::integer(r, QStringLiteral("id")));
        if (const auto ep = cw_items::episodeIdOf(r))
            key += QLatin1Char('/') + QString::number(*ep);
        out.append(key);
    }
    return out;
}

} // namespace

// Server rows go through build() together with the two local stores, and the tests compare the
// rows that come out. Only localPositionMirror() writes to a store; the other tests run with no
// local record of their own.
class TestOwnProfileCwRows : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // Declared ahead of the stores that are given its raw pointer. Members are destroyed in
    // reverse order, so the stores go before the preferences and the clock do.
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<LocalPositionStore> positions;
    std::unique_ptr<LocalWatchTracker> tracker;

    // The 7 has to match the init(7) calls and the record(7, ...) call below, or the lookup would
    // concern another profile. The pointers are fetched on every call because init() replaces the
    // objects.
    cw_items::Local local() const { return {7, positions.get(), tracker.get()}; }
    // The empty defaults let a test name just the input it varies; without a catalogue the
    // server's artwork has nothing to compete with.
    QList<QJsonObject> build(const QList<QJsonObject> &server, const OwnProfileCw::Catalogue &catalogue = {},
                             const QList<OfflineWatchRecord> &offline = {}, const QStringList &hidden = {})
    {
        return OwnProfileCw::buildRows(server, catalogue, local(), offline, hidden);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so each row
    // gets newly built store objects.
    void init()
    {
        prefs = std::make_unique<Preferences>();
        positions = std::make_unique<LocalPositionStore>(prefs.get(), &clock);
        tracker = std::make_unique<LocalWatchTracker>(prefs.get(), &clock);
        // Both stores are opened for the same number that local() hands on, before any test
        // records or builds.
        positions->init(7);
        tracker->init(7);
    }

    // Which rows the server's answer gives, as "id" or "id/episode", in their order.
    void whichRowsStay_data()
    {
        QTest::addColumn<QList<QJsonObject>>("server");
        QTest::addColumn<QStringList>("expected");

        // Each episode drops out for its own reason: the first has 1500 - 1300 = 200 s left, the
        // second has progress 96 despite 1400 s left, and the third stands at 0 with no local
        // record.
        QTest::newRow("series all finished: no row")
            << QList<QJsonObject>{seriesRow(40, {episode(1, 1300, 1500, 86, 1), episode(2, 100, 1500, 96, 2),
                                                 episode(3, 0, 1500, 0, 3)})}
            << QStringList{};
        // Same time, so the larger position and then the higher episode come first.
        QTest::newRow("three unfinished episodes: three rows")
            << QList<QJsonObject>{seriesRow(40, {episode(1, 600, 2700, 22, 1), episode(2, 900, 2700, 33, 2),
                                                 episode(3, 600, 2700, 22, 3)})}
            << QStringList{"40/2", "40/3", "40/1"};
        // 5400 - 4500 leaves exactly 900 s, so the limit itself already counts as finished.
        // Progress 83 is too low to drop the row by percentage.
        QTest::newRow("movie with 900 s left is dropped") << QList<QJsonObject>{movieRow(5, 4500, 5400, 83)} << QStringList{};
        QTest::newRow("movie with 901 s left stays") << QList<QJsonObject>{movieRow(5, 4499, 5400, 83)} << QStringList{"5"};
        // 1500 - 1200 leaves 300 s, the limit for an episode, again inclusive. At 80 percent the
        // progress rule does not apply.
        QTest::newRow("episode with 300 s left is dropped")
            << QList<QJsonObject>{seriesRow(40, {episode(1, 1200, 1500, 80, 1)})} << QStringList{};
        // With duration 0 there is no remaining time to judge by, so progress 95 alone has to
        // remove the row.
        QTest::newRow("movie at progress 95 is dropped") << QList<QJsonObject>{movieRow(5, 10, 0, 95)} << QStringList{};
        // Nothing to resume from. The same row stays in localPositionMirror() once a local
        // position of 120 s exists.
        QTest::newRow("movie at 0/0 without a local record is dropped") << QList<QJsonObject>{movieRow(5, 0, 0, 0)} << QStringList{};
        // Movie 6 has 4800 s left and stays. Movie 7 has 5400 - 4600 = 800 s left and goes, which
        // can only happen if the text was subtracted as numbers, since progress 85 would not drop
        // it.
        QTest::newRow("numbers as text read as numbers")
            << QList<QJsonObject>{movieRow("6", "600", "5400", "11.1"), movieRow(7, "4600", "5400", "85")}
            << QStringList{"6"};
        // Movie 8 is further in, 100 s against 50 s, yet the later day puts 9 first.
        QTest::newRow("newer time first, whatever the position")
            << QList<QJsonObject>{movieRow(8, 100, 5400, 2, "2026-03-01 09:00:00"), movieRow(9, 50, 5400, 1, "2026-03-02 09:00:00")}
            << QStringList{"9", "8"};
        // All four share one time. Movie 10 leads with position 200; the rest are at 100, where
        // episode number 2 beats movies that have none, and of the two movies the higher id, 12,
        // comes before 11.
        QTest::newRow("ties: position, then episode number, then id")
            << QList<QJsonObject>{movieRow(11, 100, 5400, 2), movieRow(12, 100, 5400, 2), movieRow(10, 200, 5400, 4),
                                  seriesRow(3, {episode(31, 100, 2700, 4, 2)})}
            << QStringList{"10", "3/31", "12", "11"};
    }
    void whichRowsStay()
    {
        QFETCH(QList<QJsonObject>, server);
        QFETCH(QStringList, expected);
        QCOMPARE(keys(build(server)), expected);
    }

    // A local record further along raises the row; one behind the server leaves it alone.
    void localPositionMirror_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<qint64>("localPos");
        QTest::addColumn<qint64>("localDur");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<double>("progress");

        // The local duration fills in for the server's 0: 120 of 6000 s is 2 percent.
        QTest::newRow("movie at 0/0, local 120 s of 6000") << movieRow(5, 0, 0, 0) << qint64(120) << qint64(6000) << qint64(120) << 2.0;
        // Here the local record lacks the duration, so the server's 4800 is used: 120 / 4800 is
        // 2.5 percent.
        QTest::newRow("movie at 0, local 120 s without duration, server 4800")
            << movieRow(5, 0, 4800, 0) << qint64(120) << qint64(0) << qint64(120) << 2.5;
        // Progress 7 is deliberately not what 120 / 6000 gives. If equal positions counted as
        // further along, it would turn into 2.
        QTest::newRow("server at the local position stays") << movieRow(5, 120, 6000, 7) << qint64(120) << qint64(6000) << qint64(120) << 7.0;
        QTest::newRow("server beyond the local position stays") << movieRow(5, 600, 6000, 10) << qint64(120) << qint64(6000) << qint64(600) << 10.0;
    }
    void localPositionMirror()
    {
        QFETCH(QJsonObject, row);
        QFETCH(qint64, localPos);
        QFETCH(qint64, localDur);
        QFETCH(qint64, position);
        QFETCH(double, progress);
        // Recorded before build(), which reads the store. Id 5 is that of the movie rows above,
        // and nullopt stands for a title without episodes.
        positions->record(7, 5, std::nullopt, localPos, localDur);
        const QList<QJsonObject> rows = build({row});
        // QCOMPARE leaves the test function when it fails, so first() below is never called on an
        // empty list.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(cw_items::integer(rows.first(), "position"), position);
        QCOMPARE(cw_items::number(rows.first(), "progress"), progress);
    }

    // The catalogue's poster replaces the server's; an empty backdrop is filled, any list counts.
    void artworkFromTheCatalogue()
    {
        // Knows no id used by the rows, so the lookup has to go on to the next list.
        const QList<Movie> all{title(1, "https://img/all-1.jpg")};
        const QList<Movie> series{title(40, "https://img/series-40.jpg", "https://img/series-40-back.jpg"),
                                  title(5, "https://img/second-5.jpg")};
        // Also knows movie 5, and with a backdrop, but it comes after the series list, so neither
        // of its images may appear.
        const QList<Movie> updated{title(5, "https://img/third-5.jpg", "https://img/third-5-back.jpg")};
        // The catalogue holds pointers, so the lists must outlive the build() call. The null entry
        // is a list that is not there and has to be skipped.
        OwnProfileCw::Catalogue catalogue{&all, &series, nullptr, &updated};
        const QList<QJsonObject> rows =
            build({movieRow(5, 600, 5400, 11), seriesRow(40, {episode(1, 600, 2700, 22, 1)}), movieRow(77, 600, 5400, 11, "2026-01-01 00:00:00")},
                  catalogue);
        // 40/1 and 5 tie on time and on position 600, so the episode number puts the series first.
        // Movie 77 is older and comes last.
        QCOMPARE(keys(rows), (QStringList{"40/1", "5", "77"}));
        QCOMPARE(rows.at(0).value("poster_url").toString(), QStringLiteral("https://img/series-40.jpg"));
        QCOMPARE(rows.at(0).value("backdrop_url").toString(), QStringLiteral("https://img/series-40-back.jpg"));
        // The first list that knows the id wins, its empty backdrop too.
        QCOMPARE(rows.at(1).value("poster_url").toString(), QStringLiteral("https://img/second-5.jpg"));
        QCOMPARE(rows.at(1).value("backdrop_url").toString(), QString());
        // No list knows 77, so the server's poster stays.
        QCOMPARE(rows.at(2).value("poster_url").toString(), QStringLiteral("/server.jpg"));
    }

    // Offline records: one updates its row, a finished one removes it, hidden rows stay hidden.
    void offlineRemerge()
    {
        QJsonObject movieDl{{"id", 9}, {"title", "دانلودی"}, {"is_series", 0}, {"position", 100}, {"duration", 6000},
                            {"progress", 1.6}, {"from_downloads", true}, {"offline_path", "/d/9.mp4"},
                            {"last_watched_at", "2026-03-01T10:00:00.000Z"}};
        // A row as it looks after building: id is the series, and episode_id sits beside it
        // instead of in a nested list.
        QJsonObject episodeDl{{"id", 40}, {"title", "سریال"}, {"is_series", 1}, {"episode_id", 401}, {"position", 100},
                              {"duration", 2700}, {"from_downloads", true}, {"offline_path", "/d/401.mp4"},
                              {"last_watched_at", "2026-03-01T09:00:00.000Z"}};
        // Matches the movie by id 9. 3000 of 6000 s leaves far more than 900 s, so the row stays
        // with its new position.
        OfflineWatchRecord moved;
        moved.kind = QStringLiteral("movie");
        moved.contentId = 9;
        moved.pos = 3000;
        moved.dur = 6000;
        moved.at = QStringLiteral("2026-03-02T10:00:00.000Z");
        moved.path = QStringLiteral("/d/9.mp4");
        // For an episode contentId is the episode's id and seriesId the row's id. Only 10 s are
        // left, so its row has to go.
        OfflineWatchRecord finished;
        finished.kind = QStringLiteral("ep");
        finished.contentId = 401;
        finished.seriesId = 40;
        finished.pos = 2690;
        finished.dur = 2700;
        OfflineWatchRecord hiddenNew;
        hiddenNew.kind = QStringLiteral("movie");
        hiddenNew.contentId = 12;
        hiddenNew.pos = 60;
        hiddenNew.dur = 6000;
        hiddenNew.path = QStringLiteral("/d/12.mp4");

        // Takes rows that are already flat, not the server's answer. The hidden list names a
        // downloaded movie as "dl:" and its id.
        const QList<QJsonObject> rows =
            OwnProfileCw::remergeOffline({movieDl, episodeDl}, {moved, finished, hiddenNew}, local(), {QStringLiteral("dl:12")});
        QCOMPARE(keys(rows), (QStringList{"9"}));
        QCOMPARE(cw_items::integer(rows.first(), "position"), 3000);
        // Worked out again from the record, 3000 / 6000, instead of keeping the row's 1.6.
        QCOMPARE(cw_items::number(rows.first(), "progress"), 50.0);
    }

    void removeQuestion_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with a title") << QJsonObject{{"title", "بازگشت"}} << QStringLiteral("آیا مطمئنی «بازگشت» از لیست ادامه تماشا حذف شود؟");
        // Without a title the sentence says "this item" instead of showing an empty pair of
        // quotation marks.
        QTest::newRow("without a title") << QJsonObject{{"id", 3}} << QStringLiteral("آیا مطمئنی این مورد از لیست ادامه تماشا حذف شود؟");
    }
    void removeQuestion()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, expected);
        QCOMPARE(OwnProfileCw::removeQuestion(row), expected);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include follows because a Q_OBJECT
// class defined in a .cpp file needs its generated code after the class.
QTEST_GUILESS_MAIN(TestOwnProfileCwRows)
#include "test_own_profile_cw_rows.moc"
