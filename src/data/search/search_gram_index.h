#pragma once

#include "search_documents.h"

#include <QHash>
#include <QString>

#include <array>
#include <vector>

// An inverted index of the exact pairs of neighbouring code units of every title's texts, so a
// search reads only the titles that can score at all instead of testing the whole catalogue.
//
// Each rule of the scoring has a necessary condition: a text that equals or starts with another
// shares its first two units; one that contains another holds all its pairs; one edit breaks at
// most two pairs; a skeleton within a few edits has a length that close. The candidates of a
// query are the union of those conditions, so they hold every title that scores above 0 (and
// some that do not: the scoring still decides). They come in tiers by the best rule a title may
// reach, so a search that has enough titles from the upper tiers need not score the rest. A
// query whose upper rules cannot be narrowed that way (a text of one unit, typos too short for
// their pairs to tell) gives no candidates and the caller reads everything; a query of stop
// words, which may match the description alone, leaves the lowest tier open.
//
// Beside the pairs it keeps the distinct title words and each field on its own, which tell some
// rules exactly (see Hints): which query words are strong in a title, where the query may sit at
// a word boundary, and which field rule a title may reach.
// Room in a list of positions for `adding` more before the title at `pos` goes in. Growing by
// doubling copies a list whole at once, and the lists of common pairs and keys, which hold a
// steady share of the titles, double at the same titles late in a large download: stalls of
// several milliseconds one after the other. Once enough titles are in to tell a list's share,
// a list that must grow is given room for its share of the whole `expected` catalogue and a
// margin, so it grows once while still small instead of at every doubling. Without an expected
// size (0, or already passed) it doubles.
void roomForPositions(std::vector<int> &list, size_t adding, int pos, qsizetype expected);

class SearchGramIndex
{
public:
    // Indexes the document at `pos`. `previous` is the document it replaces at that position,
    // if any: what both share is already indexed.
    void add(const MovieDoc &doc, int pos, const MovieDoc *previous);
    // Room for a catalogue of `titles`: the word tables, and the lists of positions as they grow.
    void reserve(qsizetype titles);
    [[nodiscard]] int size() const { return m_size; }

    // The scores from which on a title must start with the query, or equal one of its
    // synonyms, in its title forms; and those from which on it must hold the query, or one near
    // it, in its title forms (the rules below read words, cast, genre, country, year and
    // description).
    static constexpr int kPrefixRulesFrom = 1190;
    static constexpr int kTitleRulesFrom = 950;

    // The positions that may score above 0 for a query, in no particular order and each once,
    // in three tiers: `prefix` may reach kPrefixRulesFrom, `title` may reach kTitleRulesFrom,
    // `other` the rest. When only the lowest rules cannot be narrowed, `otherIsRest` is set and
    // every position not in the first two tiers belongs to the third.
    struct Candidates
    {
        std::vector<int> prefix;
        std::vector<int> title;
        std::vector<int> other;
        bool otherIsRest = false;
    };
    // What the title words and the single fields tell exactly about each title for one query,
    // by position (each vector empty when it cannot tell):
    // - `strong`: which of the first 32 words are strong in it (a title word that is, starts or
    //   ends with the word, or, from 5 units on, one edit away), read from the distinct title
    //   words, so a word is tested once however many titles hold it;
    // - `atBoundary`: 1 where a title word starts or ends with the folded query, the only
    //   place a query of word characters alone can sit at a word boundary of a title form;
    // - `fields`: the highest of the cast, director, genre and country rules whose field holds
    //   every pair of the compact or the folded query (500, 480, 450, 420; 0 for none).
    // `positions` lists each title with a strong word or a field level, once.
    struct Hints
    {
        std::vector<quint32> strong;
        std::vector<char> atBoundary;
        std::vector<quint16> fields;
        std::vector<int> positions;
        [[nodiscard]] CeilingHints at(int pos) const
        {
            CeilingHints h;
            if (!strong.empty()) {
                h.knowsStrong = true;
                h.strong = strong[size_t(pos)];
            }
            if (!atBoundary.empty())
                h.atBoundary = atBoundary[size_t(pos)];
            if (!fields.empty())
                h.fields = fields[size_t(pos)];
            return h;
        }
    };
    void hintsFor(const RankedQuery &query, Hints &out) const;

    // False when the query cannot be narrowed at all (then `out` is left empty). `hints`, when
    // given, is hintsFor() of the same query.
    bool candidates(const RankedQuery &query, Candidates &out, const Hints *hints = nullptr) const;

    // The distinct pairs of a text, sorted.
    static void pairsOf(const QString &text, std::vector<quint32> &out);

private:
    using Postings = QHash<quint32, std::vector<int>>;

    // Marks the titles whose texts in `postings` hold every pair of `text`; false when the
    // text is too short to have a pair.
    bool markAll(const Postings &postings, const QString &text) const;
    // Calls `fn` with each title whose texts in `postings` hold every pair of `text` (some
    // more than once); false when the text is too short to have a pair.
    template<typename Fn>
    bool forAllHolding(const Postings &postings, const QString &text, Fn fn) const;
    // Marks the titles whose texts hold at least all but `missing` pairs of `text`; false when
    // that count cannot rule a title out.
    bool markNear(const Postings &postings, const QString &text, int missing) const;
    void mark(int pos) const;
    void addTo(Postings &postings, const std::vector<quint32> &pairs, const std::vector<quint32> &skip, int pos) const;

    // Marks the titles with an original or title skeleton of the skeleton rule's length and
    // within its edits of `skeleton`.
    void markSkeletons(const QString &skeleton) const;

    struct SkeletonBucket
    {
        std::vector<int> positions;
        std::vector<char16_t> units; // the skeletons of one length, one after the other
    };

    Postings m_starts; // the first two units of each title form
    Postings m_titles; // title forms, skeletons and words
    // Cast, director, genre and country, each on its own: a rule reads one field.
    std::array<Postings, 4> m_fields;
    QHash<QString, std::vector<int>> m_years;
    QHash<QString, std::vector<int>> m_yearNorms;
    std::vector<SkeletonBucket> m_skeletons; // by length of the original or title skeleton
    // The distinct title words (MovieDoc::words), with their first and last units beside them
    // for a cheap first test, and the titles that hold each. Nearly every title brings a word
    // of its own (a number, a name), so the words are looked up in many small tables: growing
    // one table of them all would rehash every word at once, a stall of tens of milliseconds
    // in the middle of a download.
    static constexpr size_t kWordShards = 64;
    std::array<QHash<QString, int>, kWordShards> m_wordIds;
    static size_t wordShard(const QString &word) { return qHash(word) % kWordShards; }
    std::vector<QString> m_words;
    std::vector<char16_t> m_wordFirst;
    std::vector<char16_t> m_wordLast;
    std::vector<std::vector<int>> m_wordTitles;
    int m_size = 0;
    qsizetype m_expected = 0; // titles the catalogue is expected to reach (0: not known)

    // Scratch of one query (the index is used from one thread).
    mutable std::vector<char> m_marked;
    mutable std::vector<quint8> m_counts;
    mutable std::vector<int> *m_out = nullptr;
};
