// The playlist screens against the dev server, signed in as the demo user (id 1). Sample
// playlists: 12 is demo's own without a cover; 5 belongs to another user and demo likes it.
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "data/session/auth_provider.h"
#include "features/playlists/domain/playlist_rules.h"
#include "features/playlists/presentation/explore_playlists_screen_state.h"
#include "features/playlists/presentation/favorite_playlists_screen_state.h"
#include "features/playlists/presentation/single_playlist_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "request_log.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// Wraps the text in brackets before parsing, since QJsonDocument reads a whole array or object and
// a bare value such as 7 could be refused. Malformed text gives an empty array, whose at(0) is
// Undefined; pageKeys() would then turn it into an empty object, so a typing slip in a row behaves
// like the row "{}".
QJsonValue jsonValue(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

// Every test function, and every data row, runs against a new signed-in app with its own dev
// server. Most tests open one QML screen in its own window, set a fault on the server for one API
// action, then read the screen's state object. Navigation is checked through the route stack, so a
// pushed route counts even though no shell draws it, and the screen under test stays there to be
// clicked again. Only reachedFromTheProfile() runs the full shell.
class TestPlaylistScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    // Tests compare these counts with fixed numbers such as 0 or 1, which works because init()
    // clears the request log after the sign-in traffic.
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    ScreenCache *cache() const { return app->services()->stores()->screenCache(); }

    // An error answer carrying a fixed message, which tests then look for in the state's error().
    // The delay keeps the answer away long enough to check what the page shows meanwhile and to
    // attach a QSignalSpy before the result arrives.
    static devserver::Fault refusal(int delayMs = 0)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("درخواست رد شد");
        f.delayMs = delayMs;
        return f;
    }
    // Swaps the whole data part of the answer, so keys left out here are truly absent for the
    // page. Where the sample data should stay and only one key change, tests use PatchData
    // instead.
    static devserver::Fault replaced(const QJsonValue &data)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ReplaceData;
        f.dataReplacement = data;
        return f;
    }
    static devserver::Fault delayed(int ms)
    {
        devserver::Fault f;
        f.delayMs = ms;
        return f;
    }
    // The qualified call is needed: inside the class the plain name finds this member, which hides
    // the helper of the same name.
    bool allAnswered(const QString &action = {}) const { return nivra::test::allAnswered(server(), action); }
    // The caller owns the screen and closes it by letting the pointer go, which is why tests put
    // openings in their own braces. A screen that fails to load is still returned, with its errors
    // as a warning, so check root() where a failure is possible. Waiting for exposure matters
    // because clicks need a window that is really shown.
    std::unique_ptr<QmlScreen> open(const QString &type, const QVariantMap &properties = {}, QSize size = {1280, 800})
    {
        auto screen = std::make_unique<QmlScreen>(type, properties, size);
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        return screen;
    }
    // Reads the state object from the root's "pageState" property. The result is null if the
    // property holds another type, so T must match the opened screen; the root itself must exist.
    template<typename T>
    static T *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("pageState").value<T *>();
    }
    // A failed QVERIFY returns only from this helper, not from the calling test, which goes on to
    // its next line with the failure already recorded.
    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    // An item by name, also one a view made (a grid's header or cells have no object parent).
    static QQuickItem *named(const QmlScreen &screen, const char *name)
    {
        // Takes the first match without waiting and gives null if there is none, so call it only
        // once the view has had time to make its cells.
        const QList<QQuickItem *> all = itemsNamed(screen.root(), QString::fromLatin1(name));
        return all.isEmpty() ? nullptr : all.first();
    }
    // The playlist page opened through the route table, as the shell opens it, and loaded.
    std::unique_ptr<QmlScreen> openPage(const QVariant &argument)
    {
        const auto route = RouteTable::build(QStringLiteral("/single-playlist"), argument);
        // An argument the route table refuses gives a null pointer rather than a screen, so a test
        // that feeds odd arguments has to check the pointer before root().
        if (!route)
            return {};
        auto screen = open(QStringLiteral("SinglePlaylistScreen"), route->properties);
        if (screen->root()) {
            auto *state = stateOf<SinglePlaylistScreenState>(*screen);
            // Waits for any status but Loading, so an error ends the wait as well as a success. A
            // playlist already in the cache is Ready from the start, and then this returns before
            // the fresh answer has come.
            if (!QTest::qWaitFor([state] { return state->status() != SinglePlaylistScreenState::Status::Loading; }))
                qWarning() << "the playlist did not load";
        }
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        // A new app for each test keeps the cache, the likes and the route stack of one test from
        // leaking into the next.
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        server().clearRequestLog();
    }
    // The screens are locals of the test functions, so they are already destroyed when this runs
    // and none outlives the app it uses.
    void cleanup() { app.reset(); }

    // ---- reached by clicking in the running app ----

    // From the own profile's playlists tab to a playlist, and from its explore pill to explore
    // and on to the liked list, as a user clicks through the shell's window.
    void reachedFromTheProfile()
    {
        QmlScreen shell(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(shell.root(), qPrintable(shell.errors()));
        QQuickWindow *window = shell.view();
        // Looks the item up afresh on each call, because pushing and popping routes makes and
        // removes items; a pointer kept across a navigation could dangle.
        auto visibleNamed = [&shell](const QString &name) { return lastShownNamed(shell.root(), name); };
        // Polls until the item is shown, then clicks it once it has stopped moving. A failure
        // leaves only this lambda, so the steps after it still run.
        auto clickNamed = [&](const QString &name) {
            QQuickItem *item = nullptr;
            QTRY_VERIFY((item = visibleNamed(name)) != nullptr);
            QVERIFY(clickWhenStill(window, item));
        };
        nav()->jumpToTab(3);
        clickNamed(QStringLiteral("profileTab2"));
        clickNamed(QStringLiteral("playlistCard0"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/single-playlist"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("singlePlaylistName")) != nullptr);
        // The name item can be there before its playlist has loaded, so its text is awaited
        // separately.
        QTRY_VERIFY(!visibleNamed(QStringLiteral("singlePlaylistName"))->property("text").toString().isEmpty());
        clickNamed(QStringLiteral("appBarBack"));
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
        clickNamed(QStringLiteral("profileTab2"));
        // The tab's content fades back in after the route is popped; the pill takes a click once
        // it is settled: wait until it is drawn fully opaque, else the press can reach what lies
        // beneath it.
        auto shownOpacity = [](QQuickItem *item) {
            qreal opacity = 1;
            for (QQuickItem *p = item; p; p = p->parentItem())
                opacity *= p->opacity();
            return opacity;
        };
        QTRY_VERIFY(visibleNamed(QStringLiteral("explorePlaylists")) != nullptr
                    && qFuzzyCompare(shownOpacity(visibleNamed(QStringLiteral("explorePlaylists"))), 1.0));
        // Back on the profile, its parts reload and the page reflows as each answer lands: click
        // once every request has been answered and the pill has stopped moving.
        QTRY_VERIFY(allAnswered());
        // A click that lands during a late reflow may miss the pill, so it is tried up to ten
        // times with 500 ms for each. The route is checked before every new click, which keeps a
        // successful one from being followed by a second push; if all tries miss, the comparison
        // after the loop fails.
        for (int attempt = 0; attempt < 10 && nav()->pushedRouteText().isEmpty(); ++attempt) {
            clickNamed(QStringLiteral("explorePlaylists"));
            if (QTest::qWaitFor([this] { return !nav()->pushedRouteText().isEmpty(); }, 500))
                break;
        }
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/explore-playlists"));
        clickNamed(QStringLiteral("explorePlaylistsFavorites"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/favorite-playlists"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("favoritePlaylistsGrid")) != nullptr);
    }

    // ---- the playlist page ----

    // The text "12" opens playlist 12; an argument that names no playlist shows the error and
    // sends nothing, also after the retry.
    void pageArguments_data()
    {
        // The valid rows must lead to the same request whether the id comes as text or as a
        // number. The others cover text that is no number, ids below 1 and an empty QVariant.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("valid");
        QTest::newRow("text 12") << QVariant(QStringLiteral("12")) << true;
        QTest::newRow("integer 12") << QVariant(12) << true;
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << false;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("negative") << QVariant(-3) << false;
        QTest::newRow("nothing") << QVariant() << false;
    }
    void pageArguments()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, valid);
        auto shown = openPage(argument);
        // A bad argument must still build a route and a page, since the error is shown on the page
        // itself.
        QVERIFY(shown && shown->root());
        auto *state = stateOf<SinglePlaylistScreenState>(*shown);
        if (valid) {
            QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
            // Both forms of the argument have to reach the server as the same query text, "12".
            QCOMPARE(server().requestsFor(QStringLiteral("get_playlist")).last().queryValue(QStringLiteral("id")), QStringLiteral("12"));
            // Playlist 12 belongs to the demo user and has no cover, so both the edit button and
            // the drawn cover art have to be visible.
            QVERIFY(state->isOwner());
            QVERIFY(shown->find("singlePlaylistEdit")->isVisible());
            QVERIFY(shown->find("singlePlaylistCoverArt")->isVisible());
            return;
        }
        QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Error);
        QCOMPARE(shown->find("singlePlaylistErrorText")->property("text").toString(), QStringLiteral("شناسه پلی‌لیست نامعتبر است"));
        click(*shown, shown->find("singlePlaylistRetry"));
        QTRY_COMPARE(state->status(), SinglePlaylistScreenState::Status::Error);
        // The id is turned away before any request is made, so the count is still 0 after the
        // first load and the retry together.
        QCOMPARE(requests("get_playlist"), 0);
    }

    // Reopened, the playlist shows at once without the skeleton, then the fresh answer; a failed
    // refresh keeps it silently; a first load that fails shows the error with the retry.
    void pageCache()
    {
        { auto first = openPage(5); }
        // The key is "playlist_" plus the id. The entry lives in the app's stores, so it outlasts
        // the screen that was just closed.
        QVERIFY(cache()->get<QJsonObject>(QStringLiteral("playlist_5")).has_value());

        devserver::Fault renamed;
        renamed.answer = devserver::Fault::Answer::PatchData;
        renamed.dataPatch = {{QStringLiteral("name"), QStringLiteral("نام تازه")}};
        // The delay has to outlast the window wait inside open(); otherwise the new name would
        // already be in place when the cached one is checked.
        renamed.delayMs = 400;
        server().setFault(QStringLiteral("get_playlist"), renamed);
        {
            // Uses open() rather than openPage() because the status is wanted as it stands right
            // after opening, with no wait for a load.
            auto shown = open(QStringLiteral("SinglePlaylistScreen"), {{QStringLiteral("playlistId"), 5}});
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
            QVERIFY(!shown->find("singlePlaylistSkeleton")->isVisible());
            QVERIFY(state->name() != QStringLiteral("نام تازه"));
            QTRY_COMPARE(state->name(), QStringLiteral("نام تازه"));
        }
        server().setFault(QStringLiteral("get_playlist"), refusal(300));
        {
            auto shown = open(QStringLiteral("SinglePlaylistScreen"), {{QStringLiteral("playlistId"), 5}});
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            QSignalSpy loaded(state, &SinglePlaylistScreenState::loadFinished);
            QVERIFY(loaded.wait());
            QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
            // The new name came with the previous opening and was written back to the cache, so
            // this opening starts from it even though its own refresh is refused.
            QCOMPARE(state->name(), QStringLiteral("نام تازه"));
        }
        {
            // Playlist 6 has not been opened in this test and so has no cached copy. The same
            // refusal that stayed silent for playlist 5 must show as an error here.
            auto shown = openPage(6);
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Error);
            QCOMPARE(state->error(), QStringLiteral("درخواست رد شد"));
            QVERIFY(shown->find("singlePlaylistRetry")->isVisible());
        }
    }

    // The keys the page reads leniently, one answer each.
    void pageKeys_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("likesText");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<qint64>("owner");
        // "likes" is read before "likes_count", so 9 wins over the text 7 and the page shows ۹ in
        // Persian digits.
        QTest::newRow("likes_count text 7, likes 9") << R"({"likes_count": "7", "likes": 9})" << "۹ پسند" << false << qint64(0);
        QTest::newRow("no likes at all") << R"({})" << "۰ پسند" << false << qint64(0);
        QTest::newRow("negative likes") << R"({"likes": -3})" << "۰ پسند" << false << qint64(0);
        // The liked flag is read more strictly than the numbers: the text "1" does not count as
        // liked, while the number 1 in the next row does.
        QTest::newRow("is_liked text 1") << R"({"is_liked": "1"})" << "۰ پسند" << false << qint64(0);
        QTest::newRow("is_liked 1") << R"({"is_liked": 1, "likes": 2})" << "۲ پسند" << true << qint64(0);
        QTest::newRow("only user_id 15") << R"({"user_id": 15})" << "۰ پسند" << false << qint64(15);
        // "owner_id" goes before "user_id" and may be numeric text, so "15" beats 2 and the owner
        // becomes 15. With neither key the owner is 0, which means no owner.
        QTest::newRow("owner_id text 15") << R"({"owner_id": "15", "user_id": 2})" << "۰ پسند" << false << qint64(15);
        // The demo user has id 1, so this is the one row where the page must treat the viewer as
        // owner and show the edit button.
        QTest::newRow("owner is the viewer") << R"({"owner_id": 1})" << "۰ پسند" << false << qint64(1);
    }
    void pageKeys()
    {
        QFETCH(QString, answer);
        QFETCH(QString, likesText);
        QFETCH(bool, liked);
        QFETCH(qint64, owner);
        QJsonObject data = jsonValue(answer.toUtf8().constData()).toObject();
        // Every row gets the same name, so that the answers differ only in the keys being tested.
        data.insert(QStringLiteral("name"), QStringLiteral("فهرست"));
        server().setFault(QStringLiteral("get_playlist"), replaced(data));
        auto shown = openPage(7);
        auto *state = stateOf<SinglePlaylistScreenState>(*shown);
        QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
        QCOMPARE(shown->find("singlePlaylistLikes")->property("text").toString(), likesText);
        QCOMPARE(state->liked(), liked);
        QCOMPARE(state->ownerId(), owner);
        QCOMPARE(state->isOwner(), owner == 1);
        QCOMPARE(shown->find("singlePlaylistEdit")->isVisible(), owner == 1);
        // No titles: a Persian zero and the empty line.
        QCOMPARE(shown->find("singlePlaylistItems")->property("text").toString(), QStringLiteral("۰ فیلم"));
        QVERIFY(shown->find("singlePlaylistNoTitles")->isVisible());
        // The stack size is taken before the click so that the rows without an owner can show that
        // nothing was pushed.
        const int before = int(nav()->routeStack().size());
        click(*shown, shown->find("singlePlaylistOwner"));
        if (owner > 0) {
            QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
            QCOMPARE(nav()->routeStackArgs().last().toLongLong(), owner);
        } else {
            // There is no event to wait for when nothing should happen, so two drawn frames give a
            // wrong push the time to show up.
            QVERIFY(waitFrames(shown->view(), 2));
            QCOMPARE(int(nav()->routeStack().size()), before);
        }
    }

    // An element of "movies" that is no title gives an empty card whose tap does nothing.
    void pageTitles()
    {
        // 42 is not an object, yet it must keep its place in the list: the count is 2 and "Silent
        // River" stays at index 1, the number its card is named by.
        QJsonObject data{{QStringLiteral("name"), QStringLiteral("فهرست")},
                         {QStringLiteral("movies"), QJsonArray{42, QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("title"), QStringLiteral("Silent River")}}}}};
        server().setFault(QStringLiteral("get_playlist"), replaced(data));
        auto shown = openPage(7);
        auto *state = stateOf<SinglePlaylistScreenState>(*shown);
        QCOMPARE(state->titles()->rowCount(), 2);
        QCOMPARE(shown->find("singlePlaylistItems")->property("text").toString(), QStringLiteral("۲ فیلم"));
        const int before = int(nav()->routeStack().size());
        // Calls the state directly, since the empty card at index 0 must refuse to open however
        // the call comes.
        state->openTitle(0);
        QCOMPARE(int(nav()->routeStack().size()), before);
        click(*shown, shown->find("singlePlaylistTitle1"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
    }

    // The sample playlist whose "likes" (9) disagrees with its "likes_count": "likes" is counted.
    void sampleLikesDisagree()
    {
        auto shown = openPage(15);
        auto *state = stateOf<SinglePlaylistScreenState>(*shown);
        QTRY_COMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
        QCOMPARE(state->likeCount(), 9);
    }

    // The heart: a refused like rolls back, unliking at 0 stays at 0, a tap while the request
    // runs sends nothing more, and a success settles on the server's count.
    void heart()
    {
        {
            server().setFault(QStringLiteral("toggle_playlist_like"), refusal(300));
            auto shown = openPage(7);
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            const bool liked = state->liked();
            const qint64 likes = state->likeCount();
            click(*shown, shown->find("singlePlaylistLike"));
            // The heart flips at once, before the server has answered; the 300 ms delay leaves
            // room to see it.
            QCOMPARE(state->liked(), !liked);
            // The second toggle comes while the first is still running. It must be ignored, which
            // the count of 1 below confirms, and it must not flip the heart back early.
            state->toggleLike();
            QSignalSpy done(state, &SinglePlaylistScreenState::likeFinished);
            QVERIFY(done.wait());
            QCOMPARE(requests("toggle_playlist_like"), 1);
            QCOMPARE(state->liked(), liked);
            QCOMPARE(state->likeCount(), likes);
        }
        server().clearFaults();
        {
            // "likes" is absent, so the count comes from "likes_count". Unliking would take 0 to
            // -1, and the count has to stop at 0. Both checks run before the answer to the toggle
            // can be handled.
            server().setFault(QStringLiteral("get_playlist"), replaced(QJsonObject{{QStringLiteral("is_liked"), true}, {QStringLiteral("likes_count"), 0}}));
            auto shown = openPage(8);
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            QVERIFY(state->liked());
            state->toggleLike();
            QVERIFY(!state->liked());
            QCOMPARE(state->likeCount(), qint64(0));
        }
        server().clearFaults();
        {
            auto shown = openPage(5);
            auto *state = stateOf<SinglePlaylistScreenState>(*shown);
            QVERIFY(state->liked());
            const qint64 likes = state->likeCount();
            // A successful toggle is followed by a reload of the playlist, so the test waits for
            // loadFinished. The spy is made before the toggle so that it cannot miss the signal.
            QSignalSpy loaded(state, &SinglePlaylistScreenState::loadFinished);
            state->toggleLike();
            QTRY_VERIFY(loaded.count() > 0);
            QVERIFY(!state->liked());
            QCOMPARE(state->likeCount(), likes - 1);
            QCOMPARE(server().requestsFor(QStringLiteral("toggle_playlist_like")).last().formValue(QStringLiteral("playlist_id")), QStringLiteral("5"));
        }
    }

    // A change of playlists elsewhere reloads the page without the skeleton; an older answer
    // that comes after a newer one is dropped.
    void pageReloads()
    {
        auto shown = openPage(5);
        auto *state = stateOf<SinglePlaylistScreenState>(*shown);
        // Later counts are compared with this base, because opening the page has already sent a
        // request of its own.
        const int before = requests("get_playlist");
        QSignalSpy loaded(state, &SinglePlaylistScreenState::loadFinished);
        app->services()->channels()->playlists()->notifyChanged();
        // Checked before the event loop runs again: the reload must leave the status at Ready,
        // since going back to Loading would bring up the skeleton.
        QCOMPARE(state->status(), SinglePlaylistScreenState::Status::Ready);
        QVERIFY(loaded.wait());
        QCOMPARE(requests("get_playlist"), before + 1);

        // A slow load, then a fast one: the slow answer comes last and is dropped.
        devserver::Fault slowOld;
        slowOld.answer = devserver::Fault::Answer::PatchData;
        slowOld.dataPatch = {{QStringLiteral("name"), QStringLiteral("کهنه")}};
        slowOld.delayMs = 600;
        // The fault applies to one request only, so the first reload gets the slow answer and the
        // second the plain fast one.
        slowOld.times = 1;
        server().setFault(QStringLiteral("get_playlist"), slowOld);
        loaded.clear();
        state->reload();
        // The second reload waits until the first has reached the server. Otherwise the newer
        // request might use up the one-time fault and the roles would be swapped.
        QTRY_COMPARE(requests("get_playlist"), before + 2);
        state->reload();
        // This page signals loadFinished for the dropped load too, so a count of 2 means the slow
        // answer has arrived and the name can be judged. The explore page differs: its dropped
        // load gives no signal.
        QTRY_COMPARE(loaded.count(), 2);
        QVERIFY(!state->name().isEmpty());
        QVERIFY(state->name() != QStringLiteral("کهنه"));
    }

    // ---- explore ----

    void explore()
    {
        auto shown = open(QStringLiteral("ExplorePlaylistsScreen"));
        auto *state = stateOf<ExplorePlaylistsScreenState>(*shown);
        // A new app has nothing cached, so the page has to begin with Loading.
        QCOMPARE(state->status(), ExplorePlaylistsScreenState::Status::Loading);
        QTRY_COMPARE(state->status(), ExplorePlaylistsScreenState::Status::Ready);
        const qsizetype all = state->sorted().size();
        QVERIFY(all > 10);
        QCOMPARE(state->cards()->rowCount(), int(all));
        // Sorted by likes first.
        for (qsizetype i = 1; i < all; ++i)
            QVERIFY(PlaylistRules::numberOf(PlaylistRules::firstPresent(state->sorted().at(i - 1), {"likes", "likes_count"}))
                    >= PlaylistRules::numberOf(PlaylistRules::firstPresent(state->sorted().at(i), {"likes", "likes_count"})));

        // A search is judged by what comes first. When nothing matches, as with the next query,
        // every card stays in place instead of the grid going empty, and a query of spaces counts
        // as no query at all.
        state->setQuery(QStringLiteral("Space"));
        QCOMPARE(state->shown().first().value(QStringLiteral("name")).toString(), QStringLiteral("Space operas"));
        state->setQuery(QStringLiteral("qqqqzzzz"));
        QCOMPARE(state->cards()->rowCount(), int(all));
        state->setQuery(QStringLiteral("   "));
        QVERIFY(state->shown() == state->sorted());
        // Clears the search so that card 0 is again the first entry of sorted(), which the id
        // check below relies on.
        state->setQuery(QString());

        // A card opens its playlist by its parsed id; the pill opens the liked list.
        click(*shown, named(*shown, "playlistCard0"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/single-playlist"));
        // The route must carry the parsed 64-bit number and not the raw JSON value, whose type
        // depends on the answer.
        QCOMPARE(nav()->routeStackArgs().last().typeId(), int(QMetaType::LongLong));
        QCOMPARE(nav()->routeStackArgs().last().toLongLong(), PlaylistRules::idOf(state->sorted().first().value(QStringLiteral("id"))));
        click(*shown, named(*shown, "explorePlaylistsFavorites"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/favorite-playlists"));
    }

    void exploreCacheAndFailures()
    {
        server().setFault(QStringLiteral("get_playlists"), refusal());
        {
            auto shown = open(QStringLiteral("ExplorePlaylistsScreen"));
            auto *state = stateOf<ExplorePlaylistsScreenState>(*shown);
            QTRY_COMPARE(state->status(), ExplorePlaylistsScreenState::Status::Error);

            QCOMPARE(state->error(), QStringLiteral("درخواست رد شد"));
        }
        server().clearFaults();
        { auto first = open(QStringLiteral("ExplorePlaylistsScreen")); QTRY_COMPARE(stateOf<ExplorePlaylistsScreenState>(*first)->status(), ExplorePlaylistsScreenState::Status::Ready); }
        // The key has no user id in it, unlike the one for the liked list: one explore list serves
        // every user.
        QVERIFY(cache()->get<QList<QJsonObject>>(QStringLiteral("explore_playlists")).has_value());
        server().setFault(QStringLiteral("get_playlists"), refusal(300));
        // Cached: shown at once, and a failed reload says nothing. A narrow window keeps 5 columns.
        auto shown = open(QStringLiteral("ExplorePlaylistsScreen"), {}, QSize(500, 800));
        auto *state = stateOf<ExplorePlaylistsScreenState>(*shown);
        QCOMPARE(state->status(), ExplorePlaylistsScreenState::Status::Ready);
        QSignalSpy loaded(state, &ExplorePlaylistsScreenState::loadFinished);
        QVERIFY(loaded.wait());
        QCOMPARE(state->status(), ExplorePlaylistsScreenState::Status::Ready);
        QCOMPARE(state->error(), QString());
        auto *grid = named(*shown, "explorePlaylistsGrid");
        QCOMPARE(grid->property("margin").toReal(), 18.0);
        // With a width of 500 and 13 taken off on each side, five columns share 474, so a cell is
        // 94.8 wide. The next check finds the same step between the first two cells, within half a
        // pixel.
        QCOMPARE(grid->property("cellWidth").toReal(), (500.0 - 2 * 13) / 5);
        QVERIFY(qAbs(named(*shown, "playlistCell1")->x() - named(*shown, "playlistCell0")->x() - (500.0 - 26) / 5) < 0.5);
    }

    // Only the newest reload applies: a slow answer of one playlist that arrives after a fast
    // full answer is dropped.
    void exploreNewestLoadWins()
    {
        auto shown = open(QStringLiteral("ExplorePlaylistsScreen"));
        auto *state = stateOf<ExplorePlaylistsScreenState>(*shown);
        QTRY_COMPARE(state->status(), ExplorePlaylistsScreenState::Status::Ready);
        const qsizetype all = state->sorted().size();
        // The slow answer below holds a single playlist, so the full list must have more than one
        // for the two to be told apart by size.
        QVERIFY(all > 1);
        devserver::Fault slowOld = replaced(QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("کهنه")}}});
        slowOld.delayMs = 600;
        slowOld.times = 1;
        server().setFault(QStringLiteral("get_playlists"), slowOld);
        const int before = requests("get_playlists");
        QSignalSpy loaded(state, &ExplorePlaylistsScreenState::loadFinished);
        state->reload();
        QTRY_COMPARE(requests("get_playlists"), before + 1);
        state->reload();
        QTRY_COMPARE(requests("get_playlists"), before + 2);
        QTRY_VERIFY(loaded.count() >= 1);
        QCOMPARE(state->sorted().size(), all);
        // Once the server has sent the slow answer, one more request's round trip through the
        // same client lets it arrive; it must have been dropped.
        QTRY_VERIFY_WITH_TIMEOUT(allAnswered(QStringLiteral("get_playlists")), 10000);
        QCoro::waitFor(app->services()->api()->getPlaylist(1));
        // Still one signal after both answers are in: the older load ended without touching the
        // list or reporting itself.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(state->sorted().size(), all);
        QCOMPARE(state->cards()->rowCount(), int(all));
    }

    // ---- the liked list ----

    void favorites()
    {
        auto shown = open(QStringLiteral("FavoritePlaylistsScreen"));
        auto *state = stateOf<FavoritePlaylistsScreenState>(*shown);
        QTRY_COMPARE(state->status(), FavoritePlaylistsScreenState::Status::Ready);
        // The key ends in the user's id, here 1 for the demo user, which is what keeps the lists
        // of different users apart.
        QVERIFY(cache()->get<QList<QJsonObject>>(QStringLiteral("favorite_playlists_1")).has_value());
        const int count = state->cards()->rowCount();
        QVERIFY(count > 0);

        // Unlike one: it leaves at once and stays gone after the server agreed.
        click(*shown, named(*shown, "playlistCard0"));
        // Compared without waiting, since the card has to go before the server answers.
        QCOMPARE(state->cards()->rowCount(), count - 1);
        QSignalSpy done(state, &FavoritePlaylistsScreenState::unlikeFinished);
        QVERIFY(done.wait());
        QCOMPARE(state->cards()->rowCount(), count - 1);
        QCOMPARE(requests("toggle_playlist_like"), 1);
    }

    void favoritesOnlyCard()
    {
        // A card without a usable id does nothing.
        server().setFault(QStringLiteral("get_favorite_playlists"),
                          replaced(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}, {QStringLiteral("name"), QStringLiteral("بی‌شناسه")}}}));
        auto shown = open(QStringLiteral("FavoritePlaylistsScreen"));
        auto *state = stateOf<FavoritePlaylistsScreenState>(*shown);
        QTRY_COMPARE(state->status(), FavoritePlaylistsScreenState::Status::Ready);
        // The id "x" is no number, so no request may go out and the card must stay. The request
        // count near the end of this test would reveal one sent here.
        state->unlike(0);
        QCOMPARE(state->cards()->rowCount(), 1);

        // Unliking the only card shows the empty view at once; the refusal brings it back.
        server().setFault(QStringLiteral("get_favorite_playlists"),
                          replaced(QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("5")}, {QStringLiteral("name"), QStringLiteral("تنها")}}}));
        server().setFault(QStringLiteral("toggle_playlist_like"), refusal(300));
        QSignalSpy loaded(state, &FavoritePlaylistsScreenState::loadFinished);
        state->reload();
        QVERIFY(loaded.wait());
        QCOMPARE(state->cards()->rowCount(), 1);
        state->unlike(0);
        // The list is already empty at this second call, so index 0 names no card. It must be
        // ignored and must not send another request.
        state->unlike(0);
        QCOMPARE(state->cards()->rowCount(), 0);
        QCOMPARE(state->status(), FavoritePlaylistsScreenState::Status::Empty);
        QSignalSpy done(state, &FavoritePlaylistsScreenState::unlikeFinished);
        QVERIFY(done.wait());
        // The refusal puts the card back, and with it the status goes from Empty to Ready.
        QCOMPARE(state->cards()->rowCount(), 1);
        QCOMPARE(state->status(), FavoritePlaylistsScreenState::Status::Ready);
        // Covers the whole test: neither the card without a usable id nor the repeated call has
        // sent anything.
        QCOMPARE(requests("toggle_playlist_like"), 1);

        // The empty view leads to explore.
        server().setFault(QStringLiteral("get_favorite_playlists"), replaced(QJsonArray{}));
        state->reload();
        QTRY_COMPARE(state->status(), FavoritePlaylistsScreenState::Status::Empty);
        state->openExplore();
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/explore-playlists"));
    }

    // The list is kept per user: a cached list shows at once; signed out shows the sign-in line
    // even with one cached; the next user never sees the first one's list.
    void favoritesPerUser()
    {
        { auto first = open(QStringLiteral("FavoritePlaylistsScreen")); QTRY_COMPARE(stateOf<FavoritePlaylistsScreenState>(*first)->status(), FavoritePlaylistsScreenState::Status::Ready); }
        server().setFault(QStringLiteral("get_favorite_playlists"), refusal(300));
        {
            auto shown = open(QStringLiteral("FavoritePlaylistsScreen"));
            auto *state = stateOf<FavoritePlaylistsScreenState>(*shown);
            QCOMPARE(state->status(), FavoritePlaylistsScreenState::Status::Ready);
            // The skeleton may be missing altogether or exist but be hidden; either is right when
            // the list comes from the cache.
            auto *skeleton = named(*shown, "favoritePlaylistsSkeleton");
            QVERIFY(!skeleton || !skeleton->isVisible());
            QSignalSpy loaded(state, &FavoritePlaylistsScreenState::loadFinished);
            QVERIFY(loaded.wait());
            QCOMPARE(state->status(), FavoritePlaylistsScreenState::Status::Ready);
        }
        server().clearFaults();
        // Copied out before the sign-out, which empties the cache.
        const QList<QJsonObject> demoList = *cache()->get<QList<QJsonObject>>(QStringLiteral("favorite_playlists_1"));
        QCoro::waitFor(app->auth()->logout());
        // Put back what the sign-out emptied, as a stale entry would be.
        cache()->set(QStringLiteral("favorite_playlists_1"), QVariant::fromValue(demoList));
        {
            auto shown = open(QStringLiteral("FavoritePlaylistsScreen"));
            auto *state = stateOf<FavoritePlaylistsScreenState>(*shown);
            QTRY_COMPARE(state->status(), FavoritePlaylistsScreenState::Status::Error);
            QCOMPARE(state->error(), QStringLiteral("وارد نشده‌اید"));
            // The entry for user 1 is in the cache again at this point, so an empty grid shows
            // that being signed out is decided before the cache is used.
            QCOMPARE(state->cards()->rowCount(), 0);
        }
        QVERIFY(QCoro::waitFor(app->auth()->login(QStringLiteral("sara"), QStringLiteral("nivra-sample-2024"))));
        auto shown = open(QStringLiteral("FavoritePlaylistsScreen"));
        auto *state = stateOf<FavoritePlaylistsScreenState>(*shown);
        // The list put back for user 1 must not show up for the new user, not even for a moment
        // before the answer: no cards, and Loading instead of Ready.
        QCOMPARE(state->cards()->rowCount(), 0);
        QCOMPARE(state->status(), FavoritePlaylistsScreenState::Status::Loading);
        // Any outcome of the load will do; what counts is that the request named user 2 and that
        // the list is not the first user's.
        QTRY_VERIFY(state->status() != FavoritePlaylistsScreenState::Status::Loading);
        QCOMPARE(server().requestsFor(QStringLiteral("get_favorite_playlists")).last().queryValue(QStringLiteral("user_id")), QStringLiteral("2"));
        QVERIFY(state->playlists() != demoList);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc file has to be included
// after it, or the meta-object code would be missing at link time.
QTEST_MAIN(TestPlaylistScreens)
#include "test_playlist_screens.moc"
