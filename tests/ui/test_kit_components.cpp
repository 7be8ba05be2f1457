// The kit's QML components offscreen: poster rows and cards, the playlist card, the top-bar
// button badge, the app bar scrim, the bottom sheet, the segmented control, the skeletons, the
// widening card inside a right-to-left row and the pull to refresh.
#include "presentation/kit/backdrop_expand_hover.h"
#include "presentation/kit/floating_app_bar.h"
#include "presentation/kit/network_image.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace nivra::test;

namespace {

// Follows a widening card's animation step by step until it has stopped, so that the test
// goes on from the animation's end wherever the machine's load puts it. False only when it
// still runs after `ceilingMs`: an animation that never ends, not a slow one.
bool animationEnds(BackdropExpandController *ctrl, int ceilingMs = 60000)
{
    QSignalSpy steps(ctrl, &BackdropExpandController::tChanged);
    const QDeadlineTimer deadline(ceilingMs);
    while (ctrl->running()) {
        if (deadline.hasExpired())
            return false;
        // The step that ends the animation may leave `t` as it was and emit nothing: look at
        // the state again at least every 100 ms.
        steps.wait(int(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime()))));
    }
    return true;
}

QVariantList movies(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out.append(QVariantMap{{"id", i + 1}, {"title", QStringLiteral("فیلم %1").arg(i + 1)}, {"poster_url", QString()},
                               {"genre", QStringLiteral("درام")}, {"year", "2020"}});
    return out;
}

// A small QML scene (importing QtQuick, its controls and Nivra) in an offscreen view.
struct Scene : QmlScene
{
    explicit Scene(const QByteArray &body, QSize size = {800, 600})
        : QmlScene("import QtQuick\nimport QtQuick.Controls\nimport Nivra\n" + body, size,
                   QUrl(QStringLiteral("qrc:/kit-test/Scene.qml")))
    {
    }
};

} // namespace

class TestKitComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void desktopPosterRow_data()
    {
        QTest::addColumn<int>("titles");
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<int>("shown");
        QTest::newRow("desktop 40") << 40 << 1280.0 << 15;
        QTest::newRow("desktop 3") << 3 << 1280.0 << 3;
        QTest::newRow("desktop 0") << 0 << 1280.0 << 0;
        QTest::newRow("narrow 40") << 40 << 700.0 << 40;
    }
    void desktopPosterRow()
    {
        QFETCH(int, titles);
        QFETCH(qreal, windowWidth);
        QFETCH(int, shown);
        QmlScreen screen(QStringLiteral("PosterRow"), {{"items", movies(titles)}, {"windowWidth", windowWidth}});
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        QQuickItem *row = screen.root();
        QCOMPARE(row->property("titleCount").toInt(), shown);
        QCOMPARE(row->property("count").toInt(), shown + 1); // the see-all tile ends the row
        const bool desktop = windowWidth >= 800;
        QCOMPARE(row->implicitHeight(), desktop ? 285.0 : 258.0);
        QCOMPARE(row->property("cardWidth").toReal(), desktop ? 158.0 : 140.0);
        if (shown == 0) {
            auto *tile = screen.find(QStringLiteral("seeAllTile"));
            QVERIFY(tile && tile->isVisible());
        }
    }

    void cardWithoutPoster()
    {
        auto *loader = NetworkImageLoader::instance();
        const int before = loader->requestCount();
        QmlScreen screen(QStringLiteral("PosterCard"),
                         {{"movie", QVariantMap{{"id", 3}, {"title", "Solaris"}, {"poster_url", ""}}}, {"showBadge", false}});
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *art = screen.find(QStringLiteral("posterArt"));
        QVERIFY(art && art->isVisible());
        QCOMPARE(screen.find(QStringLiteral("posterImage"))->property("ready").toBool(), false);
        // The plain card shows the badge whatever showBadge says, with "8.0" for no score.
        QVERIFY(screen.find(QStringLiteral("posterBadge"))->isVisible());
        QCOMPARE(screen.find(QStringLiteral("imdbScore"))->property("text").toString(), QStringLiteral("8.0"));
        QCOMPARE(loader->requestCount(), before); // no image request
    }

    void cardModes()
    {
        QmlScreen both(QStringLiteral("PosterCard"),
                       {{"movie", QVariantMap{{"title", "A"}, {"imdb_score", "7.3"}}}, {"expandOnHover", true}, {"liftOnHover", true}});
        QCOMPARE(both.root()->property("mode").toString(), QStringLiteral("expand"));
        QVERIFY(both.find(QStringLiteral("expandCard")));
        QVERIFY(!both.find(QStringLiteral("liftCard")));
        QCOMPARE(both.find(QStringLiteral("imdbScore"))->property("text").toString(), QStringLiteral("7.3"));
        QmlScreen lift(QStringLiteral("PosterCard"), {{"movie", QVariantMap{{"title", "B"}}}, {"liftOnHover", true}});
        QVERIFY(lift.find(QStringLiteral("liftCard")));
        QVERIFY(lift.find(QStringLiteral("posterBadge"))->isVisible());
    }

    void playlistCard_data()
    {
        QTest::addColumn<qreal>("side");
        QTest::addColumn<QVariant>("titles");
        QTest::addColumn<QString>("titlesText");
        QTest::newRow("120 square, 12") << 120.0 << QVariant(12) << QStringLiteral("۱۲");
        QTest::newRow("300 square, text 7") << 300.0 << QVariant(QStringLiteral("7")) << QStringLiteral("۷");
    }
    void playlistCard()
    {
        QFETCH(qreal, side);
        QFETCH(QVariant, titles);
        QFETCH(QString, titlesText);
        const int before = NetworkImageLoader::instance()->requestCount();
        QmlScreen screen(QStringLiteral("PlaylistCard"),
                         {{"titleCount", titles}, {"likeCount", 3}, {"name", "لیست من"}, {"cover", ""}}, QSize(int(side), int(side)));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        QCOMPARE(screen.find(QStringLiteral("titlesBadge"))->property("text").toString(), titlesText);
        QCOMPARE(screen.find(QStringLiteral("likesBadge"))->property("text").toString(), QStringLiteral("۳"));
        QCOMPARE(screen.find(QStringLiteral("playlistScrim"))->height(), 88.0);
        QVERIFY(screen.find(QStringLiteral("playlistPlaceholder"))->isVisible());
        QCOMPARE(NetworkImageLoader::instance()->requestCount(), before);
        // In the right-to-left card the titles badge sits at the right.
        QVERIFY(screen.find(QStringLiteral("titlesBadge"))->x() > screen.find(QStringLiteral("likesBadge"))->x());
    }

    void iconButtonBadge()
    {
        QmlScreen many(QStringLiteral("AppBarIconButton"), {{"glyph", 0xE1BC}, {"count", 2500}}, QSize(46, 46));
        QCOMPARE(many.find(QStringLiteral("iconBadgeText"))->property("text").toString(), QStringLiteral("۹۹+"));
        QmlScreen none(QStringLiteral("AppBarIconButton"), {{"glyph", 0xE1BC}, {"count", 0}}, QSize(46, 46));
        QVERIFY(!none.find(QStringLiteral("iconBadge"))->isVisible());
        QmlScreen dot(QStringLiteral("AppBarIconButton"), {{"glyph", 0xE1BC}, {"dot", true}}, QSize(46, 46));
        QVERIFY(dot.find(QStringLiteral("iconBadge"))->isVisible());
        QCOMPARE(dot.find(QStringLiteral("iconBadgeText"))->property("text").toString(), QString());
    }

    void appBarScrimFollowsScroll()
    {
        Scene s("Item {\n"
                "  ListView { objectName: 'list'; anchors.fill: parent; model: 100\n"
                "    delegate: Rectangle { width: 400; height: 50; color: 'gray' } }\n"
                "  FloatingAppBar { objectName: 'bar'; width: parent.width; title: 'دانلودها' }\n"
                "}\n");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *bar = s.find(QStringLiteral("bar"));
        auto *list = s.find(QStringLiteral("list"));
        auto *watcher = bar->findChild<AppBarScrimWatcher *>();
        QVERIFY(watcher);
        QTRY_COMPARE(watcher->watchedCount(), 1);
        QCOMPARE(bar->property("scrimOn").toBool(), false);
        list->setProperty("contentY", 55);
        QTRY_COMPARE(bar->property("effectiveOpacity").toReal(), 0.5);
        list->setProperty("contentY", 110);
        QTRY_COMPARE(bar->property("effectiveOpacity").toReal(), 1.0);
        list->setProperty("contentY", 600);
        QTRY_COMPARE(bar->property("effectiveOpacity").toReal(), 1.0);
        list->setProperty("contentY", 0);
        QTRY_COMPARE(bar->property("scrimOn").toBool(), false);
    }

    // The title stays where it was when the scrim fades in and its own shadow goes: only the
    // shadow is dropped, the letters neither jump nor grow.
    void appBarTitleHoldsItsPlaceUnderTheScrim()
    {
        Scene s("Rectangle { color: 'black'\n"
                "  ListView { objectName: 'list'; anchors.fill: parent; model: 100\n"
                "    delegate: Item { width: 400; height: 50 } }\n"
                "  FloatingAppBar { objectName: 'bar'; width: parent.width; title: 'آمریکا' }\n"
                "}\n",
                QSize(400, 300));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *bar = s.find(QStringLiteral("bar"));
        // The bright letters of the title, the back button's corner left out.
        const auto letters = [&] {
            const QImage shot = s.view->grabWindow();
            QRect box;
            for (int y = 0; y < 70; ++y) {
                for (int x = 60; x < shot.width() - 70; ++x) {
                    if (qGray(shot.pixel(x, y)) > 200)
                        box |= QRect(x, y, 1, 1);
                }
            }
            return box;
        };
        QTRY_VERIFY(letters().isValid());
        const QRect before = letters();
        s.find(QStringLiteral("list"))->setProperty("contentY", 300);
        QTRY_VERIFY(bar->property("scrimOn").toBool());
        QTRY_COMPARE(bar->property("implicitHeight").toReal(), bar->property("height").toReal());
        QTRY_COMPARE(letters(), before);
    }

    void appBarFollowsFurthestOfTwo()
    {
        Scene s("Item {\n"
                "  Row { anchors.fill: parent\n"
                "    ListView { objectName: 'a'; width: 400; height: 600; model: 100; delegate: Rectangle { width: 400; height: 50 } }\n"
                "    ListView { objectName: 'b'; width: 400; height: 600; model: 100; delegate: Rectangle { width: 400; height: 50 } } }\n"
                "  FloatingAppBar { objectName: 'bar'; width: parent.width; title: 'x' }\n"
                "}\n");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *bar = s.find(QStringLiteral("bar"));
        QTRY_COMPARE(bar->findChild<AppBarScrimWatcher *>()->watchedCount(), 2);
        s.find(QStringLiteral("a"))->setProperty("contentY", 22);
        s.find(QStringLiteral("b"))->setProperty("contentY", 88);
        QTRY_COMPARE(bar->property("effectiveOpacity").toReal(), 0.8);
    }

    void hoverLiftEnabledAndDisabled()
    {
        QmlScreen off(QStringLiteral("HoverLift"), {{"liftEnabled", false}}, QSize(150, 225));
        QMetaObject::invokeMethod(off.root(), "pointerEntered");
        QCOMPARE(off.root()->property("hovered").toBool(), false);
        QCOMPARE(off.root()->property("v").toReal(), 0.0);
        // The resting shadow is there all the same: 34 %, 4 px down, blur 22.
        auto *shadow = off.find(QStringLiteral("liftShadow"));
        QVERIFY(shadow && shadow->isVisible());
        QCOMPARE(shadow->property("blur").toReal(), 22.0);
        QCOMPARE(shadow->property("offsetY").toReal(), 4.0);

        QmlScreen on(QStringLiteral("HoverLift"), {}, QSize(150, 225));
        QMetaObject::invokeMethod(on.root(), "pointerEntered");
        QTRY_COMPARE(on.root()->property("v").toReal(), 1.0);
        // Disabled while lifted: it falls, and a later pointer exit changes nothing.
        on.root()->setProperty("liftEnabled", false);
        QCOMPARE(on.root()->property("hovered").toBool(), false);
        QTRY_COMPARE(on.root()->property("v").toReal(), 0.0);
        QMetaObject::invokeMethod(on.root(), "pointerExited");
        QCOMPARE(on.root()->property("v").toReal(), 0.0);
    }

    void appBarFindsLateList()
    {
        // The page builds its list only after its data arrives: the periodic check finds it.
        Scene s("Item {\n"
                "  property bool loaded: false\n"
                "  Loader { objectName: 'loader'; anchors.fill: parent; active: parent.loaded\n"
                "    sourceComponent: ListView { objectName: 'list'; model: 100\n"
                "      delegate: Rectangle { width: 400; height: 50 } } }\n"
                "  FloatingAppBar { objectName: 'bar'; width: parent.width; title: 'x' }\n"
                "}\n");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *watcher = s.find(QStringLiteral("bar"))->findChild<AppBarScrimWatcher *>();
        // The first scan is queued when the bar is set; let it run.
        QVERIFY(runQueuedCalls());
        QCOMPARE(watcher->watchedCount(), 0);
        s.root()->setProperty("loaded", true);
        QTRY_COMPARE_WITH_TIMEOUT(watcher->watchedCount(), 1, 2000);
    }

    void sheetBarrierTapDeliversNothing()
    {
        Scene s("Item {\n"
                "  property int calls: 0\n"
                "  property var got: 'none'\n"
                "  function openIt() { sheet.openSheet(function(v) { calls++; got = v }) }\n"
                "  PremiumSheet { id: sheet; objectName: 'sheet'\n"
                "    Text { text: 'محتوا'; color: 'white' } }\n"
                "}\n");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *sheet = s.root()->findChild<QObject *>(QStringLiteral("sheet"));
        QVERIFY(sheet);
        QSignalSpy dismissed(sheet, SIGNAL(dismissed()));
        QMetaObject::invokeMethod(s.root(), "openIt");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::mouseClick(s.view.get(), Qt::LeftButton, {}, QPoint(400, 20)); // on the barrier
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(s.root()->property("calls").toInt(), 0);
        // Closed with a value, the caller gets it once.
        QMetaObject::invokeMethod(s.root(), "openIt");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(sheet, "closeWith", Q_ARG(QVariant, 5));
        QCOMPARE(s.root()->property("calls").toInt(), 1);
        QCOMPARE(s.root()->property("got").toInt(), 5);
    }

    void segmentedSlotsOrStrip()
    {
        QmlScreen five(QStringLiteral("PremiumSegmented"), {{"options", QStringList{"۱", "۲", "۳", "۴", "۵"}}}, QSize(400, 38));
        QCOMPARE(five.root()->property("strip").toBool(), false);
        QVERIFY(five.find(QStringLiteral("segmentedEqual"))->isVisible());
        QVERIFY(!five.find(QStringLiteral("segmentedStrip"))->isVisible());

        QmlScreen six(QStringLiteral("PremiumSegmented"), {{"options", QStringList{"۱", "۲", "۳", "۴", "۵", "۶"}}, {"selectedIndex", 0}},
                      QSize(300, 38));
        QCOMPARE(six.root()->property("strip").toBool(), true);
        QVERIFY(six.find(QStringLiteral("segmentedStrip"))->isVisible());
        QTRY_COMPARE(six.root()->property("stripOffset").toReal(), 0.0);
        // Selecting the last slot with a narrow window scrolls to the end (clamped).
        six.root()->setProperty("windowWidth", 200);
        six.root()->setProperty("selectedIndex", 5);
        QTRY_COMPARE(six.root()->property("stripOffset").toReal(), 6 * 80.0 - 300);
    }

    void skeletonGeometry()
    {
        QmlScreen cell(QStringLiteral("SkeletonPosterCard"), {{"inCell", true}, {"cellWidth", 180}, {"cellHeight", 300}});
        QCOMPARE(cell.find(QStringLiteral("skeletonFace"))->width(), 180.0);
        QCOMPARE(cell.find(QStringLiteral("skeletonFace"))->height(), 300.0 - 8 - 10);
        QCOMPARE(cell.find(QStringLiteral("skeletonCaption"))->width(), 72.0);
        QmlScreen wide(QStringLiteral("SkeletonPosterCard"), {{"inCell", true}, {"cellWidth", 1000}, {"cellHeight", 300}});
        QCOMPARE(wide.find(QStringLiteral("skeletonFace"))->width(), 140.0);
        QmlScreen list(QStringLiteral("SkeletonPosterCard"), {{"cardWidth", 140}, {"cardHeight", 210}});
        QCOMPARE(list.root()->implicitWidth(), 140.0 + 14);
        QCOMPARE(list.find(QStringLiteral("skeletonFace"))->height(), 210.0);

        QmlScreen row(QStringLiteral("SkeletonPosterRow"), {{"count", 5}, {"cardWidth", 140}, {"cardHeight", 210}}, QSize(400, 246));
        QCOMPARE(row.root()->property("implicitHeight").toReal(), 246.0);
        QVERIFY(row.root()->clip()); // cards beyond the edge are cut off
        int cards = 0;
        for (QQuickItem *c : row.find(QStringLiteral("skeletonRowCards"))->childItems())
            cards += c->inherits("SkeletonSweep") ? 1 : 0;
        QCOMPARE(cards, 5);

        QmlScreen dots(QStringLiteral("SkeletonInlineDots"));
        QCOMPARE(dots.root()->implicitWidth(), 42.0);
        QCOMPARE(dots.root()->property("period").toInt(), 900);
        auto *sweep = dots.root()->findChild<QObject *>(QStringLiteral("skeletonSweep"));
        QVERIFY(sweep);
        QCOMPARE(sweep->property("duration").toInt(), 900);
        QCOMPARE(sweep->property("running").toBool(), true);
    }

    // The widening card in a right-to-left row: the row keeps its offset while the card grows,
    // a card entered with a button held widens only on release, and each title's details are
    // asked for once.
    void widenInRightToLeftRow()
    {
        // Requests per title id (a card under the test's pointer may be hovered too).
        QHash<int, int> fetches;
        HoverSummary::instance()->reset();
        HoverSummary::instance()->setFetcher([&](int id) -> QCoro::Task<QString> {
            ++fetches[id];
            co_return QStringLiteral("خلاصه %1").arg(id);
        });
        // The row fills the top 300 px; the strip below it is empty ground to press on.
        Scene s("Item {\n"
                "ListView { id: row; objectName: 'row'; width: parent.width; height: 300; orientation: ListView.Horizontal\n"
                "  layoutDirection: Qt.RightToLeft; LayoutMirroring.enabled: false; spacing: 18; model: 12\n"
                "  function card(i) { const e = row.itemAtIndex(i); return e ? e : null }\n"
                "  delegate: PosterCard { required property int index; objectName: 'card' + index\n"
                "    movie: ({ id: (index % 6) + 1, title: 'T' + index }); cardWidth: 158; cardHeight: 237; expandOnHover: true }\n"
                "} }\n",
                QSize(900, 400));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *row = s.find(QStringLiteral("row"));
        QTRY_VERIFY(row->property("count").toInt() == 12);
        // The pointer is placed once the window shows, so that no later first frame finds it
        // somewhere else.
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QTest::mouseMove(s.view.get(), QPoint(-50, -50)); // keep the pointer off the cards
        // Scrolled into the row, away from both ends.
        QMetaObject::invokeMethod(row, "positionViewAtIndex", Q_ARG(int, 2), Q_ARG(int, 1 /* ListView.Beginning */));
        const qreal held = row->property("contentX").toReal();
        QQuickItem *card = s.find(QStringLiteral("card3"));
        QVERIFY(card);
        auto *expand = s.find(QStringLiteral("expandCard"));
        QVERIFY(expand);
        auto *body = card->findChild<QQuickItem *>(QStringLiteral("expandCard"));
        QVERIFY(body);
        auto *ctrl = body->findChild<BackdropExpandController *>();
        QVERIFY(ctrl);
        QMetaObject::invokeMethod(card, "hoverEnter");
        QVERIFY(ctrl->running());
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 1.0);
        QVERIFY(std::abs(row->property("contentX").toReal() - held) < 1.0);
        QCOMPARE(fetches.value(4), 1);
        QMetaObject::invokeMethod(card, "hoverExit");
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 0.0);

        // Same title (id 4) on card 9: no second request.
        QQuickItem *twin = s.find(QStringLiteral("card9"));
        if (twin) {
            QMetaObject::invokeMethod(twin, "hoverEnter");
            QMetaObject::invokeMethod(twin, "hoverExit");
        }
        QCOMPARE(fetches.value(4), 1);
        for (int n : std::as_const(fetches))
            QCOMPARE(n, 1);

        // Entered with the mouse button held (pressed on the empty ground below the row, then
        // moved onto the card): the card is hovered but does not widen until the release.
        QWindow *win = s.view.get();
        const QPoint ground(450, 370);
        const QPoint onCard = card->mapToScene(QPointF(card->width() / 2, 120)).toPoint();
        QTest::mouseMove(win, ground);
        QTest::mousePress(win, Qt::LeftButton, {}, ground);
        QCOMPARE(HoverDrag::instance()->pointersDown(), 1);
        QTest::mouseMove(win, onCard);
        QTRY_VERIFY(ctrl->hovered());
        QVERIFY(!ctrl->running());
        QCOMPARE(body->property("t").toReal(), 0.0);
        QTest::mouseRelease(win, Qt::LeftButton, {}, onCard);
        QCOMPARE(HoverDrag::instance()->pointersDown(), 0);
        QVERIFY(ctrl->running());
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 1.0);
        // Pointer away: it shrinks back.
        QTest::mouseMove(win, ground);
        QTRY_VERIFY(!ctrl->hovered());
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 0.0);
        // Entered with no button held, it widens at once.
        QTest::mouseMove(win, onCard);
        QTRY_VERIFY(ctrl->hovered());
        QVERIFY(ctrl->running());
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 1.0);
        QTest::mouseMove(win, ground);
        QTRY_VERIFY(!ctrl->hovered());
        QVERIFY(animationEnds(ctrl));
        QCOMPARE(body->property("t").toReal(), 0.0);
        HoverSummary::instance()->setFetcher({});
        HoverSummary::instance()->reset();
    }

    // The pull to refresh of every page that has one: a pull past the ring's distance asks for a
    // reload once, a short one does not, also when the page is shorter than its view; the ring
    // shows while the page is pulled and, while refreshing, waits below the top bar.
    void pullFlickableAsksForReload_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<int>("pulls");
        QTest::newRow("past the distance") << 400 << 1;
        QTest::newRow("short of it") << 60 << 0;
    }
    void pullFlickableAsksForReload()
    {
        QFETCH(int, drag);
        QFETCH(int, pulls);
        Scene s("KitPullFlickable {\n"
                "  objectName: 'flick'; property int pulls: 0; onPulled: pulls++\n"
                "  Rectangle { width: 400; height: 100; color: 'gray' }\n"
                "}\n");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *flick = s.find(QStringLiteral("flick"));
        auto *ring = s.find(QStringLiteral("pullIndicator"));
        QVERIFY(flick && ring);
        QVERIFY(!ring->isVisible());

        QTest::mousePress(s.view.get(), Qt::LeftButton, {}, QPoint(400, 50));
        for (int y = 10; y <= drag; y += 10)
            QTest::mouseMove(s.view.get(), QPoint(400, 50 + y));
        QTRY_VERIFY(flick->property("dragging").toBool());
        QCOMPARE(ring->isVisible(), flick->property("contentY").toReal() < -4);
        QTest::mouseRelease(s.view.get(), Qt::LeftButton, {}, QPoint(400, 50 + drag));
        QTRY_VERIFY(!flick->property("dragging").toBool());
        QCOMPARE(flick->property("pulls").toInt(), pulls);
        QTRY_COMPARE_WITH_TIMEOUT(flick->property("contentY").toReal(), 0.0, 10000);
        QTRY_VERIFY(!ring->isVisible());

        flick->setProperty("refreshing", true);
        QTRY_VERIFY(ring->isVisible());
        QCOMPARE(ring->y(), 84.0);
        flick->setProperty("refreshing", false);
        QTRY_VERIFY(!ring->isVisible());
    }

    void galleryLoads()
    {
        QmlScreen gallery(QStringLiteral("KitGallery"), {}, QSize(1600, 3700));
        QVERIFY2(gallery.errors().isEmpty(), qPrintable(gallery.errors()));
        QVERIFY(gallery.find(QStringLiteral("galleryWideRow")));
    }
};

QTEST_MAIN(TestKitComponents)
#include "test_kit_components.moc"
