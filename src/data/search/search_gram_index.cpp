#include "search_gram_index.h"

#include "smart_search.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Bounds the counters of one title (8 bits): a subset of a query's pairs is still a necessary
// condition, so a longer query simply reads only its first pairs.
constexpr size_t kMaxPairs = 250;
// Skeletons longer than this share the last bucket.
constexpr int kLongSkeleton = 255;

void collectPairs(const QString &text, std::vector<quint32> &out)
{
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    for (qsizetype i = 0; i + 1 < n; ++i)
        out.push_back((quint32(p[i].unicode()) << 16) | p[i + 1].unicode());
}

void sortUnique(std::vector<quint32> &v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

void titlePairsOf(const MovieDoc &d, std::vector<quint32> &out)
{
    out.clear();
    for (const QString *text : {&d.titleNorm, &d.titleCompact, &d.titleSkeleton, &d.originalNorm, &d.originalCompact,
                                &d.originalSkeleton, &d.persianNorm, &d.persianCompact, &d.persianSkeleton})
        collectPairs(*text, out);
    for (const QString &w : d.words)
        collectPairs(w, out);
    sortUnique(out);
}

// The fields in the order of SearchGramIndex::m_fields, and the rule each one's text gives.
const QString &fieldOf(const MovieDoc &d, size_t field)
{
    switch (field) {
    case 0: return d.castNorm;
    case 1: return d.directorNorm;
    case 2: return d.genreNorm;
    default: return d.countryNorm;
    }
}
constexpr std::array<quint16, 4> kFieldRule{500, 480, 450, 420};

void fieldPairsOf(const MovieDoc &d, size_t field, std::vector<quint32> &out)
{
    out.clear();
    collectPairs(fieldOf(d, field), out);
    sortUnique(out);
}

void startPairsOf(const MovieDoc &d, std::vector<quint32> &out)
{
    out.clear();
    for (const QString *text : {&d.titleCompact, &d.originalCompact, &d.persianCompact, &d.titleNorm, &d.originalNorm, &d.persianNorm}) {
        quint32 key = 0;
        if (SearchKeys::keyOf(*text, key))
            out.push_back(key);
    }
    sortUnique(out);
}

int skeletonBucket(qsizetype length)
{
    return int(std::min<qsizetype>(length, kLongSkeleton));
}

} // namespace

void SearchGramIndex::pairsOf(const QString &text, std::vector<quint32> &out)
{
    out.clear();
    collectPairs(text, out);
    sortUnique(out);
}

void roomForPositions(std::vector<int> &list, size_t adding, int pos, qsizetype expected)
{
    // Below this many titles a share is too rough to size a list by, and the lists are small.
    constexpr int kShareFrom = 1000;
    const size_t need = list.size() + adding;
    if (need <= list.capacity())
        return;
    size_t room = std::max(need, 2 * list.capacity());
    if (expected > pos && pos >= kShareFrom) {
        // A quarter more than the share so far, as the mix of titles drifts along the catalogue;
        // never more than one entry a title.
        const double share = double(need) / double(pos + 1);
        room = std::max(need, std::min(size_t(expected), size_t(share * double(expected) * 1.25) + 16));
    }
    list.reserve(room);
}

void SearchGramIndex::reserve(qsizetype titles)
{
    m_expected = std::max(m_expected, titles);
    m_marked.reserve(size_t(titles));
    m_counts.reserve(size_t(titles));
    // Nearly every title brings a word of its own: growing these by doubling in the middle of a
    // download moves every word stored so far at once.
    m_words.reserve(size_t(titles));
    // The same holds for the tables of words: each shard gets its share of room at once, so
    // none of them rehashes its words in the middle of the download.
    for (QHash<QString, int> &ids : m_wordIds)
        ids.reserve(titles / qsizetype(kWordShards) + titles / qsizetype(4 * kWordShards));
    m_wordFirst.reserve(size_t(titles));
    m_wordLast.reserve(size_t(titles));
    m_wordTitles.reserve(size_t(titles));
}

