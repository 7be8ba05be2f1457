// Creating and editing playlists in the running app against the dev server, signed in as the
// demo user (id 1), whose playlists include 2 ("شب‌های زمستان") and 12. The screens are pushed
// through the navigation model as the shell pushes them and found in the app's window.
#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "features/playlists/presentation/create_playlist_screen_state.h"
#include "features/playlists/presentation/edit_playlist_screen_state.h"
#include "features/playlists/presentation/playlist_title_search.h"
#include "platform/file_picker.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/change_channels.h"
#include "signed_in_app.h"
#include "foundation/persian_utils.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// The name that playlist 2 of the demo user already carries. creation() gives the new playlist
// this same name, so a lookup by name meets two playlists and has to tell the new one from the
// old.
const QString kOlderName = QStringLiteral("شب‌های زمستان");

// The system dialog's stand-in: answers with the file it holds (nothing: cancelled).
class FakePicker final : public FilePicker
{
public:
    // Stays set after a pick, so each later dialog gets the same answer until a test changes it;
    // init() puts the cover file back.
    std::optional<QString> answer;
    int opened = 0;
    QCoro::Task<std::optional<QString>> pickFile(QString, QStringList, QQuickItem *) override
    {
        // The coroutine has nothing to wait for, so it finishes without suspending. Its answer is
        // a copy, and the field can be changed between two dialogs.
        ++opened;
        co_return answer;
    }
};

// A fault that answers with an error envelope carrying this message, the text the tests then
// expect in a toast. With onlyWith filled, only requests holding those pairs are refused, such as
// the addition of a single movie_id; left empty, every request of the action is.
devserver::Fault refusal(QList<QPair<QString, QString>> onlyWith = {})
{
    devserver::Fault f;
    f.answer = devserver::Fault::Answer::ErrorEnvelope;
    f.message = QStringLiteral("درخواست رد شد");
    f.onlyWith = std::move(onlyWith);
    return f;
}

// A fault that changes nothing but the shape of the answer; the other settings keep their
// defaults.
devserver::Fault shaped(devserver::Fault::Answer answer)
{
    devserver::Fault f;
    f.answer = answer;
    return f;
}

// The ids in the order of the list. A playlist without a whole number as its id comes out as 0 and
// is not skipped, so the sizes always match.
QList<qint64> idsOf(const QList<QJsonObject> &playlists)
{
    QList<qint64> ids;
    for (const QJsonObject &p : playlists)
        ids.append(p.value(QStringLiteral("id")).toInteger());
    return ids;
}

} // namespace

