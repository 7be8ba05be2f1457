#pragma once

#include "data/models/movie.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

// The kind filter of searches and list screens.
enum class SearchContentType { All, Movies, Series, Anime };

// Persian to Latin: the transliteration and the consonant skeletons that let a Persian query
// find a title known by its Latin name.
namespace FaEnTransliterator {
QString transliterate(const QString &text);
// Lower-cased letters and digits without the vowels a e i o u, runs collapsed.
QString skeleton(const QString &text);
// Without the letters that carry long vowels (alef, waw, yeh forms), runs collapsed.
QString faSkeleton(const QString &text);
} // namespace FaEnTransliterator

namespace SearchKeys {
// The index key of a text of at least 2 code units: its first two units as one number.
inline bool keyOf(const QString &text, quint32 &key)
{
    if (text.size() < 2)
        return false;
    key = (quint32(text.at(0).unicode()) << 16) | quint32(text.at(1).unicode());
    return true;
}
// One bit per kind of character (Latin letters and digits each their own, other characters
// folded into the remaining bits). A text can only contain, start with or equal another when its
// mask holds the other's; every missing bit stands for at least one edit.
quint64 charMask(const QString &text);

// The pairs of neighbouring characters of texts, hashed into 256 bits. A text can only contain
// another when it holds all the other's pairs; one edit breaks at most two pairs.
// Set bits of a 64-bit word, inline: the build targets CPUs without a population-count
// instruction, and the library call costs more than the rest of a rejection test.
inline int bitCount(quint64 v)
{
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((v * 0x0101010101010101ULL) >> 56);
}

struct PairMask
{
    quint64 bits[4] = {0, 0, 0, 0};
    void add(const QString &text);
    [[nodiscard]] bool holds(const PairMask &part) const
    {
        return ((part.bits[0] & ~bits[0]) | (part.bits[1] & ~bits[1]) | (part.bits[2] & ~bits[2]) | (part.bits[3] & ~bits[3])) == 0;
    }
    [[nodiscard]] int missing(const PairMask &part) const
    {
        return bitCount(part.bits[0] & ~bits[0]) + bitCount(part.bits[1] & ~bits[1]) + bitCount(part.bits[2] & ~bits[2])
            + bitCount(part.bits[3] & ~bits[3]);
    }
    static PairMask of(const QString &text)
    {
        PairMask m;
        m.add(text);
        return m;
    }
};
// The runs of three neighbouring units of texts hashed into 1,024 bits. A description, or all
// title forms together, hold most common pairs of letters, so pairs let almost any word
// through; a text holds another only where it holds all its trigrams (a text shorter than three
// units has none and is let through).
struct TrigramMask
{
    std::array<quint64, 16> bits{};
    void add(const QString &text);
    [[nodiscard]] bool holds(const TrigramMask &part) const
    {
        quint64 outside = 0;
        for (size_t i = 0; i < bits.size(); ++i)
            outside |= part.bits[i] & ~bits[i];
        return outside == 0;
    }
    static TrigramMask of(const QString &text)
    {
        TrigramMask m;
        m.add(text);
        return m;
    }
};
} // namespace SearchKeys

// What a query's cheap rejection test reads of a document, kept apart from the texts so an
// engine can hold it for all titles in one contiguous block.
struct DocFilter
{
    // Character masks: the title forms and words; cast, director, genre and country; the blob.
    quint64 titleMask = 0;
    quint64 fieldMask = 0;
    quint64 blobMask = 0;
    quint64 originalSkeletonMask = 0;
    quint64 titleSkeletonMask = 0;
    SearchKeys::PairMask titlePairs;
    SearchKeys::PairMask fieldPairs;
    SearchKeys::PairMask blobPairs;
    SearchKeys::PairMask originalSkeletonPairs;
    SearchKeys::PairMask titleSkeletonPairs;
    int originalSkeletonLength = 0;
    int titleSkeletonLength = 0;
    // Lengths of the compact title forms: equal texts, or one a few edits from another, have
    // equal or near lengths.
    int originalCompactLength = 0;
    int titleCompactLength = 0;
    int persianCompactLength = 0;
    // The first two units of the title forms (SearchKeys::keyOf; 0 for a form shorter than
    // that): a text starts with or equals another only where their first two units agree.
    quint32 originalStart = 0;
    quint32 titleStart = 0;
    quint32 persianStart = 0;
    quint32 originalNormStart = 0;
    quint32 titleNormStart = 0;
    quint32 persianNormStart = 0;
    // The first and the last pair of each title word, and one bit per word length (63 and
    // longer share the last): a word that starts or ends with another shares its first or last
    // pair, one an edit away from it has a length one off at most.
    SearchKeys::PairMask wordStarts;
    SearchKeys::PairMask wordEnds;
    quint64 wordLengths = 0;
    // qHash of the year and of its folded form (0 without a year).
    size_t yearHash = 0;
    size_t yearNormHash = 0;
    bool hasYear = false;
};

