#pragma once

#include <QStringList>

namespace devserver {

class DevServer;

// Opens `count` watch-party rooms hosted by the demo user, with a few sample users watching:
// movies and series episodes in turn. Gives their codes, oldest first (the demo user's active
// room is the last). For looking at the lobby with rooms in it.
QStringList openSampleRooms(DevServer &server, int count);

} // namespace devserver
