// The continue-watching feed over real stores (in-memory preferences) and a scripted server
// list on a fake clock: a failed reload against an empty answer, an old load that lands after
// a newer one, removals of episodes and downloaded files, hidden items from elsewhere, and
// backdrops asked for at most once per process.
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "features/home/domain/continue_watching_feed.h"
#include "features/home/domain/home_sections.h"
#include "foundation/preferences.h"
#include "fake_clock.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Answer = std::optional<QList<QJsonObject>>;

QCoro::Task<Answer> answerLater(FakeClock *clock, qint64 delayMs, Answer answer)
{
    if (delayMs > 0)
        co_await clock->sleep(delayMs);
    co_return answer;
}

QJsonObject movie(qint64 id, qint64 position = 600, qint64 duration = 5400, const QString &backdrop = QStringLiteral("http://x/b.jpg"))
{
    return {{"id", id}, {"title", QStringLiteral("فیلم %1").arg(id)}, {"is_series", 0}, {"position", position},
            {"duration_seconds", duration}, {"progress", 100.0 * position / duration}, {"backdrop_url", backdrop},
            {"last_watched_at", "2024-05-01 10:00:00"}};
}

QJsonObject series(qint64 id, const QList<qint64> &episodeIds)
{
    QJsonArray eps;
    int n = 1;
    for (qint64 e : episodeIds)
        eps.append(QJsonObject{{"episode_id", e}, {"episode_number", n++}, {"position", "600"}, {"duration", 2700}, {"progress", "22"}});
    return {{"id", id}, {"title", "سریال"}, {"is_series", 1}, {"episodes", eps}, {"backdrop_url", "http://x/s.jpg"}};
}

QStringList keys(const QList<QJsonObject> &items)
{
    QStringList out;
    for (const QJsonObject &i : items)
        out.append(CwHiddenStore::buildId(i));
    return out;
}

} // namespace

class TestHomeFeed : public QObject
{
    Q_OBJECT

    FakeClock clock;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<LocalPositionStore> positions;
    std::unique_ptr<LocalWatchTracker> tracker;
    std::unique_ptr<OfflineWatchStore> offline;
    std::unique_ptr<CwHiddenStore> hidden;
    std::unique_ptr<CwBackdropStore> backdrops;
    ContinueWatchingFeed::BackdropMemory memory;
    std::optional<qint64> user = 7;
    // The next answers of the server list, each with its delay.
    QList<QPair<qint64, Answer>> answers;
    int serverCalls = 0;
    QList<QList<qint64>> detailRequests;

    std::unique_ptr<ContinueWatchingFeed> makeFeed()
    {
        ContinueWatchingFeed::Sources s;
        s.serverList = [this] {
            ++serverCalls;
            const auto next = answers.isEmpty() ? QPair<qint64, Answer>{0, QList<QJsonObject>{}} : answers.takeFirst();
            return answerLater(&clock, next.first, next.second);
        };
        s.detailsBatch = [this](QList<qint64> ids) -> QCoro::Task<QList<Movie>> {
            detailRequests.append(ids);
            return []() -> QCoro::Task<QList<Movie>> { co_return QList<Movie>{}; }();
        };
        s.userId = [this] { return user; };
        s.positions = positions.get();
        s.tracker = tracker.get();
        s.offline = offline.get();
        s.hidden = hidden.get();
        s.backdrops = backdrops.get();
        s.memory = &memory;
        auto feed = std::make_unique<ContinueWatchingFeed>(ServerConfig(QStringLiteral("http://h"), QStringLiteral("nivra")), std::move(s));
        connect(hidden.get(), &CwHiddenStore::changed, feed.get(), &ContinueWatchingFeed::onHiddenChanged);
        feed->prepareUser();
        return feed;
    }