void SearchGramIndex::addTo(Postings &postings, const std::vector<quint32> &pairs, const std::vector<quint32> &skip, int pos) const
{
    for (const quint32 pair : pairs) {
        if (!skip.empty() && std::binary_search(skip.begin(), skip.end(), pair))
            continue;
        std::vector<int> &list = postings[pair];
        roomForPositions(list, 1, pos, m_expected);
        // Titles come in at rising positions; only a replaced document goes back in the list.
        if (list.empty() || list.back() < pos) {
            list.push_back(pos);
        } else {
            const auto at = std::lower_bound(list.begin(), list.end(), pos);
            if (at == list.end() || *at != pos)
                list.insert(at, pos);
        }
    }
}

void SearchGramIndex::add(const MovieDoc &doc, int pos, const MovieDoc *previous)
{
    m_size = std::max(m_size, pos + 1);
    std::vector<quint32> pairs;
    std::vector<quint32> skip;
    pairs.reserve(128);
    titlePairsOf(doc, pairs);
    if (previous)
        titlePairsOf(*previous, skip);
    addTo(m_titles, pairs, skip, pos);
    for (size_t field = 0; field < m_fields.size(); ++field) {
        fieldPairsOf(doc, field, pairs);
        skip.clear();
        if (previous)
            fieldPairsOf(*previous, field, skip);
        addTo(m_fields[field], pairs, skip, pos);
    }

    if (!doc.year.isEmpty() && !(previous && previous->year == doc.year)) {
        std::vector<int> &list = m_years[doc.year];
        roomForPositions(list, 1, pos, m_expected);
        list.push_back(pos);
    }
    if (!doc.yearNorm.isEmpty() && !(previous && previous->yearNorm == doc.yearNorm)) {
        std::vector<int> &list = m_yearNorms[doc.yearNorm];
        roomForPositions(list, 1, pos, m_expected);
        list.push_back(pos);
    }

    startPairsOf(doc, pairs);
    if (previous)
        startPairsOf(*previous, skip);
    addTo(m_starts, pairs, skip, pos);

    // Title words: a replaced document's words that the new one lacks no longer lead to it.
    if (previous) {
        for (const QString &w : previous->words) {
            if (doc.wordSet.contains(w))
                continue;
            const QHash<QString, int> &ids = m_wordIds[wordShard(w)];
            const auto it = ids.constFind(w);
            if (it == ids.constEnd())
                continue;
            std::vector<int> &list = m_wordTitles[size_t(it.value())];
            list.erase(std::remove(list.begin(), list.end(), pos), list.end());
        }
    }
    for (const QString &w : doc.words) {
        if (w.isEmpty() || (previous && previous->wordSet.contains(w)))
            continue;
        QHash<QString, int> &ids = m_wordIds[wordShard(w)];
        auto it = ids.constFind(w);
        if (it == ids.constEnd()) {
            it = ids.insert(w, int(m_words.size()));
            m_words.push_back(w);
            m_wordFirst.push_back(w.front().unicode());
            m_wordLast.push_back(w.back().unicode());
            m_wordTitles.emplace_back();
        }
        // Most words belong to one title or a few, but a common one to a steady share of them.
        std::vector<int> &titles = m_wordTitles[size_t(it.value())];
        roomForPositions(titles, 1, pos, m_expected);
        titles.push_back(pos);
    }

    const auto hadSkeleton = [previous](const QString &skeleton) {
        return previous && (previous->originalSkeleton == skeleton || previous->titleSkeleton == skeleton);
    };
    for (const QString *skeleton : {&doc.originalSkeleton, &doc.titleSkeleton}) {
        if (skeleton->isEmpty() || hadSkeleton(*skeleton))
            continue;
        if (skeleton == &doc.titleSkeleton && doc.titleSkeleton == doc.originalSkeleton)
            continue;
        const int bucket = skeletonBucket(skeleton->size());
        if (m_skeletons.size() <= size_t(bucket))
            m_skeletons.resize(size_t(bucket) + 1);
        SkeletonBucket &b = m_skeletons[size_t(bucket)];
        roomForPositions(b.positions, 1, pos, m_expected);
        if (bucket < kLongSkeleton && b.units.size() + size_t(skeleton->size()) > b.units.capacity()) {
            // Skeletons of one length take as many units each: the units follow the positions.
            b.units.reserve(std::max(b.units.size() + size_t(skeleton->size()), b.positions.capacity() * size_t(skeleton->size())));
        }
        b.positions.push_back(pos);
        if (bucket < kLongSkeleton)
            b.units.insert(b.units.end(), skeleton->utf16(), skeleton->utf16() + skeleton->size());
    }
}

