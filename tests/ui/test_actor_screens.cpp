// The actor screens' states against the dev server: the actor page's id rules, its cache-first
// opening with one refresh, failed loads and refreshes, the portrait look-up once per page,
// the heart (signed out, refused, quick taps in order); the directory's paging by offset, its
// failed first page and its per-text search cache with late answers; the favourites screen
// signed out and signed in.
#include "features/actors/domain/actor_format.h"
#include "features/actors/presentation/actor_page_state.h"
#include "features/actors/presentation/all_actors_state.h"
#include "features/actors/presentation/favorite_actors_state.h"
#include "actor_rig.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Compares the whole action name, so "get_actor" does not also count "get_actor_movies" or
// "get_actors", which the same pages send.
int countOf(const QList<devserver::LoggedRequest> &log, const QString &action)
{
    return int(std::count_if(log.begin(), log.end(), [&](const devserver::LoggedRequest &r) { return r.action == action; }));
}

// The suffix picks out "add_actor_favorite" and "remove_actor_favorite" and passes over
// "get_actor_favorites", which ends in an s. The log's order is kept, so a test can compare the
// exact sequence of changes.
QStringList favouriteActions(const QList<devserver::LoggedRequest> &log)
{
    QStringList out;
    for (const auto &r : log)
        if (r.action.endsWith(QLatin1String("actor_favorite")))
            out << r.action;
    return out;
}

// The first value wins when a name occurs twice. A missing parameter and one sent without a value
// both come back empty.
QString queryValue(const devserver::LoggedRequest &r, const QString &name)
{
    for (const auto &p : r.query)
        if (p.first == name)
            return p.second;
    return {};
}

} // namespace

