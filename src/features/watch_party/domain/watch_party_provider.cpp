/*
 * A new provider starts outside a room, with nothing loaded.
 */
#include "watch_party_provider.h"

WatchPartyProvider::WatchPartyProvider(QObject *parent)
    : QObject(parent)
{
}
