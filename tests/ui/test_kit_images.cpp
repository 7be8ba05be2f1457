// The one network image loader: only http(s), decode width, one request per image in flight,
// a memory cache that keeps to its image count and byte limits (the bytes of pictures only it
// keeps, bounded over a long session), failures without entries.
#include "presentation/kit/network_image.h"
#include "presentation/kit/rounded_image.h"
#include "runtime/app_runtime.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QtTest>

using namespace nivra::test;

namespace {
QByteArray pngOf(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A RoundedImage outside QML: completes itself like the QML engine would, laid out at `size`
// by then (none by default).
struct StandaloneImage : RoundedImage
{
    explicit StandaloneImage(QSizeF size = {})
    {
        classBegin();
        setSize(size);
        componentComplete();
    }
};
} // namespace

class TestKitImages : public QObject
{
    Q_OBJECT

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, int> m_hits;
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_server.route(QStringLiteral("/img/<arg>"), [this](const QString &name) {
            ++m_hits[name];
            return QHttpServerResponse("image/png", pngOf(640, 960, QColor(0x33, 0x66, 0x99)));
        });
        m_server.route(QStringLiteral("/wide/<arg>"), [](const QString &) {
            return QHttpServerResponse("image/png", pngOf(640, 360, QColor(0x99, 0x66, 0x33)));
        });
        m_server.route(QStringLiteral("/broken"), [this] {
            ++m_hits[QStringLiteral("broken")];
            return QHttpServerResponse("image/png", QByteArray("not an image"));
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
        NetworkImageLoader::instance()->setDiskCacheDir({});
    }
    void init()
    {
        NetworkImageLoader::instance()->clearMemoryCache();
        NetworkImageLoader::instance()->setLimits(NetworkImageLoader::kDefaultMaxImages, NetworkImageLoader::kDefaultMaxBytes);
        m_hits.clear();
    }

    void loadable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("http") << "http://cdn.example.org/p/1.jpg" << true;
        QTest::newRow("https with query") << "https://cdn.example.org/p/1.jpg?w=2&x=a b" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "qrc:/fonts/uicons/regular-rounded.map" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("ftp") << "ftp://example.org/a.png" << false;
        QTest::newRow("no host") << "http:///a.png" << false;
        QTest::newRow("relative") << "/uploads/a.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void loadable()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(NetworkImageLoader::loadable(url), ok);
        QCOMPARE(NetworkImageLoader::sourceFor(url, 320).isEmpty(), !ok);
    }

    void decodesAtWidthAndShares()
    {
        auto *loader = NetworkImageLoader::instance();
        const int before = loader->requestCount();
        QImage a, b;
        int done = 0;
        loader->load(QUrl(url("/img/a")), 320, this, [&](const QImage &i) { a = i; ++done; });
        loader->load(QUrl(url("/img/a")), 320, this, [&](const QImage &i) { b = i; ++done; });
        QTRY_COMPARE(done, 2);
        QCOMPARE(loader->requestCount() - before, 1); // one request for both
        QCOMPARE(m_hits.value("a"), 1);
        QCOMPARE(a.size(), QSize(320, 480));
        QCOMPARE(a.cacheKey(), b.cacheKey()); // one decoded image shared
        // From memory now.
        QImage c;
        loader->load(QUrl(url("/img/a")), 320, this, [&](const QImage &i) { c = i; });
        QCOMPARE(c.cacheKey(), a.cacheKey());
        QCOMPARE(m_hits.value("a"), 1);
        // Another decode width is another image.
        QImage wide;
        loader->load(QUrl(url("/img/a")), 480, this, [&](const QImage &i) { wide = i; });
        QTRY_VERIFY(!wide.isNull());
        QCOMPARE(wide.width(), 480);
        // Never wider than the picture itself (640 px).
        QImage widest;
        loader->load(QUrl(url("/img/a")), 1000, this, [&](const QImage &i) { widest = i; });
        QTRY_VERIFY(!widest.isNull());
        QCOMPARE(widest.size(), QSize(640, 960));
    }