// The search form of one title: every folded form of its texts, its words, flags, ranking
// inputs and the prefix keys it is indexed under. Built once per title id and never changed.
struct MovieDoc
{
    qint64 id = 0;
    Movie movie;
    QString titleNorm;
    QString titleCompact;
    QString titleSkeleton;
    QString originalNorm;
    QString originalCompact;
    QString originalSkeleton;
    QString persianNorm;
    QString persianCompact;
    QString persianSkeleton;
    QStringList words;
    QSet<QString> wordSet;
    QString castNorm;
    QString directorNorm;
    QString genreNorm;
    QString countryNorm;
    QString year;
    QString yearNorm; // normalize(year)
    QString blob;
    bool isSeries = false;
    bool isAnime = false;
    double rating = 0.0;
    qint64 views = 0;
    double recencyBoost = 0.0;
    QList<quint32> keys;
    // What the cheap rejection of a query reads (see DocFilter).
    DocFilter filter;
    // True when the record came without the texts a cache copy may lack (no Persian title, no
    // original title, no year): a fuller record of the same id replaces this document.
    bool fromThinRecord = false;

    // `currentYear` is the local calendar year of the app's clock (the recency boost).
    static MovieDoc build(const Movie &movie, int currentYear);
    // The recency boost of a year text against the current year: 6, 3, 1.5 or 0.
    static double recencyBoostOf(const QString &year, int currentYear);
    // The trigrams of the blob, and of the title forms and words: finer than the pairs of the
    // filter, and kept by an engine apart from it (the filter is read for every title).
    static SearchKeys::TrigramMask blobTrigramsOf(const MovieDoc &doc);
    static SearchKeys::TrigramMask titleTrigramsOf(const MovieDoc &doc);
    // True for a record that lacks every one of the texts a thin copy leaves out.
    static bool isThinRecord(const Movie &movie);

    [[nodiscard]] bool passes(SearchContentType type) const;
};

using MovieDocPtr = std::shared_ptr<const MovieDoc>;

// The documents built so far, by title id; a title of id 0 is never kept. An entry stays as
// it was first built, except that a document of a thin record gives way to a fuller record
// of the same id (home rows read back from their cache are thin).
class MovieDocCache
{
public:
    // The cached document, or a new one (stored unless the id is 0). `replaced` tells when a
    // thin document gave way to this record's. `built`, when given, is the record's document
    // built beforehand (on another thread): it is taken instead of building one here.
    MovieDocPtr of(const Movie &movie, int currentYear, bool *replaced = nullptr, const MovieDocPtr &built = {});
    [[nodiscard]] MovieDocPtr find(qint64 id) const { return m_docs.value(id); }
    [[nodiscard]] qsizetype size() const { return m_docs.size(); }
    void reserve(qsizetype n) { m_docs.reserve(n); }

private:
    QHash<qint64, MovieDocPtr> m_docs;
};

// What an index knows exactly of one document for one query (see SearchGramIndex::Hints);
// RankedQuery::ceiling trusts it over the document's masks.
struct CeilingHints
{
    bool knowsStrong = false;
    quint32 strong = 0;  // a bit for each of the first 32 words that may be strong
    int atBoundary = -1; // 0: the folded query cannot sit at a title word's boundary; -1: unknown
    int fields = -1;     // the highest field rule a field may give; -1: unknown
    // Whether the title forms and words may hold the compact and the folded query (their
    // trigrams); true when not known.
    bool compactInTitles = true;
    bool normInTitles = true;
    bool knowsHeld = false;
    quint32 held = 0;    // a bit for each of the first 32 words the blob may hold
    bool belowTitleRules = false; // no rule from SearchGramIndex::kTitleRulesFrom up can hold
};

