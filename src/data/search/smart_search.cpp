/*
 * Scores how well one text answers one typed query, using folding, word splitting and bounded edit
 * distance on UTF-16 units. prepareQuery() and prepareText() derive the lower-cased, folded and
 * compact forms once, and scorePrepared() compares form with form. Its rules run from the highest
 * base score to the lowest and the first that holds returns, so their order is part of the result.
 * The helpers depend on one another's output: compact() splits what normalize() has folded, and
 * words() expects text that is already lower-cased. The only state kept between calls is the
 * constant tables and the word list that a PreparedText builds on first use.
 */
#include "smart_search.h"

#include <QHash>

#include <array>

namespace SmartSearch {

namespace {

bool inRange(char16_t c, char16_t lo, char16_t hi)
{
    return c >= lo && c <= hi;
}

// The keys are lower-case, so a piece is looked up only after folding.
const QHash<QString, QString> &romanNumerals()
{
    // No "i": a lone letter i is far more often a word than the numeral one.
    static const QHash<QString, QString> table{
        {QStringLiteral("ii"), QStringLiteral("2")},     {QStringLiteral("iii"), QStringLiteral("3")},
        {QStringLiteral("iv"), QStringLiteral("4")},     {QStringLiteral("v"), QStringLiteral("5")},
        {QStringLiteral("vi"), QStringLiteral("6")},     {QStringLiteral("vii"), QStringLiteral("7")},
        {QStringLiteral("viii"), QStringLiteral("8")},   {QStringLiteral("ix"), QStringLiteral("9")},
        {QStringLiteral("x"), QStringLiteral("10")},     {QStringLiteral("xi"), QStringLiteral("11")},
        {QStringLiteral("xii"), QStringLiteral("12")},   {QStringLiteral("xiii"), QStringLiteral("13")},
        {QStringLiteral("xiv"), QStringLiteral("14")},   {QStringLiteral("xv"), QStringLiteral("15")},
        {QStringLiteral("xvi"), QStringLiteral("16")},   {QStringLiteral("xvii"), QStringLiteral("17")},
        {QStringLiteral("xviii"), QStringLiteral("18")}, {QStringLiteral("xix"), QStringLiteral("19")},
        {QStringLiteral("xx"), QStringLiteral("20")},
    };
    return table;
}

// Splits at every run of characters outside `keep`; no empty pieces.
template<typename Pred>
QStringList splitOutside(const QString &text, Pred keep)
{
    QStringList pieces;
    const qsizetype n = text.size();
    // -1 means the scan is between pieces; otherwise it is the index where the current piece
    // began.
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const bool in = keep(text.at(i).unicode());
        if (in && start < 0)
            start = i;
        else if (!in && start >= 0) {
            pieces.append(text.mid(start, i - start));
            start = -1;
        }
    }
    // A piece that runs to the end of the text meets no separator to close it.
    if (start >= 0)
        pieces.append(text.mid(start));
    return pieces;
}

// Every string starts with the empty one, so without the first test an empty word would count as
// strong in every text.
bool startsOrEnds(const QString &t, const QString &w)
{
    return !w.isEmpty() && (t.startsWith(w) || t.endsWith(w));
}

} // namespace

// Capitals are not in the ranges, so the text must be lower-cased first. Tatweel (0x0640) lies
// inside them, but normalize() has already dropped it when compact() splits.
bool isCompactChar(char16_t c)
{
    return inRange(c, u'a', u'z') || inRange(c, u'0', u'9') || inRange(c, 0x0621, 0x064A) || inRange(c, 0x0660, 0x0669)
        || inRange(c, 0x0671, 0x06D5) || inRange(c, 0x06F0, 0x06F9);
}

// Narrower than isCompactChar(): tatweel, diacritics and ZWNJ end a word here. Words are cut from
// the lower-cased text, not the folded one, so a compound joined by ZWNJ gives two words, while
// its compact form stays in one piece.
bool isWordChar(char16_t c)
{
    return inRange(c, u'a', u'z') || inRange(c, u'0', u'9') || inRange(c, 0x0621, 0x063A) || inRange(c, 0x0641, 0x064A)
        || inRange(c, 0x0660, 0x0669) || inRange(c, 0x0671, 0x06D3) || inRange(c, 0x06F0, 0x06F9);
}

