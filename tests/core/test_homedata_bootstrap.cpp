// The home data's loading states, its cached answer and its derived rows, against scripted
// answers, a fake clock and an in-memory preference store.

#include "data/catalogue/app_bootstrap.h"
#include "data/stores/daily_picks.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "homedata_fakes.h"
#include "homedata_probe.h"
#include "homedata_titles.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace homedata_test;
using nivra::test::await;
using nivra::test::storedObject;

namespace {

constexpr qint64 kMinute = 60 * 1000;
// Ages are in milliseconds because they are subtracted from the clock's nowMs(); 24 * kHour is
// 86,400,000.
constexpr qint64 kHour = 60 * kMinute;

// Worded differently from the sentence the loader makes up itself for a refused connection, so a
// test can tell a server message that was passed through from a generated one.
const QString kConnectionSentence = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");

// Smallest useful answer: only the "all" list, with both ends included, so answerOf(1, 5) carries
// the five titles 1 to 5. Rows missing from it have to come from fallbacks or stay empty.
QJsonObject answerOf(qint64 first, qint64 last)
{
    return QJsonObject{{"all", titles(first, last)}};
}

QString jsonText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Each test scripts the fake server, starts a bootstrap on the shared fixtures, awaits preload()
// or refresh(), then checks flags, rows and stored keys. The derived rows are built in a pass that
// can outlast preload(), so tests that look at them wait for derivedRowsFinished or for
// derivingInProgress() to turn false.
class TestHomeDataBootstrap : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeClock> clock;
    // Outlives a single bootstrap, so a test can start a second one on the same store, as a
    // restarted app would.
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<FakeHome> home;
    // Stands in for the search catalogue: it counts the download requests and supplies the extra
    // anime titles.
    std::unique_ptr<RecordingCatalog> catalog;

    // Starts a bootstrap on the current fixtures and returns once the stored "ever loaded" flag
    // has been read. Preferences that should count as left over from an earlier run must therefore
    // be written before this call. The bootstrap is given raw pointers to the fixtures, so it must
    // not outlive them.
    std::unique_ptr<AppBootstrap> makeBootstrap()
    {
        auto b = std::make_unique<AppBootstrap>(prefs.get(), clock.get(), kFakeServer, home->sources(catalog.get()));
        // Awaited so that a test can check wasEverLoaded() straight away and a failing load is
        // classed as fatal or soft from the stored flag.
        await(b->initWasEverLoaded());
        return b;
    }

