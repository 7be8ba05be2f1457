// The home tab's lucky draw, today's picks and chips in the running page against the dev
// server: the sections take their places, two tickets scratched open show their titles, a
// revealed ticket opens its title, a chip opens its filtered list, and the shots.
#include "features/home/presentation/home_feature_states.h"
#include "features/home/presentation/home_page_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

class TestHomeSectionShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    AppState *appState() const { return app->runtime()->state(); }

    static void saveShot(const QImage &image, const QString &name)
    {
        QVERIFY(image.save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/home-sections"), name)));
    }
    // Scrolls the page so `item` starts `above` px below the top, and lets it settle.
    static void scrollTo(const QmlScreen &screen, QQuickItem *item, double above = 80)
    {
        auto *scroll = screen.find<QQuickItem>(QStringLiteral("home_scroll"));
        QVERIFY(scroll && item);
        const double y = item->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        scroll->setProperty("contentY", std::max(0.0, y - above));
        QTest::qWait(0);
    }
    static QImage region(const QmlScreen &screen, QQuickItem *item, double above = 20)
    {
        const QImage whole = screen.grab();
        const QPointF top = item->mapToScene(QPointF(0, 0));
        const double ratio = double(whole.width()) / screen.view()->width();
        const QRect r(0, int(std::max(0.0, top.y() - above) * ratio), whole.width(),
                      int(std::min(item->height() + 2 * above, screen.view()->height() - std::max(0.0, top.y() - above)) * ratio));
        return whole.copy(r);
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

    void sectionsInThePage()
    {
        QmlScreen screen(QStringLiteral("HomePage"), {}, {1280, 800});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        // Sections below the first screen are built after the tab's first frame, one after another.
        QTRY_VERIFY_WITH_TIMEOUT(screen.root()->property("allSectionsBuilt").toBool(), 10000);

        // Today's pick after the movies row: two cards.
        QQuickItem *today = screen.find(QStringLiteral("home_today_movies"));
        scrollTo(screen, today, 300);
        QTRY_VERIFY_WITH_TIMEOUT(screen.find(QStringLiteral("home_today_movies_box")) != nullptr, 10000);
        auto *todayState = screen.find<TodayPickBoxState>(QStringLiteral("todayPickState"));
        QVERIFY(todayState);
        QTRY_COMPARE(todayState->picks()->rowCount(), 2);
        // Both mists drawn and faded in.
        const auto mistsShown = [&] {
            const QList<QQuickItem *> mists = itemsNamed(screen.find(QStringLiteral("home_today_movies_box")), QStringLiteral("todayMist"));
            return mists.size() == 2 && std::all_of(mists.begin(), mists.end(), [](QQuickItem *m) {
                return m->property("ready").toBool() && m->opacity() >= 1.0;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(mistsShown(), 10000);
        saveShot(region(screen, today, 40), QStringLiteral("today-pick.png"));

        // The lucky draw: two tickets scratched open.
        QQuickItem *lucky = screen.find(QStringLiteral("home_lucky_draw"));
        scrollTo(screen, lucky, 20);
        QTRY_VERIFY_WITH_TIMEOUT(screen.find(QStringLiteral("home_lucky_draw_box")) != nullptr, 10000);
        QQuickItem *luckyBox = screen.find(QStringLiteral("home_lucky_draw_box"));
        auto *luckyState = screen.find<LuckyDrawSectionState>(QStringLiteral("luckyDrawState"));
        QVERIFY(luckyState);
        QTRY_COMPARE(luckyState->ticketCount(), 5);
        QTRY_COMPARE_WITH_TIMEOUT(luckyBox->property("entrance").toReal(), 1.0, 5000);
        // The layers of one ticket (by its index in the draw), to see which are drawn.
        // The ticket an item belongs to: its nearest ancestor with a ticketIndex.
        const auto ticketOf = [](QQuickItem *item) -> QQuickItem * {
            for (QQuickItem *up = item; up; up = up->parentItem()) {
                if (up->property("ticketIndex").isValid())
                    return up;
            }
            return nullptr;
        };
        const auto ticketLayers = [&](const QString &name) {
            QMap<int, QQuickItem *> out;
            for (QQuickItem *item : itemsNamed(screen.root(), name)) {
                if (QQuickItem *ticket = ticketOf(item))
                    out.insert(ticket->property("ticketIndex").toInt(), item);
            }
            return out;
        };
        // Under a whole cover the poster is not drawn, and no empty layer of flakes or confetti
        // lies over the tickets.
        QCOMPARE(ticketLayers(QStringLiteral("luckyPoster")).size(), 5);
        for (QQuickItem *poster : ticketLayers(QStringLiteral("luckyPoster")))
            QVERIFY(!poster->isVisible());
        for (QQuickItem *flakes : ticketLayers(QStringLiteral("scratchFlakes")))
            QVERIFY(!flakes->isVisible());
        QVERIFY(!screen.find(QStringLiteral("luckyConfetti"))->isVisible());
        for (int i : {0, 2}) {
            const QString key = luckyState->tickets()->data(luckyState->tickets()->index(i), HomeCardTitlesModel::KeyRole).toString();
            ScratchTicketState *ticket = luckyState->ticketState(key);
            QVERIFY(ticket->startAuto() || ticket->autoRunning());
        }
        // One ticket scratched by hand, part way.
        {
            const QString key = luckyState->tickets()->data(luckyState->tickets()->index(3), HomeCardTitlesModel::KeyRole).toString();
            ScratchTicketState *ticket = luckyState->ticketState(key);
            ticket->panStart(20, 60);
            for (int x = 20; x <= 130; x += 12)
                ticket->panUpdate(x, 60 + (x % 24));
            ticket->panEnd();
        }
        QTRY_COMPARE_WITH_TIMEOUT(luckyState->revealedCount(), 2, 5000);
        QCOMPARE(luckyState->counterText(), QStringLiteral("۲ از ۵"));
        // From the first stroke the poster shows through; the reveal's burst is drawn.
        const QMap<int, QQuickItem *> posters = ticketLayers(QStringLiteral("luckyPoster"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(posters.value(i)->isVisible(), i == 0 || i == 2 || i == 3);
        // The flakes layer is drawn while flakes fly, and goes once they have fallen.
        {
            const QString key = luckyState->tickets()->data(luckyState->tickets()->index(4), HomeCardTitlesModel::KeyRole).toString();
            QQuickItem *flakes = ticketLayers(QStringLiteral("scratchFlakes")).value(4);
            luckyState->ticketState(key)->spawnFlakes(QPointF(50, 50), 3);
            QTRY_VERIFY(flakes->isVisible());
            // Each step moves them by its own time, but a stalled one by a frame only: slow on a busy machine.
            QTRY_VERIFY_WITH_TIMEOUT(!flakes->isVisible(), 20000);
        }
        // The reveals' pop and the section's boost have played out.
        const auto settled = [&] {
            for (QQuickItem *poster : ticketLayers(QStringLiteral("luckyPoster"))) {
                const double pop = ticketOf(poster)->property("pop").toReal();
                if (pop > 0 && pop < 1)
                    return false;
            }
            const double boost = luckyBox->property("boost").toReal();
            return boost <= 0 || boost >= 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 5000);
        QQuickItem *frame = screen.find(QStringLiteral("luckyDrawFrame"));
        saveShot(region(screen, frame, 30), QStringLiteral("lucky-draw.png"));

        // A revealed ticket opens its title.
        NavigationProvider *nav = appState()->navigation();
        luckyState->open(0);
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/movie"));
        nav->pop();

        // The featured actors: portraits from the server, an initial where it has none.
        QQuickItem *actors = screen.find(QStringLiteral("home_actors_row"));
        scrollTo(screen, actors, 120);
        const auto portraits = [&] {
            int ready = 0;
            for (QQuickItem *avatar : itemsNamed(screen.root(), QStringLiteral("homeActorAvatar")))
                ready += avatar->property("ready").toBool();
            return ready;
        };
        QTRY_COMPARE_WITH_TIMEOUT(portraits(), 9, 10000);
        saveShot(region(screen, actors, 10), QStringLiteral("actors.png"));

        // The chips.
        QQuickItem *chips = screen.find(QStringLiteral("home_genre_country_chips"));
        scrollTo(screen, chips, 200);
        QTRY_VERIFY_WITH_TIMEOUT(screen.find(QStringLiteral("home_genre_country_chips_box")) != nullptr, 10000);
        auto *chipsState = screen.find<GenreCountryChipsState>(QStringLiteral("chipsState"));
        QVERIFY(chipsState);
        QTRY_VERIFY_WITH_TIMEOUT(chipsState->hasGenres(), 10000);
        QTRY_VERIFY(screen.find(QStringLiteral("genreChips"))->property("count").toInt() > 0
                    && screen.find(QStringLiteral("countryChips"))->property("count").toInt() > 0);
        saveShot(region(screen, chips, 10), QStringLiteral("chips.png"));
        // The end of the country row: its "بیشتر" chip.
        QQuickItem *countries = screen.find(QStringLiteral("countryChips"));
        QVERIFY(countries);
        QMetaObject::invokeMethod(countries, "positionViewAtEnd");
        QTRY_VERIFY(screen.find(QStringLiteral("chipsMore")) && screen.find(QStringLiteral("chipsMore"))->isVisible());
        saveShot(region(screen, chips, 10), QStringLiteral("chips-end.png"));
        chipsState->openGenre(0);
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/filtered-movies"));
    }
};

QTEST_MAIN(TestHomeSectionShots)
#include "test_home_section_shots.moc"
