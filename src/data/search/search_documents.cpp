/*
 * Turns titles and queries into matching sets of folded texts, prefix keys and bit masks, then
 * compares the masks to settle cheaply whether a title can match and how high it can score.
 * MovieDoc::build and RankedQuery::of pass their input through the same normalize, compact and
 * skeleton steps, which is what makes their keys, masks and hashes comparable. MovieDocCache::of
 * keeps one document per title id. At search time mayMatch and ceiling read only the DocFilter,
 * never the document's texts. A change to a folded form must therefore reach the document side and
 * the query side together.
 */
#include "search_documents.h"

#include "smart_search.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Looked up one UTF-16 unit at a time by transliterate(), and built once on first use. An entry
// may give two Latin letters (0x0634 gives "sh") or none (0x0621 is dropped), while a unit without
// an entry passes through unchanged.
const QHash<char16_t, QString> &translitTable()
{
    // Letter forms that normalize() folds into others need no entry.
    static const QHash<char16_t, QString> table{
        {0x0621, QString()},           {0x0627, QStringLiteral("a")},  {0x0628, QStringLiteral("b")},
        {0x062A, QStringLiteral("t")}, {0x062B, QStringLiteral("s")},  {0x062C, QStringLiteral("j")},
        {0x062D, QStringLiteral("h")}, {0x062E, QStringLiteral("kh")}, {0x062F, QStringLiteral("d")},
        {0x0630, QStringLiteral("z")}, {0x0631, QStringLiteral("r")},  {0x0632, QStringLiteral("z")},
        {0x0633, QStringLiteral("s")}, {0x0634, QStringLiteral("sh")}, {0x0635, QStringLiteral("s")},
        {0x0636, QStringLiteral("z")}, {0x0637, QStringLiteral("t")},  {0x0638, QStringLiteral("z")},
        {0x0639, QStringLiteral("a")}, {0x063A, QStringLiteral("gh")}, {0x0641, QStringLiteral("f")},
        {0x0642, QStringLiteral("gh")}, {0x0644, QStringLiteral("l")}, {0x0645, QStringLiteral("m")},
        {0x0646, QStringLiteral("n")}, {0x0647, QStringLiteral("h")},  {0x0648, QStringLiteral("v")},
        {0x067E, QStringLiteral("p")}, {0x0686, QStringLiteral("ch")}, {0x0698, QStringLiteral("zh")},
        {0x06A9, QStringLiteral("k")}, {0x06AF, QStringLiteral("g")},  {0x06CC, QStringLiteral("i")},
    };
    return table;
}

// Compared by containment with the normalized genre and title, so an entry can only hit in the
// form normalize() gives that text.
const QStringList kAnimeWords{QStringLiteral("انیمه"), QStringLiteral("انیمیشن"), QStringLiteral("anime"), QStringLiteral("animation"),
                              QStringLiteral("animated")};

// Texts that are not blank after trimming, joined by single spaces.
QString joinNonBlank(const QStringList &texts)
{
    // Trimming serves the test alone: a kept text goes in with its own outer spaces, and a list of
    // blanks gives an empty string.
    QStringList kept;
    for (const QString &t : texts) {
        if (!t.trimmed().isEmpty())
            kept.append(t);
    }
    return kept.join(QLatin1Char(' '));
}

// Appends the prefix key of a text unless the list already has it. Keys stay in order of first
// appearance while `seen` answers the duplicate check, so both must be passed together for the
// whole life of one list. A text keyOf() refuses adds nothing.
void addKey(QList<quint32> &keys, QSet<quint32> &seen, const QString &text)
{
    quint32 key = 0;
    if (SearchKeys::keyOf(text, key) && !seen.contains(key)) {
        seen.insert(key);
        keys.append(key);
    }
}

} // namespace

// Sets one bit per kind of character: 0 to 25 for a to z, 26 to 35 for digits, 36 for the rest of
// ASCII, and 37 to 63 shared by all other units through c % 27. So 'c' sets bit 2, '7' sets bit 33
// and U+0628 (1576) sets bit 47. Units that share a bit can make a text look as if it held a
// character it lacks, but a character it does hold always has its bit, and the rejection tests
// depend on that.
quint64 SearchKeys::charMask(const QString &text)
{
    quint64 mask = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int bit;
        if (c >= u'a' && c <= u'z')
            bit = c - u'a';
        else if (c >= u'0' && c <= u'9')
            bit = 26 + (c - u'0');
        else if (c < 128)
            bit = 36;
        else
            bit = 37 + int(c % 27);
        mask |= quint64(1) << bit;
    }
    return mask;
}

// Hashes each pair of neighbouring units to the top 8 bits of a 32-bit product, a number from 0 to
// 255: h >> 6 picks one of four 64-bit words and h & 63 the bit in it. Bits are only ever added,
// so one mask can gather several texts. A text under 2 units adds nothing, which leaves an empty
// mask that any other mask holds.
void SearchKeys::PairMask::add(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const quint32 pair = (quint32(p[i].unicode()) << 16) | p[i + 1].unicode();
        const quint32 h = (pair * 2654435761u) >> 24;
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
}

// The same scheme for three neighbouring units, with more room: the shift by 54 leaves 10 bits, so
// h runs from 0 to 1023 over sixteen 64-bit words. Texts under 3 units add nothing.
void SearchKeys::TrigramMask::add(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i + 2 < n; ++i) {
        const quint64 gram = (quint64(p[i].unicode()) << 32) | (quint64(p[i + 1].unicode()) << 16) | p[i + 2].unicode();
        const quint32 h = quint32((gram * 0x9E3779B97F4A7C15ull) >> 54);
        bits[h >> 6] |= quint64(1) << (h & 63);
    }
}

