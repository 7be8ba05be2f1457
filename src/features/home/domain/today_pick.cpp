/*
 * Scores a title for display and keeps the titles of one pick box up to date. New lists enter
 * through update(), which stores them and resolves at once, and the clock's repeating timer later
 * resolves the same stored lists again. Listeners hear of a result only when its ids or their
 * order differ from the last.
 */
#include "today_pick.h"

#include "data/stores/daily_picks.h"
#include "foundation/clock.h"

#include <algorithm>
#include <cmath>

double todayPickScore(const Movie &title)
{
    double r = title.rating;
    // Negated so that a NaN rating also falls through to the IMDb text.
    if (!(r > 0)) {
        bool ok = false;
        const double imdb = title.imdbScore ? title.imdbScore->trimmed().toDouble(&ok) : 0;
        r = ok && std::isfinite(imdb) ? imdb : 0;
    }
    // A value of 85 becomes 8.5, and 850 becomes 8.5 as well; exactly 10 stays 10.
    if (r > 10 && r <= 100)
        r /= 10;
    else if (r > 100)
        r /= 100;
    return std::clamp(r, 0.0, 10.0);
}

bool sameTitleIds(const QList<Movie> &a, const QList<Movie> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

TodayPickBox::TodayPickBox(DailyPicks *daily, Clock *clock, int kind, QObject *parent)
    : QObject(parent)
    , m_daily(daily)
    , m_clock(clock)
    , m_kind(kind)
{
    if (m_clock) {
        m_timer = m_clock->createTimer(this);
        connect(m_timer, &ClockTimer::timeout, this, &TodayPickBox::resolve);
        m_timer->start(kReResolveMs);
    }
}

void TodayPickBox::update(const QList<Movie> &candidates, const QList<Movie> &fallback)
{
    // The same list objects as before: the home page rebuilt without new data.
    if (m_given && candidates.isSharedWith(m_candidates) && fallback.isSharedWith(m_fallback))
        return;
    m_given = true;
    m_candidates = candidates;
    m_fallback = fallback;
    resolve();
}

void TodayPickBox::resolve()
{
    // The timer can fire before the first update(), when there are no lists yet.
    if (!m_daily || !m_given)
        return;
    ++m_resolves;
    const QList<Movie> picks = m_daily->picksForGuaranteed(m_candidates, m_fallback, m_kind);
    if (sameTitleIds(picks, m_picks))
        return;
    m_picks = picks;
    Q_EMIT picksChanged();
}
