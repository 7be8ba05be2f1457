#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether a typed query matches a text, the one place that decides it. Persian and Arabic
// letter forms, both digit sets, diacritics, joiners, direction marks and letter case fold into
// one form; titles squeeze into a separator-free form; texts split into words; edit distances
// are bounded; and one text is scored against one query.
//
// Lengths and comparisons are UTF-16 code units, as QString counts them. Every operation is pure
// and never throws, whatever the text.
namespace SmartSearch {

// The folded text: Persian and Arabic-Indic digits as ASCII, Arabic letter forms as Persian,
// tatweel, diacritics, ZWNJ and direction marks dropped; lower-cased and trimmed.
QString normalize(const QString &text);
// The folded text without separators; roman numerals of two letters or more become numbers,
// a one-letter numeral only as the last of several pieces.
QString compact(const QString &text);
// The words of a text that is already lower-cased or folded, in order.
QStringList words(const QString &text);
// True when at most `maxEdits` insertions, deletions or substitutions turn `a` into `b`.
bool editDistanceWithin(const QString &a, const QString &b, int maxEdits);
// True when `query` occurs in `text` with at least one side at a word boundary.
bool boundaryCheck(const QString &text, const QString &query);
// How well `text` answers `query`: 0 for no match, up to 1350 for an exact match.
int scoreText(const QString &text, const QString &query);

// A query made ready once for scoring many texts: lower-cased and trimmed (empty matches
// nothing), folded, compact, and the words that count (stop words dropped unless all are), each
// with its folded form.
struct PreparedQuery
{
    QString lower;
    QString folded;
    QString compact;
    QStringList used;
    QStringList usedFolded;
};
PreparedQuery prepareQuery(const QString &query);

// A text made ready once, so that a list scored on every keystroke folds its texts once: as
// given, lower-cased, folded and compact; its distinct words (with their folded forms) are made
// on first need.
struct PreparedText
{
    QString text;
    QString lower;
    QString folded;
    QString compact;

    [[nodiscard]] const QStringList &wordList() const;

private:
    mutable std::optional<QStringList> m_words;
};
PreparedText prepareText(const QString &text);

// scoreText() of prepared forms: the same score.
int scorePrepared(const PreparedText &text, const PreparedQuery &query);
// A small bonus for short texts: 50 minus the length, at least 0.
int tieBreak(const QString &text);

// Code-unit comparisons without the general machinery of QString (no case handling, no
// locale): the hot paths of the catalogue search call them millions of times per keystroke.
inline bool startsWithUnits(const QString &text, const QString &part)
{
    return part.size() <= text.size() && std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t *>(text.constData()),
                                                                              reinterpret_cast<const char16_t *>(part.constData()),
                                                                              size_t(part.size())) == 0;
}
inline bool endsWithUnits(const QString &text, const QString &part)
{
    return part.size() <= text.size()
        && std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t *>(text.constData()) + (text.size() - part.size()),
                                               reinterpret_cast<const char16_t *>(part.constData()), size_t(part.size())) == 0;
}
// The first position at or after `from` where `part` occurs in `text`, or -1 (an empty part
// occurs at `from`).
inline qsizetype indexOfUnits(const QString &text, const QString &part, qsizetype from = 0)
{
    const qsizetype n = text.size();
    const qsizetype m = part.size();
    if (from < 0 || m > n - from)
        return -1;
    if (m == 0)
        return from;
    const char16_t *h = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *p = reinterpret_cast<const char16_t *>(part.constData());
    // The first unit is looked for with QStringView's vectorised search, over the positions
    // where the part still fits.
    const QStringView starts(text.constData(), n - m + 1);
    const QChar first(p[0]);
    for (qsizetype i = starts.indexOf(first, from); i >= 0; i = starts.indexOf(first, i + 1)) {
        if (std::char_traits<char16_t>::compare(h + i + 1, p + 1, size_t(m - 1)) == 0)
            return i;
    }
    return -1;
}
inline bool containsUnits(const QString &text, const QString &part)
{
    return indexOfUnits(text, part) >= 0;
}

// The stop words a query may drop.
bool isStopWord(const QString &word);

// Character classes, written as explicit ranges.
bool isCompactChar(char16_t c);
bool isWordChar(char16_t c);
bool isBoundaryLetter(char16_t c);
bool isWhiteSpace(char16_t c);

// The items whose text matches `query`, best first; equal scores keep their order in `items`.
// A blank query, or one that matches nothing, gives `items` back as it is. `score(i, query)`
// scores the i-th item.
template<typename T, typename Score>
QList<T> rankBy(const QList<T> &items, const QString &query, Score score)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return items;
    const PreparedQuery prepared = prepareQuery(q);
    struct Kept
    {
        qsizetype index;
        int score;
    };
    std::vector<Kept> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int s = prepared.lower.isEmpty() ? 0 : score(i, prepared);
        if (s > 0)
            kept.push_back({i, s});
    }
    if (kept.empty())
        return items;
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.score > b.score; });
    QList<T> out;
    out.reserve(qsizetype(kept.size()));
    for (const Kept &k : kept)
        out.append(items.at(k.index));
    return out;
}

template<typename T>
QList<T> rankTexts(const QList<T> &items, const QString &query, const std::function<QString(const T &)> &textOf)
{
    return rankBy(items, query, [&](qsizetype i, const PreparedQuery &q) { return scorePrepared(prepareText(textOf(items.at(i))), q); });
}

// rankTexts() over texts prepared beforehand, one per item in the same order (a list filtered on
// every keystroke keeps them).
template<typename T>
QList<T> rankPrepared(const QList<T> &items, const QList<PreparedText> &texts, const QString &query)
{
    return rankBy(items, query, [&texts](qsizetype i, const PreparedQuery &q) { return i < texts.size() ? scorePrepared(texts.at(i), q) : 0; });
}

} // namespace SmartSearch
