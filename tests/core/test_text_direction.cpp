// The reading-direction helpers of Persian text: which letter decides a text's direction, the
// sentences that hold names from the server (marked only when a name holds a left-to-right
// letter), paragraphs of server text, and the per-line marks of subtitle cues.
#include "foundation/persian_utils.h"

#include <QTest>

namespace {

// These four characters are invisible when printed, so the expected strings below are built from
// the constants; typed straight into a literal, a missing or extra mark could not be seen.
const QChar kLrm(0x200E);
const QChar kRlm(0x200F);
// U+2068 opens an isolate that takes its direction from its own first strong letter, and U+2069
// closes it. An opener needs its closer, or the isolate runs on to the end of the paragraph.
const QChar kFsi(0x2068);
const QChar kPdi(0x2069);

QString isolated(const QString &name)
{
    return kFsi + name + kPdi;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, and QFETCH finds
// a column by its name. A renamed column or slot must therefore be changed on both sides.
class TestTextDirection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStrongLetter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leftToRight");
        // Qt's text layout, picking a paragraph's direction itself, follows the same letter;
        // without any strong letter it reads left to right, where a Persian line is assumed.
        QTest::addColumn<bool>("qtReadsLeftToRight");
        QTest::addRow("latin") << QStringLiteral("Silent River") << true << true;
        QTest::addRow("persian") << QStringLiteral("رود خاموش") << false << false;
        QTest::addRow("empty") << QString() << false << true;
        QTest::addRow("digits and marks only") << QStringLiteral("- 123 ... !") << false << true;
        // Persian digits are not strong letters, so the M of the Latin word decides.
        QTest::addRow("persian digits before latin") << QStringLiteral("۱۲ Monkeys") << true << true;
        // The guillemet is neutral, so S decides although the sentence goes on in Persian.
        QTest::addRow("quote before latin") << QStringLiteral("«Silent River» حذف شد") << true << true;
        // The search jumps from the isolate's opener to its closer, so the first letter that
        // counts is the Persian one after it.
        QTest::addRow("latin inside an isolate is skipped") << (isolated(QStringLiteral("Silent")) + QStringLiteral(" رود")) << false << false;
        QTest::addRow("right-to-left mark") << (QString(kRlm) + QStringLiteral("Silent")) << false << false;
        QTest::addRow("left-to-right mark") << (QString(kLrm) + QStringLiteral("رود")) << true << true;
    }
    void firstStrongLetter()
    {
        QFETCH(QString, text);
        QFETCH(bool, leftToRight);
        QFETCH(bool, qtReadsLeftToRight);
        QCOMPARE(PersianUtils::startsLeftToRight(text), leftToRight);
        // isRightToLeft() is false for a text without a strong letter, so the negation gives true
        // for the empty and digits-only rows, where startsLeftToRight() gives false.
        QCOMPARE(!text.isRightToLeft(), qtReadsLeftToRight);
    }

