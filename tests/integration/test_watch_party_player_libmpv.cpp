// Two members of a room in one process, each with the room player over real libmpv (no sound),
// against the dev server's real-time endpoint and its sample clips: the guest follows the
// host's pause, play and seek; the host's episode switch re-opens the guest; a host re-entering
// a paused room starts the guests; the stream is asked for with the room's fixed headers; and a
// guest screen that goes while the host keeps sending leaves nothing behind.
#include "data/api/api_service.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/shell/screen_context.h"
#include "libmpv_engines.h"
#include "live_room_context.h"
#include "ui_test_support.h"
#include "watch_party_rig.h"

#include <QTest>

using namespace nivra::test;

namespace {

struct LivePlayer
{
    PartyMember &member;
    NullKeepAwake lock;
    SilentLibmpvEngines engines;
    std::unique_ptr<WatchPartyPlayerScreenState> state;

    explicit LivePlayer(PartyMember &m)
        : member(m)
    {
    }
    WatchPartyPlayerScreenState *open()
    {
        ScreenContextScope scope(liveRoomContext(member, lock, engines));
        state = std::make_unique<WatchPartyPlayerScreenState>();
        state->start();
        return state.get();
    }
    [[nodiscard]] MediaEngine *engine() const { return state ? state->engine() : nullptr; }
    [[nodiscard]] bool ready() const { return engine() && state->isInitialized() && !state->hasError(); }
    [[nodiscard]] qint64 position() const { return engine() ? engine()->position() : -1; }
};

qint64 gap(const LivePlayer &a, const LivePlayer &b)
{
    return std::abs(a.position() - b.position());
}

} // namespace

