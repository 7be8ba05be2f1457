#include "core/utils/slider_palette_cache.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace nivra::test;

namespace {

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(int w, int h, QColor c, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(c);
    return image;
}

// A small image server on loopback: "/img/<name>" answers the PNG registered under that name,
// "/stall/..." accepts the request and never answers.
class ImageServer : public QTcpServer
{
public:
    ImageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
    void add(const QString &name, const QByteArray &body) { m_images.insert(QStringLiteral("/img/") + name, body); }
    int requests(const QString &path) const { return m_requests.value(path); }
    int totalRequests() const
    {
        int n = 0;
        for (int v : m_requests)
            n += v;
        return n;
    }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buf = m_buffers[socket];
        buf += socket->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(buf.split(' ').value(1));
        buf.clear();
        m_requests[path] += 1;
        if (path.startsWith(QLatin1String("/stall")))
            return;
        const auto it = m_images.constFind(path);
        const QByteArray body = it == m_images.cend() ? QByteArray("not found") : *it;
        const QByteArray status = it == m_images.cend() ? "404 Not Found" : "200 OK";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QHash<QString, QByteArray> m_images;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_sockets;
};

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
        QVERIFY(qAbs(grey->hsvSaturationF() - 0.12) < 0.01);
        QVERIFY(qAbs(grey->valueF() - (128 / 255.0 * 0.62 + 0.38)) < 0.01);
        QCOMPARE(grey->alpha(), 255);

        const auto red = SliderPaletteCache::colorOfImage(filled(1000, 700, QColor(200, 30, 30)));
        QVERIFY(red);
        QCOMPARE(red->hsvHue(), 0);
        QCOMPARE(red->hsvSaturationF(), 1.0f); // 0.85 * 1.5 + 0.12, clamped
        QVERIFY(qAbs(red->valueF() - (200 / 255.0 * 0.62 + 0.38)) < 0.01);

        QVERIFY(!SliderPaletteCache::colorOfImage(filled(14, 8, Qt::transparent)));
        QVERIFY(!SliderPaletteCache::colorOfImage(filled(14, 8, QColor(255, 0, 0, 23))));
        QVERIFY(SliderPaletteCache::colorOfImage(filled(14, 8, QColor(255, 0, 0, 24))));
        QVERIFY(!SliderPaletteCache::colorOfImage(QImage()));
    }

    void onlyOpaqueEnoughPixelsCount()
    {
        // Left half transparent blue, right half green: the colour is the green's.
        QImage image = filled(14, 4, QColor(0, 0, 255, 10));
        for (int y = 0; y < 4; ++y)
            for (int x = 7; x < 14; ++x)
                image.setPixelColor(x, y, QColor(0, 160, 0));
        const auto c = SliderPaletteCache::colorOfImage(image);
        QVERIFY(c);
        QCOMPARE(c->hsvHue(), 120);
    }

    void concurrentRequestsShareOneDownload()
    {
        ImageServer server;
        server.add(QStringLiteral("a.png"), png(filled(300, 170, QColor(30, 60, 200))));
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        const QString url = server.url(QStringLiteral("/img/a.png"));
        QVERIFY(!cache.cached(url));

        auto first = cache.resolve(url);
        auto second = cache.resolve(url);
        QCOMPARE(cache.inFlight(), 1);
        const auto a = await(std::move(first));
        const auto b = await(std::move(second));
        QVERIFY(a);
        QCOMPARE(a, b);
        QCOMPARE(server.requests(QStringLiteral("/img/a.png")), 1);
        QCOMPARE(cache.downloadsStarted(), 1);
        QCOMPARE(cache.cached(url), a);
        QCOMPARE(cache.inFlight(), 0);

        // Known colours answer without a request.
        QCOMPARE(await(cache.resolve(url)), a);
        QCOMPARE(cache.downloadsStarted(), 1);
        QVERIFY(!await(cache.resolve(QString())));
    }

    void failuresLeaveNoTrace()
    {
        ImageServer server;
        server.add(QStringLiteral("broken.png"), QByteArray("definitely not an image"));
        server.add(QStringLiteral("clear.png"), png(filled(20, 20, Qt::transparent)));
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        for (const QString &path : {QStringLiteral("/img/missing.png"), QStringLiteral("/img/broken.png"), QStringLiteral("/img/clear.png")}) {
            const QString url = server.url(path);
            QVERIFY2(!await(cache.resolve(url)), qPrintable(path));
            QVERIFY(!cache.cached(url));
        }
        // A later request tries again.
        QVERIFY(!await(cache.resolve(server.url(QStringLiteral("/img/broken.png")))));
        QCOMPARE(server.requests(QStringLiteral("/img/broken.png")), 2);
    }

    void stalledImageGivesUpAfterTheTimeLimit()
    {
        ImageServer server;
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        const QString url = server.url(QStringLiteral("/stall/x.png"));
        auto pending = cache.resolve(url);
        QTRY_COMPARE(server.requests(QStringLiteral("/stall/x.png")), 1);

        clock.advance(SliderPaletteCache::kTimeLimitMs - 1);
        QCOMPARE(cache.inFlight(), 1);
        clock.advance(1);
        QVERIFY(!await(std::move(pending)));
        QCOMPARE(cache.inFlight(), 0);
        QVERIFY(!cache.cached(url));

        // Nothing remembered: the next request starts over.
        auto again = cache.resolve(url);
        QTRY_COMPARE(server.requests(QStringLiteral("/stall/x.png")), 2);
        clock.advance(SliderPaletteCache::kTimeLimitMs);
        QVERIFY(!await(std::move(again)));
    }

    void warmTakesTheFirstThirty()
    {
        ImageServer server;
        QStringList urls;
        for (int i = 0; i < 40; ++i) {
            server.add(QStringLiteral("%1.png").arg(i), png(filled(16, 9, QColor(10 + i, 100, 200))));
            urls << server.url(QStringLiteral("/img/%1.png").arg(i));
            if (i % 10 == 0)
                urls << QString(); // empty entries do not count
        }
        FakeClock clock;
        SliderPaletteCache cache(&clock);
        await(cache.warm(urls));
        QCOMPARE(server.totalRequests(), 30);
        QVERIFY(cache.cached(server.url(QStringLiteral("/img/29.png"))));
        QVERIFY(!cache.cached(server.url(QStringLiteral("/img/30.png"))));
    }
};

QTEST_GUILESS_MAIN(TestSliderPalette)
#include "test_slider_palette.moc"
