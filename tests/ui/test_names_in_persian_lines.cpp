// Lines that put a name from the server (a title, a user or an actor name, an episode title)
// into the right-to-left interface, in the running app signed in against the dev server: with
// a Latin name each line the screen shows still reads right to left, the name stays whole in its
// own order (its trailing punctuation with it), and the Persian words keep their place around
// it. Writes the link picker's picture to shots/newcomer/.
//
// The checks lay the item's own text out in its own font, as the text item does (one paragraph
// whose direction is that of its first strong letter), and read where the glyphs of the name and
// of a Persian word went: an isolated name that Qt did not honour would show as a name out of
// its order.
#include "data/download/download_database.h"
#include "features/home/domain/continue_watching_feed.h"
#include "features/home/presentation/home_page_state.h"
#include "features/downloads/presentation/download_groups_model.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "features/search/domain/recent_searches.h"
#include "features/search/presentation/search_screen_state.h"
#include "features/reels/presentation/reel_comments_state.h"
#include "features/title/presentation/comments_tab_state.h"
#include "features/title/presentation/comment_thread_model.h"
#include "features/title/presentation/title_page_state.h"
#include "features/title/presentation/watch_screen_state.h"
#include "features/actors/presentation/all_actors_state.h"
#include "features/playlists/presentation/edit_playlist_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include "data/api/api_service.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

namespace {

// The names the rows put in; each ends in punctuation where the data allows, which drifts to
// the far side of a right-to-left line unless the name is kept whole.
const QString kSeriesDownload = QStringLiteral("Who Framed the River?");
// The trailing underscore has no direction of its own, so in a right-to-left paragraph it would be
// drawn left of the "r" if the name were not isolated.
const QString kCommenter = QStringLiteral("river_");
// Serves both as the opening of the seeded biography and as the name expected in the actorBio row,
// so the two cannot drift apart.
const QString kActorName = QStringLiteral("Noah Reed");
constexpr qint64 kActorWithBio = 2;
// The demo user's own playlist.
constexpr qint64 kOwnPlaylist = 2;

// For episode 2 of kSeriesDownload this gives the series name followed by season 1, episode 2 in
// Persian. The name's question mark therefore sits right at the border between the two scripts.
QString episodeTitle(const QString &series, int episode)
{
    return series + QStringLiteral(" فصل 1 قسمت ") + QString::number(episode);
}

} // namespace