// One prepared query: its folded forms, transliteration and skeletons when it is Persian, its
// words, the synonyms it triggers and the prefix keys to look up.
struct RankedQuery
{
    QString norm;
    QString compacted;
    std::optional<QString> latinSkeleton;
    std::optional<QString> persianSkeleton;
    QString translit;
    QStringList words;
    QStringList synonyms; // distinct, in the order they were triggered
    QList<quint32> keys;
    // Character masks of the forms above (see SearchKeys::charMask).
    quint64 normMask = 0;
    quint64 compactMask = 0;
    quint64 translitMask = 0;
    quint64 latinSkeletonMask = 0;
    quint64 persianSkeletonMask = 0;
    QList<quint64> wordMasks;
    QList<quint64> synonymMasks;
    SearchKeys::PairMask normPairs;
    SearchKeys::PairMask compactPairs;
    SearchKeys::PairMask translitPairs;
    SearchKeys::PairMask persianSkeletonPairs;
    SearchKeys::PairMask latinSkeletonPairs;
    QList<SearchKeys::PairMask> wordPairs;
    QList<SearchKeys::TrigramMask> wordTrigrams;
    SearchKeys::TrigramMask compactTrigrams;
    SearchKeys::TrigramMask normTrigrams;
    // Of each word: its first and its last pair, and the bits of the lengths one edit away.
    QList<SearchKeys::PairMask> wordStartPairs;
    QList<SearchKeys::PairMask> wordEndPairs;
    QList<quint64> wordNearLengths;
    // SearchKeys::keyOf of the compact, folded and transliterated forms (0 when shorter).
    quint32 compactStart = 0;
    quint32 normStart = 0;
    quint32 translitStart = 0;
    // The first and the last pair of the folded form, and whether each is two word characters.
    SearchKeys::PairMask normFirstPair;
    SearchKeys::PairMask normLastPair;
    bool normOpensWithWord = false;
    bool normClosesWithWord = false;
    // Every unit of the folded form is a word character (SmartSearch::isWordChar).
    bool normAllWord = false;
    QList<SearchKeys::PairMask> synonymPairs;

    size_t compactedHash = 0;
    size_t normHash = 0;

    // False when no rule of the scoring can give the document a score above 0 (a necessary
    // test only).
    [[nodiscard]] bool mayMatch(const DocFilter &doc) const;
    [[nodiscard]] bool mayBeNearLatinSkeleton(const DocFilter &doc) const;
    // The highest score any rule of the scoring may give the document, from necessary tests
    // like those of mayMatch (0 when no rule can give it more). A search that has enough titles
    // above what the rest may reach need not score the rest.
    [[nodiscard]] int ceiling(const DocFilter &doc, const CeilingHints &hints = {}) const;
    // True when the word at `index` may be a strong word of the document: a title word that is,
    // starts or ends with it, or (5 units and more) one edit away.
    [[nodiscard]] bool mayBeStrong(qsizetype index, const DocFilter &doc) const;
    // True when the folded query may sit in a folded title form with a word boundary on one
    // side (SmartSearch::boundaryCheck), given that the form holds it: an open side next to
    // two word characters is where a title word starts or ends.
    [[nodiscard]] bool mayBeAtBoundary(const DocFilter &doc) const
    {
        return !normOpensWithWord || !normClosesWithWord || doc.wordStarts.holds(normFirstPair) || doc.wordEnds.holds(normLastPair);
    }
    // True when the word at `index` may start or end a title word (a necessary test).
    [[nodiscard]] bool mayStartOrEnd(qsizetype index, const DocFilter &doc) const
    {
        return words.at(index).size() < 2 || doc.wordStarts.holds(wordStartPairs.at(index)) || doc.wordEnds.holds(wordEndPairs.at(index));
    }

    // `query` is trimmed and not empty.
    static RankedQuery of(const QString &query);
};

namespace SearchSynonyms {
// The synonym groups as written (56 rows).
const QList<QStringList> &groups();
// The groups in compact form (empty terms kept, as in groups()).
const QList<QStringList> &compactGroups();
} // namespace SearchSynonyms

// True when a text holds a code point of the Arabic block (U+0600 to U+06FF).
bool isPersianText(const QString &text);
