// The user's own reels against the dev server, signed in as the demo user: the manage grid, the
// edit screen and the create-reel wizard, with preview players over fake engines and a file
// dialog double that answers with files of a temporary folder.
#include "data/search/movie_search_engine.h"
#include "data/stores/screen_cache.h"
#include "data/session/auth_provider.h"
#include "features/reels/domain/own_reel_rules.h"
#include "features/reels/domain/reel_stores.h"
#include "features/reels/presentation/create_reel_screen_state.h"
#include "features/reels/presentation/edit_reel_screen_state.h"
#include "features/reels/presentation/manage_reels_screen_state.h"
#include "features/reels/presentation/reel_title_picker.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/media/media_engine.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// Answers every dialog at once with the next queued path (none: a cancel).
class QueuedFilePicker final : public FilePicker
{
public:
    // The title and the filters are recorded before the answer is taken, so a cancelled dialog
    // still shows up in both lists. Nothing is awaited here, so the coroutine has finished by the
    // time the call returns, and a screen can emit its "pick ended" signal before a test starts to
    // wait for it.
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList nameFilters, QQuickItem *) override
    {
        titles.append(title);
        filters.append(nameFilters.join(QLatin1Char(';')));
        // The emptiness check has to come first, as takeFirst() must not be called on an empty
        // list. Answers are used up from the front, so a test that sets one path gets it for one
        // dialog and a cancel for the next.
        std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        co_return answer;
    }
    QList<std::optional<QString>> answers;
    QStringList titles;
    QStringList filters;
};

