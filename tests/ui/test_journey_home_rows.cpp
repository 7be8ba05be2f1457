// Journey: a home row's end by mouse. Signed in through the forms, the home tab is scrolled with
// the wheel to the best recent movies; that row is dragged with the mouse, a person's drag at a
// time, until its "مشاهده همه" tile is in full view, which no drag ends by opening a title; a
// click on the tile opens the whole section's list ("/all-movies").
#include "journey_support.h"

#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"

#include <QTest>

using namespace nivra::test;
using namespace nivra::test::journey;

class TestJourneyHomeRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        QVERIFY(m_fx->isListening());
    }
    void cleanupTestCase() { m_fx.reset(); }

    void dragARowToItsSeeAllTile()
    {
        Shots shots(QStringLiteral("7-home-rows"));
        AppHarness app;
        QVERIFY(app.start());
        QQuickWindow *w = app.window();
        QVERIFY(signInThroughTheForms(w, shots, QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        NavigationProvider *nav = app.runtime()->state()->navigation();

        QQuickItem *scroll = waitShown(w, QStringLiteral("home_scroll"));
        QVERIFY(scroll);
        QQuickItem *section = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((section = itemsNamed(scroll, QStringLiteral("home_best_movies_row")).value(0)), kStepTimeoutMs);
        QVERIFY(scrollUntilShown(w, scroll, section, QStringLiteral("homeRowCard0")));
        QQuickItem *row = itemsNamed(section, QStringLiteral("homePosterRow")).value(0);
        QVERIFY(row);
        QQuickItem *tile = itemsNamed(row, QStringLiteral("seeAllTile")).value(0);
        QVERIFY(tile);
        QVERIFY(!isShown(tile));
        shots.take(w, QStringLiteral("row-at-its-start"));

        QVERIFY(dragRowUntilShown(w, row, tile));
        QCOMPARE(nav->pushedRouteText(), QString());
        shots.take(w, QStringLiteral("row-at-its-end"));

        // Once it stands still: a row still gliding after the drag takes a press to stop itself,
        // and a card widening under the resting pointer moves the tile.
        QVERIFY(clickWhenStill(w, tile));
        QTRY_COMPARE_WITH_TIMEOUT(nav->pushedRouteText(), QStringLiteral("/all-movies"), kStepTimeoutMs);
        QCOMPARE(nav->pushedArgument().toString(), QStringLiteral("best-recent-movies"));
        QVERIFY(waitShown(w, QStringLiteral("allMoviesScreen")));
        shots.take(w, QStringLiteral("all-movies"));
    }
};

QTEST_MAIN(TestJourneyHomeRows)
#include "test_journey_home_rows.moc"
