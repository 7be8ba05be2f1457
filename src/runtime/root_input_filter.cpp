#include "root_input_filter.h"

#include "presentation/navigation/back_handling.h"
#include "presentation/shell/app_state.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

RootInputFilter::RootInputFilter(QQuickWindow *window, AppState *state, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_state(state)
{
    window->installEventFilter(this);
}

bool RootInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::MouseButtonPress)
        return false;
    auto *press = static_cast<QMouseEvent *>(event);

    // Release whatever holds keyboard focus; the item under the press takes it back itself
    // when it wants it (a text field does).
    if (QQuickItem *focused = m_window->activeFocusItem(); focused && focused != m_window->contentItem())
        focused->setFocus(false);

    NavigationProvider *nav = m_state->navigation();
    const Qt::MouseButtons buttons = press->buttons() | press->button();
    if (buttons & Qt::BackButton)
        BackHandling::handleMouseBack(nav, m_state->watchParty());
    else if (buttons & Qt::ForwardButton)
        BackHandling::handleMouseForward(nav, m_state->watchParty());
    return false; // never takes the press from the views below
}
