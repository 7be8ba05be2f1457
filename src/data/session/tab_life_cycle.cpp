/*
 * Turns navigation, offline-counter and clock input into signals by comparing each new value with
 * the last one kept. start() sets that baseline without emitting, so it belongs before the first
 * navigationChanged. Delayed requests test m_active when they fire, so those already scheduled
 * fall silent once the page is inactive.
 */
#include "tab_life_cycle.h"

#include "foundation/clock.h"

#include <QDateTime>

TabLifeCycle::TabLifeCycle(Clock *clock, int tabIndex, bool checksDay, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_tabIndex(tabIndex)
    , m_debounce(clock->createTimer(this))
{
    m_debounce->setSingleShot(true);
    connect(m_debounce, &ClockTimer::timeout, this, [this] {
        if (m_active)
            Q_EMIT mergeRequested();
    });
    m_day = localDay();
    if (checksDay) {
        m_dayTimer = clock->createTimer(this);
        connect(m_dayTimer, &ClockTimer::timeout, this, &TabLifeCycle::checkDay);
        m_dayTimer->start(kDayCheckMs);
    }
}

int TabLifeCycle::localDay() const
{
    // Day of the month, 1 to 31, so checkDay tests for a difference rather than growth: 31 to 1 is
    // a new day.
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).toLocalTime().date().day();
}

void TabLifeCycle::checkDay()
{
    // m_day stays as it was, so a day that turned while inactive is announced by the first check
    // after reactivation.
    if (!m_active)
        return;
    const int day = localDay();
    if (day != m_day) {
        m_day = day;
        Q_EMIT dayChanged();
    }
}

void TabLifeCycle::start(int tab, const std::optional<QString> &topRoute, int stackLength, int offlineCounter)
{
    m_lastTopRoute = topRoute;
    m_lastStackLength = stackLength;
    m_tabVisible = tab == m_tabIndex && !topRoute;
    m_lastOfflineCounter = offlineCounter;
}

void TabLifeCycle::later(qint64 ms, void (TabLifeCycle::*signal)())
{
    // Plain delays, never cancelled: each one is a request of its own.
    m_clock->singleShot(ms, this, [this, signal] {
        if (m_active)
            Q_EMIT(this->*signal)();
    });
}

void TabLifeCycle::navigationChanged(int tab, const std::optional<QString> &topRoute, int stackLength)
{
    if (!m_active)
        return;
    // The conditions are independent: closing the last route over the watched tab, stack 2 to 1,
    // asks for merges at 150 and 400 ms, a hidden reload now, and reloads at 1500 and 3000 ms.
    if (stackLength < m_lastStackLength)
        later(kStackShrinkMergeMs, &TabLifeCycle::mergeRequested);
    const bool visible = tab == m_tabIndex && !topRoute;
    if (visible && !m_tabVisible)
        later(kTabShownMergeMs, &TabLifeCycle::mergeRequested);
    m_tabVisible = visible;
    if (m_lastTopRoute && !topRoute) {
        Q_EMIT hiddenReloadRequested();
        later(kFirstReloadMs, &TabLifeCycle::reloadRequested);
        later(kSecondReloadMs, &TabLifeCycle::reloadRequested);
    }
    m_lastTopRoute = topRoute;
    m_lastStackLength = stackLength;
}

void TabLifeCycle::offlineCounterChanged(int counter)
{
    if (counter == m_lastOfflineCounter)
        return;
    m_lastOfflineCounter = counter;
    // Moves at 0 and 300 ms give one merge, at 700 ms.
    m_debounce->start(kOfflineDebounceMs);
}
