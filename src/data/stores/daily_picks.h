#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class Clock;
class Preferences;

// What the daily choice needs to know of a title.
struct DailyPickCandidate
{
    qint64 id = 0;
    bool hasLinks = false;
    // Has both a poster and a backdrop.
    bool illustrated = false;
};

// Today's two titles per category (movies, series, anime): chosen by a per-day hash of each
// title id, the same for the whole local calendar day and across restarts, new after local
// midnight. The ids chosen for a day are kept under "nivra_daily_picks_v1".
//
// The title type T is any record with `id`, `posterUrl`, `backdropUrl` and `hasLinks()`
// (the catalogue record).
class DailyPicks
{
public:
    static constexpr auto kKey = "nivra_daily_picks_v1";
    enum Category { Movies = 1, Series = 2, Anime = 3 };

    DailyPicks(Preferences *prefs, Clock *clock);

    // FNV-1a (64 bit) over the UTF-16 code units of the text.
    static quint64 fnv1a64(const QString &text);
    // The order key of a title on a day: FNV-1a of "<id>#<day>", SplitMix64-finalised,
    // read as a signed integer.
    static qint64 dailyKey(qint64 titleId, qint64 dayIndex);
    // Days from 1970-01-01 to the local calendar date of `msSinceEpoch`.
    static qint64 dayIndexOf(qint64 msSinceEpoch);
    [[nodiscard]] qint64 currentDayIndex() const;

    // Reads the saved picks once, then rotates when the day changed.
    void load();
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    // The candidate pools from the home data. `fromFinalAnswer` marks pools built from the
    // server's final answer; only those may fix the very first picks of an installation.
    template<typename T>
    void setPools(const QList<T> &movies, const QList<T> &series, const QList<T> &anime, bool fromFinalAnswer)
    {
        setCandidatePools(candidates(movies), candidates(series), candidates(anime), fromFinalAnswer);
    }
    void setCandidatePools(const QList<DailyPickCandidate> &movies, const QList<DailyPickCandidate> &series,
                           const QList<DailyPickCandidate> &anime, bool fromFinalAnswer);
    [[nodiscard]] bool poolsReady() const { return m_poolsReady; }

    // At most 2 titles of the pool, computed for today.
    template<typename T>
    [[nodiscard]] QList<T> picksOfDay(const QList<T> &pool) const
    {
        return select(pool, pickIndices(candidates(pool)));
    }
    // The saved picks of today when they are in the pool, else computed from it.
    template<typename T>
    [[nodiscard]] QList<T> picksFor(const QList<T> &pool, int category)
    {
        return select(pool, picksForIndices(candidates(pool), category));
    }
    // Like picksFor, topped up to 2 from the fallback pool's illustrated titles.
    template<typename T>
    [[nodiscard]] QList<T> picksForGuaranteed(const QList<T> &pool, const QList<T> &fallback, int category)
    {
        QList<T> picks = picksFor(pool, category);
        if (picks.size() >= 2)
            return picks;
        QSet<qint64> taken;
        for (const T &t : picks)
            taken.insert(t.id);
        QList<T> extra;
        for (const T &t : fallback) {
            if (t.id > 0 && !taken.contains(t.id) && !t.posterUrl.isEmpty() && !t.backdropUrl.isEmpty())
                extra.append(t);
        }
        if (extra.isEmpty())
            return picks;
        picks.append(picksOfDay(extra));
        return picks.mid(0, 2);
    }

    // The saved state, for inspection.
    [[nodiscard]] std::optional<qint64> savedDay() const { return m_day; }
    [[nodiscard]] QList<qint64> savedIds(int category) const;

    // The non-template core: indices into the given candidates.
    [[nodiscard]] QList<int> pickIndices(const QList<DailyPickCandidate> &pool) const;
    [[nodiscard]] QList<int> picksForIndices(const QList<DailyPickCandidate> &pool, int category);

private:
    template<typename T>
    static QList<DailyPickCandidate> candidates(const QList<T> &pool)
    {
        QList<DailyPickCandidate> out;
        out.reserve(pool.size());
        for (const T &t : pool)
            out.append({t.id, t.hasLinks(), !t.posterUrl.isEmpty() && !t.backdropUrl.isEmpty()});
        return out;
    }
    template<typename T>
    static QList<T> select(const QList<T> &pool, const QList<int> &indices)
    {
        QList<T> out;
        for (int i : indices)
            out.append(pool.at(i));
        return out;
    }

    void maybeRotate();
    void persist();
    QList<qint64> &idsOf(int category);

    Preferences *m_prefs;
    Clock *m_clock;
    bool m_loaded = false;
    std::optional<qint64> m_day;
    QList<qint64> m_movieIds;
    QList<qint64> m_seriesIds;
    QList<qint64> m_animeIds;
    std::optional<QList<DailyPickCandidate>> m_moviePool;
    std::optional<QList<DailyPickCandidate>> m_seriesPool;
    std::optional<QList<DailyPickCandidate>> m_animePool;
    bool m_poolsReady = false;
};
