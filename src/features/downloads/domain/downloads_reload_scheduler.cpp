/*
 * Folds bursts of change events into single reload signals. The first event starts a one-shot
 * timer, and later ones find m_pending set and are dropped until it fires: events at 0, 50 and 150
 * ms give one reload at 200 ms. While covered, events only set m_reloadOnReturn, which uncovering
 * turns into a delayed reload. Both timers look at m_covered again when they fire, because it can
 * change during the wait.
 */
#include "downloads_reload_scheduler.h"

#include "foundation/clock.h"

DownloadsReloadScheduler::DownloadsReloadScheduler(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? clock : Clock::system())
{
    m_timer = m_clock->createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this] {
        m_pending = false;
        // Covered after the burst began: the reload belongs to the return.
        if (m_covered) {
            m_reloadOnReturn = true;
            return;
        }
        Q_EMIT reloadRequested();
    });
    m_returnTimer = m_clock->createTimer(this);
    m_returnTimer->setSingleShot(true);
    connect(m_returnTimer, &ClockTimer::timeout, this, [this] {
        // Covered again during the wait: the reload waits for the next return.
        if (m_covered) {
            m_reloadOnReturn = true;
            return;
        }
        Q_EMIT reloadRequested();
    });
}

void DownloadsReloadScheduler::notifyChange()
{
    if (m_covered) {
        m_reloadOnReturn = true;
        return;
    }
    if (m_pending)
        return;
    m_pending = true;
    m_timer->stop();
    m_timer->start(kCoalesceMs);
}

void DownloadsReloadScheduler::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    if (!covered && m_reloadOnReturn) {
        // Cleared before the wait, so covering and uncovering again within it does not restart the
        // timer; the running one still fires.
        m_reloadOnReturn = false;
        m_returnTimer->stop();
        m_returnTimer->start(kReturnDelayMs);
    }
}

void DownloadsReloadScheduler::cancelPending()
{
    // Only the coalesced reload is dropped; a catch-up reload on m_returnTimer keeps running.
    m_pending = false;
    m_timer->stop();
}