    void failureLeavesNoEntry()
    {
        auto *loader = NetworkImageLoader::instance();
        bool called = false;
        QImage got(1, 1, QImage::Format_RGB32);
        loader->load(QUrl(url("/broken")), 320, this, [&](const QImage &i) { got = i; called = true; });
        QTRY_VERIFY(called);
        QVERIFY(got.isNull());
        QCOMPARE(loader->cachedImages(), 0);
        called = false;
        loader->load(QUrl(url("/nothing-here")), 320, this, [&](const QImage &i) { got = i; called = true; });
        QTRY_VERIFY(called);
        QVERIFY(got.isNull());
    }

    void keepsToCountLimit()
    {
        auto *loader = NetworkImageLoader::instance();
        loader->setLimits(2, NetworkImageLoader::kDefaultMaxBytes);
        for (const char *n : {"c1", "c2", "c3"}) {
            bool done = false;
            loader->load(QUrl(url(QStringLiteral("/img/") + QLatin1String(n))), 100, this, [&](const QImage &) { done = true; });
            QTRY_VERIFY(done);
        }
        QCOMPARE(loader->cachedImages(), 2);
        QVERIFY(loader->cached(QUrl(url("/img/c1")), 100).isNull()); // least recently used goes
        QVERIFY(!loader->cached(QUrl(url("/img/c3")), 100).isNull());
    }

    void keepsToByteLimit()
    {
        auto *loader = NetworkImageLoader::instance();
        const qint64 one = qint64(100) * 150 * 4;
        loader->setLimits(100, one + one / 2);
        for (const char *n : {"b1", "b2"}) {
            bool done = false;
            loader->load(QUrl(url(QStringLiteral("/img/") + QLatin1String(n))), 100, this, [&](const QImage &) { done = true; });
            QTRY_VERIFY(done);
        }
        QCOMPARE(loader->cachedImages(), 1);
        QVERIFY(loader->cachedBytes() <= one + one / 2);
        QVERIFY(!loader->cached(QUrl(url("/img/b2")), 100).isNull());
    }

    // The covers a long walk through the reels meets, none of them on screen any more: the
    // cache, limited as the app limits it, keeps a bounded part of them, not all (it kept every
    // one, 3.5 MiB each, and a long session held over 700 MB).
    void keepsALongSessionBounded()
    {
        auto *loader = NetworkImageLoader::instance();
        loader->setLimits(AppRuntime::kImageCacheMaxImages, AppRuntime::kImageCacheMaxBytes);
        for (int i = 0; i < 60; ++i) {
            bool done = false;
            loader->load(QUrl(url(QStringLiteral("/img/cover-%1").arg(i))), 720, this, [&](const QImage &) { done = true; });
            QTRY_VERIFY(done);
        }
        QVERIFY2(loader->cachedBytes() <= AppRuntime::kImageCacheMaxBytes,
                 qPrintable(QStringLiteral("the cache keeps %1 MiB").arg(double(loader->cachedBytes()) / (1 << 20))));
    }

    // The byte limit counts what only the cache keeps: a picture still shown stays cached
    // whatever comes after it (dropping it would free nothing), and counts once it is let go.
    void byteLimitSparesPicturesInUse()
    {
        auto *loader = NetworkImageLoader::instance();
        const qint64 one = qint64(100) * 150 * 4;
        loader->setLimits(100, 2 * one + one / 2);
        QImage shown;
        bool done = false;
        loader->load(QUrl(url("/img/shown")), 100, this, [&](const QImage &i) { shown = i; done = true; });
        QTRY_VERIFY(done);
        for (const char *n : {"k1", "k2", "k3", "k4"}) {
            done = false;
            loader->load(QUrl(url(QStringLiteral("/img/") + QLatin1String(n))), 100, this, [&](const QImage &) { done = true; });
            QTRY_VERIFY(done);
        }
        QVERIFY(!loader->cached(QUrl(url("/img/shown")), 100).isNull());
        QCOMPARE(loader->cachedImages(), 3);
        QVERIFY(loader->keptOnlyBytes() <= 2 * one + one / 2);
        QVERIFY(!loader->cached(QUrl(url("/img/k4")), 100).isNull());
        QVERIFY(loader->cached(QUrl(url("/img/k2")), 100).isNull());

        shown = QImage();
        loader->trim();
        QVERIFY(loader->keptOnlyBytes() <= 2 * one + one / 2);
        QVERIFY(loader->cached(QUrl(url("/img/shown")), 100).isNull());
        QVERIFY(!loader->cached(QUrl(url("/img/k4")), 100).isNull());
    }

