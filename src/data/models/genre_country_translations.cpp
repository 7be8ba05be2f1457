/*
 * Turns English country and genre names into Persian ones and tells whether a name is a known
 * country. Two static arrays of groups are flattened, on first use, into hash tables from
 * lower-case key to Persian name, which then stay unchanged. Translation trims the name, returns
 * text already in Persian script, and looks up the rest whole or, for a list, part by part; a name
 * without an entry keeps its own spelling. The country check is looser: it also compares
 * normalised spellings, which translation does not use.
 */
#include "genre_country_translations.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace
{

// One Persian name with the keys that lead to it. An initializer_list does not own its elements,
// so a group is only a view of data that lives as long as the static arrays below.
struct Group {
    const char *persian;
    // Keys must be written in lower case without outer blanks: lookup() trims and lower-cases the
    // name it is given, not the key.
    std::initializer_list<const char *> englishKeys;
    // The Persian names that are keys of their own (usually the value itself).
    std::initializer_list<const char *> persianKeys;
};

// Countries: 146 English keys and 52 Persian keys over 77 Persian names.
const Group kCountries[] = {
    {"آمریکا", {"us", "usa", "united states", "united states of america", "america", "american"}, {"آمریکا"}},
    {"انگلستان", {"uk", "united kingdom", "britain", "great britain", "england", "british"}, {"انگلستان"}},
    {"فرانسه", {"france", "french"}, {"فرانسه"}},
    {"آلمان", {"germany", "german", "deutschland"}, {"آلمان"}},
    {"ایتالیا", {"italy", "italian"}, {"ایتالیا"}},
    {"اسپانیا", {"spain", "spanish"}, {"اسپانیا"}},
    {"ژاپن", {"japan", "japanese"}, {"ژاپن"}},
    {"کره جنوبی", {"south korea", "korea", "korean", "korea, south", "republic of korea"}, {"کره جنوبی"}},
    {"کره شمالی", {"north korea", "korea, north"}, {}},
    {"چین", {"china", "chinese"}, {"چین"}},
    {"هنگ\u200cکنگ", {"hong kong", "hong-kong"}, {"هنگ\u200cکنگ"}},
    {"تایوان", {"taiwan", "taiwanese"}, {"تایوان"}},
    {"هند", {"india", "indian", "bollywood"}, {"هند"}},
    {"ایران", {"iran", "iranian", "persia"}, {"ایران"}},
    {"ترکیه", {"turkey", "turkish"}, {"ترکیه"}},
    {"روسیه", {"russia", "russian", "soviet union", "ussr"}, {"روسیه"}},
    {"کانادا", {"canada", "canadian"}, {"کانادا"}},
    {"استرالیا", {"australia", "australian"}, {"استرالیا"}},
    {"مکزیک", {"mexico", "mexican"}, {"مکزیک"}},
    {"برزیل", {"brazil", "brazilian"}, {"برزیل"}},
    {"آرژانتین", {"argentina", "argentinian"}, {"آرژانتین"}},
    {"هلند", {"netherlands", "dutch", "holland"}, {"هلند"}},
    {"بلژیک", {"belgium", "belgian"}, {"بلژیک"}},
    {"سوئد", {"sweden", "swedish"}, {"سوئد"}},
    {"نروژ", {"norway", "norwegian"}, {"نروژ"}},
    {"دانمارک", {"denmark", "danish"}, {"دانمارک"}},
    {"فنلاند", {"finland", "finnish"}, {"فنلاند"}},
    {"لهستان", {"poland", "polish"}, {"لهستان"}},
    {"ایرلند", {"ireland", "irish"}, {"ایرلند"}},
    {"سوئیس", {"switzerland", "swiss"}, {"سوئیس"}},
    {"اتریش", {"austria", "austrian"}, {"اتریش"}},
    {"پرتغال", {"portugal", "portuguese"}, {"پرتغال"}},
    {"یونان", {"greece", "greek"}, {"یونان"}},
    {"مصر", {"egypt", "egyptian"}, {"مصر"}},
    {"لبنان", {"lebanon", "lebanese"}, {"لبنان"}},
    {"امارات", {"uae", "united arab emirates", "emirates"}, {"امارات"}},
    {"عربستان", {"saudi arabia", "saudi"}, {"عربستان"}},
    {"اسرائیل", {"israel", "israeli"}, {"اسرائیل"}},
    {"پاکستان", {"pakistan", "pakistani"}, {"پاکستان"}},
    {"افغانستان", {"afghanistan", "afghan"}, {"افغانستان"}},
    {"تایلند", {"thailand", "thai"}, {"تایلند"}},
    {"اندونزی", {"indonesia", "indonesian"}, {"اندونزی"}},
    {"مالزی", {"malaysia", "malaysian"}, {"مالزی"}},
    {"فیلیپین", {"philippines", "filipino"}, {"فیلیپین"}},
    {"ویتنام", {"vietnam", "vietnamese"}, {"ویتنام"}},
    {"سنگاپور", {"singapore"}, {"سنگاپور"}},
    {"آفریقای جنوبی", {"south africa"}, {"آفریقای جنوبی"}},
    {"آفریقا", {"africa", "african"}, {}},
    {"نیوزیلند", {"new zealand"}, {"نیوزیلند"}},
    {"چک", {"czech republic", "czechia", "czech"}, {"چک"}},
    {"مجارستان", {"hungary", "hungarian"}, {"مجارستان"}},
    {"رومانی", {"romania", "romanian"}, {"رومانی"}},
    {"اوکراین", {"ukraine", "ukrainian"}, {"اوکراین"}},
    {"کوبا", {"cuba"}, {"کوبا"}},
    {"کلمبیا", {"colombia"}, {}},
    {"پرو", {"peru"}, {}},
    {"شیلی", {"chile"}, {}},
    {"ونزوئلا", {"venezuela"}, {}},
    {"مراکش", {"morocco"}, {}},
    {"تونس", {"tunisia"}, {}},
    {"الجزایر", {"algeria"}, {}},
    {"عراق", {"iraq"}, {}},
    {"سوریه", {"syria"}, {}},
    {"اردن", {"jordan"}, {}},
    {"کویت", {"kuwait"}, {}},
    {"قطر", {"qatar"}, {}},
    {"بحرین", {"bahrain"}, {}},
    {"عمان", {"oman"}, {}},
    {"یمن", {"yemen"}, {}},
    {"ارمنستان", {"armenia"}, {}},
    {"آذربایجان", {"azerbaijan"}, {}},
    {"گرجستان", {"georgia"}, {}},
    {"قزاقستان", {"kazakhstan"}, {}},
    {"ازبکستان", {"uzbekistan"}, {}},
    {"تاجیکستان", {"tajikistan"}, {}},
    {"قرقیزستان", {"kyrgyzstan"}, {}},
    {"ترکمنستان", {"turkmenistan"}, {}},
};

// Genres: 40 English keys and 28 Persian keys over 29 Persian names. Three Persian keys map
// to another spelling: the spaced forms of two names, and "anime" to the wider category.
const Group kGenres[] = {
    {"اکشن", {"action"}, {"اکشن"}},
    {"ماجراجویی", {"adventure"}, {"ماجراجویی"}},
    {"کمدی", {"comedy"}, {"کمدی"}},
    {"جنایی", {"crime"}, {"جنایی"}},
    {"درام", {"drama"}, {"درام"}},
    {"فانتزی", {"fantasy"}, {"فانتزی"}},
    {"ترسناک", {"horror"}, {"ترسناک"}},
    {"معمایی", {"mystery"}, {"معمایی"}},
    {"عاشقانه", {"romance"}, {"عاشقانه"}},
    {"علمی-تخیلی", {"sci-fi", "science fiction", "science-fiction"}, {"علمی-تخیلی", "علمی تخیلی"}},
    {"هیجان\u200cانگیز", {"thriller"}, {"هیجان\u200cانگیز", "هیجان انگیز"}},
    {"وسترن", {"western"}, {"وسترن"}},
    {"جنگی", {"war"}, {"جنگی"}},
    {"تاریخی", {"history", "historical"}, {"تاریخی"}},
    {"بیوگرافی", {"biography", "biographical"}, {"بیوگرافی"}},
    {"مستند", {"documentary"}, {"مستند"}},
    {"موزیکال", {"music", "musical"}, {"موزیکال"}},
    {"خانوادگی", {"family"}, {"خانوادگی"}},
    {"کودک", {"kids", "children"}, {"کودک"}},
    {"انیمیشن", {"animation"}, {"انیمیشن"}},
    {"انیمه و انیمیشن", {"anime"}, {"انیمه"}},
    {"کوتاه", {"short"}, {}},
    {"ورزشی", {"sport", "sports"}, {"ورزشی"}},
    {"اخبار", {"news"}, {"اخبار"}},
    {"رئالیتی", {"reality", "reality-tv"}, {"رئالیتی"}},
    {"تاک شو", {"talk", "talk-show"}, {"تاک شو"}},
    {"مسابقه", {"game-show"}, {"مسابقه"}},
    {"بزرگسالان", {"adult"}, {}},
    {"نوآر", {"film-noir", "film noir", "noir"}, {}},
};

// Taking the array by reference lets N be deduced, so a new group needs no size changed here.
// insert() replaces an existing value: a key listed in two groups ends up with the later group's
// name.
template <std::size_t N> QHash<QString, QString> buildTable(const Group (&groups)[N])
{
    QHash<QString, QString> table;
    for (const Group &g : groups) {
        const QString value = QString::fromUtf8(g.persian);
        for (const char *k : g.englishKeys)
            table.insert(QString::fromUtf8(k), value);
        // In the country table these let isKnownCountry() accept a name already in Persian; a
        // group with an empty list adds only its English keys.
        for (const char *k : g.persianKeys)
            table.insert(QString::fromUtf8(k), value);
    }
    return table;
}

const QHash<QString, QString> &countryTable()
{
    // Built on the first call and shared by later ones; the language guarantees a single
    // initialisation even when several threads arrive together.
    static const QHash<QString, QString> table = buildTable(kCountries);
    return table;
}

const QHash<QString, QString> &genreTable()
{
    static const QHash<QString, QString> table = buildTable(kGenres);
    return table;
}

// Characters stripped from the ends of a name. Inside it they stay, except that translate() splits
// at a comma.
bool isEdgeChar(QChar c)
{
    return c == QLatin1Char('|') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':')
        || c.isSpace();
}

