// Text matching, search documents, query records and the title-scoring ladder, as tables.

#include "data/models/movie.h"
#include "data/search/movie_search_engine.h"
#include "data/search/search_documents.h"
#include "data/search/smart_search.h"
#include "fake_clock.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Sets the original and Persian titles only when given, so a movie built from the title alone
// keeps those fields as the record type leaves them. documentCache() relies on this to make its
// thin record.
Movie titled(qint64 id, const QString &title, const QString &original = {}, const QString &persian = {})
{
    Movie m;
    m.id = id;
    m.title = title;
    if (!original.isEmpty())
        m.originalTitle = original;
    if (!persian.isEmpty())
        m.persianTitle = persian;
    return m;
}

// Noon on 15 June lies months away from either end of the year, so the year read from the clock is
// the same in UTC and in local time.
QDateTime midYear(int year)
{
    return QDateTime(QDate(year, 6, 15), QTime(12, 0), Qt::UTC);
}

} // namespace

// Qt Test runs the private slots as tests. A slot named X_data fills a table first, and X then
// runs once per row, fetching values by column name. The name and type in QFETCH must therefore
// match addColumn, and the values of a row must follow the column order. The class has no fields:
// tests that need an engine build their own, with their own clock.
class TestSmartSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- text matching ----

    void normalize_data()
    {
        // The rows fix the folding that lets texts typed on Arabic and Persian keyboards meet:
        // Arabic letter forms become Persian ones, and both sets of native digits become ASCII
        // digits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trim and case") << "  Batman " << "batman";
        QTest::newRow("arabic kaf") << "كتاب" << "کتاب";
        QTest::newRow("arabic yeh") << "علي" << "علی";
        QTest::newRow("alef maksura") << "موسى" << "موسی";
        QTest::newRow("persian digits") << "۲۰۲۴" << "2024";
        QTest::newRow("arabic-indic digits") << "٣٤" << "34";
        QTest::newRow("alef forms and teh marbuta") << "آأإة" << "اااه";
        QTest::newRow("only tatweel") << "ــــ" << "";
        // Input made up solely of dropped characters folds to an empty string, so a text that is
        // not empty before normalize() may well be empty after it.
        QTest::newRow("only diacritics and zwnj") << QString::fromUtf8("\u064E\u0650\u200C\u0651\u0640") << "";
        QTest::newRow("zwnj joins") << "می‌شود" << "میشود";
        QTest::newRow("direction marks") << QString::fromUtf8("\u200Fabc\u200E") << "abc";
        // Zero-width characters are not treated alike: the non-joiner and the direction marks in
        // the rows above vanish, while the joiner and the zero-width space survive.
        QTest::newRow("zwj and zwsp stay") << QString::fromUtf8("a\u200Db\u200Bc") << QString::fromUtf8("a\u200Db\u200Bc");
        // The emoji takes two UTF-16 units. Lower-casing the letter before it must leave both
        // units whole and in order.
        QTest::newRow("surrogate pair kept") << QString::fromUtf8("A😀") << QString::fromUtf8("a😀");
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(SmartSearch::normalize(text), folded);
    }

    // Compacting goes further than normalize(): spaces and punctuation go as well, and Roman
    // numerals become digits, so that "Rocky II" and "Rocky 2" can meet as rocky2.
    void compact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("compacted");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("Rocky II") << "Rocky II" << "rocky2";
        // A one-letter numeral is read as a number at the end of a title but not at its start:
        // "Saw X" gives saw10 while "X-Men" keeps its x. A lone "v" is first and last at once and
        // stays a letter, whereas the two-letter "vi" becomes 6 even when alone.
        QTest::newRow("Saw X: last one-letter numeral") << "Saw X" << "saw10";
        QTest::newRow("X-Men: first one-letter numeral stays") << "X-Men" << "xmen";
        QTest::newRow("v alone") << "v" << "v";
        QTest::newRow("vi alone") << "vi" << "6";
        // A closing "I" stays a letter although it ends the title, unlike the X of "Saw X".
        QTest::newRow("i is no numeral") << "Part I" << "parti";
        QTest::newRow("punctuation") << "Mission: Impossible" << "missionimpossible";
        QTest::newRow("persian words") << "مرد عنکبوتی" << "مردعنکبوتی";
        QTest::newRow("persian digits and zwnj") << "یخ‌زده ۲" << "یخزده2";
        QTest::newRow("tatweel is a letter here") << QString::fromUtf8("a\u0640b") << "ab";
    }
    void compact()
    {
        QFETCH(QString, text);
        QFETCH(QString, compacted);
        QCOMPARE(SmartSearch::compact(text), compacted);
    }

    // Covers splitting into words, where a character outside the accepted set ends the current
    // word and is itself dropped.
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("hyphen and digit") << "spider-man 2" << QStringList{"spider", "man", "2"};
        QTest::newRow("capitals split nothing after lower-casing") << QString("Blade Runner").toLower() << QStringList{"blade", "runner"};
        // words() does not fold case itself. Capitals count as separators, so "AbC" leaves just
        // "b", and callers must lower-case the text first, as the row above does.
        QTest::newRow("upper case is outside the class") << "AbC" << QStringList{"b"};
        QTest::newRow("persian question mark separates") << "کجاست؟ دوست" << QStringList{"کجاست", "دوست"};
        QTest::newRow("heh goal separates words") << QString::fromUtf8("a\u06D5b") << QStringList{"a", "b"};
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(SmartSearch::words(text), words);
    }

    // Each row asks whether a can be turned into b with at most max insertions, deletions and
    // substitutions.
    void editDistanceWithin_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("within");
        QTest::newRow("equal") << "abc" << "abc" << 0 << true;
        // Two edits are needed: drop the f of "flaw" to get "law", then add n. The same pair
        // therefore passes with a bound of 2 and fails with 1 in the next row.
        QTest::newRow("flaw lawn 2") << "flaw" << "lawn" << 2 << true;
        QTest::newRow("flaw lawn 1") << "flaw" << "lawn" << 1 << false;
        QTest::newRow("lengths differ too much") << "a" << "abcd" << 2 << false;
        QTest::newRow("empty against ab") << "" << "ab" << 2 << true;
        QTest::newRow("ab against empty, 1") << "ab" << "" << 1 << false;
        QTest::newRow("one substitution") << "interstellar" << "intersteller" << 1 << true;
        // Swapping neighbours is no single edit: "abcd" to "abdc" takes two substitutions, so a
        // bound of 1 refuses it.
        QTest::newRow("transposition costs two") << "abcd" << "abdc" << 1 << false;
        QTest::newRow("long texts") << QString(300, 'a') << QString(299, 'a') + "b" << 1 << true;
        QTest::newRow("long texts, two apart") << QString(300, 'a') << "b" + QString(298, 'a') + "b" << 2 << true;
        // The second text is also 300 long (1 + 149 + 1 + 148 + 1) and differs at the start, in
        // the middle and at the end. The lengths give no early answer, and the third difference
        // must still be counted.
        QTest::newRow("long texts, three apart") << QString(300, 'a') << "b" + QString(149, 'a') + "b" + QString(148, 'a') + "b" << 2 << false;
        QTest::newRow("one insertion at the start") << "atman" << "batman" << 1 << true;
        QTest::newRow("one deletion at the end") << "batmann" << "batman" << 1 << true;
        // The lengths differ by just one, which a bound of 1 allows, but besides the added x the e
        // must become a. That makes two edits.
        QTest::newRow("insertion and substitution") << "batmen" << "xbatman" << 1 << false;
        QTest::newRow("two substitutions") << "batman" << "botmen" << 1 << false;
        QTest::newRow("Persian, one insertion") << "جدایی" << "جدای" << 1 << true;
    }

    // The answer agrees with the full table of edits over many short texts of a small alphabet,
    // where near misses are common: for one edit (the most asked, its own path) and for the
    // larger bounds worked over a band along the diagonal.
    void editDistanceWithinAgreesWithTheTable()
    {
        // The reference answer, worked out in full with two rows of the table. prev[j] holds the
        // cost of turning the letters of a read so far into the first j letters of b; the starting
        // row 0, 1, 2... is the cost of inserting them into nothing. Each cell takes the cheapest
        // of a deletion, an insertion, and a match or substitution.
        const auto distance = [](const QString &a, const QString &b) {
            std::vector<int> prev(size_t(b.size() + 1)), cur(size_t(b.size() + 1));
            for (qsizetype j = 0; j <= b.size(); ++j)
                prev[size_t(j)] = int(j);
            for (qsizetype i = 0; i < a.size(); ++i) {
                cur[0] = int(i + 1);
                for (qsizetype j = 0; j < b.size(); ++j)
                    cur[size_t(j + 1)] = std::min({prev[size_t(j + 1)] + 1, cur[size_t(j)] + 1, prev[size_t(j)] + (a.at(i) == b.at(j) ? 0 : 1)});
                std::swap(prev, cur);
            }
            // The swap at the end of each round leaves the newest row in prev. With an empty a the
            // loop never runs, and the starting row gives the length of b.
            return prev[size_t(b.size())];
        };
        // A fixed seed yields the same texts on every run, so a failing pair can be reproduced.
        QRandomGenerator rng(5);
        // bounded() excludes its upper limit, hence the + 1: lengths run from 0 to longest, empty
        // texts included. Three letters keep chance matches frequent.
        const auto text = [&rng](int longest) {
            QString t;
            for (int i = int(rng.bounded(longest + 1)); i > 0; --i)
                t += QChar(u'a' + char16_t(rng.bounded(3)));
            return t;
        };
        for (int i = 0; i < 20000; ++i) {
            const QString a = text(6);
            const QString b = text(6);
            QCOMPARE(SmartSearch::editDistanceWithin(a, b, 1), distance(a, b) <= 1);
        }
        // Bounds from 0 to 4 with texts of up to 14 letters give both answers a chance to occur.
        // The swapped call checks that the result does not depend on which text comes first.
        for (int maxEdits = 0; maxEdits <= 4; ++maxEdits) {
            for (int i = 0; i < 5000; ++i) {
                const QString a = text(14);
                const QString b = text(14);
                const bool within = distance(a, b) <= maxEdits;
                QCOMPARE(SmartSearch::editDistanceWithin(a, b, maxEdits), within);
                QCOMPARE(SmartSearch::editDistanceWithin(b, a, maxEdits), within);
            }
        }
    }
    // Every row is checked in both directions, so a row written as an insertion also covers the
    // matching deletion.
    void editDistanceWithin()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, max);
        QFETCH(bool, within);
        QCOMPARE(SmartSearch::editDistanceWithin(a, b, max), within);
        QCOMPARE(SmartSearch::editDistanceWithin(b, a, max), within);
    }

    // A query counts as open when some occurrence of it touches a word edge. One side is enough:
    // "man" in "batman" follows a letter but ends the text.
    void boundaryCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("open");
        QTest::newRow("end of text") << "batman" << "man" << true;
        QTest::newRow("inside a word") << "superman returns" << "perm" << false;
        QTest::newRow("empty query") << "batman" << "" << false;
        QTest::newRow("query longer") << "bat" << "batman" << false;
        // The first "man" is shut in by x on both sides, so the check must go on to later
        // occurrences rather than settle for the first.
        QTest::newRow("second occurrence") << "xmanx man" << "man" << true;
        QTest::newRow("zwnj is a boundary") << QString::fromUtf8("خانه\u200Cها") << "ها" << true;
        QTest::newRow("persian inside") << "کتابخانه" << "ابخ" << false;
    }
    void boundaryCheck()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, open);
        QCOMPARE(SmartSearch::boundaryCheck(text, query), open);
    }

    // Several expected scores fit a fixed step less the length of the text: 1350 - 6 for "Batman",
    // 1000 - 10 for "The Batman", 1250 - 8 for "Rocky II" and 1130 - 12 for "Interstellar". Among
    // equally good matches the shorter text thus ranks higher.
    void scoreText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("score");
        QTest::newRow("exact") << "Batman" << "batman" << 1344;
        QTest::newRow("boundary") << "The Batman" << "batman" << 990;
        QTest::newRow("blank query") << "Batman" << "   " << 0;
        QTest::newRow("compact prefix") << "Rocky II" << "rocky" << 1242;
        QTest::newRow("near match") << "Interstellar" << "intersteler" << 1118;
        QTest::newRow("arabic letters in the text") << "كتاب علي" << "کتاب علی" << 1342;
        // The query words are found one by one, so their order does not matter and other words may
        // stand between them.
        QTest::newRow("words all strong") << "Harry Potter and the Chamber" << "chamber harry" << 800;
        // "returns" stands as a word of its own, but "perm" occurs only inside "Superman", so this
        // pair earns less than two whole words do in the row above.
        QTest::newRow("one strong one weak") << "Superman returns" << "perm returns" << 600;
        QTest::newRow("weak only, contained") << "Superman" << "perm" << 120;
        QTest::newRow("nothing") << "Batman" << "joker" << 0;
    }
    void scoreText()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(int, score);
        QCOMPARE(SmartSearch::scoreText(text, query), score);
    }

    // Ranking also filters: "Superman" and "Robin" are missing from the result for "batman".
    void rankTexts()
    {
        const QStringList items{"Batman Returns", "Superman", "Batman", "Robin", "Batman Forever"};
        const std::function<QString(const QString &)> self = [](const QString &s) { return s; };
        // Exact first; the two equal prefix matches of equal length keep their given order.
        QCOMPARE(SmartSearch::rankTexts(items, "batman", self), (QStringList{"Batman", "Batman Returns", "Batman Forever"}));
        const QStringList same{"Saw a", "Saw b", "Saw c"};
        QCOMPARE(SmartSearch::rankTexts(same, "saw", self), same);
        // A blank query and a query that matches nothing both give back the full list in its given
        // order, not an empty one.
        QCOMPARE(SmartSearch::rankTexts(items, "  ", self), items);
        QCOMPARE(SmartSearch::rankTexts(items, "zzzz", self), items);
    }

    // ---- documents and queries ----

    void transliteration()
    {
        QCOMPARE(RankedQuery::of("بتمن").translit, QStringLiteral("btmn"));
        // Letters are mapped one by one, with no short vowels supplied, and the double space
        // shrinks to one.
        QCOMPARE(FaEnTransliterator::transliterate("خانه  شب"), QStringLiteral("khanh shb"));
        // The skeleton drops vowels and then merges repeated letters: "Interstellar" leaves n t r
        // s t l l r, and the two l become one.
        QCOMPARE(FaEnTransliterator::skeleton("Interstellar"), QStringLiteral("ntrstlr"));
        QCOMPARE(FaEnTransliterator::skeleton("batmann"), QStringLiteral("btmn"));
        // Runs collapse across dropped vowels too.
        QCOMPARE(FaEnTransliterator::skeleton("lala"), QStringLiteral("l"));
        // The Persian skeleton likewise leaves out alef and yeh, which keeps its consonants in
        // step with the Latin skeleton of the same title.
        QCOMPARE(FaEnTransliterator::faSkeleton("اینترستلار"), QStringLiteral("نترستلر"));
        const RankedQuery latin = RankedQuery::of("batman");
        QVERIFY(latin.translit.isEmpty());
        QVERIFY(!latin.latinSkeleton && !latin.persianSkeleton);
    }

    // The years are measured against a clock set to 2024. The boost falls in steps, with 2018, six
    // years back, the last year here to earn anything. A range such as "2019-2021" earns nothing,
    // although both its ends would on their own.
    void recencyBoost_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<double>("boost");
        QTest::newRow("next year") << "2025" << 6.0;
        QTest::newRow("last year") << "2023" << 6.0;
        QTest::newRow("three years ago") << "2021" << 3.0;
        QTest::newRow("five years ago") << "2019" << 1.5;
        QTest::newRow("six years ago") << "2018" << 1.5;
        QTest::newRow("seven years ago") << "2017" << 0.0;
        QTest::newRow("range") << "2019-2021" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void recencyBoost()
    {
        QFETCH(QString, year);
        QFETCH(double, boost);
        // The current year comes from the engine's clock.
        FakeClock clock;
        clock.setNowUtc(midYear(2024));
        MovieSearchEngine engine(&clock, ServerConfig::fromEnvironment(), {});
        Movie m = titled(1, "Any");
        if (!year.isEmpty())
            m.year = year;
        QCOMPARE(engine.documentOf(m)->recencyBoost, boost);
        quint32 key = 0;
        // Not every text yields a key; key is meaningful only when keyOf() returns true. Where the
        // year has one, the document must carry it.
        if (SearchKeys::keyOf(year, key))
            QVERIFY(engine.documentOf(m)->keys.contains(key));
    }

    // Either sign is enough: the genre Animation, or the Persian word in the title even when the
    // genre is Drama.
    void anime_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<bool>("anime");
        QTest::newRow("genre Animation") << "Coco" << "Animation" << true;
        QTest::newRow("title with انیمه") << "انیمه شهر" << "Drama" << true;
        QTest::newRow("neither") << "Heat" << "Crime" << false;
    }
    void anime()
    {
        QFETCH(QString, title);
        QFETCH(QString, genre);
        QFETCH(bool, anime);
        Movie m = titled(0, title);
        m.genre = genre;
        // The document is built directly with the year passed in, so this test needs neither
        // engine nor clock.
        QCOMPARE(MovieDoc::build(m, 2024).isAnime, anime);
    }

    void synonyms_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("rows"); // 1-based rows whose terms are all present
        QTest::addColumn<bool>("exactlyThese");
        QTest::newRow("spider man") << "spider man" << QList<int>{1} << true;
        QTest::newRow("batmanbegins") << "batmanbegins" << QList<int>{3} << true;
        QTest::newRow("bat") << "bat" << QList<int>{3} << true;
        // One query can draw in several rows, and their terms are expected in row order.
        QTest::newRow("the") << "the" << QList<int>{16, 18, 28, 31, 43} << true;
        QTest::newRow("word of a phrase") << "batman returns" << QList<int>{3} << true;
        QTest::newRow("actor row") << "تام کروز" << QList<int>{51} << true;
        // A single letter draws in no synonyms at all, so the expected list is empty.
        QTest::newRow("one letter") << "b" << QList<int>{} << true;
    }
    void synonyms()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, rows);
        QFETCH(bool, exactlyThese);
        const RankedQuery q = RankedQuery::of(query);
        // Builds the expected list in table order, leaving out the query's own compact form and
        // terms already added. Rows are numbered from 1 in the test table, hence row - 1. The
        // comparison is of whole lists, so a change of order fails as well.
        QStringList expected;
        for (const int row : rows) {
            for (const QString &term : SearchSynonyms::compactGroups().at(row - 1)) {
                if (term != q.compacted && !expected.contains(term))
                    expected.append(term);
            }
        }
        QVERIFY(!q.synonyms.contains(q.compacted));
        if (exactlyThese)
            QCOMPARE(q.synonyms, expected);
    }

    // Pins the size and layout of the table, because synonyms_data() refers to rows by position: a
    // row inserted early would shift the numbers there. The last seven rows hold a lower-case
    // Latin name followed by one or two Persian forms.
    void synonymTable()
    {
        QCOMPARE(SearchSynonyms::groups().size(), 56);
        for (int row = 49; row < 56; ++row) {
            const QStringList g = SearchSynonyms::groups().at(row);
            QVERIFY(g.size() == 2 || g.size() == 3);
            QCOMPARE(g.first(), g.first().toLower());
            QVERIFY(!isPersianText(g.first()));
            for (int i = 1; i < g.size(); ++i)
                QVERIFY(isPersianText(g.at(i)));
        }
    }

    void documentKeys()
    {
        // Without original or Persian title: no forms or keys for them, the title's are made.
        Movie m = titled(5, "Heat");
        m.cast = {"Al Pacino"};
        m.genre = "Crime";
        const MovieDoc d = MovieDoc::build(m, 2024);
        QVERIFY(d.originalCompact.isEmpty() && d.persianCompact.isEmpty() && d.persianSkeleton.isEmpty());
        QCOMPARE(d.words, QStringList{"heat"});
        quint32 k = 0;
        // "heat" is the title word and "ht" its skeleton; the other three come from the cast and
        // the genre. Cast names are split into words, so either part of a name can be looked up.
        for (const char *text : {"heat", "ht", "al", "pacino", "crime"}) {
            QVERIFY(SearchKeys::keyOf(QString::fromLatin1(text), k));
            QVERIFY2(d.keys.contains(k), text);
        }
        // With the five keys found above, the count proves that nothing else was added, such as a
        // key for a missing title.
        QCOMPARE(d.keys.size(), 5);
    }

    void documentCache()
    {
        FakeClock clock;
        MovieSearchEngine engine(&clock, ServerConfig::fromEnvironment(), {});
        // Id 0: built afresh each time, never kept.
        const Movie none = titled(0, "Nothing");
        // Pointers are compared, not contents: two calls with the same movie must give two
        // separate documents.
        QVERIFY(engine.documentOf(none) != engine.documentOf(none));
        // A kept document does not follow later texts of its id...
        Movie full = titled(7, "First", "First", "اول");
        const MovieDocPtr first = engine.documentOf(full);
        full.title = "Second";
        QCOMPARE(engine.documentOf(full), first);
        // ...except that a thin record gives way to a full one.
        const Movie thin = titled(8, "Thin");
        const MovieDocPtr thinDoc = engine.documentOf(thin);
        QVERIFY(thinDoc->fromThinRecord);
        const MovieDocPtr fuller = engine.documentOf(titled(8, "Thin", "Thin Original", "نازک"));
        QVERIFY(fuller != thinDoc);
        QCOMPARE(fuller->persianNorm, QStringLiteral("نازک"));
        // The exchange goes one way: once the full document is kept, asking again with the thin
        // record returns it and does not put the thin one back.
        QCOMPARE(engine.documentOf(thin), fuller);
    }

    // ---- scoring ladder ----

    void scoreLadder_data()
    {
        QTest::addColumn<Movie>("movie");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("score");
        QTest::newRow("original exact") << titled(1, "بتمن", "Batman") << "batman" << 1350;
        QTest::newRow("title exact") << titled(1, "Batman") << "batman" << 1330;
        QTest::newRow("persian exact") << titled(1, "Dark", "Dark Knight", "بتمن") << "بتمن" << 1310;
        // The Persian query shares no letters with the stored titles. It reaches "Batman" through
        // the synonyms of the query and scores below a direct exact match.
        QTest::newRow("synonym from persian") << titled(1, "x", "Batman") << "بتمن" << 1270;
        QTest::newRow("original prefix") << titled(1, "x", "Batman Begins") << "batman" << 1250;
        // The query transliterates to btmn, which begins "Btmnx", and this earns the same 1250 as
        // a prefix typed in Latin letters.
        QTest::newRow("translit prefix") << titled(1, "x", "Btmnx") << "بتمن" << 1250;
        QTest::newRow("title prefix") << titled(1, "Batman Begins") << "batman" << 1230;
        QTest::newRow("near original") << titled(1, "x", "Interstellar") << "intrstellar" << 1150;
        QTest::newRow("one letter, boundary") << titled(1, "Heat B") << "b" << 950;
        // A one-letter query must touch a word edge. The b in "Abba" lies between letters and
        // scores nothing, while "Heat B" above gets 950.
        QTest::newRow("one letter, no boundary") << titled(1, "Abba") << "b" << 0;
        QTest::newRow("year") << [] { Movie m = titled(1, "x"); m.year = "1999"; return m; }() << "1999" << 430;
        QTest::newRow("cast") << [] { Movie m = titled(1, "x"); m.cast = {"Keanu Reeves"}; return m; }() << "reeves" << 500;
        // An ordinary word found only in the description does not make a match, whereas the next
        // row shows that a query made of a stop word alone still scores 100 there.
        QTest::newRow("word only in the description") << [] { Movie m = titled(1, "x"); m.description = "a tale of zebras"; return m; }() << "zebras" << 0;
        QTest::newRow("stop word only, description") << [] { Movie m = titled(1, "x"); m.description = "over the hills"; return m; }() << "the" << 100;
    }
    void scoreLadder()
    {
        QFETCH(Movie, movie);
        QFETCH(QString, query);
        QFETCH(int, score);
        FakeClock clock;
        // A new engine for each row matters because the rows share id 1, and documentOf() keeps
        // documents by id: a shared engine could answer with the texts of an earlier row.
        MovieSearchEngine engine(&clock, ServerConfig::fromEnvironment(), {});
        QCOMPARE(engine.scoreMovie(movie, query), score);
    }

    void finalScoreAndBlank()
    {
        // finalScore() needs only a document and a text score, so a bare document with three
        // fields set will do. The test pins the combined total, not the share of each field.
        MovieDoc d;
        d.rating = 8.5;
        d.views = 50000;
        d.recencyBoost = 6;
        QCOMPARE(MovieSearchEngine::finalScore(d, 1350), 13543.0);
        FakeClock clock;
        MovieSearchEngine engine(&clock, ServerConfig::fromEnvironment(), {});
        QCOMPARE(engine.scoreMovie(titled(1, "Batman"), "  "), 0);
    }

    // Shorter queries to try, in order: first without the last word, then without the first, then
    // "homecoming" cut by one letter at a time. Extra spaces are cleaned away beforehand. The
    // cutting stops at three letters at the latest: "dune" yields "dun", and "saw" yields nothing.
    void fallbackQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fallbacks");
        QTest::newRow("three words") << " spider  man homecoming " << QStringList{"spider man", "man homecoming", "homecomin", "homecomi", "homecom", "homeco", "homec"};
        QTest::newRow("three letters") << "saw" << QStringList{};
        QTest::newRow("four letters") << "dune" << QStringList{"dun"};
        QTest::newRow("blank") << "  " << QStringList{};
    }
    void fallbackQueries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fallbacks);
        QCOMPARE(SmartSearch::fallbackQueries(query), fallbacks);
    }
};

// Supplies a main() with a core application and no GUI, so the tests run without a display. The
// moc file included after it is needed because the Q_OBJECT class is defined in a source file, not
// a header.
QTEST_GUILESS_MAIN(TestSmartSearch)
#include "test_smart_search.moc"
