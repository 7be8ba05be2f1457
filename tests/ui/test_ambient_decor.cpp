// The pictogram field behind the full screens: its phase wave, what the painter draws at the
// edges of its inputs, and the timer that only runs while the field can be seen.
#include "presentation/kit/ambient_decor.h"
#include "ui_test_support.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace nivra::test;

namespace {

// How many pixels the painting touched.
int inkedPixels(QSize size, double phase, double intensity, int *drawn = nullptr)
{
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int count = AmbientArt::paint(painter, QSizeF(size), phase, intensity);
    painter.end();
    if (drawn)
        *drawn = count;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) != 0;
    }
    return inked;
}

// The alpha-weighted centre of `image`'s ink, `offset` added, and its total alpha.
struct Ink
{
    QPointF centre;
    double alpha = 0;
};
Ink inkOf(const QImage &image, QPointF offset = {})
{
    Ink ink;
    double x = 0;
    double y = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int col = 0; col < image.width(); ++col) {
            const int a = qAlpha(image.pixel(col, row));
            x += a * (col + 0.5);
            y += a * (row + 0.5);
            ink.alpha += a;
        }
    }
    if (ink.alpha > 0)
        ink.centre = QPointF(x / ink.alpha, y / ink.alpha) + offset;
    return ink;
}

