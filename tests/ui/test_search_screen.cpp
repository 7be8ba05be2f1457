// The search screen in the running app, signed in against the dev server: Escape on tab 4
// clears a search before it does anything else, "/search" has a back button and tab 4 none,
// and the shots of the idle, loading, results, no-result and dialog states at two widths.
#include "data/session/auth_provider.h"
#include "features/auth/presentation/auth_gate_state.h"
#include "features/search/domain/recent_searches.h"
#include "features/search/presentation/search_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/app_services.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace nivra::test;

// The tests type into the running app's window and read the result from the search state. Items
// are found by object name, and the embedded property tells the screen of tab 4 from the pushed
// one, as both can exist at once.
class TestSearchScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    AppServices *services() const { return app->services(); }
    NavigationProvider *nav() const { return app->nav(); }
    QQuickWindow *window() const { return app->window(); }
    devserver::DevServer &server() const { return app->server(); }

    // The screen of tab 4, or the pushed one (the visible one wins).
    QQuickItem *screen(bool embedded) const
    {
        // Walks childItems(), the visual tree, because items made by views and loaders need not be
        // QObject children that findChild() would reach. The result is null until the screen
        // exists, so callers wait for it first.
        QList<QQuickItem *> todo{window()->contentItem()};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item->objectName() == QLatin1String("searchScreen") && item->property("embedded").toBool() == embedded)
                return item;
            todo.append(item->childItems());
        }
        return nullptr;
    }
    SearchScreenState *stateOf(QQuickItem *screenItem) const
    {
        return screenItem ? screenItem->findChild<SearchScreenState *>(QStringLiteral("searchState")) : nullptr;
    }
    QQuickItem *fieldOf(QQuickItem *screenItem) const
    {
        QList<QQuickItem *> todo{screenItem};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item->objectName() == QLatin1String("searchField"))
                return item;
            todo.append(item->childItems());
        }
        return nullptr;
    }
    // Goes on past a hidden item of the same name. isVisible() also takes the parents into
    // account, so an item under a hidden parent does not count.
    static bool visibleNamed(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem *item = todo.takeFirst();
            if (item->objectName() == name && item->isVisible())
                return true;
            todo.append(item->childItems());
        }
        return false;
    }

    void typeInto(QQuickItem *field, const QString &text)
    {
        // Key events go to the item with active focus, so the field must have it before the first
        // letter is sent.
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // Each character is sent as text without a key code, so letters outside ASCII, such as
        // Persian ones, can be typed too.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    void shot(const QString &name)
    {
        // The posters in view arrived (or failed) before the picture.
        QTRY_VERIFY_WITH_TIMEOUT(imagesSettled(window()->contentItem()), 10000);
        // The picture is saved, not compared with a reference: a shot fails when the window gives
        // no image or the file cannot be written.
        const QImage image = window()->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), name)));
    }

    // The first four characters of the most viewed title, without spaces at the ends: "The Matrix"
    // would give "The ", then "The". With no titles in the seed the result is empty.
    QString sampleQuery()
    {
        const QString title = server().seed().titleRecords(devserver::DevSeed::Order::MostViewed, 1).value(0).value(QStringLiteral("title")).toString();
        return title.left(4).trimmed();
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        // The app is started without signing in, so that a run without the needed graphics can be
        // skipped before the sign-in below.
        QVERIFY2(app->startApp(), qPrintable(app->failure()));
        auto *gate = app->gate();
        QVERIFY(gate);
        if (isOpenGlRun() && window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");
        QVERIFY2(app->signIn(), qPrintable(app->failure()));
        // The tabs belong to the shell, so no test may use the navigation before the gate shows
        // it.
        QTRY_COMPARE(gate->view(), AuthGateState::View::Shell);
    }

    void cleanup()
    {
        app.reset();
    }

    void escapeOnTheTabClearsFirst()
    {
        nav()->jumpToTab(SearchScreenState::kSearchTab);
        QTRY_VERIFY(screen(true) && screen(true)->isVisible());
        QQuickItem *page = screen(true);
        SearchScreenState *st = stateOf(page);
        QVERIFY(st);
        QCOMPARE(page->findChild<QQuickItem *>(QStringLiteral("searchAppBar"))->property("showBack").toBool(), false);
        QQuickItem *field = fieldOf(page);
        QVERIFY(field);
        typeInto(field, QStringLiteral("ab"));
        QTRY_COMPARE(st->query(), QStringLiteral("ab"));
        // One Escape has to do three things here: empty the field, return the view to idle and
        // take the focus from the field, all without leaving the tab.
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(st->view(), QStringLiteral("idle"));
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(!field->hasActiveFocus());
        QCOMPARE(nav()->currentIndex(), SearchScreenState::kSearchTab);
        // The next Escape is the shell's again (on a tab with nothing pushed: nothing).
        QVERIFY(!st->softBack());
        QTest::keyClick(window(), Qt::Key_Escape);
        QCOMPARE(nav()->currentIndex(), SearchScreenState::kSearchTab);

        // As a route: a back button, and Escape pops it even with text.
        nav()->jumpToTab(0);
        nav()->push(QStringLiteral("/search"));
        QTRY_VERIFY(screen(false) && screen(false)->isVisible());
        QQuickItem *pushed = screen(false);
        QCOMPARE(pushed->findChild<QQuickItem *>(QStringLiteral("searchAppBar"))->property("showBack").toBool(), true);
        // The same text as on the tab, but here a single Escape must bring the depth back to 0
        // instead of clearing the word first.
        typeInto(fieldOf(pushed), QStringLiteral("ab"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(nav()->depth(), 0);
    }

    // The field rides inside the results grid: the first results must not take the keyboard
    // from it while the word is still being typed.
    void typingGoesOnOnceResultsShow()
    {
        nav()->jumpToTab(SearchScreenState::kSearchTab);
        QTRY_VERIFY(screen(true) && screen(true)->isVisible());
        QQuickItem *page = screen(true);
        SearchScreenState *st = stateOf(page);
        QQuickItem *field = fieldOf(page);
        QVERIFY(st && field);
        const QString q = sampleQuery();
        // Two letters bring up the results and at least one more is needed to type afterwards:
        // "The" is sent as "Th", then "e".
        QVERIFY(q.size() >= 3);
        typeInto(field, q.left(2));
        QTRY_VERIFY(st->view() == QLatin1String("results") && st->results()->rowCount() > 0);
        // Sent directly and not through typeInto(), which would focus the field again and so hide
        // the loss of focus this test looks for.
        for (const QChar c : q.mid(2))
            QTest::sendKeyEvent(QTest::Click, window(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(field->property("text").toString(), q);
        QVERIFY(field->hasActiveFocus());
    }

    void shots_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("900") << 900;
    }
    void shots()
    {
        QFETCH(int, width);
        const QString w = QString::number(width);
        window()->resize(width, 800);
        // The list is shared by preferences and server. It is emptied first, so that the counts
        // checked below are exactly the 5 words and 4 titles added here.
        RecentSearches *recents = RecentSearches::shared(services()->preferences(), services()->server());
        recents->clearAll();
        for (const QJsonObject &json : server().seed().titleRecords(devserver::DevSeed::Order::BestRated, 4))
            recents->addTitle(Movie::fromJson(json, services()->server()));
        for (const QString &q : {QStringLiteral("اینسپشن"), QStringLiteral("breaking bad"), QStringLiteral("دارک"),
                                 QStringLiteral("interstellar"), QStringLiteral("جومونگ")})
            recents->addQuery(q);

        nav()->jumpToTab(SearchScreenState::kSearchTab);
        QTRY_VERIFY(screen(true) && screen(true)->isVisible());
        QQuickItem *page = screen(true);
        SearchScreenState *st = stateOf(page);
        // The trending titles have to be there before the idle shot, or it would show them still
        // loading.
        QTRY_VERIFY(!st->trendingLoading());
        QCOMPARE(st->recentQueries().size(), 5);
        QCOMPARE(st->recentTitles()->count(), 4);
        QTRY_VERIFY(visibleNamed(page, QStringLiteral("searchRecentQueries")));
        QVERIFY(visibleNamed(page, QStringLiteral("searchClearAll")));
        QTRY_VERIFY(visibleNamed(page, QStringLiteral("posterImage")));
        shot(QStringLiteral("idle-") + w);

        // Both dialogs are opened through the state and declined, so the recent lists stay as they
        // are.
        st->askClearAll();
        shot(QStringLiteral("dialog-clear-") + w);
        st->declineDialog();
        st->askRemoveRecentTitle(0);
        shot(QStringLiteral("dialog-remove-") + w);
        st->declineDialog();

        devserver::Fault stall;
        // The server holds back its answer to the search, which keeps the loading view up long
        // enough for its shot.
        stall.stall = true;
        server().setFault(QStringLiteral("search"), stall);
        typeInto(fieldOf(page), QStringLiteral("z"));
        QTRY_COMPARE(st->view(), QStringLiteral("loading"));
        shot(QStringLiteral("loading-") + w);
        server().clearFaults();
        // Empties the field before the next word is typed; otherwise the sample query would be
        // added to the "z" already there.
        st->softBack();

        const QString q = sampleQuery();
        typeInto(fieldOf(page), q);
        QTRY_COMPARE(st->view(), QStringLiteral("results"));
        // The results view can be up while a request is still running, so the shot waits for both.
        QTRY_VERIFY(!st->isLoading());
        shot(QStringLiteral("results-") + w);
        st->softBack();

        // A made-up word that is expected to match no title, which brings up the empty view.
        typeInto(fieldOf(page), QStringLiteral("qqqzzzxxx"));
        QTRY_COMPARE(st->view(), QStringLiteral("empty"));
        QTRY_VERIFY(!st->isLoading());
        shot(QStringLiteral("empty-") + w);
        st->softBack();
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