QString edgeTrim(const QString &text)
{
    // The kept text is the half-open range from start to end: " |Drama, " gives "Drama". When
    // nothing but edge characters is present, the two meet and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEdgeChar(text.at(start)))
        ++start;
    while (end > start && isEdgeChar(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString lookup(const QHash<QString, QString> &table, const QString &name)
{
    if (name.isEmpty())
        return name;
    // Only the key is lower-cased, so an unknown name goes back in its original case. Hyphens are
    // not folded here, which is why "sci-fi" and "science-fiction" need entries of their own.
    const auto it = table.constFind(name.trimmed().toLower());
    return it == table.constEnd() ? name : it.value();
}

// Blanks and hyphens are not separators, so "south korea" and "hong-kong" stay whole.
bool isListSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QChar(0x060C) || c == QLatin1Char('/');
}

QString translate(const QHash<QString, QString> &table, const QString &name)
{
    if (name.isEmpty())
        return name;
    const QString cleaned = edgeTrim(name).trimmed();
    // A name of nothing but edge characters, such as " | ", is returned untouched rather than as
    // an empty string.
    if (cleaned.isEmpty())
        return name;
    // Text with any Persian-script character counts as translated already: it is returned trimmed,
    // without a table lookup.
    if (GenreCountryTranslations::containsPersian(cleaned))
        return cleaned;
    if (std::none_of(cleaned.cbegin(), cleaned.cend(), isListSeparator))
        return lookup(table, cleaned);

    // A list is translated part by part, in its own order and without merging repeats: "USA /
    // Narnia" becomes "آمریکا، Narnia".
    QStringList out;
    QString part;
    // Ends the current part. An empty part stays empty through lookup() and is dropped, so
    // "USA,,France" gives two names, not three.
    auto flush = [&] {
        const QString t = lookup(table, part.trimmed());
        if (!t.isEmpty())
            out.append(t);
        part.clear();
    };
    for (QChar c : cleaned) {
        if (isListSeparator(c))
            flush();
        else
            part.append(c);
    }
    // The last part has no separator after it, so it must be flushed here or it would be lost.
    flush();
    return out.join(QStringLiteral("\u060c "));
}

} // namespace

namespace GenreCountryTranslations
{

// One character from these Arabic-script ranges is enough. They hold Arabic letters, digits and
// punctuation such as the comma U+060C as well as the Persian letters, so Arabic text also answers
// true.
bool containsPersian(const QString &text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF)
            || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    }
    return false;
}

