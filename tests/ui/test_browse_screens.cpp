// The list screens against the dev server, signed in as the demo user: the all-titles
// category table, cache and paging, and its search; the genre and country matching and the
// walk of the filtered titles; the saved titles with their shapes, removal and undo; the
// archive's cache and failures; and the screens' shots.
#include "data/api/api_service.h"
#include "data/models/genre_country_translations.h"
#include "data/stores/screen_cache.h"
#include "data/session/auth_provider.h"
#include "features/browse/domain/browse_rules.h"
#include "features/browse/presentation/all_movies_state.h"
#include "features/browse/presentation/archive_state.h"
#include "features/browse/presentation/favorites_state.h"
#include "features/browse/presentation/filtered_movies_state.h"
#include "data/search/movie_search_engine.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

Movie titleWith(qint64 id, std::optional<QStringList> genres, QString genre = {}, std::optional<QString> country = {})
{
    Movie m;
    m.id = id;
    m.genres = std::move(genres);
    m.genre = std::move(genre);
    m.country = std::move(country);
    return m;
}

QSet<qint64> idSet(const QList<Movie> &titles)
{
    QSet<qint64> s;
    for (const Movie &m : titles)
        s.insert(m.id);
    return s;
}

} // namespace

class TestBrowseScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    AppState *appState() const { return app->state(); }
    devserver::DevServer &server() const { return app->server(); }
    // What a screen built here in C++ works with: the running app's services.
    static ScreenContext appContext() { return ScreenContext::current(); }
    AppServices *services() const { return appState()->services(); }
    ApiService *api() const { return services()->api(); }
    ScreenCache *cache() const { return services()->stores()->screenCache(); }
    int requestsOf(const QString &action) const { return int(server().requestsFor(action).size()); }
    // The list pages a screen asked for (the catalogue download asks its own, larger pages).
    QList<devserver::LoggedRequest> pagesAsked(const QString &category, int limit) const
    {
        QList<devserver::LoggedRequest> out;
        for (const auto &r : server().requestsFor(QStringLiteral("get_movies_paginated"))) {
            if (r.queryValue(QStringLiteral("category")) == category && r.queryValue(QStringLiteral("limit")) == QString::number(limit))
                out.append(r);
        }
        return out;
    }

    void startApp(devserver::DevServer::Options options = {}, bool signIn = true)
    {
        SignedInApp::Options o;
        o.server = std::move(options);
        app = std::make_unique<SignedInApp>(std::move(o));
        if (signIn) {
            QVERIFY2(app->start(), qPrintable(app->failure()));
        } else {
            QVERIFY2(app->startApp(), qPrintable(app->failure()));
            QTRY_VERIFY(appState()->auth()->isRestored());
        }
    }
    static void saveShot(const QmlScreen &screen, const QString &name)
    {
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/browse"), name)));
    }
    static void begin(QQmlParserStatus *state) { state->componentComplete(); }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    void cleanup()
    {
        app.reset();
        qunsetenv("NIVRA_DEVSERVER_FAVORITE_SHAPES");
    }

    // ---- all titles ----

    void categoryTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("scope");
        QTest::newRow("movies") << "movies" << "movies" << "تمام فیلم‌ها" << "movies";
        QTest::newRow("latest-series") << "latest-series" << "series" << "تمام سریال‌ها" << "series";
        QTest::newRow("updated-series") << "updated-series" << "updated" << "بروزرسانی‌شده‌ها" << "all";
        QTest::newRow("best-recent-series") << "best-recent-series" << "best-recent-series" << "بهترین سریال‌های اخیر" << "series";
        QTest::newRow("anime") << "anime" << "anime" << "انیمه و انیمیشن‌ها" << "anime";
        QTest::newRow("case counts") << "Movies" << "all" << "تمام فیلم‌ها" << "all";
        QTest::newRow("unknown") << "trending" << "all" << "تمام فیلم‌ها" << "all";
    }
    void categoryTable()
    {
        QFETCH(QString, key);
        const browse::Category c = browse::categoryOf(key);
        QTEST(c.apiCategory, "api");
        QTEST(c.title, "title");
        QTEST(c.scope, "scope");
    }

    // Keys of one API category share the cache entry: the second screen opens on the list
    // without placeholders, and the count line reads the server's total.
    void sharedCacheAndCount()
    {
        startApp();
        {
            AllMoviesState first(appContext());
            first.setCategory(QStringLiteral("movies"));
            begin(&first);
            QTRY_COMPARE(first.viewMode(), QStringLiteral("grid"));
            QCOMPARE(first.titles().size(), AllMoviesState::kPageSize);
            QVERIFY(first.total() > AllMoviesState::kPageSize);
            QCOMPARE(first.countText(), QStringLiteral("۸۰ مورد")); // the sample catalogue's 80 films
        }
        AllMoviesState second(appContext());
        second.setCategory(QStringLiteral("latest-movies"));
        begin(&second);
        QTRY_VERIFY(second.visible()->rowCount() > 0);
        QVERIFY(!second.loading());
        QCOMPARE(second.viewMode(), QStringLiteral("grid"));
    }

    // A fresh first page replaces the cached list only near the top; a kept list of three
    // pages asks page 4 next and lists no id twice.
    void keptListContinuesPaging_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("nextPage");
        QTest::addColumn<int>("listedBefore");
        QTest::newRow("near the top") << 120.0 << 2 << AllMoviesState::kPageSize;
        QTest::newRow("scrolled down") << 900.0 << 4 << 3 * AllMoviesState::kPageSize;
    }
    void keptListContinuesPaging()
    {
        QFETCH(double, offset);
        QFETCH(int, nextPage);
        QFETCH(int, listedBefore);
        devserver::DevServer::Options o;
        o.titles = 400;
        startApp(o);
        // Three pages listed before: what the screen left in the cache.
        QList<Movie> three;
        for (int p = 1; p <= 3; ++p)
            three += QCoro::waitFor(api()->getMoviesPaginated(QStringLiteral("all"), 30, p)).movies;
        cache()->set(browse::allTitlesCacheKey(QStringLiteral("all")), QVariant::fromValue(CachedTitlePages{three, 3, true, 0}));
        server().clearRequestLog();

        AllMoviesState st(appContext());
        st.setCategory(QStringLiteral("anything"));
        st.scrolled(offset, 100000); // the grid's place when the fresh page arrives
        begin(&st);
        QTRY_COMPARE(pagesAsked(QStringLiteral("all"), 30).size(), 1);
        QTRY_VERIFY(st.total() > 0);
        QCOMPARE(st.titles().size(), listedBefore);
        QCOMPARE(st.page(), listedBefore / AllMoviesState::kPageSize);

        QCoro::waitFor(st.loadMore());
        const auto log = pagesAsked(QStringLiteral("all"), 30);
        QCOMPARE(log.last().queryValue(QStringLiteral("page")), QString::number(nextPage));
        QCOMPARE(st.titles().size(), listedBefore + AllMoviesState::kPageSize);
        QCOMPARE(idSet(st.titles()).size(), st.titles().size());
        // The cache follows the appended list and its page count.
        const auto cached = cache()->get<CachedTitlePages>(browse::allTitlesCacheKey(QStringLiteral("all")));
        QVERIFY(cached);
        QCOMPARE(cached->titles.size(), st.titles().size());
        QCOMPARE(cached->pages, nextPage);
    }

    // "has_more" must be the boolean true: 1 ends the paging.
    void hasMoreOneEndsPaging()
    {
        startApp();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::PatchData;
        f.dataPatch = QJsonObject{{QStringLiteral("has_more"), 1}};
        f.times = -1;
        server().setFault(QStringLiteral("get_movies_paginated"), f);
        AllMoviesState st(appContext());
        st.setCategory(QStringLiteral("series"));
        begin(&st);
        QTRY_COMPARE(st.viewMode(), QStringLiteral("grid"));
        QVERIFY(!st.hasMore());
        QVERIFY(!st.showMoreCell());
        const auto asked = pagesAsked(QStringLiteral("series"), 30).size();
        QCoro::waitFor(st.loadMore());
        QCOMPARE(pagesAsked(QStringLiteral("series"), 30).size(), asked);
    }

    // The search: debounced, cleared at once, a late answer dropped, the scope applied, and
    // the list computed once per change rather than per read.
    void searchRules()
    {
        startApp();
        FakeClock clock;
        AllMoviesState st(appContext(), &clock);
        st.setCategory(QStringLiteral("series"));
        begin(&st);
        QTRY_COMPARE(st.viewMode(), QStringLiteral("grid"));
        const int listed = st.visible()->rowCount();

        // Typed and cleared within the rest: nothing is sent.
        st.toggleSearch();
        QVERIFY(st.searchOpen());
        st.setSearchText(QStringLiteral("سایه"));
        clock.advance(100);
        st.setSearchText(QString());
        clock.advance(500);
        QCOMPARE(requestsOf(QStringLiteral("search")), 0);
        QCOMPARE(st.visible()->rowCount(), listed);

        // After the rest the query applies and the server is asked.
        st.setSearchText(QStringLiteral("سایه"));
        clock.advance(AllMoviesState::kDebounceMs);
        QCOMPARE(st.query(), QStringLiteral("سایه"));
        QTRY_COMPARE(requestsOf(QStringLiteral("search")), 1);
        QCOMPARE(server().requestsFor(QStringLiteral("search")).last().queryValue(QStringLiteral("limit")), QStringLiteral("60"));
        QTRY_VERIFY(st.countText().endsWith(QStringLiteral(" نتیجه در کلِ این دسته")));
        // The server's answer is in too (the count shows the engine's results before it), so
        // that it cannot arrive during the next steps.
        QTRY_COMPARE(st.serverQuery(), QStringLiteral("سایه"));
        QVERIFY(!st.showMoreCell());
        // Only series, from the engine and the server alike.
        for (const Movie &m : st.visible()->rows())
            QVERIFY2(m.isSeries, qPrintable(m.title));
        const int computed = st.searchComputations();
        for (int i = 0; i < 5; ++i)
            (void)st.viewMode();
        QCOMPARE(st.searchComputations(), computed);

        // A late answer for an older query is dropped: the older search is held back at the
        // server so that its answer comes in only after the newer one has been shown.
        const QString older = QStringLiteral("راز"), newer = QStringLiteral("سایه");
        // (Asked here with another limit, so that no cache can answer the screen's request.)
        QVERIFY(!QCoro::waitFor(api()->searchMovies(older, 20, 1)).isEmpty());
        // The catalogue download done, so that only the answers can change the list.
        QTRY_VERIFY_WITH_TIMEOUT(services()->searchEngine()->state() == MovieSearchEngine::CatalogState::Ready, 30000);
        server().clearRequestLog();
        devserver::Fault slow;
        slow.delayMs = 3000; // far beyond the newer answer, even on a busy machine
        slow.onlyWith = {{QStringLiteral("q"), older}};
        server().setFault(QStringLiteral("search"), slow);
        QSignalSpy answered(&st, &AllMoviesState::serverAnswered);
        const auto answers = [&answered] {
            QStringList out;
            for (const auto &a : std::as_const(answered))
                out << a.at(0).toString() + (a.at(1).toBool() ? QStringLiteral(" taken") : QStringLiteral(" dropped"));
            return out.join(QStringLiteral(", "));
        };
        const auto indexOf = [&answered](const QString &q) {
            for (qsizetype i = 0; i < answered.size(); ++i) {
                if (answered.at(i).at(0).toString() == q)
                    return int(i);
            }
            return -1;
        };
        st.setSearchText(older);
        clock.advance(AllMoviesState::kDebounceMs);
        QTRY_COMPARE(requestsOf(QStringLiteral("search")), 1);
        st.setSearchText(newer);
        clock.advance(AllMoviesState::kDebounceMs);
        QTRY_VERIFY2(indexOf(newer) >= 0, qPrintable(answers()));
        QVERIFY2(indexOf(older) < 0, qPrintable(answers())); // the older answer really comes last
        QVERIFY2(answered.at(indexOf(newer)).at(1).toBool(), qPrintable(answers()));
        QCOMPARE(st.serverQuery(), newer);
        const QList<qint64> shown = st.visible()->ids();
        QVERIFY(!shown.isEmpty());
        QSignalSpy repainted(&st, &AllMoviesState::changed);
        QTRY_VERIFY2_WITH_TIMEOUT(indexOf(older) >= 0, qPrintable(answers()), 10000);
        QCOMPARE(st.query(), newer);
        QCOMPARE(st.serverQuery(), newer);
        QCOMPARE(st.visible()->ids(), shown);
        QCOMPARE(repainted.count(), 0);
        QVERIFY2(!answered.at(indexOf(older)).at(1).toBool(), qPrintable(answers()));
        server().clearFaults();

        // Clearing applies at once.
        st.setSearchText(QString());
        QCOMPARE(st.query(), QString());
        QCOMPARE(st.visible()->rowCount(), st.titles().size());

        // Opening a title with the search open clears it first.
        st.setSearchText(QStringLiteral("سایه"));
        clock.advance(AllMoviesState::kDebounceMs);
        QTRY_VERIFY(st.visible()->rowCount() > 0);
        st.openMovie(0);
        QVERIFY(!st.searchOpen());
        QCOMPARE(st.query(), QString());
        QCOMPARE(appState()->navigation()->pushedRouteText(), QStringLiteral("/movie"));
    }

    // ---- filtered titles ----

    void matching_data()
    {
        QTest::addColumn<Movie>("title");
        QTest::addColumn<bool>("byCountry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("English genre list") << titleWith(1, QStringList{"Action", "Drama"}) << false << "اکشن" << true;
        QTest::newRow("genre text with Arabic comma") << titleWith(1, {}, "Comedy،Drama") << false << "درام" << true;
        QTest::newRow("other genre") << titleWith(1, QStringList{"Action"}) << false << "درام" << false;
        QTest::newRow("countries joined by slash") << titleWith(1, {}, {}, QStringLiteral("usa/france")) << true << "فرانسه" << true;
        QTest::newRow("Persian country with spacing") << titleWith(1, {}, {}, QStringLiteral("  کره   جنوبی , ژاپن")) << true << "کره جنوبی" << true;
        QTest::newRow("ZWNJ and hyphen") << titleWith(1, {}, {}, QStringLiteral("Hong Kong")) << true << "هنگ-کنگ" << true;
        QTest::newRow("case") << titleWith(1, QStringList{"ACTION"}) << false << "اکشن" << true;
        QTest::newRow("no country") << titleWith(1, {}, {}, {}) << true << "فرانسه" << false;
        QTest::newRow("empty value") << titleWith(1, QStringList{"Action"}) << false << "" << false;
    }
    void matching()
    {
        QFETCH(Movie, title);
        QFETCH(bool, byCountry);
        QFETCH(QString, value);
        QTEST(browse::matchesFilter(title, byCountry, GenreCountryTranslations::normalizeKey(value)), "matches");
    }

    // Any filter type but "country" filters by genre; a missing label shows the value.
    void filterTypeAndLabel()
    {
        FilteredMoviesState st;
        st.setFilterType(QStringLiteral("mood"));
        st.setFilterValue(QStringLiteral("درام"));
        QVERIFY(!st.byCountry());
        QCOMPARE(st.title(), QStringLiteral("درام"));
        QCOMPARE(st.emptyText(), QStringLiteral("فیلمی برای «درام» پیدا نشد"));
        st.setPersianLabel(QStringLiteral("درام‌ها"));
        QCOMPARE(st.title(), QStringLiteral("درام‌ها"));
    }

    // The country index first (20 ids per step), then the walk; a title from both is listed once.
    void countryIndexThenWalk()
    {
        startApp();
        // Fill the country index as the home chips' scan does.
        QList<qint64> ids;
        for (qint64 id = 1; id <= 120; ++id)
            ids.append(id);
        QCoro::waitFor(api()->getMovieDetailsBatch(ids, 16));
        const QString key = GenreCountryTranslations::normalizeKey(QStringLiteral("آمریکا"));
        const int indexed = int(api()->getMovieIdsForCountry(key).size());
        QVERIFY2(indexed > 20, qPrintable(QString::number(indexed)));

        FilteredMoviesState st(appContext());
        st.setFilterType(QStringLiteral("country"));
        st.setFilterValue(QStringLiteral("آمریکا"));
        server().clearRequestLog();
        QCoro::waitFor(st.loadFirstPage());
        // All 20 from the index matched: no walk, the index left open for view-more.
        QCOMPARE(st.titles().size(), 20);
        QVERIFY(!st.countryIndexDone());
        QCOMPARE(pagesAsked(QStringLiteral("all"), 20).size(), 0);

        QCoro::waitFor(st.loadMore());
        QVERIFY(st.countryIndexDone());
        QVERIFY(st.titles().size() >= indexed);
        QVERIFY(pagesAsked(QStringLiteral("all"), 20).size() > 0);
        QCOMPARE(idSet(st.titles()).size(), st.titles().size());
    }

    // An empty value matches nothing: the walk stops after 8 pages without a match.
    void emptyValueStopsAfterEightPages()
    {
        devserver::DevServer::Options o;
        o.titles = 400;
        startApp(o);
        FilteredMoviesState st(appContext());
        st.setFilterValue(QString());
        QCoro::waitFor(st.loadFirstPage());
        QCOMPARE(st.viewMode(), QStringLiteral("empty"));
        QVERIFY(!st.hasMore());
        QCOMPARE(pagesAsked(QStringLiteral("all"), 20).size(), FilteredMoviesState::kPagesWithoutMatch);
    }

    // A failed first load shows its full text; a failed view-more is only logged.
    void failures()
    {
        startApp();
        // The search catalogue's own download reads the same action after sign-in: once it is
        // done, the one-shot fault below can only meet this screen's request.
        QTRY_VERIFY_WITH_TIMEOUT(app->services()->searchEngine()->state() == MovieSearchEngine::CatalogState::Ready, 30000);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("سرور در دسترس نیست");
        f.times = 1;
        server().setFault(QStringLiteral("get_movies_paginated"), f);
        FilteredMoviesState st(appContext());
        st.setFilterValue(QStringLiteral("درام"));
        QCoro::waitFor(st.loadFirstPage());
        QCOMPARE(st.viewMode(), QStringLiteral("error"));
        QVERIFY2(st.error().startsWith(QStringLiteral("ApiException: ")), qPrintable(st.error()));

        QCoro::waitFor(st.loadFirstPage());
        QCOMPARE(st.viewMode(), QStringLiteral("grid"));
        const int listed = int(st.titles().size());
        server().setFault(QStringLiteral("get_movies_paginated"), f);
        QCoro::waitFor(st.loadMore());
        QCOMPARE(st.error(), QString());
        QCOMPARE(st.titles().size(), listed);
        QVERIFY(!st.loadingMore());
    }

    // ---- saved titles ----

    void savedRowShapes()
    {
        qputenv("NIVRA_DEVSERVER_FAVORITE_SHAPES", "mixed");
        startApp();
        const qint64 user = *appState()->auth()->userId();
        const auto rows = QCoro::waitFor(api()->getFavoritesFull(user));
        QVERIFY(rows.size() >= 4);
        QVERIFY(rows.first().contains(QStringLiteral("movie")));
        QVERIFY(!rows.at(1).contains(QStringLiteral("id")));
        const QList<Movie> titles = browse::readSavedTitles(rows, services()->server());
        QCOMPARE(titles.size(), rows.size() - 1); // the repeat is dropped
        QCOMPARE(titles.first().id, rows.first().value(QStringLiteral("movie")).toObject().value(QStringLiteral("movie_id")).toInteger());
        QCOMPARE(titles.at(1).id, rows.at(1).value(QStringLiteral("movie_id")).toInteger());
    }

    void ratingBadges()
    {
        QCOMPARE(browse::ratingText(8), QStringLiteral("۸.۰"));
        QCOMPARE(browse::ratingText(0), QStringLiteral("۰.۰"));
    }

    void signedOutSendsNothing()
    {
        startApp({}, false);
        FavoritesState st(appContext());
        server().clearRequestLog();
        QCoro::waitFor(st.loadFavorites());
        QCOMPARE(st.viewMode(), QStringLiteral("error"));
        QCOMPARE(st.error(), QStringLiteral("وارد نشده‌اید"));
        QCOMPARE(requestsOf(QStringLiteral("get_favorites")), 0);
    }

    // The fallback when the full list is empty follows the catalogue's order.
    void fallbackFollowsCatalogue()
    {
        startApp();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("خطا");
        f.times = 1;
        f.onlyWith = {{QStringLiteral("limit"), QStringLiteral("60")}};
        server().setFault(QStringLiteral("get_favorites"), f);
        FavoritesState st(appContext());
        QCoro::waitFor(st.loadFavorites());
        QCOMPARE(st.viewMode(), QStringLiteral("grid"));
        const QList<Movie> catalogue = QCoro::waitFor(api()->getMovies());
        QList<qint64> order;
        const QSet<qint64> saved = idSet(st.titles());
        for (const Movie &m : catalogue) {
            if (saved.contains(m.id))
                order.append(m.id);
        }
        QCOMPARE(st.model()->ids(), order);
    }

    // A removal in the films tab lowers two counts at once; the undo brings the card back and
    // reaches the server after the removal; a refused removal brings the card back.
    void removeAndUndo()
    {
        startApp();
        FavoritesState st(appContext());
        QCoro::waitFor(st.loadFavorites());
        QVERIFY(st.count(1) > 0);
        st.setTab(1);
        const int all = st.count(0), films = st.count(1), series = st.count(2);
        const Movie first = st.model()->rowAt(0);
        st.removeAt(0);
        QCOMPARE(st.count(0), all - 1);
        QCOMPARE(st.count(1), films - 1);
        QCOMPARE(st.count(2), series);
        AppToast *toast = AppToast::instance();
        QVERIFY(toast->cardTappable());
        toast->tapAction();
        QTRY_COMPARE(st.count(1), films);
        QTRY_COMPARE(requestsOf(QStringLiteral("add_favorite")), 1);
        const auto log = server().requestLog();
        qint64 removedAt = 0, addedAt = 0;
        for (const auto &r : log) {
            if (r.action == u"remove_favorite")
                removedAt = r.id;
            if (r.action == u"add_favorite")
                addedAt = r.id;
        }
        QVERIFY(removedAt > 0 && removedAt < addedAt);
        QCOMPARE(server().requestsFor(QStringLiteral("add_favorite")).last().formValue(QStringLiteral("movie_id")), QString::number(first.id));

        // Refused: the card comes back with an error toast.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("حذف انجام نشد");
        f.times = 1;
        server().setFault(QStringLiteral("remove_favorite"), f);
        st.removeAt(0);
        QCOMPARE(st.count(1), films - 1);
        QTRY_COMPARE(st.count(1), films);
        QCOMPARE(toast->type(), AppToast::ToastType::Error);
        QVERIFY(!toast->message().isEmpty());

        // A refused undo hides the card again with an error toast: the title stays removed on
        // the server, and the screen says so rather than showing it saved.
        const Movie gone = st.model()->rowAt(0);
        const int removals = requestsOf(QStringLiteral("remove_favorite"));
        const int adds = requestsOf(QStringLiteral("add_favorite"));
        f.message = QStringLiteral("بازگردانی انجام نشد");
        f.delayMs = 400; // long enough to see the card back before the refusal
        server().setFault(QStringLiteral("add_favorite"), f);
        st.removeAt(0);
        QCOMPARE(st.count(1), films - 1);
        QTRY_COMPARE(requestsOf(QStringLiteral("remove_favorite")), removals + 1);
        QCOMPARE(toast->type(), AppToast::ToastType::Info);
        toast->tapAction();
        QTRY_COMPARE(st.count(1), films); // back before the server answers
        QCOMPARE(st.model()->rowAt(0).id, gone.id);
        QTRY_COMPARE(requestsOf(QStringLiteral("add_favorite")), adds + 1);
        QTRY_COMPARE(st.count(1), films - 1);
        QVERIFY(!st.model()->ids().contains(gone.id));
        QCOMPARE(toast->type(), AppToast::ToastType::Error);
        QVERIFY(!toast->message().isEmpty());
    }

    // ---- archive ----

    void archiveCacheAndFailures()
    {
        startApp();
        {
            ArchiveState st(appContext());
            st.start();
            QTRY_COMPARE(st.viewMode(), QStringLiteral("grid"));
        }
        const auto cached = cache()->get<QList<Movie>>(QStringLiteral("archive"));
        QVERIFY(cached && !cached->isEmpty());

        // Cached: no placeholders; a failed reload keeps the list and the cache.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::HtmlError;
        f.times = -1;
        server().setFault(QStringLiteral("get_continue_watching"), f);
        ArchiveState again(appContext());
        again.start();
        QCOMPARE(again.viewMode(), QStringLiteral("grid"));
        QCOMPARE(again.items().size(), cached->size());
        const int asked = requestsOf(QStringLiteral("get_continue_watching"));
        QCoro::waitFor(again.loadData());
        QVERIFY(requestsOf(QStringLiteral("get_continue_watching")) > asked);
        QCOMPARE(again.items().size(), cached->size());
        QCOMPARE(cache()->get<QList<Movie>>(QStringLiteral("archive"))->size(), cached->size());

        // A real empty answer empties both.
        server().clearFaults();
        server().seed().clearWatchStatus(app->fx().demoUserId());
        QCoro::waitFor(again.loadData());
        QCOMPARE(again.viewMode(), QStringLiteral("empty"));
        QVERIFY(again.showCount());
        QCOMPARE(again.countText(), QStringLiteral("۰ مورد در حال تماشا"));
        QVERIFY(cache()->get<QList<Movie>>(QStringLiteral("archive"))->isEmpty());
    }

    void archiveEmptyAndLeaving()
    {
        startApp();
        // Leaving before the answer writes nothing into the cache.
        devserver::Fault slow;
        slow.delayMs = 200;
        server().setFault(QStringLiteral("get_continue_watching"), slow);
        {
            auto st = std::make_unique<ArchiveState>(appContext());
            st->start();
            QTRY_COMPARE(requestsOf(QStringLiteral("get_continue_watching")), 1);
        }
        QTRY_COMPARE(server().requestsFor(QStringLiteral("get_continue_watching")).last().status, 200);
        // A later answer on the same client has come in after the first one.
        (void)QCoro::waitFor(api()->tryGetContinueWatching());
        QVERIFY(!cache()->contains(QStringLiteral("archive")));
    }

    // ---- shots ----

    void shots()
    {
        startApp();
        {
            QmlScreen s(QStringLiteral("AllMoviesScreen"), {{QStringLiteral("category"), QStringLiteral("movies")}});
            QVERIFY2(s.root(), qPrintable(s.errors()));
            auto *st = s.root()->property("screenState").value<AllMoviesState *>();
            QTRY_COMPARE(st->viewMode(), QStringLiteral("grid"));
            st->toggleSearch();
            st->setSearchText(QStringLiteral("سایه"));
            QTRY_VERIFY_WITH_TIMEOUT(st->query() == QStringLiteral("سایه") && requestsOf(QStringLiteral("search")) > 0, 3000);
            QTest::qWait(700);
            // The pill keeps its outer (left) edge and widens towards the middle, where its icon
            // stays: the text field lies between the outer edge and the icon.
            auto *pill = s.find<QQuickItem>(QStringLiteral("allMoviesSearch"));
            auto *toggle = s.find<QQuickItem>(QStringLiteral("browseSearchToggle"));
            auto *input = s.find<QQuickItem>(QStringLiteral("browseSearchInput"));
            QVERIFY(pill && toggle && input && input->isVisible());
            QCOMPARE(pill->mapToScene(QPointF(0, 0)).x(), 16.0);
            QCOMPARE(toggle->mapToScene(QPointF(toggle->width(), 0)).x(), pill->mapToScene(QPointF(pill->width(), 0)).x());
            QVERIFY(input->mapToScene(QPointF(input->width(), 0)).x() <= toggle->mapToScene(QPointF(0, 0)).x());
            saveShot(s, QStringLiteral("all-titles-search.png"));
        }
        {
            QmlScreen s(QStringLiteral("FilteredMoviesScreen"),
                        {{QStringLiteral("filterType"), QStringLiteral("country")},
                         {QStringLiteral("filterValue"), QStringLiteral("آمریکا")},
                         {QStringLiteral("persianLabel"), QStringLiteral("آمریکا")}});
            QVERIFY2(s.root(), qPrintable(s.errors()));
            auto *st = s.root()->property("screenState").value<FilteredMoviesState *>();
            QTRY_VERIFY_WITH_TIMEOUT(st->viewMode() == QStringLiteral("grid"), 10000);
            // At the end of the list, where the view-more button lies.
            auto *grid = s.find<QQuickItem>(QStringLiteral("filteredMoviesGrid"));
            QVERIFY(grid);
            auto *viewMore = s.find<QQuickItem>(QStringLiteral("browseViewMore"));
            QVERIFY(viewMore && viewMore->isVisible());
            // The view learns its full height as it makes the rows: scroll on until the button
            // is on screen.
            const auto buttonShown = [&] {
                grid->setProperty("contentY", grid->property("originY").toDouble() + grid->property("maxOffset").toDouble());
                const double y = viewMore->mapToScene(QPointF(0, 0)).y();
                return y > 0 && y + viewMore->height() < s.root()->height();
            };
            QTRY_VERIFY(buttonShown());
            // The grid holds its top on the turn of the event loop after a change, and lays out
            // before a frame: two frames on, a pull back to the top would have come.
            QVERIFY(waitFrames(s.view(), 2));
            QVERIFY(grid->property("offset").toDouble() > 0); // a scrolled view is left where it is
            saveShot(s, QStringLiteral("country-view-more.png"));
        }
        {
            QmlScreen s(QStringLiteral("FavoritesScreen"));
            QVERIFY2(s.root(), qPrintable(s.errors()));
            auto *st = s.root()->property("screenState").value<FavoritesState *>();
            QTRY_COMPARE(st->viewMode(), QStringLiteral("grid"));
            QTest::qWait(500);
            saveShot(s, QStringLiteral("saved-titles.png"));
        }
        {
            QmlScreen s(QStringLiteral("ArchiveScreen"));
            QVERIFY2(s.root(), qPrintable(s.errors()));
            auto *st = s.root()->property("screenState").value<ArchiveState *>();
            QTRY_COMPARE(st->viewMode(), QStringLiteral("grid"));
            // The header grew by the count line once loaded: the grid still shows its top, and
            // the header's blocks keep to the posters' span (right to left, the view sets the
            // header one gap further out). Two frames after the line shows, the grown header is
            // laid out and the grid has had its turn to hold its top.
            auto *grid = s.find<QQuickItem>(QStringLiteral("archiveGrid"));
            QVERIFY(grid);
            QQuickItem *count = nullptr;
            QTRY_VERIFY((count = s.find<QQuickItem>(QStringLiteral("archiveCount"))) && count->isVisible());
            QVERIFY(waitFrames(s.view(), 2));
            QCOMPARE(grid->property("offset").toDouble(), 0.0);
            const double padding = s.root()->property("padding").toDouble();
            QCOMPARE(count->mapToScene(QPointF(count->width(), 0)).x(), s.root()->width() - padding);
            QCOMPARE(count->mapToScene(QPointF(0, 0)).x(), padding);
            saveShot(s, QStringLiteral("archive.png"));
        }
    }
};

QTEST_MAIN(TestBrowseScreens)
#include "test_browse_screens.moc"
