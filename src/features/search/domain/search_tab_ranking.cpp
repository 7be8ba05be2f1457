#include "search_tab_ranking.h"

#include "data/search/movie_search_engine.h"

#include <QSet>

#include <algorithm>

namespace SearchTabRanking {

namespace {

struct Scored
{
    qsizetype at;
    int score;
};

// Keeps the positive scores when there are any, then sorts best first, ties by position.
// `titleAt` gives the title at a position; each kept title is copied once, into the answer.
template<typename TitleAt>
QList<Movie> rankScored(TitleAt titleAt, std::vector<Scored> scored, bool keepAllWhenNonePositive)
{
    const bool anyPositive = std::any_of(scored.begin(), scored.end(), [](const Scored &s) { return s.score > 0; });
    if (anyPositive)
        std::erase_if(scored, [](const Scored &s) { return s.score <= 0; });
    else if (!keepAllWhenNonePositive)
        scored.clear();
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    QList<Movie> out;
    out.reserve(qsizetype(scored.size()));
    for (const Scored &s : scored)
        out.append(titleAt(s.at));
    return out;
}

} // namespace

QList<Movie> mergeAndRank(MovieSearchEngine *engine, const QList<Movie> &local, const QList<Movie> &server,
                          const QString &query)
{
    const QString qq = query.toLower();
    // The titles met are pointed at, not copied: a title is a few dozen texts, and copying
    // hundreds of them twice over (into this list, then into the answer) reads as many cold
    // lines of memory, a good part of a frame while the catalogue downloads beside.
    std::vector<const Movie *> met;
    met.reserve(size_t(local.size() + server.size()));
    QSet<qint64> seen;
    seen.reserve(local.size() + server.size());
    for (const QList<Movie> *list : {&local, &server}) {
        for (const Movie &m : *list) {
            if (seen.contains(m.id))
                continue;
            seen.insert(m.id);
            met.push_back(&m);
        }
    }
    std::vector<Scored> scored;
    scored.reserve(met.size());
    for (size_t i = 0; i < met.size(); ++i)
        scored.push_back({qsizetype(i), engine ? engine->scoreMovie(*met[i], qq) : 0});
    return rankScored([&met](qsizetype at) -> const Movie & { return *met[size_t(at)]; }, std::move(scored), true);
}

QList<Movie> keptFromPage(MovieSearchEngine *engine, const QList<Movie> &shown, const QList<Movie> &page,
                          const QString &query)
{
    const QString qq = query.trimmed().toLower();
    QSet<qint64> ids;
    for (const Movie &m : shown)
        ids.insert(m.id);
    QList<Movie> fresh;
    std::vector<Scored> scored;
    for (const Movie &m : page) {
        if (ids.contains(m.id))
            continue;
        ids.insert(m.id);
        scored.push_back({fresh.size(), engine ? engine->scoreMovie(m, qq) : 0});
        fresh.append(m);
    }
    const bool anyPositive = std::any_of(scored.begin(), scored.end(), [](const Scored &s) { return s.score > 0; });
    if (!anyPositive && engine) {
        const bool shownPositive = std::any_of(shown.begin(), shown.end(),
                                               [&](const Movie &m) { return engine->scoreMovie(m, qq) > 0; });
        if (shownPositive)
            return {};
    }
    return rankScored([&fresh](qsizetype at) -> const Movie & { return fresh.at(at); }, std::move(scored), true);
}

QList<Movie> topByViews(QList<Movie> titles, int count)
{
    std::stable_sort(titles.begin(), titles.end(), [](const Movie &a, const Movie &b) { return a.viewsCount > b.viewsCount; });
    return titles.mid(0, count);
}

QList<Movie> topByRating(QList<Movie> titles, int count)
{
    std::stable_sort(titles.begin(), titles.end(), [](const Movie &a, const Movie &b) { return a.rating > b.rating; });
    return titles.mid(0, count);
}

QString shownError(const QString &text)
{
    static const QString prefix = QStringLiteral("ApiException: ");
    QString out = text;
    const qsizetype at = out.indexOf(prefix);
    if (at >= 0)
        out.remove(at, prefix.size());
    return out;
}

} // namespace SearchTabRanking
