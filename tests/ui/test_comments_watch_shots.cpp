// The acceptance pictures of the comments section and the watch page against the dev server,
// written to shots/comments_watch/: the comment thread three levels deep (pinned, verified,
// spoiler cover, a reply with a mention, a hashtag and literal markup), the comments section in
// its page, the composer with the four-criteria rating and in reply mode, the sort sheet, the
// watch page of a series (by record and by id alone), of a film, and the season download sheet.
// Built twice: offscreen (software) and under Xvfb (OpenGL, the pictures in a gl/ folder).
#include "features/title/domain/watch_seasons.h"
#include "features/title/presentation/comment_composer_state.h"
#include "features/title/presentation/comments_tab_state.h"
#include "features/title/presentation/title_page_state.h"
#include "features/title/presentation/watch_screen_state.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

namespace {

// `NIVRA_SHOTS_DIR` has to be defined by the build as a string literal, since it is joined to the
// folder name at compile time. `shotFile` turns the folder and the bare name into the path, so
// tests pass names without a folder.
QString shotPath(const QString &name)
{
    return shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/comments_watch"), name);
}

// Lets pictures arrive and entrance animations end before a picture is taken.
void settle(int ms = 500)
{
    // `qWait` keeps the event loop turning, so replies, timers and animations go on during the
    // wait; a plain sleep would freeze them and change nothing on screen. It checks no condition,
    // so tests first wait for the state they need and only then call this.
    QTest::qWait(ms);
}

// The first top-level comment with replies that have replies of their own.
const Comment *deepThread(const QList<Comment> &comments)
{
    // Looks two levels down: a comment with five replies that nobody answered is passed over, one
    // with a single answered reply is taken. The result points into the caller's list and is good
    // only as long as that list lives unchanged.
    for (const Comment &c : comments) {
        for (const Comment &r : c.replies) {
            if (!r.replies.isEmpty())
                return &c;
        }
    }
    // No such thread in the data gives null, which callers have to check before use.
    return nullptr;
}

} // namespace

