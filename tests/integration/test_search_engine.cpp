// The search engine against the dev server: one download for many callers, failed pages and
// the resume 30 s later, an unreadable title, the ends of the download, warm-up, the combined
// search with its fallback queries, and the home data reaching the real engine.

#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/search/movie_search_engine.h"
#include "foundation/preferences.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"
#include "services/search_catalog_link.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// The expected values below are written out for this number: page logs of "1" to "10", 11 version
// raises, 120 titles after two pages. A change here means changing them too.
constexpr int kTitles = 600; // ten pages of 60

// The fault meets only requests whose page parameter is this page, and it is used up after the
// given number of them. With page 3 and 3 times, three requests for page 3 fail and a fourth gets
// its answer.
devserver::Fault pageFault(devserver::Fault::Answer answer, int page, int times)
{
    devserver::Fault f;
    f.answer = answer;
    f.times = times;
    f.onlyWith = {{QStringLiteral("page"), QString::number(page)}};
    return f;
}

// Pages come in the order they were asked for, with repeats kept, so a retried page shows up as
// often as it was requested. Requests for other categories go to the same endpoint and are left
// out.
QStringList pageLog(devserver::DevServer &server)
{
    QStringList pages;
    for (const auto &r : server.requestsFor(QStringLiteral("get_movies_paginated"))) {
        if (r.queryValue(QStringLiteral("category")) == QLatin1String("all"))
            pages.append(r.queryValue(QStringLiteral("page")));
    }
    return pages;
}

QStringList searchLog(devserver::DevServer &server)
{
    QStringList queries;
    for (const auto &r : server.requestsFor(QStringLiteral("search")))
        queries.append(r.queryValue(QStringLiteral("q")));
    return queries;
}

