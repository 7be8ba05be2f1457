// The settings screen's state against the dev server: how the profile's privacy flag reads,
// the request count, saving a new choice, a cancelled or refused choice going back, no second
// save while one runs, and sign-out (navigation emptied, tab 0, home cache keys gone).
#include "data/api/error_messages.h"
#include "data/session/auth_provider.h"
#include "data/catalogue/app_bootstrap.h"
#include "features/settings/presentation/settings_screen_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "api_answers.h"
#include "signed_in_state.h"
#include "test_support.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// The same name arms the fault and looks up the recorded requests, so both speak of one endpoint.
const QString kSetPrivacy = QStringLiteral("set_user_privacy");

} // namespace

// Each test runs a real settings state object against a dev server and compares two sides: what
// the screen reports, and what the server stored or was sent. Tests that need only the outcome
// await savePrivacy(); those that look at the state in mid-save call confirmPrivacy(), which
// returns while the request is still out, and then poll with QTRY.
class TestSettingsServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInState> world;
    // These four are borrowed from world and owned by it, so they are valid only between init()
    // and cleanup().
    DevServerFixture *fx = nullptr;
    FakeClock *clock = nullptr;
    AppServices *services = nullptr;
    AppState *app = nullptr;

    // A settings screen that has finished its first load.
    std::unique_ptr<SettingsScreenState> openScreen()
    {
        // The first load is over when this returns, so a fault or a seed change meant for that
        // load must be in place before the call.
        auto s = std::make_unique<SettingsScreenState>(ScreenContext::of(app), clock);
        await(s->loadPrivacy());
        return s;
    }
    void setServerPrivate(bool isPrivate)
    {
        // Changes the server's stored flag directly, without a save through the screen; a screen
        // that is already loaded does not learn of it.
        fx->server().seed().setPrivate(fx->demoUserId(), isPrivate);
    }
    bool serverPrivate()
    {
        return fx->server().seed().isPrivate(fx->demoUserId());
    }
    int pendingRequests()
    {
        return fx->server().seed().pendingFollowRequestsTo(fx->demoUserId());
    }

