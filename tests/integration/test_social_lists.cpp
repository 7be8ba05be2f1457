// The social lists' state objects against the dev server, signed in as the demo user:
// notifications shown from this user's cache and refreshed, marked read on opening, tapped,
// followed to reels and titles, deleted, recovered from the server's encoding fault; own
// comments; follow requests accepted and rejected once; the advertisement slides.
#include "data/models/route_args.h"
#include "data/stores/screen_cache.h"
#include "features/social/presentation/manage_slider_screen_state.h"
#include "features/social/presentation/notifications_screen_state.h"
#include "features/social/presentation/request_screen_state.h"
#include "features/social/presentation/user_comments_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "signed_in_state.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// JSON written with single quotes, to keep the texts short.
QByteArray json(const char *text)
{
    // Both kinds of quote come out as double quotes, so a fixture text cannot hold an apostrophe:
    // it would end the string early and make the JSON invalid.
    return QByteArray(text).replace('\'', '"');
}

// QJsonDocument::fromJson gives a null document for malformed text and array() then gives an empty
// array, so a typo in a fixture shows up as an empty list, not as a parse error. Check the text
// first when a count is unexpectedly 0.
QJsonArray arr(const char *text)
{
    return QJsonDocument::fromJson(json(text)).array();
}

// Like arr(), malformed text gives an empty object without any message.
QJsonObject obj(const char *text)
{
    return QJsonDocument::fromJson(json(text)).object();
}

// The refusal text that sets off the client's recovery in the encoding tests. It is also compared
// with error(), because a recovery that fails shows this message unchanged.
const QString kEncoding = QStringLiteral("Warning: mb_convert_encoding(): Argument #1 must be of type string");

} // namespace