// One unit from U+0600 to U+06FF is enough, so a mixed query such as a Latin name with one Persian
// word counts as Persian and gets its transliterated forms in RankedQuery::of.
bool isPersianText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

namespace FaEnTransliterator {

// Writes Persian text in Latin letters, letter by letter. Short vowels that the script leaves out
// stay out: beh, teh, meem, noon gives "btmn". That is why the result is also compared as a
// skeleton, where the Latin title has lost its vowels too.
QString transliterate(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Folding has to come first, because the table lists only the letter forms that remain after
    // it.
    const QString folded = SmartSearch::normalize(text);
    const auto &table = translitTable();
    QString mapped;
    mapped.reserve(folded.size() * 2);
    for (const QChar c : folded) {
        const auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            mapped += it.value();
        else
            mapped += c;
    }
    mapped = mapped.toLower();
    QString out;
    out.reserve(mapped.size());
    bool inSpace = false;
    for (const QChar c : std::as_const(mapped)) {
        // A run of white space becomes one space; a leading or trailing run is shortened to one
        // space, not removed.
        if (SmartSearch::isWhiteSpace(c.unicode())) {
            if (!inSpace)
                out += QLatin1Char(' ');
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

// Reduces Latin text to its consonants in lower case. Vowels are skipped before the repeat check,
// so equal consonants merge even when a vowel stood between them: "batman" gives "btmn", "mama"
// gives just "m". Units that isBoundaryLetter() refuses are dropped and do not separate repeats
// either.
QString skeleton(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if (!SmartSearch::isBoundaryLetter(u))
            continue;
        if (u == u'a' || u == u'e' || u == u'i' || u == u'o' || u == u'u')
            continue;
        if (!out.isEmpty() && out.back() == c)
            continue;
        out += c;
    }
    return out;
}

// The Persian counterpart drops the alef, waw and yeh forms listed below and merges repeats in the
// same way. Unlike skeleton() it filters nothing else, so spaces or digits would survive; the
// callers here pass the compact form.
QString faSkeleton(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x0622 || u == 0x0627 || u == 0x0648 || u == 0x0649 || u == 0x064A || u == 0x06CC)
            continue;
        if (!out.isEmpty() && out.back() == c)
            continue;
        out += c;
    }
    return out;
}

} // namespace FaEnTransliterator

