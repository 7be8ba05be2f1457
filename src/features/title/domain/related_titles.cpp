/*
 * Ranks the titles of a pool by likeness to one title and picks a short, varied list.
 * computeRelated() has contextOf() digest the current title and count genres over the pool once,
 * then scoreCandidate() rates each candidate against that context, where 0 means unrelated. The
 * scores start from a base per kind of match, with tieBreak() added to order near equals. All
 * matching runs on normalized text, so both sides of a comparison must come from the same helper.
 */
#include "related_titles.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace RelatedTitles {

namespace {

const QSet<QString> &stopWords()
{
    static const QSet<QString> words{QStringLiteral("the"), QStringLiteral("a"),    QStringLiteral("an"),
                                     QStringLiteral("of"),  QStringLiteral("and"),  QStringLiteral("or"),
                                     QStringLiteral("vs"),  QStringLiteral("vs."),  QStringLiteral("part"),
                                     QStringLiteral("chapter"), QStringLiteral("vol"), QStringLiteral("vol.")};
    return words;
}

// Steps shared by the franchise key and the title tokens: lower-cased, trimmed, cut before
// the first separator that is not at the very start.
QString cutName(const Movie &m)
{
    QString s = nameOf(m).toLower().trimmed();
    for (const QString &sep : {QStringLiteral(":"), QStringLiteral("\u2014"), QStringLiteral("\u2013"), QStringLiteral("-"),
                               QStringLiteral("("), QStringLiteral("/")}) {
        const qsizetype at = s.indexOf(sep);
        // Each separator cuts what the earlier ones left: "Spider-Man: Homecoming" becomes
        // "spider-man" at the colon, then "spider" at the hyphen. A separator at position 0 is
        // ignored, since cutting there would leave nothing.
        if (at > 0)
            s = s.left(at);
    }
    return s;
}

// Everything outside a-z and the Arabic block separates words, ASCII digits included. Persian and
// Arabic-Indic digits lie inside that block and would survive, so callers blank them first.
QStringList piecesOf(const QString &s)
{
    static const QRegularExpression split(QStringLiteral("[^a-z\\x{0600}-\\x{06FF}]+"));
    return s.split(split, Qt::SkipEmptyParts);
}

qint64 roundHalfAway(double v)
{
    return qint64(std::round(v));
}

} // namespace

QString nameOf(const Movie &m)
{
    if (m.originalTitle && !m.originalTitle->isEmpty())
        return *m.originalTitle;
    return m.title;
}

QString titleKey(const Movie &m)
{
    // Digits stay and nothing is cut, unlike in franchiseKey(), so "Rocky" and "Rocky 2" remain
    // different titles here.
    static const QRegularExpression drop(QStringLiteral("[^a-z0-9\\x{0600}-\\x{06FF}]+"));
    return nameOf(m).toLower().remove(drop);
}

QString franchiseKey(const Movie &m)
{
    if (nameOf(m).isEmpty())
        return {};
    static const QRegularExpression roman(QStringLiteral("\\b(i{1,3}|iv|v|vi{0,3}|ix|x)\\b"));
    static const QRegularExpression faDigits(QStringLiteral("[\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]"));
    QString s = cutName(m);
    // ASCII digits only: Persian and Arabic-Indic digits have their own rule below.
    static const QRegularExpression asciiDigits(QStringLiteral("[0-9]+"));
    // Digits go before Roman numerals: a numeral touching a digit has no word boundary between
    // them and would not match until the digit is a space.
    s.replace(asciiDigits, QStringLiteral(" "));
    s.replace(roman, QStringLiteral(" "));
    s.replace(faDigits, QStringLiteral(" "));
    QString key;
    for (const QString &piece : piecesOf(s)) {
        if (!stopWords().contains(piece))
            key += piece;
    }
    // "The Godfather Part II" gives "godfather". A name of nothing but numbers and stop words,
    // such as "1917", gives an empty key, which callers must not treat as a match.
    return key;
}