// One title rig serves all the tests: `initTestCase` makes it, `cleanupTestCase` drops it, and
// each test builds its own window on top. The pictures are only saved, not compared with a
// reference, so what can fail is the checks made around them and the saving itself.
class TestCommentsWatchShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DefaultTitleRig> titles;

    // Reads through the rig, so it may be called only between `initTestCase` and
    // `cleanupTestCase`.
    Movie details(qint64 id) { return titles->details(id); }

    // The title page of `id`, settled, scrolled so that its action card (with the comments
    // section) fills the window.
    std::unique_ptr<QmlScreen> titlePage(qint64 id, QSize size = {1280, 800})
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("MovieDetailsPage"),
                                                  QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(details(id))}}, size);
        // A page that did not load is handed back as it is, so that the calling test can fail with
        // `errors()` as its message. The QVERIFY macros return without a value and so cannot be
        // used in a helper that returns a pointer.
        if (!screen->root())
            return screen;
        // Null if the page has no such property; the wait below tests for that on each try, so it
        // runs out instead of crashing.
        auto *state = screen->root()->property("pageState").value<TitlePageState *>();
        // Running out of time only warns: the test goes on and its own checks decide.
        if (!QTest::qWaitForWindowExposed(screen->view())
            || !QTest::qWaitFor([state] { return state && !state->castLoading() && !state->commentsLoading() && !state->loadingDetails(); }))
            qWarning() << "the page did not settle";
        settle(300);
        auto *list = screen->find<QQuickItem>(QStringLiteral("titleList"));
        auto *section = screen->find<QQuickItem>(QStringLiteral("commentsSection"));
        if (list && section) {
            // Measured against the list's content item, not the window, so the number is already
            // in the terms of `contentY` whatever the present scroll.
            const qreal top = section->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
            // The furthest the list can scroll. It is negative when the content is shorter than
            // the list, hence the `max` with 0 below: `std::clamp` needs its lower bound not above
            // its upper one.
            const qreal maxY = list->property("contentHeight").toReal() - list->height();
            // Leaves 120 px above the section where there is room. With the section at 900,
            // content of 1500 and a list 800 high, 780 is wanted but the end is at 700, so 700 is
            // set.
            list->setProperty("contentY", std::clamp(top - 120, 0.0, std::max(0.0, maxY)));
        }
        settle(300);
        return screen;
    }
    // Null when the page has no comments section or the section has no state yet; tests verify the
    // result before using it.
    static CommentsTabState *tabOf(const QmlScreen &screen)
    {
        auto *tab = screen.find<QQuickItem>(QStringLiteral("commentsTab"));
        return tab ? tab->property("tabState").value<CommentsTabState *>() : nullptr;
    }
    // Opens every level of the deep thread.
    static bool openDeepThread(CommentsTabState *tab)
    {
        const Comment *thread = deepThread(tab->model()->comments());
        if (!thread)
            return false;
        // A `std::function`, because the lambda calls itself by name. Parents are toggled before
        // their replies, and replies without answers are left alone: for A with replies B
        // (answered by C) and D, the calls are A, then B.
        std::function<void(const Comment &)> open = [&](const Comment &c) {
            tab->toggleReplies(c.id);
            for (const Comment &r : c.replies) {
                if (!r.replies.isEmpty())
                    open(r);
            }
        };
        open(*thread);
        return true;
    }

    // `settings` become the screen's starting properties: tests pass either a whole `movie` record
    // or just a `movieId`.
    std::unique_ptr<QmlScreen> watchScreen(const QVariantMap &settings)
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("WatchScreen"), settings, QSize(1280, 800));
        if (!screen->root())
            return screen;
        auto *state = screen->root()->property("watchState").value<WatchScreenState *>();
        // Both flags matter: with only an id given, the title has to be fetched too. As on the
        // title page, a timeout warns and leaves the verdict to the test.
        if (!QTest::qWaitForWindowExposed(screen->view())
            || !QTest::qWaitFor([state] { return state && !state->loading() && !state->titlePending(); }, 10000))
            qWarning() << "the watch page did not settle";
        settle(800);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        titles = std::make_unique<DefaultTitleRig>();
        // A failure here makes Qt Test skip all the picture tests, so none of them runs against a
        // rig that is not ready.
        QVERIFY(titles->ready());
    }
    void cleanupTestCase()
    {
        titles.reset();
    }

    // --- comments -----------------------------------------------------------------------------

    void commentThreadThreeDeep()
    {
        // The section alone, tall enough for the whole thread.
        TitlePageState page;
        // `page` is declared before the scene that gets a pointer to it, so it is destroyed after
        // it. Swapping the two would leave the QML side with a dead page state while it is torn
        // down.
        page.setRouteMovie(QVariant::fromValue(details(1)));
        page.start();
        QTRY_VERIFY_WITH_TIMEOUT(!page.commentsLoading(), 10000);
        // In an item of its own: the section lays itself out right to left, as in the page.
        QmlScene screen("import QtQuick\nimport Nivra\nItem { property alias section: s\n"
                        "  CommentsTab { id: s; anchors.fill: parent; anchors.margins: 12; fill: true } }\n",
                        QSize(560, 1500), QUrl(QStringLiteral("qrc:/nivra-test/CommentsThread.qml")), QColor(0xFF0A0A0AU));
        QVERIFY2(screen.root(), qPrintable(screen.errors));
        auto *section = screen.root()->property("section").value<QQuickItem *>();
        QVERIFY(section);
        // Handed over only once the comments are loaded; the tab state is read from the section
        // after this.
        section->setProperty("pageState", QVariant::fromValue(&page));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        auto *tab = section->property("tabState").value<CommentsTabState *>();
        QVERIFY(tab);
        // `openDeepThread` looks once and does not wait, so the rows must be there before it is
        // called.
        QTRY_VERIFY(tab->model()->rowCount() > 0);
        QVERIFY(openDeepThread(tab));
        // Pinned, verified and spoiler marks are on the rows shown.
        const auto *first = tab->model()->commentAt(0);
        // The rest of the test leans on row 0 being the pinned comment, as it is also the one
        // revealed below. Only the pin is asserted; the other marks are left to the eye.
        QVERIFY(first && first->isPinned);
        settle(700);
        QVERIFY(screen.view->grabWindow().save(shotPath(QStringLiteral("comments-thread"))));

        // The spoiler revealed.
        tab->reveal(first->id);
        settle(500);
        QVERIFY(screen.view->grabWindow().save(shotPath(QStringLiteral("comments-thread-revealed"))));
    }

    void commentFocusedFromANotification()
    {
        // The page opened at a reply: its parent's replies open and the reply glows.
        const QList<QJsonObject> maps = QCoro::waitFor(titles->rig.services->api()->getComments(1));
        const QList<Comment> comments = Comment::parseList(maps, titles->rig.services->api()->server());
        const Comment *thread = deepThread(comments);
        QVERIFY(thread && !thread->replies.isEmpty());
        // The first reply sits one level down, so it has no row until its parent is opened. The id
        // is fetched rather than written in, so the test follows the data of the server.
        const qint64 replyId = thread->replies.first().id;
        TitlePageState page;
        page.setRouteMovie(QVariant::fromValue(details(1)));
        // Set before `start()`, so the target is known when loading begins.
        page.setHighlightReplyId(replyId);
        page.start();
        QTRY_VERIFY_WITH_TIMEOUT(!page.commentsLoading(), 10000);
        QmlScene screen("import QtQuick\nimport Nivra\nItem { property alias section: s\n"
                        "  CommentsTab { id: s; anchors.fill: parent; anchors.margins: 12; fill: true } }\n",
                        QSize(560, 900), QUrl(QStringLiteral("qrc:/nivra-test/CommentsFocus.qml")), QColor(0xFF0A0A0AU));
        QVERIFY2(screen.root(), qPrintable(screen.errors));
        auto *section = screen.root()->property("section").value<QQuickItem *>();
        section->setProperty("pageState", QVariant::fromValue(&page));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        auto *tab = section->property("tabState").value<CommentsTabState *>();
        // Nothing in this test opens the thread, so a row for the reply shows that the section
        // opened the parent by itself.
        QTRY_VERIFY(tab && tab->model()->rowOf(replyId) >= 0);
        QVERIFY(tab->model()->data(tab->model()->index(tab->model()->rowOf(replyId)), CommentThreadModel::HighlightedRole).toBool());
        settle(800);
        QVERIFY(screen.view->grabWindow().save(shotPath(QStringLiteral("comments-focused"))));
    }

    void commentsInThePage()
    {
        auto screen = titlePage(1);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *tab = tabOf(*screen);
        QVERIFY(tab);
        QVERIFY(openDeepThread(tab));
        settle(600);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("comments-page"))));
    }

    void composerNewWithRating()
    {
        auto screen = titlePage(1);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *host = screen->find<QQuickItem>(QStringLiteral("commentsTab"));
        QVERIFY(host);
        // QML functions with untyped parameters take QVariant, so both arguments are wrapped. The
        // invalid variant in place of a comment id asks for a new comment, which the `replyMode`
        // check below confirms.
        QMetaObject::invokeMethod(host, "openComposer", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QString()));
        QObject *sheet = nullptr;
        // Two different things share a name: `composer` on the section is the sheet, and
        // `composer` on the sheet is its C++ state.
        QTRY_VERIFY((sheet = host->property("composer").value<QObject *>()) != nullptr);
        auto *composer = sheet->property("composer").value<CommentComposerState *>();
        QVERIFY(composer);
        QVERIFY(!composer->replyMode());
        if (auto *field = find<QQuickItem>(sheet, QStringLiteral("commentField")))
            field->setProperty("text", QStringLiteral("فصل دوم خیلی بهتر از فصل اول بود، مخصوصاً موسیقی متن."));
        const int values[] = {7, 8, 8, 8};
        for (int i = 0; i < 4; ++i)
            composer->setCriterion(i, values[i]);
        composer->setHasSpoiler(true);
        // The mean of 7, 8, 8, 8 is 7.75. Halving that for five stars gives 3.875, which would
        // read 3.9; the expected 4.0 fits a mean rounded to 8 first and halved after.
        QCOMPARE(composer->summaryText(composer->overall()), QStringLiteral("۴٫۰"));
        // The stars light by their own place: 7 is three full stars and a half.
        auto *firstRow = find<QQuickItem>(sheet, QStringLiteral("ratingRow_0"));
        QVERIFY(firstRow);
        QString lit;
        for (int i = 0; i < 5; ++i) {
            auto *star = find<QQuickItem>(firstRow, QStringLiteral("commentStar_%1").arg(i));
            QVERIFY(star);
            // One letter a star, so a failure prints the whole row at once. A star covers two
            // points: 7 fills stars 0 to 2 with six, gives the seventh to star 3 as a half and
            // leaves star 4 empty.
            lit += star->property("full").toBool() ? QLatin1Char('F') : (star->property("half").toBool() ? QLatin1Char('H') : QLatin1Char('-'));
        }
        QCOMPARE(lit, QStringLiteral("FFFH-"));
        settle(700);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("composer-new"))));
    }

    void composerReply()
    {
        auto screen = titlePage(1);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *host = screen->find<QQuickItem>(QStringLiteral("commentsTab"));
        auto *tab = tabOf(*screen);
        QVERIFY(host && tab && !tab->model()->comments().isEmpty());
        const Comment &c = tab->model()->comments().first();
        // A real comment id in the first argument is what puts the composer in reply mode.
        QMetaObject::invokeMethod(host, "openComposer", Q_ARG(QVariant, QVariant(c.id)), Q_ARG(QVariant, c.username));
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = host->property("composer").value<QObject *>()) != nullptr);
        auto *composer = sheet->property("composer").value<CommentComposerState *>();
        QVERIFY(composer && composer->replyMode());
        if (auto *field = find<QQuickItem>(sheet, QStringLiteral("commentField")))
            field->setProperty("text", QStringLiteral("موافقم @demo"));
        // No spoiler switch that would not be sent.
        auto *spoiler = find<QQuickItem>(sheet, QStringLiteral("spoilerRow"));
        // Passes both when the row was never created and when it exists but is hidden.
        QVERIFY(!spoiler || !spoiler->isVisible());
        settle(700);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("composer-reply"))));
    }

    void sortSheet()
    {
        auto screen = titlePage(1);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *host = screen->find<QQuickItem>(QStringLiteral("commentsTab"));
        auto *tab = tabOf(*screen);
        QVERIFY(host && tab);
        // Chosen before the sheet opens, so the picture shows it with a sort set by the test.
        tab->setSortIndex(1);
        QMetaObject::invokeMethod(host, "openSort");
        QTRY_VERIFY(host->property("sortSheet").value<QObject *>() != nullptr);
        settle(700);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("sort-sheet"))));
    }

    // --- the watch page -----------------------------------------------------------------------

    void watchSeries()
    {
        // The episodes cache is static and outlives a screen. Three tests open this same series,
        // so each empties it first and does not depend on which of them ran before.
        WatchSeasons::episodesCache().clear();
        auto screen = watchScreen({{QStringLiteral("movie"), QVariant::fromValue(details(devserver::DevSeed::MultiSeason))}});
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("watchState").value<WatchScreenState *>();
        QVERIFY(state->isSeries() && state->episodes()->count() > 0);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("watch-series"))));

        // Scrolled to the episodes: consecutive cards show consecutive slices of one poster.
        auto *scroll = screen->find<QQuickItem>(QStringLiteral("watchScroll"));
        QVERIFY(scroll);
        scroll->setProperty("contentY", 480);
        auto *second = screen->find<QQuickItem>(QStringLiteral("episodeCard_1"));
        QVERIFY(second);
        auto *glass = find<QQuickItem>(second, QStringLiteral("episodeGlass"));
        QVERIFY(glass);
        // Each card works out its slice from its place in the run, so the glass must know the
        // number of all episodes, not just of the cards on screen.
        QCOMPARE(glass->property("count").toInt(), state->episodes()->count());
        settle(300);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("watch-series-episodes"))));
    }

    void watchSeriesById()
    {
        WatchSeasons::episodesCache().clear();
        auto screen = watchScreen({{QStringLiteral("movieId"), qint64(devserver::DevSeed::MultiSeason)}});
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("watchState").value<WatchScreenState *>();
        QVERIFY(state->isSeries() && state->episodes()->count() > 0);
        // Only the id was given, so a title here must have come from loading the record.
        QVERIFY(!state->title().isEmpty());
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("watch-series-by-id"))));
    }

    void watchFilm()
    {
        auto screen = watchScreen({{QStringLiteral("movie"), QVariant::fromValue(details(devserver::DevSeed::LatinMovie))}});
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("watchState").value<WatchScreenState *>();
        QVERIFY(!state->isSeries());
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("watch-film"))));
    }

    void seasonDownloadSheet()
    {
        WatchSeasons::episodesCache().clear();
        auto screen = watchScreen({{QStringLiteral("movie"), QVariant::fromValue(details(devserver::DevSeed::MultiSeason))}});
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("watchState").value<WatchScreenState *>();
        state->downloadSeason();
        // The sheet appears some time after the request, so the wait is longer than the usual five
        // seconds; the qualities are checked only once it exists.
        QTRY_VERIFY_WITH_TIMEOUT(screen->root()->property("seasonSheet").value<QObject *>() != nullptr, 15000);
        QVERIFY(!state->sheetQualities().isEmpty());
        settle(700);
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("season-sheet"))));
    }
};

QTEST_MAIN(TestCommentsWatchShots)
#include "test_comments_watch_shots.moc"
