#pragma once

// What a room member's room player over real libmpv works with: the member's own API client,
// room provider and preference file, its lock, and engines with neither picture nor sound (the
// screen alone has no video item to draw into), each kept in `engines`.
#include "libmpv_engines.h"
#include "platform/keep_awake.h"
#include "presentation/shell/screen_context.h"
#include "watch_party_rig.h"

namespace nivra::test {

inline ScreenContext liveRoomContext(PartyMember &member, KeepAwake &lock, SilentLibmpvEngines &engines)
{
    ScreenContext context;
    context.apiObject = &member.api;
    context.watchPartyObject = member.provider.get();
    context.preferencesObject = &member.prefs;
    context.keepAwake = &lock;
    context.createEngine = engines.factory(LibmpvEngine::VideoOutput::None);
    return context;
}

} // namespace nivra::test
