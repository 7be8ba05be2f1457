#pragma once

// One member's room player over the fake engine and a fake clock, for the tests of the room
// player: every engine it made is kept, the last one is the one that plays.
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/kit/app_toast.h"
#include "presentation/shell/screen_context.h"
#include "watch_party_rig.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace nivra::test {

struct RoomPlayer
{
    PartyMember &member;
    FakeClock &clock;
    NullKeepAwake lock;
    // The toasts this member's room player shows.
    AppToast toast;
    QList<QPointer<FakeMediaEngine>> engines;
    // The duration each new engine reports once it opens a stream.
    qint64 openDuration = 60000;
    std::unique_ptr<WatchPartyPlayerScreenState> state;
    // The window's full screen as the window manager grants it.
    bool fullscreen = false;
    // Tracks the stream reports while it opens.
    QList<MediaTrack> openTracks;

    RoomPlayer(PartyMember &m, FakeClock &c, qint64 duration = 60000)
        : member(m)
        , clock(c)
        , toast(&c)
        , openDuration(duration)
    {
    }

    WatchPartyPlayerScreenState *open()
    {
        ScreenContext context;
        context.clockObject = &clock;
        context.apiObject = &member.api;
        context.watchPartyObject = member.provider.get();
        context.preferencesObject = &member.prefs;
        context.keepAwake = &lock;
        context.toast = &toast;
        context.setFullscreen = [this](bool on) {
            fullscreen = on;
            return true;
        };
        context.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = openDuration;
            e->openTracks = openTracks;
            engines << e;
            return e;
        };
        // The state reads its context once, when it is made.
        ScreenContextScope scope(context);
        state = std::make_unique<WatchPartyPlayerScreenState>();
        state->start();
        return state.get();
    }
    [[nodiscard]] FakeMediaEngine *engine() const { return engines.isEmpty() ? nullptr : engines.last().data(); }
    // The engine's playing and seeking calls, in order.
    [[nodiscard]] QStringList moves() const
    {
        QStringList out;
        for (const QString &c : engine()->calls()) {
            if (c == QLatin1String("play") || c == QLatin1String("pause") || c.startsWith(QLatin1String("seek")))
                out << c;
        }
        return out;
    }
    // Opened its stream with the heartbeat running.
    [[nodiscard]] bool opened() const
    {
        return engine() && !engine()->calls().filter(QStringLiteral("open ")).isEmpty() && state->heartbeatRunning();
    }
    // A raw libmpv property as the engine holds it.
    [[nodiscard]] QString raw(const QString &name) const { return engine()->rawProperties().value(name).toString(); }
};

} // namespace nivra::test
