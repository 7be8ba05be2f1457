// The home tab against the dev server, signed in as the (verified) demo user: the header with
// the name, tick and unread badge; the catalogue rows and their hidden neighbours; the
// continue-watching row built from the server's list, whose numbers come as text; resuming an
// item in the player; the removal dialog answered both ways; and the page's shots.
#include "data/session/auth_provider.h"
#include "features/home/presentation/home_feature_states.h"
#include "features/home/presentation/home_page_state.h"
#include "presentation/kit/item_snapshot.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "data/stores/cw_hidden_store.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "data/api/api_service.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QDate>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace nivra::test;

class TestHomePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    AppState *appState() const { return app->runtime()->state(); }
    NavigationProvider *nav() const { return appState()->navigation(); }
    AuthProvider *auth() const { return appState()->auth(); }

    static HomePageState *stateOf(const QmlScreen &screen)
    {
        return screen.root()->property("homeState").value<HomePageState *>();
    }
    static void click(const QmlScreen &screen, QQuickItem *item)
    {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        QVERIFY(clickWhenStill(screen.view(), item));
    }
    std::unique_ptr<QmlScreen> openScreen(QSize size = {1280, 800})
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("HomePage"), QVariantMap{}, size);
        if (!screen->root())
            qWarning() << screen->errors();
        else if (!QTest::qWaitForWindowExposed(screen->view()))
            qWarning() << "the page was not shown";
        return screen;
    }
    static void saveShot(const QmlScreen &screen, const QString &name)
    {
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/home"), name)));
    }
    // The cards' still pictures under `root`.
    static QList<ItemSnapshot *> stillsUnder(QQuickItem *root)
    {
        QList<ItemSnapshot *> found;
        for (QQuickItem *item : itemsNamed(root, QStringLiteral("homeRowStill")))
            found.append(qobject_cast<ItemSnapshot *>(item));
        return found;
    }
    static int indexWhere(CwRowsModel *rows, const std::function<bool(const QJsonObject &)> &test)
    {
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (test(rows->itemAt(i)))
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
    }
    void cleanup()
    {
        app.reset();
    }

    void headerShowsTheUser()
    {
        auth()->setUnreadNotifications(4);
        auto shown = openScreen();
        QVERIFY2(shown->root(), qPrintable(shown->errors()));
        HomePageState *state = stateOf(*shown);
        QCOMPARE(state->userName(), QStringLiteral("کاربر نمایشی"));
        QVERIFY(state->userNameIsPersian());
        QVERIFY(state->verified());
        QCOMPARE(state->unreadCount(), 4);
        QCOMPARE(shown->find("homeHeaderTick")->opacity(), 1.0);
        click(*shown, shown->find("homeNotificationsButton"));
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/notifications"));
        nav()->pop();
        click(*shown, shown->find("homeHeaderName"));
        QCOMPARE(nav()->currentIndex(), 3);
    }

    // The people the actors row features are the catalogue's people of the same ids: opening
    // one shows the name that was tapped, and an age the server sends agrees with the birth date.
    void featuredActorsAreTheCataloguePeople()
    {
        auto shown = openScreen();
        const QVariantList featured = stateOf(*shown)->featuredActors();
        QCOMPARE(featured.size(), 10);
        ApiService *api = appState()->services()->api();
        const QDate today = QDate::currentDate();
        for (const QVariant &entry : featured) {
            const QVariantMap actor = entry.toMap();
            const qint64 id = actor.value(QStringLiteral("id")).toLongLong();
            const QVariantMap record = QCoro::waitFor(api->getActor(id)).toVariantMap();
            QCOMPARE(record.value(QStringLiteral("name")).toString(), actor.value(QStringLiteral("name")).toString());
            QCOMPARE(record.value(QStringLiteral("name_en")).toString(), actor.value(QStringLiteral("nameEn")).toString());
            const QVariant age = record.value(QStringLiteral("age"));
            if (!age.isValid() || age.toString() == QLatin1String("-"))
                continue;
            const QDate born = QDate::fromString(record.value(QStringLiteral("birth_date")).toString(), Qt::ISODate);
            QVERIFY2(born.isValid(), qPrintable(QString::number(id)));
            const int years = today.year() - born.year() - (QDate(today.year(), born.month(), born.day()) > today ? 1 : 0);
            QCOMPARE(age.toInt(), years);
        }
    }

    void latinNameUsesLatinFace()
    {
        QVERIFY(!HomePageState::isPersian(QStringLiteral("John Carter")));
        QVERIFY(HomePageState::isPersian(QStringLiteral("Johnر")));
    }

    // The catalogue rows of the sample data, their headers with them; later sections keep
    // their keyed places with no height.
    void sectionsInOrder()
    {
        auto shown = openScreen();
        HomePageState *state = stateOf(*shown);
        HomeSectionsModel *sections = state->sections();
        QCOMPARE(sections->rowCount(), 26);
        QCOMPARE(sections->indexOf("home_slider"), 1);
        QCOMPARE(sections->indexOf("home_lucky_draw"), 18);
        QCOMPARE(sections->indexOf("home_bottom_spacer"), 25);
        HomeTitleRowModel *best = sections->rowModel("best-recent-movies");
        QVERIFY(best->rowCount() > 0);
        QVERIFY(best->rowCount() <= 9);
        for (const Movie &m : best->rows())
            QVERIFY(!m.posterUrl.isEmpty() && !m.backdropUrl.isEmpty());
        QTRY_VERIFY(shown->find("home_best_movies_row") && shown->find("home_best_movies_row")->height() > 0);
        QTRY_VERIFY(shown->find("home_top_band"));
        QCOMPARE(shown->find("home_top_band")->height(), 110.0);
        QTRY_VERIFY(shown->find("home_slider"));
        QTRY_VERIFY(shown->find("home_slider")->height() > 0);
        // A poster opens the title page with its record.
        state->openTitle("best-recent-movies", 0);
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/movie"));
        QCOMPARE(nav()->pushedArgument().value<Movie>().id, best->rowAt(0).id);
        nav()->pop();
        state->openSectionAll("anime");
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/all-movies"));
        QCOMPARE(nav()->pushedArgument().toString(), QStringLiteral("anime"));
    }

    // A section whose view has nothing to show yet is 0 px high, and the column leaves a 0 px
    // item where it was made, at the top of the feed: its overflowing card must not be drawn
    // there over the slider (seen as the lucky draw's empty frame at the top of the tab).
    void emptySectionDrawsNothing()
    {
        auto shown = openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shown->root()->property("allSectionsBuilt").toBool(), 10000);
        QQuickItem *section = shown->find("home_lucky_draw");
        QVERIFY(section);
        auto *lucky = shown->find<LuckyDrawSectionState>(QStringLiteral("luckyDrawState"));
        QVERIFY(lucky);
        QTRY_VERIFY(lucky->hasPool());
        QTRY_VERIFY(section->height() > 0 && section->isVisible());
        QVERIFY(section->y() > 1000);

        lucky->setPool({}, {});
        QTRY_COMPARE(section->height(), 0.0);
        QVERIFY(!section->isVisible());
        QVERIFY(!shown->find("luckyDrawFrame")->isVisible());
    }

    // Every row ends in its trailing tile, the rows built with the first screen and those built
    // in the background after it alike: the poster rows in their see-all tile, the country chips
    // in their "بیشتر" chip (it was missing: the list's footer failed to build in the background).
    void everyRowEndsInItsTrailingTile()
    {
        auto shown = openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shown->root()->property("allSectionsBuilt").toBool(), 10000);
        HomeSectionsModel *sections = stateOf(*shown)->sections();
        const int kindRole = sections->roleNames().key("kind");
        const int keyRole = sections->roleNames().key("key");
        int rows = 0;
        for (int i = 0; i < sections->rowCount(); ++i) {
            if (sections->data(sections->index(i), kindRole).toString() != QLatin1String("posterRow"))
                continue;
            const QString key = sections->data(sections->index(i), keyRole).toString();
            QQuickItem *section = shown->find(key);
            QVERIFY2(section, qPrintable(key));
            QVERIFY2(section->findChild<QQuickItem *>(QStringLiteral("seeAllTile")), qPrintable(key));
            ++rows;
        }
        QVERIFY(rows >= 5);

        auto *chips = shown->find<GenreCountryChipsState>(QStringLiteral("chipsState"));
        QVERIFY(chips);
        QTRY_VERIFY_WITH_TIMEOUT(chips->hasGenres(), 10000);
        QVERIFY(!chips->exhausted());
        // Scrolled into view: sections far from the viewport are left out of the frame.
        QQuickItem *section = shown->find("home_genre_country_chips");
        QVERIFY(section);
        shown->find("home_scroll")->setProperty("contentY", section->y() - 200);
        auto *countries = shown->find<QQuickItem>(QStringLiteral("countryChips"));
        QVERIFY(countries);
        auto *footer = countries->property("footerItem").value<QQuickItem *>();
        QVERIFY(footer);
        auto *more = footer->findChild<QQuickItem *>(QStringLiteral("chipsMore"));
        QVERIFY(more);
        QTRY_VERIFY(more->isVisible());
        QVERIFY(footer->width() > 0);
    }

    // A resting poster card is drawn from a still picture of itself, which looks like the live
    // card; the pointer over it brings the live card back (it widens), and once it has shrunk
    // back the picture returns.
    void restingCardsAreStillPictures()
    {
        auto shown = openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shown->root()->property("allSectionsBuilt").toBool(), 10000);
        QQuickItem *row = shown->find(QStringLiteral("homePosterRow"));
        QVERIFY(row);
        // The page's pictograms away: a software picture carries the page's plain colour. Faded
        // out rather than hidden: the field's `visible` is bound, and a later change of the page
        // (its first frame, a reload) would show it again between the two grabs.
        shown->find(QStringLiteral("homeAmbientDecor"))->setOpacity(0);
        auto *scroll = shown->find(QStringLiteral("home_scroll"));
        scroll->setProperty("contentY", row->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF()).y() - 150);
        // Found afresh at each look: the row may make its delegates again (a refreshed list).
        const auto cardAndStill = [row]() -> std::pair<QQuickItem *, QQuickItem *> {
            auto *card = find(row, QStringLiteral("homeRowCard0"));
            QQuickItem *entry = card;
            while (entry && entry->parentItem() && !entry->findChild<QQuickItem *>(QStringLiteral("homeRowStill")))
                entry = entry->parentItem();
            return {card, entry ? entry->findChild<QQuickItem *>(QStringLiteral("homeRowStill")) : nullptr};
        };
        const auto stillReady = [&] {
            QQuickItem *still = cardAndStill().second;
            return still && still->property("ready").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(stillReady(), 10000);
        // Every card on screen settles on its picture.
        const auto stills = [row] { return stillsUnder(row); };
        QVERIFY(stills().size() >= 6);
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::all_of(stills(), [](ItemSnapshot *s) { return s->ready(); }), 10000);
        const QRect box = QRectF(row->mapToScene(QPointF(0, 0)), row->size()).toAlignedRect().intersected(QRect(0, 0, 1280, 800));
        const QImage pictured = shown->grab().copy(box);

        row->setProperty("restingPictures", false); // every card live
        QTRY_VERIFY(!std::ranges::any_of(stills(), [](ItemSnapshot *s) { return s->ready(); }));
        const QImage live = shown->grab().copy(box);
        QCOMPARE(live.size(), pictured.size());
        // The same within 4 levels but for edges a pixel apart: a card placed between pixels
        // rounds its parts' places a little differently live than in its picture (a missing
        // shadow, text or backdrop differs over a tenth of the row and more).
        int differing = 0;
        for (int y = 0; y < live.height(); ++y) {
            for (int x = 0; x < live.width(); ++x) {
                const QRgb a = live.pixel(x, y), b = pictured.pixel(x, y);
                differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 4;
            }
        }
        QVERIFY2(differing < live.width() * live.height() / 100, qPrintable(QString::number(differing)));
        row->setProperty("restingPictures", true);
        QTRY_VERIFY(stillReady());

        // Hovered, the card widens live; the pointer away, it shrinks back to its picture. The
        // card is found afresh at each look here too (a card made again under a resting pointer
        // is hovered in its first frame).
        const auto widening = [&] {
            QQuickItem *card = cardAndStill().first;
            return card ? card->property("t").toReal() : -1.0;
        };
        QPointer<ItemSnapshot> still = qobject_cast<ItemSnapshot *>(cardAndStill().second);
        const int taken = still->picturesTaken();
        QQuickItem *card = cardAndStill().first;
        QTest::mouseMove(shown->view(), card->mapToScene(QPointF(card->width() / 2, 100)).toPoint());
        QTRY_VERIFY(widening() > 0.5);
        QVERIFY(!stillReady());
        QTest::mouseMove(shown->view(), QPoint(5, 5));
        QTRY_VERIFY(widening() == 0.0);
        QTRY_VERIFY(stillReady());
        // Back at rest it shows the picture it had: none is taken for a widening (unless the row
        // made its cards again meanwhile).
        if (still && still == cardAndStill().second)
            QCOMPARE(still->picturesTaken(), taken);
    }

    // While the page is idle the rows below the viewport get their cards' pictures, so the first
    // scroll down to one draws pictures at once; once all have them the page draws no more.
    void rowsBelowArePicturedWhileIdle()
    {
        auto shown = openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shown->root()->property("warmedAll").toBool(), 30000);
        HomeSectionsModel *sections = stateOf(*shown)->sections();
        const int kindRole = sections->roleNames().key("kind");
        const int keyRole = sections->roleNames().key("key");
        QString last;
        for (int i = 0; i < sections->rowCount(); ++i) {
            if (sections->data(sections->index(i), kindRole).toString() == QLatin1String("posterRow"))
                last = sections->data(sections->index(i), keyRole).toString();
        }
        QQuickItem *section = shown->find(last);
        QVERIFY2(section, qPrintable(last));
        QVERIFY(!section->property("near").toBool());
        const QList<ItemSnapshot *> stills = stillsUnder(section);
        QVERIFY(stills.size() >= 6);
        QVERIFY(std::ranges::all_of(stills, [](ItemSnapshot *s) { return s->ready() && s->picturesTaken() == 1; }));

        // Scrolled into view: the pictures show from the first frame, none taken again.
        auto *scroll = shown->find(QStringLiteral("home_scroll"));
        scroll->setProperty("contentY", section->y() - 200);
        QVERIFY(section->property("near").toBool());
        QVERIFY(std::ranges::all_of(stills, [](ItemSnapshot *s) { return s->ready(); }));
        QVERIFY(waitFrames(shown->view(), 3));
        QVERIFY(std::ranges::all_of(stills, [](ItemSnapshot *s) { return s->ready() && s->picturesTaken() == 1; }));
    }

    // In the right-to-left page every row starts at the right: its first entry stands right of
    // its second, and the first one is in full view.
    void rowsStartAtTheRight()
    {
        auto shown = openScreen();
        QTRY_VERIFY_WITH_TIMEOUT(shown->root()->property("allSectionsBuilt").toBool(), 10000);
        QTRY_VERIFY(stateOf(*shown)->continueWatching()->rowCount() >= 5);
        auto *scroll = shown->find(QStringLiteral("home_scroll"));
        // The pointer away from the rows (an earlier test may have left it over one).
        QTest::mouseMove(shown->view(), QPoint(640, 5));
        const auto check = [&](const QString &list, const QString &first, const QString &second) {
            QQuickItem *view = shown->find(list);
            QVERIFY2(view, qPrintable(list));
            scroll->setProperty("contentY", std::max(0.0, view->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF()).y() - 200));
            // The row settles after it is scrolled into view (its entries are made and laid out
            // as it nears), so the wait is for the very placement checked.
            double ax = 0, bx = 0, aEnd = 0;
            const auto placed = [&] {
                QQuickItem *a = find(view, first);
                QQuickItem *b = find(view, second);
                if (!a || !b)
                    return false;
                ax = a->mapToScene(QPointF()).x();
                bx = b->mapToScene(QPointF()).x();
                aEnd = ax + a->width();
                // The row's first entry keeps the page's side margin (40 px at this width).
                return ax > bx && qAbs(aEnd - (shown->view()->width() - 40)) <= 1;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(placed(), qPrintable(QStringLiteral("%1: %2 at %3 (ends at %4), %5 at %6")
                                                               .arg(list, first).arg(ax).arg(aEnd).arg(second).arg(bx)), 10000);
        };
        check(QStringLiteral("homeCwList"), QStringLiteral("cwCard0"), QStringLiteral("cwCard1"));
        check(QStringLiteral("homeActorsList"), QStringLiteral("homeActor0"), QStringLiteral("homeActor1"));
        check(QStringLiteral("homePosterRow"), QStringLiteral("homeRowCard0"), QStringLiteral("homeRowCard1"));

        // A card widened (as under the pointer) and back: the row stays where it starts.
        QQuickItem *row = shown->find(QStringLiteral("homePosterRow"));
        QQuickItem *card = find(row, QStringLiteral("homeRowCard2"));
        QVERIFY(card);
        auto *controller = card->property("controller").value<QObject *>();
        QVERIFY(controller);
        QVERIFY(QMetaObject::invokeMethod(controller, "enter"));
        QTRY_VERIFY_WITH_TIMEOUT(card->property("t").toReal() > 0.99, 10000);
        check(QStringLiteral("homePosterRow"), QStringLiteral("homeRowCard0"), QStringLiteral("homeRowCard1"));
        QVERIFY(QMetaObject::invokeMethod(controller, "exit"));
        QTRY_COMPARE_WITH_TIMEOUT(card->property("t").toReal(), 0.0, 10000);
        check(QStringLiteral("homePosterRow"), QStringLiteral("homeRowCard0"), QStringLiteral("homeRowCard1"));
    }

    // The server's list with its numbers as text: unfinished episodes and movies, newest first.
    void continueWatchingFromTheServer()
    {
        auto shown = openScreen();
        HomePageState *state = stateOf(*shown);
        CwRowsModel *rows = state->continueWatching();
        QTRY_VERIFY(rows->rowCount() >= 5);
        // Every item is unfinished and none is a finished sample (20 s clips near their end).
        for (const QJsonObject &item : rows->rows())
            QVERIFY2(cw_items::remainingMinutes(item) > 5, qPrintable(CwHiddenStore::buildId(item)));
        const int resumed = indexWhere(rows, [](const QJsonObject &i) { return cw_items::integer(i, "position") == 1325; });
        QVERIFY(resumed >= 0);
        // Episodes whose numbers came as text are there, with their progress.
        const int episode = indexWhere(rows, [](const QJsonObject &i) { return cw_items::isSeries(i) && cw_items::integer(i, "position") == 900; });
        QVERIFY(episode >= 0);
        QVERIFY(rows->data(rows->index(episode), CwRowsModel::ProgressRole).toDouble() > 0.3);
        QVERIFY(!rows->data(rows->index(episode), CwRowsModel::EpisodeLabelRole).toString().isEmpty());
        QTRY_VERIFY(shown->find("home_cw_row") && shown->find("home_cw_row")->height() > 0);

        // Resume: the player with the start position in whole seconds.
        QCoro::waitFor(state->openContinueWatchingItem(rows->itemAt(resumed)));
        QCOMPARE(nav()->pushedRouteText(), QStringLiteral("/player"));
        const QVariantMap args = nav()->pushedArgument().toMap();
        QCOMPARE(args.value("start_position").toLongLong(), 1325000);
        QVERIFY(!args.value("episode_id").isValid());
        QCOMPARE(args.value("movie").value<Movie>().id, cw_items::integer(rows->itemAt(resumed), "id"));

        // The server's list read again (as after a return to the tab): the same items, the
        // films among them (the order may change: the home data carries no watch times).
        const auto itemIds = [rows] {
            QStringList ids;
            for (const QJsonObject &item : rows->rows())
                ids << CwHiddenStore::buildId(item);
            ids.sort();
            return ids;
        };
        const QStringList before = itemIds();
        QCoro::waitFor(state->feed()->load());
        QCOMPARE(itemIds(), before);
    }

    // The removal dialog: a tap outside or "انصراف" changes nothing; "حذف کن" hides the item.
    void removeAskesFirst()
    {
        auto shown = openScreen();
        HomePageState *state = stateOf(*shown);
        CwRowsModel *rows = state->continueWatching();
        QTRY_VERIFY(rows->rowCount() >= 2);
        const int before = rows->rowCount();
        const QString firstKey = CwHiddenStore::buildId(rows->itemAt(0));

        QQuickItem *remove = nullptr;
        QTRY_VERIFY((remove = shown->find("cwRemoveButton")) != nullptr);
        click(*shown, remove);
        QTRY_VERIFY(state->removeDialogOpen());
        QVERIFY(state->removeDialogText().contains(QStringLiteral("از لیست ادامه تماشا حذف شود؟")));
        saveShot(*shown, "remove-dialog.png");
        QTest::mouseClick(shown->view(), Qt::LeftButton, {}, QPoint(20, 780));
        QTRY_VERIFY(!state->removeDialogOpen());
        QCOMPARE(rows->rowCount(), before);
        QCOMPARE(nav()->depth(), 0);

        state->requestRemoveContinueWatching(0);
        click(*shown, shown->find("homeRemoveCancel"));
        QTRY_VERIFY(!state->removeDialogOpen());
        QCOMPARE(rows->rowCount(), before);

        state->requestRemoveContinueWatching(0);
        click(*shown, shown->find("homeRemoveConfirm"));
        QTRY_VERIFY(!state->removeDialogOpen());
        QCOMPARE(rows->rowCount(), before - 1);
        AppStores *stores = appState()->services()->stores();
        QVERIFY(stores->cwHidden()->snapshot(app->fx().demoUserId()).contains(firstKey));
        // Nothing was sent to the server.
        QCOMPARE(app->server().requestCount("remove_continue_watching"), 0);
    }

    // A failed reload keeps the row on screen.
    void failedReloadKeepsTheRow()
    {
        auto shown = openScreen();
        HomePageState *state = stateOf(*shown);
        CwRowsModel *rows = state->continueWatching();
        QTRY_VERIFY(rows->rowCount() >= 2);
        const int before = rows->rowCount();
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.httpStatus = 500;
        app->server().setFault("get_continue_watching", f);
        QCoro::waitFor(state->feed()->load());
        QCOMPARE(rows->rowCount(), before);
    }

    void shots()
    {
        auth()->setUnreadNotifications(3);
        auto shown = openScreen();
        HomePageState *state = stateOf(*shown);
        QTRY_VERIFY(state->continueWatching()->rowCount() > 0);
        QTRY_VERIFY(shown->find("home_cw_row") && shown->find("home_cw_row")->height() > 0);
        // Let the first posters arrive.
        QTest::qWait(800);
        saveShot(*shown, "top.png");
        auto *scroll = shown->find<QQuickItem>("home_scroll");
        QVERIFY(scroll);
        scroll->setProperty("contentY", 700);
        QTest::qWait(800);
        saveShot(*shown, "rows.png");
        scroll->setProperty("contentY", 1800);
        QTest::qWait(800);
        saveShot(*shown, "bottom.png");
    }
};

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
