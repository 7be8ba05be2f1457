// The search tab's state object against the dev server, on a fake clock: the debounce and the
// search numbers that drop late answers (first page, deepening, load-more), deepening up to
// page 4, the fallback queries, failures, the view states, re-ranks while the catalogue grows,
// the type filter, the recent lists with their storage and dialogs, and the trending sources.

#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/search/movie_search_engine.h"
#include "features/search/domain/recent_searches.h"
#include "features/search/presentation/search_screen_state.h"
#include "foundation/preferences.h"
#include "presentation/navigation/navigation_provider.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// Keeps the list's order, so comparing two results checks the ranking as well as which titles are
// in it.
QList<qint64> idsOf(const QList<Movie> &titles)
{
    QList<qint64> ids;
    for (const Movie &m : titles)
        ids.append(m.id);
    return ids;
}

} // namespace

// Runs each case on a fresh server, engine and preferences from init(), with a fake clock that
// moves only by advance(). Debounce, rest and re-rank times are therefore exact, while the
// server's answers arrive in real time and are waited for with QTRY_ macros. The objects hold raw
// pointers to one another, so the order in init() and cleanup() matters.
class TestSearchTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<MovieSearchEngine> engine;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<RecentSearches> recents;
    std::unique_ptr<NavigationProvider> nav;
    // Made by each case rather than by init(), because local titles, faults or home data often
    // have to be in place before the state exists.
    std::unique_ptr<SearchScreenState> st;
    // Not reset between cases, and shared by server titles and local ones, so a merge of both
    // can't take two different titles for the same one.
    qint64 m_nextId = 800000;

    // Adds `count` titles to the server's catalogue whose search text holds `word`.
    QList<qint64> addTitles(const QString &word, int count, bool series = false)
    {
        // Ids are returned in the order added, which is also ascending. The titles read "word 1",
        // "word 2" and so on.
        QList<qint64> ids;
        for (int i = 0; i < count; ++i) {
            const qint64 id = ++m_nextId;
            devserver::DevSeed::Title title;
            title.id = id;
            title.title = word + QStringLiteral(" ") + QString::number(i + 1);
            title.series = series;
            title.rating = 7.0;
            // With equal ratings, the views fall by one per title (1000, 999, 998), so no two
            // titles of one call are alike in popularity.
            title.views = 1000 - i;
            ids.append(fx->server().seed().addTitle(title));
        }
        return ids;
    }

    // Titles only the local engine knows (as if from the home data).
    QList<Movie> warmLocal(const QString &word, int count, bool series = false)
    {
        // Ids come back in the order warmed. The server never hears of these titles, so one in a
        // result list can come only from the engine.
        QList<Movie> titles;
        for (int i = 0; i < count; ++i) {
            Movie m;
            m.id = ++m_nextId;
            m.title = word + QStringLiteral(" local ") + QString::number(i + 1);
            m.isSeries = series;
            titles.append(m);
        }
        // Also serves as the growth signal: with a state alive, this call can re-rank its list
        // before it returns, which the re-rank cases rely on.
        engine->warm(titles);
        return titles;
    }

    // Gives one parameter of every search request, in the order the server logged them: "q" shows
    // which texts were asked for, "page" how far a query was deepened.
    QStringList searchLog(const QString &key = QStringLiteral("q"))
    {
        QStringList out;
        for (const auto &r : fx->server().requestsFor(QStringLiteral("search")))
            out.append(r.queryValue(key));
        return out;
    }

    // Without a bootstrap the state has no home data to take trending titles from. `embedded` is
    // true for the tab and false for a search screen pushed as a route.
    std::unique_ptr<SearchScreenState> makeState(AppBootstrap *bootstrap = nullptr, bool embedded = true)
    {
        SearchScreenState::Dependencies d;
        d.engine = engine.get();
        d.api = api.get();
        d.bootstrap = bootstrap;
        d.navigation = nav.get();
        d.recents = recents.get();
        d.clock = clock.get();
        return std::make_unique<SearchScreenState>(d, embedded);
    }

    // Types a query and lets the debounce fire; waits for the first answer.
    void search(const QString &text)
    {
        // Returns once the first answer is in, fallback queries included. Deepening to further
        // pages may still be running, so callers that look at pages wait again. A timeout here
        // leaves only this helper: the case is marked failed, but its next lines still run.
        st->runSearch(text);
        clock->advance(SearchScreenState::kDebounceMs);
        QTRY_VERIFY(!st->isLoading());
    }