namespace SearchSynonyms {

// Each row lists interchangeable names. When a query triggers a row, RankedQuery::of takes the
// row's other terms as synonyms, so a term added to a row becomes a way in as well as a result. A
// term may stand in more than one row, and then triggers each of them.
const QList<QStringList> &groups()
{
    static const QList<QStringList> rows{
        {u"spiderman"_s, u"spider man"_s, u"مرد عنکبوتی"_s, u"اسپایدرمن"_s, u"اسپایدر من"_s, u"عنکبوتی"_s},
        {u"avengers"_s, u"انتقام جویان"_s, u"انتقامجویان"_s, u"اونجرز"_s, u"avgers"_s, u"انتقام جویان پایان بازی"_s},
        {u"batman"_s, u"بتمن"_s},
        {u"superman"_s, u"سوپرمن"_s},
        {u"iron man"_s, u"مرد آهنی"_s, u"آیرون من"_s},
        {u"thor"_s, u"ثور"_s, u"تور"_s},
        {u"hulk"_s, u"هالک"_s},
        {u"captain america"_s, u"کاپیتان آمریکا"_s, u"کپیتان آمریکا"_s},
        {u"x-men"_s, u"xmen"_s, u"مردان ایکس"_s},
        {u"deadpool"_s, u"ددپول"_s},
        {u"wolverine"_s, u"ولورین"_s, u"ولوراین"_s},
        {u"joker"_s, u"جوکر"_s},
        {u"interstellar"_s, u"اینترستلار"_s, u"میان ستاره ای"_s, u"میان‌ستاره‌ای"_s, u"intersteller"_s, u"اینترستلر"_s},
        {u"inception"_s, u"اینسپشن"_s, u"شروع"_s},
        {u"titanic"_s, u"تایتانیک"_s},
        {u"the matrix"_s, u"matrix"_s, u"ماتریکس"_s, u"ماتریس"_s},
        {u"gladiator"_s, u"گلادیاتور"_s},
        {u"the godfather"_s, u"godfather"_s, u"پدرخوانده"_s},
        {u"oppenheimer"_s, u"اوپنهایمر"_s, u"اوپن هایمر"_s},
        {u"dune"_s, u"تلماسحه"_s, u"دیون"_s},
        {u"top gun"_s, u"تاپگان"_s, u"تاپ گان"_s},
        {u"parasite"_s, u"انگل"_s, u"پارازیت"_s},
        {u"john wick"_s, u"جان ویک"_s},
        {u"mission impossible"_s, u"ماموریت غیرممکن"_s, u"میشن ایمپاسیبل"_s},
        {u"fast and furious"_s, u"fast furious"_s, u"سریع و خشمگین"_s, u"سریع و خشمناک"_s},
        {u"harry potter"_s, u"هری پاتر"_s},
        {u"lord of the rings"_s, u"ارباب حلقه‌ها"_s, u"ارباب حلقه ها"_s, u"lotr"_s},
        {u"the hobbit"_s, u"هابیت"_s},
        {u"game of thrones"_s, u"بازی تاج و تخت"_s, u"گیم آو ترانز"_s},
        {u"breaking bad"_s, u"بریکینگ بد"_s},
        {u"the walking dead"_s, u"مردگان متحرک"_s, u"واکینگ دد"_s},
        {u"stranger things"_s, u"چیزهای عجیب"_s, u"استرنجر تینگز"_s, u"چیزهای عجیب‌تر"_s},
        {u"money heist"_s, u"سرقت بزرگ"_s, u"لا کاسا د پاپل"_s, u"lacasa"_s},
        {u"squid game"_s, u"بازی مرکب"_s, u"اسکویید گیم"_s},
        {u"friends"_s, u"دوستان"_s},
        {u"naruto"_s, u"ناروتو"_s},
        {u"one piece"_s, u"وان پیس"_s, u"وان پی"_s},
        {u"attack on titan"_s, u"حمله به تایتان"_s, u"اتک آن تایتان"_s},
        {u"death note"_s, u"دت نوت"_s, u"دفترچه مرگ"_s},
        {u"dragon ball"_s, u"دراگون بال"_s, u"اژدها"_s},
        {u"pokemon"_s, u"پوکمون"_s, u"پوکیمون"_s},
        {u"frozen"_s, u"یخ زده"_s, u"فروزن"_s, u"یخ‌زده"_s},
        {u"the lion king"_s, u"شیر شاه"_s, u"شیرشاه"_s},
        {u"coco"_s, u"کوکو"_s},
        {u"avatar"_s, u"آواتار"_s},
        {u"terminator"_s, u"ترمیناتور"_s, u"نابودگر"_s},
        {u"alien"_s, u"بیگانه"_s, u"ایلن"_s},
        {u"predator"_s, u"شکارچی فضایی"_s, u"پردیتور"_s},
        {u"mad max"_s, u"مد مکس"_s},
        // Film actors: the Latin name, then one or two Persian spellings.
        {u"leonardo dicaprio"_s, u"لئوناردو دیکاپریو"_s, u"دی کاپریو"_s},
        {u"tom cruise"_s, u"تام کروز"_s},
        {u"brad pitt"_s, u"برد پیت"_s, u"براد پیت"_s},
        {u"keanu reeves"_s, u"کیانو ریوز"_s},
        {u"johnny depp"_s, u"جانی دپ"_s},
        {u"morgan freeman"_s, u"مورگان فریمن"_s},
        {u"scarlett johansson"_s, u"اسکارلت جوهانسون"_s, u"اسکارلت یوهانسون"_s},
    };
    return rows;
}

// The rows of groups() in the form queries are compared in, computed once on the first call. Rows
// and terms keep their order. Terms that differ only in what compact() removes become equal here;
// the duplicates are left out later, when the synonyms are collected.
const QList<QStringList> &compactGroups()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        for (const QStringList &group : groups()) {
            QStringList c;
            for (const QString &term : group)
                c.append(SmartSearch::compact(term));
            out.append(c);
        }
        return out;
    }();
    return rows;
}

} // namespace SearchSynonyms

// Ranks a title by age against the given year. With currentYear 2024, years from 2023 on (future
// ones too) give 6, 2021 and 2022 give 3, 2018 to 2020 give 1.5 and older ones 0. A year that is
// empty or not a plain number, such as a range, gives 0.
double MovieDoc::recencyBoostOf(const QString &year, int currentYear)
{
    bool ok = false;
    const int y = year.toInt(&ok, 10);
    if (!ok)
        return 0.0;
    if (y >= currentYear - 1)
        return 6.0;
    if (y >= currentYear - 3)
        return 3.0;
    if (y < currentYear - 6)
        return 0.0;
    return 1.5;
}

// A record counts as thin only when all three are unset. A title that is present but empty already
// makes the record full, and MovieDocCache::of will then not replace its document.
bool MovieDoc::isThinRecord(const Movie &movie)
{
    return !movie.persianTitle && !movie.originalTitle && !movie.year;
}

bool MovieDoc::passes(SearchContentType type) const
{
    switch (type) {
    case SearchContentType::All:
        return true;
    case SearchContentType::Movies:
        return !isSeries;
    case SearchContentType::Series:
        return isSeries;
    case SearchContentType::Anime:
        return isAnime;
    }
    // Reached only for a value outside the enum, which filters nothing out.
    return true;
}

