/*
 * Decides what one Escape press or mouse button click closes, using two process-wide lists:
 * callbacks identified by an address, and the root navigator's stack of open entries. Going back
 * tries a popup on top of the stack, then the callbacks, then the rest of the stack, then the
 * pushed routes, and stops at the first that acts. RootNavEntry feeds the stack through sync();
 * popping runs the close callback stored with the entry, which asks the item to close itself. Open
 * file dialogs take part as one ordinary callback that claims the action while their count is
 * above zero.
 */
#include "back_handling.h"

#include "services/watch_party_provider.h"
#include "navigation_provider.h"

#include <QKeyEvent>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcBack, "nivra.back")

namespace {

struct HandlerEntry
{
    // Compared by address only and never dereferenced, so any address unique to the owner will do.
    const void *key;
    BackActionInterceptor::Handler handler;
};

std::vector<HandlerEntry> &handlers()
{
    static std::vector<HandlerEntry> list;
    return list;
}

int g_fileDialogs = 0;
// The guard's own handler is registered under this key.
const int kFileGuardKey = 0;

} // namespace

// ---- BackActionInterceptor ------------------------------------------------------------------

void BackActionInterceptor::registerHandler(const void *key, Handler handler)
{
    auto &list = handlers();
    // A second registration under the same key neither replaces the handler nor moves it to the
    // newest place; unregister first to get either.
    if (std::any_of(list.begin(), list.end(), [key](const HandlerEntry &e) { return e.key == key; }))
        return;
    list.push_back({key, std::move(handler)});
}

void BackActionInterceptor::unregisterHandler(const void *key)
{
    auto &list = handlers();
    list.erase(std::remove_if(list.begin(), list.end(), [key](const HandlerEntry &e) { return e.key == key; }),
               list.end());
}

bool BackActionInterceptor::consume()
{
    // A handler may register or unregister handlers while it runs.
    const std::vector<HandlerEntry> snapshot = handlers();
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        try {
            // An empty handler is skipped, since calling an empty std::function throws.
            if (it->handler && it->handler())
                return true;
        } catch (const std::exception &e) {
            qCWarning(lcBack) << "back handler failed:" << e.what();
        } catch (...) {
            qCWarning(lcBack) << "back handler failed";
        }
    }
    return false;
}

int BackActionInterceptor::count()
{
    return int(handlers().size());
}

// ---- FilePickGuard --------------------------------------------------------------------------

int FilePickGuard::count()
{
    return g_fileDialogs;
}

FilePickGuard::Scope::Scope()
{
    ++g_fileDialogs;
    // With overlapping dialogs only the first scope really registers. Two dialogs take the count
    // to 2; closing one leaves 1 and the handler in place, closing the other gives 0 and the
    // destructor removes it.
    BackActionInterceptor::registerHandler(&kFileGuardKey, [] { return g_fileDialogs > 0; });
}

FilePickGuard::Scope::~Scope()
{
    --g_fileDialogs;
    if (g_fileDialogs <= 0) {
        g_fileDialogs = 0;
        BackActionInterceptor::unregisterHandler(&kFileGuardKey);
    }
}

QCoro::Task<> FilePickGuard::run(QCoro::Task<> dialog)
{
    // Lives in the coroutine frame, so the count stays raised while the dialog is suspended, not
    // just until the first co_await.
    Scope scope;
    co_await std::move(dialog);
}

// ---- QML face of the interceptor ----------------------------------------------------------

BackActionInterceptorQml::~BackActionInterceptorQml()
{
    // The registered lambdas hold raw pointers into m_handlers, so they must leave the registry
    // before the member is destroyed.
    for (const auto &h : m_handlers)
        BackActionInterceptor::unregisterHandler(h.get());
}