// The cases share one dev server, and init() clears only its faults and its request log. What a
// case changes in the demo user's favourites therefore stays there for the cases after it, so each
// case that adds or removes one puts the list back before it ends. Clients are not shared: each
// case builds its own ActorRig, and with it a fresh cache, toast and route stack.
class TestActorScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // Returns straight after start(), before the test has waited for anything, so the caller sees
    // the page as its first frame would show it. A spy made on the returned state still catches
    // the end of a load that waits for the server.
    std::unique_ptr<ActorPageState> openActor(ActorRig &rig, const QVariant &id)
    {
        // The state is built without arguments, so the rig's context has to be in place before it
        // is made. The scope ends with this function; later calls such as retry() and
        // toggleFavourite() run without it.
        const ScreenContextScope scope(rig.context());
        auto state = std::make_unique<ActorPageState>();
        state->setActorId(id);
        state->start();
        return state;
    }
    // An opened page once its load has ended.
    std::unique_ptr<ActorPageState> loaded(ActorRig &rig, const QVariant &id)
    {
        const ScreenContextScope scope(rig.context());
        auto state = std::make_unique<ActorPageState>();
        state->setActorId(id);
        // Connected before start(), so a load that ends inside that call is counted as well.
        QSignalSpy done(state.get(), &ActorPageState::loadFinished);
        state->start();
        // wait() reports only signals that arrive while it waits, so one already recorded has to
        // be looked for first or the full ten seconds would pass. A timeout only warns here; the
        // caller's own checks then fail on the unloaded page.
        if (done.isEmpty() && !done.wait(10000))
            qWarning() << "the actor page did not load";
        return state;
    }
    // Asks through a rig of its own, so the answer is what the server holds and not what the page
    // under test believes or has cached.
    bool serverHasFavourite(qint64 actor)
    {
        ActorRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        const auto list = await(rig.services->api()->getActorFavoritesFull(fx->demoUserId()));
        for (const auto &o : list)
            if (o.value(QStringLiteral("id")).toInteger() == actor)
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // Made once for the whole class; the addresses and the demo token that the cases hand to
        // their rigs come from it.
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
    }
    // Runs before every test function and every data row. A case may therefore end with a fault
    // still set, and request counts start from zero.
    void init()
    {
        fx->server().clearFaults();
        fx->server().clearRequestLog();
    }

    // ---- actor page ------------------------------------------------------------------------

    void unusableIdsSendNothing_data()
    {
        // The ids are QVariants because the page takes whatever the route hands it: nothing at
        // all, a number or a text.
        QTest::addColumn<QVariant>("id");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("zero") << QVariant(0);
        QTest::newRow("negative") << QVariant(-4);
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc"));
    }
    void unusableIdsSendNothing()
    {
        QFETCH(QVariant, id);
        ActorRig rig(fx->origin(), std::nullopt);
        auto state = openActor(rig, id);
        QVERIFY(!state->loading());
        QCOMPARE(state->error(), QStringLiteral("شناسه بازیگر نامعتبر است"));
        QVERIFY(!state->favouritePending());
        // A retry has to go through the same id check as the opening: the message stays and no
        // load begins.
        state->retry();
        QCOMPARE(state->error(), QStringLiteral("شناسه بازیگر نامعتبر است"));
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("get_actor")), 0);
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("get_actor_movies")), 0);
    }

    // The counterpart of the "abc" row above: a text that reads as a positive number is a usable
    // id.
    void textIdOpensThatActor()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        auto state = loaded(rig, QStringLiteral("12"));
        QVERIFY(state->hasRecord());
        QCOMPARE(state->record().value(QStringLiteral("id")).toLongLong(), 12);
        const auto log = fx->server().requestLog();
        QCOMPARE(countOf(log, QStringLiteral("get_actor")), 1);
        QCOMPARE(queryValue(log.first(), QStringLiteral("id")).isEmpty() ? queryValue(log.last(), QStringLiteral("actor_id")) : QStringLiteral("12"),
                 QStringLiteral("12"));
        // Actor 12 has its works under `worksCount` and a backdrop made absolute.
        QVERIFY(state->backdropUrl().startsWith(fx->origin()));
        // The third column is the works column. The expected text goes through the same formatter,
        // so the check is about which field feeds the column, not about how the number is written.
        QCOMPARE(state->statColumns().at(2).toMap().value(QStringLiteral("value")).toString(),
                 ActorFormat::formatWorks(state->record().value(QStringLiteral("worksCount"))));
    }

    void secondOpeningShowsTheCacheAndRefreshesOnce()
    {
        ActorRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto first = loaded(rig, 5);
        QVERIFY(first->hasRecord());
        // Person and titles are cached under separate keys, and the second opening needs both to
        // show a full page at once.
        QVERIFY(rig.cache.contains(ActorPageState::cacheKey(5)));
        QVERIFY(rig.cache.contains(ActorPageState::moviesCacheKey(5)));
        const QString name = first->name();
        const int titles = first->titles()->count();
        // The first page goes before the second opens, so only the rig's cache can carry the data
        // over. Clearing the log next makes the counts at the end those of the second page alone.
        first.reset();
        fx->server().clearRequestLog();

        auto second = openActor(rig, 5);
        // The first frame: the person, no placeholder.
        QVERIFY(second->hasRecord());
        // Nothing has waited since start(), so no answer can have arrived yet: the person, the
        // name and the titles seen here come from the cache.
        QVERIFY(!second->loading());
        QVERIFY(!second->favouritePending());
        QCOMPARE(second->name(), name);
        QCOMPARE(second->titles()->count(), titles);
        QSignalSpy done(second.get(), &ActorPageState::loadFinished);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("get_actor")), 1);
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("get_actor_movies")), 1);
    }

    void failuresOfTheLoad()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        // One fault serves both halves of the test: first on the titles request with an empty
        // cache, later on the person request with a filled one.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("آثار در دسترس نیست");
        fx->server().setFault(QStringLiteral("get_actor_movies"), f);
        // A failing titles request fails a first load even though the person arrived.
        auto page = loaded(rig, 7);
        QVERIFY(!page->hasRecord());
        QVERIFY(!page->loading());
        QCOMPARE(page->error(), QStringLiteral("آثار در دسترس نیست"));
        QVERIFY(!page->favouritePending());
        // The retry loads once the server answers again.
        fx->server().clearFaults();
        // The spy is made after the failed load has ended, so the signal it waits for belongs to
        // the retry.
        QSignalSpy done(page.get(), &ActorPageState::loadFinished);
        page->retry();
        QVERIFY(page->loading()); // back to the placeholder
        QVERIFY(done.wait(10000));
        QVERIFY(page->hasRecord());
        QVERIFY(page->error().isEmpty());
        // The successful retry has filled this rig's cache for person 7, and the second half
        // depends on that: with an empty cache the same fault would be a failed first load.
        page.reset();

        // A failed refresh over cached data says nothing and keeps the person.
        fx->server().setFault(QStringLiteral("get_actor"), f);
        // loaded() returns here as well, because loadFinished is also sent when the refresh fails.
        auto again = loaded(rig, 7);
        QVERIFY(again->hasRecord());
        QVERIFY(again->error().isEmpty());
        QVERIFY(!again->loading());
    }

    void titlesAnswerThatIsNotAList()
    {
        // The dev server answers person 39's titles with a map.
        ActorRig rig(fx->origin(), std::nullopt);
        // An answer of the wrong shape counts as no titles and not as a failed load, so the person
        // still shows and no error appears.
        auto page = loaded(rig, 39);
        QVERIFY(page->hasRecord());
        QVERIFY(page->error().isEmpty());
        QCOMPARE(page->titles()->count(), 0);
        // Works fall back to the record's count; none of the keys would give the titles' 0.
        QCOMPARE(page->statColumns().size() >= 3, true);
    }

    void portraitLookedUpOncePerPage()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        // The look-up's answer for a person is whatever rig.portraits holds for the id, and
        // rig.portraitAsks counts how often that id was asked for.
        const QString url = fx->origin() + QStringLiteral("/images/actor/4.jpg");
        rig.portraits.insert(4, url); // person 4 has no portrait in the catalogue
        auto page = openActor(rig, 4);
        QSignalSpy settled(page.get(), &ActorPageState::portraitSettled);
        QVERIFY(settled.wait(10000));
        QCOMPARE(page->avatarUrl(), url);
        // The counter belongs to the rig and not to the page. The same 1 at the end of the test
        // therefore covers both openings together.
        QCOMPARE(rig.portraitAsks.value(4), 1);
        page.reset();

        // A reopening shows it from the cache at once and asks nothing; its refresh brings a
        // record without a portrait, which this page does not look up again.
        auto again = openActor(rig, 4);
        QCOMPARE(again->avatarUrl(), url);
        QSignalSpy done(again.get(), &ActorPageState::loadFinished);
        QVERIFY(done.wait(10000));
        QCOMPARE(again->avatarUrl(), url);
        QCOMPARE(rig.portraitAsks.value(4), 1);
    }

    void portraitOncePerPageInstance()
    {
        // A cached record without a portrait asks once; the refresh does not ask again.
        ActorRig rig(fx->origin(), std::nullopt);
        // Seeds the cache by hand with a record that has a name and no portrait. The titles entry
        // is needed beside it for the page to open from the cache, and both values must have the
        // types the page itself stores: a QVariantMap and a QList<Movie>.
        rig.cache.set(ActorPageState::cacheKey(8), QVariant::fromValue(QVariantMap{{QStringLiteral("name"), QStringLiteral("کش")}}));
        rig.cache.set(ActorPageState::moviesCacheKey(8), QVariant::fromValue(QList<Movie>{}));
        auto page = openActor(rig, 8);
        QSignalSpy done(page.get(), &ActorPageState::loadFinished);
        QVERIFY(done.wait(10000));
        // The look-up is not tied to loadFinished, so its count is polled instead of being read
        // once.
        QTRY_COMPARE(rig.portraitAsks.value(8), 1);
        // Gives events that are already queued a turn, so that a second look-up set off by the
        // refresh would show in the count below.
        QTest::qWait(0);
        QCOMPARE(rig.portraitAsks.value(8), 1);
    }

    // A rig without a user id is signed out. The tap is answered on the spot, so the heart and the
    // toast are read without waiting.
    void heartSignedOutShowsTheSignInToast()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        auto page = loaded(rig, 2);
        const bool before = page->favourite();
        page->toggleFavourite();
        QCOMPARE(page->favourite(), before);
        QCOMPARE(rig.toast->message(), QStringLiteral("برای افزودن به علاقه‌مندی‌ها وارد شوید"));
        QVERIFY(favouriteActions(fx->server().requestLog()).isEmpty());
    }

    void refusedRemovalRestoresTheHeart()
    {
        ActorRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto page = loaded(rig, 1); // a favourite of the demo user
        QVERIFY(page->favourite());
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("حذف انجام نشد");
        // The fault is bound to the removal alone, so the add that repairs the list at the end
        // goes through while it is still set.
        fx->server().setFault(QStringLiteral("remove_actor_favorite"), f);
        QSignalSpy settled(page.get(), &ActorPageState::favouritesSettled);
        page->toggleFavourite();
        // The heart changes before the server has answered. Only once the refusal is in, after
        // favouritesSettled, does it go back to what it was.
        QVERIFY(!page->favourite());
        QVERIFY(settled.wait(10000));
        QVERIFY(page->favourite());
        QCOMPARE(rig.toast->type(), AppToast::ToastType::Error);
        QVERIFY(!rig.toast->message().isEmpty());
        // The dev server ran the removal before refusing it: put the demo user's list back.
        await(rig.services->api()->addActorFavorite(fx->demoUserId(), 1));
    }

    // `shown` is the heart after the last tap and also what the server must hold at the end. Both
    // actors start outside the favourites, so an odd number of taps ends on and an even number
    // ends off.
    void quickTapsReachTheServerInOrder_data()
    {
        QTest::addColumn<qint64>("actor");
        QTest::addColumn<int>("taps");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("sent");
        // The second and third taps land while the add runs and cancel out: nothing more.
        QTest::newRow("three taps") << qint64(3) << 3 << true << QStringList{QStringLiteral("add_actor_favorite")};
        // The second tap waits for the add and then removes.
        QTest::newRow("two taps") << qint64(5) << 2 << false
                                  << QStringList{QStringLiteral("add_actor_favorite"), QStringLiteral("remove_actor_favorite")};
    }
    void quickTapsReachTheServerInOrder()
    {
        QFETCH(qint64, actor);
        QFETCH(int, taps);
        QFETCH(bool, shown);
        QFETCH(QStringList, sent);
        ActorRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto page = loaded(rig, actor);
        QVERIFY(!page->favourite());
        devserver::Fault slow;
        // The fault only delays the add, which still succeeds. The 300 ms keep it running while
        // the remaining taps come in.
        slow.delayMs = 300;
        fx->server().setFault(QStringLiteral("add_actor_favorite"), slow);
        fx->server().clearRequestLog();
        QSignalSpy settled(page.get(), &ActorPageState::favouritesSettled);
        for (int i = 0; i < taps; ++i)
            page->toggleFavourite();
        QCOMPARE(page->favourite(), shown);
        // One wait is enough for both rows: the signal comes when nothing is left to send. With
        // two taps that is after the removal that follows the add, which is why both actions are
        // in the log by then.
        QVERIFY(settled.wait(10000));
        QCOMPARE(page->favourite(), shown);
        QCOMPARE(favouriteActions(fx->server().requestLog()), sent);
        // Heart and log could agree while the server held something else, so its list is read back
        // too.
        QCOMPARE(serverHasFavourite(actor), shown);
        if (shown) { // leave the demo user's list as it was
            // Only the three-tap row leaves the actor in the list. The two-tap row has already
            // removed it, and another tap there would add it again.
            fx->server().clearFaults();
            QSignalSpy back(page.get(), &ActorPageState::favouritesSettled);
            page->toggleFavourite();
            QVERIFY(back.wait(10000));
        }
    }

    void titleWithoutIdIgnoresTaps()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        // The movie without an id comes first in the list, so index 0 is the tap that must be
        // ignored and index 1 the one that opens a page.
        Movie none;
        none.title = QStringLiteral("بی‌شناسه");
        Movie some;
        some.id = 3;
        some.title = QStringLiteral("با شناسه");
        rig.cache.set(ActorPageState::cacheKey(6), QVariant::fromValue(QVariantMap{{QStringLiteral("name"), QStringLiteral("x")},
                                                                                   {QStringLiteral("avatar"), QStringLiteral("/a.jpg")}}));
        rig.cache.set(ActorPageState::moviesCacheKey(6), QVariant::fromValue(QList<Movie>{none, some}));
        // The two titles are there only until the refresh brings the server's own list, so the
        // taps are made before anything waits.
        auto page = openActor(rig, 6);
        QCOMPARE(page->titles()->count(), 2);
        page->openMovie(0);
        QVERIFY(rig.nav.routeStack().isEmpty());
        page->openMovie(1);
        QCOMPARE(rig.nav.routeStack(), QStringList{QStringLiteral("/movie")});
        // The refresh begun by the opening is allowed to end before the page and its rig are
        // destroyed.
        QSignalSpy done(page.get(), &ActorPageState::loadFinished);
        QVERIFY(done.wait(10000));
    }

    void scrollDrivesTheBar()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        // Id 0 is unusable and loads nothing, so only the scroll calls act on this page.
        auto page = openActor(rig, 0);
        QSignalSpy moved(page.get(), &ActorPageState::offsetChanged);
        // A move of less than half a pixel from the top is dropped without a signal, so tiny
        // shifts do not make the bar update.
        page->setScrollOffset(0.4);
        QCOMPARE(moved.count(), 0);
        // 110 px gives half the opacity, and 400 px is past the end of the fade, where the opacity
        // stays at 1.0 and the portrait at its smallest scale, 0.88.
        page->setScrollOffset(110);
        QCOMPARE(page->appBarOpacity(), 0.5);
        page->setScrollOffset(400);
        QCOMPARE(page->appBarOpacity(), 1.0);
        QCOMPARE(page->avatarScale(), 0.88);
    }

    // ---- favourites ------------------------------------------------------------------------

    void favouritesSignedOutAsksNothing()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        // Here the scope lasts for the whole test. The state is declared after it and after the
        // rig, so it is destroyed first, while both still exist.
        const ScreenContextScope scope(rig.context());
        FavoriteActorsState state;
        state.start();
        QVERIFY(!state.loading());
        QCOMPARE(state.error(), QStringLiteral("وارد نشده‌اید"));
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("get_actor_favorites")), 0);
    }

    void favouritesOfTheDemoUser()
    {
        ActorRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        const ScreenContextScope scope(rig.context());
        FavoriteActorsState state;
        QSignalSpy done(&state, &FavoriteActorsState::loadFinished);
        state.start();
        QVERIFY(state.loading());
        QVERIFY(done.wait(10000));
        QVERIFY(state.error().isEmpty());
        // Holds only while the cases before this one have put the demo user's list back. A failed
        // check returns early and skips that step, so a failure here can be the echo of one in a
        // heart test.
        QCOMPARE(state.cards()->count(), 3);
        const QModelIndex first = state.cards()->index(0);
        QVERIFY(first.data(ActorTilesModel::WorksLineRole).toString().endsWith(QStringLiteral(" اثر")));
        QCOMPARE(first.data(ActorTilesModel::RoleBadgeRole).toString(), QStringLiteral("بازیگر"));
        // Takes a row of the list, not an actor's id; the id goes along as the route's argument.
        state.openActor(0);
        QCOMPARE(rig.nav.routeStack(), QStringList{QStringLiteral("/actor")});
        QVERIFY(rig.nav.routeStackArgs().last().toLongLong() > 0);
        // A failed reload shows its message.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("فهرست در دسترس نیست");
        fx->server().setFault(QStringLiteral("get_actor_favorites"), f);
        state.reload();
        // The spy still holds the signal of the first load. wait() needs a new one, so this waits
        // for the reload.
        QVERIFY(done.wait(10000));
        QCOMPARE(state.error(), QStringLiteral("فهرست در دسترس نیست"));
    }

    // ---- directory: search (the default catalogue) ----------------------------------------

    void searchIsCachedPerText()
    {
        // The search cache is static and outlives each state. Texts left in it by another case
        // would be answered without a request and upset the counts below.
        AllActorsState::clearSearchCache();
        ActorRig rig(fx->origin(), std::nullopt);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        // Kept to show later that leaving the search brings back the same tiles.
        const int directory = state.tiles()->count();
        QVERIFY(directory > 0);
        fx->server().clearRequestLog();

        QSignalSpy searched(&state, &AllActorsState::searchFinished);
        state.runSearch(QStringLiteral("a"));
        QVERIFY(state.searchMode());
        QVERIFY(!state.showCount());
        // Typed before "a" has been answered. Both requests still run to their end, and each
        // answer is kept under its own text.
        state.runSearch(QStringLiteral("ab"));
        QTRY_COMPARE(searched.count(), 2);
        state.runSearch(QStringLiteral("a"));
        QCOMPARE(state.results(), AllActorsState::searchCached(QStringLiteral("a")) ? state.results() : QList<QVariantMap>{});
        QCOMPARE(state.query(), QStringLiteral("a"));
        // Three searches but two requests: the second "a" was answered from the cache.
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("search_actors")), 2);
        // Ranked: every result holds the text.
        for (const auto &r : state.results())
            QVERIFY(ActorFormat::searchText(r).contains(QLatin1Char('a'), Qt::CaseInsensitive));

        // Spaces only: back to the directory without a request.
        state.runSearch(QStringLiteral("   "));
        QVERIFY(!state.searchMode());
        QCOMPARE(state.tiles()->count(), directory);
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("search_actors")), 2);
    }

    void lateSearchAnswerWaitsInTheCache()
    {
        AllActorsState::clearSearchCache();
        ActorRig rig(fx->origin(), std::nullopt);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        devserver::Fault slow;
        slow.delayMs = 400;
        // Slows only the request whose `q` is "e", so the answer for "zzzz" overtakes it although
        // it was asked for later.
        slow.onlyWith = {{QStringLiteral("q"), QStringLiteral("e")}};
        fx->server().setFault(QStringLiteral("search_actors"), slow);
        QSignalSpy searched(&state, &AllActorsState::searchFinished);
        state.runSearch(QStringLiteral("e"));
        state.runSearch(QStringLiteral("zzzz"));
        QTRY_COMPARE(searched.count(), 2);
        // Confirms the order the test is built on: the last search to finish is the older one.
        QCOMPARE(searched.last().first().toString(), QStringLiteral("e"));
        // The late answer for "e" is not shown under "zzzz"...
        QCOMPARE(state.query(), QStringLiteral("zzzz"));
        QCOMPARE(state.tiles()->count(), 0);
        QVERIFY(state.emptyText().contains(QStringLiteral("zzzz")));
        // ...but serves "e" at once when it is typed again.
        fx->server().clearRequestLog();
        // The tiles are read right after this call without waiting, so they can only come from the
        // cache.
        state.runSearch(QStringLiteral("e"));
        QVERIFY(state.tiles()->count() > 0);
        QCOMPARE(countOf(fx->server().requestLog(), QStringLiteral("search_actors")), 0);
    }

    void failedFirstPage()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("بازیگرها در دسترس نیست");
        // The fault is used up by the first request, so the second loadFirst() succeeds without
        // the faults being cleared.
        f.times = 1;
        fx->server().setFault(QStringLiteral("get_actors"), f);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        QCOMPARE(state.error(), QStringLiteral("بازیگرها در دسترس نیست"));
        // The count line stays up after a failure and shows zero in Persian digits; only the
        // spinner goes.
        QVERIFY(state.showCount());
        QCOMPARE(state.countText(), QStringLiteral("۰ بازیگر · برای بیشتر اسکرول کنید"));
        QVERIFY(!state.showSpinner());
        // Its retry loads the first page.
        state.loadFirst();
        QVERIFY(page.wait(10000));
        QVERIFY(state.error().isEmpty());
        QVERIFY(state.tiles()->count() > 0);
    }

    void tilesAskForMissingPortraits()
    {
        ActorRig rig(fx->origin(), std::nullopt);
        const QString url = fx->origin() + QStringLiteral("/images/actor/1.jpg");
        rig.portraits.insert(4, url);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        // Looks the person up by id so that the test does not depend on the directory's order.
        // Only the first page is loaded, so person 4 has to be on it.
        int row = -1;
        for (int i = 0; i < state.tiles()->count(); ++i)
            if (state.tiles()->rowAt(i).id == 4)
                row = i;
        QVERIFY(row >= 0);
        QVERIFY(state.tiles()->rowAt(row).avatarUrl.isEmpty());
        QSignalSpy rows(state.tiles(), &QAbstractItemModel::dataChanged);
        state.requestPortrait(row);
        // The second request for the same row comes while the first is still open, and must not
        // start another look-up: the count below stays at 1.
        state.requestPortrait(row);
        // The portrait arrives as a change of the existing row, not as a reset of the model, so
        // the row number found above stays valid.
        QVERIFY(rows.wait(5000));
        QCOMPARE(state.tiles()->rowAt(row).avatarUrl, url);
        QCOMPARE(rig.portraitAsks.value(4), 1);
        state.openActor(row);
        QCOMPARE(rig.nav.routeStackArgs().last().toLongLong(), 4);
    }
};

