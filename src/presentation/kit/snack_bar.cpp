/*
 * Holds one message at a time: show() overwrites it and starts a single-shot timer whose timeout
 * calls hide().
 */
#include "snack_bar.h"

#include "foundation/clock.h"

SnackBarState::SnackBarState(QObject *parent)
    : SnackBarState(nullptr, parent)
{
}

SnackBarState::SnackBarState(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void SnackBarState::show(const QString &text, bool danger, qint64 durationMs)
{
    if (!m_timer) {
        m_timer = (m_clock ? m_clock.data() : Clock::system())->createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, &SnackBarState::hide);
    }
    m_text = text;
    m_danger = danger;
    m_shown = true;
    m_timer->start(durationMs);
    Q_EMIT changed();
}

void SnackBarState::hide()
{
    if (m_timer)
        m_timer->stop();
    // A repeated hide emits nothing. Text and danger flag keep their values after hiding; only the
    // shown flag changes.
    if (!m_shown)
        return;
    m_shown = false;
    Q_EMIT changed();
}
