// The own profile's friend search and follow lists against the dev server, signed in as the demo
// user: what a search opens, the similar-users sheet, overlapping searches, the follow-list
// sheets from the count pills with their states, and the list of a user nobody follows.
#include "features/profile/presentation/follow_list_state.h"
#include "features/profile/presentation/friend_search.h"
#include "features/profile/presentation/profile_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Drives the own-profile screen in a real window against a development server and checks what the
// user would see, what was routed and what was requested. Before each test a fresh signed-in app
// is built, and most tests then open the screen, wait until it has loaded and act by clicking
// items found by object name. Results are read from the navigation provider, the shared toast, the
// server's request log and the sheets' items or models. Faults set on the server produce refusals,
// delays and answers that never come. The last test skips the screen and runs the follow list's
// state object directly.
class TestProfileFriends : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    // A parameter of the last request of an action.
    QString lastParam(const QString &action, const QString &name) const
    {
        // Kept in a local so that both reverse iterators belong to the same list. The walk starts
        // at the newest entry, so the first match is the latest request of that action.
        const QList<devserver::LoggedRequest> log = server().requestLog();
        for (auto it = log.crbegin(); it != log.crend(); ++it)
            if (it->action == action)
                return it->queryValue(name);
        // A visible marker instead of an empty string, so a comparison against a request that was
        // never made fails with a telling text.
        return QStringLiteral("<none>");
    }

    // The result is null when the property is missing or holds another type. Callers use it
    // without a check, so they verify the screen's root first.
    static ProfileScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("profileState").value<ProfileScreenState *>();
    }
    // A failing QVERIFY here leaves only this helper: the test is marked as failed, but the
    // calling function goes on with its next line.
    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    // QVERIFY needs a function returning void, so problems are only printed here and the screen is
    // returned in any case. Each caller therefore checks root() before it goes on.
    std::unique_ptr<QmlScreen> openScreen()
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("ProfileScreen"), QVariantMap{}, QSize(1280, 800));
        if (!screen->root()) {
            qWarning() << screen->errors();
            return screen;
        }
        if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        ProfileScreenState *state = stateOf(*screen);
        // Waits for the reel count as well as the loaded flag, because the counts can still be
        // empty when the profile itself is there.
        if (!QTest::qWaitFor([state] { return state->loaded() && state->counts().reels.has_value(); }))
            qWarning() << "the profile did not load";
        // Cleared only after loading, so that the tests look at the requests they cause and not at
        // those that opened the page.
        server().clearRequestLog();
        return screen;
    }
    // Types into the search field and presses its button.
    static void search(const QmlScreen &screen, const QString &text)
    {
        QQuickItem *field = screen.find(QStringLiteral("friendSearchField"));
        QVERIFY(field);
        // The text is set as a property, in one step and without key events; only the button press
        // goes through the window.
        field->setProperty("text", text);
        click(screen, screen.find(QStringLiteral("friendSearchButton")));
    }
    static QString fieldText(const QmlScreen &screen)
    {
        return screen.find(QStringLiteral("friendSearchField"))->property("text").toString();
    }
    // Null means either that no such sheet exists or that it exists but is not open, so the same
    // call serves to wait for opening and for closing.
    static QObject *openSheet(const QmlScreen &screen, const QString &name)
    {
        QObject *sheet = findObject(screen.root(), name);
        return sheet && sheet->property("opened").toBool() ? sheet : nullptr;
    }
    // The visible items of a sheet with that name, top first.
    static QList<QQuickItem *> rowsOf(QObject *sheet, const QString &name)
    {
        QList<QQuickItem *> rows;
        for (QQuickItem *item : itemsNamed(sheet->property("contentItem").value<QQuickItem *>(), name))
            if (item->isVisible())
                rows.append(item);
        // The order in the item tree need not be the order on screen, so the rows are sorted by
        // the scene position of their top edge. Tests rely on this when they take the first one.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return rows;
    }
    // Unlike rowsOf(), this also returns hidden items, which the tests need when they check that a
    // message or placeholder is not visible. It gives null when nothing has that name, and most
    // callers use the result unchecked.
    static QQuickItem *inSheet(QObject *sheet, const QString &name)
    {
        const QList<QQuickItem *> items = itemsNamed(sheet->property("contentItem").value<QQuickItem *>(), name);
        return items.isEmpty() ? nullptr : items.first();
    }
    static devserver::Fault refusal(const QString &message)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = message;
        return f;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        nav()->setCurrentIndex(3);
    }
    void cleanup()
    {
        // The screens are locals of the test functions, so they are already gone when the app they
        // use is destroyed here.
        app.reset();
    }

    // An exact username in any letter case opens that user's profile (an id sent as text too)
    // and empties the field.
    void exactUsernameOpensTheProfile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sentQuery");
        QTest::addColumn<qlonglong>("userId");
        // Blanks and the @ are dropped but the case is kept: "  @JOHN " goes out as "JOHN" and
        // must still match the user "john" with id 7.
        QTest::newRow("other case, blanks and @") << "  @JOHN " << "JOHN" << 7LL;
        QTest::newRow("id sent as text") << "Mina" << "Mina" << 6LL;
    }
    void exactUsernameOpensTheProfile()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sentQuery);
        QFETCH(qlonglong, userId);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        search(*shown, typed);
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        // The type is checked on its own because toLongLong() would also turn the text "6" into 6
        // and hide an id passed on as text.
        QCOMPARE(nav()->pushedArgument().typeId(), QMetaType::LongLong);
        QCOMPARE(nav()->pushedArgument().toLongLong(), userId);
        QCOMPARE(fieldText(*shown), QString());
        QCOMPARE(lastParam(QStringLiteral("search_users"), QStringLiteral("q")), sentQuery);
        // Looks for the sheet whether open or closed: an exact match must not even have created
        // it.
        QVERIFY(!findObject(shown->root(), QStringLiteral("similarUsersSheet")));
    }

    // What a search that opens no profile shows; the field keeps its text.
    void searchWithoutAMatch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("toast");
        // With "@" nothing is left to search for, so no request is sent, yet the user still gets
        // the "not found" toast.
        QTest::newRow("@ alone") << "@" << false << 0 << "کاربری با این نام پیدا نشد";
        QTest::newRow("nobody") << "zzqx" << false << 1 << "کاربری با این نام پیدا نشد";
        // "john" would open a profile if it were answered. The refusal's own text "boom" must not
        // reach the user, who sees a general message instead.
        QTest::newRow("failure") << "john" << true << 1 << "دنبال‌کردن انجام نشد — دوباره تلاش کنید";
    }
    void searchWithoutAMatch()
    {
        QFETCH(QString, typed);
        QFETCH(bool, failing);
        QFETCH(int, sent);
        QFETCH(QString, toast);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        if (failing)
            server().setFault(QStringLiteral("search_users"), refusal(QStringLiteral("boom")));
        // The spy is attached before the click, since a search that sends no request could finish
        // before a later spy was listening.
        QSignalSpy done(stateOf(*shown)->friendSearch(), &FriendSearch::finished);
        search(*shown, typed);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(AppToast::instance()->message(), toast);
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QCOMPARE(requests("search_users"), sent);
        QCOMPARE(nav()->pushedRouteText(), QString());
        QCOMPARE(fieldText(*shown), typed);
    }

    void blankSearchDoesNothing()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        QSignalSpy done(stateOf(*shown)->friendSearch(), &FriendSearch::finished);
        // The serial is compared rather than the message, because the toast is shared and may
        // still hold a text from an earlier test.
        const int toasts = AppToast::instance()->serial();
        search(*shown, QStringLiteral("   "));
        // Nothing is expected to happen, so there is no signal to wait for; a few frames give an
        // unwanted search time to show itself. Unlike "@", a blank text does not even report a
        // finished search.
        QVERIFY(waitFrames(shown->view(), 3));
        QCOMPARE(done.count(), 0);
        QCOMPARE(requests("search_users"), 0);
        QCOMPARE(AppToast::instance()->serial(), toasts);
    }

    // One user whose username is not the query (found by the display name) is listed, not
    // opened; the row opens the profile, empties the field and closes the sheet.
    void similarUsersSheet()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        // "carter" occurs in the display name John Carter, while the username is "john", so even a
        // single result must be listed.
        search(*shown, QStringLiteral("carter"));
        QTRY_VERIFY(openSheet(*shown, QStringLiteral("similarUsersSheet")));
        QObject *sheet = openSheet(*shown, QStringLiteral("similarUsersSheet"));
        QTRY_COMPARE(rowsOf(sheet, QStringLiteral("similarUserRow")).size(), 1);
        QCOMPARE(inSheet(sheet, QStringLiteral("similarUserName"))->property("text").toString(), QStringLiteral("John Carter"));
        QCOMPARE(inSheet(sheet, QStringLiteral("similarUserUsername"))->property("text").toString(), QStringLiteral("@john"));
        QCOMPARE(fieldText(*shown), QStringLiteral("carter"));
        QCOMPARE(nav()->pushedRouteText(), QString());

        click(*shown, rowsOf(sheet, QStringLiteral("similarUserRow")).first());
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        QCOMPARE(nav()->pushedArgument().toLongLong(), 7);
        QCOMPARE(fieldText(*shown), QString());
        QTRY_VERIFY(!openSheet(*shown, QStringLiteral("similarUsersSheet")));
    }

    // A user without a picture and without "avatar_initial" shows the first letter of the name
    // in the results.
    void similarUserWithoutPictureShowsTheNamesLetter()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        // "min" is only a part of the username, so the single result is listed instead of opened.
        search(*shown, QStringLiteral("min"));
        QTRY_VERIFY(openSheet(*shown, QStringLiteral("similarUsersSheet")));
        QObject *sheet = openSheet(*shown, QStringLiteral("similarUsersSheet"));
        // Reads the model behind the sheet, since the letter and the empty picture address are
        // roles of a row.
        const auto *rows = sheet->property("rows").value<QAbstractItemModel *>();
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(roleValue(rows, 0, "initial").toString(), QStringLiteral("م"));
        QCOMPARE(roleValue(rows, 0, "imageUrl").toString(), QString());
    }

    // Of two quick searches only the second acts, whichever answers last.
    void onlyTheNewestSearchActs()
    {
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        devserver::Fault late;
        late.delayMs = 1500;
        // Only the request for "john" is held back, by 1.5 s. "carter" is answered without that
        // delay, so the older answer arrives last.
        late.onlyWith = {{QStringLiteral("q"), QStringLiteral("john")}};
        server().setFault(QStringLiteral("search_users"), late);
        QSignalSpy done(stateOf(*shown)->friendSearch(), &FriendSearch::finished);
        search(*shown, QStringLiteral("john"));
        // The first request must have reached the server before the second search starts,
        // otherwise the two might not overlap.
        QTRY_COMPARE(requests("search_users"), 1);
        search(*shown, QStringLiteral("carter"));
        QTRY_VERIFY(openSheet(*shown, QStringLiteral("similarUsersSheet")));
        // Both searches report that they finished, the outdated one too. Only after the second
        // signal do the checks below prove anything: a late "john", being an exact username, would
        // by then have opened a profile.
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        QCOMPARE(nav()->pushedRouteText(), QString());
        QCOMPARE(fieldText(*shown), QStringLiteral("carter"));
        QCOMPARE(shown->root()->findChildren<QObject *>(QStringLiteral("similarUsersSheet")).size(), 1);
    }

    // The pills open their sheets with the list of the signed-in user; "مشاهده" closes the
    // sheet and opens the row's profile.
    void pillsOpenTheirLists_data()
    {
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows");
        QTest::newRow("followers") << "followersPill" << "دنبال‌کننده" << "get_followers" << 5;
        QTest::newRow("following") << "followingPill" << "دنبال‌شده" << "get_following" << 4;
    }
    void pillsOpenTheirLists()
    {
        QFETCH(QString, pill);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(int, rows);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        click(*shown, shown->find(pill));
        QTRY_VERIFY(openSheet(*shown, QStringLiteral("followListSheet")));
        QObject *sheet = openSheet(*shown, QStringLiteral("followListSheet"));
        QCOMPARE(inSheet(sheet, QStringLiteral("followListHeader"))->property("title").toString(), title);
        // The list area has a fixed height, whatever the number of rows: 300 for five followers
        // and for four followed users alike.
        QCOMPARE(inSheet(sheet, QStringLiteral("followListArea"))->height(), 300.0);
        QTRY_COMPARE(rowsOf(sheet, QStringLiteral("followListRow")).size(), rows);
        // A lower bound only, because the profile may ask for the same list for its own counts.
        QVERIFY(requests(action.toLatin1().constData()) >= 1);
        QCOMPARE(lastParam(action, QStringLiteral("user_id")), QString::number(app->fx().demoUserId()));

        // The first row is sara, whose id comes as text.
        QTRY_VERIFY(waitFrames(shown->view(), 2));
        // The button has the same name in each row; the sorting in rowsOf() makes the first one
        // belong to the top row.
        click(*shown, rowsOf(sheet, QStringLiteral("followListView")).first());
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        QCOMPARE(nav()->pushedArgument().toLongLong(), 2);
        QTRY_VERIFY(!openSheet(*shown, QStringLiteral("followListSheet")));
    }

    // While the request runs the sheet shows placeholders; a failure says so; no retry.
    void followListWaitingAndFailing_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("skeleton");
        QTest::addColumn<QString>("message");
        // An empty message stands for "no message may be visible".
        QTest::newRow("waiting") << true << true << "";
        QTest::newRow("failed") << false << false << "خطا در بارگذاری";
    }
    void followListWaitingAndFailing()
    {
        QFETCH(bool, stall);
        QFETCH(bool, skeleton);
        QFETCH(QString, message);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        devserver::Fault f = refusal(QStringLiteral("خطای آزمایشی"));
        if (stall) {
            // Starts again from a default fault, so that the stalled request does not carry the
            // refusal's error answer as well.
            f = devserver::Fault();
            f.stall = true;
        }
        // Set after openScreen() has returned, so the profile itself loads undisturbed and only
        // later requests for followers are hit.
        server().setFault(QStringLiteral("get_followers"), f);
        click(*shown, shown->find(QStringLiteral("followersPill")));
        QTRY_VERIFY(openSheet(*shown, QStringLiteral("followListSheet")));
        QObject *sheet = openSheet(*shown, QStringLiteral("followListSheet"));
        QTRY_VERIFY(requests("get_followers") >= 1);
        QQuickItem *text = inSheet(sheet, QStringLiteral("followListMessage"));
        // The failure arrives some time after the request, so its text is awaited before the
        // placeholders are checked. A stalled request has no such end, and seeing it in the log is
        // enough.
        if (!message.isEmpty())
            QTRY_VERIFY(text->isVisible());
        QCOMPARE(inSheet(sheet, QStringLiteral("followListSkeleton"))->isVisible(), skeleton);
        QCOMPARE(text->isVisible(), !message.isEmpty());
        // The sheet shows its own wording, not the text the server sent with the refusal.
        if (!message.isEmpty())
            QCOMPARE(text->property("text").toString(), message);
        QCOMPARE(rowsOf(sheet, QStringLiteral("followListRow")).size(), 0);
        // The stalled request gets no answer, so there is no later state to check.
        if (stall)
            return;
        // Nothing in the sheet asks again (the profile's own counts are loaded by then).
        QTRY_VERIFY(!stateOf(*shown)->loading());
        const int sent = requests("get_followers");
        QVERIFY(waitFrames(shown->view(), 3));
        QCOMPARE(requests("get_followers"), sent);
        QCOMPARE(rowsOf(sheet, QStringLiteral("followListRow")).size(), 0);
    }

    // The list of a user nobody follows, and the letters of users without a picture: "initial"
    // stands in for a missing "avatar_initial", "?" when neither is there.
    void followListStateReadsTheList()
    {
        // The states below are created outside any screen and take their context from this scope.
        // Declared first, it is destroyed last and so outlives them.
        const ScreenContextScope scope(ScreenContext::of(app->state()));
        FollowListState empty;
        empty.setUserId(11);
        empty.start();
        QTRY_COMPARE(empty.status(), FollowListState::Status::Empty);

        FollowListState followers;
        // Started without a user id, the state lists the signed-in user's followers: the same five
        // as behind the followers pill.
        followers.start();
        QTRY_COMPARE(followers.status(), FollowListState::Status::Ready);
        const auto *rows = followers.property("rows").value<QAbstractItemModel *>();
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), 5);
        // The row is looked up by user id, so the test does not depend on where the server sorts
        // it; -1 means it was not found.
        int mina = -1;
        for (int i = 0; i < rows->rowCount(); ++i)
            if (roleValue(rows, i, "userId").toLongLong() == 6)
                mina = i;
        QVERIFY(mina >= 0);
        QCOMPARE(roleValue(rows, mina, "initial").toString(), QStringLiteral("م"));
        QCOMPARE(roleValue(rows, mina, "imageUrl").toString(), QString());
        QCOMPARE(roleValue(rows, mina, "name").toString(), QStringLiteral("مینا نوری"));
    }
};

QTEST_MAIN(TestProfileFriends)
#include "test_profile_friends.moc"
