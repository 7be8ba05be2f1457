// The public profile against the dev server, signed in as the demo user (id 1). Sample users:
// 2 sara (followed by demo), 3 ali (private, demo's request waits), 5 reza_film (public, not
// followed), 10 sina (private, not followed).
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "database.h"
#include "fake_media_engine.h"
#include "data/session/auth_provider.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/presentation/reel_viewer_state.h"
#include "features/profile/presentation/public_profile_screen_state.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/root_screens.h"
#include "presentation/navigation/route_table.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

class TestPublicProfileScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    ScreenCache *cache() const { return app->services()->stores()->screenCache(); }
    // A parameter of the last request of an action.
    QString lastParam(const QString &action, const QString &name) const
    {
        const QList<devserver::LoggedRequest> log = server().requestLog();
        for (auto it = log.crbegin(); it != log.crend(); ++it)
            if (it->action == action)
                return it->queryValue(name);
        return QStringLiteral("<none>");
    }

    static PublicProfileScreenState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("profileState").value<PublicProfileScreenState *>();
    }
    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    static devserver::Fault refusal(const QString &message, int times = -1)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = message;
        f.times = times;
        return f;
    }
    static devserver::Fault patch(const QJsonObject &keys)
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::PatchData;
        f.dataPatch = keys;
        return f;
    }
    std::unique_ptr<QmlScreen> open(const QVariantMap &properties)
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("PublicProfileScreen"), properties, QSize(1280, 800));
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        return screen;
    }
    // Opened and loaded.
    std::unique_ptr<QmlScreen> openLoaded(qint64 userId)
    {
        auto screen = open({{QStringLiteral("userId"), userId}});
        if (screen->root()) {
            PublicProfileScreenState *state = stateOf(*screen);
            if (!QTest::qWaitFor([state] { return state->status() == PublicProfileScreenState::Status::Ready && state->followersText() != QString(); }))
                qWarning() << "the profile did not load";
        }
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        PublicProfileScreenState::forgetRememberedTabs();
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        server().clearRequestLog();
    }
    void cleanup()
    {
        app.reset();
    }

    // A route argument that names no user shows the error and asks nothing.
    void invalidUser_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("none") << QVariant();
        QTest::newRow("zero") << QVariant(0);
        QTest::newRow("text") << QVariant(QStringLiteral("abc"));
        QTest::newRow("negative") << QVariant(-4);
    }
    void invalidUser()
    {
        QFETCH(QVariant, argument);
        const auto route = RouteTable::build(QStringLiteral("/public-profile"), argument);
        QVERIFY(route);
        auto shown = open(route->properties);
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        PublicProfileScreenState *state = stateOf(*shown);
        QTRY_COMPARE(state->status(), PublicProfileScreenState::Status::Error);
        QCOMPARE(shown->find("publicProfileErrorText")->property("text").toString(), QStringLiteral("شناسه کاربر نامعتبر است"));
        QVERIFY(shown->find("publicProfileRetry")->isVisible());
        click(*shown, shown->find("publicProfileRetry"));
        QTRY_COMPARE(state->status(), PublicProfileScreenState::Status::Error);
        QCOMPARE(requests("public_profile"), 0);
        QCOMPARE(requests("get_followers"), 0);
    }

    // Uncached: loading, then the profile; a failure shows the server's message; a cached
    // profile shows at once and a failing refresh leaves it without a message.
    void loadingAndCache()
    {
        {
            auto shown = open({{QStringLiteral("userId"), 5}});
            PublicProfileScreenState *state = stateOf(*shown);
            QCOMPARE(state->status(), PublicProfileScreenState::Status::Loading);
            QVERIFY(shown->find("publicProfileSkeleton")->isVisible());
            QTRY_COMPARE(state->status(), PublicProfileScreenState::Status::Ready);
            QCOMPARE(state->displayName(), QStringLiteral("رضا فیلم‌باز"));
            QCOMPARE(state->actionLabel(), QStringLiteral("دنبال کردن"));
            QVERIFY(state->contentVisible());
            QVERIFY(cache()->get<QJsonObject>(QStringLiteral("pp_user_5")).has_value());
        }
        devserver::Fault slowRefusal = refusal(QStringLiteral("کاربر پیدا نشد"));
        // Late enough that the screen is up before the answer.
        slowRefusal.delayMs = 500;
        server().setFault(QStringLiteral("public_profile"), slowRefusal);
        {
            // Cached: shown at once, the refresh fails quietly.
            auto shown = open({{QStringLiteral("userId"), 5}});
            PublicProfileScreenState *state = stateOf(*shown);
            QCOMPARE(state->status(), PublicProfileScreenState::Status::Ready);
            QSignalSpy loaded(state, &PublicProfileScreenState::loadFinished);
            QVERIFY(loaded.wait());
            QCOMPARE(state->status(), PublicProfileScreenState::Status::Ready);
            QCOMPARE(state->error(), QString());
        }
        {
            auto shown = open({{QStringLiteral("userId"), 7}});
            PublicProfileScreenState *state = stateOf(*shown);
            QTRY_COMPARE(state->status(), PublicProfileScreenState::Status::Error);
            QCOMPARE(shown->find("publicProfileErrorText")->property("text").toString(), QStringLiteral("کاربر پیدا نشد"));
        }
    }

    // Who may see the tabs: "self" though "can_see_content" is false, 1 that is no true, and a
    // private account whose reels are never asked for.
    void visibility()
    {
        server().setFault(QStringLiteral("public_profile"), patch({{QStringLiteral("can_see_content"), false}}));
        {
            auto shown = openLoaded(1);
            PublicProfileScreenState *state = stateOf(*shown);
            QVERIFY(state->ownProfile());
            QVERIFY(state->contentVisible());
            QCOMPARE(state->actionLabel(), QStringLiteral("ویرایش"));
        }
        server().setFault(QStringLiteral("public_profile"), patch({{QStringLiteral("can_see_content"), 1}}));
        {
            auto shown = openLoaded(2);
            QVERIFY(!stateOf(*shown)->contentVisible());
        }
        server().clearFaults();
        server().clearRequestLog();
        auto shown = openLoaded(10);
        PublicProfileScreenState *state = stateOf(*shown);
        QVERIFY(!state->contentVisible());
        QVERIFY(shown->find("publicProfilePrivate")->isVisible());
        QVERIFY(!shown->find("publicProfileTabBarHolder")->isVisible());
        QVERIFY(shown->find("publicProfileFollowers")->isVisible());
        QVERIFY(shown->find("publicProfileAction")->isVisible());
        QVERIFY(shown->find("publicProfileBioCard")->isVisible() || state->bio().isEmpty());
        QCOMPARE(requests("get_user_reels"), 0);
        // The watched tab of a hidden profile is not asked for either.
        state->selectTab(2);
        QTest::qWait(0);
        QCOMPARE(requests("get_continue_watching"), 0);
    }

    // A profile as a careless server sends it: the picture as "N/A" and the counts as text (read
    // while the live counts of the follow lists are held back).
    void looseShapes()
    {
        devserver::Fault stalled;
        stalled.stall = true;
        server().setFault(QStringLiteral("get_followers"), stalled);
        server().setFault(QStringLiteral("get_following"), stalled);
        devserver::Database &db = server().database();
        db.exec(QStringLiteral("DELETE FROM follows WHERE follower_id = 11 OR following_id = 11"));
        db.exec(QStringLiteral("INSERT INTO follows (follower_id, following_id, status, created_at) VALUES"
                               " (2, 11, 'accepted', 1), (5, 11, 'accepted', 1), (11, 7, 'accepted', 1)"));
        auto shown = openLoaded(11);
        PublicProfileScreenState *state = stateOf(*shown);
        QVERIFY(state->avatarUrl().isEmpty());
        QVERIFY(!state->initial().isEmpty());
        QCOMPARE(state->followersText(), QStringLiteral("۲"));
        QCOMPARE(state->followingText(), QStringLiteral("۱"));
        server().clearFaults();
    }

    // The follow button against the server.
    void follow_data()
    {
        QTest::addColumn<qlonglong>("userId");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("atOnce");
        QTest::addColumn<QString>("settled");
        QTest::newRow("public account") << 5LL << false << "following" << "following";
        QTest::newRow("private account") << 10LL << false << "following" << "requested";
        QTest::newRow("withdraw a request") << 3LL << false << "follow" << "follow";
        QTest::newRow("refused") << 5LL << true << "following" << "follow";
    }
    void follow()
    {
        QFETCH(qlonglong, userId);
        QFETCH(bool, refused);
        QFETCH(QString, atOnce);
        QFETCH(QString, settled);
        auto shown = openLoaded(userId);
        PublicProfileScreenState *state = stateOf(*shown);
        if (refused)
            server().setFault(QStringLiteral("toggle_follow"), refusal(QStringLiteral("refused")));
        server().clearRequestLog();
        QSignalSpy done(state, &PublicProfileScreenState::followFinished);
        click(*shown, shown->find("publicProfileAction"));
        QCOMPARE(state->followStatus(), atOnce);
        // A second tap while the request runs sends nothing.
        state->toggleFollow();
        QVERIFY(done.wait(20000));
        QCOMPARE(state->followStatus(), settled);
        QCOMPARE(requests("toggle_follow"), 1);
        if (refused) {
            QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
            QCOMPARE(AppToast::instance()->message(), QStringLiteral("دنبال‌کردن انجام نشد — دوباره تلاش کنید"));
        }
        if (settled == QLatin1String("following")) {
            // The "following" answer reloads the profile.
            QTRY_VERIFY(requests("public_profile") >= 1);
            QTRY_COMPARE(state->status(), PublicProfileScreenState::Status::Ready);
        }
    }

    // Unfollowing asks first; a confirmed unfollow shows "follow" at once, a refused one puts
    // "following" back with the toast.
    void unfollow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("settled");
        QTest::newRow("confirmed") << false << "follow";
        QTest::newRow("refused") << true << "following";
    }
    void unfollow()
    {
        QFETCH(bool, refused);
        QFETCH(QString, settled);
        auto shown = openLoaded(2);
        PublicProfileScreenState *state = stateOf(*shown);
        QCOMPARE(state->followStatus(), QStringLiteral("following"));
        if (refused)
            server().setFault(QStringLiteral("toggle_follow"), refusal(QStringLiteral("دنبال کردن ممکن نیست")));
        server().clearRequestLog();
        click(*shown, shown->find("publicProfileAction"));
        QVERIFY(state->unfollowDialogOpen());
        QCOMPARE(requests("toggle_follow"), 0);
        QSignalSpy done(state, &PublicProfileScreenState::followFinished);
        state->answerUnfollow(true);
        QCOMPARE(state->followStatus(), QStringLiteral("follow"));
        QVERIFY(done.wait(20000));
        QCOMPARE(state->followStatus(), settled);
        if (refused)
            QCOMPARE(AppToast::instance()->message(), QStringLiteral("دنبال کردن ممکن نیست"));
    }

    // A reload after following that fails keeps the profile on screen.
    void failedReloadKeepsTheProfile()
    {
        auto shown = openLoaded(5);
        PublicProfileScreenState *state = stateOf(*shown);
        server().setFault(QStringLiteral("public_profile"), refusal(QStringLiteral("خطا")));
        QSignalSpy loaded(state, &PublicProfileScreenState::loadFinished);
        state->toggleFollow();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(state->status(), PublicProfileScreenState::Status::Ready);
        QCOMPARE(state->followStatus(), QStringLiteral("following"));
    }

    // The own profile follows an edit saved elsewhere: once the session holds the new fields,
    // the page loads again without passing through loading or replaying its entrance. A change
    // of the session that leaves the fields as shown (the unread count) loads nothing; another
    // user's profile never follows the session.
    void ownProfileFollowsAnEdit()
    {
        const qint64 demo = app->fx().demoUserId();
        auto own = openLoaded(demo);
        auto other = openLoaded(5);
        PublicProfileScreenState *state = stateOf(*own);
        const QString oldBio = state->bio();
        QVERIFY(!oldBio.isEmpty());
        QSignalSpy entrance(state, &PublicProfileScreenState::entranceRequested);
        QList<PublicProfileScreenState::Status> seen;
        connect(state, &PublicProfileScreenState::viewChanged, state, [&] { seen.append(state->status()); });
        server().clearRequestLog();

        app->auth()->setUnreadNotifications(app->auth()->unreadNotifications() + 3);
        QVERIFY(waitFrames(own->view(), 3));
        QCOMPARE(requests("public_profile"), 0);

        const QString newBio = QStringLiteral("بیوی تازه از فرم ویرایش");
        QVERIFY(QCoro::waitFor(app->services()->api()->updateProfile(newBio, QStringLiteral("کاربر نمایشی"))));
        QCoro::waitFor(app->auth()->refreshProfile());
        QTRY_COMPARE(state->bio(), newBio);
        // Only the own profile asked again.
        QCOMPARE(requests("public_profile"), 1);
        QVERIFY2(!seen.contains(PublicProfileScreenState::Status::Loading), qPrintable(QString::number(seen.size())));
        QCOMPARE(entrance.count(), 0);
        QCOMPARE(state->status(), PublicProfileScreenState::Status::Ready);
    }

    // A like in the viewer opened from the profile's reels lands in the profile's list and in
    // its cached copy, so the next opening of the viewer starts liked.
    void viewerLikeWrittenBack()
    {
        const qint64 reelId = server().seed().addReel({5, 0, QStringLiteral("ریل پروفایل"), {}, {}, true});
        ScreenContext ctx = ScreenContext::of(app->state());
        ctx.createEngine = [] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 12000;
            return e;
        };
        const qint64 demo = app->fx().demoUserId();
        ctx.currentUserId = [demo] { return std::optional<qint64>(demo); };
        ScreenContextScope scope(ctx);
        auto shown = openLoaded(5);
        PublicProfileScreenState *state = stateOf(*shown);
        int at = -1;
        QTRY_VERIFY([&] {
            const QList<QJsonObject> reels = state->reelMaps();
            for (int i = 0; i < reels.size(); ++i) {
                if (ReelRecord::idOf(reels.at(i)) == reelId)
                    at = i;
            }
            return at >= 0;
        }());
        QVERIFY(!ReelRecord::isLiked(state->reelMaps().at(at)));
        const qint64 likesBefore = ReelRecord::likes(state->reelMaps().at(at));

        state->openReel(at);
        QQuickItem *overlay = nullptr;
        QTRY_VERIFY((overlay = find<QQuickItem>(app->window()->contentItem(), QStringLiteral("reelViewerOverlay"))));
        auto *viewer = overlay->property("viewerState").value<ReelViewerState *>();
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->currentPage(), at);
        // Started: the page's player is there.
        QTRY_VERIFY(viewer->controllerAt(at) != nullptr);
        viewer->toggleLike(at);
        QTRY_COMPARE(requests("toggle_reel_like"), 1);
        QTRY_VERIFY(ReelRecord::isLiked(state->reelMaps().at(at)));
        QCOMPARE(ReelRecord::likes(state->reelMaps().at(at)), likesBefore + 1);
        const auto cached = cache()->get<QList<QJsonObject>>(QStringLiteral("pp_reels_5"));
        QVERIFY(cached && at < cached->size());
        QVERIFY(ReelRecord::isLiked(cached->at(at)));

        viewer->close();
        QTRY_COMPARE(RootScreens::instance()->count(), 0);
        // Opened again from the same profile: the reel shows liked (the first viewer may still
        // be fading out).
        state->openReel(at);
        QTRY_VERIFY([&] {
            for (QQuickItem *item : itemsNamed(app->window()->contentItem(), QStringLiteral("reelViewerOverlay"))) {
                auto *open = item->property("viewerState").value<ReelViewerState *>();
                if (open && open != viewer && !open->isClosed())
                    viewer = open;
            }
            return !viewer->isClosed();
        }());
        QTRY_COMPARE(viewer->currentPage(), at);
        QTRY_VERIFY(viewer->controllerAt(at) != nullptr);
        QVERIFY(ReelRecord::isLiked(viewer->list()->at(at)));
        viewer->close();
        QTRY_COMPARE(RootScreens::instance()->count(), 0);
    }

    // The reels of one's own public profile follow ReelsEvents; another user's do not. The
    // screens hear the channels of their context, here the test's own.
    void reelsEvents()
    {
        ChangeChannels channels;
        ScreenContext ctx = ScreenContext::of(app->state());
        ctx.changeChannels = &channels;
        ScreenContextScope scope(ctx);
        auto own = openLoaded(1);
        auto other = openLoaded(2);
        server().clearRequestLog();
        channels.reels()->notifyChanged();
        QTRY_COMPARE(requests("get_user_reels"), 1);
        QCOMPARE(lastParam(QStringLiteral("get_user_reels"), QStringLiteral("user_id")), QStringLiteral("1"));
    }

    // The watched tab: the rows that qualify, newest first, series totals asked one at a time;
    // a title in the details cache opens without a request; failing details show the toast.
    void watchedTab()
    {
        const QJsonArray rows = QJsonDocument::fromJson(R"([
            {"id": 1, "title": "A", "position": 1000, "duration": 7000, "last_watched_at": "2024-01-01 10:00:00"},
            {"id": 2, "title": "B", "position": 300, "duration": 5400, "progress": 10, "last_watched_at": "2024-06-01 10:00:00"},
            {"id": 3, "title": "C", "is_completed": 1, "last_watched_at": "2024-05-01 10:00:00"},
            {"id": 4, "title": "D", "is_series": 1, "episodes": [{"is_completed": 1}, {"position": 0}]},
            {"id": 6, "title": "E", "is_series": 1, "episodes": [{"position": 1000, "duration": 4000, "progress": 50}]}
        ])").array();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ReplaceData;
        f.dataReplacement = rows;
        server().setFault(QStringLiteral("get_continue_watching"), f);
        auto shown = openLoaded(2);
        PublicProfileScreenState *state = stateOf(*shown);
        server().clearRequestLog();
        state->selectTab(2);
        QTRY_COMPARE(state->watchedMaps().size(), 4);
        QList<qint64> order;
        for (const QJsonObject &row : state->watchedMaps())
            order.append(row.value(QStringLiteral("id")).toInteger());
        QCOMPARE(order, (QList<qint64>{3, 1, 4, 6}));
        QCOMPARE(lastParam(QStringLiteral("get_continue_watching"), QStringLiteral("user_id")), QStringLiteral("2"));
        // Both series ask for their totals, one after the other.
        QTRY_COMPARE(requests("get_movie_details"), 2);
        QList<QString> ids;
        for (const auto &r : server().requestLog())
            if (r.action == QLatin1String("get_movie_details"))
                ids.append(r.queryValue(QStringLiteral("id")));
        QCOMPARE(ids, (QList<QString>{QStringLiteral("4"), QStringLiteral("6")}));
        // The cache holds what the screen shows.
        QTRY_COMPARE(cache()->get<QList<QJsonObject>>(QStringLiteral("pp_watched_2")).value_or(QList<QJsonObject>{}),
                     state->watchedMaps());

        // Failing details: the toast, and the profile stays.
        server().setFault(QStringLiteral("get_movie_details"), refusal(QStringLiteral("x")));
        const int pushes = int(nav()->routeStack().size());
        state->openWatched(0);
        QTRY_COMPARE(AppToast::instance()->message(), QStringLiteral("اطلاعات این عنوان در دسترس نیست"));
        QCOMPARE(int(nav()->routeStack().size()), pushes);
    }

    // The tab chosen on a user's profile is where the next visit to that user opens.
    void rememberedTab()
    {
        {
            auto shown = openLoaded(2);
            click(*shown, shown->find("publicProfileTab2"));
            QTRY_COMPARE(stateOf(*shown)->tab(), 2);
        }
        auto again = openLoaded(2);
        QCOMPARE(stateOf(*again)->tab(), 2);
        auto other = openLoaded(5);
        QCOMPARE(stateOf(*other)->tab(), 0);
    }

    // The two menu items and the bio card's copy button copy the same link.
    void copyLink()
    {
        auto shown = openLoaded(2);
        PublicProfileScreenState *state = stateOf(*shown);
        QGuiApplication::clipboard()->clear();
        click(*shown, shown->find("publicProfileCopyButton"));
        QTRY_COMPARE(AppToast::instance()->message(), QStringLiteral("کپی شد"));
        const QString link = QGuiApplication::clipboard()->text();
        QVERIFY2(link.startsWith(QLatin1String("https://")) && link.endsWith(QLatin1String("/sara")), qPrintable(link));
        for (const char *item : {"publicProfileShareItem", "publicProfileCopyItem"}) {
            QGuiApplication::clipboard()->clear();
            QObject *menu = findObject(shown->root(), QStringLiteral("publicProfileMenu"));
            QVERIFY(menu);
            QMetaObject::invokeMethod(menu, "openSheet", Q_ARG(QVariant, QVariant()));
            QTRY_VERIFY(menu->property("opened").toBool());
            QQuickItem *row = find<QQuickItem>(menu->property("contentItem").value<QQuickItem *>(), QString::fromLatin1(item));
            click(*shown, row);
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
        // Reporting sends nothing.
        server().clearRequestLog();
        state->report();
        QCOMPARE(AppToast::instance()->message(), QStringLiteral("به زودی"));
        QCOMPARE(server().requestLog().size(), 0);
    }

    // A follower row's "مشاهده" opens that user above the profile.
    void followListOpensAProfile()
    {
        auto shown = openLoaded(2);
        click(*shown, shown->find("publicProfileFollowers"));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = findObject(shown->root(), QStringLiteral("followListSheet"))) && sheet->property("opened").toBool());
        QQuickItem *content = sheet->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(!itemsNamed(content, QStringLiteral("followListView")).isEmpty());
        click(*shown, itemsNamed(content, QStringLiteral("followListView")).first());
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/public-profile"));
        QCOMPARE(nav()->pushedArgument().typeId(), QMetaType::LongLong);
    }

    // The avatar viewer opens only with a picture; its close button and Escape both return.
    void avatarViewer()
    {
        {
            // User 3 has no picture.
            auto shown = openLoaded(3);
            click(*shown, shown->find("publicProfileAvatar"));
            QVERIFY(!shown->find("publicProfileAvatarViewer")->property("shown").toBool());
        }
        auto shown = openLoaded(2);
        QQuickItem *viewer = shown->find("publicProfileAvatarViewer");
        click(*shown, shown->find("publicProfileAvatar"));
        QTRY_VERIFY(viewer->property("shown").toBool());
        QTRY_COMPARE(viewer->property("grow").toReal(), 1.0);
        click(*shown, shown->find("publicProfileAvatarClose"));
        QTRY_VERIFY(!viewer->property("shown").toBool());
        QTRY_VERIFY(!viewer->isVisible());
        click(*shown, shown->find("publicProfileAvatar"));
        QTRY_COMPARE(viewer->property("grow").toReal(), 1.0);
        QTest::keyClick(shown->view(), Qt::Key_Escape);
        QTRY_VERIFY(!viewer->property("shown").toBool());
    }
};

QTEST_MAIN(TestPublicProfileScreen)
#include "test_public_profile_screen.moc"