    // The QML image provider path: decoded off the UI thread at the asked width.
    void kitImageThroughProvider()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent c(view.engine());
        c.setData(QStringLiteral("import QtQuick\nimport Nivra\nKitImage { decodeWidth: 200; url: '%1' }\n").arg(url("/img/q%20x")).toUtf8(),
                  QUrl(QStringLiteral("qrc:/kit-test/Img.qml")));
        std::unique_ptr<QObject> obj(c.create());
        QVERIFY2(obj, qPrintable(c.errorString()));
        QTRY_COMPARE(obj->property("status").toInt(), 1 /* Image.Ready */);
        QCOMPARE(obj->property("implicitWidth").toReal(), 200.0);
        QCOMPARE(obj->property("implicitHeight").toReal(), 300.0);
        QCOMPARE(m_hits.value(QStringLiteral("q x")), 1);

        QQmlComponent local(view.engine());
        local.setData("import QtQuick\nimport Nivra\nKitImage { url: 'file:///etc/hostname' }\n", QUrl(QStringLiteral("qrc:/kit-test/Img2.qml")));
        std::unique_ptr<QObject> refused(local.create());
        QVERIFY(refused);
        QCOMPARE(refused->property("status").toInt(), 0 /* Image.Null: nothing requested */);
    }

    // Server data never loads local files: a file: or qrc: poster is a failed image, no request.
    void roundedImageRefusesLocalUrls()
    {
        auto *loader = NetworkImageLoader::instance();
        const int before = loader->requestCount();
        StandaloneImage img;
        img.setUrl(QStringLiteral("file:///etc/hostname"));
        QCOMPARE(img.status(), RoundedImage::Error);
        img.setUrl(QStringLiteral("qrc:/fonts/uicons/regular-rounded.map"));
        QCOMPARE(img.status(), RoundedImage::Error);
        img.setUrl(QString());
        QCOMPARE(img.status(), RoundedImage::Null);
        QCOMPARE(loader->requestCount(), before);
        img.setUrl(url("/img/r"));
        QCOMPARE(img.status(), RoundedImage::Loading);
        QTRY_COMPARE(img.status(), RoundedImage::Ready);
        QCOMPARE(img.imageSize().width(), 320);
    }

    // A picture is decoded at the size its box shows it (in 32 px steps), never above the
    // width asked for; a picture wider than its box fills it by height, which takes more.
    void roundedImageDecodesAtItsShownSize_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("most");
        QTest::addColumn<int>("decoded");

