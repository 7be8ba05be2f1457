// The kit's blurred effects drawn in C++: the one blur (a Gaussian of the mapped sigma), text
// shadows (offset, blur and colour as given; laid-out text; shared blurs) and frosted panes
// (the blurred backdrop of painted layers, edges repeated, redrawn when a layer changes), all
// checked in offscreen renders of the software scene graph.
#include "presentation/kit/frosted_pane.h"
#include "presentation/kit/image_blur.h"
#include "presentation/kit/kit_painters.h"
#include "presentation/kit/shadow_text.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <cmath>

using namespace nivra::test;

namespace {

// A small QML scene (importing QtQuick and Nivra) in an offscreen view on black.
struct Scene : QmlScene
{
    explicit Scene(const QByteArray &body, QSize size = {400, 200})
        : QmlScene("import QtQuick\nimport Nivra\n" + body, size, QUrl(QStringLiteral("qrc:/kit-effects/Scene.qml")), Qt::black)
    {
    }
};

double normalCdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// Alpha-weighted centre and variance along one axis of an image drawn at `at` (logical px).
struct Moments
{
    double mean = 0, variance = 0;
};
Moments moments(const QImage &image, QPointF at, bool horizontal)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const double dpr = image.devicePixelRatio();
    double sum = 0, first = 0, second = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double a = qAlpha(line[x]);
            const double pos = horizontal ? at.x() + (x + 0.5) / dpr : at.y() + (y + 0.5) / dpr;
            sum += a;
            first += a * pos;
            second += a * pos * pos;
        }
    }
    Moments m;
    if (sum > 0) {
        m.mean = first / sum;
        m.variance = second / sum - m.mean * m.mean;
    }
    return m;
}

int maxAlpha(const QImage &image)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            best = std::max(best, qAlpha(img.pixel(x, y)));
    return best;
}

// The three box passes of blurredImage written plainly: one pixel at a time, edges repeated,
// the sums divided as integers.
QImage plainBoxBlur(QImage img, double sigma)
{
    img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = std::max(1, int(std::lround((std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0)));
    const int window = 2 * r + 1;
    for (int pass = 0; pass < 6; ++pass) {
        const bool rows = pass % 2 == 0;
        const QImage src = img.copy();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int k = -r; k <= r; ++k) {
                    const int sx = rows ? std::clamp(x + k, 0, img.width() - 1) : x;
                    const int sy = rows ? y : std::clamp(y + k, 0, img.height() - 1);
                    const QRgb p = reinterpret_cast<const QRgb *>(src.constScanLine(sy))[sx];
                    sum[0] += qAlpha(p);
                    sum[1] += qRed(p);
                    sum[2] += qGreen(p);
                    sum[3] += qBlue(p);
                }
                reinterpret_cast<QRgb *>(img.scanLine(y))[x] = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            }
        }
    }
    return img;
}

} // namespace

