// The kit's shadows as the scene graph shows them: one texture per kind of shadow in a window,
// whatever the number of cards, drawn where and as the shadow's picture says, and textures of
// sizes a widening card has left behind not kept without bound.
#include "presentation/kit/kit_painters.h"
#include "ui_test_support.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

using namespace nivra::test;

namespace {

// A view of `cards` shadows of one kind (140 x 210, radius 15, blur 20) in a row, and one of
// another kind (a circle).
std::unique_ptr<QQuickView> shadowView(int cards)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setColor(QColor(0xFF202020U));
    view->rootContext()->setContextProperty(QStringLiteral("cardCount"), cards);
    QQmlComponent c(view->engine());
    c.setData("import QtQuick\nimport Nivra\n"
              "Item { width: 1200; height: 600\n"
              "  Repeater { model: cardCount\n"
              "    Item { required property int index; x: 20 + index * 150; y: 40; width: 140; height: 210\n"
              "      ShadowBox { objectName: 'shadow' + parent.index; x: -extent; y: -extent + 8; width: 140 + 2 * extent; height: 210 + 2 * extent;"
              " radius: 15; blur: 20; color: Qt.rgba(0, 0, 0, 0.45) } } }\n"
              "  ShadowBox { objectName: 'round'; x: 100; y: 400; width: 60 + 2 * extent; height: 60 + 2 * extent; circle: true; blur: 6; color: '#80000000' }\n"
              "}\n",
              QUrl(QStringLiteral("qrc:/test/Shadows.qml")));
    auto *root = qobject_cast<QQuickItem *>(c.create(view->rootContext()));
    if (!root) {
        qWarning() << c.errorString();
        return nullptr;
    }
    view->setContent(QUrl(), &c, root);
    view->resize(1200, 600);
    view->show();
    return view;
}

int maxDifference(const QImage &a, const QImage &b, QRect area)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}


// How far `frame` differs, inside `area` (default: all the picture covers), from the window's
// background with `picture` drawn at the shadow's place.
int differenceFromPicture(const QImage &frame, const ShadowBox *shadow, const QImage &picture, QRect area = {})
{
    const QPoint at = shadow->mapToScene(QPointF(0, 0)).toPoint();
    QImage expected(frame.size(), QImage::Format_RGB32);
    expected.fill(QColor(0xFF202020U));
    QPainter p(&expected);
    p.drawImage(at, picture);
    p.end();
    if (area.isNull())
        area = QRect(at, picture.size());
    return maxDifference(frame.convertToFormat(QImage::Format_RGB32), expected, area.intersected(frame.rect()));
}

} // namespace

