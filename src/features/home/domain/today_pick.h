#pragma once

#include "data/models/movie.h"

#include <QList>
#include <QObject>
#include <QPointer>

class Clock;
class ClockTimer;
class DailyPicks;

// The score from 0 to 10 a today's-pick card shows: the rating, else the IMDb text; values
// given out of 100 or 1000 are brought back to ten.
double todayPickScore(const Movie &title);
// Both lists hold the same ids in the same order.
bool sameTitleIds(const QList<Movie> &a, const QList<Movie> &b);

// Which two titles a today's-pick box shows: the day's picks of its kind, resolved when the
// home page hands over new lists and again every 60 s while the box exists, so the picks move
// to the new day's titles shortly after midnight. The picks change only when their ids do.
class TodayPickBox : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kReResolveMs = 60000;

    TodayPickBox(DailyPicks *daily, Clock *clock, int kind, QObject *parent = nullptr);

    // New lists from the home page; the very same lists as before change nothing.
    void update(const QList<Movie> &candidates, const QList<Movie> &fallback);

    [[nodiscard]] const QList<Movie> &picks() const { return m_picks; }
    [[nodiscard]] int resolves() const { return m_resolves; }

Q_SIGNALS:
    void picksChanged();

private:
    void resolve();

    DailyPicks *m_daily;
    QPointer<Clock> m_clock;
    int m_kind;
    QList<Movie> m_candidates;
    QList<Movie> m_fallback;
    bool m_given = false;
    QList<Movie> m_picks;
    ClockTimer *m_timer = nullptr;
    int m_resolves = 0;
};
