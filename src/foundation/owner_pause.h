#pragma once

#include "foundation/clock.h"

#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <memory>
#include <utility>

// A pause of an object's coroutine on its clock. It ends when its time has passed or when the
// object goes, whichever comes first: the coroutine then finds its guard empty and returns,
// instead of waiting to the end of the process on a timer that will not fire again (a clock's
// plain sleep outlives the object that slept).
class OwnerPause final : public QObject
{
public:
    OwnerPause(Clock *clock, qint64 ms, QObject *owner)
        : m_timer(clock->createTimer(this))
    {
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, &OwnerPause::end);
        if (owner)
            connect(owner, &QObject::destroyed, this, &OwnerPause::end);
        m_timer->start(ms);
    }

    void end()
    {
        m_timer->stop();
        m_ended = true;
        if (std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    // A plain pointer: g++ 12 copies an awaited object's temporaries.
    struct Ended
    {
        OwnerPause *pause;
        [[nodiscard]] bool await_ready() const noexcept { return pause->m_ended; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { pause->m_waiting = waiting; }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Ended ended() { return Ended{this}; }

private:
    ClockTimer *m_timer;
    std::coroutine_handle<> m_waiting;
    bool m_ended = false;
};

// Waits `ms` on `clock`, or until `owner` goes.
inline QCoro::Task<> pauseWhileAlive(QObject *owner, Clock *clock, qint64 ms)
{
    const std::unique_ptr<OwnerPause, void (*)(OwnerPause *)> pause(new OwnerPause(clock, ms, owner),
                                                                    [](OwnerPause *p) { p->deleteLater(); });
    co_await pause->ended();
}
