// The hero fog's picture, made on a worker thread: the item shows nothing and is not ready until
// the first picture is in, and after a burst of drift steps it shows the picture of the last
// one, not of a step made while the burst went on; stretched as it is drawn, it keeps its own
// small size and shows the same cloud; drift steps draw into the same two pictures, however many.
#include "features/home/presentation/hero_fog_item.h"
#include "presentation/kit/poster_aura.h"
#include "ui_test_support.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QtTest>

#include <memory>

using namespace nivra::test;

class TestHomeFogPicture : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> view;
    HeroFogItem *fog = nullptr;

    PosterAuraParams params() const
    {
        PosterAuraParams p;
        p.colors = fog->colors();
        p.regionColors = fog->regionColors();
        p.phase = fog->phase();
        p.topPad = fog->topPad();
        p.cardWidth = fog->cardWidth();
        p.cardHeight = fog->cardHeight();
        return p;
    }
    // The frame's fog against the picture its parameters give, over the black window.
    int differenceFromParams()
    {
        const QImage frame = view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QImage picture = PosterAura::render(fog->size(), params(), fog->resolution())
                                   .scaled(fog->size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage expected(frame.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.drawImage(0, 0, picture);
        painter.end();
        int worst = 0;
        for (int y = 10; y < frame.height(); y += 37) {
            for (int x = 10; x < frame.width(); x += 41) {
                const QRgb p = frame.pixel(x, y);
                const QRgb q = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return worst;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void init()
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        view->setColor(Qt::black);
        QQmlComponent c(view->engine());
        c.setData("import QtQuick\nimport Nivra\n"
                  "HeroFogItem { width: 640; height: 400; topPad: 100; cardWidth: 420; cardHeight: 240; resolution: 0.2\n"
                  "  colors: ['#7c3aed', '#f59e0b', '#10b981']; regionColors: ['#ef4444', '#3b82f6'] }\n",
                  QUrl(QStringLiteral("qrc:/test/Fog.qml")));
        fog = qobject_cast<HeroFogItem *>(c.create(view->rootContext()));
        QVERIFY2(fog, qPrintable(c.errorString()));
        view->setContent(QUrl(), &c, fog);
        view->resize(640, 400);
        view->show();
    }
    void cleanup()
    {
        view.reset();
        fog = nullptr;
    }

    void firstPictureThenReady()
    {
        QVERIFY(!fog->ready());
        QSignalSpy ready(fog, &HeroFogItem::readyChanged);
        QVERIFY(ready.wait(5000));
        QVERIFY(fog->ready());
        QTRY_VERIFY(differenceFromParams() <= 2);
    }

    void lastDriftStepWins()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fog->ready(), 5000);
        // Steps far faster than pictures are made: most are never drawn, the last one is.
        for (int i = 1; i <= 40; ++i)
            fog->setPhase(i / 97.0);
        fog->setColors({QColor(0xFFEC4899U), QColor(0xFF22D3EEU)});
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
        // And it stays so: no older picture arrives after it.
        QSignalSpy swapped(view.get(), &QQuickWindow::frameSwapped);
        view->update();
        QVERIFY(swapped.wait(2000));
        QVERIFY(differenceFromParams() <= 2);
    }

    // A drift step hands over the colours and the region colours one after the other; one
    // picture is made for both, not a first one with half of them that a frame would show.
    void oneStepMakesOnePicture()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fog->ready(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fog->making(), 5000);
        const int before = fog->picturesMade();
        fog->setColors({QColor(0xFF10B981U), QColor(0xFFF59E0BU)});
        fog->setRegionColors({QColor(0xFF3B82F6U), QColor(0xFFEF4444U), QColor(0xFF10B981U)});
        fog->setPhase(0.25);
        QTRY_VERIFY_WITH_TIMEOUT(fog->picturesMade() > before, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!fog->making(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
        QCOMPARE(fog->picturesMade(), before + 1);
    }

    // Held (the slider moving without a GPU), a picture waits for the cards' next step instead of
    // asking for a frame of its own; shown, or let go, it is drawn.
    void heldPictureWaitsForTheNextStep()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fog->ready(), 5000);
        // The last picture made before the hold must be on screen first: a frame it asked for
        // and not yet drawn would show whatever picture is newest by then, the held one too.
        // Grabbing draws that frame, so the grab comes after the last picture, not before.
        QTRY_VERIFY_WITH_TIMEOUT(!fog->making(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
        fog->setHoldsPictures(true);
        const int before = fog->picturesMade();
        fog->setPhase(0.4);
        QTRY_VERIFY_WITH_TIMEOUT(fog->picturesMade() > before, 5000);
        QVERIFY(fog->pictureHeld());
        QVERIFY(differenceFromParams() > 2);
        fog->showHeldPicture();
        QVERIFY(!fog->pictureHeld());
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);

        // The hold let go with a picture waiting: it goes on screen.
        fog->setPhase(0.7);
        QTRY_VERIFY_WITH_TIMEOUT(fog->pictureHeld(), 5000);
        fog->setHoldsPictures(false);
        QVERIFY(!fog->pictureHeld());
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
    }

    // Each step draws over the picture shown before the last one instead of taking a new
    // full-size picture: a new QImage gets a new serial in the upper half of its cache key,
    // while drawing into one changes only the lower half.
    void driftStepsDrawIntoTwoPictures()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fog->ready(), 5000);
        QSet<qint64> pictures;
        for (int i = 1; i <= 8; ++i) {
            const qint64 before = fog->pictureCacheKey();
            fog->setPhase(i / 7.0);
            QTRY_VERIFY_WITH_TIMEOUT(fog->pictureCacheKey() != before, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 2, 5000);
            pictures.insert(fog->pictureCacheKey() >> 32);
        }
        QVERIFY2(pictures.size() <= 2, qPrintable(QStringLiteral("%1 pictures").arg(pictures.size())));
    }

    // Stretched as it is drawn (OpenGL without a GPU): the picture stays at its own small
    // resolution, and the window shows the same cloud.
    void stretchedWhenDrawn()
    {
        QTRY_VERIFY_WITH_TIMEOUT(fog->ready(), 5000);
        QCOMPARE(fog->pictureSize(), fog->size().toSize());
        fog->setStretchedWhenDrawn(true);
        const QSize small = PosterAura::render(fog->size(), params(), fog->resolution()).size();
        QVERIFY(small.width() * 2 < fog->width());
        QTRY_COMPARE_WITH_TIMEOUT(fog->pictureSize(), small, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(differenceFromParams() <= 6, 5000);
    }
};

QTEST_MAIN(TestHomeFogPicture)
#include "test_home_fog_picture.moc"