    void sentences_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::addRow("persian name: as it is") << QStringLiteral("«%1» از جستجوهای اخیر حذف بشه؟") << QStringList{QStringLiteral("رود خاموش")}
                                               << QStringLiteral("«رود خاموش» از جستجوهای اخیر حذف بشه؟");
        QTest::addRow("latin name: marked and isolated")
            << QStringLiteral("«%1» از جستجوهای اخیر حذف بشه؟") << QStringList{QStringLiteral("Who?")}
            << QString(kRlm + QStringLiteral("«") + isolated(QStringLiteral("Who?")) + QStringLiteral("» از جستجوهای اخیر حذف بشه؟"));
        // "1" and "2" hold no Latin letter, but the first name does, and that puts all three
        // places in isolates.
        QTest::addRow("one latin name isolates every name")
            << QStringLiteral("%1 فصل %2 قسمت %3") << QStringList{QStringLiteral("The Frozen Kingdom"), QStringLiteral("1"), QStringLiteral("2")}
            << QString(kRlm + isolated(QStringLiteral("The Frozen Kingdom")) + QStringLiteral(" فصل ") + isolated(QStringLiteral("1"))
                       + QStringLiteral(" قسمت ") + isolated(QStringLiteral("2")));
        QTest::addRow("mixed-script name") << QStringLiteral("پاسخ به %1") << QStringList{QStringLiteral("Project آرمان")}
                                           << QString(kRlm + QStringLiteral("پاسخ به ") + isolated(QStringLiteral("Project آرمان")));
        // The first name is itself the text "%2". Filling the places one after the other would put
        // the second name into it and give "ب و ب"; the result must keep "%2".
        QTest::addRow("a place in a name is not filled") << QStringLiteral("%1 و %2") << QStringList{QStringLiteral("%2"), QStringLiteral("ب")}
                                                         << QStringLiteral("%2 و ب");
        // A closing character inside the name would end the isolate after "Sam" and leave "
        // Rivers" outside, so it is dropped from the name before wrapping.
        QTest::addRow("a name cannot close its isolate")
            << QStringLiteral("در پاسخ به %1") << QStringList{QString(QStringLiteral("Sam") + kPdi + QStringLiteral(" Rivers"))}
            << QString(kRlm + QStringLiteral("در پاسخ به ") + isolated(QStringLiteral("Sam Rivers")));
        QTest::addRow("place without a name stays") << QStringLiteral("%1 و %3") << QStringList{QStringLiteral("الف")}
                                                    << QStringLiteral("الف و %3");
        // An empty name holds no Latin letter, so no mark is added and the pattern's trailing
        // blank stays.
        QTest::addRow("empty name") << QStringLiteral("در پاسخ به %1") << QStringList{QString()} << QStringLiteral("در پاسخ به ");
    }
    void sentences()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        const QString out = PersianUtils::sentence(pattern, names);
        QCOMPARE(out, expected);
        // This holds for every row whatever its expected text: a sentence with a left-to-right
        // letter must still read right to left as a whole.
        QVERIFY(out.isRightToLeft() || !PersianUtils::hasLeftToRightLetter(out));
    }

    void nameAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addRow("latin") << QStringLiteral("Silent River") << QString(kRlm + isolated(QStringLiteral("Silent River")));
        QTest::addRow("persian") << QStringLiteral("رود خاموش") << QStringLiteral("رود خاموش");
        QTest::addRow("digits") << QStringLiteral("1917") << QStringLiteral("1917");
    }
    void nameAlone()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(PersianUtils::nameLine(name), expected);
        // Stripping the marks must give back the exact name, both for the marked Latin row and for
        // the rows that never got a mark.
        QCOMPARE(PersianUtils::withoutDirectionMarks(PersianUtils::nameLine(name)), name);
    }

    void paragraphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // N would make the paragraph left to right, though the sentence is Persian; the mark in
        // front becomes the first strong character and turns it.
        const QString opensLatin = QStringLiteral("Noah Reed بازیگر سینما و تلویزیون است.");
        QTest::addRow("persian opening with a latin name") << opensLatin << QString(kRlm + opensLatin);
        QTest::addRow("persian") << QStringLiteral("بازیگر سینما.") << QStringLiteral("بازیگر سینما.");
        // Without a Persian letter the text gets no mark and keeps its left-to-right reading.
        QTest::addRow("english") << QStringLiteral("Film and television actor") << QStringLiteral("Film and television actor");
        QTest::addRow("empty") << QString() << QString();
    }
    void paragraphs()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PersianUtils::persianParagraph(text), expected);
    }

    void cueLineMarks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QChar>("mark");
        QTest::addRow("english") << QStringLiteral("Where did you put the map?") << kLrm;
        QTest::addRow("persian") << QStringLiteral("صبر کن! صدای چیزی را شنیدی؟") << kRlm;
        QTest::addRow("dash then english") << QStringLiteral("- Wait.") << kLrm;
        // With no letter to decide, the Persian direction is taken; the empty line likewise
        // becomes the mark alone.
        QTest::addRow("no letters") << QStringLiteral("♪ ♪") << kRlm;
        QTest::addRow("empty") << QString() << kRlm;
    }
    void cueLineMarks()
    {
        QFETCH(QString, line);
        QFETCH(QChar, mark);
        QCOMPARE(PersianUtils::withDirectionMark(line), mark + line);
    }
};

// The macro defines main() with a QCoreApplication, so no display is needed. The moc file is
// included after it because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestTextDirection)
#include "test_text_direction.moc"
