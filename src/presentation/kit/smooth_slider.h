#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

class Clock;
class ClockTimer;

// The behaviour of `SmoothSlider`: the thumb follows every drag update at once, the caller
// hears an intermediate value only after the pointer rests 80 ms, and always hears the final
// value (change, then change-end) when the drag ends.
class SmoothSliderController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double value READ value WRITE setValue NOTIFY displayValueChanged)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY displayValueChanged)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY displayValueChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY displayValueChanged)
    Q_PROPERTY(double displayValue READ displayValue NOTIFY displayValueChanged)

public:
    static constexpr int kRestMs = 80;

    explicit SmoothSliderController(QObject *parent = nullptr);
    ~SmoothSliderController() override;

    // Null: the app's clock (the system clock without one).
    void setClock(Clock *clock);

    double value() const { return m_value; }
    void setValue(double v);
    double minimum() const { return m_min; }
    void setMinimum(double v);
    double maximum() const { return m_max; }
    void setMaximum(double v);
    bool dragging() const { return m_drag.has_value(); }
    double displayValue() const;

    // A drag update from the slider.
    Q_INVOKABLE void dragChanged(double v);
    // The end of a drag at `v`.
    Q_INVOKABLE void dragEnded(double v);

Q_SIGNALS:
    void displayValueChanged();
    // The caller's change action (intermediate and final values).
    void valueChangeRequested(double value);
    // The caller's change-end action.
    void changeEnded(double value);

private:
    Clock *clock();
    std::optional<double> m_drag;
    double m_value = 0;
    double m_min = 0;
    double m_max = 1;
    QPointer<Clock> m_clock;
    ClockTimer *m_timer = nullptr;
};