    void recordOffline(qint64 contentId, bool episode = false)
    {
        offline->init(7);
        offline->record(7, OfflineWatchEntry{.contentId = contentId, .isEpisode = episode, .position = 600, .duration = 3000,
                                             .title = QStringLiteral("دانلودی"), .seriesId = episode ? 90 : 0,
                                             .filePath = QStringLiteral("/tmp/f.mp4"), .quality = QStringLiteral("720p")});
    }

    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

private Q_SLOTS:
    // The stores go before the preferences they write to (the backdrop store flushes on its way out).
    void cleanup()
    {
        backdrops.reset();
        hidden.reset();
        offline.reset();
        tracker.reset();
        positions.reset();
        prefs.reset();
    }
    void init()
    {
        prefs = std::make_unique<Preferences>();
        positions = std::make_unique<LocalPositionStore>(prefs.get(), &clock);
        tracker = std::make_unique<LocalWatchTracker>(prefs.get(), &clock);
        offline = std::make_unique<OfflineWatchStore>(prefs.get(), &clock);
        hidden = std::make_unique<CwHiddenStore>(prefs.get());
        backdrops = std::make_unique<CwBackdropStore>(prefs.get(), &clock);
        memory = {};
        user = 7;
        answers.clear();
        serverCalls = 0;
        detailRequests.clear();
    }

