/*
 * Checks how an image becomes one colour and how the cache around that calculation fetches, shares
 * and forgets. The pixel tests call colorOfImage directly on filled images. The others run a local
 * server and a fake clock, ask the cache through resolve or warm, and count the requests in the
 * server's log. Faults have to be set before the first request they should hit, and the time limit
 * runs only when a test advances the clock. The server and the clock are declared before the
 * cache, so they are still there when it is destroyed.
 */
#include "data/stores/slider_palette_cache.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// A new QImage has undefined pixels, so the fill is what makes the result repeatable. The default
// format keeps alpha, which the transparency checks depend on.
QImage filled(int w, int h, QColor c, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(c);
    return image;
}

// Compares the full path, so requests for other images do not disturb the count.
int requestsTo(DevServerFixture &dev, const QString &path)
{
    int n = 0;
    for (const auto &r : dev.server().requestLog())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace

class TestSliderPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourOfPixels()
    {
        // A mid-grey: hue 0, saturation 0.12, value about 0.69 after enrichment.
        const auto grey = SliderPaletteCache::colorOfImage(filled(14, 8, QColor(128, 128, 128)));
        QVERIFY(grey);
        QCOMPARE(grey->hsvHue(), 0);
        // Enrichment turns saturation s into s * 1.5 + 0.12, so even a pure grey with s = 0 ends
        // at 0.12.
        QVERIFY(qAbs(grey->hsvSaturationF() - 0.12) < 0.01);
        QVERIFY(qAbs(grey->valueF() - (128 / 255.0 * 0.62 + 0.38)) < 0.01);
        QCOMPARE(grey->alpha(), 255);

        // Saturation is (200 - 30) / 200 = 0.85 and the value comes to about 0.87. The large image
        // also shows that size does not change the colour of an even surface.
        const auto red = SliderPaletteCache::colorOfImage(filled(1000, 700, QColor(200, 30, 30)));
        QVERIFY(red);
        QCOMPARE(red->hsvHue(), 0);
        QCOMPARE(red->hsvSaturationF(), 1.0f); // 0.85 * 1.5 + 0.12, clamped
        QVERIFY(qAbs(red->valueF() - (200 / 255.0 * 0.62 + 0.38)) < 0.01);

        QVERIFY(!SliderPaletteCache::colorOfImage(filled(14, 8, Qt::transparent)));
        // Alpha 24 is the lowest that counts. At 23 no pixel is left to judge, and the answer is
        // no colour rather than black.
        QVERIFY(!SliderPaletteCache::colorOfImage(filled(14, 8, QColor(255, 0, 0, 23))));
        QVERIFY(SliderPaletteCache::colorOfImage(filled(14, 8, QColor(255, 0, 0, 24))));
        QVERIFY(!SliderPaletteCache::colorOfImage(QImage()));
    }

    void onlyOpaqueEnoughPixelsCount()
    {
        // Left half transparent blue, right half green: the colour is the green's.
        QImage image = filled(14, 4, QColor(0, 0, 255, 10));
        // Columns 7 to 13 turn green. The blue half has alpha 10, below the limit of 24; if it
        // were mixed in, the hue would move away from 120.
        for (int y = 0; y < 4; ++y)
            for (int x = 7; x < 14; ++x)
                image.setPixelColor(x, y, QColor(0, 160, 0));
        const auto c = SliderPaletteCache::colorOfImage(image);
        QVERIFY(c);
        QCOMPARE(c->hsvHue(), 120);
    }

    void concurrentRequestsShareOneDownload()
    {
        DevServerFixture dev;
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        const QString path = QStringLiteral("/images/slider/3.jpg");
        const QString url = dev.origin() + path;
        QVERIFY(!cache.cached(url));

        // Both calls are made before any await, so the second one meets the first still running
        // and joins it. inFlight counts downloads, not callers, and stays at 1.
        auto first = cache.resolve(url);
        auto second = cache.resolve(url);
        QCOMPARE(cache.inFlight(), 1);
        const auto a = await(std::move(first));
        const auto b = await(std::move(second));
        QVERIFY(a);
        QCOMPARE(a, b);
        QCOMPARE(requestsTo(dev, path), 1);
        QCOMPARE(cache.downloadsStarted(), 1);
        QCOMPARE(cache.cached(url), a);
        QCOMPARE(cache.inFlight(), 0);

        // Known colours answer without a request.
        QCOMPARE(await(cache.resolve(url)), a);
        QCOMPARE(cache.downloadsStarted(), 1);
        QVERIFY(!await(cache.resolve(QString())));
    }

    // Three kinds of failure end alike: a path of an unknown kind, an answer that is no image, and
    // a dropped connection. Each gives no colour and stores nothing, so a passing fault cannot
    // block an image for good.
    void failuresLeaveNoTrace()
    {
        DevServerFixture dev;
        devserver::Fault notAnImage;
        notAnImage.answer = devserver::Fault::Answer::PlainText;
        dev.server().setFault(QStringLiteral("/images/poster/7.jpg"), notAnImage);
        devserver::Fault drop;
        drop.answer = devserver::Fault::Answer::Disconnect;
        dev.server().setFault(QStringLiteral("/images/poster/8.jpg"), drop);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        for (const QString &path : {QStringLiteral("/images/nosuchkind/1.jpg"), QStringLiteral("/images/poster/7.jpg"),
                                    QStringLiteral("/images/poster/8.jpg")}) {
            const QString url = dev.origin() + path;
            QVERIFY2(!await(cache.resolve(url)), qPrintable(path));
            QVERIFY(!cache.cached(url));
        }
        // A later request tries again.
        QVERIFY(!await(cache.resolve(dev.origin() + QStringLiteral("/images/poster/7.jpg"))));
        // One request from the loop and one from the call above. Exactly 2 also means that a
        // failed resolve does not retry by itself.
        QCOMPARE(requestsTo(dev, QStringLiteral("/images/poster/7.jpg")), 2);
    }

    void stalledImageGivesUpAfterTheTimeLimit()
    {
        DevServerFixture dev;
        devserver::Fault stall;
        stall.stall = true;
        dev.server().setFault(QStringLiteral("/images/"), stall);
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        const QString path = QStringLiteral("/images/backdrop/4.jpg");
        const QString url = dev.origin() + path;
        auto pending = cache.resolve(url);
        // Waits for the real request to arrive before the fake time moves, so the limit is tested
        // on a download that has begun.
        QTRY_COMPARE(requestsTo(dev, path), 1);

        // Pins the edge: one millisecond short of the limit the download is still open, and the
        // next one ends it.
        clock.advance(SliderPaletteCache::kTimeLimitMs - 1);
        QCOMPARE(cache.inFlight(), 1);
        clock.advance(1);
        QVERIFY(!await(std::move(pending)));
        QCOMPARE(cache.inFlight(), 0);
        QVERIFY(!cache.cached(url));

        // Nothing remembered: the next request starts over.
        auto again = cache.resolve(url);
        QTRY_COMPARE(requestsTo(dev, path), 2);
        clock.advance(SliderPaletteCache::kTimeLimitMs);
        QVERIFY(!await(std::move(again)));
    }

    // A cache that goes while colours are being fetched gives each waiting caller no colour, at
    // once: its downloads would otherwise go with it unanswered and the callers wait for ever.
    void closingEndsOpenColours()
    {
        DevServerFixture dev;
        devserver::Fault stall;
        stall.stall = true;
        dev.server().setFault(QStringLiteral("/images/"), stall);
        FakeClock clock;
        auto cache = std::make_unique<SliderPaletteCache>(&clock);
        const QString path = QStringLiteral("/images/backdrop/5.jpg");
        auto first = cache->resolve(dev.origin() + path);
        auto second = cache->resolve(dev.origin() + path);
        // warm shares image 5 with the two callers above and adds image 6, so the cache closes
        // with joined and separate downloads open.
        auto warm = cache->warm({dev.origin() + path, dev.origin() + QStringLiteral("/images/backdrop/6.jpg")});
        QTRY_COMPARE(requestsTo(dev, path), 1);
        QVERIFY(!first.isReady());

        cache.reset();
        // No event loop turn lies between the reset and these checks, so the answers have to come
        // from within the destructor.
        QVERIFY(first.isReady());
        QVERIFY(second.isReady());
        QVERIFY(warm.isReady());
        QVERIFY(!await(std::move(first)));
        QVERIFY(!await(std::move(second)));
    }

    void warmTakesTheFirstThirty()
    {
        DevServerFixture dev;
        QStringList urls;
        for (int i = 1; i <= 40; ++i) {
            urls << dev.origin() + QStringLiteral("/images/slider/%1.jpg").arg(i);
            // Empty entries follow images 1, 11, 21 and 31. If they counted, the first thirty
            // entries would end at image 27 and the check for image 30 would fail.
            if (i % 10 == 1)
                urls << QString(); // empty entries do not count
        }
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        await(cache.warm(urls));
        QCOMPARE(dev.server().requestLog().size(), 30);
        QVERIFY(cache.cached(dev.origin() + QStringLiteral("/images/slider/30.jpg")));
        QVERIFY(!cache.cached(dev.origin() + QStringLiteral("/images/slider/31.jpg")));
    }
};

// QImage and QColor work without a GUI application, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestSliderPalette)
#include "test_slider_palette.moc"