void BackActionInterceptorQml::registerHandler(const QJSValue &handler)
{
    if (!handler.isCallable())
        return;
    for (const auto &h : m_handlers) {
        if (h->strictlyEquals(handler))
            return;
    }
    // Held on the heap so that its address stays the same when m_handlers grows: that address is
    // both the registry key and what the lambda calls through.
    auto holder = std::make_unique<QJSValue>(handler);
    QJSValue *fn = holder.get();
    BackActionInterceptor::registerHandler(fn, [fn] {
        const QJSValue result = fn->call();
        // A script exception comes back as an Error value, which as an object would convert to
        // true; testing isError() first makes a failing function count as not handling.
        return !result.isError() && result.toBool();
    });
    m_handlers.push_back(std::move(holder));
}

void BackActionInterceptorQml::unregisterHandler(const QJSValue &handler)
{
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        if ((*it)->strictlyEquals(handler)) {
            // Before the erase, which frees the value this key points to.
            BackActionInterceptor::unregisterHandler(it->get());
            m_handlers.erase(it);
            return;
        }
    }
}

// ---- RootNavigator --------------------------------------------------------------------------

RootNavigator::RootNavigator(QObject *parent)
    : QObject(parent)
{
}

RootNavigator *RootNavigator::instance()
{
    static RootNavigator *navigator = new RootNavigator();
    return navigator;
}

RootNavigator *RootNavigator::create(QQmlEngine *, QJSEngine *)
{
    RootNavigator *n = instance();
    // The instance is shared with C++ callers, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(n, QJSEngine::CppOwnership);
    return n;
}

void RootNavigator::prune()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry &e) { return !e.object; }),
                    m_entries.end());
}

void RootNavigator::add(QObject *entry, bool popup, std::function<void()> close)
{
    if (!entry)
        return;
    // Taking out the old entry first is what moves a repeated add to the top and keeps an object
    // from being listed twice.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [entry](const Entry &e) { return e.object == entry; }),
                    m_entries.end());
    prune();
    // An entry declared inside a popup of the overlay layer names that popup as its parent.
    const bool overlay = popup && entry && entry->parent() && entry->parent()->inherits("QQuickPopup");
    m_entries.push_back({entry, popup, overlay, std::move(close)});
    Q_EMIT changed();
}

void RootNavigator::remove(QObject *entry)
{
    // Dead entries go as well, so changed() can fire even when `entry` itself was not listed.
    // After a pop the entry is already gone, and a late remove stays silent if nothing else was
    // dropped.
    const auto before = m_entries.size();
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [entry](const Entry &e) { return !e.object || e.object == entry; }),
                    m_entries.end());
    if (m_entries.size() != before)
        Q_EMIT changed();
}

const RootNavigator::Entry *RootNavigator::top() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->object)
            return &*it;
    }
    return nullptr;
}

bool RootNavigator::isTop(const QObject *entry) const
{
    const Entry *top = this->top();
    return entry && top && top->object == entry;
}

bool RootNavigator::hasPopupOnTop() const
{
    const Entry *entry = top();
    return entry && entry->popup;
}

bool RootNavigator::hasOverlayPopupOnTop() const
{
    const Entry *entry = top();
    return entry && entry->overlay;
}

bool RootNavigator::hasScreenDialogOnTop() const
{
    const Entry *entry = top();
    return entry && entry->popup && !entry->overlay;
}

bool RootNavigator::pop()
{
    // Without this a back action could be spent on an entry whose object is already destroyed.
    prune();
    if (m_entries.empty())
        return false;
    // Out of the list first: the entry may close later than now (a closing animation), and a
    // second back action must reach what lies below it.
    Entry top = std::move(m_entries.back());
    m_entries.pop_back();
    Q_EMIT changed();
    // `top` is a local copy, so the callback stays valid even if a listener of changed() has
    // altered the list.
    if (top.close)
        top.close();
    return true;
}

// ---- RootNavEntry ---------------------------------------------------------------------------

RootNavEntry::RootNavEntry(QObject *parent)
    : QObject(parent)
{
}