QString countryToPersian(const QString &name)
{
    return translate(countryTable(), name);
}

QString genreToPersian(const QString &name)
{
    return translate(genreTable(), name);
}

// Brings spelling variants of a name to one form for comparison, not for display: "Hong-Kong"
// becomes "hong kong".
QString normalizeKey(const QString &name)
{
    if (name.isEmpty())
        return name;
    QString s = edgeTrim(name.trimmed());
    // The Arabic yeh and kaf look much like the Persian letters but have other code points;
    // without these two replacements "ايران" would not equal "ایران".
    s.replace(QChar(0x064A), QChar(0x06CC));
    s.replace(QChar(0x0643), QChar(0x06A9));
    // This comes before the white-space folding, so a non-joiner next to a blank leaves one blank,
    // not two.
    s.replace(QChar(0x200C), QLatin1Char(' '));
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    s.replace(spaces, QStringLiteral(" "));
    s.replace(QLatin1Char('-'), QLatin1Char(' '));
    return s.trimmed().toLower();
}

// Tests the name as a whole, without splitting lists, so "USA, France" is not a known country
// although both parts are.
bool isKnownCountry(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto &table = countryTable();
    if (table.contains(trimmed.toLower()))
        return true;
    // Catches input that differs from a key only in what normalizeKey() evens out, such as Arabic
    // letter forms or outer punctuation.
    const QString key = normalizeKey(name);
    if (table.contains(key))
        return true;
    // Table keys may themselves hold non-joiners or hyphens, which a normalised name no longer
    // has: "هنگ کنگ" with a blank matches only once the key has been normalised too. The set is
    // built the first time a name gets past both table checks.
    static const QSet<QString> normalisedKeys = [] {
        QSet<QString> keys;
        for (auto it = countryTable().cbegin(); it != countryTable().cend(); ++it)
            keys.insert(normalizeKey(it.key()));
        return keys;
    }();
    return normalisedKeys.contains(key);
}

// Counts distinct keys, not countries: one group adds an entry for each of its English and Persian
// spellings.
int countryTableSize()
{
    return int(countryTable().size());
}

int genreTableSize()
{
    return int(genreTable().size());
}

} // namespace GenreCountryTranslations
