/*
 * Builds timed waits and UTC time text on two virtual calls, nowMs() and createTimer().
 * singleShot() and sleep() both take their timer from createTimer(), so a subclass that supplies
 * another kind of timer changes their timing too. isoUtc() and parseTimeUtc() convert between
 * instants and text without asking a clock.
 */
#include "clock.h"

#include <QCoroSignal>
#include <QTimer>

namespace {

class SystemTimer final : public ClockTimer
{
public:
    explicit SystemTimer(QObject *parent)
        : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(qint64 intervalMs) override
    {
        // The flag is copied only here, so setSingleShot() on a running timer takes effect at the
        // next start().
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(std::chrono::milliseconds(std::max<qint64>(0, intervalMs)));
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

QString Clock::nowIsoUtc() const
{
    return isoUtc(nowUtc());
}

void Clock::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    auto *timer = createTimer(this);
    timer->setSingleShot(true);
    QPointer<QObject> guard(context);
    // The receiver is the clock, not `context`: the timer is still released when `context` has
    // gone, and only `fn` is skipped. A null `context` skips it too.
    connect(timer, &ClockTimer::timeout, this, [timer, guard, fn = std::move(fn)] {
        timer->deleteLater();
        if (guard)
            fn();
    });
    timer->start(ms);
}

QCoro::Task<> Clock::sleep(qint64 ms)
{
    // The timer is released with deleteLater: the coroutine resumes inside its timeout signal.
    std::unique_ptr<ClockTimer, void (*)(ClockTimer *)> timer(createTimer(nullptr), [](ClockTimer *t) { t->deleteLater(); });
    timer->setSingleShot(true);
    timer->start(ms);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

Clock *Clock::system()
{
    static SystemClock clock;
    return &clock;
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

ClockTimer *SystemClock::createTimer(QObject *parent)
{
    return new SystemTimer(parent);
}

QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime parseTimeUtc(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    // "2024-05-01 10:20:30" (a common server form) reads like the ISO form.
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    if (!t.isValid())
        return {};
    // Relabels a zoneless text as UTC without shifting its hours. The date's own hyphens sit at 4
    // and 7, so one at 10 or later belongs to an offset such as "-03:30".
    if (t.timeSpec() == Qt::LocalTime && !s.endsWith(QLatin1Char('Z'))
        && !s.contains(QLatin1Char('+')) && s.lastIndexOf(QLatin1Char('-')) < 10) {
        t.setTimeSpec(Qt::UTC);
    }
    return t.toUTC();
}
