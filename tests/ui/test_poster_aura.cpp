// The poster aura: the colour ramp across the card, the card's place in the area, and the
// inputs that paint nothing; one picture goes to shots/kit for a look.
#include "presentation/kit/poster_aura.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace nivra::test;

// Data-driven checks of PosterAura's static functions: each _data slot fills a table, and the slot
// of the same name runs once per row. The ramp and card place are checked as plain values, and
// whatPaints() then compares whole rendered images. The class keeps no state, so each slot builds
// its own parameters.
class TestPosterAura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // Two stops: the colour rests on each stop for the first and last fifth of the way.
    void regionRamp_data()
    {
        // The column types must match both the streamed values and the QFETCH types, so x is
        // written 0.0 and not 0.
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("red");
        QTest::newRow("start") << 0.0 << 0;
        QTest::newRow("still on the first stop") << 0.15 << 0;
        // Half way between red 0 and 255 is 127.5, hence 128 with a tolerance of 1.
        QTest::newRow("half way") << 0.5 << 128;
        QTest::newRow("on the second stop") << 0.85 << 255;
        QTest::newRow("end") << 1.0 << 255;
        QTest::newRow("past the end") << 3.0 << 255;
        QTest::newRow("before the start") << -1.0 << 0;
    }
    void regionRamp()
    {
        QFETCH(double, x);
        QFETCH(int, red);
        const QColor c = PosterAura::regionColorAt({QColor(0, 0, 0), QColor(255, 0, 0)}, x);
        QVERIFY2(std::abs(c.red() - red) <= 1, qPrintable(QString::number(c.red())));
    }

    void cardPlace_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<double>("cardWidth");
        QTest::addColumn<double>("cardHeight");
        QTest::addColumn<QRectF>("card");
        // The left edge is (1280 - 800) / 2 = 240.
        QTest::newRow("centred under the top pad") << QSizeF(1280, 900) << 800.0 << 400.0 << QRectF(240, 215, 800, 400);
        // From top 215 only 500 - 215 = 285 of the 400 px are left.
        QTest::newRow("cut at the bottom") << QSizeF(1280, 500) << 800.0 << 400.0 << QRectF(240, 215, 800, 285);
        // The top gives way so that 16 px of card remain: 100 - 16 = 84.
        QTest::newRow("short area moves the top up") << QSizeF(1280, 100) << 800.0 << 400.0 << QRectF(240, 84, 800, 16);
        QTest::newRow("wider than the area") << QSizeF(300, 900) << 800.0 << 400.0 << QRectF(0, 215, 300, 400);
    }
    void cardPlace()
    {
        QFETCH(QSizeF, area);
        QFETCH(double, cardWidth);
        QFETCH(double, cardHeight);
        QFETCH(QRectF, card);
        PosterAuraParams params;
        params.cardWidth = cardWidth;
        params.cardHeight = cardHeight;
        QCOMPARE(PosterAura::cardRect(params, area), card);
    }

    // Nothing at all for an empty palette, a card under 8 px or an area under 16 x 24; one
    // colour paints as two copies of it, and one region colour counts as none.
    void whatPaints()
    {
        PosterAuraParams params;
        params.colors = {QColor(0x7C, 0x3A, 0xED), QColor(0x29, 0xA9, 0xEB), QColor(0xE1, 0x1D, 0x48)};
        params.cardWidth = 700;
        params.cardHeight = 380;
        const QSizeF area(1280, 800);
        // Shows that the base parameters do paint, so each null result below comes from the one
        // value changed.
        QVERIFY(!PosterAura::render(area, params, 0.5).isNull());

        PosterAuraParams empty = params;
        empty.colors.clear();
        QVERIFY(PosterAura::render(area, empty, 0.5).isNull());
        PosterAuraParams narrow = params;
        narrow.cardWidth = 7;
        QVERIFY(PosterAura::render(area, narrow, 0.5).isNull());
        // Each size is one pixel under its limit while the other side is ample, so each line tests
        // one limit alone.
        QVERIFY(PosterAura::render(QSizeF(15, 800), params, 0.5).isNull());
        QVERIFY(PosterAura::render(QSizeF(800, 23), params, 0.5).isNull());

        PosterAuraParams one = params;
        one.colors = {QColor(0x29, 0xA9, 0xEB)};
        PosterAuraParams two = params;
        two.colors = {QColor(0x29, 0xA9, 0xEB), QColor(0x29, 0xA9, 0xEB)};
        // Images are compared by their pixels, so this also needs render() to give the same result
        // for the same input.
        QCOMPARE(PosterAura::render(area, one, 0.5), PosterAura::render(area, two, 0.5));

        PosterAuraParams single = params;
        single.regionColors = {QColor(Qt::red)};
        QCOMPARE(PosterAura::render(area, single, 0.5), PosterAura::render(area, params, 0.5));
        PosterAuraParams regions = params;
        regions.regionColors = {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)};
        QVERIFY(PosterAura::render(area, regions, 0.5) != PosterAura::render(area, params, 0.5));

        // The edges fade to nothing; the card's middle is lit.
        const QImage picture = PosterAura::render(area, params, 0.5);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        // The picture is at half scale: card top 215 plus half the height of 380, both halved,
        // gives row 202.
        QVERIFY(qAlpha(picture.pixel(picture.width() / 2, int(215 * 0.5 + 190 * 0.5))) > 0);

        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            (void)PosterAura::render(area, params, 0.5);
        // Nanoseconds for ten frames divided by 1e7 are milliseconds per frame; the time is only
        // logged, with no limit to fail.
        qInfo("aura 1280x800 at half resolution: %.1f ms a frame", double(timer.nsecsElapsed()) / 1e7);
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots/kit");
        QDir().mkpath(dir);
        QImage shown(area.toSize(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(QColor(0x0B, 0x0B, 0x0B));
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&shown);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The half-size picture is stretched over the full area here, hence the smooth
            // transform.
            p.drawImage(QRectF(QPointF(0, 0), area), PosterAura::render(area, regions, 0.5));
        }
        shown.save(dir + QStringLiteral("/poster-aura.png"));
    }
};

QTEST_MAIN(TestPosterAura)
#include "test_poster_aura.moc"
