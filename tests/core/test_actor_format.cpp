// The actor screens' rules: the facts card's age and works texts and its columns, the heart's
// pop curve, the titles grid's tile height, and how directory tiles and favourite cards read
// the server's lenient records.
#include "features/actors/domain/actor_format.h"

#include <QTest>

using namespace ActorFormat;

class TestActorFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ageAndWorks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QString>("expected");
        // Whole and fractional ages both get Persian digits, and the point is kept.
        QTest::newRow("age 35") << "age" << QVariant(QStringLiteral("35")) << QStringLiteral("۳۵");
        QTest::newRow("age 35.5") << "age" << QVariant(QStringLiteral("35.5")) << QStringLiteral("۳۵.۵");
        // A hyphen passes through unchanged, while empty text in the next row becomes a long dash,
        // so the two placeholders must not be merged.
        QTest::newRow("age hyphen of a missing age") << "age" << QVariant(QStringLiteral("-")) << QStringLiteral("-");
        QTest::newRow("age empty") << "age" << QVariant(QString()) << QStringLiteral("—");
        // Swapping digits one by one would not pass here: the spaces and the leading zero must go
        // as well, so " 042 " reads as 42.
        QTest::newRow("age spaces and padded digits") << "age" << QVariant(QStringLiteral(" 042 ")) << QStringLiteral("۴۲");
        QTest::newRow("works number 7") << "works" << QVariant(7) << QStringLiteral("۷");
        // A double with no fraction must show no decimal part, because numbers in JSON arrive as
        // doubles.
        QTest::newRow("works JSON number 7") << "works" << QVariant(7.0) << QStringLiteral("۷");
        QTest::newRow("works text 7") << "works" << QVariant(QStringLiteral("7")) << QStringLiteral("۷");
        QTest::newRow("works empty text") << "works" << QVariant(QString()) << QStringLiteral("۰");
        // Text that is not a plain number is kept, with only its digits turned into Persian ones.
        QTest::newRow("works number and word") << "works" << QVariant(QStringLiteral("12 film")) << QStringLiteral("۱۲ film");
    }
    void ageAndWorks()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, input);
        QFETCH(QString, expected);
        // Any kind other than "age" goes to formatWorks, so a misspelt kind would test the wrong
        // function. formatWorks gets the raw variant because the rows differ in type as well as in
        // value.
        QCOMPARE(kind == QLatin1String("age") ? formatAge(input.toString()) : formatWorks(input), expected);
    }

    void ageInputOfRecords_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("expected");
        // A missing key and a null both give the hyphen, but an empty text that is present stays
        // empty, as the last row shows. Passed on to formatAge, the first two would show as a
        // hyphen and the last as a long dash.
        QTest::newRow("absent") << QVariantMap{} << QStringLiteral("-");
        QTest::newRow("null") << QVariantMap{{QStringLiteral("age"), QVariant::fromValue(nullptr)}} << QStringLiteral("-");
        // 35.0 must become "35" and not "35.0", while 35.5 in the next row keeps its fraction.
        QTest::newRow("JSON number") << QVariantMap{{QStringLiteral("age"), 35.0}} << QStringLiteral("35");
        QTest::newRow("fraction") << QVariantMap{{QStringLiteral("age"), 35.5}} << QStringLiteral("35.5");
        QTest::newRow("text") << QVariantMap{{QStringLiteral("age"), QStringLiteral("")}} << QString();
    }
    void ageInputOfRecords()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, expected);
        QCOMPARE(ageInput(record), expected);
    }

    void genderColumn_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("glyph");
        QTest::newRow("female") << "female" << QStringLiteral("خانم") << kGlyphFemale;
        // The comparison is case sensitive: "Female" does not match "female" and takes the other
        // label and glyph.
        QTest::newRow("Female") << "Female" << QStringLiteral("آقا") << kGlyphMale;
        QTest::newRow("male") << "male" << QStringLiteral("آقا") << kGlyphMale;
    }
    void genderColumn()
    {
        QFETCH(QString, gender);
        QFETCH(QString, label);
        QFETCH(int, glyph);
        // With a country and a gender given, all five columns are present and the gender comes
        // last, which is why the test reads cols.last().
        const QVariantList cols = statColumns(QStringLiteral("40"), QStringLiteral("1980-01-02"), 3, QStringLiteral("ایران"), gender);
        QCOMPARE(cols.size(), 5);
        const QVariantMap last = cols.last().toMap();
        QCOMPARE(last.value(QStringLiteral("value")).toString(), label);
        QCOMPARE(last.value(QStringLiteral("glyph")).toInt(), glyph);
    }

    void columnsWithoutCountryAndGender()
    {
        const QVariantList cols = statColumns(QStringLiteral("-"), QString(), QString(), QString(), QString());
        // An empty country or gender drops its column instead of showing a placeholder. The age,
        // birth date and works columns stay even when empty, and each has its own placeholder.
        QCOMPARE(cols.size(), 3); // the view draws a divider before every column but the first: two
        QCOMPARE(cols.at(0).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("-"));
        QCOMPARE(cols.at(1).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("—"));
        QCOMPARE(cols.at(2).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("۰"));
        // A birth date in Latin digits is shown exactly so.
        const QVariantList dated = statColumns(QStringLiteral("1"), QStringLiteral("1990-05-06"), 1, QString(), QString());
        QCOMPARE(dated.at(1).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("1990-05-06"));
    }

    void heartAndTiles()
    {
        // The curve starts at rest, dips to 0.7 at 0.28 of the way and ends at 1.18, so the heart
        // finishes larger than it began. The start is compared directly, the other two within a
        // tiny tolerance for rounding.
        QCOMPARE(heartScale(0), 1.0);
        QVERIFY(qAbs(heartScale(0.28) - 0.7) < 1e-9);
        QVERIFY(qAbs(heartScale(1) - 1.18) < 1e-9);
        double peak = 0;
        // Samples 101 evenly spaced points, ends included. The peak must pass 1.2, above the final
        // 1.18, so a curve that only climbs to its end value would fail.
        for (int i = 0; i <= 100; ++i)
            peak = std::max(peak, heartScale(i / 100.0));
        QVERIFY(peak > 1.2); // the spring overshoots before it rests
        QCOMPARE(tileHeight(700, 20, 3), 318.0);
    }

    void directoryTiles_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("works");
        // A given avatar initial is used even though the name starts with another letter, and a
        // record without a works count gives 0.
        QTest::newRow("given initial wins") << QVariantMap{{"name", "Anna"}, {"avatar_initial", "X"}} << "X" << "Anna" << 0;
        QTest::newRow("first letter of the name") << QVariantMap{{"name", "علی"}, {"worksCount", "12"}} << "ع" << "علی" << 12;
        // An empty name counts as missing, so both the shown name and the initial come from the
        // Latin name. The count 4.0 is read as the integer 4.
        QTest::newRow("Latin name when no Persian") << QVariantMap{{"name", ""}, {"name_en", "Bob"}, {"worksCount", 4.0}} << "B" << "Bob" << 4;
        // With no name at all the initial is the Persian question mark, and a count that cannot be
        // read as a number becomes 0.
        QTest::newRow("no names") << QVariantMap{{"name", ""}, {"nameEn", ""}, {"worksCount", "n/a"}} << "؟" << "" << 0;
    }
    void directoryTiles()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, initial);
        QFETCH(QString, display);
        QFETCH(int, works);
        QCOMPARE(directoryInitial(record), initial);
        QCOMPARE(displayName(record), display);
        QCOMPARE(directoryWorks(record), works);
    }

    void favouriteCards_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("works");
        QTest::addColumn<QString>("role");
        QTest::addColumn<qint64>("id");
        QTest::newRow("works 12") << QVariantMap{{"id", 3.0}, {"name", "عباس"}, {"worksCount", 12.0}, {"role", "کارگردان"}}
                                  << "ع" << "۱۲ اثر" << "کارگردان" << qint64(3);
        // Covers the other spelling of the works key, an id sent as text, and a missing role,
        // which takes the default badge.
        QTest::newRow("works text 3, id as text") << QVariantMap{{"id", "7"}, {"name", "Sara"}, {"works_count", "3"}}
                                                  << "S" << "۳ اثر" << "بازیگر" << qint64(7);
        // An avatar initial that is present but empty is kept empty and does not fall back to the
        // name, whereas an empty role does fall back to the default badge. The unreadable id
        // becomes 0.
        QTest::newRow("no works, empty initial") << QVariantMap{{"id", "x"}, {"name", "Sara"}, {"avatar_initial", ""}, {"role", ""}}
                                                 << "" << "۰ اثر" << "بازیگر" << qint64(0);
        // A nameless favourite shows the Latin question mark, unlike the Persian one on directory
        // tiles.
        QTest::newRow("no name") << QVariantMap{{"id", 0}} << "?" << "۰ اثر" << "بازیگر" << qint64(0);
    }
    void favouriteCards()
    {
        QFETCH(QVariantMap, record);
        QFETCH(QString, initial);
        QFETCH(QString, works);
        QFETCH(QString, role);
        QFETCH(qint64, id);
        QCOMPARE(favouriteInitial(record), initial);
        QCOMPARE(favouriteWorksLine(record), works);
        QCOMPARE(roleBadge(record), role);
        QCOMPARE(idOf(record.value(QStringLiteral("id"))), id);
    }

    void ids_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("id");
        QTest::newRow("integer") << QVariant(12) << qint64(12);
        QTest::newRow("text") << QVariant(QStringLiteral("12")) << qint64(12);
        // The sign is kept, so a negative id is passed on and not turned into 0.
        QTest::newRow("negative") << QVariant(-3) << qint64(-3);
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << qint64(0);
        QTest::newRow("absent") << QVariant() << qint64(0);
        // QVariant by itself converts true to 1, which would look like a real id, so idOf has to
        // tell booleans from numbers.
        QTest::newRow("boolean") << QVariant(true) << qint64(0);
    }
    void ids()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, id);
        QCOMPARE(idOf(value), id);
    }
};

// Runs without an application object, so tests added here must not depend on an event loop.
QTEST_APPLESS_MAIN(TestActorFormat)
#include "test_actor_format.moc"
