#pragma once

#include "data/stores/profile_stats_cache.h"

#include <QObject>

#include <memory>

class ApiService;
class AppBootstrap;
class AppServices;
class AuthProvider;
class UserSession;
class WatchPartyProvider;

// Builds the application-wide feature objects over the shared services. Their classes take
// each collaborator separately, so tests build them with fakes instead.
namespace FeatureWiring {

// The sign-in state over the app's preferences, credential store (with the token file of the
// data folder for a system without one) and API client; a sign-out empties the per-user
// caches. Without services it remembers nothing.
std::unique_ptr<AuthProvider> makeAuthProvider(AppServices *services, QObject *parent = nullptr);

// The home data over the API client, today's picks and the slider colour cache.
std::unique_ptr<AppBootstrap> makeAppBootstrap(AppServices *services, QObject *parent = nullptr);

// The watch party over the API client's origin and token, the app's preferences (the device's
// rooms) and clock, and the real-time endpoint of the server. Its user follows the signed-in
// session (the sign-in feature's AuthProvider): a room joined from an app link before any
// screen has shown is still recorded and connected, and a sign-out drops the room state so the
// next user never sees it.
std::unique_ptr<WatchPartyProvider> makeWatchPartyProvider(AppServices *services, UserSession *session,
                                                           QObject *parent = nullptr);

// The profile counts' source: the lengths of the user's follower, following, reel and playlist
// lists from the API client.
ProfileStatsCache::Source profileStatsSource(ApiService *api);

} // namespace FeatureWiring