        QTest::newRow("poster in a small box") << QSizeF(100, 150) << QStringLiteral("/img/small") << 320 << 128;
        QTest::newRow("no size yet") << QSizeF() << QStringLiteral("/img/unsized") << 320 << 320;
        QTest::newRow("box wider than asked") << QSizeF(500, 750) << QStringLiteral("/img/big") << 320 << 320;
        QTest::newRow("wide picture, tall box") << QSizeF(100, 150) << QStringLiteral("/wide/tall") << 320 << 288;
        QTest::newRow("wide picture, capped") << QSizeF(100, 150) << QStringLiteral("/wide/capped") << 200 << 200;
    }
    void roundedImageDecodesAtItsShownSize()
    {
        QFETCH(QSizeF, box);
        QFETCH(QString, path);
        QFETCH(int, most);
        QFETCH(int, decoded);

        StandaloneImage img(box);
        img.setDecodeWidth(most);
        img.setUrl(url(path));
        QTRY_COMPARE(img.imageSize().width(), decoded);
        QCOMPARE(img.wantedDecodeWidth(), decoded);
        QCOMPARE(img.status(), RoundedImage::Ready);
    }

    // A box that grows gets a sharper copy once it has stopped growing; the picture stays on
    // screen meanwhile. Shrinking decodes nothing.
    void roundedImageSharpensWhenItGrows()
    {
        StandaloneImage img(QSizeF(100, 150));
        img.setUrl(url("/img/grow"));
        QTRY_COMPARE(img.imageSize().width(), 128);
        QList<int> statuses;
        connect(&img, &RoundedImage::statusChanged, &img, [&] { statuses.append(img.status()); });
        for (int w = 110; w <= 200; w += 10)
            img.setSize(QSizeF(w, w * 1.5));
        QCOMPARE(img.imageSize().width(), 128);
        QTRY_COMPARE(img.imageSize().width(), 224);
        QVERIFY2(statuses.isEmpty(), "the picture left the screen while it sharpened");
        img.setSize(QSizeF(50, 75));
        QTest::qWait(0);
        QCOMPARE(img.wantedDecodeWidth(), 64);
        QCOMPARE(img.imageSize().width(), 224);
    }

    // A file the user picked (a cover from the file dialog) is read from disk, decoded at the
    // item's width and drawn inside the rounded corners; one that is gone or no picture fails.
    void roundedImageDrawsPickedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("status");

        QTest::newRow("picture") << pngOf(640, 360, QColor(0x33, 0x66, 0x99)) << true << int(RoundedImage::Ready);
        QTest::newRow("not a picture") << QByteArray("plain text") << true << int(RoundedImage::Error);
        QTest::newRow("gone") << QByteArray() << false << int(RoundedImage::Error);
    }
    void roundedImageDrawsPickedFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(int, status);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cover.png"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const int before = NetworkImageLoader::instance()->requestCount();
        StandaloneImage img;
        img.setSize(QSizeF(320, 180));
        img.setRadius(20);
        img.setDecodeWidth(320);
        img.setLocalFile(path);
        img.setUrl(url("/img/behind"));
        QTRY_COMPARE(int(img.status()), status);
        // The picked file stands in for the URL, which is not fetched meanwhile.
        QCOMPARE(NetworkImageLoader::instance()->requestCount(), before);
        if (status != RoundedImage::Ready)
            return;
        QCOMPARE(img.imageSize(), QSize(320, 180));

        QImage canvas(320, 180, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        img.paint(&painter);
        painter.end();
        QCOMPARE(qAlpha(canvas.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(canvas.pixel(318, 178)), 0);
        QCOMPARE(canvas.pixelColor(160, 90), QColor(0x33, 0x66, 0x99));

        // Without the file the URL loads again.
        img.setLocalFile(QString());
        QTRY_COMPARE(img.status(), RoundedImage::Ready);
        QCOMPARE(img.imageSize().width(), 320);
        QCOMPARE(m_hits.value(QStringLiteral("behind")), 1);
    }

    // The disk cache lives in the folder of the services of the moment: a folder that went away
    // (removed while the app runs, or the services of an earlier session gone with theirs) is
    // laid out again, and new services bring their own folder, instead of every later picture
    // failing to be kept with a warning.
    void diskCacheFollowsItsFolder()
    {
        auto *loader = NetworkImageLoader::instance();
        QTemporaryDir first;
        QTemporaryDir second;
        const auto cachedFiles = [](const QString &dir) {
            int files = 0;
            QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                if (it.filePath().endsWith(QLatin1String(".d")))
                    ++files;
            }
            return files;
        };
        const auto loadOne = [&](const QString &name) {
            bool done = false;
            loader->load(QUrl(url("/img/" + name)), 320, this, [&](const QImage &) { done = true; });
            QTRY_VERIFY(done);
        };
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QNetworkDiskCache")));

        loader->setDiskCacheDir(first.path());
        loadOne(QStringLiteral("kept-1"));
        QTRY_COMPARE(cachedFiles(first.path()), 1);

        QVERIFY(QDir(first.path()).removeRecursively());
        loadOne(QStringLiteral("kept-2"));
        QTRY_COMPARE(cachedFiles(first.path()), 1);

        loader->setDiskCacheDir(second.path());
        loadOne(QStringLiteral("kept-3"));
        QTRY_COMPARE(cachedFiles(second.path()), 1);
    }
};

QTEST_MAIN(TestKitImages)
#include "test_kit_images.moc"