RootNavEntry::~RootNavEntry()
{
    if (m_registered)
        RootNavigator::instance()->remove(this);
}

void RootNavEntry::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    sync();
}

void RootNavEntry::setPopup(bool popup)
{
    if (popup == m_popup)
        return;
    m_popup = popup;
    Q_EMIT popupChanged();
    // The navigator stores the popup flag at the time of add, so a change means leaving and
    // entering again; the entry then lands on top.
    if (m_registered) {
        m_registered = false;
        RootNavigator::instance()->remove(this);
    }
    sync();
}

void RootNavEntry::componentComplete()
{
    m_completed = true;
    sync();
}

void RootNavEntry::sync()
{
    // Waits until QML has set the initial properties, so the entry is added once with its final
    // `popup` value.
    if (!m_completed)
        return;
    if (m_active && !m_registered) {
        // Set before add(), which emits changed() at once: a listener that leads back here must
        // not add a second time.
        m_registered = true;
        QPointer<RootNavEntry> self(this);
        RootNavigator::instance()->add(this, m_popup, [self] {
            if (self) {
                // The navigator has already dropped the entry. `active` is still true here, and
                // when the owner then sets it to false, sync() finds nothing to remove.
                self->m_registered = false;
                Q_EMIT self->popRequested();
            }
        });
    } else if (!m_active && m_registered) {
        m_registered = false;
        RootNavigator::instance()->remove(this);
    }
}

// ---- The policy -----------------------------------------------------------------------------

namespace BackHandling {

bool handleGlobalEsc(const QKeyEvent &event, NavigationProvider *nav, WatchPartyProvider *watchParty)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || event.key() != Qt::Key_Escape)
        return false;
    RootNavigator *root = RootNavigator::instance();
    // The players take Escape themselves, unless something of the root navigator covers them
    // (their keys then pass, and the covering entry closes here).
    if (nav && nav->pushedRoute() == QStringLiteral("/player") && !root->canPop())
        return false;
    if (watchParty && watchParty->inRoom() && !root->canPop() && nav && !nav->pushedRoute()
        && nav->currentIndex() == NavigationProvider::kRoomsTab)
        return false;
    if (root->hasPopupOnTop()) {
        root->pop();
        return true;
    }
    // Asked before full screens are popped, so a screen's inner step is undone first: one Escape
    // goes to the handler, and once it returns false the next closes the screen.
    if (BackActionInterceptor::consume())
        return true;
    if (root->canPop()) {
        root->pop();
        return true;
    }
    if (nav && nav->canPop()) {
        nav->pop();
        return true;
    }
    // Unlike the mouse back button, Escape never switches tabs; the event is left to the caller.
    return false;
}

void handleMouseBack(NavigationProvider *nav, WatchPartyProvider *watchParty)
{
    if (watchParty && watchParty->inRoom())
        return;
    RootNavigator *root = RootNavigator::instance();
    if (root->hasPopupOnTop()) {
        root->pop();
        return;
    }
    if (BackActionInterceptor::consume())
        return;
    if (root->canPop()) {
        root->pop();
        return;
    }
    if (!nav)
        return;
    // With no route to pop, tab 2 goes to tab 0, while on tab 0 nothing happens.
    if (!nav->pop() && nav->currentIndex() != 0)
        nav->jumpToTab(0);
}

void handleMouseForward(NavigationProvider *nav, WatchPartyProvider *watchParty)
{
    // Inside a room the room player takes both mouse buttons (they minimise it).
    if (watchParty && watchParty->inRoom())
        return;
    RootNavigator *root = RootNavigator::instance();
    if (root->hasPopupOnTop()) {
        root->pop();
        return;
    }
    // The interceptor is not asked on this path, and a full screen is popped only when there was
    // no route to replay.
    if (nav && nav->forward())
        return;
    if (root->canPop())
        root->pop();
}

} // namespace BackHandling
