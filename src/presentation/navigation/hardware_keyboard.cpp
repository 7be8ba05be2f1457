#include "hardware_keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

HardwareKeyboard::HardwareKeyboard(QObject *parent)
    : QObject(parent)
{
}

HardwareKeyboard *HardwareKeyboard::instance()
{
    static HardwareKeyboard *keyboard = new HardwareKeyboard();
    return keyboard;
}

void HardwareKeyboard::addHandler(const void *key, Handler handler)
{
    for (Entry &e : m_handlers) {
        if (e.key == key) {
            e.handler = std::move(handler);
            return;
        }
    }
    m_handlers.push_back({key, std::move(handler)});
    if (!m_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_installed = true;
    }
}

void HardwareKeyboard::removeHandler(const void *key)
{
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(),
                                    [key](const Entry &e) { return e.key == key; }),
                     m_handlers.end());
}

bool HardwareKeyboard::dispatch(const QKeyEvent &event)
{
    const std::vector<Entry> snapshot = m_handlers;
    bool handled = false;
    for (const Entry &e : snapshot) {
        if (e.handler && e.handler(event))
            handled = true;
    }
    return handled;
}

bool HardwareKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the window first and is then passed on to the focused item; the
    // handlers see it once, at the window. The receiver is looked at first, so an event for
    // anything but a window is left unread: the filter sees every event of the GUI thread, also
    // those another thread posted (the network thread's replies), which are that thread's until
    // Qt's queue hands them over, a hand-over ThreadSanitizer cannot see.
    if (m_handlers.empty() || !watched->isWindowType())
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return dispatch(*static_cast<QKeyEvent *>(event));
    return false;
}