class TestWatchPartyPlayerLibmpv : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
        const QString mediaError = loadMediaModule();
        QVERIFY2(mediaError.isEmpty(), qPrintable(mediaError));
        fx = std::make_unique<DevServerFixture>();
        if (!fx->hasSampleMedia())
            QSKIP("the sample clips are missing (scripts/make-sample-media.sh)");
    }

    void guestFollowsHost()
    {
        PartyMember host = PartyMember::demo(*fx);
        PartyMember guest(*fx, QStringLiteral("sara"), kSamplePassword);
        const QString code = fx->server().seed().addRoom(seededRoom(1, host.id, QList<qint64>{guest.id}, true, 0.0, fx->mediaUrl(QStringLiteral("feature.mp4"))));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        QTRY_VERIFY_WITH_TIMEOUT(host.listening() && guest.listening(), 15000);

        LivePlayer h(host);
        LivePlayer g(guest);
        h.open();
        g.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.ready() && g.ready(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(h.engine()->isPlaying() && g.engine()->isPlaying(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(h.position() > 1500, 20000);

        // Pause: the guest stops within a second of the host.
        h.state->centerButtonTapped();
        QTRY_VERIFY_WITH_TIMEOUT(!h.engine()->isPlaying(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!g.engine()->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(gap(h, g) <= 1000, 10000);

        // Play.
        h.state->centerButtonTapped();
        QTRY_VERIFY_WITH_TIMEOUT(h.engine()->isPlaying(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(g.engine()->isPlaying(), 10000);

        // Seek while playing: to the middle of the clip.
        const qint64 target = h.engine()->duration() / 2;
        h.state->controls()->timelineTapped(50, 100);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(g.position() - target) < 3000, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(gap(h, g) <= 1000, 10000);

        // The stream was asked for with the room's headers and the referrer.
        bool sawHeaders = false;
        for (const devserver::LoggedRequest &r : fx->server().requestLog()) {
            if (!r.path.startsWith(QLatin1String("/media/feature.mp4")))
                continue;
            QCOMPARE(r.header("User-Agent"),
                     QByteArray("Mozilla/5.0 (Linux; Android 12; Nivra/1.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36"));
            QCOMPARE(r.header("Referer"), QByteArray("http://127.0.0.1/"));
            sawHeaders = true;
        }
        QVERIFY(sawHeaders);
    }

    void episodeSwitchReopensGuest()
    {
        PartyMember host = PartyMember::demo(*fx);
        PartyMember guest(*fx, QStringLiteral("sara"), kSamplePassword);
        const qint64 series = 4;
        const auto episodes = fx->server().seed().episodesOf(series);
        QVERIFY(await(host.p().createRoom(series, QStringLiteral("720p"), episodes[0].id, episodes[0].season, episodes[0].number)));
        QVERIFY(await(guest.p().joinRoom(host.code())));
        QTRY_VERIFY_WITH_TIMEOUT(host.listening() && guest.listening(), 15000);

        LivePlayer h(host);
        LivePlayer g(guest);
        h.open();
        g.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.ready() && g.ready() && h.state->episodesLoaded(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(h.position() > 2500, 20000);
        const int generation = g.state->playerGeneration();

        h.state->goToNextEpisode();
        QTRY_VERIFY_WITH_TIMEOUT(g.state->playerGeneration() > generation, 15000);
        QCOMPARE(guest.p().currentEpisodeId(), std::optional<qint64>(episodes[1].id));
        QTRY_VERIFY_WITH_TIMEOUT(g.ready() && g.engine()->isPlaying(), 20000);
        QVERIFY(g.position() < 2500);
    }

    void hostReenteringPausedRoomStartsGuests()
    {
        PartyMember host = PartyMember::demo(*fx);
        PartyMember guest(*fx, QStringLiteral("sara"), kSamplePassword);
        const QString code = fx->server().seed().addRoom(seededRoom(1, host.id, QList<qint64>{guest.id}, false, 4.0, fx->mediaUrl(QStringLiteral("feature.mp4"))));
        QVERIFY(await(guest.p().joinRoom(code)));
        QTRY_VERIFY_WITH_TIMEOUT(guest.listening(), 15000);
        LivePlayer g(guest);
        g.open();
        QTRY_VERIFY_WITH_TIMEOUT(g.ready() && !g.engine()->isPlaying(), 20000);

        QVERIFY(await(host.p().joinRoom(code)));
        LivePlayer h(host);
        h.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.ready() && h.engine()->isPlaying(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(g.engine()->isPlaying(), 10000);

        // Two quick retries: the first run's player is closed under it and says nothing; one
        // player is left.
        g.state->retry();
        g.state->retry();
        QTRY_VERIFY_WITH_TIMEOUT(g.ready(), 20000);
        QVERIFY(!g.state->hasError());
        QCOMPARE(std::count_if(g.engines.made.cbegin(), g.engines.made.cend(), [](const QPointer<MediaEngine> &e) { return bool(e); }), 1);
    }

    // Run under AddressSanitizer too: the notices that keep coming reach no screen that is gone.
    void guestScreenGoesWhileHostSends()
    {
        PartyMember host = PartyMember::demo(*fx);
        PartyMember guest(*fx, QStringLiteral("sara"), kSamplePassword);
        const QString code = fx->server().seed().addRoom(seededRoom(1, host.id, QList<qint64>{guest.id}, true, 0.0, fx->mediaUrl(QStringLiteral("feature.mp4"))));
        QVERIFY(await(host.p().joinRoom(code)));
        QVERIFY(await(guest.p().joinRoom(code)));
        QTRY_VERIFY_WITH_TIMEOUT(host.listening() && guest.listening(), 15000);
        LivePlayer h(host);
        LivePlayer g(guest);
        h.open();
        g.open();
        QTRY_VERIFY_WITH_TIMEOUT(h.ready() && g.ready(), 20000);

        for (int i = 0; i < 6; ++i) {
            const int before = fx->server().requestCount(QStringLiteral("wp_sync"));
            h.state->seekRelative(10000);
            if (i == 2)
                g.state.reset();
            QTRY_VERIFY_WITH_TIMEOUT(fx->server().requestCount(QStringLiteral("wp_sync")) > before, 5000);
        }
        // Later notices land in the provider as pending, for the next screen.
        const int sent = fx->server().requestCount(QStringLiteral("wp_sync"));
        h.state->centerButtonTapped();
        QTRY_VERIFY_WITH_TIMEOUT(fx->server().requestCount(QStringLiteral("wp_sync")) > sent, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(guest.p().pendingSyncEvent().has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(g.engines.allGone(), 10000);
    }
};

QTEST_MAIN(TestWatchPartyPlayerLibmpv)
#include "test_watch_party_player_libmpv.moc"
