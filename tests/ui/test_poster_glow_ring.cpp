// The poster glow ring: its colour from the shared palette cache, the glow and frost painters,
// and the ring as the lucky draw frames a poster with it: as a coloured mesh of the band under
// OpenGL, as a painted picture in software, the same either way.
#include "data/stores/slider_palette_cache.h"
#include "presentation/kit/poster_glow_ring.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPainter>
#include <QPainterPath>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

QByteArray redPng()
{
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 40));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// How far a point lies inside a w x h box with corners of radius r (negative: outside).
double depthInside(QPointF p, double w, double h, double r)
{
    const double qx = std::abs(p.x() - w / 2) - (w / 2 - r);
    const double qy = std::abs(p.y() - h / 2) - (h / 2 - r);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0);
    return r - outside;
}

QImage painted(QSize size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

} // namespace

class TestPosterGlowRing : public QObject
{
    Q_OBJECT

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    int m_hits = 0;
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_server.route(QStringLiteral("/poster/<arg>"), [this](const QString &) {
            ++m_hits;
            return QHttpServerResponse("image/png", redPng());
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
    }

    // The colour comes from the cache once; asking again for the same picture changes nothing,
    // an empty url keeps the neutral glow, and a state that is gone drops a late colour.
    void colourFromThePaletteCache()
    {
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        PosterGlowRingState state;
        state.setPalette(&cache);
        state.setImageUrl(QString());
        QVERIFY(!state.glowColor().isValid());

        QSignalSpy changed(&state, &PosterGlowRingState::glowColorChanged);
        state.setImageUrl(url(QStringLiteral("/poster/a")));
        QVERIFY(changed.wait());
        QVERIFY(state.glowColor().red() > state.glowColor().blue());
        QCOMPARE(state.colorChanges(), 1);

        // Another ring of the same poster: straight from the cache, no download.
        const int hits = m_hits;
        PosterGlowRingState twin;
        twin.setPalette(&cache);
        twin.setImageUrl(url(QStringLiteral("/poster/a")));
        QCOMPARE(twin.glowColor(), state.glowColor());
        QCOMPARE(m_hits, hits);

        // The same colour again from another url: no rebuild.
        state.setImageUrl(url(QStringLiteral("/poster/b")));
        QTRY_VERIFY(cache.cached(url(QStringLiteral("/poster/b"))).has_value());
        QCOMPARE(state.colorChanges(), 1);

        auto *late = new PosterGlowRingState;
        late->setPalette(&cache);
        late->setImageUrl(url(QStringLiteral("/poster/c")));
        delete late;
        QTRY_VERIFY(cache.cached(url(QStringLiteral("/poster/c"))).has_value());
    }

    // The glow fills its area dark, adds the colour where the main glow sits, and paints
    // nothing for an empty area; the frost needs 16 x 16 and paints only the ring strip.
    void painters()
    {
        const QImage neutral = painted({100, 150}, [](QPainter &p) { RingGlow::paintGlow(p, {100, 150}, std::nullopt, 0); });
        const QImage red = painted({100, 150}, [](QPainter &p) { RingGlow::paintGlow(p, {100, 150}, QColor(220, 20, 20), 0.25); });
        QVERIFY(qRed(red.pixel(50, 60)) > qRed(neutral.pixel(50, 60)) + 40);
        QCOMPARE(qAlpha(neutral.pixel(1, 1)), 255);
        const QImage none = painted({10, 10}, [](QPainter &p) { RingGlow::paintGlow(p, {0, 10}, QColor(Qt::red), 0); });
        QCOMPARE(qAlpha(none.pixel(5, 5)), 0);

        bool drawn = true;
        painted({15, 40}, [&](QPainter &p) { drawn = GlassFrost::paintFrost(p, {15, 40}, 6, 16); });
        QVERIFY(!drawn);
        const QImage frost = painted({100, 150}, [&](QPainter &p) { drawn = GlassFrost::paintFrost(p, {100, 150}, 6, 16); });
        QVERIFY(drawn);
        QVERIFY(qAlpha(frost.pixel(50, 3)) > 0);   // in the strip
        QCOMPARE(qAlpha(frost.pixel(50, 75)), 0);  // inside the inset content
    }

    // The glow's colour at a point is what the painter lays there (the mesh is shaded by it).
    void glowAtMatchesThePainter()
    {
        const QSizeF size(120, 180);
        for (const std::optional<QColor> &colour : {std::optional<QColor>(), std::optional<QColor>(QColor(220, 20, 20))}) {
            for (double phase : {0.0, 0.3, 0.85}) {
                const QImage image = painted(size.toSize(), [&](QPainter &p) { RingGlow::paintGlow(p, size, colour, phase); });
                for (const QPoint at : {QPoint(2, 2), QPoint(60, 3), QPoint(117, 90), QPoint(60, 176), QPoint(3, 150), QPoint(60, 70)}) {
                    const QColor expected = image.pixelColor(at);
                    const QColor got = RingGlow::glowAt(QPointF(at) + QPointF(0.5, 0.5), size, colour, phase);
                    QVERIFY2(std::abs(expected.red() - got.red()) <= 3 && std::abs(expected.green() - got.green()) <= 3
                                 && std::abs(expected.blue() - got.blue()) <= 3 && got.alpha() == 255,
                             qPrintable(QStringLiteral("(%1,%2) phase %3: painted %4, computed %5")
                                            .arg(at.x())
                                            .arg(at.y())
                                            .arg(phase)
                                            .arg(expected.name(QColor::HexArgb), got.name(QColor::HexArgb))));
                }
            }
        }
    }

    // On screen the ring shows the glow under the frost as the painters draw them, whichever
    // scene graph draws it; the content covers the rest.
    void ringLooksAsPainted()
    {
        QmlScene scene(QByteArrayLiteral("import QtQuick\nimport Nivra\nItem { PosterGlowRing { x: 20; y: 20; width: 120; height: 180;"
                                         " Rectangle { anchors.fill: parent; radius: 10; color: '#333' } } }\n"),
                       QSize(160, 220), QUrl(QStringLiteral("ringOnScreen.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *glow = scene.find<RingGlow>(QStringLiteral("ringGlow"));
        QVERIFY(glow);
        // The glow holds still at a known point of its turn.
        for (QObject *child : glow->children()) {
            if (child->inherits("QQuickAbstractAnimation"))
                child->setProperty("running", false);
        }
        const QColor red(220, 20, 20);
        glow->setColor(red);
        glow->setPhase(0.3);
        QImage shown = scene.view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = scene.view->effectiveDevicePixelRatio();
        if (!qFuzzyCompare(ratio, 1.0))
            shown = shown.scaled(160, 220, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        QImage expected(160, 220, QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter p(&expected);
            p.translate(20, 20);
            p.save();
            QPainterPath outline;
            outline.addRoundedRect(QRectF(0, 0, 120, 180), 16, 16);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setClipPath(outline);
            RingGlow::paintGlow(p, {120, 180}, red, 0.3);
            p.restore();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x33, 0x33, 0x33));
            p.drawRoundedRect(QRectF(6, 6, 108, 168), 10, 10);
            GlassFrost::paintFrost(p, {120, 180}, 6, 16);
        }
        // Inside the band, clear of its antialiased edges; and the content's middle.
        int compared = 0;
        int worst = 0;
        for (int y = 0; y < 180; ++y) {
            for (int x = 0; x < 120; ++x) {
                const double depth = depthInside(QPointF(x + 0.5, y + 0.5), 120, 180, 16);
                if (!((depth >= 1.5 && depth <= 4.5) || depth >= 20))
                    continue;
                const QRgb a = shown.pixel(x + 20, y + 20);
                const QRgb b = expected.pixel(x + 20, y + 20);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                ++compared;
            }
        }
        qInfo("%d pixels compared, worst channel difference %d", compared, worst);
        QVERIFY(compared > 1000);
        QVERIFY2(worst <= 6, qPrintable(QStringLiteral("worst channel difference %1").arg(worst)));
        // The glow is there: the band is red, well above the dark fill.
        QVERIFY(qRed(shown.pixel(20 + 60, 20 + 3)) > 0x13 + 30);
    }

    // Five rings started a fifth apart show the glow at five evenly spaced points of its turn;
    // a start outside 0..1 is clamped.
    void startPhases_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("phase");
        for (int i = 0; i < 5; ++i)
            QTest::addRow("%d", i) << i * 0.2 << i * 0.2;
        QTest::newRow("below 0") << -0.4 << 0.0;
        QTest::newRow("above 1") << 1.7 << 0.0;
    }
    void startPhases()
    {
        QFETCH(double, start);
        QFETCH(double, phase);
        QmlScene scene(QStringLiteral("import QtQuick\nimport Nivra\nPosterGlowRing { width: 120; height: 180; startPhase: %1;"
                                      " Rectangle { anchors.fill: parent; radius: 10; color: '#333' } }\n")
                           .arg(start)
                           .toUtf8(),
                       QSize(120, 180), QUrl(QStringLiteral("ring.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *glow = scene.find<RingGlow>(QStringLiteral("ringGlow"));
        QVERIFY(glow);
        // Within the first frames of a 14 s turn.
        QVERIFY2(std::abs(glow->phase() - phase) < 0.02 || std::abs(glow->phase() - phase - 1) < 0.02,
                 qPrintable(QString::number(glow->phase())));
    }
};

QTEST_MAIN(TestPosterGlowRing)
#include "test_poster_glow_ring.moc"
