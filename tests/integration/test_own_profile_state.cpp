// The own profile's state against the dev server: signed out, loads that must not run, failures
// that keep what is shown, counts that could not be fetched, overlapping loads, the reloads the
// window size and the playlist and reel events start, and a second user in the same process.
#include "data/session/tab_life_cycle.h"
#include "data/stores/profile_stats_cache.h"
#include "data/session/auth_provider.h"
#include "features/profile/presentation/profile_screen_state.h"
#include "foundation/credential_store.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "signed_in_state.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Each test drives a real ProfileScreenState against the dev server and judges it by two things:
// what the screen shows, and how many requests of each action the server has counted. Qt Test
// calls init() and cleanup() around every test, so faults, caches and request counts start afresh
// with a new SignedInState. Most tests begin with openScreen(), then set a fault, move the fake
// clock, pop a route or notify a channel, and wait for the counts to change. Request counts
// include the first load, so one reload after it shows as 2.
class TestOwnProfileState : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInState> world;
    // Borrowed from world and valid only between init() and cleanup(); resetting world leaves
    // these pointers dangling until the next init() fills them again.
    DevServerFixture *fx = nullptr;
    FakeClock *clock = nullptr;
    AppServices *services = nullptr;
    AppState *app = nullptr;

    devserver::DevServer &server() { return fx->server(); }
    int requests(const char *action) { return server().requestCount(QString::fromLatin1(action)); }

    // A profile screen that has started and finished its first load (and its counts).
    std::unique_ptr<ProfileScreenState> openScreen()
    {
        // The screen shares the fake clock, so its delayed reloads run when a test advances the
        // time.
        auto s = std::make_unique<ProfileScreenState>(ScreenContext::of(app), clock);
        s->start();
        // Not loading is no proof of an end, since it may also hold before the load begins; a
        // success or an error text must be there too. Counting the error lets signed-out and
        // failing loads end the wait. The follower, following and reel counts are not waited for,
        // so tests that need them wait on counts(). A timeout only warns, and the caller's own
        // checks then fail.
        if (!QTest::qWaitFor([&] { return !s->loading() && (s->loaded() || !s->error().isEmpty()); }))
            qWarning() << "the first load did not end";
        return s;
    }
    void fault(const char *action, devserver::Fault f)
    {
        server().setFault(QString::fromLatin1(action), f);
    }
    static devserver::Fault refusal(int times = -1)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("سرور در دسترس نیست");
        f.times = times;
        return f;
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<SignedInState>();
        // A failure here returns before the pointers are filled, and Qt Test then skips the test
        // body, so no test runs on pointers left from the previous world.
        QVERIFY(world->start());
        fx = world->fx.get();
        clock = world->clock.get();
        services = world->services.get();
        app = world->app.get();
    }
    void cleanup()
    {
        // The screens are locals of the test bodies, so they are already destroyed when the
        // services and the app state they use go away.
        world.reset();
    }

    void signedOutSendsNothing()
    {
        QCoro::waitFor(app->auth()->logout());
        // Cleared after the sign-out, so that requests made while signing in and out do not count
        // against the zeros below.
        server().clearRequestLog();
        auto s = openScreen();
        QCOMPARE(s->error(), QStringLiteral("وارد نشده‌اید"));
        QVERIFY(!s->loading());
        QVERIFY(!s->showSkeleton());
        QCOMPARE(requests("get_profile"), 0);
        QCOMPARE(requests("get_user_playlists"), 0);
        QCOMPARE(requests("get_continue_watching"), 0);
    }

    void loadsOnlyWhenForcedAfterSuccess()
    {
        auto s = openScreen();
        QVERIFY(s->loaded());
        QCOMPARE(s->displayName(), QStringLiteral("کاربر نمایشی"));
        QCOMPARE(requests("get_profile"), 1);
        await(s->loadData());
        QCOMPARE(requests("get_profile"), 1);
        await(s->loadData(true));
        QCOMPARE(requests("get_profile"), 2);
    }

    void failedProfileKeepsWhatIsShown()
    {
        auto s = openScreen();
        QVERIFY(s->loaded());
        const QString name = s->displayName();
        const int playlists = s->playlistCount();
        // With no playlists at first, the later comparison could not tell a kept count from one
        // reset to 0.
        QVERIFY(playlists > 0);
        // Set after the first load, so only the forced reload meets the refusal.
        fault("get_profile", refusal());
        await(s->loadData(true));
        QCOMPARE(s->error(), QStringLiteral("سرور در دسترس نیست"));
        QCOMPARE(s->cwStatus(), ProfileScreenState::CwStatus::Error);
        QCOMPARE(s->cwStatusText(), s->error());
        QCOMPARE(s->displayName(), name);
        QCOMPARE(s->playlistCount(), playlists);
        QVERIFY(s->loaded());
        QVERIFY(!s->showSkeleton());

        // A later load that succeeds replaces the failure text.
        server().clearFaults();
        await(s->loadData(true, true));
        QCOMPARE(s->error(), QString());
        QVERIFY(s->cwStatus() != ProfileScreenState::CwStatus::Error);
    }

    void continueWatchingAloneNeverFailsTheLoad()
    {
        fault("get_continue_watching", refusal());
        auto s = openScreen();
        QVERIFY(s->loaded());
        QCOMPARE(s->error(), QString());
        // A refused section reads as empty; the Error status belongs to a failed profile, as in
        // failedProfileKeepsWhatIsShown().
        QCOMPARE(s->cwStatus(), ProfileScreenState::CwStatus::Empty);
    }

    void failedCountKeepsTheSeededOne()
    {
        const qint64 demo = fx->demoUserId();
        // Seeded before the screen opens, so 42 is there to show when the server refuses the
        // followers.
        services->stores()->profileStats()->update(demo, {.followers = 42, .following = 7});
        fault("get_followers", refusal());
        auto s = openScreen();
        QCOMPARE(s->followersText(), QStringLiteral("۴۲"));
        // The following count came: the seeded 7 gives way to the server's list.
        QTRY_VERIFY(requests("get_following") == 1 && requests("get_user_reels") == 1);
        // A counted request may still be unanswered; a reel count shows that answers have arrived
        // before the followers are checked again.
        QTRY_VERIFY(s->counts().reels.has_value());
        QCOMPARE(s->followersText(), QStringLiteral("۴۲"));
        // The refusal must not reach the shared cache either: 42 stays, neither emptied nor turned
        // into 0.
        QCOMPARE(services->stores()->profileStats()->counts(demo).followers, std::optional<qint64>(42));
    }

    void olderLoadAnsweringLastChangesNothing()
    {
        auto s = openScreen();
        QVERIFY(s->loaded());
        // The first of the next two loads answers late, with a name the newer one does not have.
        devserver::Fault late;
        late.answer = devserver::Fault::Answer::PatchData;
        late.dataPatch = QJsonObject{{QStringLiteral("display_name"), QStringLiteral("نام قدیمی")}};
        late.delayMs = 600;
        late.times = 1;
        fault("get_profile", late);
        auto older = s->loadData(true, true);
        // The newer load starts once the server holds the older one, so the late answer is
        // surely the older one's.
        QTRY_COMPARE(requests("get_profile"), 2);
        auto newer = s->loadData(true, true);
        await(std::move(newer));
        // The name is checked only after the older load has ended too; checked earlier, it could
        // pass before the late answer had its chance to overwrite it.
        await(std::move(older));
        QCOMPARE(requests("get_profile"), 3);
        QCOMPARE(s->displayName(), QStringLiteral("کاربر نمایشی"));
    }

    void windowSizeBurstReloadsOnceAfterTheFirstLoad()
    {
        // Built by hand because openScreen() would start the load before the early size changes
        // could be sent.
        auto s = std::make_unique<ProfileScreenState>(ScreenContext::of(app), clock);
        // Before the first load has succeeded, size changes start nothing.
        s->windowResized(1280, 800);
        s->windowResized(1000, 800);
        s->start();
        QTRY_VERIFY(s->loaded());
        // Twice the delay would bring out any reload left waiting by the two early sizes; the
        // count must stay at the first load's 1.
        clock->advance(ProfileScreenState::kResizeReloadMs * 2);
        QTRY_COMPARE(requests("get_profile"), 1);

        // Five sizes, 900 to 980, with 50 ms after each: 250 ms pass and no reload has started
        // yet.
        for (int width = 900; width < 1000; width += 20) {
            s->windowResized(width, 700);
            clock->advance(50);
        }
        QCOMPARE(requests("get_profile"), 1);
        clock->advance(ProfileScreenState::kResizeReloadMs);
        QTRY_COMPARE(requests("get_profile"), 2);
        clock->advance(ProfileScreenState::kResizeReloadMs * 3);
        // Gives pending events a turn, so a surplus reload could show before the final count.
        QTest::qWait(0);
        QCOMPARE(requests("get_profile"), 2);
    }

    void playlistAndReelEventsRefetchTheirCounts()
    {
        auto s = openScreen();
        // The first reel request must be over, so that the second one counted below is surely the
        // event's.
        QTRY_VERIFY(s->counts().reels.has_value());
        QSignalSpy finished(s.get(), &ProfileScreenState::loadFinished);
        services->channels()->playlists()->notifyChanged();
        QTRY_COMPARE(requests("get_user_playlists"), 2);
        services->channels()->reels()->notifyChanged();
        QTRY_COMPARE(requests("get_user_reels"), 2);
        QTRY_VERIFY(finished.count() >= 2);
        // Neither reloads the profile.
        QCOMPARE(requests("get_profile"), 1);
    }

    void delayedReloadsFindTheScreenGone()
    {
        NavigationProvider *nav = app->navigation();
        nav->setCurrentIndex(3);
        nav->push(QStringLiteral("/settings"));
        auto s = openScreen();
        // Without an attached life cycle the pop might start nothing, and the test would pass
        // without having tested the delays.
        QTRY_VERIFY(s->lifeCycle() != nullptr);
        nav->pop();
        s.reset();
        // Goes past both delayed reloads, which lastPopReloadsSilentlyTwice() sees within 1500 and
        // 3000 ms; the 1 left is the first load.
        clock->advance(4000);
        QTest::qWait(0);
        QCOMPARE(requests("get_profile"), 1);
    }

    void lastPopReloadsSilentlyTwice()
    {
        NavigationProvider *nav = app->navigation();
        nav->setCurrentIndex(0);
        nav->push(QStringLiteral("/settings"));
        auto s = openScreen();
        QTRY_VERIFY(s->lifeCycle() != nullptr);
        QSignalSpy view(s.get(), &ProfileScreenState::viewChanged);
        nav->pop();
        clock->advance(1500);
        QTRY_COMPARE(requests("get_profile"), 2);
        // Advanced only after the first reload reached the server, so the two are counted apart:
        // 1, then 2, then 3.
        clock->advance(1500);
        QTRY_COMPARE(requests("get_profile"), 3);
        // Silent: the page never went back to loading.
        QVERIFY(!s->loading());
        QVERIFY(!s->showSkeleton());
    }

    void anotherUserSeesNothingOfTheFirst()
    {
        auto s = openScreen();
        QVERIFY(s->loaded());
        // The first user's data must be present before the sign-out, or the empty values below
        // would prove nothing.
        QTRY_VERIFY(s->counts().followers.has_value());
        QVERIFY(s->playlistCount() > 0);
        QCoro::waitFor(app->auth()->logout());
        QCOMPARE(s->displayName(), QStringLiteral("کاربر"));
        QCOMPARE(s->playlistCount(), 0);
        QCOMPARE(s->followersText(), QStringLiteral("۰"));
        QCOMPARE(s->cwTiles()->rowCount(), 0);

        QCoro::waitFor(app->auth()->login(QStringLiteral("sara"), QStringLiteral("nivra-sample-2024")));
        QVERIFY(app->auth()->signedIn());
        // Not forced on purpose: the first user's successful load must not make this one count as
        // already done.
        await(s->loadData());
        QCOMPARE(s->displayName(), QStringLiteral("سارا رضایی"));
        QCOMPARE(s->usernameText(), QStringLiteral("@sara"));
    }
};

// The generated .moc is included below because the Q_OBJECT class is defined in this source file
// rather than in a header.
QTEST_MAIN(TestOwnProfileState)
#include "test_own_profile_state.moc"