// Works from the arguments alone: first the folded texts, then the index keys and title words, and
// last the DocFilter computed from those same texts. The filter must cover each text the scoring
// rules compare. A form added to the document but not to the masks would let mayMatch() reject
// titles that do match.
MovieDoc MovieDoc::build(const Movie &m, int currentYear)
{
    using namespace SmartSearch;
    MovieDoc d;
    d.id = m.id;
    d.movie = m;
    d.fromThinRecord = isThinRecord(m);
    const QString t = m.title;
    const QString o = m.originalTitle.value_or(QString());
    const QString p = m.persianTitle.value_or(QString());

    d.titleNorm = normalize(t);
    d.titleCompact = compact(t);
    // Skeletons are taken from the compact form, so that consonants on either side of a word gap
    // merge just as they do in a query typed without the gap.
    d.titleSkeleton = FaEnTransliterator::skeleton(d.titleCompact);
    d.originalNorm = normalize(o);
    d.originalCompact = compact(o);
    d.originalSkeleton = FaEnTransliterator::skeleton(d.originalCompact);
    d.persianNorm = normalize(p);
    d.persianCompact = compact(p);
    d.persianSkeleton = FaEnTransliterator::faSkeleton(d.persianCompact);

    const QStringList titleWords = SmartSearch::words(d.titleNorm);
    const QStringList originalWords = SmartSearch::words(d.originalNorm);
    const QStringList persianWords = SmartSearch::words(d.persianNorm);

    QStringList genreParts{m.genre};
    if (m.genres)
        genreParts += *m.genres;
    const QString genreText = joinNonBlank(genreParts);
    const QString castText = m.cast.join(QLatin1Char(' '));
    const QString country = m.country.value_or(QString());
    QStringList tagParts = m.moods.value_or(QStringList());
    tagParts << genreText << country;
    const QString tagText = joinNonBlank(tagParts);
    d.year = m.displayYear();

    const QString genreFolded = normalize(genreText);
    for (const QString &w : kAnimeWords) {
        if (genreFolded.contains(w) || d.titleNorm.contains(w)) {
            d.isAnime = true;
            break;
        }
    }
    d.recencyBoost = recencyBoostOf(d.year, currentYear);

    // Whole titles and skeletons give a key for queries that start like the title; single words
    // give keys for queries that enter in the middle. Cast, director, genre, country and year
    // follow. The description gets no key and is represented only in the blob and its masks.
    QSet<quint32> seen;
    addKey(d.keys, seen, d.titleCompact);
    addKey(d.keys, seen, d.originalCompact);
    addKey(d.keys, seen, d.persianCompact);
    addKey(d.keys, seen, d.titleSkeleton);
    addKey(d.keys, seen, d.originalSkeleton);
    if (d.persianCompact.size() >= 2)
        addKey(d.keys, seen, d.persianSkeleton);
    for (const QStringList *list : {&titleWords, &originalWords, &persianWords}) {
        for (const QString &w : *list)
            addKey(d.keys, seen, w);
    }
    for (const QString &text : {castText, m.director, genreText}) {
        for (const QString &w : SmartSearch::words(text.toLower()))
            addKey(d.keys, seen, normalize(w));
    }
    addKey(d.keys, seen, normalize(country));
    addKey(d.keys, seen, d.year);

    // `words` keeps the order, title words first, then original and Persian ones, while `wordSet`
    // answers membership. They hold the same words, each once.
    for (const QStringList *list : {&titleWords, &originalWords, &persianWords}) {
        for (const QString &w : *list) {
            if (!d.wordSet.contains(w)) {
                d.wordSet.insert(w);
                d.words.append(w);
            }
        }
    }

    // Everything searchable in one text, titles included. ceiling() uses its masks both for the
    // description rule and to count query words that are held somewhere without being strong in a
    // title.
    d.blob = normalize(QStringList{t, o, p, castText, m.director, genreText, country, d.year, m.description, tagText}.join(QLatin1Char(' ')));
    d.castNorm = normalize(castText);
    d.directorNorm = normalize(m.director);
    d.genreNorm = genreFolded;
    d.countryNorm = normalize(country);
    using SearchKeys::charMask;
    DocFilter &f = d.filter;
    // One union over all nine title forms and the words. A query whose characters are spread over
    // different forms passes too; that costs a needless scoring but never loses a match.
    f.titleMask = charMask(d.titleNorm) | charMask(d.titleCompact) | charMask(d.titleSkeleton) | charMask(d.originalNorm)
        | charMask(d.originalCompact) | charMask(d.originalSkeleton) | charMask(d.persianNorm) | charMask(d.persianCompact)
        | charMask(d.persianSkeleton);
    for (const QString &w : std::as_const(d.words))
        f.titleMask |= charMask(w);
    d.yearNorm = normalize(d.year);
    // The year is compared whole, so it stays out of the field masks.
    f.fieldMask = charMask(d.castNorm) | charMask(d.directorNorm) | charMask(d.genreNorm) | charMask(d.countryNorm);
    f.blobMask = charMask(d.blob);
    // The two Latin skeletons also get masks, pairs and lengths of their own, because the
    // edit-distance test in mayBeNearLatinSkeleton() must measure against one text and not the
    // union.
    f.originalSkeletonMask = charMask(d.originalSkeleton);
    f.titleSkeletonMask = charMask(d.titleSkeleton);
    f.originalSkeletonPairs.add(d.originalSkeleton);
    f.titleSkeletonPairs.add(d.titleSkeleton);
    f.originalSkeletonLength = int(d.originalSkeleton.size());
    f.titleSkeletonLength = int(d.titleSkeleton.size());
    f.originalCompactLength = int(d.originalCompact.size());
    f.titleCompactLength = int(d.titleCompact.size());
    f.persianCompactLength = int(d.persianCompact.size());
    SearchKeys::keyOf(d.originalCompact, f.originalStart);
    SearchKeys::keyOf(d.titleCompact, f.titleStart);
    SearchKeys::keyOf(d.persianCompact, f.persianStart);
    SearchKeys::keyOf(d.originalNorm, f.originalNormStart);
    SearchKeys::keyOf(d.titleNorm, f.titleNormStart);
    SearchKeys::keyOf(d.persianNorm, f.persianNormStart);
    for (const QString &w : std::as_const(d.words)) {
        if (w.size() >= 2) {
            f.wordStarts.add(w.left(2));
            f.wordEnds.add(w.right(2));
        }
        // One bit per word length, with 63 standing for 63 and longer: words of 3 and 6 units set
        // bits 3 and 6, giving 0x48. RankedQuery::of caps its lengths the same way, so the two can
        // be combined with a plain AND.
        f.wordLengths |= quint64(1) << std::min<qsizetype>(w.size(), 63);
    }
    for (const QString *text : {&d.titleNorm, &d.titleCompact, &d.titleSkeleton, &d.originalNorm, &d.originalCompact,
                                &d.originalSkeleton, &d.persianNorm, &d.persianCompact, &d.persianSkeleton})
        f.titlePairs.add(*text);
    for (const QString &w : std::as_const(d.words))
        f.titlePairs.add(w);
    for (const QString *text : {&d.castNorm, &d.directorNorm, &d.genreNorm, &d.countryNorm})
        f.fieldPairs.add(*text);
    f.blobPairs.add(d.blob);
    f.hasYear = !d.year.isEmpty();
    // The year is compared by hash, so the query's texts must be hashed by the same call, as
    // RankedQuery::of does. A chance collision only admits a title to scoring.
    f.yearHash = qHash(d.year);
    f.yearNormHash = qHash(d.yearNorm);
    d.isSeries = m.isSeries;
    d.rating = m.rating;
    d.views = m.viewsCount;
    return d;
}

