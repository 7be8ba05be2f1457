// The hero slider's rules without a view: the card geometry for two window widths, where each
// kind of move takes the position, the wheel's gate, and the fog's colour choice over a
// loopback server of single-colour images.
#include "canned_http_server.h"
#include "fake_clock.h"
#include "features/home/domain/hero_slider.h"
#include "features/home/domain/slider_fog_colors.h"
#include "data/stores/slider_palette_cache.h"
#include "test_support.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// The movie id is the same for each entry, so entries differ only by their poster.
QJsonObject posterEntry(const QString &poster)
{
    return QJsonObject{{QStringLiteral("poster_url"), poster}, {QStringLiteral("movie_id"), 1}};
}

// Serves /c/RRGGBB.png as a 20 x 30 image of that colour.
void serveColours(CannedHttpServer &server)
{
    server.setHandler([](const CannedHttpServer::Request &r) {
        const QString path = r.url().path();
        CannedHttpServer::Reply reply;
        // Paths outside /c/ answer 404, which the test of failed images relies on.
        if (!path.startsWith(QLatin1String("/c/"))) {
            reply.status = 404;
            return reply;
        }
        QImage image(20, 30, QImage::Format_RGB32);
        // In "/c/ff0000.png" the six characters after the first three are the colour, giving
        // "#ff0000".
        image.fill(QColor(QLatin1Char('#') + path.mid(3, 6)));
        // The buffer writes straight into the reply's body and must be open before the image is
        // saved. PNG is lossless, so the colour arrives unchanged.
        QBuffer buffer(&reply.body);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        reply.contentType = "image/png";
        return reply;
    });
}

} // namespace

