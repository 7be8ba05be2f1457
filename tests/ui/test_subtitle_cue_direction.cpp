// A subtitle cue whose lines are in different scripts: each line of the box is a paragraph of its
// own that reads in the direction of its first strong letter (an English line over a Persian one
// keeps the Persian full stop at its left end), the stroke copies and the drop shadow draw the
// same lines the same way, and the lines stay centred in the box. The cue comes from the engine
// as the stream's text track does. Writes the overlay's picture to shots/newcomer/.
#include "presentation/media/subtitle_style.h"
#include "presentation/media/subtitle_state.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QTest>

using namespace nivra::test;

namespace {

const QChar kLrm(0x200E);
const QChar kRlm(0x200F);

// The items drawn for one line of the cue: its text, its stroke copies and its shadow.
struct DrawnLine
{
    QQuickItem *label = nullptr;
    QList<QQuickItem *> strokes;
    QQuickItem *shadow = nullptr;
};

DrawnLine drawnLine(QQuickItem *label)
{
    DrawnLine d;
    d.label = label;
    const auto siblings = label->parentItem()->childItems();
    for (QQuickItem *item : siblings) {
        if (item == label)
            continue;
        if (QByteArray(item->metaObject()->className()).startsWith("ShadowText"))
            d.shadow = item;
        else if (item->property("text").isValid() && item->isVisible())
            d.strokes << item;
    }
    return d;
}

} // namespace

class TestSubtitleCueDirection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
    }

    void eachLineReadsInItsOwnDirection_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("rightToLeft");
        QTest::addColumn<bool>("stroke");
        const QString english = QStringLiteral("Where did you put the map?");
        const QString persian = QStringLiteral("صبر کن! صدای چیزی را شنیدی؟");
        QTest::addRow("english over persian, shadow") << QStringList{english, persian} << QList<bool>{false, true} << false;
        QTest::addRow("english over persian, stroke") << QStringList{english, persian} << QList<bool>{false, true} << true;
        QTest::addRow("persian over english") << QStringList{persian, english} << QList<bool>{true, false} << false;
        QTest::addRow("a line without letters reads right to left")
            << QStringList{QStringLiteral("♪ ♪"), english} << QList<bool>{true, false} << true;
        QTest::addRow("one persian line") << QStringList{persian} << QList<bool>{true} << false;
    }
    void eachLineReadsInItsOwnDirection()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, rightToLeft);
        QFETCH(bool, stroke);
        FakeMediaEngine engine;
        SubtitleState subtitles;
        subtitles.attach(&engine, nullptr, nullptr, [] { return QString(); });
        subtitles.change(SubtitleSettings::kStrokeEnabled, stroke);
        engine.emitSubtitleText(lines.join(QLatin1Char('\n')));
        QmlScreen screen(QStringLiteral("SubtitleOverlay"), {{QStringLiteral("subtitles"), QVariant::fromValue(&subtitles)}},
                         QSize(960, 300));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        QQuickItem *box = screen.find(QStringLiteral("subtitleBox"));
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());

        QList<QQuickItem *> labels;
        QTRY_COMPARE((labels = itemsNamed(box, QStringLiteral("subtitleLine"))).size(), lines.size());
        std::sort(labels.begin(), labels.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        const qreal boxWidth = box->width();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i);
            const bool rtl = rightToLeft.at(i);
            const DrawnLine drawn = drawnLine(labels.at(i));
            const TextLine laid(drawn.label);
            QCOMPARE(laid.text(), (rtl ? kRlm : kLrm) + line);
            QCOMPARE(laid.rightToLeft(), rtl);
            // The line's last character (its full stop) at the far end of its first word.
            const QString firstWord = line.section(QLatin1Char(' '), 0, 0);
            const auto word = laid.span(firstWord);
            const auto last = laid.charSpan(laid.text().size() - 1);
            QVERIFY(word && last);
            if (rtl)
                QVERIFY2(last->second <= word->first, qPrintable(line));
            else
                QVERIFY2(word->second <= last->first, qPrintable(line));

            // Centred in the box, whatever its direction.
            QCOMPARE(drawn.label->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
            QCOMPARE(drawn.label->mapToItem(box, QPointF()).x(), 20.0);
            QCOMPARE(drawn.label->width(), boxWidth - 40);

            // The stroke and the shadow draw the very same line, in the same direction.
            if (stroke) {
                QCOMPARE(drawn.strokes.size(), 8);
                for (QQuickItem *copy : drawn.strokes)
                    QCOMPARE(copy->property("text").toString(), laid.text());
                QVERIFY(!drawn.shadow || !drawn.shadow->isVisible());
            } else {
                QVERIFY(drawn.strokes.isEmpty());
                QVERIFY(drawn.shadow && drawn.shadow->isVisible());
                QCOMPARE(drawn.shadow->property("text").toString(), laid.text());
                QCOMPARE(drawn.shadow->property("rightToLeft").toBool(), rtl);
            }
        }
        // The box is as wide as the widest line, and centred in the overlay.
        QCOMPARE(box->x(), (screen.root()->width() - boxWidth) / 2);
        qreal widest = 0;
        for (QQuickItem *label : std::as_const(labels))
            widest = std::max(widest, label->property("implicitWidth").toReal());
        QVERIFY2(qAbs(boxWidth - 40 - widest) < 2, qPrintable(QStringLiteral("%1 / %2").arg(boxWidth).arg(widest)));

        if (lines.size() == 2 && !rightToLeft.first() && rightToLeft.last() && !stroke)
            QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/newcomer"), QStringLiteral("subtitle-mixed-cue"))));
    }
};

QTEST_MAIN(TestSubtitleCueDirection)
#include "test_subtitle_cue_direction.moc"