SearchKeys::TrigramMask MovieDoc::blobTrigramsOf(const MovieDoc &d)
{
    return SearchKeys::TrigramMask::of(d.blob);
}

SearchKeys::TrigramMask MovieDoc::titleTrigramsOf(const MovieDoc &d)
{
    // The texts of DocFilter::titlePairs.
    SearchKeys::TrigramMask m;
    // Keep this list in step with the one that fills titlePairs in build(): a form missing here
    // would have no trigrams, and a trigram test would deny a match in it.
    for (const QString *text : {&d.titleNorm, &d.titleCompact, &d.titleSkeleton, &d.originalNorm, &d.originalCompact,
                                &d.originalSkeleton, &d.persianNorm, &d.persianCompact, &d.persianSkeleton})
        m.add(*text);
    for (const QString &w : d.words)
        m.add(w);
    return m;
}

// Returns the kept document of an id unless that one came from a thin record and the given record
// is fuller. Then a new document takes its place and `*replaced` tells the caller to update what
// was derived from the old one. In all other cases a cached document wins, even if the record, the
// year or `built` differ from it.
MovieDocPtr MovieDocCache::of(const Movie &movie, int currentYear, bool *replaced, const MovieDocPtr &built)
{
    if (replaced)
        *replaced = false;
    // Id 0 is neither looked up nor stored, since titles without an id would otherwise share one
    // document.
    if (movie.id != 0) {
        const auto it = m_docs.constFind(movie.id);
        if (it != m_docs.constEnd()) {
            if (!(it.value()->fromThinRecord && !MovieDoc::isThinRecord(movie)))
                return it.value();
            if (replaced)
                *replaced = true;
        }
    }
    // A document built beforehand is used only if its id is that of the title; otherwise one is
    // built here, on the calling thread.
    MovieDocPtr doc = built && built->id == movie.id ? built : std::make_shared<const MovieDoc>(MovieDoc::build(movie, currentYear));
    if (movie.id != 0)
        m_docs.insert(movie.id, doc);
    return doc;
}

