// The state objects and painters behind the home tab's lucky draw, today's picks and chips:
// the counter and hint as tickets are revealed, one redraw at a time, the flakes' limit and
// life, the cover's fixed texture and its erasing, the confetti's timing, the mist colour
// sampled from artwork, the one-line title, and a chip opening its filtered list.
#include "features/home/presentation/home_feature_painters.h"
#include "features/home/presentation/home_feature_states.h"
#include "fake_clock.h"
#include "presentation/navigation/navigation_provider.h"
#include "ui_test_support.h"

#include <QPainter>
#include <QQuickView>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>

namespace {

Movie title(qint64 id)
{
    Movie movie;
    movie.id = id;
    movie.title = QStringLiteral("عنوان %1").arg(id);
    movie.videoUrl = QStringLiteral("http://127.0.0.1/v/%1.mp4").arg(id);
    movie.year = QStringLiteral("2021");
    return movie;
}

QList<Movie> titles(qint64 first, qint64 last)
{
    QList<Movie> out;
    for (qint64 id = first; id <= last; ++id)
        out.append(title(id));
    return out;
}

void pass(FakeClock &clock, qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 10) {
        clock.advance(std::min<qint64>(10, ms - done));
        QCoreApplication::processEvents();
    }
}

// Plays a ticket's automatic scratch to its end.
void autoScratch(ScratchTicketState *ticket)
{
    ticket->setCardSize(150, 227);
    QVERIFY(ticket->startAuto());
    for (int step = 1; step <= 20; ++step)
        ticket->autoTick(step / 20.0);
}

QImage coverImage(int index, const QList<QList<QPointF>> &strokes = {}, double sheen = -1)
{
    QImage image(150, 227, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ScratchCoverItem::paintCover(&p, image.size(), strokes, {}, sheen, 0.3, index);
    return image;
}

} // namespace

class TestHomeSectionViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { nivra::test::initUiTests(); }
    void init() { LuckyDrawHistory::shared().clear(); }

    // Scratching every ticket: the counter in Persian digits, the finished hint, and one
    // celebration; tickets keep their scratch state under the same key.
    void revealingAllTickets()
    {
        FakeClock clock;
        HomeSectionServices services;
        services.clock = &clock;
        LuckyDrawSectionState section(services, 7);
        QSignalSpy celebrated(&section, &LuckyDrawSectionState::celebrated);
        QSignalSpy boosted(&section, &LuckyDrawSectionState::boosted);
        section.setPool(titles(1, 40), {});
        QCOMPARE(section.ticketCount(), 5);
        QCOMPARE(section.counterText(), QStringLiteral("۰ از ۵"));
        QCOMPARE(section.hintText(), QStringLiteral("برایِ خراشیدن، روی بلیت بکش یا کلیک کن"));

        for (int i = 0; i < 5; ++i) {
            const QString key = section.tickets()->data(section.tickets()->index(i), HomeCardTitlesModel::KeyRole).toString();
            QCOMPARE(key, QStringLiteral("lucky_0_%1").arg(i));
            ScratchTicketState *ticket = section.ticketState(key);
            QCOMPARE(section.ticketState(key), ticket);
            autoScratch(ticket);
            QVERIFY(ticket->revealed());
            // A revealed ticket counts once, whatever else happens to it.
            ticket->panStart(10, 10);
            ticket->panEnd();
        }
        QCOMPARE(boosted.size(), 5);
        QCOMPARE(celebrated.size(), 1);
        QCOMPARE(section.counterText(), QStringLiteral("۵ از ۵"));
        QCOMPARE(section.hintText(), QStringLiteral("همه‌ی بلیت‌ها خراشیده شد — قرعه‌ی جدید بزن!"));
    }

    // Two presses of the new-draw pill make one draw; the new draw starts every ticket afresh
    // and the counter at zero.
    void doubleRedrawMakesOne()
    {
        FakeClock clock;
        HomeSectionServices services;
        services.clock = &clock;
        LuckyDrawSectionState section(services, 11);
        section.setPool(titles(1, 40), {});
        ScratchTicketState *first = section.ticketState(QStringLiteral("lucky_0_0"));
        autoScratch(first);
        QCOMPARE(section.revealedCount(), 1);
        QSignalSpy hide(&section, &LuckyDrawSectionState::hideRequested);
        section.redraw();
        section.redraw();
        QVERIFY(section.redrawing());
        pass(clock, LuckyDrawSectionState::kHideMs + LuckyDraw::kRedrawPauseMs + 50);
        QVERIFY(!section.redrawing());
        QCOMPARE(hide.size(), 1);
        QCOMPARE(section.drawNumber(), 1);
        QCOMPARE(section.revealedCount(), 0);
        QCOMPARE(section.counterText(), QStringLiteral("۰ از ۵"));
        ScratchTicketState *next = section.ticketState(QStringLiteral("lucky_1_0"));
        QVERIFY(next != first);
        QVERIFY(!next->revealed());
    }

    // No titles with an id: no ticket, zero of zero.
    void emptyPoolDealsNothing()
    {
        HomeSectionServices services;
        LuckyDrawSectionState section(services, 3);
        Movie noId;
        section.setPool({noId}, {});
        QCOMPARE(section.ticketCount(), 0);
        QCOMPARE(section.counterText(), QStringLiteral("۰ از ۰"));
    }

    // At most 140 flakes; each falls and fades within two thirds of a second.
    void flakesAreCappedAndDie()
    {
        ScratchTicketState ticket;
        ticket.seed(5);
        ticket.setCardSize(150, 227);
        ticket.spawnFlakes(QPointF(50, 50), 200);
        QCOMPARE(ticket.flakes().size(), ScratchTicketState::kMaxFlakes);
        ticket.spawnFlakes(QPointF(50, 50), 3);
        QCOMPARE(ticket.flakes().size(), ScratchTicketState::kMaxFlakes);
        for (int i = 0; i < 30; ++i)
            ticket.stepFlakes(1.0 / 60);
        QVERIFY(!ticket.flakes().isEmpty());
        for (int i = 0; i < 11; ++i)
            ticket.stepFlakes(1.0 / 60);
        QVERIFY(ticket.flakes().isEmpty());
    }

    // The reveal throws a burst of 16 flakes from the card's middle.
    void revealBursts()
    {
        ScratchTicketState ticket;
        ticket.seed(9);
        autoScratch(&ticket);
        QVERIFY(ticket.revealed());
        QVERIFY(ticket.flakes().size() >= 16);
    }

    // The texture is fixed by the ticket's index: the same ticket repaints identically, two
    // tickets differ.
    void coverTextureIsSeeded()
    {
        QCOMPARE(coverImage(2), coverImage(2));
        QVERIFY(coverImage(2) != coverImage(3));
    }

    // The item keeps the still parts of its cover as pictures and paints only the sheen and
    // the twinkles on each frame: every frame must still match the whole cover painted afresh,
    // also after the ticket's index or the item's size changed under the kept pictures.
    void cachedCoverMatchesAFreshOne()
    {
        ScratchCoverItem item;
        item.setProperty("radius", 10.0);
        const auto fresh = [&](int index, double sheen, double twinkle) {
            QImage image(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(0, 0), item.size()), 10, 10);
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipPath(clip);
            ScratchCoverItem::paintCover(&p, item.size(), {}, {}, sheen, twinkle, index);
            return image;
        };
        const auto painted = [&] {
            QImage image(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            item.paint(&p);
            return image;
        };
        const auto largestDifference = [](const QImage &a, const QImage &b) {
            int worst = 0;
            for (int y = 0; y < a.height(); ++y) {
                const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = 0; x < a.width(); ++x) {
                    worst = std::max({worst, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                      std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
                }
            }
            return worst;
        };
        struct Frame
        {
            QSizeF size;
            int index;
            double sheen;
            double twinkle;
        };
        const Frame frames[] = {
            {{150, 227}, 1, 0.1, 0.0}, {{150, 227}, 1, 0.45, 0.37}, {{150, 227}, 1, 0.8, 0.9},
            {{150, 227}, 4, 0.45, 0.5}, {{180, 272}, 4, 0.3, 0.2},
        };
        for (const Frame &f : frames) {
            item.setSize(f.size);
            item.setTicketIndex(f.index);
            item.setSheen(f.sheen);
            item.setTwinkle(f.twinkle);
            const QImage a = painted();
            const QImage b = fresh(f.index, f.sheen, f.twinkle);
            QCOMPARE(a.size(), b.size());
            // Compositing a kept picture rounds once more than painting straight: a step or two.
            QVERIFY2(largestDifference(a, b) <= 3, qPrintable(QStringLiteral("index %1, sheen %2: differs by %3")
                                                                 .arg(f.index).arg(f.sheen).arg(largestDifference(a, b))));
        }
    }

    // A single-point stroke clears a round dot the brush's width across; the cover around it
    // stays.
    void strokeErasesTheCover()
    {
        const QImage erased = coverImage(0, {{QPointF(75, 150)}});
        QCOMPARE(qAlpha(erased.pixel(75, 150)), 0);
        QCOMPARE(qAlpha(erased.pixel(75, 150 + 30)), 255);
        const QImage line = coverImage(0, {{QPointF(20, 160), QPointF(130, 160)}});
        QCOMPARE(qAlpha(line.pixel(75, 160)), 0);
        QCOMPARE(qAlpha(line.pixel(75, 200)), 255);
    }

    void brushAndGlyph_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("brush");
        QTest::addColumn<double>("glyph");
        QTest::newRow("narrow") << 50.0 << 20.0 << 22.0;
        QTest::newRow("100") << 100.0 << 20.0 << 30.0;
        QTest::newRow("200") << 200.0 << 34.0 << 60.0;
        QTest::newRow("wide") << 600.0 << 34.0 << 128.0;
    }
    void brushAndGlyph()
    {
        QFETCH(double, width);
        QFETCH(double, brush);
        QFETCH(double, glyph);
        QCOMPARE(ScratchCoverItem::brushWidth(width), brush);
        QCOMPARE(ScratchCoverItem::glyphSize(width), glyph);
    }

    void confettiTiming_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("pieces");
        QTest::newRow("before") << 0.0 << 0;
        QTest::newRow("after") << 1.0 << 0;
        QTest::newRow("fading in") << 0.04 << 28;
        QTest::newRow("middle") << 0.5 << 28;
    }
    void confettiTiming()
    {
        QFETCH(double, progress);
        QFETCH(int, pieces);
        const auto list = LuckyConfettiItem::pieces(QSizeF(800, 300), progress, 3);
        QCOMPARE(list.size(), pieces);
        if (qFuzzyCompare(progress, 0.04)) {
            for (const ConfettiPiece &piece : list)
                QVERIFY(std::abs(piece.color.alphaF() - 1.15 * 0.96 * 0.5) < 0.01);
        }
        // The same draw gives the same pattern.
        QCOMPARE(LuckyConfettiItem::pieces(QSizeF(800, 300), progress, 3).size(), list.size());
    }

    // The mist colour from the right third of the artwork.
    void mistColour()
    {
        QImage black(24, 14, QImage::Format_RGBA8888);
        black.fill(Qt::black);
        const QColor fromBlack = todayMistColor(black);
        QVERIFY(fromBlack.isValid());
        QCOMPARE(fromBlack.hsvHue() <= 0 ? 0 : fromBlack.hsvHue(), 0);
        QVERIFY(std::abs(fromBlack.hsvSaturationF() - 0.1) < 0.01);
        QVERIFY(std::abs(fromBlack.valueF() - 0.34) < 0.01);

        QImage red(24, 14, QImage::Format_RGBA8888);
        red.fill(QColor(255, 0, 0));
        const QColor fromRed = todayMistColor(red);
        QVERIFY(std::abs(fromRed.hsvSaturationF() - 1.0) < 0.01);
        QVERIFY(std::abs(fromRed.valueF() - 0.94) < 0.01);

        // Only columns 16 to 23 of a 24-px image count: a white left part changes nothing.
        QImage split(24, 14, QImage::Format_RGBA8888);
        split.fill(Qt::white);
        QPainter(&split).fillRect(16, 0, 8, 14, QColor(255, 0, 0));
        QCOMPARE(todayMistColor(split), fromRed);

        QImage clear(24, 14, QImage::Format_RGBA8888);
        clear.fill(Qt::transparent);
        QVERIFY(!todayMistColor(clear).isValid());
        QImage narrow(5, 14, QImage::Format_RGBA8888);
        narrow.fill(Qt::red);
        QVERIFY(!todayMistColor(narrow).isValid());
    }

    // The drifting mist is placed, not repainted: at any phase it shows what the mist painter
    // draws at that phase, and its blob pictures are painted once for all phases.
    void mistStepsMoveItsPictures()
    {
        nivra::test::QmlScene scene("import QtQuick\nimport Nivra\n"
                       "Rectangle { width: 660; height: 230; color: '#0F0F0F'\n"
                       "  TodayMistItem { objectName: 'mist'; x: 20; y: 20; width: 620; height: 190 } }\n",
                       QSize(660, 230), QUrl(QStringLiteral("qrc:/test/Mist.qml")));
        QVERIFY2(scene.errors.isEmpty(), qPrintable(scene.errors));
        auto *mist = scene.find<TodayMistItem>(QStringLiteral("mist"));
        QVERIFY(mist);
        QVERIFY(QTest::qWaitForWindowExposed(scene.view.get()));
        const QColor colour(0x7A, 0x4C, 0xE0);
        mist->setMistColor(colour);
        const qreal ratio = scene.view->effectiveDevicePixelRatio();
        for (const double phase : {0.0, 0.3, 0.77}) {
            mist->setPhase(phase);
            const QImage shown = scene.view->grabWindow().convertToFormat(QImage::Format_RGB32);
            QImage expected(shown.size(), QImage::Format_RGB32);
            expected.setDevicePixelRatio(ratio);
            expected.fill(QColor(0x0F, 0x0F, 0x0F));
            {
                QPainter p(&expected);
                p.translate(20, 20);
                TodayMistItem::paintMist(&p, QSizeF(620, 190), colour, phase);
            }
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                    differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 3;
                }
            }
            QVERIFY2(differing < shown.width() * shown.height() / 200, qPrintable(QStringLiteral("phase %1: %2").arg(phase).arg(differing)));
        }
        QCOMPARE(mist->picturesPainted(), 1);
        // Soft blobs are kept small and stretched as they are drawn: their pictures together hold
        // far fewer pixels than the card (at full size, nearly three times as many).
        const qint64 cardPixels = qint64(620 * ratio) * qint64(190 * ratio);
        QVERIFY2(mist->picturePixels() > 0 && mist->picturePixels() <= cardPixels / 4,
                 qPrintable(QStringLiteral("%1 pixels for a card of %2").arg(mist->picturePixels()).arg(cardPixels)));
        // A new size paints them again.
        mist->setWidth(500);
        QVERIFY(nivra::test::waitFrames(scene.view.get(), 2));
        QCOMPARE(mist->picturesPainted(), 2);
    }

    void tailDots_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("dotsFirst");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("fits") << QStringLiteral("پدرخوانده") << 300.0 << false << true;
        QTest::newRow("persian too wide") << QStringLiteral("ارباب حلقه‌ها: بازگشت پادشاه نسخه‌ی کامل") << 90.0 << true << false;
        QTest::newRow("english too wide") << QStringLiteral("The Lord of the Rings: The Return of the King") << 90.0 << false << true;
        QTest::newRow("no width") << QStringLiteral("ارباب حلقه‌ها: بازگشت پادشاه") << 0.0 << false << true;
    }
    void tailDots()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(bool, dotsFirst);
        QFETCH(bool, unchanged);
        const QString shown = TailDots::fit(text, width, 17, 800, 0);
        if (unchanged)
            QCOMPARE(shown, text);
        if (dotsFirst) {
            QVERIFY(shown.startsWith(QStringLiteral("…")));
            QVERIFY(text.endsWith(shown.mid(1)));
        }
        QVERIFY(TailDots::firstStrongRtl(QStringLiteral("1917 - !")));
        QVERIFY(!TailDots::firstStrongRtl(QStringLiteral("12 Angry Men")));
    }

    // A country chip opens the filtered list with its argument map.
    void countryChipOpensItsList()
    {
        NavigationProvider nav;
        HomeSectionServices services;
        services.navigation = &nav;
        GenreCountryChipsState chips(services);
        QCOMPARE(chips.countries()->rowCount(), 18);
        QVERIFY(!chips.exhausted());
        chips.openCountry(2);
        QCOMPARE(nav.pushedRouteText(), QStringLiteral("/filtered-movies"));
        const QVariantMap arg = nav.routeStackArgs().last().toMap();
        QCOMPARE(arg.value(QStringLiteral("filterType")).toString(), QStringLiteral("country"));
        QCOMPARE(arg.value(QStringLiteral("filterValue")).toString(), QStringLiteral("ژاپن"));
        QCOMPARE(arg.value(QStringLiteral("persianLabel")).toString(), QStringLiteral("ژاپن"));
    }
};

QTEST_MAIN(TestHomeSectionViews)
#include "test_home_section_views.moc"
