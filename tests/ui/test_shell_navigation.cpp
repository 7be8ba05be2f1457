// The navigation model (push, pop, forward replay, tabs, the downloads action, sign-out) and
// the route table with the argument rules of each route.
#include "data/models/route_args.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

// Makes a Movie from an id and a title and leaves its other fields as a default-built Movie has
// them, which is enough for the tests that send a film through a route and compare it afterwards.
Movie movie(qint64 id, const QString &title)
{
    Movie m;
    m.id = id;
    m.title = title;
    return m;
}

// Gives the properties the route table builds for a route, or an empty map when the table has no
// screen for the name. An empty result therefore has two readings, so tests that must tell them
// apart call RouteTable::build themselves.
QVariantMap props(const QString &name, const QVariant &arg)
{
    const auto screen = RouteTable::build(name, arg);
    return screen ? screen->properties : QVariantMap();
}

} // namespace

// Drives NavigationProvider and RouteTable directly, without loading QML: the screens are only
// compared by URL and property map. Each navigation test makes its own provider, so no routes,
// forward entries or tab carry over. A spy on changed() counts notifications, and where it is
// attached after the setup it counts just the step under test. Qt Test runs routeTable() once for
// each row that routeTable_data() adds.
class TestShellNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Follows three routes down and up again. Popped entries wait in a forward list, and forward()
    // puts the latest popped one back with its argument. The running signal count shows one
    // notification for each step that did something: 3 pushes, 2 pops and 2 forwards make 7.
    void pushPopForwardReplayInOrder()
    {
        NavigationProvider nav;
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        nav.push(QStringLiteral("/a"), 1);
        nav.push(QStringLiteral("/b"));
        // Only the second argument of push() appears in routeStackArgs(); the 77 must not show up
        // there.
        nav.push(QStringLiteral("/c"), QStringLiteral("x"), 77);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(nav.routeStack(), (QStringList{"/a", "/b", "/c"}));
        // A push without an argument still takes a place in the list, as an invalid QVariant. The
        // two lists thus keep the same length, and entry i of one belongs to entry i of the other.
        QCOMPARE(nav.routeStackArgs(), (QVariantList{1, QVariant(), QStringLiteral("x")}));
        QCOMPARE(nav.pushedRoute().value_or(QString()), QStringLiteral("/c"));
        QCOMPARE(nav.pushedArgument(), QVariant(QStringLiteral("x")));

        QVERIFY(nav.pop());
        QVERIFY(nav.pop());
        QCOMPARE(changed.count(), 5);
        QCOMPARE(nav.routeStack(), QStringList{"/a"});
        // The forward list grows at its end: /c was popped first and /b second. forward() takes
        // from the end, so /b returns before /c.
        QCOMPARE(nav.forwardRoutes(), (QStringList{"/c", "/b"}));
        QVERIFY(nav.forward());
        QCOMPARE(nav.routeStack(), (QStringList{"/a", "/b"}));
        QVERIFY(!nav.pushedArgument().isValid()); // pushed without an argument
        QVERIFY(nav.forward());
        QCOMPARE(nav.routeStack(), (QStringList{"/a", "/b", "/c"}));
        QCOMPARE(nav.routeStackArgs(), (QVariantList{1, QVariant(), QStringLiteral("x")}));
        QCOMPARE(changed.count(), 7);
        // With the forward list used up, forward() returns false and the count stays at 7, so
        // listeners aren't woken for nothing.
        QVERIFY(!nav.forward());
        QCOMPARE(changed.count(), 7);
        QCOMPARE(nav.currentIndex(), 0); // pushes never change the tab
    }

    // On a new provider the calls report failure through their results: false, an empty optional
    // for the route, an invalid QVariant for the argument. None of them may emit changed().
    void emptyListsReturnFalseSilently()
    {
        NavigationProvider nav;
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        QVERIFY(!nav.pop());
        QVERIFY(!nav.forward());
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.pushedRoute());
        QVERIFY(!nav.pushedArgument().isValid());
        QCOMPARE(changed.count(), 0);
    }

    // A new push after a pop starts another branch, as in a web browser. /b was waiting in the
    // forward list, and pushing /c must drop it, or forward() would put /b on top of a route it
    // never followed.
    void pushDropsForwardEntries()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"));
        nav.push(QStringLiteral("/b"));
        QVERIFY(nav.pop());
        nav.push(QStringLiteral("/c"));
        // Attached only now, so that the pushes and the pop above don't count.
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        QVERIFY(!nav.forward());
        QCOMPARE(changed.count(), 0);
    }

    // Entries are told apart by their place in the stack, not by their name. Film 2 opened from
    // film 1 is a second /movie entry, and popping it must bring back argument 1.
    void sameNameTwiceNeedsTwoPops()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"), 1);
        nav.push(QStringLiteral("/movie"), 2);
        QCOMPARE(nav.depth(), 2);
        QVERIFY(nav.pop());
        QCOMPARE(nav.pushedArgument(), QVariant(1));
        QVERIFY(nav.pop());
        QVERIFY(!nav.canPop());
    }

    void tabChanges()
    {
        NavigationProvider nav;
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        // A new provider already stands on tab 0, so jumpToTab(0) changes nothing and stays
        // silent.
        nav.jumpToTab(0);
        QCOMPARE(changed.count(), 0);
        // setCurrentIndex() differs from jumpToTab() here: it notifies even when the index is the
        // one already set. The next test relies on this for its nested signal.
        nav.setCurrentIndex(0);
        QCOMPARE(changed.count(), 1);
        nav.jumpToTab(2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(nav.currentIndex(), 2);
        nav.push(QStringLiteral("/a"));
        nav.jumpToTab(4);
        QCOMPARE(nav.routeStack(), QStringList{"/a"}); // a tab change leaves routes alone
    }

    // The listener changes the provider while the provider is still emitting. jumpToTab(2) emits,
    // the listener calls setCurrentIndex(2), and that emits a second time before the first
    // emission returns, so seen is 2.
    void listenersMayCallBackInsideANotification()
    {
        NavigationProvider nav;
        int seen = 0;
        bool echoed = false;
        connect(&nav, &NavigationProvider::changed, &nav, [&] {
            ++seen;
            // Without this flag the listener would call itself without end, since
            // setCurrentIndex() notifies even for an unchanged index.
            if (!echoed) {
                echoed = true;
                nav.setCurrentIndex(2); // the pager's echo: notifies again, synchronously
            }
        });
        nav.jumpToTab(2);
        QCOMPARE(seen, 2);
        QCOMPARE(nav.currentIndex(), 2);
    }

    // Starts from the fullest state: /a and /b on the stack, /c in the forward list, tab 1 chosen.
    // The action replaces all of it, leaving /downloads as the sole route, tab 3 and no forward
    // entries.
    void openDownloadsFromDeepStack()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"));
        nav.push(QStringLiteral("/b"));
        nav.push(QStringLiteral("/c"));
        QVERIFY(nav.pop());
        nav.jumpToTab(1);
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        nav.openDownloadsFromAction();
        // Routes, forward list and tab change together under a single signal, so a listener
        // doesn't get one notification for each part.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(nav.routeStack(), QStringList{"/downloads"});
        // The route's argument is the integer 0. The route table turns an integer argument of
        // /downloads into initialTab, as the "downloads tab" row shows with 1.
        QCOMPARE(nav.routeStackArgs(), QVariantList{0});
        QCOMPARE(nav.currentIndex(), 3);
        QVERIFY(!nav.canForward());
    }

    // The returned lists are values. Qt's containers share their data until one side writes, so
    // the later push and pops must leave the lists taken here as they were.
    void copiesDoNotFollowLaterChanges()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"), 1);
        const QStringList routes = nav.routeStack();
        const QVariantList args = nav.routeStackArgs();
        nav.push(QStringLiteral("/b"), 2);
        QVERIFY(nav.pop());
        QVERIFY(nav.pop());
        QCOMPARE(routes, QStringList{"/a"});
        QCOMPARE(args, QVariantList{1});
    }

    // Fills the stack, the forward list and the tab first, so that each has something to lose. One
    // call clears all three and emits once.
    void resetClearsEverythingOnce()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"));
        nav.push(QStringLiteral("/b"));
        QVERIFY(nav.pop());
        nav.jumpToTab(3);
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        nav.reset();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!nav.canPop());
        QVERIFY(!nav.canForward());
        QCOMPARE(nav.currentIndex(), 0);
    }

    // ---- Route table ----

    void routeTable_data()
    {
        // Each row gives a route name, its argument, whether the table has a screen for it, and
        // the exact properties expected. For rows with known = false the properties aren't
        // compared, because the test returns before that.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QVariantMap>("expected"); // besides routeName

        const QVariantMap none;
        // The QVariant parameter lets the rows pass plain integers, booleans, strings and maps,
        // which convert on the call and keep their type inside the variant. That type matters:
        // true, 1 and "true" lead to different results below.
        auto row = [](const char *tag, const QString &name, const QVariant &arg, bool known, const QVariantMap &m) {
            QTest::newRow(tag) << name << arg << known << m;
        };
        row("search", "/search", QVariant(), true, {{"embedded", false}});
        // These routes take no argument. Each gets a 5 and must still end up with no properties,
        // so a stray argument can't reach the page.
        for (const char *n : {"/notifications", "/settings", "/favorites", "/archive", "/edit-profile",
                              "/explore-playlists", "/favorite-playlists", "/request", "/manage-reels",
                              "/manage-slider", "/user-comments", "/saved-reels", "/favorite-actors",
                              "/all-actors"})
            row(n, QString::fromLatin1(n), 5, true, none);
        row("all-movies without argument", "/all-movies", QVariant(), true, {{"category", "latest-movies"}});
        row("all-movies with category", "/all-movies", QStringLiteral("top-rated"), true, {{"category", "top-rated"}});
        // Only a real boolean true opens the page at its create step. The integer 1, the text
        // "true" and a missing argument all give false, and the property is set in each case.
        row("create-playlist true", "/create-playlist", true, true, {{"startAtCreate", true}});
        row("create-playlist 1", "/create-playlist", 1, true, {{"startAtCreate", false}});
        row("create-playlist text true", "/create-playlist", QStringLiteral("true"), true, {{"startAtCreate", false}});
        row("create-playlist nothing", "/create-playlist", QVariant(), true, {{"startAtCreate", false}});
        row("single-playlist id", "/single-playlist", 12, true, {{"playlistId", 12}});
        // Without an argument the id property is left out rather than set to 0 or to empty text.
        row("single-playlist nothing", "/single-playlist", QVariant(), true, none);
        row("single-playlist text", "/single-playlist", QStringLiteral("12"), true, {{"playlistId", "12"}}); // the page parses it
        // 5000000000 doesn't fit in 32 bits, so an id cut down to int on the way would come out as
        // another number.
        row("edit-playlist id", "/edit-playlist", qint64(5000000000), true, {{"playlistId", qint64(5000000000)}});
        row("actor id", "/actor", 9, true, {{"actorId", 9}});
        // A double counts as an id only when it is whole: 9.0 becomes 9, while 9.5 gives no
        // property instead of being rounded.
        row("actor whole double", "/actor", 9.0, true, {{"actorId", 9}});
        row("actor fraction", "/actor", 9.5, true, none);
        row("actor text", "/actor", QStringLiteral("9"), true, {{"actorId", "9"}}); // the page parses it
        row("public-profile id", "/public-profile", 3, true, {{"userId", 3}});
        row("create-reel id", "/create-reel", 4, true, {{"userId", 4}});
        row("create-reel nothing", "/create-reel", QVariant(), true, none);
        // This route takes an integer or a map with an "id" entry. Text inside the map is parsed
        // by the table, so "42" gives 42 while "x" gives nothing. A map without "id" and a list
        // give nothing either.
        row("edit-reel integer", "/edit-reel", 42, true, {{"reelId", 42}});
        row("edit-reel map integer", "/edit-reel", QVariantMap{{"id", 43}}, true, {{"reelId", 43}});
        row("edit-reel map text", "/edit-reel", QVariantMap{{"id", "42"}}, true, {{"reelId", 42}});
        row("edit-reel map text x", "/edit-reel", QVariantMap{{"id", "x"}}, true, none);
        row("edit-reel map without id", "/edit-reel", QVariantMap{{"reel", 1}}, true, none);
        row("edit-reel list", "/edit-reel", QVariantList{42}, true, none);
        row("reels id", "/reels", 7, true, {{"reelId", 7}});
        row("reels nothing", "/reels", QVariant(), true, none);
        row("downloads tab", "/downloads", 1, true, {{"initialTab", 1}});
        // Text is not read as a tab number here, although /actor and /single-playlist pass text on
        // to their page.
        row("downloads text 2", "/downloads", QStringLiteral("2"), true, none);
        row("filtered full", "/filtered-movies",
            QVariantMap{{"filterType", "country"}, {"filterValue", "iran"}, {"persianLabel", "ایران"}}, true,
            {{"filterType", "country"}, {"filterValue", "iran"}, {"persianLabel", "ایران"}});
        // An empty map still opens the list, with the type falling back to genre and the value to
        // empty text. An argument that is no map at all behaves differently; see
        // filteredMoviesWithoutMapIsAnEmptyBox().
        row("filtered empty map", "/filtered-movies", QVariantMap(), true, {{"filterType", "genre"}, {"filterValue", ""}});
        row("filtered hash", "/filtered-movies", QVariantHash{{"filterValue", "drama"}}, true,
            {{"filterType", "genre"}, {"filterValue", "drama"}});
        row("unknown", "/nope", QVariant(), false, none);
        // The table knows exact names only: a missing slash or another case makes a name unknown,
        // and /home has no entry either.
        row("tab name", "/home", QVariant(), false, none);
        row("no slash", "movie", QVariant(), false, none);
        row("case differs", "/Movie", QVariant(), false, none);
    }

    void routeTable()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, argument);
        QFETCH(bool, known);
        QFETCH(QVariantMap, expected);
        const auto screen = RouteTable::build(name, argument);
        QCOMPARE(screen.has_value(), known);
        // yieldsScreen() answers the same question as build() without handing out the screen, so
        // the two must agree in every row.
        QCOMPARE(RouteTable::yieldsScreen(name, argument), known);
        // For an unknown route the optional is empty and must not be dereferenced below.
        if (!known)
            return;
        // A copy, because screen is const and routeName may have to be taken out before the
        // comparison.
        QVariantMap got = screen->properties;
        // Routes whose screens exist open them; the rest open the placeholder naming the route.
        if (name == QLatin1String("/settings")) {
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/SettingsScreen.qml")));
        } else if (name == QLatin1String("/downloads")) {
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/DownloadsScreen.qml")));
        } else if (name == QLatin1String("/actor") || name == QLatin1String("/all-actors") || name == QLatin1String("/favorite-actors")) {
            const QString type = name == QLatin1String("/actor")        ? QStringLiteral("ActorPage")
                               : name == QLatin1String("/all-actors") ? QStringLiteral("AllActorsScreen")
                                                                      : QStringLiteral("FavoriteActorsScreen");
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/%1.qml").arg(type)));
        } else if (name == QLatin1String("/search")) {
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/SearchScreen.qml")));
        } else if (name == QLatin1String("/public-profile")) {
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/PublicProfileScreen.qml")));
        } else if (const QHash<QString, QString> lists{{"/all-movies", "AllMoviesScreen"}, {"/filtered-movies", "FilteredMoviesScreen"},
                                                        {"/favorites", "FavoritesScreen"}, {"/archive", "ArchiveScreen"},
                                                        {"/notifications", "NotificationsScreen"}, {"/user-comments", "UserCommentsScreen"},
                                                        {"/request", "RequestScreen"}, {"/manage-slider", "ManageSliderScreen"},
                                                        {"/reels", "ReelsScreen"}, {"/manage-reels", "ManageReelsScreen"},
                                                        {"/create-reel", "CreateReelScreen"}, {"/edit-reel", "EditReelScreen"},
                                                        {"/single-playlist", "SinglePlaylistScreen"},
                                                        {"/explore-playlists", "ExplorePlaylistsScreen"},
                                                        {"/favorite-playlists", "FavoritePlaylistsScreen"},
                                                        {"/edit-profile", "EditProfileScreen"},
                                                        {"/saved-reels", "SavedReelsScreen"},
                                                        {"/create-playlist", "CreatePlaylistScreen"},
                                                        {"/edit-playlist", "EditPlaylistScreen"}};
                   lists.contains(name)) {
            // The hash is declared in the condition's initializer, so it is still in scope here to
            // give the page name.
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/%1.qml").arg(lists.value(name))));
        } else {
            QCOMPARE(screen->source, QUrl(QStringLiteral("qrc:/Nivra/RoutePlaceholderPage.qml")));
            // take() reads routeName and removes it from the copy in one step, so the key
            // comparison below sees only what the rows list.
            QCOMPARE(got.take(QStringLiteral("routeName")).toString(), name);
        }
        // QVariantMap keeps its keys sorted, so this compares the two key sets whatever order they
        // were filled in. A property too many fails as surely as a missing one.
        QCOMPARE(got.keys(), expected.keys());
        // Values are compared as text, which lets the integer 12 of a row match a qint64 12 from
        // the table. It also means that this loop doesn't tell 12 from "12".
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(got.value(it.key()).toString(), it.value().toString());
    }

    // Without a map the route is still known, so build() returns a screen, but its source is empty
    // and no page is loaded. Nothing, text and a number are each tried.
    void filteredMoviesWithoutMapIsAnEmptyBox()
    {
        for (const QVariant &arg : {QVariant(), QVariant(QStringLiteral("genre")), QVariant(3)}) {
            const auto screen = RouteTable::build(QStringLiteral("/filtered-movies"), arg);
            QVERIFY(screen.has_value());
            QVERIFY(screen->source.isEmpty());
        }
    }

    // /movie takes either a bare Movie or a MovieDetailsFocusArgs that wraps one. The page gets
    // the film under the same property in both cases, and the focus properties only when the
    // argument carries them.
    void movieAndFocusArguments()
    {
        const Movie m = movie(11, QStringLiteral("فیلم"));
        QVariantMap p = props(QStringLiteral("/movie"), QVariant::fromValue(m));
        QCOMPARE(p.value(QStringLiteral("movie")).value<Movie>(), m);
        QVERIFY(!p.contains(QStringLiteral("scrollToCommentId")));

        MovieDetailsFocusArgs focus{m, 501, 777};
        p = props(QStringLiteral("/movie"), QVariant::fromValue(focus));
        QCOMPARE(p.value(QStringLiteral("movie")).value<Movie>(), m);
        QCOMPARE(p.value(QStringLiteral("scrollToCommentId")).toLongLong(), 501);
        QCOMPARE(p.value(QStringLiteral("highlightReplyId")).toLongLong(), 777);

        // An id that isn't set leaves its property out of the map altogether, so the page doesn't
        // receive a 0 that looks like an id.
        focus.highlightReplyId.reset();
        p = props(QStringLiteral("/movie"), QVariant::fromValue(focus));
        QVERIFY(!p.contains(QStringLiteral("highlightReplyId")));

        p = props(QStringLiteral("/watch"), QVariant::fromValue(m));
        QCOMPARE(p.value(QStringLiteral("movie")).value<Movie>(), m);
    }

    // A ReelsOpenTarget travels twice: its first value, 55, becomes reelId as a plain id would,
    // and the whole target goes along as openTarget. The player's map isn't taken apart but passed
    // on whole under routeArgument.
    void reelsTargetAndPlayerArgument()
    {
        const ReelsOpenTarget target{55, 9, 3};
        QVariantMap p = props(QStringLiteral("/reels"), QVariant::fromValue(target));
        QCOMPARE(p.value(QStringLiteral("reelId")).toLongLong(), 55);
        QCOMPARE(p.value(QStringLiteral("openTarget")).value<ReelsOpenTarget>(), target);

        const QVariantMap playerArgs{{QStringLiteral("movie"), QVariant::fromValue(movie(1, QStringLiteral("a")))},
                                     {QStringLiteral("quality"), QStringLiteral("1080p")}};
        QCOMPARE(RouteTable::build(QStringLiteral("/player"), playerArgs)->source,
                 QUrl(QStringLiteral("qrc:/Nivra/PlayerScreen.qml")));
        p = props(QStringLiteral("/player"), playerArgs);
        QCOMPARE(p.value(QStringLiteral("routeArgument")).toMap().value(QStringLiteral("quality")).toString(),
                 QStringLiteral("1080p"));
    }

    // An object literal from JavaScript can arrive as a QJSValue inside the variant, not as a
    // QVariantMap. The table must read it like a map, including the text id '42' that becomes 42.
    void scriptObjectsCountAsMaps()
    {
        QJSEngine js;
        // The round brackets make the engine read the braces as an object; without them they would
        // open a block of statements.
        const QJSValue obj = js.evaluate(QStringLiteral("({ id: '42' })"));
        QCOMPARE(props(QStringLiteral("/edit-reel"), QVariant::fromValue(obj)).value(QStringLiteral("reelId")).toLongLong(), 42);
        const QJSValue filter = js.evaluate(QStringLiteral("({ filterType: 'country', filterValue: 'japan' })"));
        const auto screen = RouteTable::build(QStringLiteral("/filtered-movies"), QVariant::fromValue(filter));
        // A source that isn't empty shows that the object was taken for a map, since any other
        // argument leads to the empty box.
        QVERIFY(screen && !screen->source.isEmpty());
        QCOMPARE(screen->properties.value(QStringLiteral("filterValue")).toString(), QStringLiteral("japan"));
    }
};

QTEST_MAIN(TestShellNavigation)
#include "test_shell_navigation.moc"
