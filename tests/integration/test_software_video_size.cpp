// The software video item has libmpv render a video smaller than the item at the video's own
// size, and scales it up itself, keeping its shape: libmpv's software renderer is slow to scale
// up, most of all on a file's first frame. A video larger than the item is rendered at the
// item's size, as before.
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/software_video_item.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace nivra::test;

class TestSoftwareVideoSize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void rendersAtTheSmallerSize_data()
    {
        QTest::addColumn<QString>("clipSize");
        QTest::addColumn<QSize>("itemSize");
        QTest::addColumn<QSize>("rendered");
        QTest::newRow("video smaller than the item") << "320x180" << QSize(640, 480) << QSize(320, 180);
        QTest::newRow("video larger than the item") << "320x180" << QSize(160, 120) << QSize(160, 120);
    }
    void rendersAtTheSmallerSize()
    {
        QFETCH(QString, clipSize);
        QFETCH(QSize, itemSize);
        QFETCH(QSize, rendered);
        const QString clip = makeTestClip(5, clipSize);
        QVERIFY2(!clip.isEmpty(), "ffmpeg could not make the test clip");

        LibmpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<LibmpvEngine>(options);
        QQuickWindow window;
        window.resize(itemSize);
        auto *item = new SoftwareVideoItem(window.contentItem());
        item->setSize(itemSize);
        item->setEngine(engine.get());
        window.show();
        QVERIFY(await(engine->open(clip)));
        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(item->framesRendered() > 0, 30000);
        // From the first frame on.
        QCOMPARE(item->renderedSize(), rendered);
        // A copy for its callers is still the picture as shown, at the item's size.
        QCOMPARE(item->lastFrame().size(), itemSize);

        // 16:9 in a 4:3 item: the picture spans the width, centred, with black bands above and
        // below (an eighth of the height each), whichever size it was rendered at.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = window.grabWindow()).pixelColor(itemSize.width() / 2, itemSize.height() / 2)
                                     != QColor(Qt::black),
                                 15000);
        const int band = itemSize.height() / 8;
        for (const int y : {band / 2, itemSize.height() - 1 - band / 2})
            QCOMPARE(shot.pixelColor(itemSize.width() / 2, y), QColor(Qt::black));
        item->setEngine(nullptr);
    }
};

QTEST_MAIN(TestSoftwareVideoSize)
#include "test_software_video_size.moc"