    // Leaves the three keys a successful earlier run would have left: the answer, its time and the
    // "ever loaded" flag. The flag matters to callers that script a failure, because it makes the
    // failure soft instead of fatal.
    void writeCache(const QJsonObject &answer, qint64 ageMs)
    {
        prefs->setString(QStringLiteral("nivra_home_cache"), jsonText(answer));
        // The age is turned into a point in the past: an age of kHour stores the fake time minus
        // 3,600,000.
        prefs->setInt(QStringLiteral("nivra_home_cache_ts"), clock->nowMs() - ageMs);
        prefs->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no preference, scripted
    // answer or call count carries over from one case to the next.
    void init()
    {
        clock = std::make_unique<FakeClock>();
        prefs = std::make_unique<Preferences>();
        home = std::make_unique<FakeHome>();
        catalog = std::make_unique<RecordingCatalog>();
    }

    // With an empty store there is no cache to show, so everything seen here comes from the
    // server. The test follows one load from the flags through the stored keys to the end of the
    // derived pass.
    void firstRunLoadsAndPersists()
    {
        auto b = makeBootstrap();
        QVERIFY(!b->wasEverLoaded());
        home->answer(answerOf(1, 5));
        // Attached before the load starts, so that the signal cannot fire unseen.
        QSignalSpy finished(b.get(), &AppBootstrap::derivedRowsFinished);

        await(b->preload());
        QVERIFY(b->hasData());
        QVERIFY(b->isLoaded());
        QVERIFY(b->wasEverLoaded());
        QVERIFY(!b->isLoading());
        QVERIFY(b->fatalError().isEmpty() && b->softError().isEmpty());
        QCOMPARE(ids(b->allMovies()), range(1, 5));

        QCOMPARE(prefs->getBool(QStringLiteral("nivra_was_ever_loaded")), std::optional<bool>(true));
        // Exact equality works because the fake clock stands still between the save and this
        // check; a real clock would have moved on.
        QCOMPARE(prefs->getInt(QStringLiteral("nivra_home_cache_ts")), std::optional<qint64>(clock->nowMs()));
        const auto cached = storedObject(*prefs, QStringLiteral("nivra_home_cache"));
        // The answer is stored as received, not as parsed rows, so a later start can rebuild its
        // rows from it.
        QCOMPARE(cached, answerOf(1, 5));

        // The pass may still be running when preload() is done, so this keeps the event loop
        // turning until the signal arrives or the wait runs out.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(home->dailyLoads, 1);
        // The catalogue download is asked for at the end of the pass.
        QCOMPARE(catalog->ensureCalls, 1);
        QVERIFY(!b->derivingInProgress());
    }

    void secondStartShowsCacheThenFresh()
    {
        writeCache(answerOf(1, 3), 1 * kHour);
        auto b = makeBootstrap();
        QVERIFY(b->wasEverLoaded());
        // Holds the server's answer back until open() is called, which gives the test time to look
        // at the state in between.
        Gate gate;
        home->answer(answerOf(10, 12), &gate);

        QSignalSpy changed(b.get(), &AppBootstrap::changed);
        // Not awaited here: the task cannot finish while the gate is closed, so waiting for it now
        // would hang.
        auto task = b->preload();
        // The cached answer is on screen (its rows are built on a pool thread) while the fresh
        // one is on its way.
        QVERIFY(b->isLoading());
        QTRY_VERIFY(b->hasData());
        // Cached rows set hasData() but not isLoaded() as long as the fresh answer is outstanding.
        // The two flags let the screen show something while the load is still open.
        QVERIFY(!b->isLoaded());
        QCOMPARE(ids(b->allMovies()), range(1, 3));

        gate.open();
        await(std::move(task));
        QVERIFY(b->isLoaded());
        QCOMPARE(ids(b->allMovies()), range(10, 12));
        // The fresh answer also replaces the stored one, so the next start shows 10 to 12 and not
        // 1 to 3.
        QCOMPARE(storedObject(*prefs, QStringLiteral("nivra_home_cache")), answerOf(10, 12));
        QVERIFY(changed.size() >= 3); // start, cache shown, end
    }

    // Pins the age limit from both sides: 86,400,000 ms is still shown, 86,401,000 ms is not. The
    // limit itself belongs to the accepted range.
    void cacheAge_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("shown");
        QTest::newRow("23 h 59 min") << 23 * kHour + 59 * kMinute << true;
        QTest::newRow("exactly 24 h") << 24 * kHour << true;
        QTest::newRow("24 h 1 s") << 24 * kHour + 1000 << false;
        QTest::newRow("a week") << 7 * 24 * kHour << false;
    }
    // The server is made to fail, so any rows on screen can only have come from the cache.
    void cacheAge()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, shown);
        writeCache(answerOf(1, 3), ageMs);
        auto b = makeBootstrap();
        home->fail("ApiException: " + kConnectionSentence);

        await(b->preload());
        QCOMPARE(b->hasData(), shown);
        // Once the load has ended in failure, a shown cache counts as loaded; without one the
        // bootstrap stays unloaded and a later preload() can try again.
        QCOMPARE(b->isLoaded(), shown);
        QCOMPARE(ids(b->allMovies()), shown ? range(1, 3) : QList<qint64>{});
        // Loaded before: the failure is soft either way.
        QCOMPARE(b->softError(), kConnectionSentence);
        QVERIFY(b->fatalError().isEmpty());
    }

    void cacheWithoutTimeIsNotShown()
    {
        // An age of zero would pass the age check, so the missing time is the only reason left for
        // refusing this cache.
        writeCache(answerOf(1, 3), 0);
        prefs->remove(QStringLiteral("nivra_home_cache_ts"));
        auto b = makeBootstrap();
        home->fail("Connection refused");
        await(b->preload());
        QVERIFY(!b->hasData());
        QVERIFY(b->allMovies().isEmpty());
    }

    // Two things are decided separately: whether the app ever loaded chooses between fatal and
    // soft, and the text of the failure chooses the sentence. The third row shows that a failure
    // stays soft even when there are no rows to look at.
    void failureStates_data()
    {
        QTest::addColumn<bool>("everLoaded");
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("fatal");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<QString>("sentence");
        const QString connection = QStringLiteral("ارتباط با سرور برقرار نشد. اینترنت خود را بررسی کنید.");
        const QString slow = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
        QTest::newRow("never loaded, no network")
            << false << false << "ApiException: " + kConnectionSentence << true << false << kConnectionSentence;
        QTest::newRow("never loaded, refused") << false << false << "Connection refused" << true << false << connection;
        QTest::newRow("loaded before, no cache") << true << false << "operation timed out" << false << false << slow;
        QTest::newRow("cache shown") << true << true << "ApiException: خطای سرور" << false << true << "خطای سرور";
    }
    void failureStates()
    {
        QFETCH(bool, everLoaded);
        QFETCH(bool, withCache);
        QFETCH(QString, failure);
        QFETCH(bool, fatal);
        QFETCH(bool, hasData);
        QFETCH(QString, sentence);
        // Also sets the "ever loaded" flag, so a row with a cache has to expect everLoaded to be
        // true.
        if (withCache)
            writeCache(answerOf(1, 2), kHour);
        if (everLoaded)
            prefs->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        auto b = makeBootstrap();
        home->fail(failure);

        await(b->preload());
        QVERIFY(!b->isLoading());
        QCOMPARE(b->hasData(), hasData);
        // After a failure both flags agree: rows from the cache count as loaded, and no rows means
        // not loaded.
        QCOMPARE(b->isLoaded(), hasData);
        // Exactly one of the two messages is filled; the other must be empty, or the screen would
        // show both kinds of error.
        QCOMPARE(b->fatalError(), fatal ? sentence : QString());
        QCOMPARE(b->softError(), fatal ? QString() : sentence);
        QCOMPARE(b->wasEverLoaded(), everLoaded);
        // A failed load leaves the flag as it found it. Had it been written here, the next failure
        // of a fresh install would count as soft and the user would face an empty screen without
        // the fatal message.
        QCOMPARE(prefs->contains(QStringLiteral("nivra_was_ever_loaded")), everLoaded);
    }

    // The first text does not parse; the other two are valid JSON whose top level is not an
    // object. Both kinds must be turned down, since the rows are read by key from an object.
    void unreadableCacheIsDroppedAndServerUsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("broken JSON") << QStringLiteral("{\"all\": [{\"id\": 1, \"title\": \"x\"}, ");
        QTest::newRow("a list") << "[1, 2, 3]";
        QTest::newRow("a text") << "\"hello\"";
    }
    void unreadableCacheIsDroppedAndServerUsed()
    {
        QFETCH(QString, text);
        prefs->setString(QStringLiteral("nivra_home_cache"), text);
        // One minute old, well inside the age limit, so the content is the only reason to drop it.
        prefs->setInt(QStringLiteral("nivra_home_cache_ts"), clock->nowMs() - kMinute);
        prefs->setBool(QStringLiteral("nivra_was_ever_loaded"), true);

        // With the server down nothing half-read may appear.
        {
            // Lives in its own scope, so the first bootstrap is gone before the second starts on
            // the same preferences.
            auto b = makeBootstrap();
            home->fail("Connection refused");
            await(b->preload());
            QVERIFY(!b->hasData());
            QVERIFY(everyHomeRowId(*b).isEmpty());
            QVERIFY(!b->softError().isEmpty());
            // Text and time go together; a time left without its text would describe a cache that
            // no longer exists.
            QVERIFY(!prefs->contains(QStringLiteral("nivra_home_cache")));
            QVERIFY(!prefs->contains(QStringLiteral("nivra_home_cache_ts")));
        }
        // And the next load goes to the server and caches its answer.
        auto b = makeBootstrap();
        home->answer(answerOf(7, 8));
        await(b->preload());
        QCOMPARE(ids(b->allMovies()), range(7, 8));
        QCOMPARE(storedObject(*prefs, QStringLiteral("nivra_home_cache")), answerOf(7, 8));
    }

    // After a successful load a plain preload() returns early: both counters stay at 1, so neither
    // the request nor the daily picks are repeated.
    void secondPreloadWithoutForceDoesNothing()
    {
        auto b = makeBootstrap();
        home->answer(answerOf(1, 2));
        await(b->preload());
        await(b->preload());
        QCOMPARE(home->preloadCalls, 1);
        QCOMPARE(home->dailyLoads, 1);
    }

    // A forced load asks the server again although data is loaded, and it leaves the stored answer
    // out of the picture. The ids tell the sources apart: 1 and 2 from the first load, 50 and 51
    // from the cache, 3 and 4 from the fresh answer.
    void forcedPreloadSkipsCache()
    {
        auto b = makeBootstrap();
        home->answer(answerOf(1, 2));
        await(b->preload());
        writeCache(answerOf(50, 51), kMinute); // would be shown by a normal start

        Gate gate;
        home->answer(answerOf(3, 4), &gate);
        auto task = b->preload(true);
        QVERIFY(b->isLoading());
        // The old rows stay up during the forced load, so the screen does not go blank.
        QCOMPARE(ids(b->allMovies()), range(1, 2));
        gate.open();
        await(std::move(task));
        QCOMPARE(home->preloadCalls, 2);
        QCOMPARE(ids(b->allMovies()), range(3, 4));
    }

    // One load at a time: while the first request is held, a forced preload and a refresh both
    // return without sending another.
    void preloadWhileLoadingReturns()
    {
        auto b = makeBootstrap();
        Gate gate;
        home->answer(answerOf(1, 2), &gate);
        auto first = b->preload();
        // Returns although the gate is still closed. If it joined the running load instead, this
        // line would wait for a gate that is opened only further down.
        await(b->preload(true));
        await(b->refresh());
        QCOMPARE(home->preloadCalls, 1);
        gate.open();
        await(std::move(first));
        QVERIFY(b->isLoaded());
    }

    // A failed refresh changes only the message: rows and flags stay as they were, and the error
    // is soft because data has been loaded. The next successful refresh clears the message and
    // swaps the rows.
    void refreshKeepsRowsOnFailure()
    {
        auto b = makeBootstrap();
        home->answer(answerOf(1, 4));
        await(b->preload());
        home->fail("Connection reset by peer");
        await(b->refresh());
        QCOMPARE(ids(b->allMovies()), range(1, 4));
        QVERIFY(b->isLoaded() && b->hasData());
        QCOMPARE(b->softError(), QStringLiteral("ارتباط با سرور برقرار نشد. اینترنت خود را بررسی کنید."));
        QVERIFY(b->fatalError().isEmpty());
        QCOMPARE(home->dailyLoads, 1); // refresh does not load the picks

        home->answer(answerOf(5, 6));
        await(b->refresh());
        QVERIFY(b->softError().isEmpty());
        QCOMPARE(ids(b->allMovies()), range(5, 6));
    }

    // Starts from the fatal state of a first run without a server. The retry must clear that
    // message as well as load, otherwise the error would stay over the new rows.
    void retryFromErrorLoadsAgain()
    {
        auto b = makeBootstrap();
        home->fail("Connection refused");
        await(b->preload());
        QVERIFY(!b->fatalError().isEmpty());

        home->answer(answerOf(1, 2));
        await(b->retryFromError());
        QVERIFY(b->fatalError().isEmpty());
        QVERIFY(b->isLoaded());
        QCOMPARE(ids(b->allMovies()), range(1, 2));
    }

    // Clearing touches the stored keys only. Signing out therefore needs reset() as well, which
    // empties the rows in memory.
    void clearCacheLeavesRowsInMemory()
    {
        auto b = makeBootstrap();
        home->answer(answerOf(1, 2));
        await(b->preload());
        await(b->clearCache());
        for (const QString &key : {QStringLiteral("nivra_home_cache"), QStringLiteral("nivra_home_cache_ts"), QStringLiteral("nivra_was_ever_loaded")})
            QVERIFY(!prefs->contains(key));
        QCOMPARE(ids(b->allMovies()), range(1, 2));
        QVERIFY(b->isLoaded());
    }

    void resetForgetsEverything()
    {
        auto b = makeBootstrap();
        // Fills rows of different origin, including sliders and a personal row, so that a member
        // left out of reset() shows up.
        home->answer(QJsonObject{{"all", titles(1, 20)},
                                 {"continue_watching", titles(30, 31)},
                                 {"sliders", QJsonArray{QJsonObject{{"poster_url", "/s.jpg"}}}}});
        // This row is not filled from the answer but by the derived pass, hence the wait before it
        // is checked.
        home->page("updated", titles(40, 45));
        await(b->preload());
        QTRY_VERIFY(!b->derivingInProgress());
        QVERIFY(!b->recentlyUpdated().isEmpty());

        QSignalSpy changed(b.get(), &AppBootstrap::changed);
        b->reset();
        // One signal for the whole reset, so listeners do not redraw for each emptied row.
        QCOMPARE(changed.size(), 1);
        QVERIFY(everyHomeRowId(*b).isEmpty());
        QVERIFY(b->sliders().isEmpty());
        QVERIFY(!b->isLoaded() && !b->hasData() && !b->wasEverLoaded() && !b->isLoading());

        // The next preload (not forced) loads afresh.
        home->answer(answerOf(2, 3));
        await(b->preload());
        // No force is needed, because reset() also takes back the loaded flag that makes a plain
        // preload() return early.
        QCOMPARE(home->preloadCalls, 2);
        QVERIFY(b->isLoaded());
    }

    // Sign-out clears the cache and resets; the next user then sees only their own rows, even
    // when the previous user's answer arrives late.
    void signOutThenAnotherUser()
    {
        auto b = makeBootstrap();
        // The ids mark whose data is seen: 101 to 103 from user 1's first answer, 104 and 105 from
        // the late one, 201 and 202 from user 2.
        home->answer(QJsonObject{{"all", titles(1, 10)}, {"continue_watching", titles(101, 103)}});
        await(b->preload());
        QVERIFY(everyHomeRowId(*b).contains(101));

        // User 1 pulls to refresh; the answer is still on its way when they sign out.
        Gate late;
        // The gate goes with this answer alone; the one scripted later for user 2 is not held.
        home->answer(QJsonObject{{"all", titles(1, 10)}, {"continue_watching", titles(104, 105)}}, &late);
        auto stale = b->refresh();
        await(b->clearCache());
        // Ends the loading state too, although the old refresh is still in flight. Otherwise user
        // 2's preload() would return at once, as it does during any running load.
        b->reset();

        // User 2 signs in.
        await(b->initWasEverLoaded());
        QVERIFY(!b->wasEverLoaded());
        home->answer(QJsonObject{{"all", titles(1, 10)}, {"continue_watching", titles(201, 202)}});
        await(b->preload());
        QVERIFY(b->isLoaded());

        // Released only after user 2's rows are in place, the order in which a late answer could
        // overwrite them.
        late.open();
        await(std::move(stale));
        QTRY_VERIFY(!b->derivingInProgress());

        const QSet<qint64> seen = everyHomeRowId(*b);
        for (qint64 id : {101, 102, 103, 104, 105})
            QVERIFY2(!seen.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(ids(b->continueWatching()), (QList<qint64>{201, 202}));
        // The late answer must not reach the store either, or user 1's titles would appear at the
        // next start. The searched text has no space after the colon, so it matches compact JSON.
        QVERIFY(!prefs->string(QStringLiteral("nivra_home_cache")).contains(QLatin1String("\"id\":104")));
        QVERIFY(b->softError().isEmpty());
    }

    void derivedRowsReplaceRankedRows()
    {
        auto b = makeBootstrap();
        home->answer(QJsonObject{{"all", titles(1, 20)}, {"best_recent_movies", titles(1, 11)}});
        // Fifteen titles are offered and twelve asked for, so the row ends at 311.
        home->page("updated", titles(300, 314));
        // 30 titles, only 5 in the year window (2023..2025 for a clock in 2024): ranked over all.
        QJsonArray best;
        // Ratings run 1 to 9 in a cycle, and only the first five titles (ratings 1 to 5) lie in
        // the window. A first place with 9.0 can therefore come only from a ranking over all
        // thirty.
        for (int i = 0; i < 30; ++i)
            best.append(title(T{.id = 400 + i, .year = i < 5 ? "2024" : "2010", .rating = double(1 + i % 9)}));
        home->page("best-recent-movies", best);
        // Thirteen titles fill the row exactly. Nothing is left for the second list, so it repeats
        // the row.
        home->page("best-recent-series", titles(500, 512, true));
        QJsonArray anime;
        for (int i = 0; i < 3; ++i)
            anime.append(title(T{.id = 600 + i, .year = "2024", .rating = 5}));
        home->page("anime", anime);
        // With the clock in 2024 the years 2025, 2024 and 2020 stay, newest first; "0" is no real
        // year and 2026 is too far ahead.
        home->page("new-releases", list({title(T{.id = 700, .year = "2020"}), title(T{.id = 701, .year = "2025"}),
                                         title(T{.id = 702, .year = "0"}), title(T{.id = 703, .year = "2026"}),
                                         title(T{.id = 704, .year = "2024"})}));
        // The random page lies beyond the end of the catalogue: the first page stands in.
        home->page("all#977", QJsonArray{});
        home->page("all#1", titles(800, 802));
        // The search catalogue knows more anime.
        for (int i = 0; i < 12; ++i)
            catalog->catalogue.append(Movie::fromJson(title(T{.id = 900 + i, .rating = double(i) * 0.5}), kFakeServer));
        catalog->catalogue.append(Movie::fromJson(title(600), kFakeServer)); // already in the row
        // Membership in this set marks a catalogue title as anime; the titles themselves carry no
        // such mark here.
        for (int i = 0; i < 12; ++i)
            catalog->animeIds.insert(900 + i);
        catalog->animeIds.insert(600);

        QSignalSpy finished(b.get(), &AppBootstrap::derivedRowsFinished);
        await(b->preload());
        QTRY_COMPARE(finished.size(), 1);

        // Each entry reads list/page size/page number. Comparing the whole list fixes the order
        // too: the pages are asked for one after another, and "all/60/1" only after page 977 came
        // back empty.
        QCOMPARE(home->pageCalls,
                 (QStringList{"updated/12/1", "best-recent-movies/60/1", "best-recent-series/60/1", "anime/60/1",
                              "new-releases/60/1", "all/60/977", "all/60/1"}));
        QCOMPARE(ids(b->recentlyUpdated()), range(300, 311));
        // Thirty ranked titles split into the first 13 and the other 17.
        QCOMPARE(b->bestRecentMovies().size(), 13);
        QCOMPARE(b->bestRecentMoviesMore().size(), 17);
        QCOMPARE(b->bestRecentMovies().first().rating, 9.0);
        QCOMPARE(ids(b->bestRecentSeries()), range(500, 512));
        QCOMPARE(ids(b->bestRecentSeriesMore()), range(500, 512));
        // 3 anime from the page, then the catalogue's by score (highest first); 600 only once.
        QCOMPARE(ids(b->animeRow()), (QList<qint64>{600, 601, 602, 911, 910, 909, 908, 907, 906, 905, 904, 903, 902}));
        // The row has room for 13: three from the page and ten of the twelve from the catalogue.
        // The two lowest scores, 0.5 and 0.0, are left over.
        QCOMPARE(ids(b->animeMore()), (QList<qint64>{901, 900}));
        QCOMPARE(ids(b->newReleases()), (QList<qint64>{701, 704, 700}));
        for (qint64 id : {800, 801, 802, 300, 400, 500, 901})
            QVERIFY2(ids(b->randomPool()).contains(id), qPrintable(QString::number(id)));
        // Id 1 arrives in both "all" and "best_recent_movies" but may be drawn only once.
        QCOMPARE(ids(b->randomPool()).count(1), 1);

        QCOMPARE(catalog->ensureCalls, 1);
        QVERIFY(!home->pickHandovers.isEmpty());
        const auto &[pools, final] = home->pickHandovers.last();
        // The last hand-over carries the finished lists and says so; the first one, made before
        // the pass, must not, or picks would be fixed from unfinished pools.
        QVERIFY(final);
        QCOMPARE(ids(pools.movies), ids(b->bestRecentMoviesMore()));
        QCOMPARE(ids(pools.anime), ids(b->animeMore()));
        QVERIFY(!home->pickHandovers.first().second); // the hand-over right after the answer
    }

    // Every page of the pass fails, yet the pass runs to its end: it emits the signal, asks for
    // the catalogue and makes the final hand-over. Rows filled from the answer keep their values.
    void derivedRowsKeepValuesOnFailures()
    {
        auto b = makeBootstrap();
        home->answer(QJsonObject{{"all", titles(1, 20)}, {"anime", titles(30, 44)}});
        for (const QString c : {"updated", "best-recent-movies", "best-recent-series", "anime", "new-releases", "all"})
            home->pageFails(c);
        QSignalSpy finished(b.get(), &AppBootstrap::derivedRowsFinished);
        await(b->preload());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!b->derivingInProgress());
        QCOMPARE(ids(b->animeRow()), range(30, 44));
        // Fifteen anime in the answer leave two after the first 13.
        QCOMPARE(ids(b->animeMore()), range(43, 44));
        // The fallback made from "all" survives: eight titles, from 20 down to 13. The updated row
        // has no such fallback and stays empty.
        QCOMPARE(ids(b->newReleases()), (QList<qint64>{20, 19, 18, 17, 16, 15, 14, 13}));
        QVERIFY(b->recentlyUpdated().isEmpty());
        QCOMPARE(catalog->ensureCalls, 1);
        QVERIFY(home->pickHandovers.last().second);
    }

    void emptyRandomFirstPageIsNotFetchedTwice()
    {
        auto b = makeBootstrap();
        home->randomPage = 1;
        home->answer(answerOf(1, 2));
        QSignalSpy finished(b.get(), &AppBootstrap::derivedRowsFinished);
        await(b->preload());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(home->pageCalls.count("all/60/1"), 1);
    }

    void derivedPassOfPreviousUserIsAbandoned()
    {
        auto b = makeBootstrap();
        Gate held;
        home->page("updated", titles(40, 45), &held);
        home->answer(answerOf(1, 3));
        QSignalSpy finished(b.get(), &AppBootstrap::derivedRowsFinished);
        await(b->preload());
        // The load itself is finished while the pass still hangs on its first page.
        QVERIFY(b->derivingInProgress());

        b->reset();
        QVERIFY(!b->derivingInProgress());
        held.open();
        // The pass goes on as soon as its page is answered, and stops there.
        QTRY_COMPARE(home->pageAnswers.count("updated/12/1"), 1);
        // This is the next page in the fixed order, so its absence shows that the pass stopped
        // right after the held one.
        QCOMPARE(home->pageCalls.count("best-recent-movies/60/1"), 0);
        QVERIFY(everyHomeRowId(*b).isEmpty());
        QCOMPARE(finished.size(), 0);

        // The next user's answer gets its own pass.
        home->pages.remove("updated");
        home->answer(answerOf(5, 6));
        await(b->preload());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(ids(b->allMovies()), range(5, 6));
    }

    void dailyPicksReceiveTheFinalPools()
    {
        // Declared before the bootstrap and so destroyed after it, because the connected sources
        // refer to this object.
        DailyPicks picks(prefs.get(), clock.get());
        AppBootstrap::Sources s = home->sources(catalog.get());
        // Has to come before the constructor, which receives the sources already wired to the real
        // picks store.
        AppBootstrap::connectDailyPicks(s, &picks);
        AppBootstrap b(prefs.get(), clock.get(), kFakeServer, s);
        home->answer(QJsonObject{{"all", titles(1, 20)}, {"best_recent_movies", titles(1, 8)}});
        QSignalSpy finished(&b, &AppBootstrap::derivedRowsFinished);
        await(b.preload());
        QVERIFY(picks.isLoaded());
        QTRY_COMPARE(finished.size(), 1);
        // Ready only with the final hand-over, hence the wait for the pass above; merely being
        // loaded is reached by the end of preload().
        QVERIFY(picks.poolsReady());
        QCOMPARE(picks.savedDay(), std::optional<qint64>(picks.currentDayIndex()));
        QVERIFY(prefs->contains(QStringLiteral("nivra_daily_picks_v1")));
    }

    void slidersAndTheirColours()
    {
        auto b = makeBootstrap();
        home->answer(QJsonObject{{"all", titles(1, 2)},
                                 {"sliders", QJsonArray{QJsonObject{{"poster_url", "/a.jpg"}, {"title", "x"}}, 5,
                                                        QJsonObject{{"image_url", "b.jpg"}}}}});
        await(b->preload());
        // The bare 5 is not an object and is dropped, which leaves two sliders.
        QCOMPARE(b->sliders().size(), 2);
        // A path with a leading slash is put on the host, one without goes below the server's
        // folder. Colours are asked for in slider order.
        QCOMPARE(home->paletteUrls, (QStringList{"http://media.test/a.jpg", "http://media.test/nivra/b.jpg"}));
    }
};

QTEST_GUILESS_MAIN(TestHomeDataBootstrap)
#include "test_homedata_bootstrap.moc"
