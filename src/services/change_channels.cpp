/*
 * Raises the count first, then sends listeners the new value.
 */
#include "change_channels.h"

void ChangeChannel::raise()
{
    ++m_counter;
    Q_EMIT changed(m_counter);
}

ChangeChannels::ChangeChannels() = default;

ChangeChannels::~ChangeChannels() = default;