class TestKitEffects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void blurMapping()
    {
        // One mapping for the whole kit: a blur radius b is a Gaussian of sigma 0.57735 b + 0.5.
        QCOMPARE(KitBlur::sigmaForBlur(0), 0.0);
        QVERIFY(std::abs(KitBlur::sigmaForBlur(4) - 2.8094) < 1e-4);
        QVERIFY(std::abs(KitBlur::sigmaForBlur(20) - 12.047) < 1e-3);
        QCOMPARE(ShadowBox::sigmaForBlur(10), KitBlur::sigmaForBlur(10));
        QCOMPARE(KitBlur::reach(6), 18);
    }

    void blurIsGaussian_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("height");
        QTest::newRow("text shadow, blur 4") << KitBlur::sigmaForBlur(4) << 4;
        QTest::newRow("frosted badge, sigma 6") << 6.0 << 4;
        QTest::newRow("app bar button, sigma 12") << 12.0 << 4;
        // Large images take the three box blurs.
        QTest::newRow("large, blur 4") << KitBlur::sigmaForBlur(4) << 1200;
        QTest::newRow("large, blur 34") << KitBlur::sigmaForBlur(34) << 1200;
    }
    void blurIsGaussian()
    {
        // A sharp edge blurred: the profile across it follows the normal distribution.
        QFETCH(double, sigma);
        QFETCH(int, height);
        const int w = 200;
        QImage img(w, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, x < w / 2 ? 0xFFFFFFFF : 0xFF000000);
        KitBlur::gaussian(img, sigma);
        for (double k : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0}) {
            const int x = int(std::round(w / 2 + k * sigma - 0.5));
            const double expected = 255 * (1 - normalCdf((x + 0.5 - w / 2) / sigma));
            const int got = qRed(img.pixel(x, 1));
            QVERIFY2(std::abs(got - expected) <= 6, qPrintable(QStringLiteral("at %1 sigma: %2, expected %3").arg(k).arg(got).arg(expected)));
        }
        // Colour images repeat their edges: a white border stays white.
        QCOMPARE(qRed(img.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(img.pixel(w - 1, height - 1)), 255);
        // Masks are clear beyond their edges: a full mask fades at its border to about half.
        QImage mask(60, 60, QImage::Format_Alpha8);
        mask.fill(255);
        KitBlur::gaussian(mask, sigma);
        const int edge = mask.constScanLine(30)[0];
        QVERIFY2(edge > 40 && edge < 180, qPrintable(QString::number(edge)));
    }

    // The running sums of the picture blur give exactly the plain sums, at the picture's edges,
    // for boxes wider than the picture and for a single row or column.
    void pictureBlurMatchesPlainBoxes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sigma");
        QTest::newRow("card tile, sigma 26") << QSize(120, 70) << 26.0;
        QTest::newRow("episode tile, sigma 22") << QSize(64, 90) << 22.0;
        QTest::newRow("small sigma") << QSize(40, 30) << 1.5;
        QTest::newRow("box wider than the picture") << QSize(9, 7) << 30.0;
        QTest::newRow("one row") << QSize(50, 1) << 5.0;
        QTest::newRow("one column") << QSize(1, 50) << 5.0;
        QTest::newRow("one pixel") << QSize(1, 1) << 8.0;
    }
    void pictureBlurMatchesPlainBoxes()
    {
        QFETCH(QSize, size);
        QFETCH(double, sigma);
        // Opaque and clear, bright and dark pixels side by side, premultiplied as drawn.
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        quint32 seed = 7;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                const int a = (seed >> 8) % 3 == 0 ? 0 : int((seed >> 16) & 0xFF);
                img.setPixel(x, y, qPremultiply(qRgba(int(seed >> 4) & 0xFF, int(seed >> 12) & 0xFF, int(seed >> 20) & 0xFF, a)));
            }
        }
        const QImage expected = plainBoxBlur(img, sigma);
        const QImage got = blurredImage(img, sigma);
        QCOMPARE(got.size(), expected.size());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(got.pixel(x, y) == expected.pixel(x, y), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        // No blur: the picture as it was.
        QCOMPARE(blurredImage(img, 0), img);
    }

    void textShadowGeometry_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("blur");
        QTest::addColumn<QColor>("color");
        QTest::newRow("poster title: black, (0, 1), blur 4") << 0.0 << 1.0 << 4.0 << QColor(Qt::black);
        QTest::newRow("summary title: 87 %, no offset, blur 6") << 0.0 << 0.0 << 6.0 << QColor(0, 0, 0, 222);
        QTest::newRow("app bar title: 0xDD000000, (0, 3), blur 10") << 0.0 << 3.0 << 10.0 << QColor(0, 0, 0, 0xDD);
        QTest::newRow("playlist name: 54 %, (0, 1), blur 4") << 0.0 << 1.0 << 4.0 << QColor(0, 0, 0, 138);
    }
    void textShadowGeometry()
    {
        // The shadow is the text's own coverage moved by the offset and spread by the blur: its
        // centre sits at the text's plus the offset, and its variance is the text's plus sigma^2.
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, blur);
        QFETCH(QColor, color);
        Scene s(QByteArray("ShadowText { objectName: 't'; x: 40; y: 40; width: 300; text: 'Spirited Away شب های روشن'\n"
                           "  color: 'white'; font.family: Theme.persianFamily; font.pixelSize: 15; font.weight: 800\n") +
                QStringLiteral("  shadowColor: '%1'; shadowOffsetX: %2; shadowOffsetY: %3; shadowBlur: %4 }")
                    .arg(color.name(QColor::HexArgb))
                    .arg(dx)
                    .arg(dy)
                    .arg(blur)
                    .toUtf8());
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *t = s.find<ShadowText>(QStringLiteral("t"));
        QTRY_VERIFY(!t->shadowImage().isNull());
        const double sigma = KitBlur::sigmaForBlur(blur);
        for (bool horizontal : {true, false}) {
            const Moments text = moments(t->textImage(), t->textRect().topLeft(), horizontal);
            const Moments shadow = moments(t->shadowImage(), t->shadowRect().topLeft(), horizontal);
            QVERIFY2(std::abs(shadow.mean - text.mean - (horizontal ? dx : dy)) < 0.1,
                     qPrintable(QStringLiteral("centre moved by %1").arg(shadow.mean - text.mean)));
            const double spread = shadow.variance - text.variance;
            QVERIFY2(std::abs(spread - sigma * sigma) < 0.12 * sigma * sigma,
                     qPrintable(QStringLiteral("variance grew by %1, sigma^2 is %2").arg(spread).arg(sigma * sigma)));
        }
        // The colour's opacity bounds the shadow's; it is drawn behind the text.
        QVERIFY(maxAlpha(t->shadowImage()) <= color.alpha());
        QVERIFY(maxAlpha(t->shadowImage()) > 0);
    }

    void textShadowRendered()
    {
        // Rendered by the scene graph: around the glyphs the grey ground darkens within the
        // blur's reach below the text, and is untouched beyond it.
        Scene s("Rectangle { color: '#808080'\n"
                "  ShadowText { objectName: 't'; x: 40; y: 40; text: 'Nivra نیورا'; color: 'white'\n"
                "    font.family: Theme.persianFamily; font.pixelSize: 24; font.weight: 800\n"
                "    shadowColor: '#DD000000'; shadowOffsetY: 3; shadowBlur: 10 } }");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *t = s.find<ShadowText>(QStringLiteral("t"));
        QTRY_VERIFY(!t->shadowImage().isNull());
        // The darkest pixel around the text is the shadow's.
        auto darkest = [&](const QImage &img) {
            int best = 255;
            for (int y = int(t->y()); y < int(t->y() + t->height() + 12); ++y)
                for (int x = int(t->x()) - 8; x < int(t->x() + t->width() + 8); ++x)
                    best = std::min(best, qGray(img.pixel(x, y)));
            return best;
        };
        QImage shot;
        QTRY_VERIFY2((shot = s.view->grabWindow(), darkest(shot) < 90), qPrintable(QString::number(darkest(shot))));
        QCOMPARE(shot.pixel(390, 190), qRgb(0x80, 0x80, 0x80));
        const int reach = KitBlur::reach(KitBlur::sigmaForBlur(10));
        QCOMPARE(shot.pixel(int(t->x() + t->width() / 2), int(t->y() + t->height() + 3 + 3 + reach + 2)), qRgb(0x80, 0x80, 0x80));
        QCOMPARE(shot.pixel(int(t->x() - 3 - reach - 2), int(t->y() + t->height() / 2)), qRgb(0x80, 0x80, 0x80));
    }

    // A changed title is drawn while its frame is polished, and that frame shows it: the
    // change asks for one frame, not a second one from within the polish.
    void textChangeDrawsOneFrame()
    {
        Scene s("ShadowText { objectName: 't'; x: 40; y: 40; text: 'Nivra'; color: 'white'\n"
                "  font.family: Theme.persianFamily; font.pixelSize: 24; shadowColor: '#DD000000'; shadowBlur: 10 }");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *t = s.find<ShadowText>(QStringLiteral("t"));
        QTRY_VERIFY(!t->shadowImage().isNull());
        QVERIFY(waitFrames(s.view.get(), 1));
        QSignalSpy frames(s.view.get(), &QQuickWindow::frameSwapped);
        // At rest: nothing asks for a frame.
        QVERIFY(!frames.wait(300));
        t->setProperty("text", QStringLiteral("نیورا"));
        QVERIFY(frames.wait());
        QVERIFY2(!frames.wait(300), qPrintable(QStringLiteral("%1 frames").arg(frames.size())));
        QCOMPARE(frames.size(), 1);
    }

    void textLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("truncated");
        const QString longName = QStringLiteral("بهترین های علمی تخیلی دهه های اخیر سینما که باید دید و دوباره دید");
        QTest::newRow("long title, one line") << QStringLiteral("A very long title that surely will not fit in the card") << 1 << 1 << true;
        QTest::newRow("short title") << QStringLiteral("Dune") << 1 << 1 << false;
        QTest::newRow("long name, two lines") << longName << 2 << 2 << true;
        QTest::newRow("short name") << QStringLiteral("انیمه") << 2 << 1 << false;
        QTest::newRow("line break in a title") << QStringLiteral("Dune\nPart Two") << 1 << 1 << false;
    }
    void textLayout()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        QFETCH(bool, truncated);
        Scene s(QStringLiteral("Item { ShadowText { objectName: 't'; width: 140; maximumLineCount: %1; rightToLeft: true\n"
                               "  horizontalAlignment: Text.AlignRight; font.family: Theme.persianFamily; font.pixelSize: 13 } }")
                    .arg(maxLines)
                    .toUtf8());
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *t = s.find<ShadowText>(QStringLiteral("t"));
        t->setText(text);
        QCOMPARE(t->lineCount(), lines);
        QCOMPARE(t->truncated(), truncated);
        QVERIFY(t->contentWidth() <= 140);
        QCOMPARE(t->lines().last().endsWith(QChar(0x2026)), truncated);
        QVERIFY(!t->lines().join(QString()).contains(QLatin1Char('\n')));
        // Right-aligned: every line ends at the right edge.
        QTRY_VERIFY(!t->textImage().isNull());
        QVERIFY(std::abs(t->textRect().right() - 3 - 140) < 0.5);
    }

    void measuresLikeText_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::newRow("poster title") << QByteArray("font.family: Theme.persianFamily; font.pointSize: Kit.pt(13.5); font.weight: 700; font.letterSpacing: -0.2");
        QTest::newRow("playlist name") << QByteArray("font.family: Theme.persianFamily; font.pointSize: Kit.pt(12.5); font.weight: 700");
        QTest::newRow("summary title") << QByteArray("font.family: Theme.persianFamily; font.pixelSize: 15; font.weight: 800; font.letterSpacing: -0.3");
    }
    void measuresLikeText()
    {
        // The same text in the same font takes the width and height of the scene's own text.
        QFETCH(QByteArray, font);
        Scene s("Column {\n"
                "  Text { objectName: 'plain'; text: 'Spirited Away شب های روشن'; " + font + " }\n"
                "  ShadowText { objectName: 'shadowed'; text: 'Spirited Away شب های روشن'; " + font + " } }");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        const qreal plain = s.find(QStringLiteral("plain"))->implicitWidth();
        const qreal shadowed = s.find(QStringLiteral("shadowed"))->implicitWidth();
        QVERIFY2(std::abs(plain - shadowed) < 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(plain).arg(shadowed)));
        QVERIFY(std::abs(s.find(QStringLiteral("plain"))->implicitHeight() - s.find(QStringLiteral("shadowed"))->implicitHeight()) < 1.0);
    }

    void lineHeightAndEmptyText()
    {
        Scene s("Column {\n"
                "  ShadowText { objectName: 'one'; text: 'نام'; font.pixelSize: 12.5 * 96 / 72 }\n"
                "  ShadowText { objectName: 'tall'; text: 'نام'; lineHeight: 1.25; font.pixelSize: 12.5 * 96 / 72 }\n"
                "  ShadowText { objectName: 'empty'; text: ''; shadowColor: 'black'; shadowBlur: 4 } }");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        const qreal one = s.find(QStringLiteral("one"))->implicitHeight();
        QVERIFY(one > 0);
        QVERIFY(std::abs(s.find(QStringLiteral("tall"))->implicitHeight() - 1.25 * one) < 0.01);
        auto *empty = s.find<ShadowText>(QStringLiteral("empty"));
        QCOMPARE(empty->lineCount(), 0);
        QVERIFY(empty->implicitHeight() > 0); // keeps a line's height, as a text item does
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(empty->shadowImage().isNull());
    }

    void shadowsShared()
    {
        // Two cards with the same title blur its shadow once; widening a card without changing
        // its elided title moves the text and blurs nothing; a new title blurs once.
        Scene s("Column {\n"
                "  ShadowText { objectName: 'a'; width: 160; text: 'Shared title 1729'; shadowColor: 'black'; shadowOffsetY: 1; shadowBlur: 4 }\n"
                "  ShadowText { objectName: 'b'; width: 160; text: 'Shared title 1729'; shadowColor: 'black'; shadowOffsetY: 1; shadowBlur: 4 } }");
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        auto *a = s.find<ShadowText>(QStringLiteral("a"));
        auto *b = s.find<ShadowText>(QStringLiteral("b"));
        const int before = ShadowText::shadowsBlurred();
        QTRY_VERIFY(!a->shadowImage().isNull() && !b->shadowImage().isNull());
        QCOMPARE(ShadowText::shadowsBlurred() - before, 1);
        a->setWidth(260);
        a->polish();
        QTRY_VERIFY(a->shadowRect().right() > 0);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QCOMPARE(ShadowText::shadowsBlurred() - before, 1);
        a->setText(QStringLiteral("Another title 1729"));
        QTRY_COMPARE(ShadowText::shadowsBlurred() - before, 2);
        // Without a shadow colour there is no shadow at all.
        b->setShadowColor(Qt::transparent);
        QTRY_VERIFY(b->shadowImage().isNull());
    }

    // A kit picture drawn into a texture is drawn again when it changes and when it grows,
    // and shows nothing once it has no size.
    void pictureFollowsItsItem()
    {
        Scene s("Item { width: 200; height: 100\n"
                "  GradientBox { objectName: 'box'; width: 100; height: 100; colors: ['red'] } }",
                QSize(200, 100));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        auto *box = s.find<GradientBox>(QStringLiteral("box"));
        QVERIFY(box);
        const auto at = [&s](int x) { return s.view->grabWindow().pixelColor(x, 50); };
        QTRY_COMPARE(at(50), QColor(Qt::red));
        QCOMPARE(at(150), QColor(Qt::black));
        box->setColors({QStringLiteral("blue")});
        QTRY_COMPARE(at(50), QColor(Qt::blue));
        box->setWidth(200);
        QTRY_COMPARE(at(150), QColor(Qt::blue));
        box->setWidth(0);
        QTRY_COMPARE(at(50), QColor(Qt::black));
    }

    void frostedPaneBlursBackdrop()
    {
        // White left half, black right half; a pane across the edge shows the Gaussian ramp.
        Scene s("Item { id: area; objectName: 'area'; width: 200; height: 100\n"
                "  GradientBox { id: l; objectName: 'l'; width: 100; height: 100; colors: ['white'] }\n"
                "  GradientBox { id: r; x: 100; width: 100; height: 100; colors: ['black'] }\n"
                "  FrostedPane { objectName: 'pane'; x: 80; y: 40; width: 40; height: 20; area: area; sources: [l, r]; sigma: 6 }\n"
                "  FrostedPane { objectName: 'corner'; width: 20; height: 20; area: area; sources: [l, r]; sigma: 6 } }",
                QSize(200, 100));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QImage shot;
        QTRY_VERIFY((shot = s.view->grabWindow(), qRed(shot.pixel(100, 50)) > 60 && qRed(shot.pixel(100, 50)) < 190));
        for (int x : {88, 94, 100, 106, 112}) {
            const double expected = 255 * (1 - normalCdf((x + 0.5 - 100) / 6.0));
            QVERIFY2(std::abs(qRed(shot.pixel(x, 50)) - expected) <= 7,
                     qPrintable(QStringLiteral("x %1: %2, expected %3").arg(x).arg(qRed(shot.pixel(x, 50))).arg(expected)));
        }
        // Beyond the pane the backdrop is sharp.
        QCOMPARE(qRed(shot.pixel(99, 80)), 255);
        QCOMPARE(qRed(shot.pixel(100, 80)), 0);
        // At the area's corner the blur repeats the edge: no dark fringe.
        for (int i = 0; i < 20; ++i)
            QVERIFY(qRed(shot.pixel(i, i)) >= 253);

        // A backdrop layer that changes redraws the pane.
        const int blurs = FrostedPane::blurs();
        s.find(QStringLiteral("l"))->setProperty("colors", QVariantList{QColor(Qt::black)});
        QTRY_VERIFY((shot = s.view->grabWindow(), qRed(shot.pixel(90, 50)) < 3));
        QVERIFY(FrostedPane::blurs() > blurs);
    }

    void frostedPaneFollowsItsPlace()
    {
        // Moving the pane's parent over the backdrop redraws what lies behind it.
        Scene s("Item { id: area; width: 200; height: 100\n"
                "  GradientBox { id: l; width: 100; height: 100; colors: ['white'] }\n"
                "  GradientBox { id: r; x: 100; width: 100; height: 100; colors: ['black'] }\n"
                "  Item { objectName: 'holder'; x: 10; y: 10; width: 30; height: 30\n"
                "    FrostedPane { anchors.fill: parent; area: area; sources: [l, r]; sigma: 6 } } }",
                QSize(200, 100));
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors));
        QImage shot;
        QTRY_VERIFY((shot = s.view->grabWindow(), qRed(shot.pixel(25, 25)) >= 253));
        s.find(QStringLiteral("holder"))->setX(150);
        QTRY_VERIFY((shot = s.view->grabWindow(), qRed(shot.pixel(165, 25)) <= 2));
    }

    void playlistBadgesFrosted()
    {
        QmlScreen card(QStringLiteral("PlaylistCard"), {{"titleCount", 12}, {"likeCount", 3}, {"name", "لیست من"}}, QSize(180, 180));
        QVERIFY2(card.errors().isEmpty(), qPrintable(card.errors()));
        for (const QString &badge : {QStringLiteral("titlesBadge"), QStringLiteral("likesBadge")}) {
            auto *frost = card.find(badge)->findChild<FrostedPane *>(QStringLiteral("badgeFrost"));
            QVERIFY(frost);
            QCOMPARE(frost->sigma(), 6.0);
            QCOMPARE(frost->radius(), 8.0);
            QCOMPARE(frost->sources().size(), 2); // cover, scrim over the fill
            QCOMPARE(frost->fillColor(), QColor(0xFF0A0A0AU)); // no cover: the placeholder's fill
            QVERIFY(frost->area());
        }
        auto *name = card.find<ShadowText>(QStringLiteral("playlistName"));
        QVERIFY(name);
        QCOMPARE(name->shadowBlur(), 4.0);
        QCOMPARE(name->shadowOffsetY(), 1.0);
        QCOMPARE(name->shadowColor().alpha(), 138);
        QCOMPARE(name->maximumLineCount(), 2);
    }
};

QTEST_MAIN(TestKitEffects)
#include "test_kit_effects.moc"
