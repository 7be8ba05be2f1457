// The social lists' screens in QML against the dev server, signed in as the demo user: the
// notification card's avatar and delete icon take their own taps, the delete asks first, the
// mark-all button shows only while something is unread, the slides' sheets close with "به زودی"
// and the add sheet starts at "۳۰ روز" every time; and a picture of each screen and state.
#include "features/social/presentation/manage_slider_screen_state.h"
#include "features/social/presentation/notifications_screen_state.h"
#include "features/social/presentation/request_screen_state.h"
#include "features/social/presentation/user_comments_screen_state.h"
#include "data/models/route_args.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "journey_support.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// init() gives each test a fresh signed-in app with its own server state. Most tests set a fault
// if they need one, open a single screen with openScreen(), click items by object name, and then
// check the screen's state, the pushed route and the server's request count. The accessors go
// through app at each call, so they also follow entryPointsInTheRunningApp when it swaps the app
// for one with a window.
class TestSocialScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    // Has to be set before the screen opens, since the first load starts with it. A second fault
    // for the same action takes the place of the first, which notificationStates relies on.
    void fault(const char *action, const devserver::Fault &f) const { server().setFault(QString::fromLatin1(action), f); }
    // Makes the server answer with this data instead of its own; the empty-state tests pass an
    // empty array.
    static devserver::Fault replaced(const QJsonValue &data)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ReplaceData;
        f.dataReplacement = data;
        return f;
    }
    // An error answer with its own message. notificationStates compares the text on the screen
    // with this same string, so the two have to change together.
    static devserver::Fault refusal()
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("سرور در دسترس نیست");
        return f;
    }

    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        // QVERIFY leaves this helper alone, not the test that called it. The order matters: a
        // missing item stops here, before isVisible() would use the null pointer.
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    static void saveShot(const QmlScreen &screen, const QString &name)
    {
        // Pictures load on their own time; up to 20 seconds are given for them to settle, then two
        // more frames so that the grabbed window has drawn them.
        QTRY_VERIFY_WITH_TIMEOUT(imagesSettled(screen.root()), 20000);
        QVERIFY(waitFrames(screen.view(), 2));
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/social"), name)));
    }
    // A screen whose state has finished its first load.
    template<typename State>
    std::unique_ptr<QmlScreen> openScreen(const char *type, State *&state)
    {
        // One fixed window size for the screens opened here, so their pictures have the same
        // measure and layout.
        auto screen = std::make_unique<QmlScreen>(QString::fromLatin1(type), QVariantMap{}, QSize(1280, 800));
        // Callers reuse one pointer for two screens in a row. Clearing it first means a page that
        // fails to load leaves null and not the pointer of the screen before.
        state = nullptr;
        // The screen is returned even without a root, so the caller's QVERIFY2 can print its
        // errors. Problems are only logged here because QVERIFY ends in a bare return, which does
        // not compile in a function that returns a value.
        if (!screen->root()) {
            qWarning() << screen->errors();
            return screen;
        }
        if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        // Null when pageState is absent or of another type than State, since value() gives a
        // default pointer if the conversion fails.
        state = screen->root()->property("pageState").template value<State *>();
        // Waits for the first load, at most 15 seconds, so callers can check counts and rows
        // without waiting themselves.
        if (state && !QTest::qWaitFor([state] { return !state->loading(); }, 15000))
            qWarning() << "the first load did not end";
        return screen;
    }
    // A sheet (a popup, not an item) made by the screen and open.
    static bool sheetOpen(const QmlScreen &screen, const char *name)
    {
        // Looked up as a plain QObject, because a popup is not a QQuickItem. "opened" turns true
        // only when the opening transition is over, so callers poll this with QTRY_VERIFY.
        QObject *sheet = findObject(screen.root(), QString::fromLatin1(name));
        return sheet && sheet->property("opened").toBool();
    }
    // The result is also the number in the card's object name, so row 3 is "notificationCard3".
    // Without a match it is -1; 0 is a valid hit, which is why callers test for >= 0.
    static int indexWhere(const NotificationsScreenState *s, const std::function<bool(const QJsonObject &)> &pred)
    {
        const QList<QJsonObject> list = s->notifications();
        for (int i = 0; i < list.size(); ++i) {
            if (pred(list.at(i)))
                return i;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        // Starts the test with no pushed route, so a route seen later comes from the test's own
        // clicks.
        nav()->reset();
    }
    void cleanup() { app.reset(); }

    // In the running app, as a new user gets there: the home header's bell, the own profile's
    // comments tile, the settings' follow requests row of a private account, and the links of
    // two notification cards, to a reel and to a title.
    void entryPointsInTheRunningApp()
    {
        // The shell's window, past the onboarding.
        app.reset();
        // The app made by init() is destroyed before this one is built, so the two do not run side
        // by side.
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        // Changed on the server before the settings are opened; the follow requests row pressed at
        // the end belongs to a private account.
        server().seed().setPrivate(app->fx().demoUserId(), true);
        QQuickWindow *window = app->window();
        QVERIFY(window);
        window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *content = window->contentItem();
        auto item = [content](const QString &name) { return find<QQuickItem>(content, name); };
        // True when no slide is running, and also when the window has no overlay at all. Clicking
        // during a slide would aim at a control that is still moving.
        auto settled = [content] {
            QObject *overlay = findObject(content, QStringLiteral("slidingOverlayState"));
            return !overlay || !overlay->property("sliding").toBool();
        };
        // As a person does: the control shown and at rest, the pointer there, then the click.
        auto press = [&](const QString &name) {
            // The QVERIFY2 and QTRY checks in this lambda return from the lambda only, so the test
            // asks QTest::currentTestFailed() after a press and stops there instead of failing
            // again further on.
            QQuickItem *target = journey::waitShown(window, name);
            QVERIFY2(target, qPrintable(name));
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 15000);
            journey::click(window, target);
        };
        // Shown means found, visible and no longer sliding. The item is looked up on each poll, as
        // the page may not exist yet at the first.
        auto shows = [&](const QString &name) {
            QTRY_VERIFY_WITH_TIMEOUT(item(name) && item(name)->isVisible() && settled(), 15000);
        };

        // The home has built its sections, so the header stays where it is.
        QQuickItem *home = nullptr;
        // The assignment inside the condition repeats the lookup on each poll and leaves the found
        // page in home for the next check.
        QTRY_VERIFY_WITH_TIMEOUT((home = find<QQuickItem>(content, QStringLiteral("homePage"))) && home->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(home->property("allSectionsBuilt").toBool(), 20000);

        // The bell, then a card's link: to a title, and (from the bell again) to a reel.
        auto openNotifications = [&]() -> NotificationsScreenState * {
            // Goes through the bell each time and returns the state of the screen just opened, or
            // null if the screen is not there or its load does not end within 15 seconds.
            press(QStringLiteral("homeNotificationsButton"));
            shows(QStringLiteral("notificationsScreen"));
            QQuickItem *screen = item(QStringLiteral("notificationsScreen"));
            auto *state = screen ? screen->property("pageState").value<NotificationsScreenState *>() : nullptr;
            if (state && !QTest::qWaitFor([state] { return !state->loading(); }, 15000))
                return nullptr;
            return state;
        };
        // Finds the card by its whole deep link, so the test does not depend on the order in which
        // the server lists the notifications.
        auto linkIndex = [](const NotificationsScreenState *state, const char *link) {
            return indexWhere(state, [link](const QJsonObject &n) {
                return n.value(QStringLiteral("deep_link")).toString() == QLatin1String(link);
            });
        };
        NotificationsScreenState *notes = openNotifications();
        QVERIFY(notes);
        const int title = linkIndex(notes, "nivra://app/movie/1");
        QVERIFY(title >= 0);
        press(QStringLiteral("notificationCard%1").arg(title));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(nav()->pushedRouteText(), QStringLiteral("/movie"), 15000);
        const auto focus = nav()->pushedArgument().value<MovieDetailsFocusArgs>();
        // The link names only movie 1. The comment and reply ids are not in it, so this checks
        // that they reach the movie page along with the id.
        QCOMPARE(focus.movie.id, qint64(1));
        QCOMPARE(focus.scrollToCommentId, std::optional<qint64>(3));
        QCOMPARE(focus.highlightReplyId, std::optional<qint64>(9));
        // Takes the movie page and the notifications away, which puts the home header and its bell
        // within reach again.
        nav()->reset();

        // Asked for anew: the first state went with its screen, so the old pointer must not be
        // used after the reset.
        notes = openNotifications();
        QVERIFY(notes);
        // This link has another form than the title's, "open/reel" against "app/movie", so both
        // ways of writing one are followed.
        const int reel = linkIndex(notes, "nivra://open/reel/3");
        QVERIFY(reel >= 0);
        press(QStringLiteral("notificationCard%1").arg(reel));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(nav()->pushedRouteText(), QStringLiteral("/reels"), 15000);
        // 3 is the number in the link; 12 and 5 are not part of it and have to come with the
        // notification.
        QCOMPARE(nav()->pushedArgument().value<ReelsOpenTarget>(), (ReelsOpenTarget{3, 12, 5}));
        nav()->reset();

        // The own profile's comments tile, then the settings' follow requests row.
        press(QStringLiteral("topNavItem3"));
        if (QTest::currentTestFailed())
            return;
        QQuickItem *profileList = journey::waitShown(window, QStringLiteral("profileList"));
        QVERIFY(profileList);
        // First wait for the tile to exist, then scroll: it may lie below the visible part of the
        // list, where a click would miss it.
        QTRY_VERIFY_WITH_TIMEOUT(find<QQuickItem>(profileList, QStringLiteral("activityTile6")), 15000);
        QVERIFY(journey::scrollUntilShown(window, profileList, profileList, QStringLiteral("activityTile6")));
        press(QStringLiteral("activityTile6"));
        if (QTest::currentTestFailed())
            return;
        shows(QStringLiteral("userCommentsScreen"));
        if (QTest::currentTestFailed())
            return;
        nav()->reset();
        // The reset closed the comments, so the way to the settings starts from the navigation bar
        // once more.
        press(QStringLiteral("topNavItem3"));
        if (QTest::currentTestFailed())
            return;
        press(QStringLiteral("profileSettingsButton"));
        if (QTest::currentTestFailed())
            return;
        press(QStringLiteral("rowFollowRequests"));
        if (QTest::currentTestFailed())
            return;
        shows(QStringLiteral("requestScreen"));
    }

    void notificationCardsAndTheirOwnTaps()
    {
        // The opening's mark-all answers late, so the picture shows the unread cards.
        devserver::Fault late;
        // Four seconds are far less than the test may take, but enough for the first picture;
        // without the delay the cards could turn read before it is grabbed.
        late.delayMs = 4000;
        fault("mark_all_notifications_read", late);
        NotificationsScreenState *state = nullptr;
        auto shown = openScreen("NotificationsScreen", state);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        QVERIFY(state && state->count() > 5);
        QVERIFY(shown->find("notificationsList")->isVisible());
        QVERIFY(shown->find("notificationsMarkAll")->isVisible());
        saveShot(*shown, "notifications.png");

        // An unread card with a picture keeps the unread look without the dot.
        const int pictured = indexWhere(state, [](const QJsonObject &n) {
            // toInt() gives 0 for a missing value, so a notification without is_read counts as
            // unread here. The "http" test picks a picture with a full address.
            return n.value(QStringLiteral("is_read")).toInt() == 0 && n.value(QStringLiteral("image_url")).toString().startsWith(QStringLiteral("http"));
        });
        QVERIFY(pictured >= 0);
        auto *card = shown->find(QStringLiteral("notificationCard%1").arg(pictured));
        QVERIFY(card);
        QCOMPARE(card->property("color").value<QColor>(), QColor(0x1A, 0x1A, 0x1A));
        // The dot is still in the card's tree and only hidden, so the lookup finds it and the
        // check is on its visibility.
        QVERIFY(!find<QQuickItem>(card, QStringLiteral("notificationUnreadDot"))->isVisible());
        QVERIFY(find<QQuickItem>(card, QStringLiteral("notificationPictureBox"))->isVisible());

        // An actor without an id: its circle takes the tap and does nothing.
        const int anonymous = indexWhere(state, [](const QJsonObject &n) {
            // Both parts are needed: a notification without an actor also has no id, but this case
            // is about an actor that is there and lacks one.
            return n.value(QStringLiteral("actor")).isObject() && !n.value(QStringLiteral("actor")).toObject().contains(QStringLiteral("id"));
        });
        QVERIFY(anonymous >= 0);
        QSignalSpy tapped(state, &NotificationsScreenState::tapHandled);
        click(*shown, find<QQuickItem>(shown->find(QStringLiteral("notificationCard%1").arg(anonymous)), QStringLiteral("notificationAvatarTap")));
        // Lets waiting events run before the checks that nothing happened; otherwise a tap still
        // in the queue would go unseen.
        QTest::qWait(0);
        QCOMPARE(tapped.count(), 0);
        QCOMPARE(nav()->pushedRouteText(), QString());
        // An actor with an id opens that profile.
        const int known = indexWhere(state, [](const QJsonObject &n) {
            // JSON numbers are doubles in Qt, so this means a numeric id. A missing actor turns
            // into an empty object and does not match.
            return n.value(QStringLiteral("actor")).toObject().value(QStringLiteral("id")).isDouble();
        });
        click(*shown, find<QQuickItem>(shown->find(QStringLiteral("notificationCard%1").arg(known)), QStringLiteral("notificationAvatarTap")));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        // Still zero after the profile opened: the avatar keeps the tap to itself and the card
        // beneath does not run its own.
        QCOMPARE(tapped.count(), 0);
        nav()->reset();
        // Elsewhere on the card runs the card's tap.
        click(*shown, find<QQuickItem>(shown->find(QStringLiteral("notificationCard%1").arg(known)), QStringLiteral("notificationBody")));
        QTRY_COMPARE(tapped.count(), 1);
    }

    void deleteAsksFirst()
    {
        NotificationsScreenState *state = nullptr;
        auto shown = openScreen("NotificationsScreen", state);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        // Taken before the dialog opens, as the number to compare with once the confirmed delete
        // has gone through.
        const int count = state->count();
        const int withId = indexWhere(state, [](const QJsonObject &n) { return n.value(QStringLiteral("id")).isDouble(); });
        auto *card = shown->find(QStringLiteral("notificationCard%1").arg(withId));
        click(*shown, find<QQuickItem>(card, QStringLiteral("notificationDelete")));
        QTRY_VERIFY(shown->find("notificationDeleteDialog")->isVisible());
        saveShot(*shown, "notifications-delete.png");
        click(*shown, shown->find("notificationDeleteCancel"));
        QTRY_VERIFY(!shown->find("notificationDeleteDialog")->isVisible());
        // Cancelling sends nothing to the server; opening the dialog does not either.
        QCOMPARE(requests("delete_notification"), 0);

        // The same card can be used again, since the cancelled dialog left the list as it was.
        click(*shown, find<QQuickItem>(card, QStringLiteral("notificationDelete")));
        QTRY_VERIFY(shown->find("notificationDeleteDialog")->isVisible());
        click(*shown, shown->find("notificationDeleteConfirm"));
        // The request and the shorter list are waited for separately, because the row may go at
        // another moment than the server counts the call.
        QTRY_COMPARE(requests("delete_notification"), 1);
        QTRY_COMPARE(state->count(), count - 1);
        // A card without an id has no delete icon.
        const int noId = indexWhere(state, [](const QJsonObject &n) { return !n.contains(QStringLiteral("id")); });
        // The icon exists in this card too and is hidden, so its visibility is checked and not its
        // absence.
        QVERIFY(!find<QQuickItem>(shown->find(QStringLiteral("notificationCard%1").arg(noId)), QStringLiteral("notificationDelete"))->isVisible());
    }

    void markAllIsAbsentWhenAllAreRead()
    {
        NotificationsScreenState *state = nullptr;
        auto shown = openScreen("NotificationsScreen", state);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        // Opening the screen sends mark-all by itself, without a click. The list already loaded
        // may still say unread, so the test loads it again.
        QTRY_COMPARE(requests("mark_all_notifications_read"), 1);
        // Set up before reload(), so that the signal cannot come before someone listens.
        QSignalSpy finished(state, &NotificationsScreenState::loadFinished);
        state->reload();
        QVERIFY(finished.wait(15000));
        QVERIFY(!state->anyUnread());
        QTRY_VERIFY(!shown->find("notificationsMarkAll")->isVisible());
    }

    void notificationStates()
    {
        fault("get_notifications", replaced(QJsonArray()));
        NotificationsScreenState *state = nullptr;
        {
            // The block closes the first screen before the second opens, so the lookups and the
            // picture after it belong to the new one.
            auto shown = openScreen("NotificationsScreen", state);
            QVERIFY2(shown->root(), qPrintable(shown->errors()));
            QVERIFY(shown->find("notificationsEmpty")->isVisible());
            saveShot(*shown, "notifications-empty.png");
        }
        fault("get_notifications", refusal());
        auto shown = openScreen("NotificationsScreen", state);
        QVERIFY(shown->find("notificationsError")->isVisible());
        // The server's own message is shown as it came, not replaced by a general text.
        QCOMPARE(shown->find("notificationsErrorText")->property("text").toString(), QStringLiteral("سرور در دسترس نیست"));
        saveShot(*shown, "notifications-error.png");
    }

    void ownComments()
    {
        UserCommentsScreenState *state = nullptr;
        {
            auto shown = openScreen("UserCommentsScreen", state);
            QVERIFY2(shown->root(), qPrintable(shown->errors()));
            QVERIFY(state->count() > 0);
            QVERIFY(shown->find("userCommentsList")->isVisible());
            saveShot(*shown, "user-comments.png");
            click(*shown, shown->find("userCommentCard0"));
            QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
        }
        // Set only after the first screen has loaded its comments, so the second opening meets a
        // filled cache and an empty answer.
        fault("get_user_comments", replaced(QJsonArray()));
        // The card's click above pushed "/movie"; the second half starts without it.
        nav()->reset();
        auto shown = openScreen("UserCommentsScreen", state);
        // The cached list shows first, then the empty answer replaces it.
        QTRY_VERIFY(shown->find("userCommentsEmpty")->isVisible());
        saveShot(*shown, "user-comments-empty.png");
    }

    void followRequests()
    {
        RequestScreenState *state = nullptr;
        {
            auto shown = openScreen("RequestScreen", state);
            QVERIFY2(shown->root(), qPrintable(shown->errors()));
            QCOMPARE(state->count(), 2);
            saveShot(*shown, "requests.png");
            // Accepting the first working row takes it away.
            int row = 0;
            // The role's number is looked up by its name, so the test does not depend on the order
            // of the model's roles. With row 0 not actionable and row 1 actionable the loop ends
            // at 1, which is then "requestRow1".
            while (!state->rows()->data(state->rows()->index(row, 0), state->rows()->roleNames().key("actionable", -1)).toBool())
                ++row;
            const int count = state->count();
            click(*shown, find<QQuickItem>(shown->find(QStringLiteral("requestRow%1").arg(row)), QStringLiteral("requestAccept")));
            // The row goes away only after the server's answer, hence the wait; the single request
            // below shows that one click sent one call.
            QTRY_COMPARE(state->count(), count - 1);
            QCOMPARE(requests("accept_follow_request"), 1);
        }
        fault("get_follow_requests", replaced(QJsonArray()));
        auto shown = openScreen("RequestScreen", state);
        QVERIFY(shown->find("requestEmpty")->isVisible());
        saveShot(*shown, "requests-empty.png");
    }

    void slidesAndTheirSheets()
    {
        ManageSliderScreenState *state = nullptr;
        auto shown = openScreen("ManageSliderScreen", state);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        QCOMPARE(state->count(), 3);
        // The badge writes its number in Persian digits: a count of 3 is shown as "۳", and
        // emptySlides checks "۰" for none.
        QCOMPARE(shown->find("manageSliderBadgeText")->property("text").toString(), QStringLiteral("۳ تبلیغ"));
        // An empty picture and a relative path show the placeholder art.
        QVERIFY(find<QQuickItem>(shown->find("slideCard1"), QStringLiteral("slideArt"))->isVisible());
        QVERIFY(find<QQuickItem>(shown->find("slideCard2"), QStringLiteral("slideArt"))->isVisible());
        saveShot(*shown, "manage-slider.png");
        // Forgets the first load, so that the loop at the end sees just the requests made while
        // the sheets were used.
        server().clearRequestLog();

        click(*shown, shown->find("manageSliderAdd"));
        QTRY_VERIFY(sheetOpen(*shown, "slideAddSheet"));
        // Index 6 is the starting choice. Index 3 is picked below so that finding 6 again on the
        // next opening proves a reset and not a choice left untouched.
        QCOMPARE(state->durationIndex(), 6);
        saveShot(*shown, "manage-slider-add.png");
        click(*shown, shown->find("slideDuration3"));
        QTRY_COMPARE(state->durationIndex(), 3);
        click(*shown, shown->find("slideAddConfirm"));
        // The sheet object itself has to be gone, not merely closed, because the later steps look
        // it up again by the same name.
        QTRY_VERIFY(!findObject(shown->root(), QStringLiteral("slideAddSheet")));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("به زودی"));

        // The edit button opens the same sheet, back at "۳۰ روز".
        AppToast::instance()->info(QStringLiteral("-"));
        // The toast is shared and keeps its last message, so "-" was put there as a marker:
        // without it the text from the first confirm would still stand and say nothing about this
        // sheet.
        click(*shown, find<QQuickItem>(shown->find("slideCard0"), QStringLiteral("slideEdit")));
        QTRY_VERIFY(sheetOpen(*shown, "slideAddSheet"));
        QCOMPARE(state->durationIndex(), 6);
        // Closes the sheet without its confirm button. The marker is still in the toast
        // afterwards, so dismissing shows no message.
        findObject(shown->root(), QStringLiteral("slideAddSheet"))->setProperty("visible", false);
        QTRY_VERIFY(!findObject(shown->root(), QStringLiteral("slideAddSheet")));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("-"));

        click(*shown, find<QQuickItem>(shown->find("slideCard0"), QStringLiteral("slideDelete")));
        QTRY_VERIFY(sheetOpen(*shown, "slideDeleteSheet"));
        click(*shown, shown->find("slideDeleteConfirm"));
        QTRY_VERIFY(!findObject(shown->root(), QStringLiteral("slideDeleteSheet")));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("به زودی"));
        // Confirming the delete gives the toast and leaves the three slides in place.
        QCOMPARE(state->count(), 3);
        // Nothing was written and the list was not asked for again (the app's own background
        // reads and pictures go on).
        for (const devserver::LoggedRequest &r : server().requestLog()) {
            // A POST would mean that a sheet had written something. The failing action's name is
            // printed, as the log also holds unrelated reads.
            QVERIFY2(r.method != "POST", qPrintable(r.action));
            QVERIFY2(r.action != QLatin1String("get_sliders"), qPrintable(r.action));
        }
    }

    void emptySlides()
    {
        fault("get_sliders", replaced(QJsonArray()));
        ManageSliderScreenState *state = nullptr;
        auto shown = openScreen("ManageSliderScreen", state);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        QVERIFY(shown->find("manageSliderEmpty")->isVisible());
        // The add button stays in the empty state, so the first slide can be started from there.
        QVERIFY(shown->find("manageSliderAdd")->isVisible());
        QCOMPARE(shown->find("manageSliderBadgeText")->property("text").toString(), QStringLiteral("۰ تبلیغ"));
    }
};

// The .moc include after this supplies the meta-object code for the class, which is declared in
// this .cpp.
QTEST_MAIN(TestSocialScreens)
#include "test_social_screens.moc"