// The geometry and movement tests call plain functions with numbers. The fog tests join a loopback
// server, a palette cache on a fake clock and SliderFogColors, and check both the colours and the
// number of requests.
class TestHeroSlider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void geometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("cardHeight");
        QTest::addColumn<double>("sideHeight");
        QTest::addColumn<double>("sliderHeight");
        QTest::addColumn<double>("arrowInset");
        QTest::addColumn<double>("arrowTop");
        // 0.56 W and 0.15 W are above their caps at 1280.
        QTest::newRow("1280") << 1280.0 << 620.0 << 168.0 << 408.0 << 348.75 << 252.0 << 374.75 << 64.0 << 150.375;
        // At 900 the cards crowd the arrows, which keep their 6 px from the edges.
        QTest::newRow("900") << 900.0 << 504.0 << 135.0 << 333.5 << 283.5 << 202.5 << 309.5 << 6.0 << 117.75;
        // Below the floors the sizes stop shrinking.
        QTest::newRow("300") << 300.0 << 220.0 << 70.0 << 159.0 << 123.75 << 105.0 << 149.75 << 6.0 << 37.875;
    }
    void geometry()
    {
        QFETCH(double, width);
        QFETCH(double, card);
        QFETCH(double, side);
        QFETCH(double, spacing);
        QFETCH(double, cardHeight);
        QFETCH(double, sideHeight);
        QFETCH(double, sliderHeight);
        QFETCH(double, arrowInset);
        QFETCH(double, arrowTop);
        const hero_slider::Geometry g = hero_slider::geometry(width);
        QCOMPARE(g.cardWidth, card);
        QCOMPARE(g.sideWidth, side);
        // The spacing runs from centre to centre: half a card, half a side card and the 14 px gap,
        // at 1280 310 + 84 + 14 = 408.
        QCOMPARE(g.spacing, spacing);
        // The centre card is 16:9, so 620 wide gives 348.75 high. Side cards are one and a half
        // times as high as wide: 168 gives 252.
        QCOMPARE(g.cardHeight, cardHeight);
        QCOMPARE(g.sideHeight, sideHeight);
        // In each row the slider is 26 px higher than the centre card: 348.75 + 26 = 374.75.
        QCOMPARE(g.sliderHeight, sliderHeight);
        QCOMPARE(g.arrowInset, arrowInset);
        // The arrow's top is half the card height less 24: 174.375 - 24 = 150.375.
        QCOMPARE(g.arrowTop, arrowTop);

        // A card resting one page away is a side card, 14 px clear of the centre card (sizes
        // unsnapped: ratio 0).
        const double p = 500;
        // A card's distance is its page minus the position, so at position 500 page 501 is one
        // ahead and page 499 one behind.
        const hero_slider::Card centre = hero_slider::card(g, 500, p, 0);
        const hero_slider::Card left = hero_slider::card(g, 501, p, 0);
        const hero_slider::Card right = hero_slider::card(g, 499, p, 0);
        QCOMPARE(centre.width, card);
        QVERIFY(centre.centre);
        QCOMPARE(left.width, side);
        QCOMPARE(left.height, sideHeight);
        QVERIFY(!left.centre);
        // Later pages stand to the left (right-to-left row).
        QVERIFY(left.x < centre.x && right.x > centre.x);
        // At 300 the left card would start at 150 - 159 - 35 = -44, so it is held at -35, half its
        // width of 70. That breaks the 14 px gap, which is why the gap is checked for wide windows
        // only.
        if (width >= 900) {
            QCOMPARE(centre.x - (left.x + left.width), 14.0);
            QCOMPARE(right.x - (centre.x + centre.width), 14.0);
        } else {
            // Too narrow: the side cards are held half inside the slider.
            QCOMPARE(left.x, -left.width / 2);
        }
        // Snapped to whole device pixels.
        QCOMPARE(hero_slider::card(g, 501, p, 1).height, std::round(sideHeight));
        // Cards lower than the band are centred in it vertically.
        QCOMPARE(left.y, (g.bandHeight - left.height) / 2);
        // The side cards turn away from each other.
        QVERIFY(left.rotationDeg < 0 && right.rotationDeg > 0);
        QCOMPARE(centre.rotationDeg, 0.0);
    }

    void opacityByDistance_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("centre") << 0.0 << 1.0 << true;
        QTest::newRow("one") << 1.0 << 1.0 << true;
        // Opacity stays full up to distance 1, is half at 1.15 and zero from 1.3 on, on both sides
        // alike. A half-faded card still takes input; an invisible one does not.
        QTest::newRow("half way out") << -1.15 << 0.5 << true;
        QTest::newRow("1.3") << 1.3 << 0.0 << false;
        QTest::newRow("-1.3") << -1.3 << 0.0 << false;
        QTest::newRow("two") << 2.0 << 0.0 << false;
    }
    void opacityByDistance()
    {
        QFETCH(double, distance);
        QFETCH(double, opacity);
        QFETCH(bool, interactive);
        const hero_slider::Geometry g = hero_slider::geometry(1280);
        // Shifting the position by the distance puts page 1000 exactly that far from the centre.
        const hero_slider::Card c = hero_slider::card(g, 1000, 1000 - distance, 1);
        // An absolute tolerance is needed because some expected values are 0, where a relative
        // comparison allows no rounding error.
        QVERIFY(qAbs(c.opacity - opacity) < 1e-9);
        QCOMPARE(c.interactive, interactive);
    }

    void visibleCardsPaintNearestLast()
    {
        const hero_slider::Geometry g = hero_slider::geometry(1280);
        // At 300.4 the distances are -1.4, -0.4, 0.6 and 1.6 for pages 299 to 302, so the order is
        // 302, 299, 301, 300. The nearest card comes last so that it is painted over the others.
        const auto cards = hero_slider::visibleCards(g, 300.4, 3, 2);
        QCOMPARE(cards.size(), 4); // pages 299 .. 302
        QCOMPARE(cards.last().page, 300);
        for (qsizetype i = 1; i < cards.size(); ++i)
            QVERIFY(qAbs(cards.at(i - 1).distance) >= qAbs(cards.at(i).distance));
        // Sizes are snapped to whole device pixels at ratio 2.
        for (const auto &c : cards)
            QCOMPARE(c.width * 2, std::round(c.width * 2));
        // No pages outside the row's ends.
        QCOMPARE(hero_slider::visibleCards(g, 0, 3, 1).size(), 3);
        // No entries give no cards, although the position itself is valid.
        QVERIFY(hero_slider::visibleCards(g, 0, 0, 1).isEmpty());
    }

    void startPositions()
    {
        // The row starts 50000 rounds in, at a multiple of the entry count. It therefore opens on
        // the first entry with as much room behind as ahead, the upper bound being twice the
        // start.
        QCOMPARE(hero_slider::startPosition(3), 150000.0);
        QCOMPARE(hero_slider::upperBound(3), 300000.0);
        QCOMPARE(hero_slider::startPosition(1), 50000.0);
        QCOMPARE(hero_slider::entryOf(150001, 3), 1);
        // Negative pages wrap from the end; a plain C++ remainder would give -1 here, which is no
        // valid index.
        QCOMPARE(hero_slider::entryOf(-1, 3), 2);
    }

    void dotsTakeTheShortestWay_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("dot");
        QTest::addColumn<qint64>("target");
        // Two entries: never more than one page either way.
        QTest::newRow("2: 0 -> 1") << 2 << 100000.0 << 1 << qint64(100001);
        // With two entries the other dot is one page away in either direction. The target stays on
        // the pair 100000 and 100001, so repeated clicks do not drift along the row.
        QTest::newRow("2: 1 -> 0") << 2 << 100001.0 << 0 << qint64(100000);
        QTest::newRow("2: same") << 2 << 100000.0 << 0 << qint64(100000);
        // Seven entries: up to three pages, round the back when that is shorter.
        QTest::newRow("7: 0 -> 3") << 7 << 700000.0 << 3 << qint64(700003);
        // Entry 4 is four pages ahead but only three back, so the target is 700000 - 3 = 699997.
        QTest::newRow("7: 0 -> 4 backwards") << 7 << 700000.0 << 4 << qint64(699997);
        QTest::newRow("7: 0 -> 6 backwards") << 7 << 700000.0 << 6 << qint64(699999);
        // Position 700005 shows entry 5. Entry 1 is three ahead, past the end of the round, and
        // four back, hence 700008.
        QTest::newRow("7: 5 -> 1 forwards") << 7 << 700005.0 << 1 << qint64(700008);
        // A position between pages counts from its nearest page: 700000.4 is taken as 700000, and
        // dot 1 is one page on.
        QTest::newRow("7: from between pages") << 7 << 700000.4 << 1 << qint64(700001);
    }
    void dotsTakeTheShortestWay()
    {
        QFETCH(int, entries);
        QFETCH(double, position);
        QFETCH(int, dot);
        QFETCH(qint64, target);
        QCOMPARE(hero_slider::dotTarget(position, dot, entries), target);
        // Whatever way was chosen, the target page must show the entry of the clicked dot.
        QCOMPARE(hero_slider::entryOf(target, entries), dot);
    }

    void dragRelease_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("target");
        // A fast release goes to the next page in its direction, even though 100 is nearer to
        // 100.3.
        QTest::newRow("fling on") << 100.3 << 500.0 << 101.0;
        QTest::newRow("fling back") << 100.3 << -500.0 << 100.0;
        QTest::newRow("hard fling still one page") << 100.3 << 9000.0 << 101.0;
        // The page is taken from the position, not from the speed: from 100.7 a fling back ends at
        // 100, never further.
        QTest::newRow("hard fling back still one page") << 100.7 << -9000.0 << 100.0;
        // The speed must exceed 380 to count as a fling. At exactly 380 the nearest page wins,
        // which is 100 for 100.3.
        QTest::newRow("at the speed: nearest") << 100.3 << 380.0 << 100.0;
        QTest::newRow("slow back: nearest") << 100.3 << -380.0 << 100.0;
        QTest::newRow("slow past half: nearest") << 100.7 << 50.0 << 101.0;
        QTest::newRow("still") << 100.2 << 0.0 << 100.0;
    }
    void dragRelease()
    {
        QFETCH(double, position);
        QFETCH(double, velocity);
        QFETCH(double, target);
        QCOMPARE(hero_slider::dragEndTarget(position, velocity), target);
    }

    void moveDurations()
    {
        // The time grows much more slowly than the distance: a move of 1 takes 720 ms, a move of 3
        // takes 936 rather than three times as long, and even a move of 0 takes 360.
        QCOMPARE(hero_slider::moveDurationMs(0), 360);
        QCOMPARE(hero_slider::moveDurationMs(1), 720);
        QCOMPARE(hero_slider::moveDurationMs(3), 936);
        // 0.55 itself still belongs to the short moves; the other easing starts above it.
        QVERIFY(!hero_slider::moveEasesInOut(0.55));
        QVERIFY(hero_slider::moveEasesInOut(0.56));
    }

    void wheelGate()
    {
        // The gate takes the horizontal delta, the vertical delta and a time in ms, and answers
        // with a step of 1, -1 or 0. It remembers when it last let a step through, so the order of
        // the calls below matters.
        SliderWheelGate gate;
        QCOMPARE(gate.accept(0, 12, 10000), 0);       // vertical
        QCOMPARE(gate.accept(5, -12, 10000), 0);      // mainly vertical
        QCOMPARE(gate.accept(12, 12, 10000), 0);      // not mainly horizontal
        // The refused calls above carry the same time. This one passes because a refusal does not
        // start the 300 ms wait.
        QCOMPARE(gate.accept(12, 3, 10000), 1);
        QCOMPARE(gate.accept(12, 0, 10299), 0);       // within 300 ms
        // Exactly 300 ms after the step at 10000 is enough, and the sign of the delta gives the
        // direction.
        QCOMPARE(gate.accept(-12, 0, 10300), -1);
        // A vertical scroll in between does not count as a step.
        QCOMPARE(gate.accept(0, 40, 10500), 0);
        QCOMPARE(gate.accept(-3, 0, 10599), 0);
        // The wait counts from the accepted step at 10300, not from the scrolls refused at 10500
        // and 10599, so 10600 passes. A small delta of 3 is enough.
        QCOMPARE(gate.accept(-3, 0, 10600), -1);
    }

    void entryFields()
    {
        QJsonObject e{{QStringLiteral("poster_url"), QStringLiteral("  ")},
                      {QStringLiteral("movie_poster"), QStringLiteral(" /p.jpg ")},
                      {QStringLiteral("image_url"), QStringLiteral("/i.jpg")},
                      {QStringLiteral("title"), QStringLiteral("عنوان")},
                      {QStringLiteral("original_title"), QStringLiteral("")},
                      {QStringLiteral("imdb_score"), QStringLiteral("7")}};
        // A poster_url of blanks counts as missing, so movie_poster is used, with its own blanks
        // removed.
        QCOMPARE(hero_slider::posterPath(e), QStringLiteral("/p.jpg"));
        QCOMPARE(hero_slider::backdropPath(e), QStringLiteral("/i.jpg"));
        QCOMPARE(hero_slider::titleText(e), QStringLiteral("عنوان"));
        // The score may be text; a number in it is shown with one decimal.
        QCOMPARE(hero_slider::scoreText(e), QStringLiteral("7.0"));
        e.insert(QStringLiteral("imdb"), 8.25);
        // imdb takes precedence over imdb_score. 8.25 is exact in binary, so this also fixes that
        // a half rounds up; rounding to even would show 8.2.
        QCOMPARE(hero_slider::scoreText(e), QStringLiteral("8.3"));
        e.insert(QStringLiteral("imdb"), QStringLiteral("N/A"));
        // Text that is no number is shown unchanged, and imdb_score does not step in for it.
        QCOMPARE(hero_slider::scoreText(e), QStringLiteral("N/A"));
        // The fog falls back to the backdrop only without any poster.
        QJsonObject noPoster{{QStringLiteral("backdrop_url"), QStringLiteral("/b.jpg")}, {QStringLiteral("image_url"), QStringLiteral("/i.jpg")}};
        // With both backdrop keys present, backdrop_url wins over image_url.
        QCOMPARE(hero_slider::fogPath(noPoster), QStringLiteral("/b.jpg"));
    }

    // ---- fog colours ----

    void dedupeThreshold_data()
    {
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<int>("kept");
        // The distance is the sum of the channel differences: 30 + 30 + 29 = 89 is too near, while
        // 90 in the next row is just far enough.
        QTest::newRow("89 apart: one") << QList<QColor>{QColor(100, 100, 100), QColor(130, 70, 129)} << 1;
        QTest::newRow("90 apart: two") << QList<QColor>{QColor(100, 100, 100), QColor(130, 70, 130)} << 2;
        // The third colour is 240 from the first but only 40 from the second, so each colour has
        // to be compared with every kept one.
        QTest::newRow("near the second kept one") << QList<QColor>{QColor(0, 0, 0), QColor(200, 0, 0), QColor(200, 40, 0)} << 2;
        // All five are far enough apart; the result is cut at four.
        QTest::newRow("five distinct: four")
            << QList<QColor>{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 255)} << 4;
        QTest::newRow("none") << QList<QColor>{} << 0;
    }
    void dedupeThreshold()
    {
        QFETCH(QList<QColor>, colours);
        QFETCH(int, kept);
        const QList<QColor> out = slider_fog::dedupe(colours);
        QCOMPARE(out.size(), kept);
        // Of similar colours the earlier one stays. The check above is needed because first() must
        // not be called on an empty list.
        if (kept > 0)
            QCOMPARE(out.first(), colours.first());
    }

    void paletteAndRegionIndexes()
    {
        // The indexes run from centre - 2 to centre + 2 and wrap round: for centre 0 of 5 that is
        // 3, 4, 0, 1, 2.
        QCOMPARE(slider_fog::paletteIndexes(0, 5), (QList<int>{3, 4, 0, 1, 2}));
        QCOMPARE(slider_fog::paletteIndexes(0, 1), (QList<int>{0}));
        // Centre 1 of 2 wraps to 1, 0, 1, 0, 1; repeats are dropped and the first occurrences keep
        // their order.
        QCOMPARE(slider_fog::paletteIndexes(1, 2), (QList<int>{1, 0}));
        // The order is next, centre, previous, which is left to right on screen, as later pages
        // stand to the left.
        QCOMPARE(slider_fog::regionIndexes(0, 5), (std::array<int, 3>{1, 0, 4}));
        // Only one region colour found: it fills every slot.
        const QColor c(10, 200, 30);
        QCOMPARE(slider_fog::regions({std::nullopt, std::nullopt, c}, {}), (QList<QColor>{c, c, c}));
        // A colour in the second argument alone does not fill the regions; without any region
        // colour the result is empty.
        QVERIFY(slider_fog::regions({}, {c}).isEmpty());
    }

    void crossFade()
    {
        const QList<QColor> from{QColor(0, 0, 0)};
        const QList<QColor> to{QColor(100, 200, 50), QColor(200, 0, 0)};
        // The result is as long as the target list, even when the old list is shorter. Half way
        // from black, (100, 200, 50) gives (50, 100, 25).
        QCOMPARE(slider_fog::crossFade(from, to, 0.5), (QList<QColor>{QColor(50, 100, 25), QColor(100, 0, 0)}));
        QCOMPARE(slider_fog::crossFade(from, to, 1), to);
        // With nothing to fade from, the target colours apply at once, whatever the progress.
        QCOMPARE(slider_fog::crossFade({}, to, 0.2), to);
    }

    // Five different posters around the centre: the palette is the first four in the order
    // centre - 2 .. centre + 1, and the regions are next, centre, previous.
    void fogTakesTheFirstFourOfFive()
    {
        // The server is declared before the fog because the fog's address function holds a
        // reference to it; locals are destroyed in reverse order, so the server outlives its user.
        // The same holds for the clock and the cache.
        CannedHttpServer server;
        serveColours(server);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        const QStringList hex{QStringLiteral("ff0000"), QStringLiteral("00ff00"), QStringLiteral("0000ff"),
                              QStringLiteral("ffff00"), QStringLiteral("00ffff")};
        QList<QJsonObject> entries;
        for (const QString &h : hex)
            entries.append(posterEntry(QStringLiteral("/c/%1.png").arg(h)));
        // Turns an entry's path into a full address. The cache is keyed by that address, so the
        // lookups below have to build it in the same way.
        SliderFogColors fog(&cache, [&server](const QString &p) { return server.origin() + p; });
        fog.setEntries(entries);
        // The spy must exist before the pass starts, as it records only signals sent after it was
        // connected.
        QSignalSpy intro(&fog, &SliderFogColors::introRequested);
        await(fog.extract(hero_slider::startPosition(5)));
        QCOMPARE(intro.size(), 1);
        QCOMPARE(intro.first().first().toBool(), false); // waited: it fades in

        // Reads the expected colours back from the cache, so the test does not depend on the exact
        // colour the extraction yields. The result is dereferenced unchecked, so it may be called
        // only once the images are loaded.
        const auto colourOf = [&](int i) { return *cache.cached(server.origin() + QStringLiteral("/c/%1.png").arg(hex.at(i))); };
        QCOMPARE(fog.colors(), (QList<QColor>{colourOf(3), colourOf(4), colourOf(0), colourOf(1)}));
        QCOMPARE(fog.regionColors(), (QList<QColor>{colourOf(1), colourOf(0), colourOf(4)}));
        // All five images are fetched though the palette shows four, which lets the move to the
        // next centre work without a request.
        QCOMPARE(server.count(), 5);

        // The same centre again: nothing to do. A new centre whose colours are all known: at
        // once, with a cross-fade from the old ones.
        QSignalSpy changed(&fog, &SliderFogColors::colorsChanged);
        // 0.3 of a page further still rounds to the same centre.
        fog.request(hero_slider::startPosition(5) + 0.3);
        QCOMPARE(changed.size(), 0);
        fog.request(hero_slider::startPosition(5) + 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        // The centre is now entry 1, so the order is 4, 0, 1, 2 and entry 3 falls off the end.
        QCOMPARE(fog.colors(), (QList<QColor>{colourOf(4), colourOf(0), colourOf(1), colourOf(2)}));
        // The old palette is kept as the start of the cross-fade; it began with entry 3.
        QCOMPARE(fog.previousColors().first(), colourOf(3));
        QCOMPARE(server.count(), 5);
    }

    void singleEntryRepeats()
    {
        CannedHttpServer server;
        serveColours(server);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        SliderFogColors fog(&cache, [&server](const QString &p) { return server.origin() + p; });
        // No poster: the backdrop gives the colour.
        fog.setEntries({QJsonObject{{QStringLiteral("backdrop_url"), QStringLiteral("/c/8040c0.png")}}});
        await(fog.extract(hero_slider::startPosition(1)));
        QCOMPARE(fog.colors().size(), 1);
        const QColor c = fog.colors().first();
        // Next and previous wrap round to the single entry itself, so its colour takes each of the
        // three slots.
        QCOMPARE(fog.regionColors(), (QList<QColor>{c, c, c}));
        // Although each neighbour is the same entry, its image is fetched once.
        QCOMPARE(server.count(), 1);
    }

    void nothingToAskForMakesNoRequests()
    {
        CannedHttpServer server;
        serveColours(server);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        SliderFogColors fog(&cache, [&server](const QString &p) { return server.origin() + p; });
        QSignalSpy intro(&fog, &SliderFogColors::introRequested);
        // No entries have been set yet, so the pass has to end without looking one up.
        await(fog.extract(0));
        // Entries without any picture: no request either, and the fog stays empty.
        fog.setEntries({QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}}, QJsonObject{}});
        await(fog.extract(100000));
        QCOMPARE(server.count(), 0);
        // Counted in the cache as well, so a download that started but never reached the server
        // would show up.
        QCOMPARE(cache.downloadsStarted(), 0);
        // Unlike images that fail to load, having nothing to load does not start the intro.
        QCOMPARE(intro.size(), 0);
        QVERIFY(!fog.busy());
    }

    // Images that cannot be had give no colour; the first pass still starts the intro, so the
    // fog shows its default colours.
    void failedImagesKeepTheDefaults()
    {
        CannedHttpServer server;
        serveColours(server);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        SliderFogColors fog(&cache, [&server](const QString &p) { return server.origin() + p; });
        // These paths are outside /c/, so the server answers 404 for both.
        fog.setEntries({posterEntry(QStringLiteral("/missing/1.png")), posterEntry(QStringLiteral("/missing/2.png"))});
        QSignalSpy intro(&fog, &SliderFogColors::introRequested);
        QSignalSpy changed(&fog, &SliderFogColors::colorsChanged);
        await(fog.extract(200000));
        QCOMPARE(intro.size(), 1);
        // No colour was found, so there is no change to announce, although the intro has been
        // requested.
        QCOMPARE(changed.size(), 0);
        QVERIFY(fog.colors().isEmpty());
        QVERIFY(!fog.busy());
    }

    // The pass that runs keeps its centre; a request meanwhile returns at once, and the next
    // request after the pass picks the new centre up.
    void oneColourPassAtATime()
    {
        CannedHttpServer server;
        serveColours(server);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        SliderFogColors fog(&cache, [&server](const QString &p) { return server.origin() + p; });
        fog.setEntries({posterEntry(QStringLiteral("/c/ff0000.png")), posterEntry(QStringLiteral("/c/0000ff.png")),
                        posterEntry(QStringLiteral("/c/00ff00.png"))});
        // The pass is started but not awaited here, so the calls that follow meet it while it is
        // still running.
        auto first = fog.extract(300000);
        QVERIFY(fog.busy());
        // This asks for entry 1 during the pass for entry 0. It is not queued, as the red centre
        // checked below shows.
        fog.request(300001);
        await(std::move(first));
        QVERIFY(!fog.busy());
        const QColor red = *cache.cached(server.origin() + QStringLiteral("/c/ff0000.png"));
        // The middle region is the centre's: page 300000 of three entries is entry 0, the red one.
        QCOMPARE(fog.regionColors().at(1), red);
        fog.request(300001);
        // Checked without waiting: the first pass already loaded all three images, since its
        // neighbours wrap round the whole list, so the request finishes at once from the cache.
        QCOMPARE(fog.regionColors().at(1), *cache.cached(server.origin() + QStringLiteral("/c/0000ff.png")));
    }
};

// A QCoreApplication is enough because QImage and QColor, unlike QPixmap, need no GUI application.
QTEST_GUILESS_MAIN(TestHeroSlider)
#include "test_hero_slider.moc"
