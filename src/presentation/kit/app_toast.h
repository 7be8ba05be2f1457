#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>

class Clock;
class ClockTimer;

// The one transient message of the app: a dark card near the bottom of the window with a
// coloured icon, the message and, for a success, an optional action chip. At most one toast
// is visible; a new one replaces the shown one at once, without its exit animation.
//
// This object holds the toast and its timing; `ToastOverlay.qml` (placed once in the root
// window, above every screen) draws it and runs the slide and fade. Exposed to QML as the
// singleton `AppToast`.
class AppToast : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool active READ active NOTIFY toastChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(int serial READ serial NOTIFY toastChanged)
    Q_PROPERTY(QString message READ message NOTIFY toastChanged)
    Q_PROPERTY(ToastType type READ type NOTIFY toastChanged)
    Q_PROPERTY(QColor color READ color NOTIFY toastChanged)
    Q_PROPERTY(int glyph READ glyph NOTIFY toastChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY toastChanged)
    Q_PROPERTY(bool showsChip READ showsChip NOTIFY toastChanged)
    Q_PROPERTY(bool cardTappable READ cardTappable NOTIFY toastChanged)

public:
    enum class ToastType { Success, Error, Info };
    Q_ENUM(ToastType)

    static constexpr qint64 kSuccessMs = 3000;
    static constexpr qint64 kErrorMs = 4000;
    static constexpr qint64 kInfoMs = 3000;
    static constexpr int kAnimationMs = 280;
    // A downward swipe faster than this (px/s) closes the toast.
    static constexpr double kSwipeSpeed = 200.0;

    // `clock` null: the clock of the app's services, or the system clock. (Not default
    // constructible, so QML takes the process-wide instance through create().)
    explicit AppToast(Clock *clock, QObject *parent = nullptr);
    ~AppToast() override;
    static AppToast *instance();
    static AppToast *create(QQmlEngine *, QJSEngine *);

    // Null: the clock of the app's services, or the system clock.
    void setClock(Clock *clock);

    static QColor colorOf(ToastType type);
    // The design code point of the kind's icon (regular icon font).
    static int glyphOf(ToastType type);

    // A success toast for 3 s; the chip shows only with both a label and an action.
    void success(const QString &message, const QString &actionLabel = {}, std::function<void()> onTap = {});
    // An error toast for 4 s.
    void error(const QString &message);
    // An info toast (3 s unless given). It has no chip; its action runs on a tap on the card.
    void info(const QString &message, qint64 durationMs = kInfoMs, std::function<void()> onTap = {});
    void show(const QString &message, const QString &actionLabel, qint64 durationMs, std::function<void()> onTap,
              ToastType type);

    // For QML callers; `onTap` may be undefined.
    Q_INVOKABLE void showToast(const QString &message, AppToast::ToastType type, const QString &actionLabel = {},
                               int durationMs = 0, const QJSValue &onTap = {});

    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool leaving() const { return m_leaving; }
    [[nodiscard]] int serial() const { return m_serial; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] ToastType type() const { return m_type; }
    [[nodiscard]] QColor color() const { return colorOf(m_type); }
    [[nodiscard]] int glyph() const { return glyphOf(m_type); }
    [[nodiscard]] QString actionLabel() const { return m_actionLabel; }
    [[nodiscard]] bool showsChip() const { return m_active && !m_actionLabel.isEmpty() && bool(m_onTap); }
    [[nodiscard]] bool cardTappable() const { return m_active && m_type == ToastType::Info && bool(m_onTap); }

    // Starts the exit (slide down and fade, then removal).
    Q_INVOKABLE void dismiss();
    // The end of a vertical drag on the card, with its downward speed in px/s.
    Q_INVOKABLE void swipeEnded(double downwardSpeed);
    // A tap on the action chip (or on an info card that has an action).
    Q_INVOKABLE void tapAction();
    // The view reports that the exit animation of toast `serial` has finished. Without a report
    // the toast ends kAnimationMs after its exit began.
    Q_INVOKABLE void exitFinished(int serial);

Q_SIGNALS:
    void toastChanged();
    void leavingChanged();

private:
    void clear();
    Clock *clock() const;
    void runTimer(qint64 ms);
    void dropTimer();
    void timerEnded();

    QPointer<Clock> m_clock;
    ClockTimer *m_timer = nullptr;
    // The clock m_timer runs on; null once that clock has gone.
    QPointer<Clock> m_timerClock;
    bool m_active = false;
    bool m_leaving = false;
    int m_serial = 0;
    QString m_message;
    ToastType m_type = ToastType::Info;
    QString m_actionLabel;
    std::function<void()> m_onTap;
};
