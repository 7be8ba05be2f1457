// The hero slider's state on a fake clock (auto-advance, user moves, the fog's clock) and the
// slider in the home tab against the dev server: its place, the fog that stops while the tab
// is hidden or covered and starts again when it is shown, and the shot of the tab's top
// (offscreen, and through OpenGL in the _gl run).
#include "canned_http_server.h"
#include "fake_clock.h"
#include "features/home/domain/slider_fog_colors.h"
#include "data/stores/slider_palette_cache.h"
#include "features/home/presentation/hero_slider_state.h"
#include "presentation/kit/network_image.h"
#include "presentation/shell/app_state.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace nivra::test;

namespace {

void serveColours(CannedHttpServer &server)
{
    server.setHandler([](const CannedHttpServer::Request &r) {
        CannedHttpServer::Reply reply;
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor(QLatin1Char('#') + r.url().path().mid(3, 6)));
        QBuffer buffer(&reply.body);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        reply.contentType = "image/png";
        return reply;
    });
}

// A slider of `n` entries with single-colour posters on a fake clock, 1280 px wide.
struct Rig
{
    CannedHttpServer server;
    FakeClock clock;
    SliderPaletteCache palette{&clock};
    std::unique_ptr<HeroSliderState> slider;

    explicit Rig(int n)
    {
        serveColours(server);
        slider = std::make_unique<HeroSliderState>(nullptr, &palette, &clock, ServerConfig(server.origin(), QStringLiteral("api")));
        slider->setWidth(1280);
        const QStringList hex{QStringLiteral("ff0000"), QStringLiteral("00ff00"), QStringLiteral("0000ff"),
                              QStringLiteral("ffff00"), QStringLiteral("00ffff")};
        QList<QJsonObject> entries;
        for (int i = 0; i < n; ++i)
            entries.append(QJsonObject{{QStringLiteral("poster_url"), QStringLiteral("/c/%1.png").arg(hex.at(i % 5))},
                                       {QStringLiteral("movie_id"), i + 1},
                                       {QStringLiteral("title"), QStringLiteral("عنوان %1").arg(i)}});
        slider->setEntries(entries);
    }
    [[nodiscard]] double start() const { return hero_slider::startPosition(slider->count()); }
    // The slot of the card of `page`.
    [[nodiscard]] int slotOf(qint64 page) const { return int(page % HeroSliderState::kSlots); }
};

} // namespace

class TestHeroSliderUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void emptyListBuildsNothing()
    {
        CannedHttpServer server;
        FakeClock clock;
        SliderPaletteCache palette(&clock);
        const int before = NetworkImageLoader::instance()->requestCount();
        HeroSliderState slider(nullptr, &palette, &clock, ServerConfig(server.origin(), QStringLiteral("api")));
        slider.setWidth(1280);
        slider.setEntries({});
        QCOMPARE(slider.sliderHeight(), 0.0);
        QVERIFY(!slider.fogShown());
        QVERIFY(!slider.autoAdvancePending());
        for (const HeroCardRow &row : slider.cardsModel()->rows())
            QVERIFY(!row.shown);
        slider.next();
        slider.tapDot(0);
        QVERIFY(!slider.moving());
        QCoreApplication::processEvents();
        QCOMPARE(server.count(), 0);
        QCOMPARE(NetworkImageLoader::instance()->requestCount(), before);
        QCOMPARE(palette.downloadsStarted(), 0);
    }

    void startsInTheMiddleAndAdvancesEveryFiveSeconds()
    {
        Rig rig(3);
        QCOMPARE(rig.slider->position(), 150000.0);
        QCOMPARE(rig.slider->currentEntry(), 0);
        QVERIFY(rig.slider->autoAdvancePending());
        rig.clock.advance(4999);
        QVERIFY(!rig.slider->moving());
        rig.clock.advance(1);
        QVERIFY(rig.slider->moving());
        QTRY_COMPARE(rig.slider->position(), 150001.0);
        QCOMPARE(rig.slider->currentEntry(), 1);
        // The next move waits its 5 s again.
        QTRY_VERIFY(!rig.slider->moving());
        QVERIFY(rig.slider->autoAdvancePending());
        // Hidden, the slider stands still; shown again, it waits 5 s before moving on.
        rig.slider->setActive(false);
        QVERIFY(!rig.slider->autoAdvancePending());
        rig.clock.advance(20000);
        QVERIFY(!rig.slider->moving());
        rig.slider->setActive(true);
        QVERIFY(rig.slider->autoAdvancePending());
    }

    void wheelStepsWithin300msMoveOnePage()
    {
        Rig rig(5);
        const double start = rig.start();
        QVERIFY(!rig.slider->wheel(0, 40));      // vertical: left to the page
        QVERIFY(!rig.slider->wheel(10, -40));
        QVERIFY(!rig.slider->moving());
        QCOMPARE(rig.slider->position(), start);
        QVERIFY(rig.slider->wheel(30, 2));
        rig.clock.advance(120);
        QVERIFY(rig.slider->wheel(30, 0));       // taken, so the page does not scroll, but no step
        QTRY_COMPARE(rig.slider->position(), start + 1);
        QTRY_VERIFY(!rig.slider->moving());
        QCOMPARE(rig.slider->position(), start + 1);
        rig.clock.advance(300);
        QVERIFY(rig.slider->wheel(-30, 0));
        QTRY_COMPARE(rig.slider->position(), start);
    }

    // Without a GPU the steps of a move are spaced out; the move must still land exactly on
    // its page, and a long one spaced out as asked.
    void pacedMovesLandOnTheirPage_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("minPages");
        QTest::addColumn<double>("pages");
        QTest::newRow("every tick, one page") << 0 << 0.0 << 1.0;
        QTest::newRow("paced, one page") << 30 << 0.0 << 1.0;
        QTest::newRow("paced, three pages") << 30 << 0.0 << 3.0;
        QTest::newRow("paced past the move's length") << 5000 << 0.0 << 2.0;
        QTest::newRow("an eighth of a page at least, one page") << 30 << 0.125 << 1.0;
        QTest::newRow("an eighth of a page at least, back two pages") << 30 << 0.125 << -2.0;
        QTest::newRow("a quarter of a move shorter than four steps") << 0 << 0.5 << -1.0;
    }
    void pacedMovesLandOnTheirPage()
    {
        QFETCH(int, interval);
        QFETCH(double, minPages);
        QFETCH(double, pages);
        Rig rig(7);
        rig.slider->setStepIntervalMs(interval);
        rig.slider->setStepMinPages(minPages);
        const double target = rig.start() + pages;
        int steps = 0;
        // Every step but the last goes at least minPages (or a quarter of a shorter move).
        double last = rig.slider->position();
        double shortest = 1e9;
        connect(rig.slider.get(), &HeroSliderState::positionChanged, this, [&] {
            ++steps;
            if (rig.slider->position() != target)
                shortest = std::min(shortest, std::abs(rig.slider->position() - last));
            last = rig.slider->position();
        });
        rig.slider->animateToPage(target);
        const int duration = hero_slider::moveDurationMs(pages);
        QTRY_VERIFY(!rig.slider->moving());
        QCOMPARE(rig.slider->position(), target);
        QVERIFY(steps >= 1);
        if (interval > 0)
            QVERIFY2(steps <= duration / interval + 2, qPrintable(QStringLiteral("%1 steps in %2 ms").arg(steps).arg(duration)));
        if (minPages > 0) {
            const double least = std::min(minPages, std::abs(pages) / 4);
            QVERIFY2(steps <= int(std::abs(pages) / least) + 1, qPrintable(QStringLiteral("%1 steps").arg(steps)));
            QVERIFY2(shortest >= least, qPrintable(QStringLiteral("a step of %1 pages").arg(shortest)));
        }
        // The slot of the landing page shows the centre card.
        QVERIFY(rig.slider->cardsModel()->rowAt(rig.slotOf(qint64(target))).card.centre);
    }

    void dragFollowsAndFlings()
    {
        Rig rig(5);
        const double start = rig.start();
        const double spacing = rig.slider->geometry().spacing;
        rig.slider->dragStarted();
        QVERIFY(!rig.slider->autoAdvancePending());
        rig.slider->dragMoved(spacing * 0.2);
        QCOMPARE(rig.slider->position(), start + 0.2);
        // Dragging holds the auto-advance back.
        rig.clock.advance(6000);
        QCOMPARE(rig.slider->position(), start + 0.2);
        rig.slider->dragEnded(900);
        QVERIFY(rig.slider->autoAdvancePending());
        QTRY_COMPARE(rig.slider->position(), start + 1);
        // A slow release settles on the nearest page.
        rig.slider->dragStarted();
        rig.slider->dragMoved(-spacing * 0.4);
        rig.slider->dragEnded(-200);
        QTRY_COMPARE(rig.slider->position(), start + 1);
        rig.slider->dragStarted();
        rig.slider->dragMoved(-spacing * 0.6);
        rig.slider->dragCancelled();
        QTRY_COMPARE(rig.slider->position(), start);
    }

    void tapsOnCardsAndDots()
    {
        Rig rig(7);
        const double start = rig.start();
        QSignalSpy tapped(rig.slider.get(), &HeroSliderState::entryTapped);
        // A side card only comes to the centre.
        rig.slider->tapCard(rig.slotOf(qint64(start) + 1));
        QCOMPARE(tapped.size(), 0);
        QTRY_COMPARE(rig.slider->position(), start + 1);
        rig.slider->tapCard(rig.slotOf(qint64(start) + 1));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().first().toMap().value(QStringLiteral("movie_id")).toInt(), 2);
        // Dot 6 from entry 1: two pages back rather than five on.
        rig.slider->tapDot(6);
        QTRY_COMPARE(rig.slider->position(), start - 1);
        QCOMPARE(rig.slider->currentEntry(), 6);
        // The arrows: the right one back, the left one on.
        rig.slider->previous();
        QTRY_COMPARE(rig.slider->position(), start - 2);
        rig.slider->next();
        QTRY_COMPARE(rig.slider->position(), start - 1);
    }

    // The fog shows once its colours are in, drifts only while shown and near the viewport,
    // and cross-fades to the colours of a new centre.
    void fogRunsOnlyWhileShown()
    {
        Rig rig(5);
        QTRY_VERIFY(rig.slider->fogShown());
        QVERIFY(rig.slider->fogRunning());
        QCOMPARE(rig.slider->fogColors().size(), 4);
        QCOMPARE(rig.slider->fogRegionColors().size(), 3);
        QCOMPARE(rig.slider->fogOpacity(), 0.0); // the fade-in starts now
        // It drifts in steps of kFogTickMs, a whole turn in 14 s.
        const double step = double(HeroSliderState::kFogTickMs) / HeroSliderState::kPhaseMs;
        rig.clock.advance(2 * HeroSliderState::kFogTickMs);
        QCOMPARE(rig.slider->fogOpacity(), 1.0);
        const double phase = rig.slider->fogPhase();
        rig.clock.advance(3 * HeroSliderState::kFogTickMs);
        QVERIFY(qAbs(rig.slider->fogPhase() - (phase + 3 * step)) < 1e-9);

        // The home tab hidden: the drift stops, and nothing moves it on.
        QSignalSpy frames(rig.slider.get(), &HeroSliderState::fogFrame);
        rig.slider->setActive(false);
        QVERIFY(!rig.slider->fogRunning());
        frames.clear();
        const double stopped = rig.slider->fogPhase();
        rig.clock.advance(10000);
        QCOMPARE(frames.size(), 0);
        QCOMPARE(rig.slider->fogPhase(), stopped);
        rig.slider->setActive(true);
        QVERIFY(rig.slider->fogRunning());
        rig.clock.advance(3 * HeroSliderState::kFogTickMs);
        QVERIFY(qAbs(rig.slider->fogPhase() - (stopped + 3 * step)) < 1e-9);

        // Scrolled away: 221 px above the window's top hides it, 219 px shows it again.
        const double h = rig.slider->sliderHeight() + 325;
        rig.slider->checkOnScreen(-221 - h, h, 800);
        QVERIFY(!rig.slider->fogOnScreen());
        QVERIFY(!rig.slider->fogShown());
        QVERIFY(!rig.slider->fogRunning());
        rig.slider->checkOnScreen(-219 - h, h, 800);
        QVERIFY(rig.slider->fogRunning());
        rig.slider->checkOnScreen(1021, h, 800);
        QVERIFY(!rig.slider->fogRunning());
        rig.slider->checkOnScreen(1019, h, 800);
        QVERIFY(rig.slider->fogRunning());

        // A new centre: its colours cross-fade in over 1.6 s.
        const QList<QColor> before = rig.slider->fogColors();
        rig.slider->jumpTo(rig.start() + 1);
        QTRY_VERIFY(rig.slider->fogSource()->colors() != before);
        const QList<QColor> target = rig.slider->fogSource()->colors();
        rig.clock.advance(100);
        QVERIFY(rig.slider->fogColors() != target);
        rig.clock.advance(1600);
        QCOMPARE(rig.slider->fogColors(), target);
    }

    // Without a GPU the fog's drift holds between turns: its clock runs only while it fades in
    // and while its colours cross-fade to a new centre's, and stops with them.
    void fogDriftRestsBetweenTurns()
    {
        Rig rig(5);
        rig.slider->setDriftRests(true);
        QTRY_VERIFY(rig.slider->fogShown());
        QVERIFY(rig.slider->fogRunning());
        QVERIFY(rig.slider->fogTicking()); // the fade-in
        rig.clock.advance(2 * HeroSliderState::kFogTickMs);
        QCOMPARE(rig.slider->fogOpacity(), 1.0);
        QVERIFY(!rig.slider->fogTicking());
        QVERIFY(rig.slider->fogRunning());
        const double held = rig.slider->fogPhase();
        QSignalSpy frames(rig.slider.get(), &HeroSliderState::fogFrame);
        // Less than the slider's pause: no turn comes in between.
        rig.clock.advance(4000);
        QCOMPARE(frames.size(), 0);
        QCOMPARE(rig.slider->fogPhase(), held);

        // A new centre: the cross-fade steps, the drift with it, then both hold again. Its start
        // looks as the fog did and is not drawn: every picture of the fog is a frame of the window.
        const QList<QColor> before = rig.slider->fogColors();
        QSignalSpy startFrames(rig.slider.get(), &HeroSliderState::fogFrame);
        rig.slider->jumpTo(rig.start() + 1);
        QTRY_VERIFY(rig.slider->fogSource()->colors() != before);
        QVERIFY(rig.slider->fogTicking());
        QCOMPARE(startFrames.size(), 0);
        // Two steps, halfway and then the new colours, and the clock stops with the last.
        QSignalSpy blendSteps(rig.slider.get(), &HeroSliderState::fogFrame);
        rig.clock.advance(HeroSliderState::kRestingBlendTickMs);
        QCOMPARE(blendSteps.size(), 1);
        QVERIFY(rig.slider->fogColors() != before);
        QVERIFY(rig.slider->fogColors() != rig.slider->fogSource()->colors());
        rig.clock.advance(HeroSliderState::kRestingBlendMs - HeroSliderState::kRestingBlendTickMs);
        QCOMPARE(blendSteps.size(), 2);
        QCOMPARE(rig.slider->fogColors(), rig.slider->fogSource()->colors());
        QVERIFY(!rig.slider->fogTicking());
        rig.clock.advance(HeroSliderState::kBlendMs + HeroSliderState::kFogTickMs);
        QCOMPARE(rig.slider->fogColors(), rig.slider->fogSource()->colors());
        QVERIFY(!rig.slider->fogTicking());
        const double after = rig.slider->fogPhase();
        QVERIFY(after != held);
        rig.clock.advance(4000);
        QCOMPARE(rig.slider->fogPhase(), after);

        // Drawn by a GPU again: the drift goes on from where it held.
        rig.slider->setDriftRests(false);
        QVERIFY(rig.slider->fogTicking());
        rig.clock.advance(HeroSliderState::kFogTickMs);
        QVERIFY(rig.slider->fogPhase() != after);
    }

    // Without a GPU a new centre's colours reached during a move cross-fade with the move's own
    // steps: halfway at once, the new colours at the next step, and nothing on the fog's clock
    // after the cards have stopped (each fog step would be a frame of the window of its own).
    void fogCrossFadesWithTheMovesSteps()
    {
        Rig rig(5);
        rig.slider->setDriftRests(true);
        rig.slider->setStepIntervalMs(30);
        rig.slider->setStepMinPages(0.125);
        QTRY_VERIFY(rig.slider->fogShown());
        rig.clock.advance(2 * HeroSliderState::kFogTickMs);
        // The colours of the next centre, known from a first visit, come during the move.
        rig.slider->jumpTo(rig.start() + 1);
        QTRY_VERIFY(!rig.slider->fogSource()->busy());
        rig.clock.advance(HeroSliderState::kBlendMs + HeroSliderState::kFogTickMs);
        const QList<QColor> there = rig.slider->fogSource()->colors();
        rig.slider->jumpTo(rig.start());
        QTRY_VERIFY(!rig.slider->fogSource()->busy());
        rig.clock.advance(HeroSliderState::kBlendMs + HeroSliderState::kFogTickMs);
        QVERIFY(!rig.slider->fogTicking());
        const QList<QColor> here = rig.slider->fogColors();
        QVERIFY(here != there);

        QList<QList<QColor>> shown;
        bool ticked = false;
        connect(rig.slider.get(), &HeroSliderState::fogFrame, this, [&] {
            QVERIFY(rig.slider->moving());
            shown.append(rig.slider->fogColors());
        });
        connect(rig.slider.get(), &HeroSliderState::positionChanged, this, [&] { ticked = ticked || rig.slider->fogTicking(); });
        rig.slider->animateToPage(rig.start() + 1);
        QTRY_VERIFY(!rig.slider->moving());
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0) != here && shown.at(0) != there);
        QCOMPARE(shown.at(1), there);
        QVERIFY(!ticked);
        QVERIFY(!rig.slider->fogTicking());
        QCOMPARE(rig.slider->fogColors(), there);
    }

    void releasesWhatItHolds()
    {
        auto rig = std::make_unique<Rig>(2);
        // Each poster at a side card's width and, with no backdrop, at the centre card's.
        QTRY_COMPARE(rig->slider->pinnedImages(), 4);
        QVERIFY(rig->clock.activeTimers() > 0);
        rig->slider.reset();
        QCOMPARE(rig->clock.activeTimers(), 0);
    }

    // ---- the home tab ----

    void init()
    {
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        // The OpenGL run takes the tab's picture only; the software run covers the slider's state.
        if (isOpenGlRun() && name != QLatin1String("homeTab"))
            QSKIP("no picture: the software run covers it");
        if (name != QLatin1String("homeTab"))
            return;
        app = std::make_unique<SignedInApp>();
        QVERIFY2(app->start(), qPrintable(app->failure()));
    }
    void cleanup()
    {
        app.reset();
    }

    void homeTab()
    {
        QmlScreen screen(QStringLiteral("HomePage"), QVariantMap{}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view()));
        if (isOpenGlRun() && screen.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");
        QTRY_VERIFY_WITH_TIMEOUT(screen.find("home_slider_box"), 10000);
        QQuickItem *box = screen.find("home_slider_box");
        auto *slider = nivra::test::find<HeroSliderState>(box, QStringLiteral("heroSliderState"));
        QVERIFY(slider);
        QCOMPARE(slider->count(), 6);
        QCOMPARE(box->height(), hero_slider::geometry(1280).sliderHeight);
        QTRY_VERIFY_WITH_TIMEOUT(slider->fogRunning(), 15000);
        QCOMPARE(slider->fogColors().size() > 0, true);
        QTRY_VERIFY(screen.find("heroCardTitle"));

        // Hidden (another tab shown): the fog stops; shown again, it runs.
        screen.root()->setVisible(false);
        QTRY_VERIFY(!slider->fogRunning());
        QVERIFY(!slider->autoAdvancePending());
        screen.root()->setVisible(true);
        QTRY_VERIFY(slider->fogRunning());
        // Covered by a pushed screen: the same.
        screen.root()->setProperty("tickersEnabled", false);
        QTRY_VERIFY(!slider->fogRunning());
        screen.root()->setProperty("tickersEnabled", true);
        QTRY_VERIFY(slider->fogRunning());

        // The shot once the images are in (one sample poster is broken) and the fog has faded in.
        // Six posters at a side card's width and six backdrops (a poster where there is none)
        // at the centre card's, less the broken poster.
        QTRY_VERIFY_WITH_TIMEOUT(slider->pinnedImages() >= 11, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(slider->fogOpacity(), 1.0, 5000);
        // The fog's picture made and faded in (its `reveal`), every card's pictures drawn.
        QQuickItem *fog = screen.find("heroFog");
        QVERIFY(fog);
        QTRY_COMPARE_WITH_TIMEOUT(fog->opacity(), 1.0, 5000);
        const auto cardsPictured = [&screen] {
            const QList<QQuickItem *> pictures = itemsNamed(screen.root(), QStringLiteral("heroCardPicture"));
            return !pictures.isEmpty() && std::ranges::all_of(pictures, [](QQuickItem *p) {
                return !p->isVisible() || p->property("posterReady").toBool() || p->property("backdropReady").toBool();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(cardsPictured(), 5000);
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("home-top"))));

        // Scrolled far down, the fog leaves the screen and stops.
        auto *scroll = screen.find("home_scroll");
        QVERIFY(scroll);
        scroll->setProperty("contentY", 1400);
        QTRY_VERIFY(!slider->fogOnScreen());
        QVERIFY(!slider->fogRunning());
        scroll->setProperty("contentY", 0);
        QTRY_VERIFY(slider->fogRunning());
    }
};

QTEST_MAIN(TestHeroSliderUi)
#include "test_hero_slider_ui.moc"