void SearchGramIndex::mark(int pos) const
{
    if (!m_marked[size_t(pos)]) {
        m_marked[size_t(pos)] = 1;
        m_out->push_back(pos);
    }
}

template<typename Fn>
bool SearchGramIndex::forAllHolding(const Postings &postings, const QString &text, Fn fn) const
{
    std::vector<quint32> pairs;
    pairsOf(text, pairs);
    if (pairs.empty())
        return false;
    std::vector<const std::vector<int> *> lists;
    lists.reserve(pairs.size());
    for (const quint32 pair : pairs) {
        const auto it = postings.constFind(pair);
        if (it == postings.constEnd())
            return true; // no title holds this pair
        lists.push_back(&it.value());
    }
    std::sort(lists.begin(), lists.end(), [](const auto *a, const auto *b) { return a->size() < b->size(); });
    if (lists.size() == 1) {
        for (const int pos : *lists.front())
            fn(pos);
        return true;
    }
    std::vector<int> kept = *lists.front();
    std::vector<int> next;
    for (size_t i = 1; i < lists.size() && !kept.empty(); ++i) {
        const std::vector<int> &list = *lists[i];
        if (kept.size() * 16 < list.size()) {
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [&list](int pos) { return !std::binary_search(list.begin(), list.end(), pos); }),
                       kept.end());
        } else {
            // Lists of like sizes: one merge reads both once.
            next.clear();
            std::set_intersection(kept.begin(), kept.end(), list.begin(), list.end(), std::back_inserter(next));
            kept.swap(next);
        }
    }
    for (const int pos : kept)
        fn(pos);
    return true;
}

bool SearchGramIndex::markAll(const Postings &postings, const QString &text) const
{
    return forAllHolding(postings, text, [this](int pos) { mark(pos); });
}

bool SearchGramIndex::markNear(const Postings &postings, const QString &text, int missing) const
{
    std::vector<quint32> pairs;
    pairsOf(text, pairs);
    if (pairs.size() > kMaxPairs)
        pairs.resize(kMaxPairs);
    const int need = int(pairs.size()) - missing;
    if (need <= 0)
        return false;
    std::vector<const std::vector<int> *> lists;
    lists.reserve(pairs.size());
    for (const quint32 pair : pairs) {
        const auto it = postings.constFind(pair);
        if (it != postings.constEnd())
            lists.push_back(&it.value());
    }
    if (int(lists.size()) < need)
        return true;
    // Counted in one pass over the lists: each is read once, in order.
    std::vector<int> touched;
    for (const std::vector<int> *list : lists) {
        for (const int pos : *list) {
            if (m_counts[size_t(pos)]++ == 0)
                touched.push_back(pos);
        }
    }
    for (const int pos : touched) {
        if (m_counts[size_t(pos)] >= need)
            mark(pos);
        m_counts[size_t(pos)] = 0;
    }
    return true;
}

void SearchGramIndex::markSkeletons(const QString &skeleton) const
{
    // MovieSearchEngine::skeletonMatch: within ceil(0.3 x the title skeleton's length) edits,
    // 1 to 3, so the lengths differ by no more than that. Each edit takes at most one unit of
    // the query's away, so no more than that many of its units may lack a partner (units
    // folded into 64 classes only lets more titles through).
    const int ql = int(skeleton.size());
    std::array<quint8, 64> need{};
    for (const QChar ch : skeleton) {
        quint8 &n = need[ch.unicode() & 63];
        n = quint8(std::min(255, n + 1));
    }
    std::array<quint8, 64> left{};
    for (int length = std::max(1, ql - 3); length <= ql + 3; ++length) {
        const int limit = std::clamp((3 * length + 9) / 10, 1, 3);
        if (std::abs(length - ql) > limit)
            continue;
        const int bucket = skeletonBucket(length);
        if (size_t(bucket) >= m_skeletons.size())
            continue;
        const SkeletonBucket &b = m_skeletons[size_t(bucket)];
        if (bucket == kLongSkeleton) {
            for (const int pos : b.positions)
                mark(pos);
            break;
        }
        const char16_t *units = b.units.data();
        for (size_t i = 0; i < b.positions.size(); ++i, units += length) {
            if (m_marked[size_t(b.positions[i])])
                continue;
            left = need;
            int paired = 0;
            for (int k = 0; k < length; ++k) {
                quint8 &n = left[units[k] & 63];
                if (n > 0) {
                    --n;
                    ++paired;
                }
            }
            if (ql - paired > limit)
                continue;
            const QString title = QString::fromRawData(reinterpret_cast<const QChar *>(units), length);
            if (title == skeleton || SmartSearch::editDistanceWithin(skeleton, title, limit))
                mark(b.positions[i]);
        }
    }
}

