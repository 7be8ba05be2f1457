#include "screen_state.h"

ScreenState::ScreenState(QObject *parent)
    : ScreenState(ScreenContext::current(), parent)
{
}

ScreenState::ScreenState(ScreenContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

ScreenState::~ScreenState() = default;

void ScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    started();
}

void ScreenState::componentComplete()
{
    // The QML that made this object sets its properties and the state's own queued work first.
    if (m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(this, &ScreenState::start, Qt::QueuedConnection);
}