// Prepares all that scoring needs from a query once, so that each title costs only comparisons.
// The lists named after words run parallel to `words`, and those named after synonyms run parallel
// to `synonyms`; index i means the same entry in each, so nothing may be added to or removed from
// either list after its masks are made.
RankedQuery RankedQuery::of(const QString &query)
{
    using namespace SmartSearch;
    RankedQuery q;
    q.norm = normalize(query);
    q.compacted = compact(query);
    // For other queries `translit` stays empty and both skeletons stay unset, which switches off
    // the rules that test them.
    if (isPersianText(query)) {
        q.translit = compact(FaEnTransliterator::transliterate(query));
        q.latinSkeleton = FaEnTransliterator::skeleton(q.translit);
        q.persianSkeleton = FaEnTransliterator::faSkeleton(q.compacted);
    }
    // A query made up of stop words and single characters ends with no words at all. That empty
    // list matters: the description rule in mayMatch() and ceiling() applies only then.
    for (const QString &w : SmartSearch::words(q.norm)) {
        if (w.size() >= 2 && !isStopWord(w))
            q.words.append(w);
    }

    const auto &groups = SearchSynonyms::compactGroups();
    QList<bool> triggered(groups.size(), false);
    if (q.compacted.size() >= 2) {
        for (qsizetype g = 0; g < groups.size(); ++g) {
            for (const QString &term : groups.at(g)) {
                if (term.isEmpty())
                    continue;
                // The limit of 4 is on the term, not on the query. A compacted "ba" already
                // triggers the row with "batman", since that term has 6 units and starts with it,
                // and "batmanbegins" triggers it from the other side. Terms under 4 units need an
                // equal query, as they would otherwise open far too many longer ones.
                if (term == q.compacted
                    || (term.size() >= 4 && (term.startsWith(q.compacted) || q.compacted.startsWith(term)))) {
                    triggered[g] = true;
                    break;
                }
            }
        }
    }
    // A word inside a longer query must equal a term exactly, so "batman" triggers its row
    // wherever it stands in the query.
    for (const QString &w : std::as_const(q.words)) {
        if (w.size() < 3)
            continue;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            if (!triggered.at(g) && groups.at(g).contains(w))
                triggered[g] = true;
        }
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (!triggered.at(g))
            continue;
        for (const QString &term : groups.at(g)) {
            // The query's own spelling is left out because the rules for the compact form already
            // cover it, and a term found in two triggered rows is taken once.
            if (!term.isEmpty() && term != q.compacted && !q.synonyms.contains(term))
                q.synonyms.append(term);
        }
    }

    using SearchKeys::charMask;
    q.normMask = charMask(q.norm);
    q.compactMask = charMask(q.compacted);
    q.translitMask = charMask(q.translit);
    q.latinSkeletonMask = q.latinSkeleton ? charMask(*q.latinSkeleton) : 0;
    q.persianSkeletonMask = q.persianSkeleton ? charMask(*q.persianSkeleton) : 0;
    for (const QString &w : std::as_const(q.words))
        q.wordMasks.append(charMask(w));
    for (const QString &syn : std::as_const(q.synonyms))
        q.synonymMasks.append(charMask(syn));
    using SearchKeys::PairMask;
    q.normPairs = PairMask::of(q.norm);
    q.compactTrigrams = SearchKeys::TrigramMask::of(q.compacted);
    q.normTrigrams = SearchKeys::TrigramMask::of(q.norm);
    q.compactPairs = PairMask::of(q.compacted);
    q.translitPairs = PairMask::of(q.translit);
    if (q.persianSkeleton)
        q.persianSkeletonPairs = PairMask::of(*q.persianSkeleton);
    if (q.latinSkeleton)
        q.latinSkeletonPairs = PairMask::of(*q.latinSkeleton);
    for (const QString &w : std::as_const(q.words)) {
        q.wordPairs.append(PairMask::of(w));
        q.wordTrigrams.append(SearchKeys::TrigramMask::of(w));
        q.wordStartPairs.append(PairMask::of(w.left(2)));
        q.wordEndPairs.append(PairMask::of(w.right(2)));
        quint64 lengths = 0;
        // Lengths within one edit of the word: 5 units set bits 4, 5 and 6, or 0x70. mayBeStrong()
        // compares this with the lengths of the title's words.
        for (qsizetype k = std::max<qsizetype>(0, w.size() - 1); k <= w.size() + 1; ++k)
            lengths |= quint64(1) << std::min<qsizetype>(k, 63);
        q.wordNearLengths.append(lengths);
    }
    for (const QString &syn : std::as_const(q.synonyms))
        q.synonymPairs.append(PairMask::of(syn));

    SearchKeys::keyOf(q.compacted, q.compactStart);
    SearchKeys::keyOf(q.norm, q.normStart);
    SearchKeys::keyOf(q.translit, q.translitStart);
    if (q.norm.size() >= 2) {
        const qsizetype n = q.norm.size();
        q.normFirstPair = PairMask::of(q.norm.left(2));
        q.normLastPair = PairMask::of(q.norm.right(2));
        q.normOpensWithWord = isWordChar(q.norm.at(0).unicode()) && isWordChar(q.norm.at(1).unicode());
        q.normClosesWithWord = isWordChar(q.norm.at(n - 2).unicode()) && isWordChar(q.norm.at(n - 1).unicode());
    }
    // The test for empty is needed because all_of() is true for an empty range.
    q.normAllWord = !q.norm.isEmpty() && std::all_of(q.norm.begin(), q.norm.end(), [](QChar ch) { return isWordChar(ch.unicode()); });
    q.compactedHash = qHash(q.compacted);
    q.normHash = qHash(q.norm);

    // The whole query comes first, then its transliteration and skeletons, the words and the
    // synonyms. Documents are filed under keys of the same forms, which is how a query in one
    // script reaches a title in the other.
    QSet<quint32> seen;
    addKey(q.keys, seen, q.compacted);
    addKey(q.keys, seen, q.translit);
    if (q.latinSkeleton)
        addKey(q.keys, seen, *q.latinSkeleton);
    if (q.persianSkeleton)
        addKey(q.keys, seen, *q.persianSkeleton);
    for (const QString &w : std::as_const(q.words))
        addKey(q.keys, seen, w);
    for (const QString &s : std::as_const(q.synonyms))
        addKey(q.keys, seen, s);
    return q;
}

// Whether the query's Latin skeleton (5 units and more) may lie within ceil(0.3 x length)
// edits, 1 to 3, of the document's original or title skeleton.
bool RankedQuery::mayBeNearLatinSkeleton(const DocFilter &d) const
{
    if (!latinSkeleton || latinSkeleton->size() < 5)
        return false;
    const int ql = int(latinSkeleton->size());
    const auto near = [&](int length, quint64 mask, const SearchKeys::PairMask &pairs) {
        if (length == 0)
            return false;
        // The integer form of ceil(0.3 x length), held between 1 and 3: length 3 gives 18 / 10 =
        // 1, length 5 gives 24 / 10 = 2, length 7 gives 30 / 10 = 3, and 12 would give 4 but is
        // held at 3. The length is the document's, so the two skeletons of one title may have
        // different limits.
        const int limit = std::clamp((3 * length + 9) / 10, 1, 3);
        return std::abs(length - ql) <= limit && SearchKeys::bitCount(latinSkeletonMask & ~mask) <= limit
            && pairs.missing(latinSkeletonPairs) <= 2 * limit;
    };
    return near(d.originalSkeletonLength, d.originalSkeletonMask, d.originalSkeletonPairs)
        || near(d.titleSkeletonLength, d.titleSkeletonMask, d.titleSkeletonPairs);
}