// All rows share one signed-in app, built and seeded once in initTestCase. For each row lineOf
// drives the app to the screen and hands back the text item, the test function measures it, and
// cleanup takes the app back to the shell. Changes to server or database data are not undone
// between rows, so the order of the rows matters where one of them deletes something.
class TestNamesInPersianLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    // Valid only between initTestCase and cleanupTestCase, while the app exists.
    QQuickWindow *window() const { return app->window(); }
    NavigationProvider *nav() const { return app->nav(); }

    // Pushes a route and waits until its screen is shown and slid fully in.
    QQuickItem *open(const QString &route, const QVariant &argument, const QString &screenName)
    {
        nav()->push(route, argument);
        QQuickItem *screen = nullptr;
        // The screen is looked up again on each poll, as it may not exist right after the push.
        // Being shown is not enough: a screen still at x = 300 in its slide is refused, and one
        // within half a pixel of the left edge is accepted.
        const bool in = QTest::qWaitFor(
            [&] {
                screen = shownBelow(window()->contentItem(), screenName);
                return screen && qAbs(screen->mapToScene(QPointF(0, 0)).x()) < 0.5;
            },
            15000);
        // After a timeout the pointer may still hold a screen that stopped short of its place, so
        // the wait's result decides and not the pointer.
        return in ? screen : nullptr;
    }

    // Waits for the first shown item of that name under `root`.
    static QQuickItem *waitShown(QQuickItem *root, const QString &name, int timeoutMs = 15000)
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = shownBelow(root, name)) != nullptr; }, timeoutMs);
        // The wait's own result can be dropped: the item holds what the last lookup found, which
        // is null when the time ran out.
        return item;
    }

    // A reel with a comment of the Latin commenter, and the comments sheet opened on it.
    qint64 m_reel = 0;
    // The id that tells when the sheet has loaded the seeded comment, and the comment the reply is
    // addressed to.
    qint64 m_reelComment = 0;
    qint64 m_commenter = 0;
    // Declared before the scene so that it is destroyed after it; the sheet's context then
    // outlasts the sheet even without cleanup.
    std::unique_ptr<ScreenContextScope> m_sheetScope;
    std::unique_ptr<QmlScene> m_sheetScene;

    // Why the last lineOf call gave no item, for the test's failure message. It stays empty where
    // a branch returns a plain null.
    QString m_failure;
    // The name a row found on screen, for rows that take whatever the server shows.
    QString m_name;
    // Returns null so that a branch of lineOf can record its reason and leave in one statement.
    QQuickItem *failed(const char *why)
    {
        m_failure = QString::fromUtf8(why);
        return nullptr;
    }

    // Brings the app to the row's screen and returns the text item that shows the line.
    QQuickItem *lineOf(const QString &row)
    {
        // Both are left over from the previous row otherwise: an old reason would be printed for a
        // new failure, and an old name could be checked against the wrong line.
        m_failure.clear();
        m_name.clear();
        if (row == QLatin1String("pickerEpisode")) {
            QQuickItem *screen = open(QStringLiteral("/watch"), qint64(devserver::DevSeed::MultiSeason), QStringLiteral("watchScreen"));
            // A missing property or one of another type gives null here, which the check below
            // turns into a failed row instead of a crash.
            auto *state = screen ? screen->property("watchState").value<WatchScreenState *>() : nullptr;
            // Waits for rows as well as for the end of loading, because the episode is then opened
            // by its index.
            if (!state || !QTest::qWaitFor([state] { return !state->loading() && state->episodes()->rowCount() > 0; }, 15000))
                return nullptr;
            state->openEpisode(0, false);
            // The sheet opens in the window's overlay.
            return waitShown(window()->contentItem(), QStringLiteral("pickerTitleLine"));
        }
        if (row == QLatin1String("pickerTitle")) {
            QQuickItem *screen = open(QStringLiteral("/movie"), qint64(devserver::DevSeed::LatinMovie), QStringLiteral("movieDetailsPage"));
            auto *state = screen ? screen->property("pageState").value<TitlePageState *>() : nullptr;
            if (!state || !QTest::qWaitFor([state] { return state->hasRecord() && !state->loadingDetails(); }, 15000))
                return failed("the title's details did not come");
            state->openWatch();
            return waitShown(window()->contentItem(), QStringLiteral("pickerTitleLine"));
        }
        if (row == QLatin1String("playerTitle")) {
            // The player's route carries a whole Movie and not an id, so the record is fetched
            // first; waitFor keeps the event loop running until the reply is in.
            const Movie movie = QCoro::waitFor(app->services()->api()->getMovieDetails(devserver::DevSeed::LatinMovie));
            QQuickItem *screen = open(QStringLiteral("/player"),
                                      QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie)},
                                                  {QStringLiteral("user_selected_link"), true}},
                                      QStringLiteral("playerScreen"));
            // The controls (and the title with them) fade out while the video plays.
            QQuickItem *title = screen ? find(screen, QStringLiteral("playerTitle")) : nullptr;
            // Waits for the text and not for visibility, so a title that has already faded out can
            // still be measured.
            if (!title || !QTest::qWaitFor([title] { return !title->property("text").toString().isEmpty(); }, 15000))
                return failed("no title over the player");
            return title;
        }
        // Three rows share one path and stop at different points: the card as listed, the dialog
        // asking about its deletion, and the toast after the deletion is confirmed.
        if (row == QLatin1String("downloadCard") || row == QLatin1String("downloadDialog") || row == QLatin1String("downloadToast")) {
            // The completed tab.
            QQuickItem *screen = open(QStringLiteral("/downloads"), 1, QStringLiteral("downloadsScreen"));
            if (!screen)
                return failed("the downloads screen did not open");
            auto *state = find<DownloadsScreenState>(screen, QStringLiteral("downloadsState"));
            if (!state || !QTest::qWaitFor([state] { return !state->loading(); }, 15000))
                return failed("the downloads did not load");
            if (row == QLatin1String("downloadCard"))
                return waitShown(screen, QStringLiteral("downloadCardTitle"));
            // Groups are deleted by key, so the key of the first card is read from the model. The
            // row's name check then proves that this was the seeded series.
            const QString key = state->firstColumn()->data(state->firstColumn()->index(0, 0), DownloadGroupsModel::KeyRole).toString();
            state->deleteGroup(key);
            QQuickItem *dialogText = waitShown(screen, QStringLiteral("downloadDialogText"));
            if (!dialogText)
                return failed("no delete dialog");
            if (row == QLatin1String("downloadDialog"))
                return dialogText;
            // This really deletes the series, and the downloads are inserted only once, in
            // initTestCase. The toast row therefore has to stay behind the card and dialog rows in
            // the data table.
            state->answerDialog(true);
            QQuickItem *toast = waitShown(window()->contentItem(), QStringLiteral("toastMessage"));
            // The toast item may be up with another message, so the row waits until its text names
            // the series.
            if (toast && !QTest::qWaitFor([toast] { return toast->property("text").toString().contains(kSeriesDownload); }, 15000))
                return nullptr;
            return toast;
        }
        if (row == QLatin1String("commentReply") || row == QLatin1String("composerHeading")) {
            QQuickItem *screen = open(QStringLiteral("/movie"), qint64(devserver::DevSeed::LatinMovie), QStringLiteral("movieDetailsPage"));
            QQuickItem *tabItem = screen ? find(screen, QStringLiteral("commentsTab")) : nullptr;
            auto *tab = tabItem ? tabItem->property("tabState").value<CommentsTabState *>() : nullptr;
            if (!tab || !QTest::qWaitFor([tab] { return !tab->loading() && tab->model()->rowCount() > 0; }, 15000))
                return nullptr;
            const Comment *parent = nullptr;
            // The comment is found by its author's name, since the id given by the seed is not
            // kept; with several by that author the last one is taken.
            for (const Comment &c : tab->model()->comments()) {
                if (c.username == kCommenter)
                    parent = &c;
            }
            if (!parent)
                return nullptr;
            if (row == QLatin1String("composerHeading")) {
                // The composer is opened through a function of the QML item, called by name; its
                // untyped parameters arrive as QVariant, hence the argument types.
                QMetaObject::invokeMethod(tabItem, "openComposer", Q_ARG(QVariant, parent->id), Q_ARG(QVariant, parent->username));
                return waitShown(window()->contentItem(), QStringLiteral("composerHeading"));
            }
            // The reply's line is looked for only after its parent's replies are unfolded, and
            // polled for because its item may appear later.
            tab->toggleReplies(parent->id);
            // A comment of its own shows its rating in that place; the reply names its parent.
            QQuickItem *reply = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    // Several lines share this object name, so the visible one that mentions the
                    // commenter is picked; the seeded reply answers that user's comment.
                    for (QQuickItem *item : itemsNamed(tabItem, QStringLiteral("commentReplyLine"))) {
                        if (item->isVisible() && item->property("text").toString().contains(kCommenter))
                            reply = item;
                    }
                    return reply != nullptr;
                },
                15000);
            return reply;
        }
        if (row == QLatin1String("reelReplyBanner")) {
            // The sheet gets a window of its own instead of a route. The context taken from the
            // app's state must be in place before the scene creates the sheet.
            m_sheetScope = std::make_unique<ScreenContextScope>(ScreenContext::of(app->state()));
            // The reel's id is written into the source in place of %1, so with id 7 the sheet is
            // created with "reelId: 7". The object name is what the lookup below relies on.
            const QByteArray source = QStringLiteral("import QtQuick\nimport Nivra\nItem {\n"
                                                     "  ReelCommentsSheet { objectName: \"sheetUnderTest\"; reelId: %1 }\n}\n")
                                          .arg(m_reel)
                                          .toUtf8();
            m_sheetScene = std::make_unique<QmlScene>(source, QSize(1280, 800), QUrl(QStringLiteral("qrc:/reel-sheet.qml")), QColor(Qt::black));
            QObject *sheet = m_sheetScene->root() ? findObject(m_sheetScene->root(), QStringLiteral("sheetUnderTest")) : nullptr;
            auto *state = sheet ? sheet->property("commentsState").value<ReelCommentsState *>() : nullptr;
            if (!state || !QTest::qWaitForWindowExposed(m_sheetScene->view.get()))
                return failed("the comments sheet did not open");
            QMetaObject::invokeMethod(sheet, "openSheet", Q_ARG(QVariant, QVariant()));
            // A row index of 0 or more means that the seeded comment has arrived; the end of
            // loading alone would not show that it is among the rows.
            if (!QTest::qWaitFor([this, state] { return !state->loading() && state->rows()->rowOf(m_reelComment) >= 0; }, 15000))
                return failed("the comments did not load");
            // The id is passed as a double, which holds whole numbers exactly up to 2 to the power
            // of 53.
            state->replyTo(double(m_reelComment));
            return waitShown(m_sheetScene->view->contentItem(), QStringLiteral("reelReplyBannerText"));
        }
        if (row == QLatin1String("searchDialog")) {
            RecentSearches *recents = RecentSearches::shared(app->services()->preferences(), app->services()->server());
            Movie recent;
            recent.id = 9001;
            recent.title = kSeriesDownload;
            // Added before the screen opens, so that there is a recent title at index 0 for the
            // removal question below.
            recents->addTitle(recent);
            QQuickItem *screen = open(QStringLiteral("/search"), {}, QStringLiteral("searchScreen"));
            auto *state = screen ? find<SearchScreenState>(screen, QStringLiteral("searchState")) : nullptr;
            if (!state)
                return nullptr;
            state->askRemoveRecentTitle(0);
            return waitShown(screen, QStringLiteral("searchConfirmText"));
        }
        if (row == QLatin1String("cwRemoveDialog")) {
            // The home tab, under the pushed screens: the first title of its row with a Latin name.
            HomePageState *state = nullptr;
            // The state is searched for on each poll, because the home page may not have built it
            // yet when this row starts.
            if (!QTest::qWaitFor(
                    [&] {
                        state = find<HomePageState>(window(), QStringLiteral("homePageState"));
                        return state && state->continueWatching()->rowCount() > 0;
                    },
                    15000))
                return failed("no continue-watching row");
            for (int i = 0; i < state->continueWatching()->rowCount(); ++i) {
                const QString title = state->continueWatching()->itemAt(i).value(QStringLiteral("title")).toString();
                // The row's order and titles come from the server, so any title with a Latin first
                // letter will do: "Silent River" matches, while one that opens with a digit or a
                // Persian letter is passed over.
                if (title.contains(QRegularExpression(QStringLiteral("^[A-Za-z]")))) {
                    // The data table leaves this row's name empty; the test function takes the
                    // name from here instead.
                    m_name = title;
                    state->requestRemoveContinueWatching(i);
                    return waitShown(window()->contentItem(), QStringLiteral("homeRemoveText"));
                }
            }
            return failed("no title of the row opens with a Latin letter");
        }
        if (row == QLatin1String("playlistRemoveDialog")) {
            // The demo user's playlist 2 with the Latin film in it; its removal asks first.
            try {
                // Refused when it is there already, which is as good.
                (void)await(app->services()->api()->addToPlaylist(kOwnPlaylist, devserver::DevSeed::LatinMovie, app->fx().demoUserId()));
            } catch (const std::exception &) {
            }
            QQuickItem *screen = open(QStringLiteral("/edit-playlist"), kOwnPlaylist, QStringLiteral("editPlaylistScreen"));
            auto *state = screen ? screen->property("pageState").value<QObject *>() : nullptr;
            // Only the end of loading is awaited, whatever the outcome. A load that failed is
            // caught below, when the film is not found among the titles.
            if (!state || !QTest::qWaitFor([state] { return state->property("status").value<EditPlaylistScreenState::Status>() != EditPlaylistScreenState::Status::Loading; }, 15000))
                return failed("the playlist did not load");
            int at = -1;
            // Asks for titles at 0, 1, 2 and so on until one is empty or the call fails, which
            // marks the end of the list. The limit of 500 keeps the loop finite, and a hit ends it
            // through the check on the index.
            for (int i = 0; at < 0 && i < 500; ++i) {
                QString title;
                if (!QMetaObject::invokeMethod(state, "itemTitle", Q_RETURN_ARG(QString, title), Q_ARG(int, i)) || title.isEmpty())
                    break;
                if (title == QLatin1String("Silent River"))
                    at = i;
            }
            if (at < 0)
                return failed("the film is not among the playlist's titles");
            // Sets the index of the title in question directly on the screen, in place of a tap on
            // its remove button.
            screen->setProperty("removing", at);
            return waitShown(screen, QStringLiteral("editPlaylistRemoveText"));
        }
        if (row == QLatin1String("unfollowSheet")) {
            // The Latin commenter, followed: the unfollow sheet names them.
            app->server().seed().addFollow(app->fx().demoUserId(), m_commenter);
            QQuickItem *screen = open(QStringLiteral("/public-profile"), m_commenter, QStringLiteral("publicProfileScreen"));
            auto *state = screen ? screen->property("profileState").value<QObject *>() : nullptr;
            // The follow is put straight into the server's data, so the profile has to load it
            // first. Toggling before the status reads "following" would not be a request to
            // unfollow.
            if (!state || !QTest::qWaitFor([state] { return state->property("followStatus").toString() == QLatin1String("following"); }, 15000))
                return failed("the profile did not show the follow");
            QMetaObject::invokeMethod(state, "toggleFollow");
            return waitShown(window()->contentItem(), QStringLiteral("publicProfileUnfollowText"));
        }
        if (row == QLatin1String("actorBio")) {
            QQuickItem *screen = open(QStringLiteral("/actor"), kActorWithBio, QStringLiteral("actorPage"));
            return screen ? waitShown(screen, QStringLiteral("actorBio")) : nullptr;
        }
        if (row == QLatin1String("actorsNotFound")) {
            QQuickItem *screen = open(QStringLiteral("/all-actors"), {}, QStringLiteral("allActorsScreen"));
            auto *state = screen ? screen->property("pageState").value<AllActorsState *>() : nullptr;
            if (!state)
                return nullptr;
            // The search must find nobody for the empty text to appear. The exclamation mark is
            // part of the expected name and, like other punctuation, would drift if the query were
            // not kept whole.
            state->runSearch(QStringLiteral("Zorro!"));
            return waitShown(screen, QStringLiteral("actorsEmptyText"));
        }
        if (row == QLatin1String("filteredEmpty")) {
            QQuickItem *screen = open(QStringLiteral("/filtered-movies"),
                                      QVariantMap{{QStringLiteral("filterType"), QStringLiteral("genre")},
                                                  {QStringLiteral("filterValue"), QStringLiteral("Film-Noir")}},
                                      QStringLiteral("filteredMoviesScreen"));
            // The text is looked up below the empty state and not below the screen, so a text of
            // the same name elsewhere on the page is not taken for it.
            QQuickItem *empty = screen ? waitShown(screen, QStringLiteral("filteredMoviesEmpty")) : nullptr;
            return empty ? waitShown(empty, QStringLiteral("browseStateText")) : nullptr;
        }
        // A row name without a branch ends here; the test then fails with that name and no reason.
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // Comes before the app is built, so that the downloads screen does not start from state
        // kept by the process.
        DownloadsScreenState::resetProcessStateForTests();
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));

        devserver::DevSeed &seed = app->server().seed();
        const qint64 commenter = seed.addUser({kCommenter, {}, {}, {}, false, false});
        m_commenter = commenter;
        // The fourth value is the comment being answered: 0 makes this a comment of its own, while
        // the next call passes this comment's id and so becomes a reply to it.
        const qint64 parent = seed.addComment({devserver::DevSeed::LatinMovie, commenter, QStringLiteral("فیلم خوبی بود"), 0, 4});
        seed.addComment({devserver::DevSeed::LatinMovie, app->fx().demoUserId(), QStringLiteral("موافقم"), parent, 0});
        m_reel = seed.addReel({app->fx().demoUserId(), 0, QStringLiteral("ریل نظرها"), {}, {}, true});
        m_reelComment = seed.addReelComment({m_reel, commenter, QStringLiteral("عالی بود"), 0, false});
        // The biography opens with the Latin name, so a plain first-strong-letter rule would lay
        // the paragraph out left to right; the actorBio row checks that it does not.
        seed.setActorBio(kActorWithBio, kActorName + QStringLiteral(" بازیگر سینما و تلویزیون است که کار خود را با تئاتر آغاز کرد."));

        // A series of two downloaded episodes.
        DownloadDatabase *db = app->services()->downloadDatabase();
        // Both episodes carry series id 9100, with movie ids 9101 and 9102, and their creation
        // times are 1000 apart. Status, progress and byte counts agree on a finished download,
        // which puts them on the completed tab.
        for (int e = 1; e <= 2; ++e) {
            db->insertDownload({{QStringLiteral("kind"), QStringLiteral("episode")},
                                {QStringLiteral("movie_id"), 9100 + e},
                                {QStringLiteral("title"), episodeTitle(kSeriesDownload, e)},
                                {QStringLiteral("series_id"), 9100},
                                {QStringLiteral("status"), QStringLiteral("completed")},
                                {QStringLiteral("progress"), 1.0},
                                {QStringLiteral("file_size"), 1000},
                                {QStringLiteral("downloaded_bytes"), 1000},
                                {QStringLiteral("quality"), QStringLiteral("720p")},
                                {QStringLiteral("file_path"), QString()},
                                {QStringLiteral("created_at"), qint64(1717200000000) + e * 1000}});
        }
    }
    void cleanup()
    {
        // The scene goes first, as its sheet was created under the context that the scope
        // provides.
        m_sheetScene.reset();
        m_sheetScope.reset();
        // Back to the shell for the next row.
        while (nav()->pop()) {
        }
        // This dialog belongs to the home page, which is never popped, so it has to be closed by
        // hand. The answer is no, which leaves the title in its row.
        if (auto *home = find<HomePageState>(window(), QStringLiteral("homePageState")); home && home->removeDialogOpen())
            home->answerRemoveDialog(false);
        // The pushed screens slide out and go, their sheets and dialogs with them.
        const QStringList gone{QStringLiteral("watchScreen"),     QStringLiteral("movieDetailsPage"), QStringLiteral("playerScreen"),
                               QStringLiteral("downloadsScreen"), QStringLiteral("searchScreen"),     QStringLiteral("actorPage"),
                               QStringLiteral("allActorsScreen"), QStringLiteral("filteredMoviesScreen"), QStringLiteral("editPlaylistScreen"),
                               QStringLiteral("publicProfileScreen"), QStringLiteral("publicProfileUnfollowText"),
                               QStringLiteral("pickerTitleLine"), QStringLiteral("composerHeading"),  QStringLiteral("homeRemoveText")};
        // The next row must not start while an old item is still shown, since items are found by
        // name alone. Both link picker rows wait for "pickerTitleLine", for example, and the
        // second could otherwise measure the line of the first.
        for (const QString &name : gone)
            QTRY_VERIFY2(!shownBelow(window()->contentItem(), name), qPrintable(name));
    }
    void cleanupTestCase()
    {
        app.reset();
    }

    void namesKeepTheLineRightToLeft_data()
    {
        // Selects the branch of lineOf, so each value here needs a matching one there.
        QTest::addColumn<QString>("row");
        // Empty: the Latin title the screen shows.
        QTest::addColumn<QString>("name");
        // A Persian word of the line (empty for a name shown alone) and whether the name comes
        // before it in the text: it then lies to its right.
        QTest::addColumn<QString>("persian");
        // Read only when there is a Persian word to compare with; for a name shown alone its value
        // has no effect.
        QTest::addColumn<bool>("nameFirst");
        QTest::addRow("link picker, episode line") << "pickerEpisode" << "The Frozen Kingdom" << "فصل" << true;
        // With no Persian word only two things are checked: the line still reads right to left
        // although all its letters are Latin, and the name keeps its order.
        QTest::addRow("link picker, title line") << "pickerTitle" << "Silent River" << "" << false;
        QTest::addRow("player's title line") << "playerTitle" << "Silent River" << "" << false;
        QTest::addRow("download card title") << "downloadCard" << kSeriesDownload << "" << false;
        QTest::addRow("download delete dialog") << "downloadDialog" << kSeriesDownload << "مطمئنی" << false;
        QTest::addRow("download toast") << "downloadToast" << kSeriesDownload << "حذف" << true;
        QTest::addRow("comment reply line") << "commentReply" << kCommenter << "پاسخ" << false;
        QTest::addRow("reply composer heading") << "composerHeading" << kCommenter << "پاسخ" << false;
        QTest::addRow("continue-watching removal dialog") << "cwRemoveDialog" << "" << "مطمئنی" << false;
        // This name has punctuation at both ends: the "@" must stay at its far left and the
        // underscore at its far right.
        QTest::addRow("reel comments reply banner") << "reelReplyBanner" << QStringLiteral("@") + kCommenter << "پاسخ" << false;
        QTest::addRow("recent search dialog") << "searchDialog" << kSeriesDownload << "جستجوهای" << true;
        QTest::addRow("playlist title removal dialog") << "playlistRemoveDialog" << "Silent River" << "پلی‌لیست" << true;
        QTest::addRow("unfollow sheet") << "unfollowSheet" << kCommenter << "نخواهید" << true;
        QTest::addRow("actor biography") << "actorBio" << kActorName << "بازیگر" << true;
        QTest::addRow("actor search without result") << "actorsNotFound" << "Zorro!" << "بازیگری" << false;
        QTest::addRow("genre without titles") << "filteredEmpty" << "Film-Noir" << "فیلمی" << false;
    }
    void namesKeepTheLineRightToLeft()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, persian);
        QFETCH(bool, nameFirst);
        QQuickItem *label = lineOf(row);
        QVERIFY2(label, qPrintable(row + QLatin1Char(' ') + m_failure));
        // Must follow lineOf, which fills in the name found on screen.
        if (name.isEmpty())
            name = m_name;
        const TextLine line(label);
        // Also guards the index arithmetic below, which needs the name to be present in the text.
        QVERIFY2(line.text().contains(name), qPrintable(QStringLiteral("«%1» in «%2»").arg(name, line.text())));
        QVERIFY2(line.rightToLeft(), qPrintable(line.text()));

        // The name whole, in its own order: its first letter left of its last character.
        const qsizetype at = line.text().indexOf(name);
        // The spans are left and right edges on the laid-out line. For "river_" they belong to the
        // "r" at the name's index and to the underscore five characters on.
        const auto first = line.charSpan(at);
        const auto last = line.charSpan(at + name.size() - 1);
        QVERIFY(first && last);
        // Half a pixel is allowed for rounding. With the "r" at 100 to 104 and the underscore at
        // 140 to 145 the check holds; an underscore that drifted to 90 to 95 fails it, as 104 is
        // more than 90.5.
        QVERIFY2(first->second <= last->first + 0.5, qPrintable(line.text()));

        if (!persian.isEmpty()) {
            const auto nameSpan = line.span(name);
            const auto word = line.span(persian);
            QVERIFY(nameSpan && word);
            // In a right-to-left line what comes first in the text lies further right. A name at
            // 240 to 330 that precedes a word at 200 to 230 passes, since 230 is at most 240.5; if
            // the name comes second, the roles are swapped.
            if (nameFirst)
                QVERIFY2(word->second <= nameSpan->first + 0.5, qPrintable(line.text()));
            else
                QVERIFY2(nameSpan->second <= word->first + 0.5, qPrintable(line.text()));
        }

        // Only this row takes the picture, after its checks, while the sheet is still open;
        // cleanup would close it.
        if (row == QLatin1String("pickerEpisode")) {
            QQuickItem *page = shownBelow(window()->contentItem(), QStringLiteral("watchScreen"));
            QObject *sheet = page ? page->property("linkPicker").value<QObject *>() : nullptr;
            QVERIFY(sheet);
            QTRY_VERIFY(sheet->property("opened").toBool()); // in, after its entrance
            auto *picker = sheet->property("pickerState").value<QObject *>();
            QVERIFY(picker);
            // Without this wait the picture could show the picker still loading instead of its
            // links.
            QTRY_VERIFY(!picker->property("loading").toBool());
            // Saving is part of the check, so a picture that cannot be written fails the row.
            QVERIFY(window()->grabWindow().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/newcomer"), QStringLiteral("link-picker-episode"))));
        }
    }
};

// The class is declared in a source file and uses Q_OBJECT, so its generated meta-object code has
// to be included below.
QTEST_MAIN(TestNamesInPersianLines)
#include "test_names_in_persian_lines.moc"
