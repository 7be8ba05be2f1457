#include "home_life_cycle.h"

#include "foundation/clock.h"

#include <QDateTime>

HomeLifeCycle::HomeLifeCycle(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_debounce(clock->createTimer(this))
    , m_dayTimer(clock->createTimer(this))
{
    m_debounce->setSingleShot(true);
    connect(m_debounce, &ClockTimer::timeout, this, [this] {
        if (m_active)
            Q_EMIT mergeRequested();
    });
    m_day = localDay();
    connect(m_dayTimer, &ClockTimer::timeout, this, &HomeLifeCycle::checkDay);
    m_dayTimer->start(kDayCheckMs);
}

int HomeLifeCycle::localDay() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).toLocalTime().date().day();
}

void HomeLifeCycle::checkDay()
{
    if (!m_active)
        return;
    const int day = localDay();
    if (day != m_day) {
        m_day = day;
        Q_EMIT dayChanged();
    }
}

void HomeLifeCycle::start(int tab, const std::optional<QString> &topRoute, int stackLength, int offlineCounter)
{
    m_lastTopRoute = topRoute;
    m_lastStackLength = stackLength;
    m_homeVisible = tab == 0 && !topRoute;
    m_lastOfflineCounter = offlineCounter;
}

void HomeLifeCycle::later(qint64 ms, void (HomeLifeCycle::*signal)())
{
    // Plain delays, never cancelled: each one is a request of its own.
    m_clock->singleShot(ms, this, [this, signal] {
        if (m_active)
            Q_EMIT(this->*signal)();
    });
}

void HomeLifeCycle::navigationChanged(int tab, const std::optional<QString> &topRoute, int stackLength)
{
    if (!m_active)
        return;
    if (stackLength < m_lastStackLength)
        later(kStackShrinkMergeMs, &HomeLifeCycle::mergeRequested);
    const bool visible = tab == 0 && !topRoute;
    if (visible && !m_homeVisible)
        later(kTabShownMergeMs, &HomeLifeCycle::mergeRequested);
    m_homeVisible = visible;
    if (m_lastTopRoute && !topRoute) {
        Q_EMIT hiddenReloadRequested();
        later(kFirstReloadMs, &HomeLifeCycle::reloadRequested);
        later(kSecondReloadMs, &HomeLifeCycle::reloadRequested);
    }
    m_lastTopRoute = topRoute;
    m_lastStackLength = stackLength;
}

void HomeLifeCycle::offlineCounterChanged(int counter)
{
    if (counter == m_lastOfflineCounter)
        return;
    m_lastOfflineCounter = counter;
    m_debounce->start(kOfflineDebounceMs);
}