// False means that no scoring rule can apply, so the title can be skipped unread; true promises
// nothing. A new or loosened scoring rule needs a matching test here, or its titles drop out
// without a trace.
bool RankedQuery::mayMatch(const DocFilter &d) const
{
    // Every test is a necessary condition of one rule of the scoring: a text that contains, starts
    // with or equals another holds all its characters and pairs; an edit removes at most one kind
    // of character and breaks at most two pairs.
    const auto within = [](quint64 part, quint64 whole) { return (part & ~whole) == 0; };
    const auto missing = [](quint64 part, quint64 whole) { return SearchKeys::bitCount(part & ~whole); };
    const qsizetype L = compacted.size();
    const quint64 t = d.titleMask;
    const SearchKeys::PairMask &tp = d.titlePairs;
    // Equal, prefix and containment rules on the titles.
    if (L >= 2 && within(compactMask, t) && tp.holds(compactPairs))
        return true;
    // Empty texts must be ruled out first: an empty mask lies within any other, so without the
    // check an empty query would match every title.
    if (!norm.isEmpty() && within(normMask, t) && tp.holds(normPairs))
        return true;
    if (L >= 2 && !translit.isEmpty() && within(translitMask, t) && tp.holds(translitPairs))
        return true;
    for (qsizetype i = 0; i < synonymMasks.size(); ++i) {
        if (within(synonymMasks.at(i), t) && tp.holds(synonymPairs.at(i)))
            return true;
    }
    // Near matches.
    if (L >= 6) {
        // One edit is allowed for 6 to 9 units and two from 10 on, each with up to two broken
        // pairs. ceiling() repeats these limits and adds a length test.
        const int m = L < 10 ? 1 : 2;
        if (missing(compactMask, t) <= m && tp.missing(compactPairs) <= 2 * m)
            return true;
    }
    if (mayBeNearLatinSkeleton(d))
        return true;
    if (persianSkeleton && persianSkeleton->size() >= 5 && within(persianSkeletonMask, t) && tp.holds(persianSkeletonPairs))
        return true;
    // Word matches need one strong word.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (within(wordMasks.at(i), t) && tp.holds(wordPairs.at(i)))
            return true;
        if (words.at(i).size() >= 5 && missing(wordMasks.at(i), t) <= 1 && tp.missing(wordPairs.at(i)) <= 2)
            return true;
    }
    // Cast, director, genre, year, country.
    if (L >= 2) {
        // Equal texts have equal hashes.
        if (d.hasYear && (d.yearHash == compactedHash || d.yearHash == normHash || d.yearNormHash == compactedHash))
            return true;
        if (within(compactMask, d.fieldMask) && d.fieldPairs.holds(compactPairs))
            return true;
        if (!norm.isEmpty() && within(normMask, d.fieldMask) && d.fieldPairs.holds(normPairs))
            return true;
    }
    // The description and the other texts.
    return L >= 3 && words.isEmpty() && within(compactMask, d.blobMask) && d.blobPairs.holds(compactPairs);
}

// Whether word i can be strong in a title: held whole where mayStartOrEnd() allows it, or, from 5
// units on, one edit away from a title word of nearly the same length. This is stricter than the
// word test in mayMatch(), so a title that got through there may have no strong word here.
bool RankedQuery::mayBeStrong(qsizetype i, const DocFilter &d) const
{
    const auto within = [](quint64 part, quint64 whole) { return (part & ~whole) == 0; };
    const quint64 wm = wordMasks.at(i);
    const SearchKeys::PairMask &wp = wordPairs.at(i);
    if (within(wm, d.titleMask) && d.titlePairs.holds(wp) && mayStartOrEnd(i, d))
        return true;
    return words.at(i).size() >= 5 && SearchKeys::bitCount(wm & ~d.titleMask) <= 1 && d.titlePairs.missing(wp) <= 2
        && (d.wordLengths & wordNearLengths.at(i)) != 0;
}

