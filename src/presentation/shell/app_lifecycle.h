#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// The application's lifecycle as the screens observe it, merged from the application state
// and the root window: a minimised or hidden window counts as the application being hidden,
// even where the platform keeps the application "active" (a desktop minimise). Changes are
// reported once per transition.
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Resumed,  // shown and in use
        Inactive, // shown, but another window has the focus
        Hidden,   // minimised or hidden
        Paused,   // suspended by the system
    };
    Q_ENUM(State)

    // `window` may be null (only the application state counts then).
    explicit AppLifecycle(QWindow *window, QObject *parent = nullptr);
    ~AppLifecycle() override;

    // The lifecycle of the app's root window (the last one constructed and not yet destroyed).
    static AppLifecycle *instance();

    [[nodiscard]] State state() const { return m_state; }

    // Whether the window has put its first frame on the screen; true without a window. The
    // one who renders it says so (start-up, from the window's first swapped frame), once.
    [[nodiscard]] bool firstFrameShown() const { return m_firstFrameShown; }
    void setFirstFrameShown();

    // Merges the two inputs; public so tests can drive every combination.
    static State merge(Qt::ApplicationState app, QWindow::Visibility visibility, bool hasWindow);

Q_SIGNALS:
    void stateChanged(AppLifecycle::State state);
    void firstFrameShownChanged();

private:
    void update();

    QPointer<QWindow> m_window;
    State m_state = State::Resumed;
    bool m_firstFrameShown = false;
    AppLifecycle *m_previous = nullptr;
};