// The order of the results is kept, so comparing two such lists also compares their ranking.
QList<qint64> idsOf(const QList<Movie> &titles)
{
    QList<qint64> ids;
    for (const Movie &m : titles)
        ids.append(m.id);
    return ids;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// starts with an unused server, an empty engine at version 0 and a clock that no other case has
// moved.
class TestSearchEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiService> api;
    // Holds a bare pointer to the clock and sources made from the API service, so it has to be
    // destroyed before either of them.
    std::unique_ptr<MovieSearchEngine> engine;

    // Runs the event loop, moving the engine's clock on, until the download has ended.
    bool finish(const QFuture<void> &future)
    {
        QElapsedTimer t;
        t.start();
        // The limit is real time, measured apart from the fake clock. A download that never ends
        // makes this return false and fails the caller's check instead of hanging the run.
        while (!future.isFinished() && t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Waits that the engine measures on its clock pass at 50 ms a turn without real
            // sleeping. The clock also moves after the turn in which the download ended, so it can
            // stand one step past the end on return.
            clock->advance(50);
        }
        return future.isFinished();
    }

private Q_SLOTS:
    void init()
    {
        devserver::DevServer::Options o;
        o.titles = kTitles;
        fx = std::make_unique<DevServerFixture>(o);
        QVERIFY(fx->isListening());
        clock = std::make_unique<FakeClock>();
        // A fixed moment keeps whatever the engine works out from the current date the same on any
        // day the tests run.
        clock->setNowUtc(QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
        ApiService::Options ao;
        ao.server = ServerConfig::fromEnvironment();
        api = std::make_unique<ApiService>(ao);
        api->setToken(fx->demoToken());
        engine = std::make_unique<MovieSearchEngine>(clock.get(), api->server(), MovieSearchEngine::sourcesFrom(api.get()));
    }
    // Goes from user to used: engine, then API service, then server. The clock stays until the
    // next init() replaces it, when no engine points to it any more.
    void cleanup()
    {
        engine.reset();
        api.reset();
        fx.reset();
    }

    void oneDownloadForTwoCallers()
    {
        // Listening starts before the first call, so the count below includes the very first
        // raise.
        QSignalSpy versions(engine.get(), &MovieSearchEngine::versionChanged);
        const QFuture<void> a = engine->ensureCatalog();
        // Both calls come before the event loop turns, so the second one meets a download already
        // under way. Each page appearing once in the log shows that it joined that download.
        const QFuture<void> b = engine->ensureCatalog();
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Loading);
        QVERIFY(finish(a));
        QVERIFY(b.isFinished());
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        QCOMPARE(engine->allMovies().size(), kTitles);
        QCOMPARE(pageLog(fx->server()), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        const auto first = fx->server().requestsFor(QStringLiteral("get_movies_paginated")).first();
        QCOMPARE(first.queryValue(QStringLiteral("limit")), QStringLiteral("60"));
        // A raise per stored page and one at the end.
        QCOMPARE(versions.size(), 11);
        // Equal to the number of signals, so the version starts at 0 and rises by one with each.
        QCOMPARE(engine->version(), 11);

        // Complete: nothing more is asked.
        QVERIFY(engine->ensureCatalog().isFinished());
        QCOMPARE(pageLog(fx->server()).size(), 10);
    }

    // Three failed requests of one page end the download part-way; it resumes after the last
    // stored page, but only 30 s after the failure.
    void failedPagesThenResume()
    {
        fx->server().setFault(QStringLiteral("get_movies_paginated"), pageFault(devserver::Fault::Answer::ErrorEnvelope, 3, 3));
        QVERIFY(finish(engine->ensureCatalog()));
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Partial);
        QVERIFY(engine->lastFailureMs().has_value());
        // The last page counts what was stored, not what was asked for: page 3 was requested three
        // times, yet this stays 2, and 2 x 60 gives the 120 titles.
        QCOMPARE(engine->lastPage(), 2);
        QCOMPARE(engine->allMovies().size(), 120);
        QCOMPARE(pageLog(fx->server()), (QStringList{"1", "2", "3", "3", "3"}));

        // During the pause the call hands back a finished future and sends nothing. A finished
        // future therefore does not mean a whole catalogue; the state tells that.
        QVERIFY(engine->ensureCatalog().isFinished());
        // Together with the last 50 ms step finish() can add, the clock is now about 29,050 ms
        // past the failure, still short of 30 s. The further 1,000 ms below crosses the limit.
        clock->advance(29000);
        QVERIFY(engine->ensureCatalog().isFinished());
        QCOMPARE(pageLog(fx->server()).size(), 5);
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Partial);

        clock->advance(1000);
        const QFuture<void> resumed = engine->ensureCatalog();
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Loading);
        QVERIFY(finish(resumed));
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        // Skips the five requests logged before the pause. The resume begins with page 3, and
        // pages 1 and 2 are not fetched again.
        QCOMPARE(pageLog(fx->server()).mid(5), (QStringList{"3", "4", "5", "6", "7", "8", "9", "10"}));
        QCOMPARE(engine->allMovies().size(), kTitles);
    }

    // An application that starts offline gets its catalogue once the network is back.
    void offlineStartThenOnline()
    {
        // Neither a page nor a count is set, so the fault holds for every catalogue request until
        // clearFaults().
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        down.httpStatus = 503;
        fx->server().setFault(QStringLiteral("get_movies_paginated"), down);
        QVERIFY(finish(engine->ensureCatalog()));
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Partial);
        // Partial also covers a download that failed on its first page and stored nothing.
        QVERIFY(engine->allMovies().isEmpty());
        fx->server().clearFaults();
        clock->advance(30000);
        QVERIFY(finish(engine->ensureCatalog()));
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        QCOMPARE(engine->allMovies().size(), kTitles);
    }

    void unreadableTitleIsSkipped()
    {
        fx->server().setFault(QStringLiteral("get_movies_paginated"), pageFault(devserver::Fault::Answer::UnreadableTitle, 2, 1));
        QVERIFY(finish(engine->ensureCatalog()));
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        // Ten requests mean that the page with the unreadable entry was not asked for again, and
        // the full count below that none of its readable titles were lost.
        QCOMPARE(pageLog(fx->server()).size(), 10);
        QCOMPARE(engine->allMovies().size(), kTitles);
    }

    // Each row patches the data of one page, then gives the last page reached and the titles
    // stored. Only a boolean true in has_more leads to another page.
    void downloadEnds_data()
    {
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<int>("titles");
        // The page that says there is no more still counts: its 60 titles are stored, making 120
        // with those of page 1.
        QTest::newRow("has_more false") << QJsonObject{{"has_more", false}} << 2 << 2 << 120;
        QTest::newRow("has_more 1 is not true") << QJsonObject{{"has_more", 1}} << 1 << 1 << 60;
        QTest::newRow("has_more as text") << QJsonObject{{"has_more", "true"}} << 1 << 1 << 60;
        // An empty page ends the download even if has_more is not touched. It counts as the last
        // page, 3, but adds nothing, so the titles stay at 2 x 60.
        QTest::newRow("empty page") << QJsonObject{{"movies", QJsonArray()}} << 3 << 3 << 120;
    }
    void downloadEnds()
    {
        QFETCH(QJsonObject, patch);
        QFETCH(int, page);
        QFETCH(int, lastPage);
        QFETCH(int, titles);
        devserver::Fault f = pageFault(devserver::Fault::Answer::PatchData, page, 1);
        f.dataPatch = patch;
        fx->server().setFault(QStringLiteral("get_movies_paginated"), f);
        QVERIFY(finish(engine->ensureCatalog()));
        // An early end announced by the server is Ready, not Partial, although far fewer than 600
        // titles came. Partial is for failures.
        QCOMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        QCOMPARE(engine->lastPage(), lastPage);
        QCOMPARE(pageLog(fx->server()).size(), lastPage);
        QCOMPARE(engine->allMovies().size(), titles);
    }

    void warmAndFastSearch()
    {
        QVERIFY(finish(engine->ensureCatalog()));
        const int version = engine->version();
        const QList<Movie> all = engine->allMovies();

        // Known titles and id 0 add nothing.
        Movie none = all.first();
        none.id = 0;
        engine->warm({all.at(0), all.at(1), none});
        QCOMPARE(engine->version(), version);
        QCOMPARE(engine->allMovies().size(), kTitles);

        // The fast search sees only warmed titles, not the downloaded ones.
        QVERIFY(engine->searchFast(QStringLiteral("Silent River")).isEmpty());
        QCOMPARE(engine->searchSync(QStringLiteral("Silent River"), 5).first().id, qint64(devserver::DevSeed::LatinMovie));
        // A copy of a real title keeps its other fields filled; the new id makes it a new entry,
        // and the new title a word to look for.
        Movie extra = all.first();
        extra.id = 900001;
        extra.title = QStringLiteral("Zanzibar Nights");
        engine->warm({extra});
        QCOMPARE(engine->version(), version + 1);
        QCOMPARE(idsOf(engine->searchFast(QStringLiteral("zanzibar"))), (QList<qint64>{900001}));
        // A single letter gives no answer from the fast search, although the warmed title begins
        // with it.
        QVERIFY(engine->searchFast(QStringLiteral("z")).isEmpty());
        QVERIFY(engine->searchSync(QStringLiteral("   "), 10).isEmpty());
    }

    // Each row differs from the stored title in one way that matching has to bridge. In the first,
    // the query has Latin digits and the title Persian ones; in the typo row, one l is missing.
    void matchingCases_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("persian digits in a query") << "مسافران 1400" << "مسافران ۱۴۰۰";
        QTest::newRow("arabic kaf and yeh in the title") << "کتاب علی" << "كتاب علي";
        QTest::newRow("zwnj typed as a space") << "خانه ی دوست" << "خانه‌ی دوست کجاست؟";
        QTest::newRow("roman numeral as a number") << "rocky 2" << "Rocky II";
        QTest::newRow("persian name of a latin title") << "بتمن" << "The Batman";
        QTest::newRow("typo") << "interstelar" << "Interstellar";
        QTest::newRow("original title") << "gisaengchung" << "انگل";
    }
    void matchingCases()
    {
        QFETCH(QString, query);
        QFETCH(QString, expectedTitle);
        QVERIFY(finish(engine->ensureCatalog()));
        const QList<Movie> found = engine->searchSync(query, 10);
        QVERIFY2(!found.isEmpty(), qPrintable(query));
        // Only the top result is checked, so other titles may follow it.
        QCOMPARE(found.first().title, expectedTitle);
    }

    void animeFilmPassesMoviesAndAnime()
    {
        QVERIFY(finish(engine->ensureCatalog()));
        Movie film;
        for (const Movie &m : engine->allMovies()) {
            if (m.id == devserver::DevSeed::AnimeMovie)
                film = m;
        }
        // Fails here if the catalogue lacks the seeded title, before an empty record reaches the
        // type checks.
        QCOMPARE(film.id, qint64(devserver::DevSeed::AnimeMovie));
        QVERIFY(engine->matchesType(film, SearchContentType::Movies));
        QVERIFY(engine->matchesType(film, SearchContentType::Anime));
        QVERIFY(!engine->matchesType(film, SearchContentType::Series));
        QVERIFY(engine->matchesType(film, SearchContentType::All));
    }

    // The sent column is the exact list of server queries in order. Three words give the whole
    // query, the first two words, the last two, then "homecoming" without its last letter. Four
    // letters are cut to three, but three are not cut further.
    void fallbackQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("found");
        QTest::newRow("spider man homecoming") << "spider man homecoming"
                                               << QStringList{"spider man homecoming", "spider man", "man homecoming", "homecomin"} << true;
        QTest::newRow("three letters: none") << "qzx" << QStringList{"qzx"} << false;
        QTest::newRow("four letters: one") << "qzxw" << QStringList{"qzxw", "qzx"} << false;
    }
    void fallbackQueries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        QFETCH(bool, found);
        const QList<Movie> result = await(SmartSearch::searchCatalog(engine.get(), query));
        QCOMPARE(searchLog(fx->server()), sent);
        QCOMPARE(!result.isEmpty(), found);
        if (found) {
            // The server's titles are warmed, so the fast search finds them next time.
            QVERIFY(!engine->searchFast(QStringLiteral("homecoming")).isEmpty());
        }
    }

    // Home rows read back thin from an older cache must not hide the full records: a restart
    // with such a cache still finds a home title by its Persian title.
    void restartWithThinCacheFindsPersianTitle()
    {
        // Outlives both bootstraps and carries the cache from one to the other, as stored
        // preferences would across a restart.
        Preferences prefs;
        {
            // This run gets no link to the engine, so its full records do not warm it. The second
            // run starts with an engine that knows no titles.
            AppBootstrap::Sources s = AppBootstrap::sourcesFrom(api.get());
            AppBootstrap first(&prefs, clock.get(), api->server(), s);
            await(first.initWasEverLoaded());
            await(first.preload());
            QVERIFY(first.isLoaded());
            QTRY_VERIFY_WITH_TIMEOUT(!first.derivingInProgress(), 10000);
        }
        // What an older cache writer kept of each title: no Persian or original title, no
        // year, no views.
        QJsonObject cached = QJsonDocument::fromJson(prefs.string(QStringLiteral("nivra_home_cache")).toUtf8()).object();
        QJsonArray rowAll = cached.value("all").toArray();
        QVERIFY(!rowAll.isEmpty());
        QString persianTitle;
        for (qsizetype i = 0; i < rowAll.size(); ++i) {
            QJsonObject t = rowAll.at(i).toObject();
            // The title chosen must have a Persian name that differs from its main title. Were
            // they the same, the thin row would still be found by it and the test would show
            // nothing.
            if (persianTitle.isEmpty() && t.value("persian_title").toString() != t.value("title").toString())
                persianTitle = t.value("persian_title").toString();
            for (const char *key : {"persian_title", "original_title", "year", "views_count", "release_date"})
                t.remove(QLatin1String(key));
            // toObject() gave a copy, so the stripped title has to be put back into the array, and
            // the array into the cache object further down.
            rowAll[i] = t;
        }
        QVERIFY(!persianTitle.isEmpty());
        cached.insert("all", rowAll);
        // These rows can hold the same titles with all their fields, which would bring back what
        // was just stripped.
        for (const char *row : {"trending", "movies", "series", "new_releases", "updated_series", "best_recent_movies",
                                "best_recent_series", "anime", "continue_watching"})
            cached.remove(QLatin1String(row));
        prefs.setString(QStringLiteral("nivra_home_cache"), QString::fromUtf8(QJsonDocument(cached).toJson(QJsonDocument::Compact)));

        // Restart, offline at first: only the cached rows are shown and warmed.
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::ErrorEnvelope;
        down.httpStatus = 503;
        fx->server().setFault(QStringLiteral("home_preload"), down);
        // The bootstrap keeps only a pointer to the link, so the link is declared first and
        // destroyed after it.
        SearchCatalogLink link(engine.get());
        AppBootstrap::Sources s = AppBootstrap::sourcesFrom(api.get());
        s.search = &link;
        AppBootstrap second(&prefs, clock.get(), api->server(), s);
        await(second.initWasEverLoaded());
        await(second.preload());
        QVERIFY(second.hasData());
        QVERIFY(!engine->allMovies().isEmpty());
        // Close matches may still turn up other titles, so an empty answer is not required, only
        // that the first result does not carry this Persian title.
        QVERIFY(engine->searchSync(persianTitle, 5).isEmpty() || engine->searchSync(persianTitle, 5).first().persianTitle != persianTitle);

        // The catalogue's full records replace the thin ones.
        fx->server().clearFaults();
        QVERIFY(finish(engine->ensureCatalog()));
        const QList<Movie> found = engine->searchSync(persianTitle, 5);
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.first().persianTitle, persianTitle);
        // The fast search covers warmed titles only, and this one was warmed from its thin row.
        // Finding it by its Persian title shows that the full record replaced the thin one there
        // as well.
        QVERIFY(!engine->searchFast(persianTitle).isEmpty());

        // Records that went through the cache form keep what searching needs.
        MovieSearchEngine fresh(clock.get(), api->server(), {});
        Movie roundTripped = Movie::fromJson(found.first().toJson(), api->server());
        fresh.warm({roundTripped});
        QCOMPARE(fresh.searchFast(persianTitle).size(), 1);
        QVERIFY(fresh.documentOf(roundTripped)->views > 0);
    }

    // The home data of the running app warms the application's one engine and starts its
    // download.
    void homeDataReachesTheEngine()
    {
        // Declared before the services, so the directory is removed only after they are gone.
        TempDir dir;
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.memoryPreferences = true;
        AppServices services(o);
        services.api()->setToken(fx->demoToken());
        auto bootstrap = FeatureWiring::makeAppBootstrap(&services);
        await(bootstrap->initWasEverLoaded());
        await(bootstrap->preload());
        QVERIFY(bootstrap->isLoaded());
        MovieSearchEngine *appEngine = services.searchEngine();
        QVERIFY(appEngine);
        // The preload has only just ended, so these are the titles handed over from the home data.
        QVERIFY(!appEngine->allMovies().isEmpty());
        // Nothing in this test calls ensureCatalog(); leaving Idle shows that the home data
        // started the download. The fake clock is not passed to these services, so the waits here
        // are in real time.
        QTRY_VERIFY_WITH_TIMEOUT(appEngine->state() != MovieSearchEngine::CatalogState::Idle, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(appEngine->state(), MovieSearchEngine::CatalogState::Ready, 30000);
        QCOMPARE(appEngine->allMovies().size(), kTitles);
        bool sawAnimeFilm = false;
        for (const Movie &m : appEngine->allMovies()) {
            if (m.id == devserver::DevSeed::AnimeMovie) {
                QVERIFY(services.homeSearchCatalog()->isAnime(m));
                sawAnimeFilm = true;
            }
        }
        // Without this check the loop would also pass if the film were not in the catalogue at
        // all.
        QVERIFY(sawAnimeFilm);
    }
};

QTEST_GUILESS_MAIN(TestSearchEngine)
#include "test_search_engine.moc"