// Takes capitals too, so the boundary test does not depend on the case of the text.
bool isBoundaryLetter(char16_t c)
{
    return inRange(c, u'0', u'9') || inRange(c, u'A', u'Z') || inRange(c, u'a', u'z') || inRange(c, 0x0621, 0x064A)
        || inRange(c, 0x0660, 0x0669) || inRange(c, 0x0671, 0x06D5) || inRange(c, 0x06F0, 0x06F9);
}

bool isWhiteSpace(char16_t c)
{
    return c == u' ' || inRange(c, 0x0009, 0x000D) || c == 0x0085 || c == 0x00A0 || c == 0x1680 || inRange(c, 0x2000, 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isStopWord(const QString &word)
{
    static const std::array<QString, 7> stops{QStringLiteral("the"), QStringLiteral("a"),  QStringLiteral("an"), QStringLiteral("of"),
                                              QStringLiteral("and"), QStringLiteral("in"), QStringLiteral("on")};
    return std::find(stops.begin(), stops.end(), word) != stops.end();
}

QString normalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    // Each unit gives at most one unit in the loop, so this room is enough for it.
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate (paired or not) is never one of the folded letters: copied as it is.
        if (inRange(c, 0x06F0, 0x06F9))
            out.append(QChar(char16_t(u'0' + (c - 0x06F0))));
        else if (inRange(c, 0x0660, 0x0669))
            out.append(QChar(char16_t(u'0' + (c - 0x0660))));
        else if (c == 0x0622 || c == 0x0623 || c == 0x0625)
            out.append(QChar(0x0627));
        else if (c == 0x0629)
            out.append(QChar(0x0647));
        else if (c == 0x0643)
            out.append(QChar(0x06A9));
        else if (c == 0x0649 || c == 0x064A)
            out.append(QChar(0x06CC));
        else if (c == 0x0640 || inRange(c, 0x064B, 0x0652) || c == 0x0670 || c == 0x200C || c == 0x200E || c == 0x200F)
            continue;
        else
            out.append(QChar(c));
    }
    // Trimming comes last because dropping a mark at either end can expose a space behind it:
    // ZWNJ, space, "a" becomes "a".
    return std::move(out).toLower().trimmed();
}

QString compact(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList pieces = splitOutside(normalize(text), isCompactChar);
    const qsizetype n = pieces.size();
    const auto &roman = romanNumerals();
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QString &piece = pieces.at(i);
        const auto it = roman.constFind(piece);
        // A lone letter converts only at the end of a longer title: "rocky v" gives "rocky5", but
        // "v for vendetta" gives "vforvendetta" and "x" alone stays "x".
        if (it != roman.constEnd() && (piece.size() >= 2 || (i == n - 1 && n >= 2)))
            out += it.value();
        else
            out += piece;
    }
    return out;
}

// Repeats are kept, so a word typed twice counts twice in a query. A capital would act as a
// separator: "The" would give "he".
QStringList words(const QString &text)
{
    if (text.isEmpty())
        return {};
    return splitOutside(text, isWordChar);
}

