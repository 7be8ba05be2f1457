#include "change_channels.h"

void ChangeChannel::raise()
{
    ++m_counter;
    Q_EMIT changed(m_counter);
}

CwEvents *CwEvents::instance()
{
    static CwEvents channel;
    return &channel;
}

PlaylistEvents *PlaylistEvents::instance()
{
    static PlaylistEvents channel;
    return &channel;
}

ReelsEvents *ReelsEvents::instance()
{
    static ReelsEvents channel;
    return &channel;
}