QSet<QString> titleTokens(const Movie &m)
{
    if (nameOf(m).isEmpty())
        return {};
    static const QRegularExpression digits(QStringLiteral("[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]"));
    QString s = cutName(m);
    s.replace(digits, QStringLiteral(" "));
    QSet<QString> tokens;
    for (const QString &piece : piecesOf(s)) {
        // Words under three letters are too common to link two titles. "The Dark Knight Rises"
        // leaves dark, knight and rises.
        if (piece.size() >= 3 && !stopWords().contains(piece))
            tokens.insert(piece);
    }
    return tokens;
}

QSet<QString> genresOf(const Movie &m)
{
    QSet<QString> out;
    if (m.genres) {
        for (const QString &g : *m.genres) {
            const QString v = g.trimmed().toLower();
            if (!v.isEmpty())
                out.insert(v);
        }
    }
    // The single genre text is read only when the list is absent or holds nothing but blanks; it
    // may be split by a Latin or a Persian comma.
    if (out.isEmpty()) {
        static const QRegularExpression sep(QStringLiteral("[,\\x{060C}]"));
        for (const QString &g : m.genre.split(sep)) {
            const QString v = g.trimmed().toLower();
            if (!v.isEmpty())
                out.insert(v);
        }
    }
    return out;
}

QString normDirector(const Movie &m)
{
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    QString d = m.director.trimmed().toLower();
    d.replace(ws, QStringLiteral(" "));
    return d;
}

QSet<QString> castOf(const Movie &m)
{
    QSet<QString> out;
    for (const QString &c : m.cast) {
        const QString v = c.trimmed().toLower();
        if (!v.isEmpty())
            out.insert(v);
    }
    return out;
}

int tieBreak(const Movie &m)
{
    // A 20-letter name gives 40 and a rating of 7.3 gives round(29.2) = 29, so 69 before the two
    // flags.
    const int nameScore = std::clamp(60 - int(nameOf(m).size()), 0, 99);
    const int ratingScore = std::clamp(int(roundHalfAway(m.rating * 4)), 0, 40);
    return nameScore + ratingScore + (m.isTrending ? 2 : 0) + (m.isNewRelease ? 1 : 0);
}

Context contextOf(const Movie &current, const QList<Movie> &pool)
{
    Context c;
    c.genres = genresOf(current);
    c.franchise = franchiseKey(current);
    c.tokens = titleTokens(current);
    c.director = normDirector(current);
    c.cast = castOf(current);
    c.isSeries = current.isSeries;
    // genresOf() returns a set, so a title that repeats a genre still counts once for it.
    for (const Movie &m : pool) {
        for (const QString &g : genresOf(m))
            c.genreFrequency[g] += 1;
    }
    c.poolSize = int(pool.size());
    return c;
}

int scoreCandidate(const Movie &candidate, const Context &ctx)
{
    const int tb = tieBreak(candidate);
    const QString franchise = franchiseKey(candidate);
    // Without the emptiness test, all titles whose key is empty would pass for one franchise.
    if (!ctx.franchise.isEmpty() && franchise == ctx.franchise)
        return 20000 + tb;
    const QSet<QString> tokens = titleTokens(candidate);
    // Catches sequels whose keys differ: "The Dark Knight" and "The Dark Knight Rises" share dark
    // and knight. The set is copied because intersect() changes it in place, as do the set
    // operations below.
    if (!ctx.tokens.isEmpty() && !tokens.isEmpty() && QSet<QString>(ctx.tokens).intersect(tokens).size() >= 2)
        return 19000 + tb;

    const QSet<QString> gc = genresOf(candidate);
    const QSet<QString> shared = QSet<QString>(ctx.genres).intersect(gc);
    const int s = int(shared.size());
    const int u = int(QSet<QString>(ctx.genres).unite(gc).size());
    // Shared genres over all genres of both titles: 2 shared out of 4 gives 0.5. With no genre on
    // either side the division is skipped.
    const double j = u == 0 ? 0.0 : double(s) / double(u);
    const int sameKind = candidate.isSeries == ctx.isSeries ? 1500 : 0;

    const QString director = normDirector(candidate);
    if (!ctx.director.isEmpty() && director == ctx.director && s >= 1)
        return 10000 + 100 * s + sameKind + tb;

    // With fewer than two genres in common only a shared cast member relates the titles. A
    // director match without any shared genre also ends up here.
    if (s < 2) {
        const QSet<QString> cast = castOf(candidate);
        if (ctx.cast.isEmpty() || cast.isEmpty())
            return 0;
        const int k = int(QSet<QString>(ctx.cast).intersect(cast).size());
        if (k == 0)
            return 0;
        return 3000 + 800 * k + sameKind + tb;
    }

    // With two shared genres of four and the same kind: 5000 + 1500 + 400 + 1750 = 8650, before
    // rarity. The sum has no upper cap, so rare shared genres can lift a title above a director
    // match.
    qint64 v = 5000 + sameKind + 200 * s + roundHalfAway(j * 3500);
    for (const QString &g : shared) {
        const int f = ctx.genreFrequency.value(g);
        // In a pool of 50, a genre carried by 4 titles adds round(ln(50 / 5 + 1) * 800) = 1918.
        // The inner 1 keeps the divisor above zero for a genre not counted, the outer one keeps
        // the logarithm from going negative.
        v += roundHalfAway(std::log(double(ctx.poolSize) / double(f + 1) + 1.0) * 800.0);
    }
    // Titles tagged with many genres overlap with almost anything, so each genre past the fourth
    // costs 350.
    if (gc.size() >= 5)
        v -= (gc.size() - 4) * 350;
    v += tb;
    // The floor keeps a heavily reduced title positive, as computeRelated() drops scores of 0.
    if (v >= 1000)
        return int(v);
    return 1000 + tb;
}