bool editDistanceWithin(const QString &a, const QString &b, int maxEdits)
{
    if (a == b)
        return true;
    const qsizetype la = a.size();
    const qsizetype lb = b.size();
    // Each edit changes the length by one at most, so a larger gap already rules the pair out.
    if (std::abs(la - lb) > maxEdits)
        return false;
    if (la == 0)
        return lb <= maxEdits;
    if (lb == 0)
        return la <= maxEdits;
    // No two texts are further apart than the longer one's length.
    if (maxEdits >= std::max(la, lb))
        return true;
    if (maxEdits == 1) {
        // One edit (the most asked): past the first difference the rest must agree, with the
        // longer text one unit ahead when the lengths differ.
        const QChar *pa = a.constData();
        const QChar *pb = b.constData();
        qsizetype i = 0;
        while (i < la && i < lb && pa[i] == pb[i])
            ++i;
        const auto same = [](const QChar *x, const QChar *y, qsizetype n) { return std::equal(x, x + n, y); };
        // The texts differ and are equally long, so i stopped before the end and the count left is
        // never negative.
        if (la == lb)
            return same(pa + i + 1, pb + i + 1, la - i - 1);
        // For "matrx" and "matrix" i stops at 4, and the "x" left in the first is compared with
        // the "x" after the extra "i". When the shorter text is used up, nothing is left to
        // compare and the answer is true.
        if (la < lb)
            return same(pa + i, pb + i + 1, la - i);
        return same(pa + i + 1, pb + i, lb - i);
    }
    // Only the cells within maxEdits of the diagonal can end at maxEdits or less (any other
    // needs more insertions or deletions than that), so each row is worked over that band alone
    // and every value is held at maxEdits + 1: two long texts of about the same length cost
    // their length times the band, not one length times the other.
    const int k = maxEdits;
    const int over = k + 1;
    // Two rows; short texts (titles) stay on the stack.
    constexpr qsizetype kStack = 128;
    int stackRows[2 * (kStack + 1)];
    std::vector<int> heapRows;
    int *prev = stackRows;
    int *cur = stackRows + (kStack + 1);
    if (lb > kStack) {
        heapRows.resize(size_t(2 * (lb + 1)));
        prev = heapRows.data();
        cur = heapRows.data() + (lb + 1);
    }
    // Row 0: reaching the first j units of `b` from nothing takes j insertions.
    for (qsizetype j = 0; j <= lb; ++j)
        prev[j] = j <= k ? int(j) : over;
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 1; i <= la; ++i) {
        // With k = 2, row 5 works columns 3 to 7 only.
        const qsizetype lo = std::max<qsizetype>(1, i - k);
        const qsizetype hi = std::min<qsizetype>(lb, i + k);
        // The cell left of the band: the first column while the band still touches it.
        cur[lo - 1] = lo == 1 && i <= k ? int(i) : over;
        int rowMin = cur[lo - 1];
        const QChar ca = pa[i - 1];
        for (qsizetype j = lo; j <= hi; ++j) {
            const int cost = ca == pb[j - 1] ? 0 : 1;
            // The choices are, in order: drop a unit of `a`, insert one of `b`, or match or
            // substitute. The cap keeps cells outside the band from ever looking cheap.
            const int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost, over});
            cur[j] = v;
            rowMin = std::min(rowMin, v);
        }
        // The next row's band reaches one cell further right, which this row did not work.
        if (hi < lb)
            cur[hi + 1] = over;
        // Values never fall along a path from row to row, so once a whole row is over the limit
        // the last cell must be too.
        if (rowMin > k)
            return false;
        // The row now in `cur` holds old values. That does no harm, because the next row reads
        // only the band of `prev` and the cells set beside it.
        std::swap(prev, cur);
    }
    // The last swap left the final row in `prev`, and the length test above guarantees that column
    // lb lies in its band.
    return prev[lb] <= k;
}

bool boundaryCheck(const QString &text, const QString &query)
{
    if (query.isEmpty() || text.size() < query.size())
        return false;
    const qsizetype qn = query.size();
    const QChar *t = text.constData();
    qsizetype at = indexOfUnits(text, query);
    while (at >= 0) {
        const bool leftOpen = at == 0 || !isBoundaryLetter(t[at - 1].unicode());
        const qsizetype end = at + qn;
        const bool rightOpen = end == text.size() || !isBoundaryLetter(t[end].unicode());
        // One open side is enough: "man" is found in "batman" because the text ends there, while
        // "atma" is closed on both sides.
        if (leftOpen || rightOpen)
            return true;
        // Moves on by one unit, not by the query's length, so overlapping occurrences are tried as
        // well.
        at = indexOfUnits(text, query, at + 1);
    }
    return false;
}

int tieBreak(const QString &text)
{
    return std::max<int>(0, 50 - int(text.size()));
}

PreparedQuery prepareQuery(const QString &query)
{
    PreparedQuery out;
    out.lower = query.toLower().trimmed();
    if (out.lower.isEmpty())
        return out;
    out.folded = normalize(out.lower);
    out.compact = compact(out.lower);
    const QStringList all = words(out.lower);
    for (const QString &w : all) {
        if (!isStopWord(w))
            out.used.append(w);
    }
    // A query such as "the" keeps its stop words. One of punctuation alone still has no words,
    // which scorePrepared() checks for.
    if (out.used.isEmpty())
        out.used = all;
    // usedFolded runs parallel to `used`: scorePrepared() reads both with the same index.
    for (const QString &w : std::as_const(out.used))
        out.usedFolded.append(normalize(w));
    return out;
}

