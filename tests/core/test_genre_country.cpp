/*
 * Checks how English country and genre names are turned into Persian, and how spellings are
 * reduced to a common lookup key. Most tests take their rows from a _data slot, and QTEST compares
 * the result with the named column. The translation cases cover lists, padding, unknown names and
 * text that is already Persian. The key cases show which spellings meet in one key, and the
 * known-country cases show that this lookup treats commas differently from the translation.
 */
#include "data/models/genre_country_translations.h"

#include <QTest>

using namespace GenreCountryTranslations;

class TestGenreCountry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableSizes()
    {
        // The sizes are pinned, so adding or removing a table entry means changing these numbers
        // too.
        QCOMPARE(countryTableSize(), 198);
        QCOMPARE(genreTableSize(), 68);
    }

    void countries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("persian");
        QTest::newRow("usa lower") << "usa" << "آمریکا";
        QTest::newRow("usa upper") << "USA" << "آمریکا";
        QTest::newRow("usa mixed, padded") << "  UsA " << "آمریکا";
        QTest::newRow("hong-kong") << "hong-kong" << "هنگ\u200cکنگ";
        QTest::newRow("persian in table") << "ایران" << "ایران";
        QTest::newRow("persian not in table") << "کره شمالی" << "کره شمالی";
        // Persian text missing from the table is returned as it is, but without its outer blanks.
        QTest::newRow("persian unknown") << "  ناکجاآباد " << "ناکجاآباد";
        // The parts are translated one by one and joined with the Persian comma and a blank,
        // whatever separator the input used.
        QTest::newRow("slash list") << "united states/france" << "آمریکا\u060c فرانسه";
        // The Persian comma is an Arabic-script character, so such a text counts as already Persian.
        QTest::newRow("persian comma counts as persian") << " Japan\u060c Germany " << "Japan\u060c Germany";
        // The text is split before any lookup: "korea" gives South Korea's name, and "south" is
        // unknown and stays.
        QTest::newRow("korea, south splits") << "korea, south" << "کره جنوبی\u060c south";
        QTest::newRow("unknown stays trimmed") << "  Atlantis  " << "Atlantis";
        // Splitting leaves no part here, so the input comes back untouched, outer blanks included.
        QTest::newRow("only separators") << " ,;; , " << " ,;; , ";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("edge separators removed") << "|; france ;|" << "فرانسه";
        QTest::newRow("empty parts dropped") << "france,,italy" << "فرانسه\u060c ایتالیا";
        QTest::newRow("north korea") << "North Korea" << "کره شمالی";
    }

    void countries()
    {
        QFETCH(QString, name);
        QTEST(countryToPersian(name), "persian");
    }

    void genres_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("persian");
        QTest::newRow("sci-fi") << "sci-fi" << "علمی-تخیلی";
        QTest::newRow("list") << "action, comedy" << "اکشن\u060c کمدی";
        QTest::newRow("anime") << "anime" << "انیمه و انیمیشن";
        QTest::newRow("thriller") << "Thriller" << "هیجان\u200cانگیز";
        // Persian input is returned as it is (it is not looked up).
        QTest::newRow("spaced persian as is") << "هیجان انگیز" << "هیجان انگیز";
        QTest::newRow("film noir") << "Film Noir" << "نوآر";
        // An unknown name keeps its own capitals; the lower-case key serves only for the lookup.
        QTest::newRow("unknown") << "Cooking" << "Cooking";
    }

    void genres()
    {
        QFETCH(QString, name);
        QTEST(genreToPersian(name), "persian");
    }

    void normalizeKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        // Arabic kaf and yeh are replaced by the Persian letters, which look alike but have other
        // code points.
        QTest::newRow("arabic yeh and kaf") << "\u0643\u0631\u0647 \u062C\u0646\u0648\u0628\u064A" << "کره جنوبی";
        QTest::newRow("hyphen") << "hong-kong" << "hong kong";
        QTest::newRow("zwnj") << "هنگ\u200cکنگ" << "هنگ کنگ";
        QTest::newRow("spaces and case") << "  United   States  " << "united states";
        QTest::newRow("edge chars") << ";|France:," << "france";
        // Runs of blanks are collapsed before the hyphen turns into a blank, so three blanks
        // remain here.
        QTest::newRow("spaced hyphen keeps spaces") << "a - b" << "a   b";
        QTest::newRow("empty") << "" << "";
    }

    void normalizeKey()
    {
        QFETCH(QString, name);
        // The namespace must be written out: inside the class, the slot of the same name hides the
        // function.
        QTEST(GenreCountryTranslations::normalizeKey(name), "key");
    }

    void arabicSpellingMatchesTableKey()
    {
        const QString arabic = QStringLiteral("\u0622\u0645\u0631\u064A\u06A9\u0627"); // آمریکا with Arabic yeh
        // Both sides are normalized, since only the keys have to agree, not the spellings.
        QCOMPARE(GenreCountryTranslations::normalizeKey(arabic),
                 GenreCountryTranslations::normalizeKey(countryToPersian(QStringLiteral("usa"))));
    }

    void knownCountries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        // Here the whole text is looked up as one key, whereas countryToPersian splits it at the
        // comma.
        QTest::newRow("korea, south whole key") << "korea, south" << true;
        // The translation of "north korea" is not itself known, so a Persian result need not pass
        // this check.
        QTest::newRow("north korea persian has no key") << "کره شمالی" << false;
        QTest::newRow("north korea english") << "north korea" << true;
        QTest::newRow("iran persian") << "ایران" << true;
        QTest::newRow("hong kong by key") << "Hong-Kong" << true;
        QTest::newRow("hong kong persian zwnj as space") << "هنگ کنگ" << true;
        QTest::newRow("arabic letters") << "\u0627\u064A\u0631\u0627\u0646" << true;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("unknown") << "Atlantis" << false;
    }

    void knownCountries()
    {
        QFETCH(QString, name);
        QTEST(isKnownCountry(name), "known");
    }
};

QTEST_GUILESS_MAIN(TestGenreCountry)
#include "test_genre_country.moc"
