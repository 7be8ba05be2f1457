#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

class Clock;
class ClockTimer;

// A screen's own message bar along the bottom of the window (the view is `KitSnackBar`): one
// line at a time, a new one replacing the shown one, hidden again after its duration. Red for
// a failure the screen reports itself; the application-wide results go through AppToast.
class SnackBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool danger READ danger NOTIFY changed)

public:
    static constexpr qint64 kDefaultMs = 4000;

    // `clock` null: the system clock.
    explicit SnackBarState(QObject *parent = nullptr);
    SnackBarState(Clock *clock, QObject *parent);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] bool shown() const { return m_shown; }
    [[nodiscard]] bool danger() const { return m_danger; }

    void show(const QString &text, bool danger = true, qint64 durationMs = kDefaultMs);
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void changed();

private:
    QPointer<Clock> m_clock;
    ClockTimer *m_timer = nullptr;
    QString m_text;
    bool m_shown = false;
    bool m_danger = true;
};
