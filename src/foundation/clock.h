#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>


#include <QCoroTask>

#include <functional>
#include <memory>

// A timer that runs on a Clock: a real QTimer on the system clock, a virtual one on a fake
// clock. Single-shot or periodic, restartable.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ClockTimer() override = default;

    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    [[nodiscard]] bool isSingleShot() const { return m_singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool m_singleShot = false;
};

// The time source of the app. Everything that measures ages, expiries or schedules asks a
// Clock, so tests can move time forward in milliseconds.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clock() override = default;

    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // A new timer, owned by `parent`.
    [[nodiscard]] virtual ClockTimer *createTimer(QObject *parent) = 0;

    [[nodiscard]] QDateTime nowUtc() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }
    // UTC ISO 8601 with milliseconds, ending in "Z" (the form every store writes).
    [[nodiscard]] QString nowIsoUtc() const;

    // Runs `fn` once after `ms` on this clock, unless `context` is gone by then.
    void singleShot(qint64 ms, QObject *context, std::function<void()> fn);
    // Resumes the awaiting coroutine after `ms` on this clock.
    QCoro::Task<> sleep(qint64 ms);

    // The process-wide system clock.
    static Clock *system();
};

class SystemClock final : public Clock
{
    Q_OBJECT

public:
    using Clock::Clock;
    [[nodiscard]] qint64 nowMs() const override;
    [[nodiscard]] ClockTimer *createTimer(QObject *parent) override;
};

// Formats a UTC instant the way the stores write times: "2024-05-01T10:20:30.000Z".
QString isoUtc(const QDateTime &t);
// Reads a server or store time; a text without a zone is taken as UTC. Invalid on failure.
QDateTime parseTimeUtc(const QString &text);
