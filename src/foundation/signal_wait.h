#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <chrono>
#include <memory>

// Settles once, with whether the awaited signal came before the time ran out.
class SignalWaitRelay : public QObject
{
    Q_OBJECT

public:
    void settle(bool arrived)
    {
        if (m_settled)
            return;
        m_settled = true;
        Q_EMIT settled(arrived);
    }

Q_SIGNALS:
    void settled(bool arrived);

private:
    bool m_settled = false;
};

// Waits for a signal of `source` for at most `timeout`; true when the signal came in time.
//
// QCoro's own form with a time-out is not safe on a busy machine: when the signal is emitted just
// before the time-out fires, its queued delivery reaches the awaiter after the time-out resumed
// the coroutine and destroyed it, and calls into freed memory. Here both the signal and the timer
// only touch a relay that lives in the coroutine's frame; connections to it end with it, and a
// second settlement is ignored.
template<typename T, typename Signal>
QCoro::Task<bool> signalWithin(T *source, Signal signal, std::chrono::milliseconds timeout)
{
    if (!source)
        co_return false;
    auto relay = std::make_unique<SignalWaitRelay>();
    SignalWaitRelay *r = relay.get();
    QObject::connect(source, signal, r, [r] { r->settle(true); });
    QObject::connect(source, &QObject::destroyed, r, [r] { r->settle(false); });
    QTimer::singleShot(timeout, r, [r] { r->settle(false); });
    const bool arrived = co_await qCoro(r, &SignalWaitRelay::settled);
    co_return arrived;
}
