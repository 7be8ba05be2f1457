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

void fieldPairsOf(const MovieDoc &d, std::vector<quint32> &out)
{
    out.clear();
    for (const QString *text : {&d.castNorm, &d.directorNorm, &d.genreNorm, &d.countryNorm})
        collectPairs(*text, out);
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

void SearchGramIndex::reserve(qsizetype titles)
{
    m_marked.reserve(size_t(titles));
    m_counts.reserve(size_t(titles));
}

void SearchGramIndex::addTo(Postings &postings, const std::vector<quint32> &pairs, const std::vector<quint32> &skip, int pos)
{
    for (const quint32 pair : pairs) {
        if (!skip.empty() && std::binary_search(skip.begin(), skip.end(), pair))
            continue;
        std::vector<int> &list = postings[pair];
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
    fieldPairsOf(doc, pairs);
    if (previous)
        fieldPairsOf(*previous, skip);
    addTo(m_fields, pairs, skip, pos);

    if (!doc.year.isEmpty() && !(previous && previous->year == doc.year))
        m_years[doc.year].push_back(pos);
    if (!doc.yearNorm.isEmpty() && !(previous && previous->yearNorm == doc.yearNorm))
        m_yearNorms[doc.yearNorm].push_back(pos);

    startPairsOf(doc, pairs);
    if (previous)
        startPairsOf(*previous, skip);
    addTo(m_starts, pairs, skip, pos);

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

bool SearchGramIndex::markAll(const Postings &postings, const QString &text) const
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
            mark(pos);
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
        mark(pos);
    return true;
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

bool SearchGramIndex::candidates(const RankedQuery &q, Candidates &out) const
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
        if (L >= 2) {
            if (!markAll(m_fields, c))
                return false;
            if (!q.norm.isEmpty() && !markAll(m_fields, q.norm))
                return false;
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