private Q_SLOTS:
    void init()
    {
        // Comes first because the API token is taken from the running server.
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        clock = std::make_unique<FakeClock>();
        clock->setNowUtc(QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
        ApiService::Options ao;
        ao.server = ServerConfig::fromEnvironment();
        api = std::make_unique<ApiService>(ao);
        api->setToken(fx->demoToken());
        // The catalogue download is not what these cases look at: it finds an empty catalogue.
        MovieSearchEngine::Sources sources = MovieSearchEngine::sourcesFrom(api.get());
        // Replaces just the catalogue source; the rest still go to the dev server. Answering
        // has_more false ends the download after this single empty page.
        sources.catalogPage = [](int, int) -> QCoro::Task<QJsonValue> {
            co_return QJsonObject{{QStringLiteral("movies"), QJsonArray()}, {QStringLiteral("has_more"), false}};
        };
        engine = std::make_unique<MovieSearchEngine>(clock.get(), api->server(), sources);
        prefs = std::make_unique<Preferences>();
        recents = std::make_unique<RecentSearches>(prefs.get(), api->server());
        nav = std::make_unique<NavigationProvider>();
        // Puts the search tab in front, the situation in which a soft back may clear the query.
        nav->setCurrentIndex(SearchScreenState::kSearchTab);
        // Last, so that requests made while setting up can't show up in the exact request lists
        // the cases compare.
        fx->server().clearRequestLog();
    }
    void cleanup()
    {
        // Users go before what they point to. The state must be first: its destruction can still
        // commit the current query to the recent list, which in turn saves to the preferences. The
        // clock is left for the next init() to replace, when nothing refers to it any more.
        st.reset();
        nav.reset();
        recents.reset();
        prefs.reset();
        engine.reset();
        api.reset();
        fx.reset();
    }

    // ---- typing and the server ----

    void typingSendsOneRequestForTheRestedText()
    {
        const QList<Movie> local = warmLocal(QStringLiteral("abcd"), 3);
        addTitles(QStringLiteral("abcd"), 1);
        st = makeState();
        for (const QString &q : {QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("abcd")}) {
            st->runSearch(q);
            // The local titles follow every keystroke.
            QCOMPARE(st->allResults().size(), 3);
            QCOMPARE(st->view(), QStringLiteral("results"));
            // Shorter than the debounce, so each keystroke restarts the wait: 450 ms pass in all,
            // yet no text has rested long enough to be sent.
            clock->advance(150);
        }
        // Gives a request sent too early the chance to go out before the log is checked.
        QCoreApplication::processEvents();
        QCOMPARE(searchLog(), QStringList());
        // Brings the last text to 150 + 50 = 200 ms of rest, which fires the debounce.
        clock->advance(50);
        QTRY_VERIFY(!st->isLoading());
        QCOMPARE(searchLog(), QStringList{QStringLiteral("abcd")});
        QVERIFY(st->showLoadingRow() == false);
    }

    void lateFirstAnswerIsDropped()
    {
        addTitles(QStringLiteral("qorvex"), 5);
        devserver::Fault slow;
        slow.delayMs = 400;
        // Slows the first query alone, so the answer to the second one overtakes it.
        slow.onlyWith = {{QStringLiteral("q"), QStringLiteral("qorv")}};
        fx->server().setFault(QStringLiteral("search"), slow);
        st = makeState();
        st->runSearch(QStringLiteral("qorv"));
        clock->advance(200);
        // The first request has to be at the server before the next query is typed; otherwise
        // there would be no late answer to drop.
        QTRY_COMPARE(searchLog().size(), 1);
        // Matches no title, so anything in the list at the end could have come only from the late
        // answer.
        st->runSearch(QStringLiteral("zzzqqq"));
        clock->advance(200);
        QTRY_VERIFY(!st->isLoading());
        // Waiting for the count proves the late answer has arrived, so the empty list below is not
        // just a list checked too soon.
        QTRY_COMPARE(st->droppedAnswers(), 1);
        QVERIFY(st->allResults().isEmpty());
        QCOMPARE(st->view(), QStringLiteral("empty"));
    }

    // Pages hold 50 titles. A short first page (49) ends the search, while a full one leads on to
    // page 2 and sets hasMore, which a later short or empty page leaves true. `page` is the last
    // page that brought titles: with 50 titles, page 2 is asked for but the number stays 1; 120
    // titles make 50 + 50 + 20 and reach 3.
    void firstPageDecidesDeepening_data()
    {
        QTest::addColumn<int>("titles");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("49: one page") << 49 << QStringList{"1"} << 1 << false;
        QTest::newRow("50: page 2 empty") << 50 << QStringList{"1", "2"} << 1 << true;
        QTest::newRow("120: page 3 short") << 120 << QStringList{"1", "2", "3"} << 3 << true;
        QTest::newRow("260: up to page 4") << 260 << QStringList{"1", "2", "3", "4"} << 4 << true;
    }
    void firstPageDecidesDeepening()
    {
        QFETCH(int, titles);
        QFETCH(QStringList, pages);
        QFETCH(int, page);
        QFETCH(bool, hasMore);
        addTitles(QStringLiteral("vormak"), titles);
        st = makeState();
        search(QStringLiteral("vormak"));
        // Deepening goes on after search() returns, so both the log and the page number are waited
        // for.
        QTRY_COMPARE(searchLog(QStringLiteral("page")), pages);
        QTRY_COMPARE(st->page(), page);
        QCOMPARE(st->hasMore(), hasMore);
        // Four pages of 50 are the most that deepening loads, so 260 titles show 200.
        QTRY_COMPARE(st->allResults().size(), std::min(titles, 200));
        QCOMPARE(st->showEndNote(), !hasMore);
        // Without a further page nothing is asked for at the end of the list.
        if (!hasMore) {
            st->scrolled(0);
            QVERIFY(!st->isLoadingMore());
        }
    }

    void loadMoreAppendsAndDropsAnOldQuerysPage()
    {
        // Six full pages of 50: deepening takes four, scrolling takes the fifth, and the sixth is
        // left for the late answer.
        addTitles(QStringLiteral("velkor"), 300);
        st = makeState();
        search(QStringLiteral("velkor"));
        QTRY_COMPARE(st->page(), 4);
        QCOMPARE(st->allResults().size(), 200);

        // Position 150 of 200 is close enough to the end to ask for page 5, and the loading flag
        // is set before the call returns.
        st->scrolled(150);
        QVERIFY(st->isLoadingMore());
        QTRY_VERIFY(!st->isLoadingMore());
        QCOMPARE(st->page(), 5);
        QCOMPARE(st->allResults().size(), 250);
        QVERIFY(st->hasMore());

        // A slow page 6, and a new query typed while it runs.
        devserver::Fault slow;
        slow.delayMs = 400;
        // Matched by page number, so only the old query's sixth page is held back.
        slow.onlyWith = {{QStringLiteral("page"), QStringLiteral("6")}};
        fx->server().setFault(QStringLiteral("search"), slow);
        st->loadMore();
        // As with a late first answer, the request must have reached the server before the new
        // query makes it outdated.
        QTRY_VERIFY(searchLog(QStringLiteral("page")).contains(QStringLiteral("6")));
        const QList<Movie> local = warmLocal(QStringLiteral("brantel"), 2);
        // The clock isn't moved after this, so the debounce doesn't fire and the list holds the
        // local titles alone. Page number and loading flag must be reset by the typing itself.
        st->runSearch(QStringLiteral("brantel"));
        QTRY_COMPARE(st->droppedAnswers(), 1);
        QVERIFY(!st->isLoadingMore());
        QCOMPARE(idsOf(st->allResults()), idsOf(local));
        QCOMPARE(st->page(), 1);
    }

    void fallbacksRankTheFirstNonEmptyAnswer()
    {
        const QList<qint64> ids = addTitles(QStringLiteral("zorblax"), 3);
        st = makeState();
        search(QStringLiteral("zorblaxqq home"));
        // The full text comes first, then each of its words, then the first word with one and with
        // two letters cut off. Only "zorblax" finds titles, so all five requests are made. They
        // are in the log as soon as search() returns because loading lasts until the fallbacks are
        // done.
        QCOMPARE(searchLog(), (QStringList{QStringLiteral("zorblaxqq home"), QStringLiteral("zorblaxqq"),
                                           QStringLiteral("home"), QStringLiteral("zorblaxq"),
                                           QStringLiteral("zorblax")}));
        QList<qint64> got = idsOf(st->allResults());
        // Sorted because this case checks which titles were found, not how they rank; `ids` is
        // already ascending.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, ids);
        QCOMPARE(st->view(), QStringLiteral("results"));
        // Nothing anywhere: four fallbacks, then the no-result view.
        fx->server().clearRequestLog();
        search(QStringLiteral("qqqqwwwweeee"));
        QCOMPARE(searchLog().size(), 5);
        QCOMPARE(st->view(), QStringLiteral("empty"));
    }

    void failingServer_data()
    {
        QTest::addColumn<bool>("withLocal");
        QTest::newRow("local titles stay") << true;
        QTest::newRow("failure shown") << false;
    }
    // The same failing answer is shown or hidden depending on whether the engine has titles for
    // the query: local results win over the error view, and the error text stays empty.
    void failingServer()
    {
        QFETCH(bool, withLocal);
        if (withLocal)
            warmLocal(QStringLiteral("dravon"), 2);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("جستجو ممکن نیست");
        fx->server().setFault(QStringLiteral("search"), f);
        st = makeState();
        search(QStringLiteral("dravon"));
        if (withLocal) {
            QCOMPARE(st->view(), QStringLiteral("results"));
            QCOMPARE(st->allResults().size(), 2);
            QVERIFY(st->errorText().isEmpty());
        } else {
            QCOMPARE(st->view(), QStringLiteral("error"));
            QCOMPARE(st->errorText(), QStringLiteral("جستجو ممکن نیست"));
        }
    }

    void viewStatesOfShortAndBlankQueries()
    {
        addTitles(QStringLiteral("x"), 1);
        st = makeState();
        // "idle" belongs to an empty text. Blanks count as a query that finds nothing and give
        // "empty" instead, as the end of this case shows.
        QCOMPARE(st->view(), QStringLiteral("idle"));
        // One letter: the local engine answers nothing, so the loading grid shows.
        st->runSearch(QStringLiteral("x"));
        QCOMPARE(st->view(), QStringLiteral("loading"));
        clock->advance(200);
        QTRY_VERIFY(st->view() != QLatin1String("loading"));
        // Blanks only: no result, no chips, nothing asked.
        fx->server().clearRequestLog();
        st->runSearch(QStringLiteral("   "));
        clock->advance(200);
        QCOMPARE(st->view(), QStringLiteral("empty"));
        QVERIFY(!st->showChips());
        QCOMPARE(searchLog(), QStringList());
        st->runSearch(QString());
        QCOMPARE(st->view(), QStringLiteral("idle"));
    }

    void typeFilterNarrowsWithoutSearching()
    {
        warmLocal(QStringLiteral("kelvar"), 3, false);
        st = makeState();
        search(QStringLiteral("kelvar"));
        QCOMPARE(st->results()->count(), 3);
        // Taken as a baseline rather than a fixed number: the server doesn't know these titles, so
        // the search has also sent fallback queries.
        const int requests = fx->server().requestCount(QStringLiteral("search"));
        // Chip 2 lets only series through and chip 1 only films; the local titles are films. The
        // chip narrows results(), while allResults() keeps the full list, so going back to chip 1
        // needs no new search.
        st->setTypeFilter(2);
        QCOMPARE(st->results()->count(), 0);
        QCOMPARE(st->allResults().size(), 3);
        QCOMPARE(st->view(), QStringLiteral("empty"));
        st->setTypeFilter(1);
        QCOMPARE(st->results()->count(), 3);
        QCOMPARE(fx->server().requestCount(QStringLiteral("search")), requests);
        // A new query keeps the chip.
        st->runSearch(QStringLiteral("kelva"));
        QCOMPARE(st->typeFilter(), 1);
    }

    void reranksAsTheCatalogueGrows()
    {
        warmLocal(QStringLiteral("tarnix"), 1);
        st = makeState();
        search(QStringLiteral("tarnix"));
        QCOMPARE(st->allResults().size(), 1);
        // Longer than the 800 ms gap between re-ranks, so the next growth shows at once.
        clock->advance(900);
        warmLocal(QStringLiteral("tarnix"), 1);
        QCOMPARE(st->allResults().size(), 2);
        // Within 800 ms of that re-rank the next growth waits.
        clock->advance(300);
        warmLocal(QStringLiteral("tarnix"), 1);
        QCOMPARE(st->allResults().size(), 2);
        // Now 900 ms after the last re-rank, so the next growth is let through and brings the
        // title that was waiting with it: 2 + 2 = 4.
        clock->advance(600);
        warmLocal(QStringLiteral("tarnix"), 1);
        QCOMPARE(st->allResults().size(), 4);
        // Past page 1 the list stays as the pages made it.
        addTitles(QStringLiteral("morvane"), 120);
        search(QStringLiteral("morvane"));
        // All three pages must be in before the size is noted, or deepening itself would change
        // it.
        QTRY_COMPARE(st->page(), 3);
        const int before = int(st->allResults().size());
        // Far beyond the 800 ms gap, so the unchanged list is due to the page number and not to
        // the pause.
        clock->advance(2000);
        warmLocal(QStringLiteral("morvane"), 1);
        QCOMPARE(int(st->allResults().size()), before);
    }

    // Growth re-ranks read the warmed titles (searchFast) until 1.5 s after the keystroke and
    // the whole catalogue (searchSync) from then on: a title only the download brought leaves
    // and comes back with that switch.
    void rerankSwitchesToTheWholeCatalogue_data()
    {
        // Counted from the keystroke. The limit itself still belongs to the fast window, hence
        // rows at the limit and 1 ms past it.
        QTest::addColumn<qint64>("rerankAfter");
        QTest::addColumn<bool>("downloadedShown");
        QTest::newRow("1.5 s: warmed titles") << qint64(SearchScreenState::kFastWindowMs) << false;
        QTest::newRow("1.5 s and 1 ms: whole catalogue") << qint64(SearchScreenState::kFastWindowMs + 1) << true;
    }
    void rerankSwitchesToTheWholeCatalogue()
    {
        QFETCH(qint64, rerankAfter);
        QFETCH(bool, downloadedShown);
        // Static, so the lambda below can use it without a capture, and well above the ids that
        // m_nextId hands out.
        static constexpr qint64 downloadedId = 990001;
        MovieSearchEngine::Sources sources = MovieSearchEngine::sourcesFrom(api.get());
        sources.catalogPage = [](int, int) -> QCoro::Task<QJsonValue> {
            const QJsonObject title{{QStringLiteral("id"), downloadedId}, {QStringLiteral("title"), QStringLiteral("quorvik downloaded")}};
            co_return QJsonObject{{QStringLiteral("movies"), QJsonArray{title}}, {QStringLiteral("has_more"), false}};
        };
        // Must happen before makeState(), since the state keeps a pointer to the engine it is
        // given.
        engine = std::make_unique<MovieSearchEngine>(clock.get(), api->server(), sources);
        engine->ensureCatalog();
        // The downloaded title has to be in the catalogue before the search. It is never passed to
        // warm(), so searchFast doesn't find it.
        QTRY_VERIFY(engine->state() == MovieSearchEngine::CatalogState::Ready);
        warmLocal(QStringLiteral("quorvik"), 1);
        st = makeState();
        // Read before search(), which moves the clock by the debounce.
        const qint64 typedAt = clock->nowMs();
        search(QStringLiteral("quorvik"));
        // The server's answer is merged with the whole catalogue.
        QVERIFY(idsOf(st->allResults()).contains(downloadedId));
        // Takes off the time search() has already used, so the growth on the next line falls
        // exactly rerankAfter ms after the keystroke.
        clock->advance(typedAt + rerankAfter - clock->nowMs());
        warmLocal(QStringLiteral("quorvik"), 1);
        // Two titles are warmed; the third is the downloaded one, present only when the whole
        // catalogue is read.
        QCOMPARE(st->allResults().size(), downloadedShown ? 3 : 2);
        QCOMPARE(idsOf(st->allResults()).contains(downloadedId), downloadedShown);
    }

    // ---- recent lists ----

    void recentQueries()
    {
        st = makeState();
        // One more than the list holds: the eleventh query pushes out the oldest, "query1".
        // Committing needs no finished search, so the clock stays still.
        for (int i = 1; i <= 11; ++i) {
            st->runSearch(QStringLiteral("query%1").arg(i));
            st->commitRecent();
        }
        QCOMPARE(recents->queries().size(), 10);
        QCOMPARE(recents->queries().first(), QStringLiteral("query11"));
        QVERIFY(!recents->queries().contains(QStringLiteral("query1")));
        // Already in the list and typed with blanks around it: the text is trimmed and the old
        // entry moves to the front instead of appearing twice.
        st->runSearch(QStringLiteral("  query5 "));
        st->commitRecent();
        QCOMPARE(recents->queries().first(), QStringLiteral("query5"));
        QCOMPARE(recents->queries().count(QStringLiteral("query5")), 1);
        // A single letter is too short to be remembered.
        st->runSearch(QStringLiteral("q"));
        st->commitRecent();
        QVERIFY(!recents->queries().contains(QStringLiteral("q")));
        QCOMPARE(prefs->getStringList(QStringLiteral("nivra_recent_searches")).value_or(QStringList()), recents->queries());
    }

    void restingQueryEntersOnlyWithResults()
    {
        warmLocal(QStringLiteral("pellor"), 1);
        st = makeState();
        search(QStringLiteral("pellor"));
        // Just short of the rest time: 2,700 ms after the debounce isn't enough, 2,800 ms is.
        clock->advance(2700);
        QVERIFY(!recents->queries().contains(QStringLiteral("pellor")));
        clock->advance(100);
        QCOMPARE(recents->queries().value(0), QStringLiteral("pellor"));
        search(QStringLiteral("nothingmatchesthis"));
        // Longer than the rest that was enough for "pellor", so only the missing results keep this
        // query out.
        clock->advance(3000);
        QVERIFY(!recents->queries().contains(QStringLiteral("nothingmatchesthis")));
        // Enter commits even without results.
        st->commitRecent();
        QCOMPARE(recents->queries().value(0), QStringLiteral("nothingmatchesthis"));
    }

    void openingAndLeavingCommit()
    {
        const QList<Movie> local = warmLocal(QStringLiteral("sorvin"), 2);
        st = makeState();
        search(QStringLiteral("sorvin"));
        st->openResult(0);
        QCOMPARE(recents->queries().value(0), QStringLiteral("sorvin"));
        QCOMPARE(recents->titles().value(0).id, st->results()->titles().at(0).id);
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/movie"));
        // Three openings of two titles leave two entries, since opening a title again doesn't add
        // it twice.
        st->openResult(1);
        st->openResult(0);
        QCOMPARE(recents->titles().size(), 2);
        // Leaving with a query and results commits it.
        search(QStringLiteral("sorvi"));
        // Destroying the state stands for leaving the screen. The list belongs to the fixture and
        // outlives it, so the commit can be read afterwards.
        st.reset();
        QCOMPARE(recents->queries().value(0), QStringLiteral("sorvi"));
    }

    void recentTitlesSurviveARestart()
    {
        TempDir dir;
        const QString file = dir.path() + QStringLiteral("/prefs.json");
        Movie m;
        m.id = 42;
        m.title = QStringLiteral("Stored");
        {
            // The first pair writes the file and is gone before the second pair reads it, like an
            // app closed and started again.
            Preferences p(file);
            RecentSearches r(&p, api->server());
            r.addTitle(m);
            QStringList raw = p.getStringList(QStringLiteral("nivra_recent_search_movies")).value_or(QStringList());
            // Valid JSON but not an object; the next entry isn't JSON at all. Both have to be
            // skipped without losing the good one.
            raw.append(QStringLiteral("[1, 2]"));
            raw.append(QStringLiteral("not json"));
            p.setStringList(QStringLiteral("nivra_recent_search_movies"), raw);
            // The file must be written before the second Preferences opens it.
            QVERIFY(p.flush());
        }
        Preferences p(file);
        RecentSearches r(&p, api->server());
        QCOMPARE(r.titles().size(), 1);
        QCOMPARE(r.titles().first().id, 42);
        QCOMPARE(r.titles().first().title, QStringLiteral("Stored"));
        // The next save leaves the unreadable entries behind.
        Movie other;
        other.id = 43;
        r.addTitle(other);
        // Titles 43 and 42. Had the two unreadable entries been kept, there would be four.
        QCOMPARE(p.getStringList(QStringLiteral("nivra_recent_search_movies"))->size(), 2);
    }

    void oneSharedListForEveryScreen()
    {
        RecentSearches *shared = RecentSearches::shared(prefs.get(), api->server());
        QCOMPARE(RecentSearches::shared(prefs.get(), api->server()), shared);
        SearchScreenState::Dependencies d;
        d.engine = engine.get();
        d.api = api.get();
        d.navigation = nav.get();
        d.recents = shared;
        d.clock = clock.get();
        // Two screens alive at once over one list. With a copy each, the last save would overwrite
        // what the other screen had committed; the stored list at the end holds all three, newest
        // first.
        SearchScreenState tab(d, true);
        SearchScreenState pushed(d, false);
        pushed.runSearch(QStringLiteral("from route"));
        pushed.commitRecent();
        QCOMPARE(tab.recentQueries().value(0), QStringLiteral("from route"));
        tab.runSearch(QStringLiteral("from tab"));
        tab.commitRecent();
        pushed.runSearch(QStringLiteral("again"));
        pushed.commitRecent();
        QCOMPARE(prefs->getStringList(QStringLiteral("nivra_recent_searches")).value_or(QStringList()),
                 (QStringList{QStringLiteral("again"), QStringLiteral("from tab"), QStringLiteral("from route")}));
    }

    void clearAllDialog()
    {
        st = makeState();
        recents->addQuery(QStringLiteral("one"));
        st->askClearAll();
        QCOMPARE(st->dialog(), QStringLiteral("clear"));
        QCOMPARE(st->dialogMessage(), QStringLiteral("همه‌ی جستجوهای اخیر حذف بشن؟"));
        // Declining leaves everything in place. The question also depends on the contents: viewed
        // titles are mentioned only once there are some.
        st->declineDialog();
        QCOMPARE(recents->queries().size(), 1);
        Movie m;
        m.id = 7;
        m.title = QStringLiteral("Seven");
        recents->addTitle(m);
        st->askClearAll();
        QCOMPARE(st->dialogMessage(), QStringLiteral("همه‌ی جستجوهای اخیر و فیلم‌های بازدیدشده‌ی این بخش حذف بشن؟"));
        st->declineDialog();
        QCOMPARE(recents->titles().size(), 1);
        st->askRemoveRecentTitle(0);
        // The Latin title kept whole (isolated) in a line that reads right to left.
        QCOMPARE(st->dialogMessage(), QStringLiteral("\u200F«\u2068Seven\u2069» از جستجوهای اخیر حذف بشه؟"));
        st->confirmDialog();
        QVERIFY(recents->titles().isEmpty());
        // The query "one" is still there, because removing a single title left the queries alone.
        st->askClearAll();
        st->confirmDialog();
        QVERIFY(recents->queries().isEmpty());
        QVERIFY(!st->hasRecents());
    }

    // ---- trending ----

    void trendingFromHomeDataThenTopSearches()
    {
        auto bootstrap = std::make_unique<AppBootstrap>(prefs.get(), clock.get(), api->server(),
                                                        AppBootstrap::sourcesFrom(api.get()));
        // Blocks until the home data is loaded, so the state finds trending titles the moment it
        // is made.
        QCoro::waitFor(bootstrap->preload());
        QVERIFY(!bootstrap->trending().isEmpty());
        QList<Movie> byViews = bootstrap->trending();
        // Stable, so titles with equal views keep the order of the home row; the state is expected
        // to show the first ten.
        std::stable_sort(byViews.begin(), byViews.end(), [](const Movie &a, const Movie &b) { return a.viewsCount > b.viewsCount; });
        // The server's top searches differ from the home row, and come late.
        const QList<qint64> top = addTitles(QStringLiteral("trendsetter"), 3);
        // Set after the preload, so the home row keeps the earlier titles and the two sources can
        // be told apart.
        fx->server().seed().setTrending(top);
        devserver::Fault slow;
        // Leaves time to check the home titles before the server's list replaces them.
        slow.delayMs = 300;
        fx->server().setFault(QStringLiteral("get_top_searches"), slow);
        st = makeState(bootstrap.get());
        QVERIFY(!st->trendingLoading());
        QCOMPARE(idsOf(st->trending()->titles()), idsOf(byViews.mid(0, 10)));
        QTRY_COMPARE(idsOf(st->trending()->titles()), top);
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_top_searches")), 1);
        // The bootstrap is local to this case and would be gone before cleanup() runs, so the
        // state that points to it has to go first.
        st.reset();
    }

    void trendingFallbacks_data()
    {
        QTest::addColumn<bool>("noTopSearches");
        QTest::addColumn<bool>("moviesFail");
        QTest::addColumn<int>("shown");
        // -1: as many as the server's top searches (at most 10).
        QTest::newRow("top searches") << false << false << -1;
        QTest::newRow("best rated of get_movies") << true << false << 5;
        QTest::newRow("every source fails") << true << true << 0;
    }
    void trendingFallbacks()
    {
        QFETCH(bool, noTopSearches);
        QFETCH(bool, moviesFail);
        QFETCH(int, shown);
        // An empty list from the server, not a failure, is what sends the state on to get_movies
        // here.
        if (noTopSearches)
            fx->server().seed().setTrending({});
        if (moviesFail) {
            devserver::Fault f;
            f.answer = devserver::Fault::Answer::ErrorEnvelope;
            fx->server().setFault(QStringLiteral("get_movies"), f);
        }
        if (shown < 0)
            shown = int(std::min<qsizetype>(10, fx->server().seed().trendingTitles().size()));
        // Guards against an empty seed, where an expected count of 0 would match without showing
        // anything.
        QVERIFY(shown != 0 || moviesFail);
        st = makeState();
        QVERIFY(st->trendingLoading());
        QTRY_VERIFY(!st->trendingLoading());
        QCOMPARE(st->trending()->count(), shown);
        if (noTopSearches && !moviesFail) {
            const QList<Movie> t = st->trending()->titles();
            // Equal ratings may follow each other; only a rise from one title to the next is
            // wrong.
            for (int i = 1; i < t.size(); ++i)
                QVERIFY(t.at(i - 1).rating >= t.at(i).rating);
        }
    }

    // ---- back ----

    void softBackClearsOnlyOnTheTab()
    {
        warmLocal(QStringLiteral("halvor"), 1);
        st = makeState();
        QSignalSpy unfocus(st.get(), &SearchScreenState::unfocusRequested);
        // False means the press wasn't used, so the caller may go on with its own back handling.
        // With no query there is nothing to clear.
        QVERIFY(!st->softBack());
        st->runSearch(QStringLiteral("halvor"));
        // Another screen now covers the tab, so back belongs to that screen and the query must
        // survive.
        nav->push(QStringLiteral("/settings"));
        QVERIFY(!st->softBack());
        nav->pop();
        QVERIFY(st->softBack());
        QCOMPARE(st->view(), QStringLiteral("idle"));
        QCOMPARE(unfocus.count(), 1);
        // The first press used up the query, so a second one is passed on again.
        QVERIFY(!st->softBack());
        // A search screen opened as a route doesn't use the press even with a query typed, so back
        // can close it.
        auto routeScreen = makeState(nullptr, false);
        routeScreen->runSearch(QStringLiteral("halvor"));
        QVERIFY(!routeScreen->softBack());
    }
};

QTEST_MAIN(TestSearchTab)
#include "test_search_tab.moc"
