// Continuous glass: where each tile of a run shows its poster, and the tile's own life (the
// picture measured once, the fallback tried once, a dark box for failures).
#include "presentation/kit/continuous_glass_image.h"
#include "presentation/kit/glass_slice.h"
#include "presentation/kit/network_image.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

QByteArray pngOf(int w, int h)
{
    // Rows coloured by their height, so a slice shows which part of the picture it took.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const int v = h > 1 ? y * 255 / (h - 1) : 0;
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(v, 64, 255 - v));
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// What the item paints now, on a transparent picture of its size.
QImage paintedBy(ContinuousGlassImage &item)
{
    QImage image(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

struct StandaloneGlass : ContinuousGlassImage
{
    StandaloneGlass() { classBegin(); }
    void complete() { componentComplete(); }
};

} // namespace

using Mode = GlassSlice::Mode;

class TestContinuousGlass : public QObject
{
    Q_OBJECT

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // A 400 x 600 poster; "broken" is not a picture.
        m_server.route(QStringLiteral("/poster/<arg>"), [](const QString &) { return QHttpServerResponse("image/png", pngOf(400, 600)); });
        m_server.route(QStringLiteral("/broken/<arg>"), [](const QString &) { return QHttpServerResponse("image/png", QByteArray("nope")); });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
        NetworkImageLoader::instance()->setDiskCacheDir({});
    }

    // Tiles of 400 x 100 over a 2:3 poster shown 400 wide (600 high, so a tile is 1/6 of it and
    // the last whole start is 5/6).
    void slices_data()
    {
        QTest::addColumn<double>("aspect");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("start");    // startFraction, < 0 for none
        QTest::addColumn<bool>("smear");
        QTest::addColumn<GlassSlice::Mode>("mode");
        QTest::addColumn<double>("sliceStart");
        const double a = 400.0 / 600.0;
        const double h = 1.0 / 6.0;
        QTest::newRow("no aspect yet") << 0.0 << 2 << 4 << 0.0 << false << Mode::Plain << 0.0;
        QTest::newRow("no start") << a << 2 << 4 << -1.0 << false << Mode::Plain << 0.0;
        QTest::newRow("run fits: consecutive") << a << 2 << 4 << 0.1 << false << Mode::Run << 0.1 + 2 * h;
        QTest::newRow("run fits: last tile") << a << 3 << 4 << 0.1 << false << Mode::Run << 0.1 + 3 * h;
        QTest::newRow("run too long: spread") << a << 3 << 8 << 0.2 << false << Mode::Run << 0.2 + (5 * h - 0.2) * 3 / 7;
        QTest::newRow("run too long: last tile ends at the bottom") << a << 7 << 8 << 0.2 << false << Mode::Run << 5 * h;
        QTest::newRow("run starting past the end") << a << 1 << 3 << 0.95 << false << Mode::Run << 5 * h;
        QTest::newRow("single past the end: clamped") << a << 9 << 1 << 0.0 << false << Mode::Single << 5 * h;
        QTest::newRow("single past the end: smeared") << a << 9 << 1 << 0.3 << true << Mode::Smear << 0.3;
        QTest::newRow("single inside") << a << 2 << 1 << 0.0 << false << Mode::Single << 2 * h;
    }
    void slices()
    {
        QFETCH(double, aspect);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(double, start);
        QFETCH(bool, smear);
        QFETCH(GlassSlice::Mode, mode);
        QFETCH(double, sliceStart);
        GlassSliceInput in;
        in.width = 400;
        in.height = 100;
        if (aspect > 0)
            in.aspect = aspect;
        in.index = index;
        in.count = count;
        if (start >= 0)
            in.startFraction = start;
        in.smear = smear;
        const GlassSlice s = glassSliceFor(in);
        QCOMPARE(int(s.mode), int(mode));
        if (mode != Mode::Plain)
            QVERIFY2(std::abs(s.start - sliceStart) < 1e-9, qPrintable(QStringLiteral("%1 vs %2").arg(s.start).arg(sliceStart)));
        if (mode == Mode::Run)
            QCOMPARE(s.image, QRectF(0, -s.start * 600, 400, 600));
    }

    // Consecutive tiles of a fitting run meet exactly: each one's picture continues where the
    // previous tile ended.
    void consecutiveTilesMeet()
    {
        GlassSliceInput in;
        in.width = 300;
        in.height = 80;
        in.aspect = 2.0 / 3.0;
        in.count = 4;
        in.startFraction = 0.05;
        for (int i = 0; i + 1 < 4; ++i) {
            in.index = i;
            const GlassSlice upper = glassSliceFor(in);
            in.index = i + 1;
            const GlassSlice lower = glassSliceFor(in);
            // The picture row at the upper tile's bottom is the lower tile's first row.
            QCOMPARE(-upper.image.top() + in.height, -lower.image.top());
        }
    }

    // sliceTop with a reference width outranks startFraction; a smear band under 0.5 px is not drawn.
    void startByPixelsAndThinBands()
    {
        GlassSliceInput in;
        in.width = 400;
        in.height = 100;
        in.aspect = 400.0 / 600.0;
        in.startFraction = 0.5;
        in.sliceTop = 60;          // px down the picture shown 200 wide (300 high): a fifth
        in.referenceWidth = 200;
        in.count = 2;
        QVERIFY(std::abs(glassSliceFor(in).start - 0.2) < 1e-9);

        GlassSliceInput thin;
        thin.width = 400;
        thin.height = 100.3;
        thin.aspect = 400.0 / 600.0;
        thin.startFraction = 0.833;   // the picture still covers all but 0.1 px of the tile
        thin.index = 1;
        thin.smear = true;
        const GlassSlice s = glassSliceFor(thin);
        QCOMPARE(int(s.mode), int(Mode::Smear));
        QVERIFY(s.band.isEmpty());
        thin.startFraction = 0.9;
        QVERIFY(!glassSliceFor(thin).band.isEmpty());
    }

    // Four stacked tiles read as one blurred picture; the picture goes to shots/kit for a look.
    void runOfTilesInQml()
    {
        const QByteArray source = QStringLiteral(
            "import QtQuick\nimport Nivra\nColumn {\n spacing: 0\n Repeater {\n  model: 4\n"
            "  ContinuousGlassImage { objectName: 'tile' + model.index; width: 400; height: 120;"
            " url: '%1'; index: model.index; count: 4; startFraction: 0.05; blurSigma: 6 }\n }\n}\n")
                                      .arg(url(QStringLiteral("/poster/run")))
                                      .toUtf8();
        QmlScene scene(source, QSize(400, 480), QUrl(QStringLiteral("glassRun.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *last = scene.find<ContinuousGlassImage>(QStringLiteral("tile3"));
        QVERIFY(last);
        QTRY_COMPARE(last->modeName(), QStringLiteral("run"));
        // The picture's rows run from blue at the top to red at the bottom: tile by tile the
        // red share grows, by the same step each time (the tiles are consecutive slices). Each
        // tile's blur is made on a pool thread and a plain box stands in until it lands, so the
        // wait is for the whole run of tiles drawn, not for the first of them.
        QImage shot;
        QList<int> reds;
        const auto evenSteps = [&] {
            shot = scene.view->grabWindow();
            reds.clear();
            for (int tile = 0; tile < 4; ++tile)
                reds.append(qRed(shot.pixel(200, 60 + 120 * tile)));
            for (int i = 1; i + 1 < reds.size(); ++i) {
                const int step = reds[i] - reds[i - 1];
                const int next = reds[i + 1] - reds[i];
                if (step <= 20 || std::abs(next - step) > 3)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(evenSteps(), qPrintable(QStringLiteral("tile centres %1 %2 %3 %4").arg(reds.value(0)).arg(reds.value(1)).arg(reds.value(2)).arg(reds.value(3))), 20000);
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots/kit");
        QDir().mkpath(dir);
        shot.save(dir + QStringLiteral("/continuous-glass-run.png"));
    }

    // The tile measures its picture; a broken picture switches once to the fallback, and a
    // broken fallback stays a dark box; the same url again keeps what was measured.
    void measuresAndFallsBackOnce()
    {
        NetworkImageLoader::instance()->clearMemoryCache();
        StandaloneGlass glass;
        glass.setSize(QSizeF(400, 100));
        glass.setProperty("startFraction", 0.1);
        glass.setProperty("count", 3);
        glass.setProperty("index", 1);
        glass.setProperty("fallbackUrl", url(QStringLiteral("/poster/b")));
        glass.setUrl(url(QStringLiteral("/broken/a")));
        glass.complete();
        QTRY_COMPARE(glass.shownUrl(), url(QStringLiteral("/poster/b")));
        QTRY_VERIFY(glass.aspectOrZero() > 0);
        QCOMPARE(glass.aspectOrZero(), 400.0 / 600.0);
        QCOMPARE(glass.modeName(), QStringLiteral("run"));
        glass.setUrl(url(QStringLiteral("/poster/b")));
        QCOMPARE(glass.aspectOrZero(), 400.0 / 600.0);

        StandaloneGlass dark;
        dark.setSize(QSizeF(300, 300));
        dark.setProperty("fallbackUrl", url(QStringLiteral("/broken/d")));
        dark.setUrl(url(QStringLiteral("/broken/c")));
        dark.complete();
        QTRY_COMPARE(dark.shownUrl(), url(QStringLiteral("/broken/d")));
        QTRY_VERIFY(dark.failed());
        // No third url: the fallback was the last chance.
        QCOMPARE(dark.shownUrl(), url(QStringLiteral("/broken/d")));
        QCOMPARE(dark.modeName(), QStringLiteral("plain"));
        // The blur is made on a pool thread: until it is there, a plain box stands in for it.
        QVERIFY(!dark.tileReady());
        QImage early = paintedBy(dark);
        QCOMPARE(qAlpha(early.pixel(0, 0)), 255);
        QTRY_VERIFY(dark.tileReady());
        const QImage shot = paintedBy(dark);
        // The dark box, faded by the blur towards its edges only.
        QVERIFY(std::abs(qRed(shot.pixel(150, 150)) - 0x14) <= 1);
        QVERIFY(qAlpha(shot.pixel(0, 0)) < 200);
    }

    // A tile made again after a change (a new size) shows, once made, the very pixels of a tile
    // made for that size from the start; until then the last tile stands in, fitted to the size.
    void tileMadeAgainMatchesAFreshOne()
    {
        const auto glassAt = [this](StandaloneGlass &glass, QSizeF size) {
            glass.setSize(size);
            glass.setProperty("blurSigma", 8.0);
            glass.setProperty("radius", 12.0);
            glass.setUrl(url(QStringLiteral("/poster/fresh")));
            glass.complete();
        };
        StandaloneGlass fresh;
        glassAt(fresh, QSizeF(360, 120));
        StandaloneGlass resized;
        glassAt(resized, QSizeF(240, 90));
        QTRY_VERIFY(fresh.tileReady());
        QTRY_VERIFY(resized.tileReady());

        resized.setSize(QSizeF(360, 120));
        QVERIFY(!resized.tileReady());
        const QImage standIn = paintedBy(resized);
        // Not the plain box: the same picture's colours, the rows still blue above and red below.
        QVERIFY(qBlue(standIn.pixel(180, 20)) > qRed(standIn.pixel(180, 20)));
        QTRY_VERIFY(resized.tileReady());
        QCOMPARE(paintedBy(resized), paintedBy(fresh));
    }
};

QTEST_MAIN(TestContinuousGlass)
#include "test_continuous_glass.moc"
