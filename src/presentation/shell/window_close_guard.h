#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <QCoroTask>

#include <functional>

class Clock;

// Holds the close request of the root window while some screen still has work to finish
// (the title player saves the playback position). Closing the window then runs every
// registered hook at once and closes the window for real when all of them are done or the
// longest time limit among them has passed, whichever comes first: a hook that hangs never
// keeps the application from ending. Without registered hooks the window closes as usual.
class WindowCloseGuard : public QObject
{
    Q_OBJECT

public:
    using Hook = std::function<QCoro::Task<>()>;

    // `clock` (not owned, null: the system clock) measures the time limits.
    WindowCloseGuard(QWindow *window, Clock *clock, QObject *parent = nullptr);
    ~WindowCloseGuard() override;

    // The guard of the app's root window (the last one constructed and not yet destroyed).
    static WindowCloseGuard *instance();

    // Runs `hook` before the window closes, for at most `limitMs`, for as long as `owner`
    // lives or until release(owner). A second hold by the same owner replaces the first.
    void hold(QObject *owner, qint64 limitMs, Hook hook);
    void release(QObject *owner);
    [[nodiscard]] bool isHeld() const { return !m_holds.isEmpty(); }
    // A close request is being held while the hooks run.
    [[nodiscard]] bool isClosing() const { return m_closing; }
    [[nodiscard]] QWindow *window() const { return m_window; }

Q_SIGNALS:
    // The hooks are done (or out of time) and the window is being closed.
    void closeReleased(bool timedOut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hold
    {
        qint64 limitMs = 0;
        Hook hook;
    };
    void runHooks();
    void finish(bool timedOut);

    QPointer<QWindow> m_window;
    Clock *m_clock;
    QHash<QObject *, Hold> m_holds;
    bool m_closing = false;
    bool m_passThrough = false;
    int m_pending = 0;
    quint64 m_round = 0;
    WindowCloseGuard *m_previous = nullptr;
};