PreparedText prepareText(const QString &text)
{
    PreparedText out;
    out.text = text;
    // Not trimmed, unlike the query's lower form; the folded form is, so leading spaces do not
    // defeat the prefix rule.
    out.lower = text.toLower();
    out.folded = normalize(text);
    out.compact = compact(text);
    return out;
}

// The first call writes m_words although the method is const, so two threads must not make it on
// the same object at once. The reference points into this object and lives no longer than it does.
const QStringList &PreparedText::wordList() const
{
    if (!m_words) {
        QStringList list;
        for (const QString &w : words(lower)) {
            if (!list.contains(w))
                list.append(w);
            const QString wn = normalize(w);
            // Both spellings are listed, so a query word can match the text as written or as
            // folded.
            if (wn != w && !list.contains(wn))
                list.append(wn);
        }
        m_words = std::move(list);
    }
    return *m_words;
}

int scorePrepared(const PreparedText &text, const PreparedQuery &query)
{
    const QString &q = query.lower;
    if (q.isEmpty())
        return 0;
    const QString &qn = query.folded;
    const QString &qc = query.compact;
    const QString &tl = text.lower;
    const QString &tn = text.folded;
    const QString &tc = text.compact;

    // A compact query of one unit would be a prefix of far too many titles, so it starts at the
    // boundary rule.
    if (qc.size() >= 2) {
        if (tc == qc)
            return 1300 + tieBreak(text.text);
        if (tc.startsWith(qc))
            return 1200 + tieBreak(text.text);
        // Catches prefixes that numeral conversion hides: "rocky i" stays "rockyi" while "Rocky
        // II" becomes "rocky2", yet the lower-cased text starts with the query and scores 1150 +
        // 42 = 1192.
        if (tl.startsWith(q) || tn.startsWith(qn))
            return 1150 + tieBreak(text.text);
        // Six to nine units allow one edit, ten or more allow two. "incepton" against "Inception"
        // scores 1080 + 41 = 1121.
        if (qc.size() >= 6 && editDistanceWithin(tc, qc, qc.size() < 10 ? 1 : 2))
            return 1080 + tieBreak(text.text);
    }
    // "matrix" in "The Matrix" scores 950 + 40 = 990.
    if (boundaryCheck(tl, q) || boundaryCheck(tn, qn))
        return 950 + tieBreak(text.text);

    if (query.used.isEmpty())
        return 0;
    const qsizetype n = query.used.size();
    const QStringList &textWords = text.wordList();
    if (textWords.isEmpty())
        return 0;

    qsizetype strong = 0;
    qsizetype matched = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString &w = query.used.at(i);
        const QString &wn = query.usedFolded.at(i);
        bool isStrong = false;
        for (const QString &t : textWords) {
            // A typo counts only for query words of 5 units or more, and the length tests spare
            // most calls to the edit distance.
            if (startsOrEnds(t, w) || startsOrEnds(t, wn)
                || (w.size() >= 5 && t.size() >= 4 && std::abs(t.size() - w.size()) <= 1 && editDistanceWithin(t, w, 1))) {
                isStrong = true;
                break;
            }
        }
        if (isStrong) {
            ++strong;
            ++matched;
            continue;
        }
        // A word that is not strong may still sit inside a text word, which counts as matched
        // only.
        for (const QString &t : textWords) {
            if (t.contains(w) || (!wn.isEmpty() && t.contains(wn))) {
                ++matched;
                break;
            }
        }
    }
    if (strong == n)
        return 800;
    if (strong > 0 && matched == n)
        return 600;
    // The half is rounded up: 2 of 3 words, or 3 of 5.
    if (strong > 0 && n >= 2 && matched >= (n + 1) / 2)
        return 550;
    if (strong > 0)
        return 300;
    // From here on no word is strong. "atri" in "The Matrix" ends here with 120.
    if (tl.contains(q) || tn.contains(qn))
        return 120;
    // Finds a query that runs across a separator: "iderm" is in "spiderman" but not in
    // "spider-man".
    if (qc.size() >= 3 && tc.contains(qc))
        return 110;
    if (matched > 0)
        return 100;
    return 0;
}

int scoreText(const QString &text, const QString &query)
{
    const PreparedQuery q = prepareQuery(query);
    // A blank query returns before the text is folded for nothing.
    if (q.lower.isEmpty())
        return 0;
    return scorePrepared(prepareText(text), q);
}

} // namespace SmartSearch
