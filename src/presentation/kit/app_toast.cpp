#include "app_toast.h"

#include "foundation/clock.h"
#include "services/app_services.h"

#include <QTimer>

AppToast::AppToast(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

AppToast::~AppToast() = default;

AppToast *AppToast::instance()
{
    static AppToast *toast = new AppToast(nullptr);
    return toast;
}

AppToast *AppToast::create(QQmlEngine *, QJSEngine *)
{
    auto *t = instance();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

void AppToast::setClock(Clock *clock)
{
    m_clock = clock;
    dropTimer();
}

void AppToast::dropTimer()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_timerClock = nullptr;
}

void AppToast::runTimer(qint64 ms)
{
    // The toast outlives the services whose clock it runs on; a timer of a clock that has since
    // gone (or been replaced) would never fire, and the toast would stay up for good.
    Clock *now = clock();
    if (m_timer && m_timerClock != now)
        dropTimer();
    if (!m_timer) {
        m_timer = now->createTimer(this);
        m_timerClock = now;
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, &AppToast::timerEnded);
    }
    m_timer->start(ms);
}

void AppToast::timerEnded()
{
    if (m_leaving)
        clear();
    else
        dismiss();
}

Clock *AppToast::clock() const
{
    if (m_clock)
        return m_clock;
    if (AppServices *services = AppServices::instance())
        return services->clock();
    return Clock::system();
}

QColor AppToast::colorOf(ToastType type)
{
    switch (type) {
    case ToastType::Success:
        return QColor(0xFF34D058U);
    case ToastType::Error:
        return QColor(0xFFFF453AU);
    case ToastType::Info:
        return QColor(0xFF29A9EBU);
    }
    return QColor(0xFF29A9EBU);
}

int AppToast::glyphOf(ToastType type)
{
    switch (type) {
    case ToastType::Success:
        return 0xE3D8;
    case ToastType::Error:
        return 0xE717;
    case ToastType::Info:
        return 0xEA4F;
    }
    return 0xEA4F;
}

void AppToast::success(const QString &message, const QString &actionLabel, std::function<void()> onTap)
{
    show(message, actionLabel, kSuccessMs, std::move(onTap), ToastType::Success);
}

void AppToast::error(const QString &message)
{
    show(message, {}, kErrorMs, {}, ToastType::Error);
}

void AppToast::info(const QString &message, qint64 durationMs, std::function<void()> onTap)
{
    show(message, {}, durationMs > 0 ? durationMs : kInfoMs, std::move(onTap), ToastType::Info);
}

void AppToast::show(const QString &message, const QString &actionLabel, qint64 durationMs,
                    std::function<void()> onTap, ToastType type)
{
    // The toast on screen goes at once, in whatever state it is; its timer with it.
    if (m_timer)
        m_timer->stop();
    const bool wasLeaving = m_leaving;
    m_leaving = false;

    m_active = true;
    ++m_serial;
    m_message = message;
    m_type = type;
    m_actionLabel = actionLabel;
    m_onTap = std::move(onTap);

    runTimer(durationMs);
    Q_EMIT toastChanged();
    if (wasLeaving)
        Q_EMIT leavingChanged();
}

void AppToast::showToast(const QString &message, AppToast::ToastType type, const QString &actionLabel, int durationMs,
                         const QJSValue &onTap)
{
    std::function<void()> action;
    if (onTap.isCallable()) {
        action = [onTap]() mutable { onTap.call(); };
    }
    qint64 duration = durationMs;
    if (duration <= 0)
        duration = type == ToastType::Error ? kErrorMs : (type == ToastType::Success ? kSuccessMs : kInfoMs);
    // Only a success toast carries an action label.
    show(message, type == ToastType::Success ? actionLabel : QString(), duration, std::move(action), type);
}

void AppToast::dismiss()
{
    if (!m_active || m_leaving)
        return;
    m_leaving = true;
    // The exit ends on the toast's own clock as well as when the view reports it: a view made
    // after the exit began, or gone before it ended (its window closed), reports nothing, and
    // a toast waiting for it stayed up for good and covered every later one's place.
    runTimer(kAnimationMs);
    Q_EMIT leavingChanged();
}

void AppToast::swipeEnded(double downwardSpeed)
{
    if (downwardSpeed > kSwipeSpeed)
        dismiss();
}

void AppToast::tapAction()
{
    if (!m_active || m_leaving || !m_onTap)
        return;
    auto action = m_onTap;
    dismiss();
    // After the frame in which the toast started to leave.
    QTimer::singleShot(0, this, [action = std::move(action)] { action(); });
}

void AppToast::exitFinished(int serial)
{
    if (serial != m_serial || !m_leaving)
        return;
    clear();
}

void AppToast::clear()
{
    if (m_timer)
        m_timer->stop();
    m_active = false;
    m_leaving = false;
    m_message.clear();
    m_actionLabel.clear();
    m_onTap = {};
    Q_EMIT toastChanged();
    Q_EMIT leavingChanged();
}