QList<Movie> poolOf(const QList<QList<Movie>> &rows)
{
    QList<Movie> pool;
    QSet<qint64> ids;
    for (const QList<Movie> &row : rows) {
        for (const Movie &m : row) {
            if (ids.contains(m.id))
                continue;
            ids.insert(m.id);
            pool.append(m);
        }
    }
    return pool;
}

QList<Movie> computeRelated(const Movie &current, const QList<Movie> &pool)
{
    if (pool.isEmpty())
        return {};
    const Context ctx = contextOf(current, pool);

    struct Scored
    {
        // An index into the pool, so sorting moves small records and not whole movies.
        qsizetype order;
        int score;
    };
    QList<Scored> scored;
    for (qsizetype i = 0; i < pool.size(); ++i) {
        if (pool.at(i).id == current.id)
            continue;
        const int s = scoreCandidate(pool.at(i), ctx);
        if (s > 0)
            scored.append({i, s});
    }
    // Equal scores keep the pool's order.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });

    QList<Movie> picked;
    QSet<QString> takenKeys;
    QSet<qint64> takenIds;
    int franchiseCount = 0;
    int directorCount = 0;
    // Every refusal comes before the first change, so a refused title uses up no limit.
    auto tryAdd = [&](const Movie &c, bool relaxedDirector) {
        if (picked.size() >= kMaxPicked)
            return;
        // A title is listed once, even when its title key is empty.
        if (takenIds.contains(c.id))
            return;
        const QString key = titleKey(c);
        // Two records with different ids but the same normalized name are listed once.
        if (!key.isEmpty() && takenKeys.contains(key))
            return;
        const QString f = franchiseKey(c);
        const bool sameFranchise = !f.isEmpty() && f == ctx.franchise;
        if (sameFranchise && franchiseCount >= 3)
            return;
        const QString d = normDirector(c);
        const bool sameDirector = !d.isEmpty() && !ctx.director.isEmpty() && d == ctx.director;
        if (sameDirector && directorCount >= (relaxedDirector ? 3 : 2))
            return;
        picked.append(c);
        takenIds.insert(c.id);
        if (!key.isEmpty())
            takenKeys.insert(key);
        if (sameFranchise)
            ++franchiseCount;
        if (sameDirector)
            ++directorCount;
    };
    for (const Scored &s : std::as_const(scored))
        tryAdd(pool.at(s.order), false);
    // Only a title held back by the director limit can enter now, since the other refusals still
    // stand. It goes to the end of the list, whatever its score.
    if (picked.size() < kMaxPicked) {
        for (const Scored &s : std::as_const(scored))
            tryAdd(pool.at(s.order), true);
    }
    return picked;
}

} // namespace RelatedTitles