void SearchGramIndex::hintsFor(const RankedQuery &q, Hints &out) const
{
    out.strong.clear();
    out.atBoundary.clear();
    out.fields.clear();
    out.positions.clear();
    std::vector<char> listed(size_t(m_size), 0);
    const auto list = [&](int pos) {
        if (!listed[size_t(pos)]) {
            listed[size_t(pos)] = 1;
            out.positions.push_back(pos);
        }
    };

    // A query of word characters sits at a word boundary of a title form only where a word of
    // that form (split at the non-word characters, which are no boundary letters) starts or ends
    // with it.
    if (q.normAllWord) {
        out.atBoundary.assign(size_t(m_size), 0);
        const QString &w = q.norm;
        const char16_t first = w.front().unicode();
        const char16_t last = w.back().unicode();
        for (size_t k = 0; k < m_words.size(); ++k) {
            if (m_wordFirst[k] != first && m_wordLast[k] != last)
                continue;
            if (!SmartSearch::startsWithUnits(m_words[k], w) && !SmartSearch::endsWithUnits(m_words[k], w))
                continue;
            for (const int pos : m_wordTitles[k])
                out.atBoundary[size_t(pos)] = 1;
        }
    }

    // The field rules: a field that contains the compact query, or holds the folded one at a
    // boundary, holds every pair of it.
    if (q.compacted.size() >= 2 && q.norm.size() >= 2) {
        out.fields.assign(size_t(m_size), 0);
        bool told = true;
        for (size_t field = m_fields.size(); field-- > 0 && told;) {
            const quint16 rule = kFieldRule[field];
            const auto raise = [&](int pos) {
                quint16 &f = out.fields[size_t(pos)];
                if (f < rule) {
                    if (f == 0)
                        list(pos);
                    f = rule;
                }
            };
            told = forAllHolding(m_fields[field], q.compacted, raise) && forAllHolding(m_fields[field], q.norm, raise);
        }
        if (!told) {
            for (const int pos : out.positions)
                listed[size_t(pos)] = 0;
            out.positions.clear();
            out.fields.clear();
        }
    }

    const qsizetype n = q.words.size();
    if (n == 0 || n > 32)
        return;
    out.strong.assign(size_t(m_size), 0);
    for (qsizetype wi = 0; wi < n; ++wi) {
        const QString &w = q.words.at(wi);
        const qsizetype wl = w.size();
        const quint32 bit = quint32(1) << wi;
        const char16_t first = w.front().unicode();
        const char16_t last = w.back().unicode();
        // MovieSearchEngine::scoreRules: a title word that starts or ends with the word shares
        // its first or last unit; so does one a single edit away (the edit leaves one end).
        for (size_t k = 0; k < m_words.size(); ++k) {
            if (m_wordFirst[k] != first && m_wordLast[k] != last)
                continue;
            const QString &dw = m_words[k];
            const bool strong = SmartSearch::startsWithUnits(dw, w) || SmartSearch::endsWithUnits(dw, w)
                || (wl >= 5 && std::abs(dw.size() - wl) <= 1 && SmartSearch::editDistanceWithin(dw, w, 1));
            if (!strong)
                continue;
            for (const int pos : m_wordTitles[k]) {
                out.strong[size_t(pos)] |= bit;
                list(pos);
            }
        }
    }
}