class TestKitShadowTextures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void oneTexturePerKindOfShadow_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("one card") << 1;
        QTest::newRow("a row of seven") << 7;
    }
    void oneTexturePerKindOfShadow()
    {
        QFETCH(int, cards);
        {
            auto view = shadowView(cards);
            QVERIFY(view);
            const QImage frame = view->grabWindow();
            QCOMPARE(ShadowBox::windowTextureCount(), 2);

            // Each card's shadow is its picture, drawn at the item's place over the background.
            auto *first = qobject_cast<ShadowBox *>(findObject(view->rootObject(), QStringLiteral("shadow0")));
            auto *last = qobject_cast<ShadowBox *>(findObject(view->rootObject(), QStringLiteral("shadow%1").arg(cards - 1)));
            QVERIFY(first && last);
            const QImage picture = ShadowBox::picture(first->size(), 15, 20, QColor::fromRgbF(0, 0, 0, 0.45), false);
            QVERIFY(!picture.isNull());
            for (ShadowBox *shadow : {first, last}) {
                const QPoint at = shadow->mapToScene(QPointF(0, 0)).toPoint();
                // Compared where the neighbours' shadows do not reach.
                const QRect area = QRect(at, picture.size()).intersected(frame.rect());
                const QRect own(area.left() + 70, area.top(), area.width() - 140, area.height());
                QVERIFY2(differenceFromPicture(frame, shadow, picture, own) <= 2, qPrintable(shadow->objectName()));
                // And the shadow is there at all: darker than the background under the card's
                // bottom edge.
                const QPoint below(at.x() + picture.width() / 2, at.y() + picture.height() - int(shadow->extent()) + 4);
                QVERIFY(qRed(frame.pixel(below)) < 0x20);
            }
        }
        // The window's textures go with it.
        QCOMPARE(ShadowBox::windowTextureCount(), 0);
    }

    void aWideningCardKeepsFewTextures()
    {
        auto view = shadowView(1);
        QVERIFY(view);
        view->grabWindow();
        auto *shadow = qobject_cast<ShadowBox *>(findObject(view->rootObject(), QStringLiteral("shadow0")));
        QVERIFY(shadow);
        const qreal rest = shadow->width();
        // Too short for the nine-patch, then long enough again: the node changes its tiles in
        // place (the software renderer once crashed on a tile joining without its texture).
        shadow->setWidth(2 * shadow->extent() + 40);
        view->grabWindow();
        shadow->setWidth(rest);
        view->grabWindow();
        // The card widens to 16:9 and back, a frame per pixel: a new size each frame.
        for (int dx = 0; dx <= 230; dx += 2) {
            shadow->setWidth(rest + dx);
            view->grabWindow();
        }
        QVERIFY2(ShadowBox::windowTextureCount() <= 2 + 24, qPrintable(QString::number(ShadowBox::windowTextureCount())));
        // Widened, it is still the whole picture of its size, edges and corners alike.
        {
            const QImage frame = view->grabWindow().convertToFormat(QImage::Format_RGB32);
            const QImage picture = ShadowBox::picture(shadow->size(), 15, 20, QColor::fromRgbF(0, 0, 0, 0.45), false);
            QVERIFY(differenceFromPicture(frame, shadow, picture) <= 2);
        }
        shadow->setWidth(rest);
        view->grabWindow();
        QVERIFY(ShadowBox::windowTextureCount() <= 2 + 24);
        // A shadow with nothing to show (a clear colour) shows no texture and holds none.
        shadow->setColor(Qt::transparent);
        view->grabWindow();
        QVERIFY(ShadowBox::windowTextureCount() <= 1 + 24);
    }

    // A card lifting on hover animates its shadow's blur and alpha a little every frame. The
    // alpha is applied as the shadow is drawn, so the pictures are one per half pixel of blur,
    // made the first time and reused by every later hover; blurring a new picture each frame
    // held up the render thread's sync.
    void anAnimatedShadowReusesItsPictures()
    {
        auto view = shadowView(1);
        QVERIFY(view);
        view->grabWindow();
        auto *shadow = qobject_cast<ShadowBox *>(findObject(view->rootObject(), QStringLiteral("shadow0")));
        QVERIFY(shadow);
        const auto hover = [&](double phase) {
            for (double t = phase; t <= 1; t += 0.061) {
                shadow->setBlur(20 + 14 * t);
                shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.45 + 0.2 * t));
                view->grabWindow();
            }
        };
        // Hovers at several phases of the frame clock meet every half pixel of blur...
        const int before = ShadowBox::picturesMade();
        for (double phase = 0; phase < 0.06; phase += 0.007)
            hover(phase);
        QVERIFY(ShadowBox::picturesMade() - before <= 29);
        // ...and the next one finds all its pictures made, whatever its alphas.
        const int made = ShadowBox::picturesMade();
        hover(0.0371);
        QCOMPARE(ShadowBox::picturesMade(), made);

        // Drawn at its alpha, it is the picture of that colour.
        shadow->setBlur(27);
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.55));
        const QImage frame = view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QImage picture = ShadowBox::picture(shadow->size(), 15, 27, QColor::fromRgbF(0, 0, 0, 0.55), false);
        QVERIFY(differenceFromPicture(frame, shadow, picture) <= 2);
    }
};

QTEST_MAIN(TestKitShadowTextures)
#include "test_kit_shadow_textures.moc"