// Gives a score the title cannot exceed, or 0 when no rule is within reach. Callers use it to skip
// rules and titles, so a bound that is too high only costs time, while one that is too low loses
// results. The hints replace or narrow the mask tests where the index already has the answer.
int RankedQuery::ceiling(const DocFilter &d, const CeilingHints &hints) const
{
    // Each rule of MovieSearchEngine::scoreDoc, highest first, behind a test that holds
    // whenever the rule can: a text that equals, starts with or contains another holds all its
    // characters and pairs, and equal texts have equal lengths; an edit removes at most one
    // kind of character, breaks at most two pairs and changes the length by one.
    const auto within = [](quint64 part, quint64 whole) { return (part & ~whole) == 0; };
    const auto missing = [](quint64 part, quint64 whole) { return SearchKeys::bitCount(part & ~whole); };
    const qsizetype L = compacted.size();
    const quint64 t = d.titleMask;
    const SearchKeys::PairMask &tp = d.titlePairs;
    const int oL = d.originalCompactLength;
    const int tL = d.titleCompactLength;
    const int pL = d.persianCompactLength;
    const bool compactIn = L >= 2 && hints.compactInTitles && within(compactMask, t) && tp.holds(compactPairs);
    const bool normIn = !norm.isEmpty() && hints.normInTitles && within(normMask, t) && tp.holds(normPairs);
    const bool translitIn = L >= 2 && !translit.isEmpty() && within(translitMask, t) && tp.holds(translitPairs);
    // Compact forms have at least 2 units here (L >= 2), so their first two must agree; the
    // other query forms are only held to that when they have 2 units.
    const bool oStarts = compactIn && d.originalStart == compactStart;
    const bool tStarts = compactIn && d.titleStart == compactStart;
    const bool pStarts = compactIn && d.persianStart == compactStart;
    // A title the index placed below the title rules can only reach the rules from the words on.
    const auto titleRules = [&]() -> int {
        // The rules run from the highest value down, so the first one that may hold is the bound
        // and the rest need no test. Equal lengths with equal first units and contained masks are
        // as near to equality as the filter can tell.
        if (oStarts && oL == L)
            return 1350;
        if (tStarts && tL == L)
            return 1330;
        if (pStarts && pL == L)
            return 1310;
        for (qsizetype i = 0; i < synonymMasks.size(); ++i) {
            const qsizetype sL = synonyms.at(i).size();
            if ((oL == sL || tL == sL || pL == sL) && within(synonymMasks.at(i), t) && tp.holds(synonymPairs.at(i)))
                return 1270;
        }
        // Two rules share 1250: an original title longer than the compact query that starts with
        // it, and one at least as long as the transliteration that may start with that.
        if ((oStarts && oL > L)
            || (translitIn && oL >= translit.size() && (translit.size() < 2 || d.originalStart == translitStart)))
            return 1250;
        if ((tStarts && tL > L) || (pStarts && pL > L))
            return 1230;
        if (normIn && L >= 2
            && (norm.size() < 2 || d.originalNormStart == normStart || d.titleNormStart == normStart || d.persianNormStart == normStart))
            return 1190;
        if (L >= 6) {
            const int m = L < 10 ? 1 : 2;
            // For a query of 7 units m is 1, so some title form must have 6 to 8 units, with at
            // most one kind of character and two pairs missing.
            const auto close = [L, m](int length) { return std::abs(length - L) <= m; };
            if ((close(oL) || close(tL) || close(pL)) && missing(compactMask, t) <= m && tp.missing(compactPairs) <= 2 * m)
                return 1150;
        }
        if (mayBeNearLatinSkeleton(d))
            return 1080;
        if (persianSkeleton && persianSkeleton->size() >= 5 && within(persianSkeletonMask, t) && tp.holds(persianSkeletonPairs))
            return 1050;
        // A hint of 0 rules the boundary match out; any other value leaves the decision to
        // mayBeAtBoundary().
        if (normIn && hints.atBoundary != 0 && mayBeAtBoundary(d))
            return 950;
        return 0;
    };
    if (!hints.belowTitleRules) {
        // The lowest title rule gives 950, above the 800 that the words can reach, so a hit here
        // ends the search for a bound.
        if (const int top = titleRules())
            return top;
    }
    int best = 0;
    const qsizetype n = words.size();
    if (n > 0) {
        qsizetype strong = 0;
        qsizetype held = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // The hint bits cover the first 32 words; later words, or all of them when the hint is
            // not known, go through the filter test. A strong word counts as held too, so `held`
            // is never less than `strong`.
            if (hints.knowsStrong && i < 32 ? ((hints.strong >> i) & 1) != 0 : mayBeStrong(i, d)) {
                ++strong;
                ++held;
            } else if (within(wordMasks.at(i), d.blobMask) && d.blobPairs.holds(wordPairs.at(i))
                       && (!hints.knowsHeld || i >= 32 || ((hints.held >> i) & 1) != 0)) {
                ++held;
            }
        }
        if (strong == n)
            return 800;
        // With three words of which one is strong, three held give 600, two held give 550 since (3
        // + 1) / 2 is 2, and one held gives 300. Held words without a strong one leave the bound
        // at 0.
        if (strong > 0)
            best = held == n ? 600 : (held >= (n + 1) / 2 ? 550 : 300);
    }
    if (L >= 2 && hints.fields >= 0) {
        // A value of 0 or more is the index's answer for the text fields and replaces their mask
        // tests. The year is checked apart from it and can raise the result to 430. A negative
        // value means not known and takes the branch below.
        int field = hints.fields;
        if (d.hasYear && (d.yearHash == compactedHash || d.yearHash == normHash || d.yearNormHash == compactedHash))
            field = std::max(field, 430);
        if (field > 0)
            return std::max(best, field);
    } else if (L >= 2) {
        if ((within(compactMask, d.fieldMask) && d.fieldPairs.holds(compactPairs))
            || (!norm.isEmpty() && within(normMask, d.fieldMask) && d.fieldPairs.holds(normPairs)))
            return std::max(best, 500);
        if (d.hasYear && (d.yearHash == compactedHash || d.yearHash == normHash || d.yearNormHash == compactedHash))
            return std::max(best, 430);
    }
    // The last two rules count only when neither words nor fields gave anything: the compact query
    // inside a title form, then inside the blob for a query without words.
    if (best == 0 && compactIn)
        return 120;
    if (best == 0 && L >= 3 && words.isEmpty() && within(compactMask, d.blobMask) && d.blobPairs.holds(compactPairs))
        return 100;
    return best;
}
