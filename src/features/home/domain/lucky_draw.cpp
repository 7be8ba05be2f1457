/*
 * Deals up to five random titles at a time and refills the supply when it runs low. update()
 * stores the pool and the exclusions; pick() filters them through usablePool(), shuffles, records
 * the dealt ids in the history and announces the tickets. A short pool starts topUpPool(), which
 * fetches one random page into an extra pool and deals again if fewer than three tickets are out.
 * redraw() is a coroutine around pick() that waits for the old tickets to leave, for a limited
 * time on the top-up, and for a closing pause.
 */
#include "lucky_draw.h"

#include "foundation/clock.h"

#include <QLoggingCategory>
#include <QCoroSignal>

Q_LOGGING_CATEGORY(lcLuckyDraw, "nivra.home")

LuckyDrawHistory &LuckyDrawHistory::shared()
{
    static LuckyDrawHistory history;
    return history;
}

void LuckyDrawHistory::add(qint64 id)
{
    if (m_ids.contains(id))
        return;
    m_ids.insert(id);
    m_order.append(id);
    // The list keeps the age and the set the lookup, so the 401st id drops the oldest from both.
    while (m_order.size() > kLimit)
        m_ids.remove(m_order.takeFirst());
}

void LuckyDrawHistory::clear()
{
    m_order.clear();
    m_ids.clear();
}

LuckyDrawRandom::LuckyDrawRandom(std::optional<quint32> seed)
    : m_engine(seed ? *seed : std::random_device{}())
{
}

int LuckyDrawRandom::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_engine);
}

LuckyDraw::LuckyDraw(FetchPage fetch, Clock *clock, LuckyDrawHistory *history, std::optional<quint32> seed, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
    , m_clock(clock)
    , m_history(history ? history : &LuckyDrawHistory::shared())
    , m_random(seed)
{
}

void LuckyDraw::update(const QList<Movie> &pool, const QSet<qint64> &excluded)
{
    m_pool = pool;
    m_excluded = excluded;
    // Tickets already dealt stay when new data arrives; the new pool counts from the next deal.
    if (m_tickets.isEmpty() && !m_pool.isEmpty())
        pick();
}

QList<Movie> LuckyDraw::usablePool(bool relaxHistory, bool relaxExclude) const
{
    QList<Movie> all;
    QList<Movie> playable;
    QSet<qint64> seen;
    const auto consider = [&](const Movie &movie) {
        if (movie.id == 0 || seen.contains(movie.id))
            return;
        seen.insert(movie.id);
        if (!relaxExclude && m_excluded.contains(movie.id))
            return;
        if (!relaxHistory && m_history->contains(movie.id))
            return;
        all.append(movie);
        if (movie.hasLinks())
            playable.append(movie);
    };
    for (const Movie &movie : m_pool)
        consider(movie);
    for (const Movie &movie : m_extraPool)
        consider(movie);
    // One playable title is not enough to drop the others: the preference needs two.
    return playable.size() >= 2 ? playable : all;
}

void LuckyDraw::pick()
{
    QList<Movie> pool = usablePool();
    if (pool.size() < kTickets) {
        QList<Movie> relaxed = usablePool(true, false);
        // Admitting dealt titles can shrink the result: four titles with one playable give 4, but
        // a second playable one narrows the pool to 2. The larger pool wins.
        if (relaxed.size() > pool.size())
            pool = std::move(relaxed);
    }
    if (pool.isEmpty())
        pool = usablePool(true, true);
    if (pool.isEmpty()) {
        m_tickets.clear();
        Q_EMIT ticketsChanged();
        QCoro::connect(topUpPool(), this, [] {});
        return;
    }
    m_random.shuffle(pool);
    m_tickets = pool.mid(0, std::min<qsizetype>(kTickets, pool.size()));
    for (const Movie &ticket : std::as_const(m_tickets))
        m_history->add(ticket.id);
    Q_EMIT ticketsChanged();
    if (pool.size() < kTopUpBelow)
        QCoro::connect(topUpPool(), this, [] {});
}

QCoro::Task<> LuckyDraw::topUpPool()
{
    if (m_topUpRunning || !m_fetch)
        co_return;
    m_topUpRunning = true;
    QPointer<LuckyDraw> self(this);
    QList<Movie> fetched;
    try {
        ++m_topUpRequests;
        const QList<Movie> page = co_await m_fetch(m_random.between(1, 1000));
        for (const Movie &movie : page) {
            if (movie.id != 0)
                fetched.append(movie);
        }
    } catch (const std::exception &error) {
        // A failed top-up changes nothing: the next deal asks again.
        if (self)
            qCInfo(lcLuckyDraw) << "lucky draw: top-up failed:" << error.what();
    }
    // The draw may have been destroyed during the fetch, so its members are out of reach until
    // this check.
    if (!self)
        co_return;
    if (!fetched.isEmpty()) {
        m_extraPool.append(fetched);
        if (m_tickets.size() < 3)
            pick();
    }
    // Cleared only after pick(), whose own topUpPool() call then returns at the guard instead of
    // fetching again in a loop.
    m_topUpRunning = false;
    Q_EMIT topUpFinished();
}

QCoro::Task<> LuckyDraw::redraw()
{
    if (m_redrawing)
        co_return;
    QPointer<LuckyDraw> self(this);
    m_redrawing = true;
    Q_EMIT redrawingChanged();
    if (!m_tickets.isEmpty() && m_hide) {
        co_await m_hide();
        if (!self)
            co_return;
    }
    m_revealed = 0;
    // Raised before pick() so that listeners to ticketsChanged already see the new keys.
    ++m_drawNumber;
    Q_EMIT revealedChanged();
    pick();
    if (m_tickets.size() < kTickets) {
        // Wait for the top-up at most 4 s; it may still add its titles later.
        if (!m_topUpRunning)
            QCoro::connect(topUpPool(), this, [] {});
        if (m_topUpRunning && m_clock) {
            ClockTimer *limit = m_clock->createTimer(this);
            limit->setSingleShot(true);
            // An early finish emits the timer's own timeout, so the single await below ends on
            // either the top-up or the limit.
            connect(this, &LuckyDraw::topUpFinished, limit, [limit] {
                limit->stop();
                Q_EMIT limit->timeout();
            });
            limit->start(kRedrawTopUpWaitMs);
            co_await qCoro(limit, &ClockTimer::timeout);
            if (!self)
                co_return;
            limit->deleteLater();
        }
        // pick() deals a whole new hand here; it does not add to the tickets already out.
        if (m_tickets.size() < kTickets)
            pick();
    }
    if (m_clock)
        co_await m_clock->sleep(kRedrawPauseMs);
    if (!self)
        co_return;
    m_redrawing = false;
    Q_EMIT redrawingChanged();
}

void LuckyDraw::onTicketRevealed()
{
    ++m_revealed;
    Q_EMIT revealedChanged();
    Q_EMIT boosted();
    if (!m_tickets.isEmpty() && m_revealed >= m_tickets.size())
        Q_EMIT celebrated();
}

QString LuckyDraw::ticketKey(int index) const
{
    return QStringLiteral("lucky_%1_%2").arg(m_drawNumber).arg(index);
}