    // A failed reload keeps the rows and only merges the offline records; an empty answer
    // empties the server's part.
    void failureIsNotAnEmptyList()
    {
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(1), movie(2)}}};
        run(feed->load());
        QCOMPARE(keys(feed->items()), (QStringList{"2", "1"}));
        recordOffline(30);
        answers = {{0, std::nullopt}};
        run(feed->load());
        QCOMPARE(feed->items().size(), 3);
        QVERIFY(keys(feed->items()).contains("dl:30"));
        answers = {{0, QList<QJsonObject>{}}};
        run(feed->load());
        QCOMPARE(keys(feed->items()), (QStringList{"dl:30"}));
    }

    // The load started first answers last: it is dropped, the newer rows stay.
    void olderLoadDoesNotOverwriteNewer()
    {
        auto feed = makeFeed();
        answers = {{500, QList<QJsonObject>{movie(1)}}, {100, QList<QJsonObject>{movie(2)}}};
        bool firstDone = false;
        QCoro::connect(feed->load(), feed.get(), [&] { firstDone = true; });
        bool secondDone = false;
        QCoro::connect(feed->load(), feed.get(), [&] { secondDone = true; });
        clock.advance(100);
        QTRY_VERIFY(secondDone);
        QCOMPARE(keys(feed->items()), (QStringList{"2"}));
        clock.advance(400);
        QTRY_VERIFY(firstDone);
        QCOMPARE(keys(feed->items()), (QStringList{"2"}));
    }

    // Removing an episode hides "series::episode"; the series' other episodes stay.
    void removeSeriesEpisode()
    {
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{series(40, {401, 402})}}};
        run(feed->load());
        QCOMPARE(feed->items().size(), 2);
        const QJsonObject first = feed->items().first();
        const QString id = CwHiddenStore::buildId(first);
        QVERIFY(id.startsWith("40::"));
        feed->remove(first);
        QCOMPARE(hidden->snapshot(7), QStringList{id});
        QCOMPARE(feed->items().size(), 1);
        QVERIFY(CwHiddenStore::buildId(feed->items().first()) != id);
        // It stays out of later loads.
        answers = {{0, QList<QJsonObject>{series(40, {401, 402})}}};
        run(feed->load());
        QCOMPARE(feed->items().size(), 1);
    }

    // Removing a downloaded file's item hides "dl:<id>" and forgets its offline record.
    void removeDownloadedItem()
    {
        recordOffline(31);
        auto feed = makeFeed();
        run(feed->load());
        QCOMPARE(keys(feed->items()), (QStringList{"dl:31"}));
        feed->remove(feed->items().first());
        QCOMPARE(hidden->snapshot(7), QStringList{"dl:31"});
        QVERIFY(!offline->get(7, 31, false));
        QVERIFY(feed->items().isEmpty());
    }

    // An item hidden elsewhere (the own profile) leaves the row at once.
    void hiddenElsewhere()
    {
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(1), movie(2)}}};
        run(feed->load());
        hidden->hide(7, "1");
        QCOMPARE(keys(feed->items()), (QStringList{"2"}));
    }

    // Nobody signed in: no request, the rows stay as they are.
    void noUserDoesNothing()
    {
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(1)}}};
        run(feed->load());
        user.reset();
        recordOffline(33);
        run(feed->load());
        run(feed->mergeOffline());
        QCOMPARE(serverCalls, 1);
        QCOMPARE(keys(feed->items()), (QStringList{"1"}));
    }

    // A title whose details carry no backdrop is asked for once per process, whichever feed asks.
    void backdropAskedOncePerProcess()
    {
        {
            auto feed = makeFeed();
            answers = {{0, QList<QJsonObject>{movie(5, 600, 5400, QString())}}};
            run(feed->load());
            answers = {{0, QList<QJsonObject>{movie(5, 700, 5400, QString())}}};
            run(feed->load());
        }
        auto other = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(5, 800, 5400, QString())}}};
        run(other->load());
        QCOMPARE(detailRequests, (QList<QList<qint64>>{{5}}));
    }

    // A persisted backdrop fills the card without asking anyone.
    void persistedBackdropFirst()
    {
        backdrops->put(6, QStringLiteral("http://x/kept.jpg"));
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(6, 600, 5400, QString())}}};
        run(feed->load());
        QCOMPARE(feed->items().first().value("backdrop_url").toString(), QStringLiteral("http://x/kept.jpg"));
        QVERIFY(detailRequests.isEmpty());
    }

    // Same items in the same order: the view hears only about the rows that changed.
    void unchangedOrderUpdatesRowsOnly()
    {
        auto feed = makeFeed();
        answers = {{0, QList<QJsonObject>{movie(1), movie(2)}}};
        run(feed->load());
        QSignalSpy resets(feed->rows(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(feed->rows(), &QAbstractItemModel::dataChanged);
        answers = {{0, QList<QJsonObject>{movie(1), movie(2, 900)}}};
        run(feed->load());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
    }

    // A poster row given the same titles in another order moves its rows (the views keep the
    // cards they made), a title that changed on the way is updated in place, a title taken out
    // or put in is removed or inserted alone; only a row of other titles altogether is new.
    void rowsChangeOnlyWhereTheirTitlesDo()
    {
        const auto title = [](qint64 id, const QString &name = QString()) {
            Movie m;
            m.id = id;
            m.title = name.isEmpty() ? QString::number(id) : name;
            return m;
        };
        HomeTitleRowModel row;
        QSignalSpy resets(&row, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&row, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&row, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(&row, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&row, &QAbstractItemModel::rowsRemoved);
        const auto check = [&](const QList<Movie> &expected) {
            QCOMPARE(row.rows(), expected);
            QCOMPARE(row.count(), expected.size());
            for (int i = 0; i < expected.size(); ++i) {
                QCOMPARE(row.data(row.index(i), HomeTitleRowModel::MovieIdRole).toLongLong(), expected.at(i).id);
                QCOMPARE(row.movieAt(i).value(QStringLiteral("title")).toString(), expected.at(i).title);
            }
        };
        const auto clear = [&] {
            for (QSignalSpy *spy : {&resets, &moves, &changes, &inserts, &removals})
                spy->clear();
        };

        const QList<Movie> first = {title(1), title(2), title(3), title(4)};
        QVERIFY(row.setTitles(first));
        QCOMPARE(resets.size(), 1); // a first load
        check(first);
        clear();

        const QList<Movie> reordered = {title(3), title(1), title(4, QStringLiteral("d2")), title(2)};
        QVERIFY(row.setTitles(reordered));
        QCOMPARE(resets.size(), 0);
        QVERIFY(moves.size() >= 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(inserts.size() + removals.size(), 0);
        check(reordered);
        clear();

        const QList<Movie> swapped = {title(3), title(5), title(4, QStringLiteral("d2")), title(2)};
        QVERIFY(row.setTitles(swapped));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removals.size(), 1);
        QCOMPARE(inserts.size(), 1);
        check(swapped);
        clear();

        const QList<Movie> shorter = {title(4, QStringLiteral("d2")), title(3), title(6), title(7), title(2)};
        QVERIFY(row.setTitles(shorter));
        QCOMPARE(resets.size(), 0);
        check(shorter);
        clear();

        const QList<Movie> others = {title(8), title(9)};
        QVERIFY(row.setTitles(others));
        QCOMPARE(resets.size(), 1);
        check(others);
        QVERIFY(!row.setTitles(others));
    }
};

QTEST_GUILESS_MAIN(TestHomeFeed)
#include "test_home_feed.moc"
