/*
 * Delays a window's close until registered asynchronous hooks have finished or timed out. The
 * event filter swallows the close event and starts a round of hooks; the last completion or the
 * timer then calls finish(), which closes the window again with the filter letting the event
 * through. A round number ties callbacks to the close request that started them.
 */
#include "window_close_guard.h"

#include "foundation/clock.h"

#include <QCloseEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCloseGuard, "nivra.app.close")

namespace {
WindowCloseGuard *g_instance = nullptr;
}

WindowCloseGuard::WindowCloseGuard(QWindow *window, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_clock(clock ? clock : Clock::system())
    , m_previous(g_instance)
{
    // Guards nest: the newest becomes the current one, and its destructor puts the previous one
    // back.
    g_instance = this;
    if (m_window)
        m_window->installEventFilter(this);
}

WindowCloseGuard::~WindowCloseGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (g_instance == this)
        g_instance = m_previous;
}

WindowCloseGuard *WindowCloseGuard::instance()
{
    return g_instance;
}

void WindowCloseGuard::hold(QObject *owner, qint64 limitMs, Hook hook)
{
    if (!owner || !hook)
        return;
    // Connected only on an owner's first hold, so replacing its hook does not add a second
    // connection.
    if (!m_holds.contains(owner))
        connect(owner, &QObject::destroyed, this, [this, owner] { m_holds.remove(owner); });
    m_holds.insert(owner, Hold{std::max<qint64>(0, limitMs), std::move(hook)});
}

void WindowCloseGuard::release(QObject *owner)
{
    if (m_holds.remove(owner) > 0)
        disconnect(owner, &QObject::destroyed, this, nullptr);
}

bool WindowCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || m_passThrough)
        return QObject::eventFilter(watched, event);
    if (m_closing) {
        // A second click on the close button while the hooks run changes nothing.
        event->ignore();
        return true;
    }
    if (m_holds.isEmpty())
        return QObject::eventFilter(watched, event);
    event->ignore();
    runHooks();
    return true;
}

void WindowCloseGuard::runHooks()
{
    m_closing = true;
    // Callbacks left over from an earlier round compare their number and do nothing. If hooks with
    // a 5000 ms limit end after 200 ms, the timer still fires later, but finish() has moved the
    // number on.
    const quint64 round = ++m_round;
    qint64 limit = 0;
    // A copy, since a hook may call hold() or release() while the loop runs.
    const QList<Hold> holds = m_holds.values();
    // The full count is set before any hook starts; otherwise one that ends at once could bring it
    // to zero with others still to run.
    m_pending = static_cast<int>(holds.size());
    for (const Hold &h : holds)
        limit = std::max(limit, h.limitMs);
    qCInfo(lcCloseGuard) << "window close held for" << holds.size() << "screen(s), at most" << limit << "ms";
    m_clock->singleShot(limit, this, [this, round] {
        if (m_closing && round == m_round) {
            qCWarning(lcCloseGuard) << "window close: time limit reached, closing anyway";
            finish(true);
        }
    });
    for (const Hold &h : holds) {
        QPointer<WindowCloseGuard> self(this);
        // The hook is a parameter, not a capture: parameters live in the coroutine's frame, while
        // this lambda is gone after the loop's pass.
        auto run = [](Hook hook) -> QCoro::Task<> {
            try {
                co_await hook();
            } catch (const std::exception &e) {
                qCWarning(lcCloseGuard).noquote() << "window close: a hook failed:" << QString::fromUtf8(e.what());
            }
        };
        // Each hook runs to its end on its own; only the last one to end releases the window.
        QCoro::connect(run(h.hook), this, [this, round] {
            if (!m_closing || round != m_round)
                return;
            // Closing from inside the hook's last step (or inside the close event itself, when
            // every hook ended at once) would nest close events: close from a fresh turn.
            if (--m_pending <= 0)
                QMetaObject::invokeMethod(this, [this, round] {
                    if (m_closing && round == m_round)
                        finish(false);
                }, Qt::QueuedConnection);
        });
    }
}

void WindowCloseGuard::finish(bool timedOut)
{
    m_closing = false;
    ++m_round;
    Q_EMIT closeReleased(timedOut);
    if (!m_window)
        return;
    // Set only around close(), so the event it sends passes eventFilter() instead of starting
    // another round.
    m_passThrough = true;
    m_window->close();
    m_passThrough = false;
}