// Each test function, and each row of its data, runs against an app and server of its own, built
// in init() and dropped in cleanup(). A test opens a screen through the app's navigation, takes
// the screen's state object and drives it by calls, clicks or keys. Faults set on the server steer
// the answers, and the server's request log, the toasts and the navigation stack are then checked.
// Faults on the requests a screen makes while opening have to be set before it is pushed.
class TestPlaylistEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    // The screen context keeps a bare pointer to this object, so it is declared ahead of
    // pickerScope and is destroyed after it.
    FakePicker picker;
    // The screens made while it lives ask `picker` for covers.
    std::unique_ptr<ScreenContextScope> pickerScope;
    TempDir tmp;
    // Path of the one picture made in initTestCase() and shared by all tests as the cover to pick.
    QString coverFile;

    // These shorthands go through app, so they can be used only between init() and cleanup().
    QQuickWindow *window() const { return app->window(); }
    NavigationProvider *nav() const { return app->nav(); }
    devserver::DevServer &server() const { return app->server(); }
    ApiService *api() const { return app->services()->api(); }
    // The text of the last toast raised since the test began. The toast itself leaves after its
    // 3-4 s on the wall clock, which a loaded machine can spend on a single request the test
    // makes after the screen's answer: read from the toast then, the text was often gone.
    QString toastText() const { return toastsShown.value(toastsShown.size() - 1); }
    // Filled by the connection made in init(), oldest first. While it is empty toastText() asks
    // for index -1, which QList::value() answers with an empty string, so a check made before any
    // toast simply does not match.
    QStringList toastsShown;
    // Context object of the toast connection: the connection to the shared AppToast lasts exactly
    // as long as this object does.
    std::unique_ptr<QObject> toastWatch;

    // The loop runs to the end, so of several visible items with this name the last one found is
    // returned. Null means that none is visible now, which is why callers poll it with QTRY_
    // macros or hand it to click(), which checks it.
    QQuickItem *shownItem(const QString &name) const
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *item : itemsNamed(window()->contentItem(), name)) {
            if (item->isVisible())
                found = item;
        }
        return found;
    }
    void click(QQuickItem *item)
    {
        // A failed check marks the test as failed but returns from click() alone; the test
        // function that called it carries on with its next line.
        QVERIFY(item);
        QVERIFY(clickWhenStill(window(), item));
    }
    void escape() { QTest::keyClick(window(), Qt::Key_Escape); }
    // The window as it is now, into build/shots/playlist-edit/.
    void shoot(const QString &name)
    {
        // The images have to be loaded first and then drawn: without the three extra frames the
        // grab could still hold the picture from before the last change.
        QTRY_VERIFY_WITH_TIMEOUT(imagesSettled(window()->contentItem()), 20000);
        QVERIFY(waitFrames(window(), 3));
        QVERIFY(window()->grabWindow().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), name)));
    }

    // Pushes the route, waits up to 10 s for the screen's item to become visible and returns the
    // state object from its pageState property. The result is null when the screen does not appear
    // or pageState is not a T, so every caller checks it.
    template<typename T>
    T *openScreen(const QString &route, const QVariant &argument, const char *screenName)
    {
        nav()->push(route, argument);
        QQuickItem *screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = shownItem(QString::fromLatin1(screenName))) != nullptr; }, 10000))
            return nullptr;
        return screen->property("pageState").value<T *>();
    }
    // With true as the argument the wizard opens on its details (step 1), with none on the user's
    // playlists (step 0). In both cases the load of the own playlists is waited out, whether it
    // succeeds or fails. A fault set afterwards on get_user_playlists is therefore not used up by
    // the opening.
    CreatePlaylistScreenState *openWizard(const QVariant &argument = {})
    {
        auto *st = openScreen<CreatePlaylistScreenState>(QStringLiteral("/create-playlist"), argument, "createPlaylistScreen");
        if (st && !QTest::qWaitFor([st] { return st->ownStatus() != CreatePlaylistScreenState::Status::Loading; }, 10000))
            return nullptr;
        return st;
    }
    // Returns once the load has ended either way: an editor that shows an error is returned too,
    // and the caller checks status() for itself.
    EditPlaylistScreenState *openEditor(const QVariant &argument)
    {
        auto *st = openScreen<EditPlaylistScreenState>(QStringLiteral("/edit-playlist"), argument, "editPlaylistScreen");
        if (st && !QTest::qWaitFor([st] { return st->status() != EditPlaylistScreenState::Status::Loading; }, 10000))
            return nullptr;
        return st;
    }
    // A word that the catalogue search finds in films and in series alike.
    QString mixedQuery()
    {
        // Takes the first word whose results hold at least one film and one series. The answer
        // depends on the server's catalogue, so the callers fail early on the empty string that
        // means no word did.
        for (const char *word : {"Dark", "Lost", "Silent", "Last", "Hidden", "Golden", "Wild", "Night"}) {
            const QList<Movie> found
                = QCoro::waitFor(SmartSearch::searchCatalog(app->services()->searchEngine(), QString::fromLatin1(word)));
            bool films = false;
            bool series = false;
            // The conditional picks which of the two flags to set, so one pass over the results
            // settles both.
            for (const Movie &m : found)
                (m.isSeries ? series : films) = true;
            if (films && series)
                return QString::fromLatin1(word);
        }
        return {};
    }
    // The wizard at its titles step with a name, a cover and `count` titles of the films page chosen.
    CreatePlaylistScreenState *wizardReady(const QString &name, int count)
    {
        CreatePlaylistScreenState *st = openWizard(true);
        if (!st)
            return nullptr;
        // The name and the cover have to be set before next(), which otherwise stays on the
        // details and raises a toast. The wait for the list that follows is needed because
        // toggle() works on row numbers, and there are no rows until the page has loaded.
        st->setName(name);
        st->setCover(coverFile);
        st->next();
        if (!QTest::qWaitFor([st] { return st->bodyMode() == CreatePlaylistScreenState::BodyMode::BodyList; }, 10000))
            return nullptr;
        // Chooses rows 0 to count - 1 from the top, so the order of choosing equals the order on
        // the page; with 0 nothing is chosen.
        for (int i = 0; i < count; ++i)
            st->toggle(i);
        return st;
    }
    // The ids in the order of choosing, which is the order the add_to_playlist requests are
    // compared with.
    QList<qint64> chosen(CreatePlaylistScreenState *st) { return st->selectedIds(); }
    // The editor's page scrolled to its end (the delete button).
    void scrollToEnd()
    {
        QQuickItem *flick = shownItem(QStringLiteral("editPlaylistPage"));
        QVERIFY(flick);
        // The page may still grow as its parts load: scroll again until the end stays put.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The furthest scroll position, kept at 0 for a page shorter than its view: 1500
                // of content in a view of 700 gives 800, while 500 of content gives 0.
                const qreal end = qMax<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
                // Read before contentY is moved, so a true here means that the position left by
                // the previous round is still the end. If the content grew from 1500 to 1600
                // meanwhile, 800 no longer equals 900 and another round follows. The 1 added to
                // both sides is there because qFuzzyCompare() does not work against zero, and both
                // values can be 0.
                const bool there = qFuzzyCompare(flick->property("contentY").toReal() + 1, end + 1);
                flick->setProperty("contentY", end);
                // The wait stands first so that the two frames are drawn even when the end has not
                // been reached yet; with the operands swapped the rounds would not give the page
                // time to lay itself out.
                return waitFrames(window(), 2) && there;
            },
            10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        coverFile = tmp.path() + QStringLiteral("/cover.png");
        // A real picture and not an empty file, because the cover boxes must load it: the tests
        // wait for their "ready" property to turn true.
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(QColor(0x7C, 0x3A, 0xED));
        QVERIFY(image.save(coverFile));
    }

    void init()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        window()->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        // A copy is changed and set back as a whole, so the other timings keep the values the app
        // started with.
        ApiService::Timing timing = api()->timing();
        timing.playlistHeadTimeoutMs = 1500;
        api()->setTiming(timing);
        // Drops what the start and the sign-in requested, so the counts in a test concern its own
        // requests.
        server().clearRequestLog();
        toastsShown.clear();
        toastWatch = std::make_unique<QObject>();
        // The signal can come several times for one toast, when it appears and again when it
        // leaves. The serial of the last one seen, kept inside the lambda, tells them apart:
        // serial 5 active is recorded, 5 again is not, then 6 is recorded even if its text is the
        // same.
        connect(AppToast::instance(), &AppToast::toastChanged, toastWatch.get(), [this, serial = -1]() mutable {
            AppToast *toast = AppToast::instance();
            if (toast->active() && toast->serial() != serial)
                toastsShown << toast->message();
            serial = toast->serial();
        });
        // wizardSteps() empties the answer to play a cancelled dialog, so it is set anew for each
        // test.
        picker.answer = coverFile;
        picker.opened = 0;
        pickerScope = std::make_unique<ScreenContextScope>([this](ScreenContext &context) { context.filePicker = &picker; });
    }
    void cleanup()
    {
        // Taken down in the reverse order of the making: first the hook that hands out picker,
        // then the app with its screens, and last the toast connection, which therefore still
        // exists while the app closes.
        pickerScope.reset();
        app.reset();
        toastWatch.reset();
    }

    // ---- the wizard ----

    // Opened with true: the details; back leads to the user's playlists, a second back leaves.
    // The checks of "مرحله بعد", the cover dialog, and every field kept while going back and forth.
    void wizardSteps()
    {
        CreatePlaylistScreenState *st = openWizard(true);
        QVERIFY(st);
        QCOMPARE(st->step(), 1);
        QCOMPARE(st->title(), QStringLiteral("ساخت پلی‌لیست"));
        QCOMPARE(st->ownStatus(), CreatePlaylistScreenState::Status::Ready);

        // Both the name and the cover are missing here and the name is told first. A name of
        // spaces alone counts as missing too, so the cover's sentence comes only after a proper
        // name is set.
        click(shownItem(QStringLiteral("createPlaylistNext")));
        QTRY_COMPARE(toastText(), QStringLiteral("نام پلی‌لیست الزامی است"));
        st->setName(QStringLiteral("  "));
        st->next();
        QCOMPARE(toastText(), QStringLiteral("نام پلی‌لیست الزامی است"));
        st->setName(QStringLiteral("فهرست تازه"));
        st->next();
        QTRY_COMPARE(toastText(), QStringLiteral("کاور پلی‌لیست الزامی است"));
        QCOMPARE(st->step(), 1);

        // A cancelled dialog changes nothing; a chosen file becomes the cover.
        picker.answer.reset();
        // A cancelled dialog leaves nothing on the screen to wait for. This signal is what shows
        // that it has ended, so that the empty cover path below is checked after the answer and
        // not before it.
        QSignalSpy dialogs(st, &CreatePlaylistScreenState::coverDialogEnded);
        click(shownItem(QStringLiteral("createPlaylistCover")));
        QTRY_COMPARE(dialogs.count(), 1);
        QVERIFY(st->coverPath().isEmpty());
        // The count of open file dialogs has to be back at zero after a cancelled one as well.
        QCOMPARE(FilePickGuard::count(), 0);
        picker.answer = coverFile;
        click(shownItem(QStringLiteral("createPlaylistCover")));
        QTRY_COMPARE(st->coverPath(), coverFile);
        QTRY_VERIFY(shownItem(QStringLiteral("createPlaylistCoverImage")));
        // The picked file is drawn inside the box's rounded corners.
        QTRY_VERIFY(shownItem(QStringLiteral("createPlaylistCoverImage"))->property("ready").toBool());
        QVERIFY(shownItem(QStringLiteral("createPlaylistCoverImage"))->property("radius").toReal() > 10);
        shoot(QStringLiteral("details.png"));

        st->setDescription(QStringLiteral("برای شب‌های جمعه"));
        click(shownItem(QStringLiteral("createPlaylistNext")));
        QTRY_COMPARE(st->step(), 2);
        QCOMPARE(st->title(), QStringLiteral("افزودن فیلم و سریال"));
        QTRY_COMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyList);
        st->toggle(1);
        // This text outlives both steps back: Escape on the titles step goes back and leaves it
        // alone. On step 0 it takes one Escape of its own, further down, before the next can leave
        // the screen.
        st->setSearchText(QStringLiteral("xyz"));

        // Escape steps back, the fields, the cover, the selection and the text survive.
        escape();
        QTRY_COMPARE(st->step(), 1);
        escape();
        QTRY_COMPARE(st->step(), 0);
        QCOMPARE(st->title(), QStringLiteral("پلی‌لیست‌های من"));
        shoot(QStringLiteral("my-playlists.png"));
        QCOMPARE(st->name(), QStringLiteral("فهرست تازه"));
        QCOMPARE(st->description(), QStringLiteral("برای شب‌های جمعه"));
        QCOMPARE(st->coverPath(), coverFile);
        QCOMPARE(st->selectedCount(), 1);
        QCOMPARE(st->searchText(), QStringLiteral("xyz"));

        // The soft back declines while another route lies on top.
        nav()->push(QStringLiteral("/single-playlist"), 12);
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/single-playlist"));
        // The wizard stays alive under the pushed page. If it accepted the back there, a press
        // meant for the page on top would change the wizard beneath it, so it has to answer false
        // until the page is popped.
        QVERIFY(!st->softBack());
        QVERIFY(nav()->pop());
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/create-playlist"));

        // On step 0 the first Escape clears the leftover text, the second leaves.
        escape();
        QTRY_COMPARE(st->searchText(), QString());
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/create-playlist"));
        escape();
        // An empty route text means that nothing is pushed any more and the wizard is gone.
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
    }

    // Step 0: the skeleton, the failure text, the empty state and the grid.
    void ownPlaylists_data()
    {
        // The number picks the fault in ownPlaylists() and is also the index into its list of item
        // names, so the rows and that list have to be changed together.
        QTest::addColumn<int>("kind");
        QTest::addColumn<CreatePlaylistScreenState::Status>("status");
        QTest::newRow("grid") << 0 << CreatePlaylistScreenState::Status::Ready;
        QTest::newRow("refused") << 1 << CreatePlaylistScreenState::Status::Error;
        QTest::newRow("none") << 2 << CreatePlaylistScreenState::Status::Empty;
        QTest::newRow("slow") << 3 << CreatePlaylistScreenState::Status::Loading;
    }
    void ownPlaylists()
    {
        QFETCH(int, kind);
        QFETCH(CreatePlaylistScreenState::Status, status);
        devserver::Fault fault;
        if (kind == 1)
            fault = refusal();
        // A successful answer with an empty list, which has to be told apart from the refusal:
        // Empty and not Error.
        if (kind == 2) {
            fault.answer = devserver::Fault::Answer::ReplaceData;
            fault.dataReplacement = QJsonArray();
        }
        // Long enough for the checks to run while the request is still open; the wait for the end
        // of the loading is skipped for this row.
        if (kind == 3)
            fault.delayMs = 5000;
        if (kind > 0)
            server().setFault(QStringLiteral("get_user_playlists"), fault);
        // openWizard() would wait until the loading is over, which the slow row must not do, so
        // the screen is opened directly.
        auto *st = openScreen<CreatePlaylistScreenState>(QStringLiteral("/create-playlist"), {}, "createPlaylistScreen");
        QVERIFY(st);
        QCOMPARE(st->step(), 0);
        if (kind != 3)
            QTRY_VERIFY(st->ownStatus() != CreatePlaylistScreenState::Status::Loading);
        QCOMPARE(st->ownStatus(), status);
        const char *shown[] = {"createPlaylistOwnGrid", "createPlaylistOwnError", "createPlaylistOwnEmpty", "createPlaylistOwnSkeleton"};
        QTRY_VERIFY(shownItem(QString::fromLatin1(shown[kind])));
        if (kind == 1)
            QCOMPARE(st->ownError(), QStringLiteral("درخواست رد شد"));
        if (kind == 0) {
            QVERIFY(st->ownPlaylists()->rowCount() >= 3);
            // The trailing button starts a new playlist.
            click(shownItem(QStringLiteral("createPlaylistAdd")));
            QTRY_COMPARE(st->step(), 1);
        }
    }

    // The titles step: the pages by kind (loaded once each), the search by kind, the spinner,
    // the selection kept across searches, the count line and the create bar.
    void titleStep()
    {
        // Looked up before the wizard opens, because a query with results of one kind only would
        // leave the other kind's half of this test without rows.
        const QString query = mixedQuery();
        QVERIFY2(!query.isEmpty(), "no word finds films and series");
        CreatePlaylistScreenState *st = openWizard(true);
        QVERIFY(st);
        st->setName(QStringLiteral("فهرست"));
        st->setCover(coverFile);
        // Only the step's own pages: the home behind it reads other categories.
        const auto kindPages = [this] {
            QList<devserver::LoggedRequest> out;
            for (const devserver::LoggedRequest &r : server().requestsFor(QStringLiteral("get_movies_paginated"))) {
                const QString category = r.queryValue(QStringLiteral("category"));
                if (category == QLatin1String("movies") || category == QLatin1String("series"))
                    out.append(r);
            }
            return out;
        };
        // Cleared right before next(), so the single page counted below is the one that entering
        // the step asks for.
        server().clearRequestLog();
        st->next();
        QTRY_COMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyList);
        QList<devserver::LoggedRequest> pages = kindPages();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.last().queryValue(QStringLiteral("category")), QStringLiteral("movies"));
        QCOMPARE(pages.last().queryValue(QStringLiteral("limit")), QStringLiteral("10"));
        QCOMPARE(pages.last().queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QVERIFY(!st->canCreate());
        QVERIFY(!shownItem(QStringLiteral("createPlaylistSelected")));

        st->setKind(1);
        QTRY_VERIFY(st->seriesLoaded());
        pages = kindPages();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.last().queryValue(QStringLiteral("category")), QStringLiteral("series"));
        // Back to the films: the page loaded earlier is shown again, and the count stays at two
        // because no third request goes out.
        st->setKind(0);
        QTRY_COMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyList);
        QCOMPARE(kindPages().size(), 2);

        // One title chosen in each kind's search, one from the films page.
        for (int kind : {0, 1}) {
            st->setKind(kind);
            st->setSearchText(query);
            // Checked without waiting: the spinner has to stand from the moment the text is set,
            // before any answer can arrive.
            QCOMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodySpinner);
            QTRY_VERIFY_WITH_TIMEOUT(!st->searching(), 15000);
            QVERIFY(st->titles()->rowCount() > 0);
            for (const Movie &m : st->titles()->rows())
                QCOMPARE(m.isSeries, kind == 1);
            st->toggle(0);
            // The second series is chosen just for the picture and taken out again, so each kind
            // leaves one title and the count after the loop is 2.
            if (kind == 1) {
                st->toggle(1);
                shoot(QStringLiteral("titles-search.png"));
                st->toggle(1);
            }
        }
        QCOMPARE(st->selectedCount(), 2);
        // Switching the kind empties the search text in the wizard, which brings the loaded page
        // back. The editor differs: editSave() sees it search the same text again for the new
        // kind.
        st->setKind(0);
        QCOMPARE(st->searchText(), QString());
        QTRY_COMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyList);
        // The film chosen through the search may also be on the films page, and toggling it there
        // would drop it, giving 1 and not 3. The loop therefore looks for the first row that is
        // not selected yet.
        int free = 0;
        while (free < st->titles()->rowCount() && roleValue(st->titles(), free, "selected").toBool())
            ++free;
        QVERIFY(free < st->titles()->rowCount());
        st->toggle(free);
        QCOMPARE(st->selectedCount(), 3);
        QCOMPARE(st->selectedText(), QStringLiteral("۳ مورد انتخاب شده"));
        QVERIFY(st->canCreate());
        QTRY_VERIFY(shownItem(QStringLiteral("createPlaylistSelected")));
        QCOMPARE(shownItem(QStringLiteral("createPlaylistSubmit"))->opacity(), 1.0);
        shoot(QStringLiteral("titles-three.png"));
        // Deselected from the list, the title leaves the selection.
        st->toggle(free);
        QCOMPARE(st->selectedCount(), 2);

        // A search that finds nothing.
        st->setSearchText(QStringLiteral("zzqqxx"));
        QTRY_VERIFY_WITH_TIMEOUT(!st->searching(), 15000);
        QCOMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyEmpty);
        QCOMPARE(st->bodyText(), QStringLiteral("موردی یافت نشد"));
    }

    // Only the newest search is shown: an older one answering later is dropped.
    void olderSearchDropped()
    {
        CreatePlaylistScreenState *st = wizardReady(QStringLiteral("فهرست"), 0);
        QVERIFY(st);
        devserver::Fault slow;
        slow.delayMs = 2500;
        // Only the search for this word is held back by 2.5 s; the one that follows is answered at
        // once and so overtakes it.
        slow.onlyWith = {{QStringLiteral("q"), QStringLiteral("Dark")}};
        server().setFault(QStringLiteral("search"), slow);
        QSignalSpy ended(st->search(), &PlaylistTitleSearch::searchEnded);
        st->setSearchText(QStringLiteral("Dark"));
        // The first search has to have reached the server before the text changes, otherwise there
        // would be no older answer to drop.
        QTRY_VERIFY(server().requestCount(QStringLiteral("search")) > 0);
        st->setSearchText(QStringLiteral("zzqqxx"));
        // Two ends mean that the late answer has come in as well. Checking after the first would
        // prove nothing, since the older results could still replace the newer ones.
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 2, 20000);
        QCOMPARE(st->searchText(), QStringLiteral("zzqqxx"));
        QCOMPARE(st->bodyMode(), CreatePlaylistScreenState::BodyMode::BodyEmpty);
    }

    // The creation against the answers of older servers, a time-out after the server created
    // the playlist, and a refusal: the id is told right, the titles go to the new playlist (never
    // to the older one of the same name) in the order chosen.
    void creation_data()
    {
        // 0 is a normal answer, 1 to 3 index the shapes in creation(), 4 stalls the request and 5
        // refuses it. Where the id is in the answer in an unusual form, the lookup is made to
        // fail, so the id can only have come from the answer itself.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("lookupFails");
        QTest::addColumn<bool>("created");
        QTest::newRow("plain") << 0 << false << true;
        QTest::newRow("no id, found by the lookup") << 1 << false << true;
        QTest::newRow("playlist_id as text") << 2 << true << true;
        QTest::newRow("id 0, data.id") << 3 << true << true;
        QTest::newRow("time-out, found by the lookup") << 4 << false << true;
        QTest::newRow("no id, lookup fails") << 1 << true << false;
        QTest::newRow("refused") << 5 << true << false;
    }
    void creation()
    {
        QFETCH(int, answer);
        QFETCH(bool, lookupFails);
        QFETCH(bool, created);
        // The ids before the creation: the new playlist is found as the one id missing here, which
        // works although its name is taken twice.
        const QList<qint64> before = idsOf(QCoro::waitFor(api()->getUserPlaylists(1)));
        CreatePlaylistScreenState *st = wizardReady(kOlderName, 3);
        QVERIFY(st);
        // Chosen out of their order on the page.
        st->toggle(0);
        st->toggle(0);
        // wizardReady() chose rows 0, 1 and 2. Taking row 0 out and in again puts it last, which
        // gives 1, 2, 0, so additions sent in the page's order would fail the comparison below.
        const QList<qint64> order = chosen(st);
        QCOMPARE(order.size(), 3);

        // Normal fills place 0 so that the row's number can be used as the index without a shift.
        const devserver::Fault::Answer shapes[] = {devserver::Fault::Answer::Normal, devserver::Fault::Answer::IdMissing,
                                                   devserver::Fault::Answer::IdAsText, devserver::Fault::Answer::IdInNestedData};
        if (answer >= 1 && answer <= 3)
            server().setFault(QStringLiteral("create_playlist"), shaped(shapes[answer]));
        if (answer == 4) {
            devserver::Fault stall;
            stall.stall = true;
            server().setFault(QStringLiteral("create_playlist"), stall);
        }
        if (answer == 5)
            server().setFault(QStringLiteral("create_playlist"), refusal());
        // The wizard's own load of the playlists ended in openWizard(), so the single refusal is
        // left for the lookup that follows the creation.
        if (lookupFails) {
            devserver::Fault f = refusal();
            f.times = 1;
            server().setFault(QStringLiteral("get_user_playlists"), f);
        }
        QSignalSpy events(app->services()->channels()->playlists(), &PlaylistEvents::changed);
        QSignalSpy finished(st, &CreatePlaylistScreenState::submitFinished);
        QCOMPARE(chosen(st), order);
        click(shownItem(QStringLiteral("createPlaylistSubmit")));
        // Waited for before the finish, so the busy state is really seen: the selection must still
        // be whole in it and the button must carry its busy label.
        QTRY_VERIFY(st->submitting());
        QCOMPARE(chosen(st), order);
        QCOMPARE(st->createLabel(), QStringLiteral("در حال ساخت..."));
        if (answer == 4)
            shoot(QStringLiteral("create-busy.png"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The signal carries the new playlist's id, or 0 when the creation counts as failed.
        const qint64 id = finished.first().first().toLongLong();
        // Needed before the query below: in the refused row the fault on get_user_playlists may
        // still be waiting, and it would hit the test's own request.
        server().clearFaults();
        const QList<qint64> after = idsOf(QCoro::waitFor(api()->getUserPlaylists(1)));
        QList<qint64> fresh;
        for (qint64 p : after) {
            if (!before.contains(p))
                fresh.append(p);
        }
        const QList<devserver::LoggedRequest> adds = server().requestsFor(QStringLiteral("add_to_playlist"));
        // Without an id there is nowhere to put the titles, so no addition may be sent and no
        // change announced. The toast is the server's own message for a refusal and the connection
        // sentence when the id could not be learned.
        if (!created) {
            QCOMPARE(id, 0);
            QVERIFY(adds.isEmpty());
            QCOMPARE(events.count(), 0);
            QCOMPARE(toastText(), answer == 5 ? QStringLiteral("درخواست رد شد")
                                              : QStringLiteral("به دلیل مشکل اینترنت، ساخت پلی‌لیست انجام نشد — اتصال خود را بررسی کنید"));
            // Everything entered stays, and the screen with it.
            QCOMPARE(st->name(), kOlderName);
            QCOMPARE(st->coverPath(), coverFile);
            QCOMPARE(chosen(st), order);
            QVERIFY(!st->submitting());
            QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/create-playlist"));
            return;
        }
        // Exactly one new playlist: neither the time-out nor the missing id may lead to a second
        // creation. The id told must be that one and not the older playlist of the same name.
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(id, fresh.first());
        QCOMPARE(adds.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(adds.at(i).formValue(QStringLiteral("playlist_id")), QString::number(id));
            QCOMPARE(adds.at(i).formValue(QStringLiteral("movie_id")), QString::number(order.at(i)));
        }
        // One creation announces exactly two changes, the same number in every row that succeeds,
        // however the id was learned.
        QCOMPARE(events.count(), 2);
        QCOMPARE(toastText(), QStringLiteral("پلی لیست ساخته شد"));
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
        const QJsonObject made = QCoro::waitFor(api()->getPlaylist(id));
        // Read back from the server, to show that the picked file was uploaded and stored and that
        // all three titles went in.
        QVERIFY(made.value(QStringLiteral("cover")).toString().startsWith(QLatin1String("/uploads/")));
        QCOMPARE(made.value(QStringLiteral("movies")).toArray().size(), 3);
    }

    // Titles the server refuses are told: how many, or the sentence when none went in.
    void additionFailures_data()
    {
        QTest::addColumn<int>("refused");
        QTest::newRow("one of three") << 1;
        QTest::newRow("all three") << 3;
    }
    void additionFailures()
    {
        QFETCH(int, refused);
        CreatePlaylistScreenState *st = wizardReady(QStringLiteral("فهرست آزمایشی"), 3);
        QVERIFY(st);
        const QList<qint64> order = chosen(st);
        // For one refusal the middle title is taken, which also shows that the title after it is
        // still sent. Otherwise the fault has no condition and refuses all three.
        if (refused == 1)
            server().setFault(QStringLiteral("add_to_playlist"), refusal({{QStringLiteral("movie_id"), QString::number(order.at(1))}}));
        else
            server().setFault(QStringLiteral("add_to_playlist"), refusal());
        QSignalSpy finished(st, &CreatePlaylistScreenState::submitFinished);
        st->submit();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The playlist exists even when none of its titles went in, so its id is told and the
        // screen closes below as after a full success.
        QVERIFY(finished.first().first().toLongLong() > 0);
        // One request for each title: a refused one neither stops the rest nor is tried again.
        QCOMPARE(server().requestCount(QStringLiteral("add_to_playlist")), 3);
        QCOMPARE(toastText(), refused == 1 ? QStringLiteral("پلی‌لیست ساخته شد، اما ۱ مورد افزوده نشد")
                                           : QStringLiteral("پلی‌لیست ساخته شد اما به دلیل مشکل اینترنت، افزودنِ آیتم‌ها انجام نشد"));
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
    }

    // Without a cover from the lookup the new playlist is read once for it: the lookup failed,
    // or it found the playlist without a cover; a lookup that gives the cover reads nothing.
    void coverReadOnce_data()
    {
        // The first column picks the fault on the lookup; the second is the number of get_playlist
        // requests expected after it.
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("reads");
        QTest::newRow("lookup fails") << "fails" << 1;
        QTest::newRow("found without a cover") << "no cover" << 1;
        QTest::newRow("found with its cover") << "cover" << 0;
    }
    void coverReadOnce()
    {
        QFETCH(QString, lookup);
        QFETCH(int, reads);
        const QString name = QStringLiteral("فهرست با کاور");
        CreatePlaylistScreenState *st = wizardReady(name, 1);
        QVERIFY(st);
        if (lookup == QLatin1String("fails")) {
            devserver::Fault f = refusal();
            f.times = 1;
            server().setFault(QStringLiteral("get_user_playlists"), f);
        } else if (lookup == QLatin1String("no cover")) {
            // The next playlist the server makes takes the id after the newest one's.
            const QJsonObject made = await(api()->createPlaylist(1, QStringLiteral("پیش از آن"), QString(), coverFile));
            // If the playlist just made got id 31, the wizard's will get 32. This holds only while
            // nothing else is created in between.
            const qint64 next = made.value(QStringLiteral("id")).toInteger() + 1;
            // A missing id reads as 0 and would give 1 here, so the check catches a creation that
            // failed.
            QVERIFY(next > 1);
            devserver::Fault f;
            f.answer = devserver::Fault::Answer::ReplaceData;
            // The entry matches by id and name but has no cover, so the lookup succeeds and the
            // cover is still unknown.
            f.dataReplacement = QJsonArray{QJsonObject{{QStringLiteral("id"), next}, {QStringLiteral("name"), name}}};
            f.times = 1;
            server().setFault(QStringLiteral("get_user_playlists"), f);
        }
        // The log must be emptied after the preparation, as the extra playlist made above would
        // otherwise count as a second create_playlist.
        server().clearRequestLog();
        QSignalSpy finished(st, &CreatePlaylistScreenState::submitFinished);
        st->submit();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        const qint64 id = finished.first().first().toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(server().requestsFor(QStringLiteral("create_playlist")).size(), 1);
        const QList<devserver::LoggedRequest> found = server().requestsFor(QStringLiteral("get_user_playlists"));
        QVERIFY(!found.isEmpty());
        const QList<devserver::LoggedRequest> read = server().requestsFor(QStringLiteral("get_playlist"));
        QCOMPARE(read.size(), reads);
        if (reads)
            QCOMPARE(read.first().queryValue(QStringLiteral("id")), QString::number(id));
    }

    // ---- the editor ----

    void editArguments_data()
    {
        // An id may arrive as text as well as a number: the other tests pass the number 12, this
        // row the same id in letters' form.
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("valid");
        QTest::newRow("text 12") << QVariant(QStringLiteral("12")) << true;
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << false;
        QTest::newRow("nothing") << QVariant() << false;
    }
    void editArguments()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, valid);
        EditPlaylistScreenState *st = openEditor(argument);
        QVERIFY(st);
        if (valid) {
            QCOMPARE(st->status(), EditPlaylistScreenState::Status::Ready);
            QVERIFY(!st->name().isEmpty());
            // The chip is the count in Persian digits followed by the word for items, so 5 items
            // read "۵ مورد".
            QCOMPARE(st->itemsChip(), PersianUtils::toFaDigits(QString::number(st->itemCount())) + QStringLiteral(" مورد"));
            shoot(QStringLiteral("edit-loaded.png"));
            return;
        }
        QCOMPARE(st->status(), EditPlaylistScreenState::Status::Error);
        QCOMPARE(st->error(), QStringLiteral("شناسه پلی‌لیست نامعتبر است"));
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistErrorText")));
        click(shownItem(QStringLiteral("editPlaylistRetry")));
        QTRY_COMPARE(st->status(), EditPlaylistScreenState::Status::Error);
        // An argument that is no id is turned down before any request, and the retry, which has
        // the same argument, does not reach the server either.
        QCOMPARE(server().requestCount(QStringLiteral("get_playlist")), 0);
    }

    // The details form, the kit's that the wizard shows too, holds the loaded name and
    // description, and what is typed into either reaches the state.
    void editDetailsFields()
    {
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        QQuickItem *name = shownItem(QStringLiteral("editPlaylistName"));
        QQuickItem *description = shownItem(QStringLiteral("editPlaylistDescription"));
        QVERIFY(name && description);
        const QString loaded = st->name();
        QVERIFY(!loaded.isEmpty());
        QCOMPARE(name->property("text").toString(), loaded);
        QCOMPARE(description->property("text").toString(), st->description());
        // Each character travels as the text of a key event without a key code of its own, so the
        // field takes it as typed. The events go to the window, so the field has to hold the focus
        // first.
        const auto type = [this](const QString &text) {
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        };

        click(name);
        QTRY_VERIFY(name->hasActiveFocus());
        // The click can leave the caret in the middle of the loaded name; End moves it behind the
        // last character, so the text typed next is appended.
        QTest::keyClick(window(), Qt::Key_End);
        type(QStringLiteral(" 2"));
        QTRY_COMPARE(st->name(), loaded + QStringLiteral(" 2"));

        click(description);
        QTRY_VERIFY(description->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_End);
        type(QStringLiteral("x"));
        QTRY_COMPARE(st->description(), description->property("text").toString());
        QVERIFY(st->description().endsWith(QLatin1Char('x')));
    }

    // "movies" that is not a list: no items, a chip of zero.
    void editMoviesNotAList()
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::PatchData;
        // Only this one field of the real answer is replaced; the rest of the playlist loads as
        // usual.
        f.dataPatch = {{QStringLiteral("movies"), QStringLiteral("none")}};
        server().setFault(QStringLiteral("get_playlist"), f);
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        QCOMPARE(st->itemCount(), 0);
        QCOMPARE(st->itemsChip(), QStringLiteral("۰ مورد"));
    }

    // Two removals lower the chip by two and send nothing until the save; leaving sends nothing.
    // A title of the playlist is offered by the search only once it is marked for removal.
    void editRemovalsAndOffers()
    {
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        const int count = st->itemCount();
        // Two titles are removed below, so at least one is left in the playlist.
        QVERIFY(count >= 3);
        // A copy, because the row leaves the model once the title is removed while its id and
        // title are still needed.
        const Movie first = st->items()->rowAt(0);
        st->setSearchText(first.title);
        QTRY_VERIFY_WITH_TIMEOUT(st->search()->searched(), 15000);
        // Looks through the list the editor offers, from which the playlist's own titles are held
        // back. searchFinds below looks through the search's unfiltered results instead.
        auto offered = [st](qint64 id) {
            for (const Movie &m : st->results()->rows()) {
                if (m.id == id)
                    return true;
            }
            return false;
        };
        // Whether the server's search returns the title for its own name depends on the catalogue.
        // After the removal the title must be offered exactly when the search found it, so this
        // value is the expected one and not a fixed true.
        const bool searchFinds = [&] {
            for (const Movie &m : st->search()->results()) {
                if (m.id == first.id)
                    return true;
            }
            return false;
        }();
        QVERIFY(!offered(first.id));
        // The remove icon asks first; "انصراف" keeps the title.
        click(shownItem(QStringLiteral("editPlaylistRemove0")));
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistRemoveCancel")));
        click(shownItem(QStringLiteral("editPlaylistRemoveCancel")));
        QTRY_VERIFY(!shownItem(QStringLiteral("editPlaylistRemoveCancel")));
        QCOMPARE(st->itemCount(), count);
        click(shownItem(QStringLiteral("editPlaylistRemove0")));
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistRemoveConfirm")));
        click(shownItem(QStringLiteral("editPlaylistRemoveConfirm")));
        QTRY_COMPARE(st->itemCount(), count - 1);
        QCOMPARE(offered(first.id), searchFinds);
        // The state's own call removes at once; the question whether to remove belongs to the icon
        // in the page.
        st->removeItem(0);
        QCOMPARE(st->itemCount(), count - 2);
        QCOMPARE(st->itemsChip(), PersianUtils::toFaDigits(QString::number(count - 2)) + QStringLiteral(" مورد"));
        // With text left in the search the Escape that follows would clear it and stay on the
        // screen, as editSoftBack() shows.
        st->clearSearch();
        escape();
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
        QCOMPARE(server().requestCount(QStringLiteral("remove_from_playlist")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("update_playlist")), 0);
    }

    // Three chosen results: "+۳", kept across a new search; the kind switch searches again.
    // The save: the details, then the removal, then the additions in the order chosen.
    void editSave()
    {
        const QString query = mixedQuery();
        QVERIFY(!query.isEmpty());
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        // Read before the removal, after which row 0 is another title.
        const qint64 removed = st->items()->rowAt(0).id;
        st->removeItem(0);
        // The spaces around the name are cut off on the way to the server: the update checked
        // below carries the bare name.
        st->setName(QStringLiteral("  نام تازه "));
        st->setSearchText(query);
        QCOMPARE(st->searchMode(), EditPlaylistScreenState::SearchMode::SearchSpinner);
        QTRY_VERIFY_WITH_TIMEOUT(st->search()->searched(), 15000);
        QVERIFY(st->results()->rowCount() >= 2);
        for (const Movie &m : st->results()->rows())
            QVERIFY(!m.isSeries);
        // Row 1 is chosen before row 0, so the order of choosing differs from the order of the
        // results. The ids are noted before the toggles.
        QList<qint64> order{st->results()->rowAt(1).id, st->results()->rowAt(0).id};
        st->toggleResult(1);
        st->toggleResult(0);
        // The text is kept and searched again for the series, and the two films chosen stay among
        // the additions, so the chip counts 3 after the next choice.
        st->setKind(1);
        QCOMPARE(st->searchMode(), EditPlaylistScreenState::SearchMode::SearchSpinner);
        QTRY_VERIFY_WITH_TIMEOUT(st->search()->searched(), 15000);
        QVERIFY(st->results()->rowCount() >= 1);
        for (const Movie &m : st->results()->rows())
            QVERIFY(m.isSeries);
        order.append(st->results()->rowAt(0).id);
        st->toggleResult(0);
        QCOMPARE(st->addedChip(), QStringLiteral("+۳"));
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistAddedChip")));
        // A new cover from the dialog, drawn rounded in place of the playlist's own.
        click(shownItem(QStringLiteral("editPlaylistCover")));
        QTRY_COMPARE(st->coverPath(), coverFile);
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistCoverImage"))->property("ready").toBool());
        QCOMPARE(shownItem(QStringLiteral("editPlaylistCoverImage"))->property("localFile").toString(), coverFile);
        QCOMPARE(shownItem(QStringLiteral("editPlaylistCoverLabel"))->property("text").toString(), QStringLiteral("تغییر کاور"));

        // The log is compared as a sequence below, so it has to start with the save.
        server().clearRequestLog();
        devserver::Fault slow;
        // Holds the first request of the save long enough for the busy state to be seen and drawn.
        slow.delayMs = 600;
        server().setFault(QStringLiteral("update_playlist"), slow);
        QSignalSpy events(app->services()->channels()->playlists(), &PlaylistEvents::changed);
        click(shownItem(QStringLiteral("editPlaylistSave")));
        QTRY_VERIFY(st->saving());
        shoot(QStringLiteral("edit-saving.png"));
        // Ends on either outcome. If the save failed, the editor is still there and the next check
        // prints the last toast as the reason.
        QTRY_VERIFY_WITH_TIMEOUT(!st->saving() || nav()->pushedRouteText().isEmpty(), 20000);
        QVERIFY2(nav()->pushedRouteText().isEmpty(), qPrintable(toastText()));
        // One text for each writing request in the order of the log, such as "add_to_playlist:57".
        // The update has no movie_id, so its entry ends at the colon.
        QStringList actions;
        for (const devserver::LoggedRequest &r : server().requestLog()) {
            if (r.action == QLatin1String("update_playlist") || r.action == QLatin1String("remove_from_playlist")
                || r.action == QLatin1String("add_to_playlist"))
                actions.append(r.action + QLatin1Char(':') + r.formValue(QStringLiteral("movie_id")));
        }
        QCOMPARE(actions, QStringList({QStringLiteral("update_playlist:"), QStringLiteral("remove_from_playlist:") + QString::number(removed),
                                       QStringLiteral("add_to_playlist:") + QString::number(order.at(0)),
                                       QStringLiteral("add_to_playlist:") + QString::number(order.at(1)),
                                       QStringLiteral("add_to_playlist:") + QString::number(order.at(2))}));
        QCOMPARE(server().requestsFor(QStringLiteral("update_playlist")).first().formValue(QStringLiteral("name")), QStringLiteral("نام تازه"));
        QCOMPARE(server().requestsFor(QStringLiteral("update_playlist")).first().fileParts, QStringList{QStringLiteral("cover")});
        QCOMPARE(toastText(), QStringLiteral("تغییرات ذخیره شد"));
        QVERIFY(events.count() >= 1);
    }

    // A refused update sends nothing else and keeps every change; an empty name is sent as it is.
    void editRefusedUpdate()
    {
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        st->removeItem(0);
        st->setName(QString());
        server().setFault(QStringLiteral("update_playlist"), refusal());
        QSignalSpy finished(st, &EditPlaylistScreenState::saveFinished);
        st->save();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(server().requestsFor(QStringLiteral("update_playlist")).first().formValue(QStringLiteral("name")), QString());
        // formValue() gives an empty text for a missing field too, so the field's name is looked
        // for as well: the empty name has to be sent and not left out.
        QVERIFY(server().requestsFor(QStringLiteral("update_playlist")).first().formNames().contains(QStringLiteral("name")));
        // The update goes first, and its refusal ends the save before the removal; the removal
        // therefore stays pending and can be saved later.
        QCOMPARE(server().requestCount(QStringLiteral("remove_from_playlist")), 0);
        QCOMPARE(toastText(), QStringLiteral("درخواست رد شد"));
        QCOMPARE(st->removedIds().size(), 1);
        QVERIFY(!st->saving());
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-playlist"));
    }

    // A failed addition keeps the screen with only that title pending; the next save sends just it.
    void editFailedAddition()
    {
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        st->removeItem(0);
        st->setSearchText(QStringLiteral("Dark"));
        QTRY_VERIFY_WITH_TIMEOUT(st->search()->searched(), 15000);
        QVERIFY(st->results()->rowCount() >= 2);
        const qint64 good = st->results()->rowAt(0).id;
        const qint64 bad = st->results()->rowAt(1).id;
        st->toggleResult(0);
        st->toggleResult(1);
        // Only the second title is refused; the removal and the first addition go through in the
        // same save.
        server().setFault(QStringLiteral("add_to_playlist"), refusal({{QStringLiteral("movie_id"), QString::number(bad)}}));
        QSignalSpy events(app->services()->channels()->playlists(), &PlaylistEvents::changed);
        QSignalSpy finished(st, &EditPlaylistScreenState::saveFinished);
        st->save();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // A single failed addition makes the whole save count as failed, although the other
        // changes are on the server. They still have to be announced, which the events below show.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(toastText(), QStringLiteral("۱ مورد ذخیره نشد"));
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-playlist"));
        // What was saved is no longer pending, so repeating the save cannot send it twice.
        QCOMPARE(st->addedIds(), QList<qint64>{bad});
        QVERIFY(st->removedIds().isEmpty());
        QVERIFY(events.count() >= 1);
        // The title that went in has moved from the pending additions to the playlist's items.
        bool goodShown = false;
        for (const Movie &m : st->items()->rows())
            goodShown = goodShown || m.id == good;
        QVERIFY(goodShown);

        // The refusal is lifted so that the second save can succeed, and the log emptied so that
        // its requests are counted alone.
        server().clearFaults();
        server().clearRequestLog();
        st->save();
        QTRY_COMPARE_WITH_TIMEOUT(nav()->pushedRouteText(), QString(), 20000);
        QCOMPARE(server().requestCount(QStringLiteral("update_playlist")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("remove_from_playlist")), 0);
        const QList<devserver::LoggedRequest> adds = server().requestsFor(QStringLiteral("add_to_playlist"));
        QCOMPARE(adds.size(), 1);
        QCOMPARE(adds.first().formValue(QStringLiteral("movie_id")), QString::number(bad));
    }

    // Deleting: from the playlist's page both screens close, from elsewhere only the editor; a
    // refused delete shows its toast and keeps the editor.
    void editDelete_data()
    {
        // The first column is the id of the playlist page lying under the editor, 0 for none; the
        // editor itself always opens playlist 12.
        QTest::addColumn<int>("below");
        QTest::addColumn<bool>("refused");
        QTest::newRow("from its page") << 12 << false;
        QTest::newRow("from another page") << 2 << false;
        QTest::newRow("from elsewhere") << 0 << false;
        QTest::newRow("refused") << 0 << true;
    }
    void editDelete()
    {
        QFETCH(int, below);
        QFETCH(bool, refused);
        if (below > 0) {
            nav()->push(QStringLiteral("/single-playlist"), below);
            // The page has to be up before the editor is pushed over it.
            QTRY_VERIFY(shownItem(QStringLiteral("singlePlaylistScreen")));
        }
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        if (refused)
            server().setFault(QStringLiteral("delete_playlist"), refusal());
        // The delete button is at the end of the page, out of the window until it is scrolled
        // there.
        scrollToEnd();
        click(shownItem(QStringLiteral("editPlaylistDelete")));
        QTRY_VERIFY(shownItem(QStringLiteral("editPlaylistDeleteConfirm")));
        if (below == 12)
            shoot(QStringLiteral("delete-sheet.png"));
        click(shownItem(QStringLiteral("editPlaylistDeleteConfirm")));
        QTRY_COMPARE(server().requestCount(QStringLiteral("delete_playlist")), 1);
        if (refused) {
            QTRY_COMPARE(toastText(), QStringLiteral("درخواست رد شد"));
            QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-playlist"));
            return;
        }
        // With page 12 below, the page of the deleted playlist goes with the editor and 0 routes
        // are left. With nothing below, closing the editor leaves 0 as well. Page 2 shows another
        // playlist and stays, so 1 is left.
        QTRY_COMPARE(nav()->routeStack().size(), below == 12 || below == 0 ? 0 : 1);
    }

    // The first back clears the search text, the second leaves.
    void editSoftBack()
    {
        EditPlaylistScreenState *st = openEditor(12);
        QVERIFY(st);
        st->setSearchText(QStringLiteral("abc"));
        escape();
        QTRY_COMPARE(st->searchText(), QString());
        QCOMPARE(st->searchMode(), EditPlaylistScreenState::SearchMode::SearchHint);
        QQuickItem *note = nullptr;
        // The macro evaluates its expression again on each try, so note is assigned anew until the
        // hint appears and is not null afterwards.
        QTRY_VERIFY((note = shownItem(QStringLiteral("editPlaylistSearchText"))) != nullptr);
        QCOMPARE(note->property("text").toString(), QStringLiteral("برای افزودن فیلم/سریال، جستجو کنید"));
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-playlist"));
        escape();
        QTRY_COMPARE(nav()->pushedRouteText(), QString());
    }

    // ---- reached by clicking in the running app ----

    // The own profile's playlists tab opens the wizard; a playlist page's edit button the editor.
    void reachedByClicking()
    {
        // A shell in a window of its own, driven by the same navigation model as the app. Its
        // items are not below window(), so this test looks them up from the shell's root and does
        // not use shownItem() or click().
        QmlScreen shell(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(shell.root(), qPrintable(shell.errors()));
        QQuickWindow *w = shell.view();
        auto visibleNamed = [&shell](const QString &name) { return lastShownNamed(shell.root(), name); };
        auto clickNamed = [&](const QString &name) {
            QQuickItem *item = nullptr;
            QTRY_VERIFY((item = visibleNamed(name)) != nullptr);
            QVERIFY(clickWhenStill(w, item));
        };
        nav()->jumpToTab(3);
        clickNamed(QStringLiteral("profileTab2"));
        // The tab's content fades in; its button takes a click once it is settled.
        for (int attempt = 0; attempt < 10 && nav()->pushedRouteText().isEmpty(); ++attempt) {
            // A click that comes too early is lost without a sign, so it is repeated up to ten
            // times, each followed by half a second for the route to appear. The first route
            // pushed ends the loop, so the wizard is not opened twice.
            clickNamed(QStringLiteral("managePlaylists"));
            if (QTest::qWaitFor([this] { return !nav()->pushedRouteText().isEmpty(); }, 500))
                break;
        }
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/create-playlist"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("createPlaylistOwnGrid")));
        // Opened without an argument the wizard stands on step 0 with no search text, so a single
        // back leaves it.
        clickNamed(QStringLiteral("appBarBack"));
        QTRY_COMPARE(nav()->pushedRouteText(), QString());

        nav()->push(QStringLiteral("/single-playlist"), 12);
        clickNamed(QStringLiteral("singlePlaylistEdit"));
        QTRY_COMPARE(nav()->pushedRouteText(), QStringLiteral("/edit-playlist"));
        QTRY_VERIFY(visibleNamed(QStringLiteral("editPlaylistDelete")));
    }
};

QTEST_MAIN(TestPlaylistEdit)
#include "test_playlist_edit.moc"
