/*
 * Keeps timers that fire only from advance(), which steps from one deadline to the next and emits
 * timeout() in the caller's stack. Each timer takes its deadline from the clock's current time.
 * The clock holds weak pointers, so a deleted timer simply drops out.
 */
#include "fake_clock.h"

class FakeTimer final : public ClockTimer
{
public:
    FakeTimer(FakeClock *clock, QObject *parent)
        : ClockTimer(parent)
        , m_clock(clock)
    {
    }
    void start(qint64 intervalMs) override
    {
        m_interval = std::max<qint64>(0, intervalMs);
        m_deadline = m_clock->nowMs() + m_interval;
        m_active = true;
    }
    void stop() override { m_active = false; }
    [[nodiscard]] bool isActive() const override { return m_active; }

    QPointer<FakeClock> m_clock;
    qint64 m_interval = 0;
    qint64 m_deadline = 0;
    bool m_active = false;
};

FakeClock::FakeClock(qint64 startMs, QObject *parent)
    : Clock(parent)
    , m_now(startMs)
{
}

ClockTimer *FakeClock::createTimer(QObject *parent)
{
    auto *t = new FakeTimer(this, parent);
    m_timers.append(t);
    return t;
}

int FakeClock::activeTimers() const
{
    int n = 0;
    for (const auto &t : m_timers)
        n += (t && t->m_active) ? 1 : 0;
    return n;
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        m_timers.removeAll(nullptr);
        FakeTimer *next = nullptr;
        for (const auto &t : m_timers) {
            // On equal deadlines the timer created first wins.
            if (t && t->m_active && t->m_deadline <= target && (!next || t->m_deadline < next->m_deadline))
                next = t;
        }
        if (!next)
            break;
        m_now = std::max(m_now, next->m_deadline);
        // A repeating timer moves on by at least 1 ms, or an interval of 0 would keep this loop
        // going forever.
        if (next->isSingleShot())
            next->m_active = false;
        else
            next->m_deadline = m_now + std::max<qint64>(1, next->m_interval);
        // Emitted last, so a slot may stop or restart the timer.
        Q_EMIT next->timeout();
    }
    m_now = target;
}