// One pictogram as it stands, placed by the software field's way: its two sprites turned into
// a cell of its box (or of `grow` pixels more on every side), on a transparent picture whose
// origin is the field's.
struct Placed
{
    QImage image;
    QPoint origin;
};
Placed placeOne(const AmbientArt::Pose &pose, qreal dpr, int grow = 0)
{
    const QImage shadow = AmbientArt::sprite(pose, true, dpr);
    const QImage outline = AmbientArt::sprite(pose, false, dpr);
    const double centre = AmbientArt::spriteRadius(pose.size) * dpr;
    const double reach = std::max(AmbientArt::inkReach(shadow, centre), AmbientArt::inkReach(outline, centre));
    const QRect box = AmbientArt::placedBox(pose, reach, dpr).adjusted(-grow, -grow, grow, grow);
    const int margin = AmbientArt::placedOverhang(pose, reach) + grow;
    QImage image(box.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AmbientArt::drawPlaced(painter, pose, shadow, outline, reach, box, QPoint(margin, margin), dpr);
    painter.end();
    return {image, box.topLeft() - QPoint(margin, margin)};
}

// The same pictogram drawn straight from its shapes, as the painter of the whole field does, on
// a picture `pad` points larger than the field on every side (pictograms at the edges reach out).
QImage paintOne(const AmbientArt::Pose &pose, QSize field, qreal dpr, int pad)
{
    QImage image((field + QSize(2 * pad, 2 * pad)) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(dpr, dpr);
    p.translate(pad, pad);
    p.save();
    p.translate(pose.centre + AmbientArt::kShadowOffset);
    p.rotate(pose.turn);
    p.scale(pose.scale, pose.scale);
    p.setPen(QPen(QColor(0, 0, 0, 128), 1.3));
    AmbientArt::drawShape(p, pose.kind, pose.size);
    p.restore();
    p.translate(pose.centre);
    p.rotate(pose.turn);
    p.scale(pose.scale, pose.scale);
    p.setOpacity(pose.alpha);
    p.setPen(QPen(QColor(0x3E, 0x44, 0x4E), pose.lineWidth));
    AmbientArt::drawShape(p, pose.kind, pose.size);
    return image;
}

} // namespace

class TestAmbientDecor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void phaseWave_data()
    {
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<double>("phase");
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("near the top after about 8 s") << qint64(96) << 0.996;
        QTest::newRow("back near 0 after about 16 s") << qint64(193) << 0.0024;
        QTest::newRow("a quarter of the way") << qint64(24) << 0.249;
    }
    void phaseWave()
    {
        QFETCH(qint64, ticks);
        QFETCH(double, phase);
        QVERIFY2(std::abs(AmbientArt::phaseForTicks(ticks) - phase) < 0.001,
                 qPrintable(QString::number(AmbientArt::phaseForTicks(ticks))));
    }

    // The painter's edges: nothing at all for an empty area or a zero intensity (not even the
    // shadows), every pictogram otherwise.
    void paintingEdges_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("intensity");
        QTest::addColumn<int>("drawn");
        QTest::newRow("no width") << QSize(0, 400) << 0.8 << 0;
        QTest::newRow("no height") << QSize(400, 0) << 0.8 << 0;
        QTest::newRow("intensity 0") << QSize(400, 300) << 0.0 << 0;
        QTest::newRow("default") << QSize(400, 300) << 0.8 << AmbientArt::kShapeCount;
    }
    void paintingEdges()
    {
        QFETCH(QSize, size);
        QFETCH(double, intensity);
        QFETCH(int, drawn);
        int count = -1;
        const int inked = inkedPixels(size, 0.3, intensity, &count);
        QCOMPARE(count, drawn);
        QCOMPARE(inked > 0, drawn > 0);
    }

    // Every kind draws something, and a kind outside the table draws nothing.
    void everyKindDraws()
    {
        for (int kind = -1; kind <= 13; ++kind) {
            QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(40, 40);
            painter.setPen(QPen(Qt::white, 1.3));
            AmbientArt::drawShape(painter, kind, 30);
            painter.end();
            bool inked = false;
            for (int y = 0; y < 80 && !inked; ++y) {
                for (int x = 0; x < 80 && !inked; ++x)
                    inked = qAlpha(image.pixel(x, y)) != 0;
            }
            QVERIFY2(inked == (kind >= 0 && kind <= 12), qPrintable(QString::number(kind)));
        }
    }

    // The field draws each pictogram once into a square and only moves it afterwards: a square
    // too small would cut a pictogram's outline or shadow for as long as the page is shown.
    void spritesHoldTheirWholePictogram()
    {
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose pose = AmbientArt::poseAt(i, QSizeF(1920, 1080), 0.3, 1.0);
            for (const bool shadow : {false, true}) {
                for (const qreal dpr : {1.0, 2.0}) {
                    const QImage image = AmbientArt::sprite(pose, shadow, dpr);
                    bool inked = false;
                    bool edgeInked = false;
                    for (int y = 0; y < image.height(); ++y) {
                        for (int x = 0; x < image.width(); ++x) {
                            if (qAlpha(image.pixel(x, y)) == 0)
                                continue;
                            inked = true;
                            edgeInked = edgeInked || x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                        }
                    }
                    QVERIFY2(inked && !edgeInked, qPrintable(QStringLiteral("pictogram %1 (kind %2)").arg(i).arg(pose.kind)));
                }
            }
        }
    }

    // Over OpenGL each sprite is drawn over the part of its square that holds its ink: every
    // inked pixel lies in that part with room for the filtering round it, and across the field
    // the parts cover well under the squares (without a GPU every pixel of a quad is shaded,
    // transparent or not, at every frame).
    void inkedPartsHoldTheInkAndLeaveTheRest()
    {
        qint64 squares = 0;
        qint64 parts = 0;
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose pose = AmbientArt::poseAt(i, QSizeF(1280, 800), 0.3, 1.0);
            for (const bool shadow : {false, true}) {
                for (const qreal dpr : {1.0, 2.0}) {
                    const QImage image = AmbientArt::sprite(pose, shadow, dpr);
                    const QRect part = AmbientArt::inkedPart(image);
                    const QRect room = part.adjusted(2, 2, -2, -2);
                    for (int y = 0; y < image.height(); ++y) {
                        for (int x = 0; x < image.width(); ++x) {
                            if (qAlpha(image.pixel(x, y)) != 0 && !room.contains(x, y))
                                QFAIL(qPrintable(QStringLiteral("pictogram %1 (kind %2): ink at %3,%4 outside %5,%6 %7x%8").arg(i).arg(pose.kind).arg(x).arg(y)
                                                     .arg(part.x()).arg(part.y()).arg(part.width()).arg(part.height())));
                        }
                    }
                    if (dpr == 1.0) {
                        squares += qint64(image.width()) * image.height();
                        parts += qint64(part.width()) * part.height();
                    }
                }
            }
        }
        QVERIFY2(parts * 10 < squares * 7, qPrintable(QStringLiteral("parts %1 of squares %2").arg(parts).arg(squares)));
        QImage blank(8, 8, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        QVERIFY(AmbientArt::inkedPart(blank).isEmpty());
    }

    // Without a GPU each step turns every pictogram into a picture of its own box, shown 1:1:
    // the box must hold the whole pictogram whichever way it turns (its clip would cut it for
    // as long as the page is shown), and it must stand where the painter draws it.
    void placedPictogramsStandWhereThePainterDrawsThem_data()
    {
        QTest::addColumn<double>("phase");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("start") << 0.0 << qreal(1);
        QTest::newRow("turned one way") << 0.37 << qreal(1);
        QTest::newRow("turned the other way") << 0.81 << qreal(1);
        QTest::newRow("two device pixels a point") << 0.55 << qreal(2);
    }
    void placedPictogramsStandWhereThePainterDrawsThem()
    {
        QFETCH(double, phase);
        QFETCH(qreal, dpr);
        const QSize field(1280, 800);
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose pose = AmbientArt::poseAt(i, QSizeF(field), phase, 0.8);
            const QByteArray which = "pictogram " + QByteArray::number(i);
            const Placed placed = placeOne(pose, dpr);
            const Placed roomy = placeOne(pose, dpr, 12);
            const Ink ink = inkOf(placed.image, placed.origin);
            QVERIFY2(ink.alpha > 0, which.constData());
            // A roomier box shows the same ink, but for the filtering's rounding at other offsets.
            QVERIFY2(std::abs(ink.alpha / inkOf(roomy.image).alpha - 1) < 0.002, which.constData());
            const Ink painted = inkOf(paintOne(pose, field, dpr, 100), -QPointF(100, 100) * dpr);
            const QPointF off = ink.centre - painted.centre;
            QVERIFY2(std::hypot(off.x(), off.y()) < 0.35 * dpr,
                     qPrintable(QStringLiteral("%1 off by %2, %3").arg(QString::fromLatin1(which)).arg(off.x()).arg(off.y())));
            QVERIFY2(std::abs(ink.alpha / painted.alpha - 1) < 0.15, which.constData());
        }
    }

    // Without a GPU a step is one picture in pieces: the pieces never overlap (the order they
    // stack in must change no pixel), and put together on the field they show the very pixels
    // of every pictogram placed in a box of its own. A small field crowds the pictograms, so
    // that boxes overlap and share pieces.
    void fieldPiecesShowEveryPictogram_data()
    {
        QTest::addColumn<QSize>("field");
        QTest::addColumn<double>("phase");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("start") << QSize(1280, 800) << 0.0 << qreal(1);
        QTest::newRow("turned") << QSize(1280, 800) << 0.37 << qreal(1);
        QTest::newRow("two device pixels a point") << QSize(900, 600) << 0.55 << qreal(2);
        QTest::newRow("crowded") << QSize(360, 240) << 0.81 << qreal(1);
    }
    void fieldPiecesShowEveryPictogram()
    {
        QFETCH(QSize, field);
        QFETCH(double, phase);
        QFETCH(qreal, dpr);
        QList<AmbientArt::Pose> poses;
        QList<QImage> shadows;
        QList<QImage> outlines;
        QList<double> reach;
        int shown = 0;
        for (int i = 0; i < AmbientArt::kShapeCount; ++i) {
            const AmbientArt::Pose full = AmbientArt::poseAt(i, QSizeF(field), phase, 1.0);
            shadows.append(AmbientArt::sprite(full, true, dpr));
            outlines.append(AmbientArt::sprite(full, false, dpr));
            const double centre = AmbientArt::spriteRadius(full.size) * dpr;
            reach.append(std::max(AmbientArt::inkReach(shadows.last(), centre), AmbientArt::inkReach(outlines.last(), centre)));
            poses.append(AmbientArt::poseAt(i, QSizeF(field), phase, 0.8));
            shown += poses.last().shown;
        }
        const AmbientArt::FieldPicture step = AmbientArt::drawField(poses, shadows, outlines, reach, dpr);
        QVERIFY(!step.pieces.isEmpty());
        for (qsizetype a = 0; a < step.pieces.size(); ++a) {
            const AmbientArt::FieldPiece &piece = step.pieces[a];
            QVERIFY(QRect(QPoint(0, 0), step.picture.size()).contains(QRect(piece.at, piece.box.size())));
            for (qsizetype b = a + 1; b < step.pieces.size(); ++b)
                QVERIFY2(!piece.box.intersects(step.pieces[b].box), qPrintable(QStringLiteral("pieces %1 and %2").arg(a).arg(b)));
        }
        if (QByteArray(QTest::currentDataTag()) == "crowded")
            QVERIFY(step.pieces.size() < shown);

        // Both put on the field, with room round it for the pictograms that reach past its edges.
        const int pad = 120;
        QImage pieces((field * dpr) + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        pieces.fill(Qt::transparent);
        QImage cells = pieces;
        {
            QPainter p(&pieces);
            for (const AmbientArt::FieldPiece &piece : step.pieces)
                p.drawImage(piece.box.topLeft() + QPoint(pad, pad), step.picture, QRect(piece.at, piece.box.size()));
        }
        {
            QPainter p(&cells);
            for (const AmbientArt::Pose &pose : poses) {
                if (!pose.shown)
                    continue;
                const Placed placed = placeOne(pose, dpr);
                p.drawImage(placed.origin + QPoint(pad, pad), placed.image);
            }
        }
        // Where pictograms overlap, blending them in one picture first rounds a little apart.
        int worst = 0;
        for (int y = 0; y < cells.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(pieces.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(cells.constScanLine(y));
            for (int x = 0; x < cells.width(); ++x) {
                worst = std::max({worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                                  std::abs(qGreen(a[x]) - qGreen(b[x])), std::abs(qBlue(a[x]) - qBlue(b[x]))});
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel off by %1").arg(worst)));
    }

    // The boxes' gathering: overlapping boxes share one rectangle, also through a third box that
    // joins two apart; boxes apart keep their own; empty boxes belong to none.
    void gatheringBoxes()
    {
        const QList<QRect> boxes{QRect(0, 0, 10, 10), QRect(30, 0, 10, 10), QRect(8, 8, 10, 10), QRect(),
                                 QRect(100, 100, 5, 5), QRect(16, 2, 16, 4)};
        QList<int> areaOf;
        const QList<QRect> areas = AmbientArt::gatherBoxes(boxes, &areaOf);
        QCOMPARE(areas.size(), 2);
        QCOMPARE(areaOf[0], areaOf[1]);
        QCOMPARE(areaOf[0], areaOf[2]);
        QCOMPARE(areaOf[0], areaOf[5]);
        QCOMPARE(areaOf[3], -1);
        QVERIFY(areaOf[4] != areaOf[0]);
        QCOMPARE(areas[areaOf[0]], QRect(0, 0, 40, 18));
        QCOMPARE(areas[areaOf[4]], QRect(100, 100, 5, 5));
    }

    // A pictogram against the hole an opaque item makes in the field: the box of its two squares
    // (radius 10 about (50, 50), the shadow's 2.4, 3 lower right: 40..62.4 by 40..63) is left
    // out when the hole holds it, cut to one rectangle when the hole reaches over it along a
    // whole side, and drawn whole when the hole misses it or takes only a corner or a middle.
    void cutByTheHole_data()
    {
        QTest::addColumn<QRectF>("hole");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("keep");
        const QRectF none;
        QTest::newRow("no hole") << QRectF() << int(AmbientArt::HoleCut::Whole) << none;
        QTest::newRow("apart") << QRectF(100, 0, 50, 200) << int(AmbientArt::HoleCut::Whole) << none;
        QTest::newRow("holds it") << QRectF(30, 30, 40, 40) << int(AmbientArt::HoleCut::Hidden) << none;
        QTest::newRow("over its right") << QRectF(55, 0, 100, 200) << int(AmbientArt::HoleCut::Cut) << QRectF(40, 40, 15, 23);
        QTest::newRow("over its left") << QRectF(0, 0, 45, 200) << int(AmbientArt::HoleCut::Cut) << QRectF(45, 40, 17.4, 23);
        QTest::newRow("over its top") << QRectF(0, 0, 200, 48) << int(AmbientArt::HoleCut::Cut) << QRectF(40, 48, 22.4, 15);
        QTest::newRow("over its foot") << QRectF(0, 60, 200, 50) << int(AmbientArt::HoleCut::Cut) << QRectF(40, 40, 22.4, 20);
        QTest::newRow("a corner") << QRectF(55, 55, 50, 50) << int(AmbientArt::HoleCut::Whole) << none;
        QTest::newRow("its middle") << QRectF(45, 0, 10, 200) << int(AmbientArt::HoleCut::Whole) << none;
    }
    void cutByTheHole()
    {
        QFETCH(QRectF, hole);
        QFETCH(int, kind);
        QFETCH(QRectF, keep);
        AmbientArt::Pose pose;
        pose.kind = 0;
        pose.centre = QPointF(50, 50);
        pose.shown = true;
        const AmbientArt::HoleCut cut = AmbientArt::cutByHole(pose, 10, hole);
        QCOMPARE(int(cut.kind), kind);
        if (cut.kind == AmbientArt::HoleCut::Cut) {
            QVERIFY2(qAbs(cut.keep.left() - keep.left()) < 1e-9 && qAbs(cut.keep.top() - keep.top()) < 1e-9
                         && qAbs(cut.keep.width() - keep.width()) < 1e-9 && qAbs(cut.keep.height() - keep.height()) < 1e-9,
                     qPrintable(QStringLiteral("kept %1,%2 %3x%4").arg(cut.keep.left()).arg(cut.keep.top()).arg(cut.keep.width()).arg(cut.keep.height())));
        }
    }

    // A turned and scaled pictogram's squares reach further out: a hole that holds the unturned
    // box no longer holds it.
    void cutByTheHoleFollowsTheTurn()
    {
        AmbientArt::Pose pose;
        pose.kind = 0;
        pose.centre = QPointF(50, 50);
        const QRectF hole(39.5, 39.5, 24, 24);
        QCOMPARE(int(AmbientArt::cutByHole(pose, 10, hole).kind), int(AmbientArt::HoleCut::Hidden));
        pose.turn = 20;
        QCOMPARE(int(AmbientArt::cutByHole(pose, 10, hole).kind), int(AmbientArt::HoleCut::Whole));
        pose.turn = 0;
        pose.scale = 1.07;
        QCOMPARE(int(AmbientArt::cutByHole(pose, 10, hole).kind), int(AmbientArt::HoleCut::Whole));
    }

    // Without a GPU the even and the odd pictograms take each step half a step apart. A field
    // stopped between the two halves must not leave the odd ones a step behind: still, it shows
    // the very picture of a field that was moved to the same step at once.
    void halvesMeetWhenTheDriftStops()
    {
        const QByteArray source("import QtQuick\nimport Nivra\nAmbientPage { width: 480; height: 320 }\n");
        QmlScene drifting(source, QSize(480, 320), QUrl(QStringLiteral("ambientDrifting.qml")), Qt::black);
        QVERIFY2(drifting.root(), qPrintable(drifting.errors));
        auto *decor = drifting.find<AmbientDecor>(QStringLiteral("ambientDecor"));
        QVERIFY(decor);
        QTRY_VERIFY(decor->ticking());
        QSignalSpy ticks(decor, &AmbientDecor::tickCountChanged);
        // The even half moves with the step's count; the odd one would follow half a step later.
        QTRY_VERIFY(ticks.size() >= 3);
        QVERIFY(ticks.wait());
        drifting.root()->setProperty("isStatic", true);
        const qint64 step = decor->tickCount();
        const QImage stopped = drifting.view->grabWindow();

        QmlScene moved(source, QSize(480, 320), QUrl(QStringLiteral("ambientMoved.qml")), Qt::black);
        QVERIFY2(moved.root(), qPrintable(moved.errors));
        moved.root()->setProperty("isStatic", true);
        auto *still = moved.find<AmbientDecor>(QStringLiteral("ambientDecor"));
        QVERIFY(still);
        while (still->tickCount() < step)
            still->tick();
        QCOMPARE(stopped, moved.view->grabWindow());
    }

    // The timer runs while the field is shown and animated; static or hidden, it stops and the
    // count is kept, and the drift continues from it.
    void staticAndHiddenFreezeTheDrift()
    {
        QmlScene scene("import QtQuick\nimport Nivra\nAmbientPage { width: 640; height: 400 }\n", QSize(640, 400),
                       QUrl(QStringLiteral("ambient.qml")));
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *decor = scene.find<AmbientDecor>(QStringLiteral("ambientDecor"));
        QVERIFY(decor);
        QVERIFY(decor->ticking());
        QSignalSpy ticks(decor, &AmbientDecor::tickCountChanged);
        QVERIFY(ticks.wait());

        scene.root()->setProperty("isStatic", true);
        QVERIFY(!decor->ticking());
        const qint64 kept = decor->tickCount();
        scene.root()->setProperty("isStatic", false);
        QVERIFY(decor->ticking());
        QCOMPARE(decor->tickCount(), kept);
        QVERIFY(ticks.wait());
        QVERIFY(decor->tickCount() > kept);

        scene.root()->setVisible(false);
        QVERIFY(!decor->ticking());
        scene.root()->setVisible(true);
        QVERIFY(decor->ticking());
    }

    // A still picture of a screen over the field, on a machine so loaded that each frame takes
    // longer than a step of the drift: the field never stands still between two frames of its
    // own accord, and the picture is taken with it held at its step; it drifts on afterwards.
    void stillPictureOverTheDriftUnderLoad()
    {
        QmlScene scene("import QtQuick\nimport Nivra\nAmbientPage { width: 480; height: 320 }\n", QSize(480, 320),
                       QUrl(QStringLiteral("ambientLoaded.qml")), Qt::black);
        QVERIFY2(scene.root(), qPrintable(scene.errors));
        auto *decor = scene.find<AmbientDecor>(QStringLiteral("ambientDecor"));
        QVERIFY(decor);
        QTRY_VERIFY(decor->ticking());
        QObject::connect(
            scene.view.get(), &QQuickWindow::frameSwapped, scene.view.get(),
            [] { QThread::msleep(AmbientArt::kTickMs + 20); }, Qt::DirectConnection);
        QVERIFY(!grabWhenStill(scene.view.get(), 5000).isNull());
        QVERIFY(decor->ticking());
        QVERIFY(!decor->isStatic());
    }
};

QTEST_MAIN(TestAmbientDecor)
#include "test_ambient_decor.moc"