// Each test drives a real state object against its own dev server and checks three sides: what the
// object shows, which requests reached the server, and what the navigation or the cache holds.
// Answers are steered by setting a fault on an action's name, before the load that should meet it.
// The private helpers all read through `world`, so they work only between init() and cleanup().
class TestSocialLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInState> world;
    // Made from the app that `world` owns, and declared after it so that it is also destroyed
    // before it.
    std::unique_ptr<ScreenContextScope> scope;

    // The request counts and faults live on this server, which init() replaces, so the numbers in
    // a test start from its own sign-in.
    devserver::DevServer &server() { return world->fx->server(); }
    int requests(const char *action) { return server().requestCount(QString::fromLatin1(action)); }
    qint64 demo() const { return world->fx->demoUserId(); }
    AppState *app() const { return world->app.get(); }
    NavigationProvider *nav() const { return app()->navigation(); }
    ScreenCache *cache() const { return world->services->stores()->screenCache(); }
    void fault(const char *action, const devserver::Fault &f) { server().setFault(QString::fromLatin1(action), f); }

    // An error envelope carrying `message`. With `times` at -1 the refusal goes on for as long as
    // the fault is set; with 1 only the next request is refused and the one after it gets the real
    // answer.
    static devserver::Fault refusal(const QString &message = QStringLiteral("سرور در دسترس نیست"), int times = -1)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = message;
        f.times = times;
        return f;
    }
    // A successful answer whose data is swapped for `data`, which lets a test choose the exact
    // rows, including shapes the sample data lacks. `times` counts as in refusal().
    static devserver::Fault replaced(const QJsonValue &data, int times = -1)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ReplaceData;
        f.dataReplacement = data;
        f.times = times;
        return f;
    }
    // Creates a state object, starts it and waits until its first load has ended, well or badly. A
    // load that does not end in 15 seconds only logs a warning, because a QVERIFY cannot return
    // from a function with a result; the caller's own checks then fail.
    template<typename State>
    std::unique_ptr<State> open(bool waitLoaded = true)
    {
        auto s = std::make_unique<State>();
        // The spy has to exist before start(): a load that ends inside start() would emit with
        // nobody listening. For the same reason the wait below is skipped when the signal has
        // already come, since wait() looks only for a new one.
        QSignalSpy finished(s.get(), &State::loadFinished);
        s->start();
        if (waitLoaded && finished.isEmpty() && !finished.wait(15000))
            qWarning() << "the first load did not end";
        return s;
    }
    // The index of the first notification whose map satisfies `pred`; -1 when none.
    template<typename Pred>
    static int indexOf(const NotificationsScreenState &s, Pred pred)
    {
        // The position found here is the one that tap(), deleteAt() and cards() take. It holds
        // only until the next load, which may shift the rows.
        const QList<QJsonObject> list = s.notifications();
        for (int i = 0; i < list.size(); ++i) {
            if (pred(list.at(i)))
                return i;
        }
        return -1;
    }
    static bool isRead(const QJsonObject &n) { return n.value(QStringLiteral("is_read")).toInt() == 1; }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so a row cannot
    // see the requests, faults or cache of the one before it.
    void init()
    {
        world = std::make_unique<SignedInState>();
        QVERIFY(world->start());
        // The state objects are created without arguments, so the context they work in has to be
        // in place before the first of them is made.
        scope = std::make_unique<ScreenContextScope>(ScreenContext::of(app()));
        // Tests compare the pushed route with an empty string to prove that nothing opened, which
        // needs a navigation without earlier pushes.
        nav()->reset();
    }
    void cleanup()
    {
        // The reverse of init(): the scope refers to the app, so it goes while the app still
        // exists.
        scope.reset();
        world.reset();
    }

    // ---- notifications ----

    void cachedListShowsAtOnceAndEmptyOneShowsTheSkeleton()
    {
        // The cache key ends in the user's id, which keeps the lists of two accounts on one
        // machine apart.
        const QString key = QStringLiteral("notifications_%1").arg(demo());
        // The value is stored as exactly QList<QJsonObject>, the type the list is read back with
        // further down.
        cache()->set(key, QVariant::fromValue(QList<QJsonObject>{obj("{'id':1,'title':'از حافظه','is_read':1}")}));
        {
            NotificationsScreenState s;
            s.start();
            // Checked before the event loop runs again, so the single row can only have come from
            // the cache and not from the server.
            QVERIFY(!s.loading());
            QCOMPARE(s.count(), 1);
            // Creating the spy after start() is fine here: the refresh needs the event loop to get
            // its answer, and that runs only in the wait below.
            QSignalSpy finished(&s, &NotificationsScreenState::loadFinished);
            QVERIFY(finished.wait(15000));
            QVERIFY(s.count() > 1); // the server's list replaced it
            QVERIFY(cache()->get<QList<QJsonObject>>(key)->size() > 1);
        }
        // An empty cached list counts as nothing to show. The screen starts with loading() true
        // and 0 rows, where the one cached row above gave loading() false.
        cache()->set(key, QVariant::fromValue(QList<QJsonObject>{}));
        NotificationsScreenState s;
        s.start();
        QVERIFY(s.loading());
        QCOMPARE(s.count(), 0);
        // Another user's list is never shown.
        QVERIFY(!cache()->contains(QStringLiteral("notifications")));
    }

    void openingMarksAllReadAndClearsTheBadge()
    {
        // A badge above zero to begin with, otherwise the zero checked below would prove nothing.
        app()->auth()->setUnreadNotifications(4);
        auto s = open<NotificationsScreenState>();
        // The mark-all request is not part of the load that open() waits for, so it may arrive
        // later and has to be polled for.
        QTRY_COMPARE(requests("mark_all_notifications_read"), 1);
        QTRY_COMPARE(app()->auth()->unreadNotifications(), 0);
        // The seed is the server's own data, so this shows that the rows were really marked and
        // not just the badge cleared.
        QCOMPARE(server().seed().unreadNotifications(demo()), 0);
    }

    void markAllButtonShowsOnlyWhileSomethingIsUnread()
    {
        // The opening's mark-all runs beside the load, which may still show unread rows.
        auto s = open<NotificationsScreenState>();
        // The opening's request must have arrived before the rows are set back to unread; one
        // arriving later would mark them read again and anyUnread() would fail below.
        QTRY_COMPARE(requests("mark_all_notifications_read"), 1);
        server().seed().setNotificationsRead(demo(), false);
        // Made after the first load, so the waits below see only the loads started from here on.
        QSignalSpy finished(s.get(), &NotificationsScreenState::loadFinished);
        s->reload();
        QVERIFY(finished.wait(15000));
        QVERIFY(s->anyUnread());
        s->markAllRead();
        // markAllRead() ends in a fresh load, and it is this load that brings the rows back as
        // read.
        QVERIFY(finished.wait(15000));
        // One request from the opening and one from the button.
        QCOMPARE(requests("mark_all_notifications_read"), 2);
        QVERIFY(!s->anyUnread());
        // The app bar's action leaves the badge to the shell's poll.
        app()->auth()->setUnreadNotifications(2);
        s->markAllRead();
        QVERIFY(finished.wait(15000));
        QCOMPARE(app()->auth()->unreadNotifications(), 2);
    }

    // The number is how many mark requests the tap may send. Only an unread row with a numeric id
    // sends one; a text id such as '503' is not converted.
    void tapMarksReadBeforeItNavigates_data()
    {
        QTest::addColumn<QString>("shape"); // which notification is tapped
        QTest::addColumn<int>("markRequests");
        QTest::newRow("unread with an id") << "unread" << 1;
        QTest::newRow("read") << "read" << 0;
        QTest::newRow("id as text") << "text id" << 0;
        QTest::newRow("no id") << "no id" << 0;
    }
    void tapMarksReadBeforeItNavigates()
    {
        QFETCH(QString, shape);
        QFETCH(int, markRequests);
        // Every card leads to the reel 3 feed, so each tap ends in a push.
        const QJsonArray list = arr("["
            "{'id': 501, 'is_read': 0, 'deep_link': 'nivra://x/reel/3', 'data': {'comment_id': 7}},"
            "{'id': 502, 'is_read': 1, 'deep_link': 'nivra://x/reel/3', 'data': {'comment_id': 7}},"
            "{'id': '503', 'is_read': 0, 'deep_link': 'nivra://x/reel/3', 'data': {'comment_id': 7}},"
            "{'is_read': 0, 'deep_link': 'nivra://x/reel/3', 'data': {'comment_id': 7}}]");
        // The four rows stand in the same order as the shapes looked up below, so "text id" is
        // index 2. Keep both lists in step when adding a shape.
        fault("get_notifications", replaced(list));
        auto s = open<NotificationsScreenState>();
        QCOMPARE(s->count(), 4);
        devserver::Fault slow;
        // The delay makes the order visible: a push that did not wait for the mark request would
        // come while that request is still unanswered.
        slow.delayMs = 500;
        fault("mark_notification_read", slow);
        // Taken after the first load, so that only a reload caused by the tap is counted.
        const int loadsBefore = requests("get_notifications");

        // What the server had answered when the push came.
        int answeredMarks = -1;
        // Runs at each navigation change but records only the first one that has a pushed route.
        // The -1 means that nothing was recorded yet, which differs from a push with 0 answered
        // marks.
        QObject::connect(nav(), &NavigationProvider::changed, s.get(), [&] {
            if (answeredMarks >= 0 || nav()->pushedRouteText().isEmpty())
                return;
            answeredMarks = 0;
            // A logged request with status 0 has arrived but has no answer yet. For the unread row
            // a push that came too early would leave the count at 0 instead of the expected 1.
            for (const auto &r : server().requestsFor(QStringLiteral("mark_notification_read")))
                answeredMarks += r.status != 0 ? 1 : 0;
        });
        const int index = QStringList{"unread", "read", "text id", "no id"}.indexOf(shape);
        s->tap(index);
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/reels"));
        QCOMPARE(answeredMarks, markRequests);
        QCOMPARE(requests("mark_notification_read"), markRequests);
        if (markRequests)
            QCOMPARE(server().requestsFor(QStringLiteral("mark_notification_read")).first().formValue(QStringLiteral("id")),
                     QStringLiteral("501"));
        // An unread one reloads the list (even when its id could not be sent); a read one does not.
        const bool reloads = shape != QLatin1String("read") && shape != QLatin1String("no id");
        QTRY_COMPARE(requests("get_notifications"), loadsBefore + (reloads ? 1 : 0));
        const auto target = nav()->pushedArgument().value<ReelsOpenTarget>();
        // Reel 3 comes from the link's path and comment 7 from the row's data; without a
        // parent_comment_id the third field stays empty.
        QCOMPARE(target, (ReelsOpenTarget{3, 7, std::nullopt}));
    }

    // For a title the argument is a list of three: the title's id, the comment to scroll to and
    // the reply to highlight, where an invalid QVariant means no highlight. For a reel it is the
    // finished target.
    void deepLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("route"); // empty: nothing happens
        QTest::addColumn<QVariant>("argument");
        const auto reel = [](qint64 id, std::optional<qint64> c, std::optional<qint64> p) {
            return QVariant::fromValue(ReelsOpenTarget{id, c, p});
        };
        // The host is ignored; kind and id are read from the path, here /reel/42.
        QTest::newRow("reel, any host") << "nivra://anything/reel/42" << "{'comment_id':7}" << "/reels" << reel(42, 7, std::nullopt);
        // A parent id given as text is accepted, so '5' becomes 5. A reel keeps comment and parent
        // in their own fields, unlike a title, where a parent changes what is scrolled to.
        QTest::newRow("reel, parent as text") << "nivra://open/reel/42" << "{'comment_id':7,'parent_comment_id':'5'}" << "/reels"
                                              << reel(42, 7, 5);
        QTest::newRow("reel without data") << "nivra://reel/reel/42" << "" << "/reels" << reel(42, std::nullopt, std::nullopt);
        // For a reply the page scrolls to the parent, 3, and highlights the reply itself, 9.
        QTest::newRow("title, reply") << "nivra://app/movie/12" << "{'comment_id':9,'parent_comment_id':3}" << "/movie"
                                      << QVariant(QVariantList{12, 3, 9});
        // With no parent the comment itself, 9, is the one to scroll to and nothing is
        // highlighted.
        QTest::newRow("title, comment") << "nivra://app/movie/1" << "{'comment_id':9}" << "/movie"
                                        << QVariant(QVariantList{1, 9, QVariant()});
        // Here "movie" is the host and the path is just /12, so there is no kind to read and the
        // link is ignored.
        QTest::newRow("kind word as host") << "nivra://movie/12" << "" << "" << QVariant();
        QTest::newRow("id 0") << "nivra://x/movie/0" << "" << "" << QVariant();
        QTest::newRow("id not a number") << "nivra://x/movie/abc" << "" << "" << QVariant();
        QTest::newRow("another scheme") << "https://x/movie/12" << "" << "" << QVariant();
        QTest::newRow("watch") << "nivra://x/watch/5" << "" << "" << QVariant();
        QTest::newRow("user") << "nivra://x/user/5" << "" << "" << QVariant();
        QTest::newRow("malformed") << "nivra://movie/%zz/ 12" << "" << "" << QVariant();
        QTest::newRow("not a link") << ":: not a link ::" << "" << "" << QVariant();
    }
    void deepLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, data);
        QFETCH(QString, route);
        QFETCH(QVariant, argument);
        auto s = open<NotificationsScreenState>();
        // An empty column stands for a notification without data and is passed as JSON null, not
        // as an empty object.
        const QJsonValue d = data.isEmpty() ? QJsonValue() : QJsonValue(obj(data.toUtf8().constData()));
        // Waiting for the whole navigation includes the loading of a title, so an empty route
        // afterwards means that nothing opened, not that it is still to come.
        await(s->navigateViaDeepLink(link, d));
        QCOMPARE(nav()->pushedRouteText(), route);
        if (route == QLatin1String("/reels")) {
            QCOMPARE(nav()->pushedArgument().value<ReelsOpenTarget>(), argument.value<ReelsOpenTarget>());
        } else if (route == QLatin1String("/movie")) {
            const QVariantList want = argument.toList();
            const auto focus = nav()->pushedArgument().value<MovieDetailsFocusArgs>();
            QCOMPARE(focus.movie.id, want.at(0).toLongLong());
            // The link holds only an id, so a title text shows that the title was loaded before
            // the page was pushed.
            QVERIFY(!focus.movie.title.isEmpty());
            QCOMPARE(focus.scrollToCommentId, std::optional<qint64>(want.at(1).toLongLong()));
            // First whether a highlight is there at all, then its value: reading the optional
            // without one would be undefined.
            QCOMPARE(focus.highlightReplyId.has_value(), want.at(2).isValid());
            if (want.at(2).isValid())
                QCOMPARE(*focus.highlightReplyId, want.at(2).toLongLong());
        }
    }

    // Covers the path from the row through tap(), which has to hand over both the link and the
    // data object. The row is already read, so no mark request comes before the push.
    void tapOnATitleLinkOpensTheTitle()
    {
        fault("get_notifications", replaced(arr("[{'id': 601, 'is_read': 1, 'deep_link': 'nivra://app/movie/1',"
                                                " 'data': {'comment_id': 9, 'parent_comment_id': 3}}]")));
        auto s = open<NotificationsScreenState>();
        QCOMPARE(s->count(), 1);
        s->tap(0);
        // tap() returns before the title is loaded, so the route is polled for.
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
        const auto focus = nav()->pushedArgument().value<MovieDetailsFocusArgs>();
        QCOMPARE(focus.movie.id, qint64(1));
        QCOMPARE(focus.scrollToCommentId, std::optional<qint64>(3));
        QCOMPARE(focus.highlightReplyId, std::optional<qint64>(9));
    }

    void titleThatCannotBeLoadedSaysSo()
    {
        auto s = open<NotificationsScreenState>();
        // An id that the server has no title for. The load fails, nothing is pushed and the user
        // gets a toast.
        await(s->navigateViaDeepLink(QStringLiteral("nivra://x/movie/987654"), QJsonValue()));
        QCOMPARE(nav()->pushedRouteText(), QString());
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("فیلم یافت نشد"));
    }

    void deleteReloadsAndCardsWithoutIdHaveNone()
    {
        auto s = open<NotificationsScreenState>();
        const int count = s->count();
        QVERIFY(count > 3);
        // The sample list holds one notification without an id: no delete button.
        const int noId = indexOf(*s, [](const QJsonObject &n) { return !n.contains(QStringLiteral("id")); });
        QVERIFY(noId >= 0);
        QVERIFY(!s->cards().at(noId).toMap().value(QStringLiteral("deletable")).toBool());
        // isDouble() is true for a JSON number and false for an id given as text or left out, so
        // this finds a row whose id can be sent.
        const int withId = indexOf(*s, [](const QJsonObject &n) { return n.value(QStringLiteral("id")).isDouble(); });
        const qint64 id = s->notifications().at(withId).value(QStringLiteral("id")).toInteger();
        QVERIFY(s->cards().at(withId).toMap().value(QStringLiteral("deletable")).toBool());

        QSignalSpy finished(s.get(), &NotificationsScreenState::loadFinished);
        s->deleteAt(withId);
        // deleteAt() reloads by itself once the server has answered, and this waits for that load.
        QVERIFY(finished.wait(15000));
        QCOMPARE(server().requestsFor(QStringLiteral("delete_notification")).first().formValue(QStringLiteral("id")), QString::number(id));
        QCOMPARE(s->count(), count - 1);
        // An id that is not an integer sends nothing, and reloads.
        const int textId = indexOf(*s, [](const QJsonObject &n) { return n.value(QStringLiteral("id")).isString(); });
        QVERIFY(textId >= 0);
        s->deleteAt(textId);
        QVERIFY(finished.wait(15000));
        // Still the one request from the first deletion; the text id added none.
        QCOMPARE(requests("delete_notification"), 1);
        QCOMPARE(s->count(), count - 1);
    }

    void encodingFaultAnsweredByTheClientsFallback()
    {
        // Only the first read is refused, so the first of the client's smaller reads already
        // succeeds.
        fault("get_notifications", refusal(kEncoding, 1));
        auto s = open<NotificationsScreenState>();
        QVERIFY(s->count() > 0);
        QCOMPARE(s->error(), QString());
        const auto reads = server().requestsFor(QStringLiteral("get_notifications"));
        QCOMPARE(reads.size(), 2);
        // The second read starts at offset 1, stepping past the first row.
        QCOMPARE(reads.at(1).queryValue(QStringLiteral("offset")), QStringLiteral("1"));
        // The profile is saved again only when the smaller reads fail too, so here it must stay
        // untouched.
        QCOMPARE(requests("update_profile"), 0);
    }

    void encodingFaultResavesWhatTheServerHolds()
    {
        devserver::Fault f = refusal(kEncoding);
        // The refusal lasts until this user's update_profile reaches the server, so no number of
        // repeated reads can succeed before the save.
        f.untilAction = QStringLiteral("update_profile");
        f.untilUser = demo();
        fault("get_notifications", f);
        auto s = open<NotificationsScreenState>();
        QVERIFY(s->count() > 0);
        QCOMPARE(s->error(), QString());

        // Only the three actions of the recovery are kept; others, such as the opening's mark-all
        // request, run beside it and would make the order depend on timing.
        QStringList order;
        for (const auto &r : server().requestLog()) {
            if (r.action == QLatin1String("get_notifications") || r.action == QLatin1String("get_profile")
                || r.action == QLatin1String("update_profile"))
                order.append(r.action);
        }
        // The first read and the client's seven smaller ones, the profile, its save, one more read.
        QStringList want(8, QStringLiteral("get_notifications"));
        want << QStringLiteral("get_profile") << QStringLiteral("update_profile") << QStringLiteral("get_notifications");
        QCOMPARE(order, want);
        const auto save = server().requestsFor(QStringLiteral("update_profile")).first();
        // The values saved are the ones the server already holds, so the save changes nothing the
        // user can see, and the username is not sent at all.
        QCOMPARE(save.formValue(QStringLiteral("display_name")), QStringLiteral("کاربر نمایشی"));
        QCOMPARE(save.formValue(QStringLiteral("bio")), QStringLiteral("حساب نمایشی نیورا"));
        QVERIFY(!save.formNames().contains(QStringLiteral("username")));
        // Not cached: it came through the workaround.
        QVERIFY(!cache()->contains(QStringLiteral("notifications_%1").arg(demo())));
    }

    void encodingFaultWithoutADisplayNameSavesNothing()
    {
        fault("get_notifications", refusal(kEncoding));
        devserver::Fault blank;
        // PatchData changes just the listed fields, so the rest of the profile arrives as usual
        // and only the display name is blank.
        blank.answer = devserver::Fault::Answer::PatchData;
        blank.dataPatch = QJsonObject{{QStringLiteral("display_name"), QString()}};
        fault("get_profile", blank);
        auto s = open<NotificationsScreenState>();
        QCOMPARE(requests("get_profile"), 1);
        // Saving would write the blank name back to the server, so the recovery stops before it.
        QCOMPARE(requests("update_profile"), 0);
        // Each of the two reads runs the client's seven smaller ones too.
        QCOMPARE(requests("get_notifications"), 16);
        QCOMPARE(s->error(), kEncoding);
        QCOMPARE(s->count(), 0);
    }

    void failureBehindAListIsSilentAndSignedOutIsNot()
    {
        auto s = open<NotificationsScreenState>();
        const int count = s->count();
        QVERIFY(count > 0);
        // Set after the first load, so that there is a list behind the failure. With rows to show,
        // a failed refresh leaves them and reports nothing.
        fault("get_notifications", refusal());
        QSignalSpy finished(s.get(), &NotificationsScreenState::loadFinished);
        s->reload();
        QVERIFY(finished.wait(15000));
        QCOMPARE(s->error(), QString());
        QCOMPARE(s->count(), count);
        QVERIFY(!s->loading());

        QCoro::waitFor(app()->auth()->logout());
        s->reload();
        // Read straight after reload() without a wait: being signed out is noticed before anything
        // is sent.
        QCOMPARE(s->error(), QStringLiteral("وارد نشده‌اید"));
        QVERIFY(s->count() > 0); // still held, but the error shows over it
    }

    void onlyTheNewestLoadApplies()
    {
        auto s = open<NotificationsScreenState>();
        const int count = s->count();
        // An empty list, given once and 700 ms late. If the older load were applied after the
        // newer one, the count would drop to 0.
        devserver::Fault late = replaced(QJsonArray(), 1);
        late.delayMs = 700;
        fault("get_notifications", late);
        QSignalSpy finished(s.get(), &NotificationsScreenState::loadFinished);
        const int before = requests("get_notifications");
        s->reload();
        // The first request has to reach the server before the second is sent, otherwise the
        // second could use up the one late answer and the test would check nothing.
        QTRY_COMPARE(requests("get_notifications"), before + 1);
        s->reload();
        // An overtaken load also emits loadFinished, so two signals mean that the late answer has
        // come in and had its chance to do harm.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(s->count(), count);
    }

    // ---- own comments ----

    void ownCommentsRowsAndTheirNumbers()
    {
        // Row 31 is complete but has its numbers as text, row 32 lacks the title's id and has a
        // zero rating and unreadable likes, and row 33 has a word for its rating.
        fault("get_user_comments", replaced(arr("["
            "{'id': 31, 'movie_id': 12, 'movie_title': 'فیلم', 'movie_year': '2021', 'comment': 'لو رفت', 'has_spoiler': 1,"
            "'rating': '4.5', 'likes_count': '12', 'created_at': '2020-01-01T00:00:00Z'},"
            "{'id': 32, 'movie_title': 'بی‌عنوان', 'rating': 0, 'likes_count': 'x'},"
            "{'id': 33, 'movie_id': '7', 'rating': 'خوب'}]")));
        auto s = open<UserCommentsScreenState>();
        QCOMPARE(s->count(), 3);
        const QVariantList rows = s->rows();
        const QVariantMap first = rows.at(0).toMap();
        // Numbers given as text are parsed and shown in Persian digits: '4.5' becomes ۴.۵.
        QCOMPARE(first.value(QStringLiteral("ratingText")).toString(), QStringLiteral("۴.۵"));
        QCOMPARE(first.value(QStringLiteral("likesText")).toString(), QStringLiteral("۱۲"));
        QCOMPARE(first.value(QStringLiteral("year")).toString(), QStringLiteral("۲۰۲۱"));
        QVERIFY(first.value(QStringLiteral("spoiler")).toBool());
        QVERIFY(first.value(QStringLiteral("ageText")).toString().endsWith(QStringLiteral(" روز پیش")));
        // A rating of 0 means not rated and gives an empty text, as does one that is no number.
        // Likes that cannot be read fall back to ۰ instead.
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("ratingText")).toString(), QString());
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("likesText")).toString(), QStringLiteral("۰"));
        QCOMPARE(rows.at(2).toMap().value(QStringLiteral("ratingText")).toString(), QString());

        // A tap opens the title at the comment; a row without its title opens nothing.
        s->open(1);
        QCOMPARE(nav()->pushedRouteText(), QString());
        s->open(0);
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
        const auto focus = nav()->pushedArgument().value<MovieDetailsFocusArgs>();
        QCOMPARE(focus.movie.id, qint64(12));
        // The title text comes from the row's movie_title.
        QCOMPARE(focus.movie.title, QStringLiteral("فیلم"));
        // The comment to scroll to is the row's own id, 31.
        QCOMPARE(focus.scrollToCommentId, std::optional<qint64>(31));
        QVERIFY(!focus.highlightReplyId);
    }

    void ownCommentsFromTheSampleData()
    {
        auto s = open<UserCommentsScreenState>();
        QVERIFY(s->count() >= 5);
        // The sample row whose title id is left out opens nothing.
        const QVariantList rows = s->rows();
        // Keeps the last row that cannot be opened; -1 after the loop would mean that the sample
        // data no longer has one.
        int orphan = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows.at(i).toMap().value(QStringLiteral("opens")).toBool())
                orphan = i;
        }
        QVERIFY(orphan >= 0);
        s->open(orphan);
        QCOMPARE(nav()->pushedRouteText(), QString());
    }

    void ownCommentsEmptyAnswerIsCachedAndReopensWithTheSkeleton()
    {
        fault("get_user_comments", replaced(QJsonArray()));
        {
            auto s = open<UserCommentsScreenState>();
            QCOMPARE(s->count(), 0);
            QCOMPARE(s->error(), QString());
            // has_value() tells a stored empty list from no entry at all: the empty answer is
            // cached.
            QVERIFY(cache()->get<QList<QJsonObject>>(QStringLiteral("user_comments_%1").arg(demo())).has_value());
        }
        UserCommentsScreenState again;
        again.start();
        // The cached empty list does not count as content, so the reopened screen waits for the
        // server as on a first visit.
        QVERIFY(again.loading());
    }

    void ownCommentsFailures()
    {
        {
            auto s = open<UserCommentsScreenState>();
            const int count = s->count();
            QVERIFY(count > 0);
            // The first load has filled the cache by now, so the refusal meets only the second
            // screen's refresh.
            fault("get_user_comments", refusal());
            // A reopening shows the cached list at once; its failing refresh says nothing.
            UserCommentsScreenState again;
            again.start();
            QVERIFY(!again.loading());
            QCOMPARE(again.count(), count);
            QSignalSpy finished(&again, &UserCommentsScreenState::loadFinished);
            QVERIFY(finished.wait(15000));
            QCOMPARE(again.error(), QString());
            QCOMPARE(again.count(), count);
        }
        // Without the cached list there is nothing to show in place of the error, so the same
        // refusal now becomes visible.
        cache()->clear();
        {
            auto s = open<UserCommentsScreenState>();
            QCOMPARE(s->error(), QStringLiteral("سرور در دسترس نیست"));
        }
        QCoro::waitFor(app()->auth()->logout());
        auto s = open<UserCommentsScreenState>();
        // The refusal is still set, but the message is the one for a signed-out user and not the
        // server's.
        QCOMPARE(s->error(), QStringLiteral("ابتدا وارد شوید"));
    }

    // ---- follow requests ----

    void requestsFromTheSampleData()
    {
        auto s = open<RequestScreenState>();
        QCOMPARE(s->count(), 2);
        // Collected over all rows, since the test needs one of each kind but not a certain order.
        bool disabled = false;
        bool picture = false;
        for (const QVariant &v : s->rows()) {
            const QVariantMap row = v.toMap();
            disabled = disabled || !row.value(QStringLiteral("actionable")).toBool();
            // A picture's address must begin with the origin of the dev server in use.
            picture = picture || row.value(QStringLiteral("avatarUrl")).toString().startsWith(world->fx->origin());
            // The sample rows have no "name": the display name stands in.
            QVERIFY(!row.value(QStringLiteral("name")).toString().isEmpty());
        }
        QVERIFY(disabled);
        QVERIFY(picture);
    }

    void acceptIsSentOnceAndTheRowGoes()
    {
        fault("get_follow_requests", replaced(arr("[{'id': 9, 'display_name': 'پریسا', 'username': 'parisa'}]")));
        auto s = open<RequestScreenState>();
        QCOMPARE(s->count(), 1);
        QCOMPARE(s->rows().at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("پریسا"));
        devserver::Fault slow;
        // The delay keeps the first accept unanswered while the second accept and the reject are
        // called.
        slow.delayMs = 400;
        fault("accept_follow_request", slow);
        QSignalSpy answered(s.get(), &RequestScreenState::answered);
        s->accept(0);
        s->accept(0);
        s->reject(0);
        // The row is marked busy inside accept() itself. That is what turns away the two later
        // calls, and it would come too late if it waited for the answer.
        QVERIFY(s->rows().at(0).toMap().value(QStringLiteral("busy")).toBool());
        QVERIFY(answered.wait(15000));
        QCOMPARE(requests("accept_follow_request"), 1);
        QCOMPARE(requests("reject_follow_request"), 0);
        QCOMPARE(server().requestsFor(QStringLiteral("accept_follow_request")).first().formValue(QStringLiteral("follower_id")),
                 QStringLiteral("9"));
        // The last row gone: the empty state.
        QCOMPARE(s->count(), 0);
        QCOMPARE(s->error(), QString());
    }

    void refusedAcceptKeepsTheRowAndATextIdIsSentAsNumber()
    {
        // The id '42' is text but can be read as a number, so its row stays usable; the second row
        // has no id and cannot be answered.
        fault("get_follow_requests", replaced(arr("[{'id': '42', 'display_name': 'کسی'}, {'name': 'بی‌شناسه'}]")));
        auto s = open<RequestScreenState>();
        QCOMPARE(s->count(), 2);
        QVERIFY(!s->rows().at(1).toMap().value(QStringLiteral("actionable")).toBool());
        // Neither call on the row without an id may send anything; the request counts below show
        // it, 1 accept and 0 rejects.
        s->accept(1);
        s->reject(1);
        QSignalSpy answered(s.get(), &RequestScreenState::answered);
        s->accept(0);
        QVERIFY(answered.wait(15000));
        QCOMPARE(requests("accept_follow_request"), 1);
        QCOMPARE(requests("reject_follow_request"), 0);
        QCOMPARE(server().requestsFor(QStringLiteral("accept_follow_request")).first().formValue(QStringLiteral("follower_id")),
                 QStringLiteral("42"));
        // The server knows no request of user 42: the row stays and works again.
        QCOMPARE(s->count(), 2);
        // The busy mark has to be lifted after a refusal, or the reject below would be swallowed.
        QVERIFY(!s->rows().at(0).toMap().value(QStringLiteral("busy")).toBool());
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("خطا در قبول درخواست"));
        s->reject(0);
        QVERIFY(answered.wait(15000));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("خطا در رد درخواست"));
    }

    void rejectRemovesTheRequestOnTheServer()
    {
        auto s = open<RequestScreenState>();
        const int pending = server().seed().pendingFollowRequestsTo(demo());
        // The first row that can be answered; the sample data also holds one that cannot, which
        // reject() would ignore.
        int plain = -1;
        for (int i = 0; i < s->count() && plain < 0; ++i) {
            if (s->rows().at(i).toMap().value(QStringLiteral("actionable")).toBool())
                plain = i;
        }
        QVERIFY(plain >= 0);
        QSignalSpy answered(s.get(), &RequestScreenState::answered);
        const int count = s->count();
        s->reject(plain);
        QVERIFY(answered.wait(15000));
        QCOMPARE(s->count(), count - 1);
        // Read from the server's data, so the request is gone there and not just from the screen.
        QCOMPARE(server().seed().pendingFollowRequestsTo(demo()), pending - 1);
    }

    // ---- slides ----

    void slidesFromTheSampleData()
    {
        auto s = open<ManageSliderScreenState>();
        QCOMPARE(s->count(), 3);
        QCOMPARE(s->countText(), QStringLiteral("۳ تبلیغ"));
        const QVariantList slides = s->slides();
        // Only a full http address is passed on as a picture.
        QVERIFY(slides.at(0).toMap().value(QStringLiteral("imageUrl")).toString().startsWith(QStringLiteral("http://")));
        // An empty picture and a relative path both show the placeholder art.
        QCOMPARE(slides.at(1).toMap().value(QStringLiteral("imageUrl")).toString(), QString());
        QCOMPARE(slides.at(2).toMap().value(QStringLiteral("imageUrl")).toString(), QString());
    }

    void emptySlidesAndTheSheetsThatOnlySayComingSoon()
    {
        fault("get_sliders", replaced(QJsonArray()));
        auto s = open<ManageSliderScreenState>();
        QCOMPARE(s->count(), 0);
        QCOMPARE(s->countText(), QStringLiteral("۰ تبلیغ"));
        QCOMPARE(s->error(), QString());

        s->addSheetOpening();
        // Opening the sheet selects index 6, which is 30 days.
        QCOMPARE(s->durations().value(s->durationIndex()), QStringLiteral("۳۰ روز"));
        s->setDurationIndex(3);
        QCOMPARE(s->durations().value(s->durationIndex()), QStringLiteral("۱ روز"));
        // The choice made before, index 3 or 1 day, is not carried over to the next opening.
        s->addSheetOpening();
        QCOMPARE(s->durationIndex(), 6);

        // Clears away the requests of the sign-in and the load, so the 0 below speaks only for
        // showComingSoon().
        server().clearRequestLog();
        s->showComingSoon();
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("به زودی"));
        QCOMPARE(server().requestLog().size(), 0);
    }

    void failedSlidesKeepTheCount()
    {
        auto s = open<ManageSliderScreenState>();
        QCOMPARE(s->count(), 3);
        fault("get_sliders", refusal());
        QSignalSpy finished(s.get(), &ManageSliderScreenState::loadFinished);
        s->reload();
        // A reload shows as loading even with slides already there, while the count text keeps its
        // last value.
        QVERIFY(s->loading());
        QCOMPARE(s->countText(), QStringLiteral("۳ تبلیغ"));
        QVERIFY(finished.wait(15000));
        // Unlike the notifications, where a failed refresh behind a list stays silent, the slides
        // report the error although three are still counted.
        QCOMPARE(s->error(), QStringLiteral("سرور در دسترس نیست"));
        QCOMPARE(s->countText(), QStringLiteral("۳ تبلیغ"));
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated .moc has to be included after it, or the
// link would fail.
QTEST_MAIN(TestSocialLists)
#include "test_social_lists.moc"
