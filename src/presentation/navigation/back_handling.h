#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <QCoroTask>

#include <functional>
#include <vector>

class NavigationProvider;
class WatchPartyProvider;
class QKeyEvent;

// The registry through which a screen takes over the back action (an inner step of a wizard,
// an open native file dialog). Handlers are identified by a key chosen by their owner.
class BackActionInterceptor
{
public:
    using Handler = std::function<bool()>;

    // Appends the handler unless one with the same key is registered already.
    static void registerHandler(const void *key, Handler handler);
    // Removes the handler of `key` (nothing when there is none).
    static void unregisterHandler(const void *key);
    // Asks the handlers, newest first, on a copy of the list taken now; the first that returns
    // true ends the search. A handler that throws counts as not handling.
    static bool consume();
    [[nodiscard]] static int count();
};

// Keeps back actions away while native file or folder dialogs are open: every back action that
// reaches the interceptor is swallowed while `count()` is above 0.
class FilePickGuard
{
public:
    [[nodiscard]] static int count();

    // Runs a dialog task under the guard and gives its value (or passes its failure on).
    template<typename T>
    static QCoro::Task<T> run(QCoro::Task<T> dialog)
    {
        Scope scope;
        co_return co_await std::move(dialog);
    }
    static QCoro::Task<> run(QCoro::Task<> dialog);

private:
    // Raises the count for its lifetime: the count goes down whether the dialog gave a value,
    // failed or was abandoned.
    struct Scope
    {
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
};

// QML face of the interceptor: `BackActionInterceptor.registerHandler(fn)` / `.unregisterHandler(fn)`, where
// fn returns true when it handled the back action. The same function registers once.
class BackActionInterceptorQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(BackActionInterceptor)
    QML_SINGLETON

public:
    using QObject::QObject;
    ~BackActionInterceptorQml() override;
    Q_INVOKABLE void registerHandler(const QJSValue &handler);
    Q_INVOKABLE void unregisterHandler(const QJSValue &handler);
    Q_INVOKABLE bool consume() const { return BackActionInterceptor::consume(); }
    Q_INVOKABLE int fileDialogsOpen() const { return FilePickGuard::count(); }

private:
    std::vector<std::unique_ptr<QJSValue>> m_handlers;
};

// The root navigator: the dialogs, bottom sheets and menus (popups) and the few full screens
// shown at the root of the window, outside the pushed routes of NavigationProvider, in the
// order they opened. Items enter and leave it through `RootNavEntry`.
class RootNavigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool hasPopupOnTop READ hasPopupOnTop NOTIFY changed)
    Q_PROPERTY(bool hasOverlayPopupOnTop READ hasOverlayPopupOnTop NOTIFY changed)
    Q_PROPERTY(bool hasScreenDialogOnTop READ hasScreenDialogOnTop NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)

public:
    static RootNavigator *instance();
    static RootNavigator *create(QQmlEngine *, QJSEngine *);

    // Appends an entry; `close` runs when the navigator pops it. An entry already present moves
    // to the top.
    void add(QObject *entry, bool popup, std::function<void()> close);
    void remove(QObject *entry);

    // The top entry is a dialog, sheet or menu.
    [[nodiscard]] bool hasPopupOnTop() const;
    // The top entry is a popup of the window's overlay layer (a sheet or menu), not a dialog
    // drawn inside a screen. On this Qt the pointer handlers beneath a modal overlay popup
    // still see its presses, so the window's content is disabled under one.
    [[nodiscard]] bool hasOverlayPopupOnTop() const;
    // The top entry is a dialog drawn inside a screen (its dimming covers that screen alone):
    // the shell then dims its floating bars too, which lie above every screen.
    [[nodiscard]] bool hasScreenDialogOnTop() const;
    [[nodiscard]] bool canPop() const { return !m_entries.empty(); }
    [[nodiscard]] int depth() const { return int(m_entries.size()); }
    // `entry` is the newest living entry.
    [[nodiscard]] bool isTop(const QObject *entry) const;
    // Closes the top entry. False when there is none.
    Q_INVOKABLE bool pop();

Q_SIGNALS:
    void changed();

private:
    explicit RootNavigator(QObject *parent = nullptr);
    struct Entry
    {
        QPointer<QObject> object;
        bool popup = true;
        bool overlay = false;
        std::function<void()> close;
    };
    void prune();
    // The newest entry whose object still lives, or null.
    [[nodiscard]] const Entry *top() const;
    std::vector<Entry> m_entries;
};

// Puts the item it sits in on the root navigator while `active` is true:
//   RootNavEntry { active: sheet.visible; onPopRequested: sheet.close() }
// `popup` is true for dialogs, sheets and menus, false for a full screen.
class RootNavEntry : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool popup READ popup WRITE setPopup NOTIFY popupChanged)

public:
    explicit RootNavEntry(QObject *parent = nullptr);
    ~RootNavEntry() override;

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool popup() const { return m_popup; }
    void setPopup(bool popup);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void activeChanged();
    void popupChanged();
    // The navigator closes this entry (Escape, the mouse back or forward button).
    void popRequested();

private:
    void sync();
    bool m_active = false;
    bool m_popup = true;
    bool m_completed = false;
    bool m_registered = false;
};

// The one policy behind Escape and the mouse back and forward buttons. Going back closes, in
// this order: a popup of the root navigator, whatever registered with the interceptor, a full
// screen of the root navigator, the top pushed route.
namespace BackHandling {
// The shell's Escape handler; true when it handled the event. Only a key-down of Escape (not a
// repeat) counts, and never while the player is the top route, or the room player shows (the
// user is inside a room, on the rooms tab, with no route pushed), with nothing of the root
// navigator over it (those players handle Escape themselves).
bool handleGlobalEsc(const QKeyEvent &event, NavigationProvider *nav, WatchPartyProvider *watchParty = nullptr);
// Does nothing inside a watch-party room; with nothing left to pop it returns to tab 0.
void handleMouseBack(NavigationProvider *nav, WatchPartyProvider *watchParty);
// Does nothing inside a watch-party room; else closes a popup, else replays the forward stack,
// else pops a full screen of the root navigator.
void handleMouseForward(NavigationProvider *nav, WatchPartyProvider *watchParty = nullptr);
} // namespace BackHandling
