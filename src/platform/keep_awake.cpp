#include "keep_awake.h"

KeepAwake::~KeepAwake() = default;

void NullKeepAwake::acquire(const QString &reason)
{
    if (m_held)
        return;
    m_held = true;
    m_reason = reason;
    ++m_acquires;
}

void NullKeepAwake::release()
{
    if (!m_held)
        return;
    m_held = false;
    ++m_releases;
}
