#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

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

    // Joins the room with this code. True when joined (in-room is then set), false when joining
    // failed (the error text is then set). Virtual so app-link tests can watch the call.
    virtual QCoro::Task<bool> joinRoom(QString roomId);

Q_SIGNALS:
    void changed();

private:
    bool m_inRoom = false;
};
