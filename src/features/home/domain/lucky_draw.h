#pragma once

#include "data/models/movie.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <random>

class Clock;

// The ids dealt as lucky-draw tickets by any section in this process, oldest first; at most
// 400, the oldest leaving first. An id dealt again keeps its first place.
class LuckyDrawHistory
{
public:
    static constexpr int kLimit = 400;

    static LuckyDrawHistory &shared();

    void add(qint64 id);
    [[nodiscard]] bool contains(qint64 id) const { return m_ids.contains(id); }
    [[nodiscard]] const QList<qint64> &ids() const { return m_order; }
    void clear();

private:
    QList<qint64> m_order;
    QSet<qint64> m_ids;
};

// The section's one source of chance: the shuffle and the top-up page. Seeded in tests,
// from the system's entropy otherwise.
class LuckyDrawRandom
{
public:
    explicit LuckyDrawRandom(std::optional<quint32> seed = std::nullopt);
    // Uniform in [low, high].
    int between(int low, int high);
    template<typename T>
    void shuffle(QList<T> &items)
    {
        // Fisher-Yates from the end, drawing each index through between() so that every
        // random choice of the section goes through one generator.
        for (qsizetype i = items.size() - 1; i > 0; --i)
            items.swapItemsAt(i, between(0, int(i)));
    }

private:
    std::mt19937 m_engine;
};

// The dealing of the lucky draw: up to five random titles from the home data's random pool and
// the titles fetched by top-ups, avoiding the titles shown elsewhere on the home tab and those
// dealt recently, preferring titles that can be played. The view's animations are the
// section's; this object only says what is dealt and when.
class LuckyDraw : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTickets = 5;
    static constexpr int kTopUpBelow = 15;
    static constexpr qint64 kRedrawTopUpWaitMs = 4000;
    static constexpr qint64 kRedrawPauseMs = 110;

    // One random page of the catalogue ("all", 60 titles); throws on failure.
    using FetchPage = std::function<QCoro::Task<QList<Movie>>(int page)>;
    // The tickets' exit before a new draw (awaited; the section animates them out).
    using HideTickets = std::function<QCoro::Task<>()>;

    LuckyDraw(FetchPage fetch, Clock *clock, LuckyDrawHistory *history, std::optional<quint32> seed = std::nullopt,
              QObject *parent = nullptr);

    void setHideTickets(HideTickets hide) { m_hide = std::move(hide); }

    // New arguments from the home page. Without tickets and with a pool, a first deal.
    void update(const QList<Movie> &pool, const QSet<qint64> &excluded);

    [[nodiscard]] QList<Movie> usablePool(bool relaxHistory = false, bool relaxExclude = false) const;
    void pick();
    QCoro::Task<> topUpPool();
    QCoro::Task<> redraw();
    void onTicketRevealed();

    [[nodiscard]] const QList<Movie> &tickets() const { return m_tickets; }
    [[nodiscard]] int drawNumber() const { return m_drawNumber; }
    [[nodiscard]] int revealedCount() const { return m_revealed; }
    [[nodiscard]] const QList<Movie> &extraPool() const { return m_extraPool; }
    [[nodiscard]] bool topUpRunning() const { return m_topUpRunning; }
    [[nodiscard]] bool redrawing() const { return m_redrawing; }
    [[nodiscard]] int topUpRequests() const { return m_topUpRequests; }
    // The key of ticket `index` of this draw: a new draw starts every ticket unscratched.
    [[nodiscard]] QString ticketKey(int index) const;

Q_SIGNALS:
    void ticketsChanged();
    void revealedChanged();
    void redrawingChanged();
    // A ticket was revealed (the lights boost), and all of them (the celebration).
    void boosted();
    void celebrated();
    void topUpFinished();

private:
    FetchPage m_fetch;
    HideTickets m_hide;
    QPointer<Clock> m_clock;
    LuckyDrawHistory *m_history;
    LuckyDrawRandom m_random;
    QList<Movie> m_pool;
    QSet<qint64> m_excluded;
    QList<Movie> m_tickets;
    QList<Movie> m_extraPool;
    int m_drawNumber = 0;
    int m_revealed = 0;
    bool m_topUpRunning = false;
    bool m_redrawing = false;
    int m_topUpRequests = 0;
};
