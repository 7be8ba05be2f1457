#pragma once

#include <QObject>

// The current watch-party room with its members, chat and real-time client.
class WatchPartyProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inRoom READ inRoom NOTIFY changed)

public:
    explicit WatchPartyProvider(QObject *parent = nullptr);
    [[nodiscard]] bool inRoom() const { return m_inRoom; }
    // Until joining rooms is part of the app, tests put the provider in a room themselves.
    void setInRoomForTests(bool inRoom)
    {
        if (inRoom == m_inRoom)
            return;
        m_inRoom = inRoom;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_inRoom = false;
};
