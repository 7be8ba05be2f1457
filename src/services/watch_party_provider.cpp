#include "watch_party_provider.h"

WatchPartyProvider::WatchPartyProvider(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<bool> WatchPartyProvider::joinRoom(QString roomId)
{
    // Rooms come with the watch-party client; until then a room cannot be joined.
    Q_UNUSED(roomId);
    co_return false;
}
