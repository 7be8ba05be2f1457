// The poster glow ring: its colour from the shared palette cache, the glow and frost painters,
// and the ring as the lucky draw frames a poster with it.
#include "features/home/domain/slider_palette_cache.h"
#include "presentation/kit/poster_glow_ring.h"
#include "fake_clock.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPainter>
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