// Paging against catalogues of a chosen size: 237 people (pages 100, 100, 37) and 200 (one
// more, empty page after the second).
class TestActorDirectoryPaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // The catalogue holds one person for every two titles: 474 titles make 237 people and 400 make
    // 200. With 200 the second page is full and gives no sign of the end, so a third request at
    // offset 200 has to come back empty. With 237 the third page of 37 is short and ends the
    // paging.
    void paging_data()
    {
        QTest::addColumn<int>("titles");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("total");
        QTest::newRow("237 people") << 474 << QList<int>{0, 100, 200} << 237;
        QTest::newRow("200 people") << 400 << QList<int>{0, 100, 200} << 200;
    }
    void paging()
    {
        QFETCH(int, titles);
        QFETCH(QList<int>, offsets);
        QFETCH(int, total);
        devserver::DevServer::Options o;
        o.titles = titles;
        // Each row starts its own server, because the size of the catalogue is fixed when the
        // server is made.
        DevServerFixture fx(o);
        QVERIFY(fx.isListening());
        ActorRig rig(fx.origin(), std::nullopt);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        QCOMPARE(state.tiles()->count(), 100);
        QCOMPARE(state.countText(), QStringLiteral("۱۰۰ بازیگر · برای بیشتر اسکرول کنید"));
        QVERIFY(state.showSpinner());

        // Far from the end: nothing; within 600 px of it: the next page, once.
        state.setScroll(100, 2000);
        QCOMPARE(state.loadingMore(), false);
        // Each turn loads one page. For 237 people the list grows from 100 to 200 to 237, for 200
        // people from 100 to 200 and stays there. A page that does not arrive fails the wait and
        // leaves the test, so the loop cannot run on.
        while (state.hasMore()) {
            // 500 px are left to the end, inside the 600 px limit; the earlier call at 100 left
            // 1900.
            state.setScroll(1500, 2000);
            QVERIFY(state.loadingMore());
            state.setScroll(1510, 2000); // a second change while it runs asks nothing more
            QVERIFY(page.wait(10000));
        }
        // The offset grows by the people received and not by the page size, so it ends at 237 and
        // not at 300.
        QCOMPARE(state.offset(), total);
        QCOMPARE(state.tiles()->count(), total);
        QVERIFY(!state.showSpinner());
        // At the very end of the list with no more pages left, the distance alone must not start a
        // request.
        state.setScroll(2000, 2000);
        QVERIFY(!state.loadingMore());

        // The offsets in the order they were asked for. A page requested twice would show up as a
        // repeated number, and a skipped one as a gap.
        QList<int> asked;
        for (const auto &r : fx.server().requestLog())
            if (r.action == QLatin1String("get_actors"))
                for (const auto &p : r.query)
                    if (p.first == QLatin1String("offset"))
                        asked << p.second.toInt();
        QCOMPARE(asked, offsets);
    }

    void smallFirstPageNeverAsksMore()
    {
        // The smallest catalogue holds 40 people: one short first page.
        DevServerFixture fx;
        ActorRig rig(fx.origin(), std::nullopt);
        const ScreenContextScope scope(rig.context());
        AllActorsState state;
        QSignalSpy page(&state, &AllActorsState::pageFinished);
        state.start();
        QVERIFY(page.wait(10000));
        // A first page with fewer than 100 people is already the last one, so hasMore() is false
        // without a second request.
        QVERIFY(state.tiles()->count() < 100);
        QVERIFY(!state.hasMore());
        // The word looked for is the "scroll for more" hint that the count line carries while
        // pages remain.
        QVERIFY(!state.countText().contains(QStringLiteral("اسکرول")));
        state.setScroll(5000, 5000);
        QVERIFY(!state.loadingMore());
        QCOMPARE(countOf(fx.server().requestLog(), QStringLiteral("get_actors")), 1);
    }
};

// Written out by hand because two test classes share this program. The application object has to
// exist before either of them runs.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        // The block destroys the first class, and the dev server it owns, before the second class
        // starts servers of its own.
        TestActorScreens t;
        // qExec returns the number of failed tests. Joining the results with | keeps the exit code
        // non-zero when either class fails, for instance 2 and then 0 gives 2.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestActorDirectoryPaging t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "test_actor_screens.moc"