private Q_SLOTS:
    void init()
    {
        world = std::make_unique<SignedInState>();
        // QVERIFY returns from init() on failure, so the pointers below are taken only from a
        // world that started.
        QVERIFY(world->start());
        fx = world->fx.get();
        clock = world->clock.get();
        services = world->services.get();
        app = world->app.get();
    }
    void cleanup()
    {
        // A test's screen is a local of its function, so it is gone before the app and the clock
        // it was built with are destroyed here.
        world.reset();
    }

    // Private means exactly 1, as a number or as text, or true. The row with 2 shows that the rule
    // is not "anything but zero", and null falls back to public.
    void privacyFlagReads_data()
    {
        QTest::addColumn<QJsonValue>("isPrivate");
        QTest::addColumn<bool>("expected");
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("text 1") << QJsonValue(QStringLiteral("1")) << true;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("number 0") << QJsonValue(0) << false;
        QTest::newRow("text 0") << QJsonValue(QStringLiteral("0")) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("number 2") << QJsonValue(2) << false;
    }
    void privacyFlagReads()
    {
        QFETCH(QJsonValue, isPrivate);
        QFETCH(bool, expected);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::PatchData;
        // Only the profile answer is patched, not the stored flag, so the value reaches the screen
        // in the JSON type the row gives it.
        f.dataPatch = QJsonObject{{QStringLiteral("is_private"), isPrivate}};
        fx->server().setFault(QStringLiteral("get_profile"), f);
        auto s = openScreen();
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_profile")), 1);
        QCOMPARE(fx->server().requestsFor(QStringLiteral("get_profile")).last().queryValue(QStringLiteral("user_id")),
                 QString::number(fx->demoUserId()));
        QCOMPARE(s->isPrivate(), expected);
        QCOMPARE(s->privacyText(), expected ? QStringLiteral("پروفایل خصوصی") : QStringLiteral("پروفایل عمومی"));
        // The pending requests are asked for only for a private profile.
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_follow_requests")), expected ? 1 : 0);
        // For "text 1" the screen asks once for the follow requests and shows the server's number;
        // for "number 2" it sends no such request and stays at 0.
        QCOMPARE(s->requestCount(), expected ? pendingRequests() : 0);
    }

    void privateProfileLoadsItsRequestCount()
    {
        setServerPrivate(true);
        // Pins the seed data: the literal 2 expected here and after the saves in other tests
        // relies on these two pending requests.
        QCOMPARE(pendingRequests(), 2);
        auto s = openScreen();
        QVERIFY(s->isPrivate());
        QCOMPARE(s->requestCount(), 2);
    }

    void failedLoadKeepsThePublicDefault()
    {
        // The server says private, so a public reading afterwards can only be the default kept
        // after the failure and not a loaded value. The failure is also silent: no snack bar
        // appears.
        setServerPrivate(true);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        fx->server().setFault(QStringLiteral("get_profile"), f);
        auto s = openScreen();
        QVERIFY(!s->isPrivate());
        QCOMPARE(s->requestCount(), 0);
        QVERIFY(!s->snackVisible());
    }

    // Goes from public to private and back on one screen. Choosing alters only chosenPrivate();
    // isPrivate() follows once the server has accepted the save.
    void saveBothWays()
    {
        auto s = openScreen();
        QVERIFY(!s->isPrivate());

        s->openPrivacyChoice();
        QVERIFY(s->privacyChoiceOpen());
        QVERIFY(!s->chosenPrivate());
        s->choosePrivacy(true);
        QVERIFY(s->chosenPrivate());
        QVERIFY(!s->isPrivate()); // the row keeps the server's value until it is saved
        await(s->savePrivacy());
        QCOMPARE(fx->server().requestsFor(kSetPrivacy).last().method, QByteArray("POST"));
        // The flag travels as the form text "1" or "0", not as true or false.
        QCOMPARE(fx->server().requestsFor(kSetPrivacy).last().formValue(QStringLiteral("is_private")), QStringLiteral("1"));
        QVERIFY(serverPrivate());
        QVERIFY(s->isPrivate());
        QVERIFY(!s->privacyChoiceOpen());
        // Read without polling: the awaited save ends only after the request count has been loaded
        // as well.
        QCOMPARE(s->requestCount(), 2);

        s->openPrivacyChoice();
        // The popup now opens on the value just saved, so the choice starts at private.
        QVERIFY(s->chosenPrivate());
        s->choosePrivacy(false);
        await(s->savePrivacy());
        QCOMPARE(fx->server().requestsFor(kSetPrivacy).last().formValue(QStringLiteral("is_private")), QStringLiteral("0"));
        QVERIFY(!serverPrivate());
        QVERIFY(!s->isPrivate());
        // A public profile shows no requests, so the count drops from 2 to 0.
        QCOMPARE(s->requestCount(), 0);
        QCOMPARE(fx->server().requestCount(kSetPrivacy), 2);
    }

    void cancelledChoiceGoesBack()
    {
        auto s = openScreen();
        // Attached after the first load, so the signals of that load are not counted.
        QSignalSpy privacy(s.get(), &SettingsScreenState::privacyChanged);
        s->openPrivacyChoice();
        s->choosePrivacy(true);
        s->closePrivacyChoice();
        QVERIFY(!s->privacyChoiceOpen());
        QVERIFY(!s->chosenPrivate());
        QVERIFY(!s->isPrivate());
        QCOMPARE(privacy.count(), 0);
        // The next opening starts from the confirmed value.
        s->openPrivacyChoice();
        QVERIFY(!s->chosenPrivate());
        QCOMPARE(fx->server().requestCount(kSetPrivacy), 0);
    }

    void refusedSaveGoesBack_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server message")
            << int(devserver::Fault::Answer::ErrorEnvelope) << QStringLiteral("تنظیمات ذخیره نشد");
        // This row has no exact text to compare; the general checks on the snack text cover it.
        QTest::newRow("html error page") << int(devserver::Fault::Answer::HtmlError) << QString();
    }
    void refusedSaveGoesBack()
    {
        QFETCH(int, answer);
        QFETCH(QString, expected);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer(answer);
        f.message = QStringLiteral("تنظیمات ذخیره نشد");
        fx->server().setFault(kSetPrivacy, f);

        auto s = openScreen();
        s->openPrivacyChoice();
        s->choosePrivacy(true);
        await(s->savePrivacy());
        // A refused save is not repeated by itself: one confirmation gives one request.
        QCOMPARE(fx->server().requestCount(kSetPrivacy), 1);
        QVERIFY(!s->isPrivate());
        QVERIFY(!s->chosenPrivate());
        QVERIFY(s->privacyChoiceOpen()); // open for another try
        QVERIFY(!s->savingPrivacy());
        QVERIFY(s->snackVisible());
        if (!expected.isEmpty())
            QCOMPARE(s->snackText(), expected);
        // Whatever the server answered, the user must see Persian text, with no exception name and
        // no piece of an HTML page in it.
        QVERIFY(ErrorMessages::hasPersian(s->snackText()));
        QVERIFY(!s->snackText().contains(QStringLiteral("Exception")));
        QVERIFY(!s->snackText().contains(QStringLiteral("<")));

        // The bar goes after 4 s; a second try succeeds once the server accepts.
        clock->advance(SettingsScreenState::kSnackMs);
        // The fake clock needs no real waiting, and the bar must be gone as soon as advance()
        // returns.
        QVERIFY(!s->snackVisible());
        fx->server().clearFaults();
        // The popup is still open, so it is not opened again, but the choice fell back to public
        // and must be made anew before the second try.
        s->choosePrivacy(true);
        await(s->savePrivacy());
        QVERIFY(serverPrivate());
        QVERIFY(s->isPrivate());
    }

    void noSecondSaveWhileOneRuns()
    {
        devserver::Fault slow;
        // The delay keeps the save under way while the calls below are made; the answer itself
        // stays a normal one.
        slow.delayMs = 300;
        fx->server().setFault(kSetPrivacy, slow);
        auto s = openScreen();
        s->openPrivacyChoice();
        s->choosePrivacy(true);
        QSignalSpy saving(s.get(), &SettingsScreenState::savingPrivacyChanged);
        s->confirmPrivacy();
        // The flag is up as soon as confirmPrivacy() returns, and that is what turns away the two
        // further calls.
        QVERIFY(s->savingPrivacy());
        s->confirmPrivacy();
        s->confirmPrivacy();
        s->choosePrivacy(false); // the popup keeps showing what is being sent
        QVERIFY(s->chosenPrivate());
        QTRY_VERIFY(!s->savingPrivacy());
        // One signal for the start and one for the end; a second save would have added two more.
        QCOMPARE(saving.count(), 2);
        QCOMPARE(fx->server().requestCount(kSetPrivacy), 1);
        QVERIFY(s->isPrivate());
        QVERIFY(!s->privacyChoiceOpen());
        // Polled, because the count may arrive after savingPrivacy() has already gone back to
        // false.
        QTRY_COMPARE(s->requestCount(), 2);
    }

    void popupClosedDuringSaveStillShowsTheSavedValue()
    {
        devserver::Fault slow;
        slow.delayMs = 200;
        fx->server().setFault(kSetPrivacy, slow);
        auto s = openScreen();
        QSignalSpy choice(s.get(), &SettingsScreenState::privacyChoiceChanged);
        s->openPrivacyChoice();
        s->choosePrivacy(true);
        s->confirmPrivacy();
        s->closePrivacyChoice();
        // Drops the signals of opening, choosing and closing, so that the count below covers only
        // the end of the save.
        choice.clear();
        QTRY_VERIFY(!s->savingPrivacy());
        QVERIFY(s->isPrivate());
        QVERIFY(!s->privacyChoiceOpen());
        QCOMPARE(choice.count(), 0); // nothing reopened or closed a second time
    }

    void profileAnswerAfterASaveDoesNotUndoIt()
    {
        devserver::Fault slow;
        slow.delayMs = 300;
        fx->server().setFault(QStringLiteral("get_profile"), slow);
        // Built by hand, because openScreen() would wait for the very load that must still be open
        // here.
        auto s = std::make_unique<SettingsScreenState>(ScreenContext::of(app), clock);
        QCoro::Task<> load = s->loadPrivacy(); // runs up to the request and waits there
        s->openPrivacyChoice();
        s->choosePrivacy(true);
        // Only the profile request is slowed by 300 ms, so the save finishes while the older
        // answer is still on its way.
        await(s->savePrivacy());
        QVERIFY(s->isPrivate());
        // The profile was read before the save: its "public" must not undo the saved choice.
        await(std::move(load));
        // Shows that the late answer did arrive as a success; otherwise the check below could pass
        // merely because the load had failed.
        QCOMPARE(fx->server().requestsFor(QStringLiteral("get_profile")).last().status, 200);
        QVERIFY(s->isPrivate());
    }

    void rowsPushTheirRoutes()
    {
        auto s = openScreen();
        NavigationProvider *nav = app->navigation();
        // Nothing beneath an open popup acts.
        s->openPrivacyChoice();
        s->openEditProfile();
        s->back();
        s->openLogoutConfirm();
        QVERIFY(!s->logoutConfirmOpen());
        // None of the three calls under the popup took effect: no route was pushed and the
        // sign-out question did not open.
        QCOMPARE(nav->depth(), 0);
        s->closePrivacyChoice();

        s->openEditProfile();
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/edit-profile"));
        s->openFollowRequests();
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/request"));
        s->openSavedReels();
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/saved-reels"));
        // Each row pushes on top of the one before, giving depth 3, and back() takes off one
        // entry.
        QCOMPARE(nav->depth(), 3);
        s->back();
        QCOMPARE(nav->depth(), 2);
    }

    void signOutEmptiesNavigationAndSelectsTabZero()
    {
        Preferences *prefs = services->preferences();
        // The three keys are written first, so that their absence at the end proves a removal.
        prefs->setString(QStringLiteral("nivra_home_cache"), QStringLiteral("{}"));
        prefs->setInt(QStringLiteral("nivra_home_cache_ts"), clock->nowMs());
        prefs->setBool(QStringLiteral("nivra_was_ever_loaded"), true);
        NavigationProvider *nav = app->navigation();
        // A tab other than 0, so that the final index shows a real change.
        nav->setCurrentIndex(3);
        nav->push(QStringLiteral("/movie"), 5);
        nav->push(QStringLiteral("/settings"));
        nav->push(QStringLiteral("/edit-profile"));
        nav->pop(); // leaves a forward entry

        auto s = openScreen();
        // "انصراف" changes nothing.
        s->openLogoutConfirm();
        QVERIFY(s->logoutConfirmOpen());
        s->closeLogoutConfirm();
        QVERIFY(!s->logoutConfirmOpen());
        QVERIFY(app->auth()->signedIn());

        QSignalSpy signedOut(app->auth(), &AuthProvider::signedOut);
        s->openLogoutConfirm();
        s->confirmLogout();
        QVERIFY(!s->logoutConfirmOpen()); // the popup closes first
        QVERIFY(s->signingOut());         // and the page shows the sign-out under way
        // A second tap while the sign-out is pending; the single signal and the single logout
        // request below show that it adds nothing.
        s->confirmLogout();
        // Out of the tap: the sign-out starts from the event loop, with no time of its own.
        QVERIFY(app->auth()->signedIn());
        QTRY_COMPARE(signedOut.count(), 1);
        QVERIFY(!app->auth()->signedIn());
        // Polled apart from the signal, since the server may record the request later than the app
        // reports the sign-out.
        QTRY_COMPARE(fx->server().requestCount(QStringLiteral("logout")), 1);
        QCOMPARE(nav->depth(), 0);
        QVERIFY(!nav->canForward());
        QCOMPARE(nav->currentIndex(), 0);
        QVERIFY(!prefs->contains(QStringLiteral("nivra_home_cache")));
        QVERIFY(!prefs->contains(QStringLiteral("nivra_home_cache_ts")));
        QVERIFY(!prefs->contains(QStringLiteral("nivra_was_ever_loaded")));
        QVERIFY(!prefs->contains(QStringLiteral("nivra_user_id")));
    }

    void screenGoneBeforeTheSignOutStartsSignsNobodyOut()
    {
        auto s = openScreen();
        // Counts requests as the app's API object sends them, so a logout is noticed even before
        // it has reached the server.
        ApiAnswers requests(services->api());
        s->openLogoutConfirm();
        s->confirmLogout();
        // Destroys the screen after the tap but before the event loop has had a turn to start the
        // sign-out.
        s.reset();
        // The sign-out would start from a queued call and ask the server at once.
        QVERIFY(runQueuedCalls());
        QCOMPARE(requests.sent(QStringLiteral("logout")), 0);
        QVERIFY(app->auth()->signedIn());
        QCOMPARE(fx->server().requestCount(QStringLiteral("logout")), 0);
    }
};

// Supplies main() with the application object whose event loop the awaits, the QTRY checks and the
// queued calls depend on.
QTEST_MAIN(TestSettingsServer)
#include "test_settings_server.moc"
