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

Q_SIGNALS:
    void changed();

private:
    bool m_inRoom = false;
};