// The request succeeds but carries this data in place of the server's own, which lets a test feed
// shapes the seed would not produce, such as ids held as text.
devserver::Fault replaced(const QJsonValue &data)
{
    devserver::Fault f;
    f.answer = devserver::Fault::Answer::ReplaceData;
    f.dataReplacement = data;
    return f;
}
// An error envelope whose message the screens are expected to show word for word. The default text
// serves tests that need a refusal but do not look at its wording.
devserver::Fault refusal(const QString &message = QStringLiteral("درخواست رد شد"))
{
    devserver::Fault f;
    f.answer = devserver::Fault::Answer::ErrorEnvelope;
    f.message = message;
    return f;
}
// Only the delay is set and the answer keeps its default, so the real answer still arrives, just
// later. Tests use the gap to look at a screen that is still waiting.
devserver::Fault delayed(int ms)
{
    devserver::Fault f;
    f.delayMs = ms;
    return f;
}
// Text that does not parse gives a null document, whose array() is empty, so a typing error in a
// test's JSON appears as an empty list and not as a parse error.
QJsonArray jsonList(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each data row, so every
// run gets its own app, screen context and temporary folder. The members below are the controls of
// the doubles: a test sets them before the action that reads them.
class TestOwnReels : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    // The context the screens are opened under. A test that needs another one copies it, changes
    // the copy and opens a second scope for the length of the function.
    std::unique_ptr<ScreenContextScope> scope;
    // Guarded pointers, because the engines belong to whoever asked for them. An entry turns null
    // when its engine is destroyed, which is how wizardVideoStep() sees that a preview was
    // released.
    QList<QPointer<FakeMediaEngine>> engines;
    // Milliseconds, read when an engine is created, so a change affects later engines only. 65000
    // is 65 s, which the wizard writes as "1:05".
    qint64 engineDuration = 65000;
    // When true, the next engine does not finish opening until releaseOpens() is called on it,
    // which freezes the wizard between the pick and the preview.
    bool holdOpens = false;
    // The context holds the address of this member, so between tests it is reset by assignment and
    // never replaced by another object.
    QueuedFilePicker dialog;
    std::unique_ptr<QTemporaryDir> files;

    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    // Counts one API action in the server's log. init() clears that log as its last step, so the
    // numbers start at 0 in each test, and a test may clear it again to leave out its own
    // preparation.
    int requests(const char *action) const { return server().requestCount(QString::fromLatin1(action)); }
    ScreenCache *cache() const { return app->services()->stores()->screenCache(); }
    ReelEditStore *edits() const { return app->services()->stores()->reelEdits(); }
    qint64 me() { return app->fx().demoUserId(); }
    static AppToast *toast() { return AppToast::instance(); }
    // What the screens announce their reel changes on.
    ReelsEvents *reelsEvents() const { return scope->context().reelsEvents(); }

    // Puts the reel straight into the server's seed, without a create_reel request, and returns
    // its id. A titleId of 0 leaves the reel without a film.
    qint64 ownReel(const QString &caption, bool published = true, qint64 titleId = 0)
    {
        devserver::DevSeed::Reel r;
        r.userId = me();
        r.caption = caption;
        r.published = published;
        r.titleId = titleId;
        return server().seed().addReel(r);
    }
    // Writes filler of the given length, which is enough for a fake engine and for an upload but
    // is not a playable clip. The result is an empty string when the file cannot be opened. The
    // file is closed when the function returns, so the caller can read it at once.
    QString writeFile(const QString &name, qint64 bytes)
    {
        QFile f(files->filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        QByteArray chunk(64 * 1024, 'v');
        // The last piece is cut to what is left. For 300 KiB, or 307200 bytes, four full pieces of
        // 65536 make 262144 and the fifth writes 45056; left then drops below zero and the loop
        // ends.
        for (qint64 left = bytes; left > 0; left -= chunk.size())
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        return f.fileName();
    }
    // A real, decodable picture in the upright 9:16 shape. The name is fixed, so a second call in
    // the same test overwrites the file and returns the same path. An empty string means it could
    // not be saved.
    QString writeCover()
    {
        QImage image(90, 160, QImage::Format_RGB32);
        image.fill(QColor(QStringLiteral("#7C3AED")));
        const QString path = files->filePath(QStringLiteral("cover.png"));
        return image.save(path) ? path : QString();
    }

    // Problems are only printed, because QVERIFY leaves its function with a plain return and
    // cannot be used in one that returns a value. Waiting for the window to be exposed matters to
    // tests that check visibility or send clicks.
    std::unique_ptr<QmlScreen> open(const QString &type, const QVariantMap &properties = {})
    {
        auto screen = std::make_unique<QmlScreen>(type, properties, QSize(1280, 800));
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        return screen;
    }
    // Reads the page's state object from the root item's "pageState" property. The conversion
    // gives null when the object is not a T. The pointer is borrowed, so use it only while the
    // screen is open.
    template<typename T>
    static T *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("pageState").value<T *>();
    }
    // Returns the first match whether it is visible or not, and null when there is none. Callers
    // therefore check isVisible() themselves, and a hidden skeleton can still be found and shown
    // to be hidden.
    static QQuickItem *named(const QmlScreen &screen, const QString &name)
    {
        const QList<QQuickItem *> all = itemsNamed(screen.root(), name);
        return all.isEmpty() ? nullptr : all.first();
    }
    // Returns once loading() is false, so callers can check counts and rows directly. A test that
    // must see the screen while it is still loading uses open() instead.
    std::unique_ptr<QmlScreen> openManage()
    {
        auto screen = open(QStringLiteral("ManageReelsScreen"));
        if (screen->root()) {
            auto *s = stateOf<ManageReelsScreenState>(*screen);
            if (!QTest::qWaitFor([s] { return !s->loading(); }))
                qWarning() << "the manage list did not load";
        }
        return screen;
    }
    // The argument goes through the route table, as it would on a real push, so the table's
    // reading of it is tested too. Tests pass a bare number, a map with a numeric or text id, or
    // nothing. If no route is built, the screen opens without properties.
    std::unique_ptr<QmlScreen> openEdit(const QVariant &argument)
    {
        const auto route = RouteTable::build(QStringLiteral("/edit-reel"), argument);
        auto screen = open(QStringLiteral("EditReelScreen"), route ? route->properties : QVariantMap());
        if (screen->root()) {
            auto *s = stateOf<EditReelScreenState>(*screen);
            if (!QTest::qWaitFor([s] { return !s->loading(); }))
                qWarning() << "the reel did not load";
        }
        return screen;
    }
    // The wizard on step 3 with a video (and a cover when asked), the first film chosen.
    std::unique_ptr<QmlScreen> wizardReady(bool withCover, const QString &caption = QStringLiteral("  کپشن تازه  "))
    {
        auto screen = open(QStringLiteral("CreateReelScreen"));
        if (!screen->root())
            return screen;
        auto *w = stateOf<CreateReelScreenState>(*screen);
        // The answer must be queued before the pick, since the double replies during the call. The
        // clip is larger than one 64 KiB piece, so its upload is not a trivially small body.
        dialog.answers = {writeFile(QStringLiteral("clip.mp4"), 300 * 1024)};
        w->pickVideo(nullptr);
        // The preview has to be there before the step is left, as moving on is only meaningful
        // with a chosen video.
        if (!QTest::qWaitFor([w] { return w->hasPreview(); }))
            qWarning() << "no preview";
        w->nextFromVideo();
        if (withCover) {
            dialog.answers = {writeCover()};
            // The spy is made before the pick because the signal may be emitted inside
            // pickCover(). For the same reason the count is looked at before wait(), which would
            // otherwise sit out its 5 s for a second signal that never comes.
            QSignalSpy picked(w, &CreateReelScreenState::coverPickEnded);
            w->pickCover(nullptr);
            if (!picked.count() && !picked.wait(5000))
                qWarning() << "no cover";
        }
        w->nextFromCover();
        ReelTitlePicker *p = w->picker();
        // tapTitle(0) needs a row to tap, so both the end of the load and a non-empty list are
        // awaited.
        if (!QTest::qWaitFor([p] { return !p->loadingCatalogue() && p->count() > 0; }))
            qWarning() << "no catalogue";
        p->tapTitle(0);
        w->confirmTitle();
        // The default caption has spaces at both ends on purpose: the posting test expects them
        // trimmed in the request, and the failure test expects them untouched in the field.
        w->setCaption(caption);
        return screen;
    }

private Q_SLOTS:
    // Runs once, before the first init().
    void initTestCase() { initUiTests(); }

    // The order matters. The context is built from the app's state, so the app starts first; the
    // fakes are then put into the context before the scope makes it current; the request log is
    // cleared last, so that sign-in traffic does not count.
    void init()
    {
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
        ScreenContext ctx = ScreenContext::of(app->state());
        // The factory reads the two members at each call, so a test can change them between two
        // picks. The caller receives the engine, and the list only watches it.
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = engineDuration;
            e->holdOpens = holdOpens;
            engines.append(e);
            return e;
        };
        ctx.filePicker = &dialog;
        scope = std::make_unique<ScreenContextScope>(ctx);
        files = std::make_unique<QTemporaryDir>();
        // Clears the answers, titles and filters of the previous test while keeping the address
        // already given to the context. The lines after it also restore defaults here, so a test
        // that stopped halfway leaves nothing behind.
        dialog = QueuedFilePicker();
        engineDuration = 65000;
        holdOpens = false;
        server().clearRequestLog();
    }
    // Also runs after a failed test. The scope goes before the app because its context was made
    // from the app's state, and the folder goes last, after the app that may still be reading a
    // file from it.
    void cleanup()
    {
        scope.reset();
        app.reset();
        engines.clear();
        files.reset();
    }

    // ---- reached by clicking in the running app ----

    // The manage screen from the own profile's reels pill, the wizard from its "ريل جدید" pill
    // and from the feed's create button, the edit screen from a tile.
    void reachedByClicking()
    {
        // The reel is added before the shell starts, because the manage grid needs at least one
        // tile for its edit button to be clicked later on.
        ownReel(QStringLiteral("ریل من"));
        QmlScreen shell(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(shell.root(), qPrintable(shell.errors()));
        QQuickWindow *window = shell.view();
        // The route stack can keep earlier pages alive, so the last shown item of that name is the
        // one looked up, and it is looked up anew on every attempt.
        auto visibleNamed = [&shell](const QString &name) { return lastShownNamed(shell.root(), name); };
        // Clicks until the expected route is on top. A click can land while a page is still
        // arriving and be lost, so there are up to ten attempts. The loop's condition checks the
        // route first, so an earlier click that took effect late does not cause another one.
        auto clickNamed = [&](const QString &name, const QString &route) {
            for (int attempt = 0; attempt < 10 && nav()->pushedRouteText() != route; ++attempt) {
                QQuickItem *item = nullptr;
                QTRY_VERIFY((item = visibleNamed(name)) != nullptr);
                QVERIFY(waitFrames(window, 2));
                // The mouse event takes window coordinates, while the item's size is in its own,
                // so the centre is mapped to the scene. It is computed after two frames have
                // passed, once the layout has had a chance to settle.
                const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
                // Each click gets 700 ms to change the route before the next attempt.
                if (QTest::qWaitFor([&] { return nav()->pushedRouteText() == route; }, 700))
                    break;
            }
            QCOMPARE(nav()->pushedRouteText(), route);
        };
        nav()->jumpToTab(3);
        clickNamed(QStringLiteral("reelsPill"), QStringLiteral("/manage-reels"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("manageReelsGrid")) != nullptr);
        clickNamed(QStringLiteral("manageReelsNew"), QStringLiteral("/create-reel"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("createReelPickBox")) != nullptr);
        // Going back from the wizard must uncover the manage screen again, as the edit button
        // clicked next lives there.
        nav()->pop();
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/manage-reels"));
        clickNamed(QStringLiteral("manageReelEdit"), QStringLiteral("/edit-reel"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("editReelSave")) != nullptr);
        // The tile passes its reel's id as the route argument, and 0 would mean that no usable id
        // was found.
        QVERIFY(nav()->routeStackArgs().constLast().toLongLong() > 0);
        clickNamed(QStringLiteral("editReelCancel"), QStringLiteral("/manage-reels"));
        nav()->pop();
        // With both routes popped, the route text is empty. The tab is changed only then, so that
        // the last click starts from a bare feed.
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
        nav()->jumpToTab(2);
        clickNamed(QStringLiteral("reelsCreateButton"), QStringLiteral("/create-reel"));
    }

    // ---- the rules ----

    // The pickers open Qt's own dialog where the desktop offers none; it needs a module whose
    // absence crashed the app at the first "انتخاب ویدیو". The machine set-up installs it.
    void systemDialogsCanOpen()
    {
        // A bare engine is enough: the check concerns whether the dialogs' module can be loaded,
        // not any window.
        QQmlEngine engine;
        QVERIFY(quickDialogsAvailable(&engine));
    }

    // Seconds are cut, not rounded, so 7900 ms is 0:07. 205000 ms is 205 s, or 3 × 60 + 25, hence
    // 3:25. There is no hour part: 4503 s stays 75:03. Zero and negative lengths both read 0:00.
    void rules_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<QString>("durationText");
        QTest::newRow("nothing reported") << qint64(0) << "0:00";
        QTest::newRow("negative") << qint64(-500) << "0:00";
        QTest::newRow("seven seconds") << qint64(7900) << "0:07";
        QTest::newRow("three minutes") << qint64(205000) << "3:25";
        QTest::newRow("past an hour") << qint64((75 * 60 + 3) * 1000) << "75:03";
    }
    void rules()
    {
        QFETCH(qint64, durationMs);
        QFETCH(QString, durationText);
        QCOMPARE(OwnReelRules::durationText(durationMs), durationText);
        // These checks do not depend on the data row. They fix the id rule: a number or a text
        // holding a number is taken, and anything else, including a missing id, is 0.
        QCOMPARE(OwnReelRules::editId(QJsonObject{{QStringLiteral("id"), 12}}), 12);
        QCOMPARE(OwnReelRules::editId(QJsonObject{{QStringLiteral("id"), QStringLiteral("13")}}), 13);
        QCOMPARE(OwnReelRules::editId(QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}}), 0);
        QCOMPARE(OwnReelRules::editId(QJsonObject{}), 0);
    }

    // ---- the manage screen ----

    // Totals with the count fallbacks, unpublished reels counted, both badges, and the edit
    // route's id: an integer, a text holding one, else 0.
    void manageTotalsBadgesAndEditIds()
    {
        // The counts exercise the fallbacks. The first reel has both like fields and likes_count
        // wins, so likes are 3 + 2 = 5 and the 99 is ignored. Views are 10 + 5 = 15. The third
        // reel has no counts and adds nothing, yet it is one of the 3 reels.
        server().setFault(QStringLiteral("get_user_reels"), replaced(jsonList(R"([
            {"id": 12, "likes_count": 3, "likes": 99, "views_count": 10, "is_published": 1, "time_ago": "۲ روز پیش"},
            {"id": "13", "likes": 2, "views": 5, "is_published": 0},
            {"id": "x", "is_published": true}
        ])")));
        auto screen = openManage();
        auto *s = stateOf<ManageReelsScreenState>(*screen);
        QCOMPARE(s->count(), 3);
        QVERIFY(s->showTotals());
        // The state hands out totals as text with Persian digits, ready to show, so text is
        // compared and not numbers.
        QCOMPARE(s->reelsTotal(), QStringLiteral("۳"));
        QCOMPARE(s->likesTotal(), QStringLiteral("۵"));
        QCOMPARE(s->viewsTotal(), QStringLiteral("۱۵"));
        QTRY_VERIFY(named(*screen, QStringLiteral("manageReelsTotals"))->isVisible());
        QStringList badges;
        for (QQuickItem *b : itemsNamed(screen->root(), QStringLiteral("manageReelBadgeText")))
            badges.append(b->property("text").toString());
        // The badge follows is_published given as 1, 0 and true, so the number and the boolean
        // form must mean the same.
        QCOMPARE(badges, (QStringList{QStringLiteral("منتشر شده"), QStringLiteral("پیش‌نویس"), QStringLiteral("منتشر شده")}));
        QVERIFY(named(*screen, QStringLiteral("manage-reel-12")));

        // Pairs of row and expected id: the number 12, the text "13" read as 13, and the
        // unreadable "x", which still opens the edit route but with 0.
        const QList<std::pair<int, qint64>> pushes{{0, 12}, {1, 13}, {2, 0}};
        for (const auto &[index, id] : pushes) {
            s->edit(index);
            QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-reel"));
            const QVariant arg = nav()->routeStackArgs().constLast();
            // The argument's type is checked besides its value, because a text "13" would also
            // pass toLongLong(). The id must have been turned into a number before the push.
            QCOMPARE(arg.typeId(), QMetaType::LongLong);
            QCOMPARE(arg.toLongLong(), id);
            nav()->pop();
        }
    }

    // A second opening shows the cached list with the local edits at once, no skeleton, before
    // the server answers; the cache entry is the signed-in user's and goes at sign-out.
    void manageCacheLocalEditsAndSignOut()
    {
        const qint64 id = ownReel(QStringLiteral("کپشن سرور"));
        {
            // The first opening fills the cache and is closed at the end of the block, so the
            // second screen starts with nothing but what the cache and the edit store hold.
            auto first = openManage();
            QVERIFY(stateOf<ManageReelsScreenState>(*first)->count() >= 1);
        }
        const QString key = QStringLiteral("manage_reels/%1").arg(me());
        QVERIFY(cache()->contains(key));
        const QString cover = writeCover();
        // The edit is made after the list was cached, so the cached entry still has the server's
        // caption. The local text can then only appear if the edits are laid over the cached list.
        edits()->applyEdit(QString::number(id), QStringLiteral("کپشن محلی"), cover, 0, QString());

        // Three seconds leave room for the checks on the cached rows before the server's answer
        // replaces them.
        server().setFault(QStringLiteral("get_user_reels"), delayed(3000));
        // The first opening already made a request, so the later check compares with this number
        // and not with 1.
        const int asked = requests("get_user_reels");
        auto second = open(QStringLiteral("ManageReelsScreen"));
        auto *s = stateOf<ManageReelsScreenState>(*second);
        QTRY_VERIFY(s->count() >= 1);
        QVERIFY(!s->loading());
        QVERIFY(!named(*second, QStringLiteral("manageReelsSkeleton"))->isVisible());
        QSignalSpy answered(s, &ManageReelsScreenState::loadFinished);
        QCOMPARE(answered.count(), 0); // the server has not answered yet
        QTRY_COMPARE(requests("get_user_reels"), asked + 1);
        const auto *model = s->tileModel();
        // The row is searched by id because the demo user may have other reels, and the position
        // of the new one is not assumed.
        int row = -1;
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->rowAt(i).id == id)
                row = i;
        QVERIFY(row >= 0);
        // The store keeps a plain path, while the tile needs a file URL that an image item can
        // load.
        QCOMPARE(model->rowAt(row).localCover, QUrl::fromLocalFile(cover).toString());
        QCOMPARE(s->reels().at(row).value(QStringLiteral("caption")).toString(), QStringLiteral("کپشن محلی"));
        QTRY_VERIFY(named(*second, QStringLiteral("manageReelLocalCover"))->isVisible());

        // Runs the event loop until the sign-out has finished, so the cache can be checked right
        // after it.
        QCoro::waitFor(app->auth()->logout());
        QVERIFY(!cache()->contains(key));
    }

    // A delete shows its toast and the reel goes with the reload; a refused one shows the
    // server's reason and changes nothing.
    void manageDeletes()
    {
        const qint64 keep = ownReel(QStringLiteral("می‌ماند"));
        const qint64 gone = ownReel(QStringLiteral("می‌رود"));
        // Gives the reel a local edit, so that the end of the test can show that a delete also
        // drops what was stored locally for it.
        edits()->applyEdit(QString::number(gone), QStringLiteral("ویرایش"), std::nullopt, 0, QString());
        auto screen = openManage();
        auto *s = stateOf<ManageReelsScreenState>(*screen);
        // Positions are looked up by id at each use, because a reload after a delete can move the
        // rows. The result is -1 when the reel is gone.
        const auto indexOf = [s](qint64 id) {
            for (int i = 0; i < s->reels().size(); ++i)
                if (s->reels().at(i).value(QStringLiteral("id")).toInteger() == id)
                    return i;
            return -1;
        };

        server().setFault(QStringLiteral("delete_reel"), refusal(QStringLiteral("حذف این ریل ممکن نیست")));
        const int before = s->count();
        // One spy serves both deletes: the refused one is its first signal and the accepted one
        // its second. The signal's argument tells whether the reel was deleted.
        QSignalSpy finished(s, &ManageReelsScreenState::deleteFinished);
        s->askDelete(indexOf(keep));
        QVERIFY(s->deleteDialogOpen());
        s->answerDelete(true);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(toast()->type(), AppToast::ToastType::Error);
        QCOMPARE(toast()->message(), QStringLiteral("حذف این ریل ممکن نیست"));
        QCOMPARE(s->count(), before);
        // Without this the second delete would be refused as well.
        server().clearFaults();

        // Saying no closes the dialog and sends nothing, so the request count stays at the 1 left
        // by the refused delete.
        s->askDelete(indexOf(gone));
        s->answerDelete(false);
        QVERIFY(!s->deleteDialogOpen());
        QCOMPARE(requests("delete_reel"), 1);

        // Taken just before the accepted delete, so that exactly one announcement can be
        // attributed to it.
        const int counter = reelsEvents()->counter();
        s->askDelete(indexOf(gone));
        s->answerDelete(true);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(toast()->message(), QStringLiteral("ريل حذف شد"));
        QCOMPARE(reelsEvents()->counter(), counter + 1);
        QVERIFY(!edits()->editFor(QString::number(gone)));
        // Checked with retries, because the row leaves with the reload and not with the
        // deleteFinished signal.
        QTRY_COMPARE(indexOf(gone), -1);
    }

    // Nobody signed in: the sentence in place of the grid, no totals, no request.
    void manageWithoutUser()
    {
        // The app itself stays signed in; only the context answers that there is no user. The
        // screen is declared after the inner scope and so is destroyed before it.
        ScreenContext ctx = scope->context();
        ctx.currentUserId = [] { return std::optional<qint64>(); };
        ScreenContextScope signedOut(ctx);
        auto screen = open(QStringLiteral("ManageReelsScreen"));
        auto *s = stateOf<ManageReelsScreenState>(*screen);
        QTRY_COMPARE(s->error(), QStringLiteral("وارد نشده‌اید"));
        QVERIFY(!s->showTotals());
        QCOMPARE(requests("get_user_reels"), 0);
        QTRY_VERIFY(named(*screen, QStringLiteral("manageReelsErrorText"))->isVisible());
    }

    // ---- the edit screen ----

    void editLoads_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("by id") << "direct";
        QTest::newRow("own list, numeric id") << "number";
        QTest::newRow("own list, text id") << "text";
    }
    // A reel that get_reel_by_id does not return is found in the user's own list.
    void editLoads()
    {
        QFETCH(QString, how);
        const qint64 id = ownReel(QStringLiteral("کپشن اصلی"), true, 1);
        // Both own-list rows need the lookup by id to fail, which sends the screen to its second
        // source.
        if (how != QLatin1String("direct"))
            server().setFault(QStringLiteral("get_reel_by_id"), refusal(QStringLiteral("ريل یافت نشد")));
        // Here the id and movie_id are texts. The entry "0" comes first, so the search has to pass
        // over a reel that is not the wanted one.
        if (how == QLatin1String("text")) {
            QJsonArray list = jsonList(R"([{"id": "0"}])");
            list.append(QJsonObject{{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("caption"), QStringLiteral("کپشن اصلی")},
                                    {QStringLiteral("movie_id"), QStringLiteral("1")}, {QStringLiteral("movie_title"), QStringLiteral("فیلم یک")}});
            server().setFault(QStringLiteral("get_user_reels"), replaced(list));
        }
        auto screen = openEdit(QVariantMap{{QStringLiteral("id"), QString::number(id)}});
        auto *s = stateOf<EditReelScreenState>(*screen);
        QCOMPARE(s->error(), QString());
        QCOMPARE(s->caption(), QStringLiteral("کپشن اصلی"));
        // Holds for the text row too, where movie_id is "1" and must be read as the number 1.
        QCOMPARE(s->picker()->selectedId(), std::optional<qint64>(1));
        QVERIFY(s->canSave());
        // The own list is the fallback only, so it is not requested when the direct lookup
        // succeeds.
        QCOMPARE(requests("get_user_reels"), how == QLatin1String("direct") ? 0 : 1);
    }

    // No id: not found at once, without a request; the error state's "ذخیره" is disabled.
    void editWithoutId()
    {
        auto screen = openEdit(QVariant());
        auto *s = stateOf<EditReelScreenState>(*screen);
        QCOMPARE(s->error(), QStringLiteral("ریل موردنظر یافت نشد"));
        // Both lookups are added up, since neither the direct one nor the fallback may run without
        // an id.
        QCOMPARE(requests("get_reel_by_id") + requests("get_user_reels"), 0);
        QVERIFY(!s->canSave());
        QTRY_VERIFY(named(*screen, QStringLiteral("editReelErrorText"))->isVisible());
        QVERIFY(!named(*screen, QStringLiteral("editReelSave"))->isEnabled());
        // The close button is drawn in the bar, not only made.
        QQuickItem *close = named(*screen, QStringLiteral("editReelClose"));
        QVERIFY(close && close->isVisible() && close->width() > 0);
        // Calls the save directly, past the disabled button: the state must refuse it by itself
        // and return false.
        QVERIFY(!QCoro::waitFor(s->saveEdit()));
        QCOMPARE(requests("update_reel"), 0);
    }

    // The edit screen's cover box carries its "تغییر کاور" chip whether or not the reel has a
    // picture, as it replaces a cover the reel has; the wizard's box shows it only once a cover
    // was picked.
    void coverChip()
    {
        const qint64 id = ownReel(QStringLiteral("بی‌کاور"), true, 1);
        auto screen = openEdit(QVariantMap{{QStringLiteral("id"), id}});
        auto *s = stateOf<EditReelScreenState>(*screen);
        QCOMPARE(s->error(), QString());
        QQuickItem *box = named(*screen, QStringLiteral("editReelCover"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        QVERIFY(!box->property("showsPicture").toBool());
        // Searched inside the edit screen's own box, as the wizard's cover box uses the same name
        // for its chip.
        QQuickItem *chip = itemsNamed(box, QStringLiteral("reelCoverChip")).value(0);
        QVERIFY(chip);
        QVERIFY(chip->isVisible());
        dialog.answers = {writeCover()};
        // As in wizardReady(), the signal may already have come when the count is read, so wait()
        // runs only when it has not.
        QSignalSpy picked(s, &EditReelScreenState::coverPickEnded);
        s->pickCover(nullptr);
        QVERIFY(picked.count() || picked.wait(5000));
        QTRY_VERIFY(box->property("showsPicture").toBool());
        QVERIFY(chip->isVisible());

        auto wizard = open(QStringLiteral("CreateReelScreen"));
        auto *w = stateOf<CreateReelScreenState>(*wizard);
        dialog.answers = {writeFile(QStringLiteral("clip.mp4"), 300 * 1024)};
        w->pickVideo(nullptr);
        QTRY_VERIFY(w->hasPreview());
        w->nextFromVideo();
        QQuickItem *wizardChip = named(*wizard, QStringLiteral("reelCoverChip"));
        QVERIFY(wizardChip);
        // isVisible() is false for an item inside a hidden parent. The parent must therefore be
        // visible first, or the next check would pass just because the step is not shown yet.
        QTRY_VERIFY(wizardChip->parentItem()->isVisible());
        QVERIFY(!wizardChip->isVisible());
    }

    // The save is local first: stored and announced at once, the title removed sends 0, no new
    // cover keeps the earlier local one and sends no picture; reopening shows the edit while the
    // server has not taken it.
    void editSavesLocalFirst()
    {
        const qint64 id = ownReel(QStringLiteral("قبلی"), true, 1);
        const QString earlierCover = writeCover();
        // Stands for an edit saved earlier, with a cover picked then. The new save picks none, so
        // this path must survive it.
        edits()->applyEdit(QString::number(id), QStringLiteral("قبلی"), earlierCover, 1, QStringLiteral("فیلم"));
        // The update gets stuck at the server, so the values seen after reopening come from the
        // local store.
        devserver::Fault stall;
        stall.stall = true;
        server().setFault(QStringLiteral("update_reel"), stall);
        const int counter = reelsEvents()->counter();
        {
            auto screen = openEdit(id);
            auto *s = stateOf<EditReelScreenState>(*screen);
            QVERIFY(s->coverIsLocal());
            s->setCaption(QStringLiteral("  تازه  "));
            s->picker()->clearSelection();
            // The save returns true although the update has no answer yet, so the result speaks of
            // the local edit and not of the server.
            QVERIFY(QCoro::waitFor(s->saveEdit()));
            QCOMPARE(toast()->message(), QStringLiteral("ویرایش ذخیره شد"));
        }
        QCOMPARE(reelsEvents()->counter(), counter + 1);
        const QJsonObject stored = *edits()->editFor(QString::number(id));
        QCOMPARE(stored.value(QStringLiteral("caption")).toString(), QStringLiteral("تازه"));
        QCOMPARE(stored.value(QStringLiteral("movie_id")).toInteger(), 0);
        QCOMPARE(stored.value(QStringLiteral("cover_path")).toString(), earlierCover);
        // Retried, because the update goes out in the background and may reach the server after
        // the screen has already been closed.
        QTRY_COMPARE(requests("update_reel"), 1);
        const devserver::LoggedRequest sent = server().requestsFor(QStringLiteral("update_reel")).first();
        // The "0" is sent explicitly: a missing field could not tell the server that the film was
        // removed.
        QCOMPARE(sent.formValue(QStringLiteral("movie_id")), QStringLiteral("0"));
        QCOMPARE(sent.formValue(QStringLiteral("caption")), QStringLiteral("تازه"));
        QVERIFY(sent.fileParts.isEmpty());

        auto again = openEdit(id);
        auto *s = stateOf<EditReelScreenState>(*again);
        QCOMPARE(s->caption(), QStringLiteral("تازه"));
        QVERIFY(!s->picker()->hasSelection());
        QCOMPARE(s->coverSource(), QUrl::fromLocalFile(earlierCover).toString());
    }

    // A refused update is told by a toast, and the local edit stays; a new cover goes as a
    // picture part.
    void editRefusedUpdateKeepsTheEdit()
    {
        const qint64 id = ownReel(QStringLiteral("قبلی"));
        server().setFault(QStringLiteral("update_reel"), refusal(QStringLiteral("این ریل متعلق به شما نیست")));
        auto screen = openEdit(id);
        auto *s = stateOf<EditReelScreenState>(*screen);
        const QString cover = writeCover();
        dialog.answers = {cover};
        QSignalSpy picked(s, &EditReelScreenState::coverPickEnded);
        s->pickCover(nullptr);
        // The comparison is retried on the count, so it holds whether the signal came during the
        // pick or after it.
        QTRY_COMPARE(picked.count(), 1);
        QCOMPARE(dialog.titles, QStringList{QStringLiteral("انتخاب کاور ریل")});
        s->setCaption(QStringLiteral("نو"));
        QVERIFY(QCoro::waitFor(s->saveEdit()));
        // The save first reports its local success. The type turns to Error only when the refusal
        // arrives, hence the retry.
        QTRY_COMPARE(toast()->type(), AppToast::ToastType::Error);
        QCOMPARE(toast()->message(), QStringLiteral("این ریل متعلق به شما نیست"));
        // A picked cover travels as a part named "thumbnail"; without one, as in
        // editSavesLocalFirst(), there is no file part.
        QCOMPARE(server().requestsFor(QStringLiteral("update_reel")).first().fileParts, QStringList{QStringLiteral("thumbnail")});
        const QJsonObject stored = *edits()->editFor(QString::number(id));
        QCOMPARE(stored.value(QStringLiteral("caption")).toString(), QStringLiteral("نو"));
        QCOMPARE(stored.value(QStringLiteral("cover_path")).toString(), cover);
    }

    // Nobody signed in: "ذخیره" does nothing.
    void editSignedOutSavesNothing()
    {
        const qint64 id = ownReel(QStringLiteral("قبلی"));
        ScreenContext ctx = scope->context();
        ctx.currentUserId = [] { return std::optional<qint64>(); };
        ScreenContextScope signedOut(ctx);
        auto screen = openEdit(id);
        auto *s = stateOf<EditReelScreenState>(*screen);
        // Nothing may be kept locally either: an edit stored without a user would show a change
        // that is never sent.
        QVERIFY(!QCoro::waitFor(s->saveEdit()));
        QVERIFY(!edits()->editFor(QString::number(id)));
        QCOMPARE(requests("update_reel"), 0);
    }

    // ---- the wizard ----

    void wizardPosts_data()
    {
        QTest::addColumn<bool>("withCover");
        QTest::newRow("with a cover") << true;
        QTest::newRow("without a cover") << false;
    }
    // The multipart fields in order with the files' names; progress up to 100 with the overlay's
    // text changing at 1 %; the toast, ReelsEvents and the wizard closing.
    void wizardPosts()
    {
        QFETCH(bool, withCover);
        // The screen under test has a window of its own. This route stands for it in the
        // navigation, so that the wizard's closing can be seen as the route going away.
        nav()->push(QStringLiteral("/create-reel"));
        auto screen = wizardReady(withCover);
        auto *w = stateOf<CreateReelScreenState>(*screen);
        QCOMPARE(w->step(), 3);
        // Two forms of the same length: Latin digits for the server and Persian digits for the
        // screen. Both come from the fake engine's 65000 ms.
        QCOMPARE(w->durationText(), QStringLiteral("1:05"));
        QCOMPARE(w->durationLabel(), QStringLiteral("۱:۰۵"));
        QStringList texts;
        QList<int> progress;
        // Records each progress value, but a text only when it differs from the last one, so the
        // list shows the order in which the overlay's sentences appeared.
        connect(w, &CreateReelScreenState::progressChanged, this, [&] {
            progress.append(w->uploadProgress());
            if (texts.isEmpty() || texts.constLast() != w->overlayText())
                texts.append(w->overlayText());
        });
        const int counter = reelsEvents()->counter();
        const int before = server().seed().publishedReelCount();
        QSignalSpy done(w, &CreateReelScreenState::uploadFinished);
        w->submit();
        // The flag must be set by the time submit() returns, before anything has been sent.
        QVERIFY(w->uploading());
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), 100);
        // Progress may repeat a value but must not go back.
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(texts.constLast(), QStringLiteral("در حال آپلود..."));
        QCOMPARE(texts.constFirst(), QStringLiteral("در حال آماده‌سازی..."));
        QCOMPARE(toast()->message(), QStringLiteral("ريل با موفقیت منتشر شد"));
        QCOMPARE(reelsEvents()->counter(), counter + 1);
        QCOMPARE(server().seed().publishedReelCount(), before + 1);
        QCOMPARE(nav()->pushedRoute(), std::nullopt);

        const devserver::LoggedRequest sent = server().requestsFor(QStringLiteral("create_reel")).first();
        // The names are compared as a list, so a field that is missing, added or moved fails the
        // test.
        QCOMPARE(sent.formNames(), (QStringList{QStringLiteral("user_id"), QStringLiteral("caption"), QStringLiteral("duration"),
                                                QStringLiteral("movie_id"), QStringLiteral("is_published")}));
        QCOMPARE(sent.formValue(QStringLiteral("user_id")), QString::number(me()));
        QCOMPARE(sent.formValue(QStringLiteral("caption")), QStringLiteral("کپشن تازه"));
        QCOMPARE(sent.formValue(QStringLiteral("duration")), QStringLiteral("1:05"));
        // The state lives as long as the test's screen, so the choice can still be read after the
        // wizard's route has closed.
        QCOMPARE(sent.formValue(QStringLiteral("movie_id")), QString::number(*w->picker()->selectedId()));
        QCOMPARE(sent.formValue(QStringLiteral("is_published")), QStringLiteral("1"));
        const QStringList parts = withCover ? QStringList{QStringLiteral("video"), QStringLiteral("thumbnail")}
                                            : QStringList{QStringLiteral("video")};
        QCOMPARE(sent.fileParts, parts);
        // The names in the body are fixed and do not follow the picked files, which are called
        // clip.mp4 and cover.png here.
        QVERIFY(sent.body.contains("filename=\"video.mp4\""));
        QCOMPARE(sent.body.contains("filename=\"thumbnail.jpg\""), withCover);
    }

    void wizardUploadOutcomes_data()
    {
        // The kind of answer travels as an int and is cast back in the test. "posted" is the
        // expected outcome and "told" the toast's exact text.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("told");
        const QString invalid = QStringLiteral("پاسخ سرور نامعتبر است");
        QTest::newRow("a page that is not JSON") << int(devserver::Fault::Answer::PlainText) << false << invalid;
        QTest::newRow("an error page") << int(devserver::Fault::Answer::HtmlError) << false << QStringLiteral("خطای سرور (500)");
        QTest::newRow("an empty answer") << int(devserver::Fault::Answer::EmptyBody) << false << invalid;
        QTest::newRow("an error envelope") << int(devserver::Fault::Answer::ErrorEnvelope) << false << QStringLiteral("فایل ویدیو خراب است");
        // A success envelope counts as posted even when its data is an empty object, so the wizard
        // must not depend on getting an id back.
        QTest::newRow("a success without an id") << int(devserver::Fault::Answer::ReplaceData) << true
                                                 << QStringLiteral("ريل با موفقیت منتشر شد");
    }
    // Only an envelope tells the outcome: a failure keeps every choice on step 3.
    void wizardUploadOutcomes()
    {
        QFETCH(int, answer);
        QFETCH(bool, posted);
        QFETCH(QString, told);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer(answer);
        // Both fields are filled for every row. The expected texts show that the message reaches
        // the user only in the envelope row, while the other failures get a sentence of the app's
        // own.
        f.dataReplacement = QJsonObject();
        f.message = QStringLiteral("فایل ویدیو خراب است");
        server().setFault(QStringLiteral("create_reel"), f);
        auto screen = wizardReady(true);
        auto *w = stateOf<CreateReelScreenState>(*screen);
        const int counter = reelsEvents()->counter();
        QSignalSpy done(w, &CreateReelScreenState::uploadFinished);
        w->submit();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), posted);
        QVERIFY(!w->uploading());
        // A failed upload must not be announced, or other screens would reload for a reel that
        // does not exist.
        QCOMPARE(reelsEvents()->counter(), counter + (posted ? 1 : 0));
        QCOMPARE(toast()->type(), posted ? AppToast::ToastType::Success : AppToast::ToastType::Error);
        QCOMPARE(toast()->message(), told);
        if (!posted) {
            QCOMPARE(w->step(), 3);
            QVERIFY(w->hasVideo() && w->hasPreview() && w->hasCover());
            QVERIFY(w->picker()->hasSelection());
            // The spaces are still there: trimming applies to what is sent, and the field keeps
            // what the user typed.
            QCOMPARE(w->caption(), QStringLiteral("  کپشن تازه  "));
        }
    }

    // Leaving during the upload: the reel is still announced, and nothing is shown.
    void wizardLeftDuringUpload()
    {
        // The delay is what makes room for closing the screen between the request's arrival and
        // its answer.
        server().setFault(QStringLiteral("create_reel"), delayed(1500));
        auto screen = wizardReady(false);
        const int counter = reelsEvents()->counter();
        // A marker: if the upload showed any toast after the screen was left, this message would
        // be replaced.
        toast()->info(QStringLiteral("پیش از آپلود"));
        stateOf<CreateReelScreenState>(*screen)->submit();
        // The request must have reached the server before the screen goes, so that the upload is
        // truly under way.
        QTRY_COMPARE(requests("create_reel"), 1);
        screen.reset();
        // The default wait of 5 s is raised, as the answer itself is held back by 1.5 s.
        QTRY_COMPARE_WITH_TIMEOUT(reelsEvents()->counter(), counter + 1, 10000);
        QCOMPARE(toast()->message(), QStringLiteral("پیش از آپلود"));
    }

    // No user id and nobody signed in: "انتشار ریل" does nothing and shows nothing.
    void wizardWithoutUser()
    {
        ScreenContext ctx = scope->context();
        ctx.currentUserId = [] { return std::optional<qint64>(); };
        ScreenContextScope signedOut(ctx);
        // All steps up to the caption work without a user; only the upload needs one.
        auto screen = wizardReady(false);
        auto *w = stateOf<CreateReelScreenState>(*screen);
        toast()->info(QStringLiteral("پیش از ارسال"));
        QVERIFY(!QCoro::waitFor(w->upload()));
        QVERIFY(!w->uploading());
        QCOMPARE(requests("create_reel"), 0);
        QCOMPARE(toast()->message(), QStringLiteral("پیش از ارسال"));
    }

    // With the real engine: the chosen clip opens, shows its length, and the skeleton goes.
    void wizardRealPreview()
    {
        // The app loads the media module after its first frame, on its own time: run alone, this
        // function came first and met a module not loaded yet (an engine that never opens).
        const QString media = loadMediaModule();
        // The returned text is the reason for a failure and is empty when the module was loaded.
        QVERIFY2(media.isEmpty(), qPrintable(media));
        ScreenContext ctx = scope->context();
        // With no factory in the context, the wizard makes its own engine instead of a fake one.
        ctx.createEngine = {};
        ScreenContextScope real(ctx);
        // A clip that the server's media folder holds, because the filler from writeFile() could
        // not be decoded.
        const QString clip = server().mediaDir() + QStringLiteral("/reel-1.mp4");
        QVERIFY2(QFile::exists(clip), qPrintable(clip));
        auto screen = open(QStringLiteral("CreateReelScreen"));
        auto *w = stateOf<CreateReelScreenState>(*screen);
        dialog.answers = {clip};
        w->pickVideo(nullptr);
        // A real open takes its own time, so the limit is long. Waiting for pickingVideo() to end
        // ensures that the length has been settled before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(w->hasVideo() && !w->pickingVideo(), 30000);
        QVERIFY(w->hasPreview());
        QVERIFY(w->durationText() != QStringLiteral("0:00"));
        QTRY_VERIFY(named(*screen, QStringLiteral("createReelVideo"))->isVisible());
        QVERIFY(!named(*screen, QStringLiteral("createReelVideoSkeleton"))->isVisible());
    }

    // The video step: a cancel changes nothing; a second pick releases the first preview and
    // shows the skeleton until the new one is ready; a length that never comes is 0:00.
    void wizardVideoStep()
    {
        auto screen = open(QStringLiteral("CreateReelScreen"));
        auto *w = stateOf<CreateReelScreenState>(*screen);
        // No answer is queued, so the dialog counts as cancelled. The recorded title shows that it
        // was opened all the same.
        w->pickVideo(nullptr); // cancelled
        QTRY_COMPARE(dialog.titles.size(), 1);
        QCOMPARE(dialog.titles.first(), QStringLiteral("انتخاب ویدیوی ریلز"));
        QVERIFY(dialog.filters.first().contains(QStringLiteral("*.webm")));
        // A cancel must not even create an engine.
        QVERIFY(!w->hasVideo() && !w->pickingVideo() && engines.isEmpty());

        dialog.answers = {writeFile(QStringLiteral("a.mp4"), 1024)};
        w->pickVideo(nullptr);
        QTRY_VERIFY(w->hasPreview());
        QPointer<FakeMediaEngine> first = engines.first();
        QVERIFY(first->rawProperties().value(QStringLiteral("loop-file")) == QStringLiteral("yes"));
        // The decoder is the engine's own choice, the same for every player.
        QVERIFY(!first->rawProperties().contains(QStringLiteral("hwdec")));
        QCOMPARE(w->durationText(), QStringLiteral("1:05"));
        w->togglePlayPause();
        QTRY_VERIFY(w->playing());

        // Both values are set before the second pick, as the engine reads them when it is created.
        // The first engine is not affected.
        holdOpens = true;
        engineDuration = 0;
        dialog.answers = {writeFile(QStringLiteral("b.mp4"), 1024)};
        QSignalSpy ended(w, &CreateReelScreenState::videoPickEnded);
        w->pickVideo(nullptr);
        QTRY_VERIFY(w->pickingVideo());
        QVERIFY(!w->hasPreview());
        // Retried, since the old engine may be deleted later from the event loop. The guarded
        // pointer turns null at that moment.
        QTRY_VERIFY(!first); // released
        QTRY_VERIFY(named(*screen, QStringLiteral("createReelVideoSkeleton"))->isVisible());
        // The opening engine already has its view (a video engine loads only with a surface).
        QQuickItem *view = named(*screen, QStringLiteral("createReelVideo"));
        QVERIFY(view->isVisible());
        // The view must already hold the newest engine while its open is still pending.
        QCOMPARE(view->property("engine").value<QObject *>(), static_cast<QObject *>(engines.constLast().data()));
        engines.constLast()->releaseOpens();
        // The engine reports a length of 0, so the wizard sits out its own limit before it gives
        // up. 8 s is twice that.
        QVERIFY(ended.wait(8000)); // the length is waited for at most 4 s
        QVERIFY(w->hasPreview());
        QCOMPARE(w->durationText(), QStringLiteral("0:00"));
        QCOMPARE(w->videoFile(), files->filePath(QStringLiteral("b.mp4")));
        QVERIFY(!w->playing());

        w->nextFromVideo();
        QCOMPARE(w->step(), 1);
        // Leaving the video step must silence the preview, which keeps existing for a return to
        // step 0.
        QTRY_COMPARE(engines.constLast()->calls().constLast(), QStringLiteral("pause"));
        QPointer<FakeMediaEngine> last = engines.constLast().data();
        screen.reset();
        QTRY_VERIFY(!last); // the wizard's last preview goes with it
    }

    // Back actions step back and, on step 0, empty the search first; the chosen card toggles
    // and the step-2 button follows.
    void wizardBackAndChoice()
    {
        // softBack() acts only while the wizard is the top route, so the route has to be in place
        // before the back steps are tried.
        nav()->push(QStringLiteral("/create-reel"));
        auto screen = wizardReady(false);
        auto *w = stateOf<CreateReelScreenState>(*screen);
        ReelTitlePicker *p = w->picker();
        QCOMPARE(w->step(), 3);
        w->changeTitle();
        QCOMPARE(w->step(), 2);
        QTRY_VERIFY(named(*screen, QStringLiteral("createReelTitleNext"))->isEnabled());
        // Row 0 is the film wizardReady() chose, so this second tap takes the choice away.
        p->tapTitle(0);
        QVERIFY(!p->hasSelection());
        QTRY_VERIFY(!named(*screen, QStringLiteral("createReelTitleNext"))->isEnabled());
        // Without a chosen title the step does not change, even when the state is called directly
        // and not through the disabled button.
        w->confirmTitle();
        QCOMPARE(w->step(), 2);
        p->tapTitle(1);
        QVERIFY(p->hasSelection());
        // A click on the bar's button confirms only: the card scrolled beneath it stays as it was.
        const qint64 chosen = p->selectedId().value_or(-1);
        QQuickItem *next = named(*screen, QStringLiteral("createReelTitleNext"));
        QTRY_VERIFY(next->isEnabled());
        QVERIFY(clickWhenStill(screen->view(), next));
        QTRY_COMPARE(w->step(), 3);
        QCOMPARE(p->selectedId().value_or(-1), chosen);
        w->changeTitle();
        QCOMPARE(w->step(), 2);

        // The text is set on step 2 and must survive two steps back: softBack() clears it only on
        // step 0, where it has the first claim on the action.
        p->setQueryText(QStringLiteral("zzzz"));
        QVERIFY(w->softBack());
        QCOMPARE(w->step(), 1);
        QVERIFY(w->softBack());
        QCOMPARE(w->step(), 0);
        QSignalSpy focus(w, &CreateReelScreenState::searchFocusCleared);
        QVERIFY(w->softBack()); // the search text goes first
        QCOMPARE(p->query(), QString());
        QCOMPARE(focus.count(), 1);
        // False means the wizard has nothing left to undo and the caller should handle the back
        // action.
        QVERIFY(!w->softBack()); // then the shell pops the route
        QVERIFY(w->hasVideo() && p->hasSelection()); // going back keeps every choice

        nav()->pop();
        QVERIFY(!w->softBack()); // not the top route any more
    }

    // Pictures of the wizard's steps and of the upload overlay, for a look by eye.
    void wizardPictures()
    {
        QDir().mkpath(QStringLiteral(NIVRA_SHOTS_DIR));
        // Three frames let the new state be drawn, and the extra 300 ms let short transitions end,
        // so the picture does not catch a step halfway.
        const auto shoot = [](const QmlScreen &screen, const char *name) {
            QVERIFY(waitFrames(screen.view(), 3));
            QTest::qWait(300);
            QVERIFY(screen.grab().save(QStringLiteral(NIVRA_SHOTS_DIR "/%1.png").arg(QLatin1String(name))));
        };
        {
            auto empty = open(QStringLiteral("CreateReelScreen"));
            shoot(*empty, "wizard-0-pick");
        }
        // wizardReady() ends on step 3, so the pictures are taken going backwards from there.
        auto screen = wizardReady(true);
        auto *w = stateOf<CreateReelScreenState>(*screen);
        shoot(*screen, "wizard-3-details");
        w->changeTitle();
        shoot(*screen, "wizard-2-title");
        w->appBarBack();
        shoot(*screen, "wizard-1-cover");
        w->appBarBack();
        QCOMPARE(w->step(), 0);
        shoot(*screen, "wizard-0-preview");
        // Forward again to step 3. The video, cover and title are still chosen, so no new pick is
        // needed.
        w->nextFromVideo();
        w->nextFromCover();
        w->confirmTitle();
        // With an answer that does not come, the overlay stays up for as long as the picture
        // takes.
        devserver::Fault stall;
        stall.stall = true;
        server().setFault(QStringLiteral("create_reel"), stall);
        w->submit();
        QTRY_VERIFY(w->uploading());
        shoot(*screen, "wizard-upload");
    }

    // The title list: 20 a page with "نمایش بیشتر" until all show; a tab switch searches again
    // after 400 ms; only the newest search applies; an empty catalogue is tried again at each
    // clearing of the search.
    void titlePicker()
    {
        // The search delay runs on this clock, so the test decides to the millisecond when 400 ms
        // have passed, without real waiting.
        FakeClock clock;
        ReelTitlePicker p(ReelTitlePicker::Mode::Browse);
        p.setSources(app->services()->api(), app->services()->searchEngine(), &clock, [] { return QList<Movie>(); });
        QSignalSpy loaded(&p, &ReelTitlePicker::catalogueLoaded);
        // The app's own search index reads the same pages after sign-in: count only the picker's.
        MovieSearchEngine *engine = app->services()->searchEngine();
        QTRY_VERIFY_WITH_TIMEOUT(engine->state() == MovieSearchEngine::CatalogState::Ready, 20000);
        server().clearRequestLog();
        QCoro::waitFor(p.loadCatalogue());
        // The sample catalogue takes two page requests. The same number returns below as the cost
        // of one load attempt.
        QCOMPARE(requests("get_movies_paginated"), 2);
        // Tab 0 holds the films and tab 1 the series. The expected count is taken from the loaded
        // catalogue, so it follows the sample data.
        const int films = int(OwnReelRules::ofTab(p.catalogue(), 0).size());
        QVERIFY2(films > 20, "the sample catalogue has more than a page of films");
        QCOMPARE(p.count(), 20);
        QVERIFY(p.canLoadMore());
        while (p.canLoadMore())
            p.loadMore();
        QCOMPARE(p.count(), films);
        p.setTab(1);
        // A tab change starts again at the first page: at most 20 rows, or fewer when the tab has
        // fewer titles.
        QCOMPARE(p.count(), std::min<int>(20, int(OwnReelRules::ofTab(p.catalogue(), 1).size())));
        QCOMPARE(p.emptyText(), QStringLiteral("سریالی موجود نیست"));

        p.setQueryText(QStringLiteral("a"));
        // The flag is already set during the delay, before any request is made.
        QVERIFY(p.searching());
        QSignalSpy searched(&p, &ReelTitlePicker::searchFinished);
        // One millisecond short of the delay, so nothing may have been searched yet.
        clock.advance(399);
        QCOMPARE(searched.count(), 0);
        p.setTab(0); // searches again for the new tab
        QVERIFY(p.searching());
        // The delay counts from the tab switch, not from the typing: the clock stands at 399 + 400
        // = 799 ms when the search for the new tab is due. Only the clock is faked, so the answer
        // still needs a real wait.
        clock.advance(400);
        QVERIFY(searched.wait(10000));
        for (const Movie &m : p.searchResults())
            QVERIFY(!m.isSeries);

        ReelTitlePicker empty(ReelTitlePicker::Mode::Browse);
        empty.setSources(app->services()->api(), app->services()->searchEngine(), &clock, [] { return QList<Movie>(); });
        // Both requests of the load are refused, which leaves the catalogue empty without failing
        // the load call itself.
        server().setFault(QStringLiteral("get_movies_paginated"), refusal());
        server().clearRequestLog();
        QCoro::waitFor(empty.loadCatalogue());
        QCOMPARE(empty.count(), 0);
        QCOMPARE(requests("get_movies_paginated"), 2);
        empty.setQueryText(QStringLiteral("x"));
        // The clock is not advanced, so the typed "x" is never searched. Clearing it starts a
        // second load attempt because the catalogue is empty, and the count goes from 2 to 4.
        empty.clearQuery();
        QTRY_COMPARE(requests("get_movies_paginated"), 4);
    }
};

// Supplies main() with an application object and runs the slots above. The .moc include after it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOwnReels)
#include "test_own_reels.moc"