bool SearchGramIndex::candidates(const RankedQuery &q, Candidates &out, const Hints *hints) const
{
    out = Candidates{};
    if (m_marked.size() < size_t(m_size)) {
        m_marked.resize(size_t(m_size), 0);
        m_counts.resize(size_t(m_size), 0);
    }
    const qsizetype L = q.compacted.size();
    const QString &c = q.compacted;
    const auto markStarts = [this](const QString &text) {
        quint32 key = 0;
        if (!SearchKeys::keyOf(text, key))
            return false;
        const auto it = m_starts.constFind(key);
        if (it != m_starts.constEnd()) {
            for (const int pos : it.value())
                mark(pos);
        }
        return true;
    };
    // Kept from kPrefixRulesFrom on: equal to the query or a synonym, or starts with the query,
    // its transliteration or its folded form.
    const auto prefixRules = [&]() -> bool {
        if (L >= 2) {
            if (!markStarts(c))
                return false;
            if (!q.translit.isEmpty() && !markStarts(q.translit))
                return false;
            if (!q.norm.isEmpty() && !markStarts(q.norm))
                return false;
        }
        for (const QString &syn : q.synonyms) {
            if (!markStarts(syn))
                return false;
        }
        return true;
    };
    bool nearCoversQuery = false;
    // Kept from kTitleRulesFrom on: near matches, skeletons, the folded query at a word boundary.
    const auto titleRules = [&]() -> bool {
        if (!q.norm.isEmpty() && !markAll(m_titles, q.norm))
            return false;
        if (L >= 6) {
            const int m = L < 10 ? 1 : 2;
            if (!markNear(m_titles, c, 2 * m))
                return false;
            // Titles holding every pair of the query are among those holding most of them.
            nearCoversQuery = true;
        }
        if (q.latinSkeleton && q.latinSkeleton->size() >= 5)
            markSkeletons(*q.latinSkeleton);
        return !(q.persianSkeleton && q.persianSkeleton->size() >= 5 && !markAll(m_titles, *q.persianSkeleton));
    };
    // The rules below: words, cast, director, genre, country and year.
    const auto otherRules = [&]() -> bool {
        // A query of stop words may match the description alone, which is not indexed.
        if (L >= 3 && q.words.isEmpty())
            return false;
        // Held whole by a compact title form (120).
        if (L >= 3 && !nearCoversQuery && !markAll(m_titles, c))
            return false;
        const bool fieldsTold = hints && !hints->fields.empty();
        const bool wordsTold = hints && !hints->strong.empty();
        if (fieldsTold || wordsTold) {
            // Titles with a strong word or a field that may hold the query.
            for (const int pos : hints->positions) {
                if ((fieldsTold && hints->fields[size_t(pos)] != 0) || (wordsTold && hints->strong[size_t(pos)] != 0))
                    mark(pos);
            }
        }
        if (L >= 2) {
            if (!fieldsTold) {
                for (const Postings &field : m_fields) {
                    if (!markAll(field, c))
                        return false;
                    if (!q.norm.isEmpty() && !markAll(field, q.norm))
                        return false;
                }
            }
            // The year is compared whole: as it is with the query's two forms, folded with the compact one.
            const auto markYear = [this](const QHash<QString, std::vector<int>> &years, const QString &key) {
                const auto it = years.constFind(key);
                if (it != years.constEnd()) {
                    for (const int pos : it.value())
                        mark(pos);
                }
            };
            markYear(m_years, c);
            markYear(m_years, q.norm);
            markYear(m_yearNorms, c);
        }
        // Every word rule needs one strong word: a title word that is, starts or ends with it,
        // or one edit away from a word of 5 or more.
        if (wordsTold)
            return true;
        for (const QString &w : q.words) {
            // One edit away holds all but two pairs, which takes in holding them all.
            if (!(w.size() >= 5 ? markNear(m_titles, w, 2) : markAll(m_titles, w)))
                return false;
        }
        return true;
    };
    m_out = &out.prefix;
    bool ok = prefixRules();
    if (ok) {
        m_out = &out.title;
        ok = titleRules();
    }
    if (ok) {
        m_out = &out.other;
        if (!otherRules()) {
            for (const int pos : out.other)
                m_marked[size_t(pos)] = 0;
            out.other.clear();
            out.otherIsRest = true;
        }
    }
    for (const std::vector<int> *list : {&out.prefix, &out.title, &out.other}) {
        for (const int pos : *list)
            m_marked[size_t(pos)] = 0;
    }
    m_out = nullptr;
    if (!ok)
        out = Candidates{};
    return ok;
}
