#pragma once

#include "foundation/clock.h"

#include <QList>
#include <QPointer>

// A clock whose time moves only when a test says so. Timers created on it fire, in time
// order, while advance() passes their deadlines.
class FakeClock final : public Clock
{
    Q_OBJECT

public:
    explicit FakeClock(qint64 startMs = 1717200000000, QObject *parent = nullptr); // 2024-06-01T00:00:00Z

    [[nodiscard]] qint64 nowMs() const override { return m_now; }
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override;

    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    void setNow(qint64 ms) { m_now = ms; }
    void setNowUtc(const QDateTime &t) { m_now = t.toMSecsSinceEpoch(); }
    // Number of running timers.
    [[nodiscard]] int activeTimers() const;

private:
    friend class FakeTimer;
    qint64 m_now;
    QList<QPointer<class FakeTimer>> m_timers;
};
