/*
 * Separates what a slider shows from what its owner is told. During a drag m_drag overrides
 * m_value, and a single-shot timer decides when an intermediate value is reported. Ending the drag
 * cancels that timer and drops the override before the final value goes out.
 */
#include "smooth_slider.h"

#include "foundation/clock.h"
#include "services/app_services.h"

#include <algorithm>

SmoothSliderController::SmoothSliderController(QObject *parent)
    : QObject(parent)
{
}

SmoothSliderController::~SmoothSliderController() = default;

void SmoothSliderController::setClock(Clock *clock)
{
    // The timer came from the earlier clock; the next dragChanged() creates one from the new
    // clock.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_clock = clock;
}

Clock *SmoothSliderController::clock()
{
    if (m_clock)
        return m_clock;
    if (AppServices *s = AppServices::instance(); s && s->clock())
        return s->clock();
    return Clock::system();
}

void SmoothSliderController::setValue(double v)
{
    if (m_value == v)
        return;
    m_value = v;
    Q_EMIT displayValueChanged();
}

void SmoothSliderController::setMinimum(double v)
{
    if (m_min == v)
        return;
    m_min = v;
    Q_EMIT displayValueChanged();
}

void SmoothSliderController::setMaximum(double v)
{
    if (m_max == v)
        return;
    m_max = v;
    Q_EMIT displayValueChanged();
}

double SmoothSliderController::displayValue() const
{
    // std::clamp needs ordered bounds, so they are sorted first: minimum 10, maximum 0 and a drag
    // at 12 show 10.
    if (m_drag)
        return std::clamp(*m_drag, std::min(m_min, m_max), std::max(m_min, m_max));
    return m_value;
}

void SmoothSliderController::dragChanged(double v)
{
    m_drag = v;
    Q_EMIT displayValueChanged();
    if (!m_timer) {
        m_timer = clock()->createTimer(this);
        m_timer->setSingleShot(true);
        // Deleting the controller deletes the timer, so a late tick never reaches the caller.
        connect(m_timer, &ClockTimer::timeout, this, [this] {
            if (m_drag)
                Q_EMIT valueChangeRequested(*m_drag);
        });
    }
    // Updates at 0, 50 and 100 ms lead to one request, at 180 ms.
    m_timer->stop();
    m_timer->start(kRestMs);
}

void SmoothSliderController::dragEnded(double v)
{
    if (m_timer)
        m_timer->stop();
    m_drag.reset();
    Q_EMIT displayValueChanged();
    Q_EMIT valueChangeRequested(v);
    Q_EMIT changeEnded(v);
}
