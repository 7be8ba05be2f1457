// How closely a guest follows the host in a room: the dev server in this process with a one-way
// latency on its real-time pushes, a host and a guest each with the whole client stack (room
// API client, real-time client, provider, room player) over real libmpv without picture or
// sound, on the 16:9 sample clip. For each latency, rounds of the host's seek while playing,
// pause, seek while paused and play at random positions; per action it prints the p50, p95 and
// maximum of (a) the command latency, the host's action to the guest engine's change, and (b)
// the position error |host − guest| 2 s after the action, both players read at one moment.
// Then, at 100 ms, rounds of a guest entering the playing room (joining it, or re-entering it
// after minimising while the host moved on): the error 2 s after the guest's player started.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_wp_sync [rounds] [entry]
//   ("entry": the entering rounds alone)
#include "data/api/api_service.h"
#include "features/watch_party/presentation/watch_party_player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/shell/screen_context.h"
#include "realtime.h"
#include "libmpv_engines.h"
#include "live_room_context.h"
#include "ui_test_support.h"
#include "watch_party_rig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace nivra::test;

namespace {

struct Player
{
    PartyMember &member;
    NullKeepAwake lock;
    SilentLibmpvEngines engines;
    std::unique_ptr<WatchPartyPlayerScreenState> state;

    explicit Player(PartyMember &m)
        : member(m)
    {
        ScreenContextScope scope(liveRoomContext(member, lock, engines));
        state = std::make_unique<WatchPartyPlayerScreenState>();
        state->start();
    }
    [[nodiscard]] MediaEngine *engine() const { return state->engine(); }
};

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(std::ceil(p * double(v.size()))) - 1);
    return v.at(std::max<qsizetype>(0, i));
}

struct Samples
{
    QList<double> latency;
    QList<double> error;
    int unchanged = 0; // the guest had nothing to change (already there)
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    initUiTests();
    QLoggingCategory::setFilterRules(QStringLiteral("nivra.*.info=false\nnivra.*.warning=false\nnivra.*.debug=false"));
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    if (const QString e = loadMediaModule(); !e.isEmpty()) {
        std::fprintf(stderr, "bench_wp_sync: %s\n", qPrintable(e));
        return 1;
    }
    DevServerFixture fx;
    if (!fx.hasSampleMedia()) {
        std::fprintf(stderr, "bench_wp_sync: the sample clips are missing (scripts/make-sample-media.sh)\n");
        return 1;
    }
    QRandomGenerator random(20261216);
    const char *const kActions[] = {"pause", "play", "seek playing", "seek paused"};
    std::map<int, std::map<QString, Samples>> results;
    const bool entryOnly = argc > 2 && QLatin1String(argv[2]) == QLatin1String("entry");
    const QList<int> latencies = entryOnly ? QList<int>{} : QList<int>{0, 100, 300};

    for (const int latency : latencies) {
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        const QString code = fx.server().seed().addRoom(seededRoom(1, host.id, QList<qint64>{guest.id}, true, 0.0, fx.mediaUrl(QStringLiteral("feature.mp4"))));
        if (!await(host.p().joinRoom(code)) || !await(guest.p().joinRoom(code))
            || !waitFor([&] { return host.listening() && guest.listening(); }, 20000)) {
            std::fprintf(stderr, "bench_wp_sync: the room did not start\n");
            return 1;
        }
        for (const qint64 user : {host.id, guest.id}) {
            for (const QString &client : fx.server().realtime().clientsOf(user))
                fx.server().realtime().setLatency(client, latency, 0);
        }
        Player h(host);
        Player g(guest);
        if (!waitFor([&] { return h.engine() && g.engine() && h.state->isInitialized() && g.state->isInitialized()
                                  && h.engine()->isPlaying() && g.engine()->isPlaying(); },
                     30000)) {
            std::fprintf(stderr, "bench_wp_sync: the players did not start\n");
            return 1;
        }
        QTest::qWait(1500);
        const qint64 duration = h.engine()->duration();

        for (int round = 0; round < rounds; ++round) {
            for (const char *action : kActions) {
                const QString name = QLatin1String(action);
                const bool wantPlaying = name == QLatin1String("pause") || name == QLatin1String("seek playing");
                if (h.engine()->isPlaying() != wantPlaying) {
                    // Bring the room into the state the action starts from.
                    h.state->centerButtonTapped();
                    waitFor([&] { return g.engine()->isPlaying() == wantPlaying; }, 5000);
                    QTest::qWait(300);
                }
                MediaEngine *ge = g.engine();
                QElapsedTimer clock;
                std::optional<qint64> changedAt;
                qint64 target = -1;
                QList<QMetaObject::Connection> watch;
                if (name.startsWith(QLatin1String("seek"))) {
                    target = 10000 + qint64(random.bounded(quint32(std::max<qint64>(1, duration - 40000))));
                    watch << QObject::connect(ge, &MediaEngine::positionChanged, [&](qint64 ms) {
                        if (!changedAt && std::abs(ms - target) < 1000)
                            changedAt = clock.elapsed();
                    });
                } else {
                    watch << QObject::connect(ge, &MediaEngine::playingChanged, [&](bool) {
                        if (!changedAt)
                            changedAt = clock.elapsed();
                    });
                }
                clock.start();
                if (target >= 0)
                    h.state->controls()->timelineTapped(double(target) / double(duration) * 1000.0 + 0.0001, 1000.0);
                else
                    h.state->centerButtonTapped();
                waitFor([&] { return clock.elapsed() >= 2000; }, 4000);
                const qint64 error = std::abs(h.engine()->position() - ge->position());
                for (const auto &c : std::as_const(watch))
                    QObject::disconnect(c);
                Samples &s = results[latency][name];
                if (changedAt)
                    s.latency << double(*changedAt);
                else
                    ++s.unchanged;
                s.error << double(error);
            }
        }
        std::fprintf(stderr, "latency %d ms done\n", latency);
        g.state.reset();
        h.state.reset();
        await(guest.p().leaveRoom());
        await(host.p().leaveRoom());
    }

    // A guest entering a playing room, at 100 ms: joining it, or coming back after minimising
    // while the host moved elsewhere.
    const int entryLatency = 100;
    std::map<QString, QList<double>> entryErrors;
    {
        PartyMember host = PartyMember::demo(fx);
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword);
        PartyMember newcomer(fx, QStringLiteral("ali"), kSamplePassword);
        const QString code = fx.server().seed().addRoom(seededRoom(1, host.id, QList<qint64>{guest.id}, true, 0.0, fx.mediaUrl(QStringLiteral("feature.mp4"))));
        auto slow = [&](const PartyMember &m) {
            for (const QString &client : fx.server().realtime().clientsOf(m.id))
                fx.server().realtime().setLatency(client, entryLatency, 0);
        };
        if (!await(host.p().joinRoom(code)) || !await(guest.p().joinRoom(code))
            || !waitFor([&] { return host.listening() && guest.listening(); }, 20000)) {
            std::fprintf(stderr, "bench_wp_sync: the room did not start\n");
            return 1;
        }
        slow(host);
        slow(guest);
        Player h(host);
        auto g = std::make_unique<Player>(guest);
        if (!waitFor([&] { return h.state->isInitialized() && g->state->isInitialized() && h.engine()->isPlaying(); }, 30000)) {
            std::fprintf(stderr, "bench_wp_sync: the players did not start\n");
            return 1;
        }
        QTest::qWait(1500);
        const qint64 duration = h.engine()->duration();
        // The host goes elsewhere in the clip and plays on for a moment.
        auto hostMoves = [&] {
            const qint64 target = 10000 + qint64(random.bounded(quint32(std::max<qint64>(1, duration - 60000))));
            h.state->controls()->timelineTapped(double(target) / double(duration) * 1000.0 + 0.0001, 1000.0);
            QTest::qWait(800 + int(random.bounded(1200)));
        };
        // The error 2 s after the entering player started (its first position), both read at once.
        auto errorAfterStart = [&](Player &p) -> std::optional<double> {
            if (!waitFor([&] { return p.engine() && p.state->isInitialized(); }, 20000))
                return std::nullopt;
            QTest::qWait(2000);
            return double(std::abs(h.engine()->position() - p.engine()->position()));
        };
        for (int round = 0; round < rounds; ++round) {
            // Joining.
            hostMoves();
            if (!await(newcomer.p().joinRoom(code)))
                continue;
            waitFor([&] { return newcomer.listening(); }, 10000);
            slow(newcomer);
            {
                Player n(newcomer);
                if (const auto e = errorAfterStart(n))
                    entryErrors[QStringLiteral("join")] << *e;
            }
            await(newcomer.p().leaveRoom());

            // Re-entering after minimising.
            await(guest.p().minimizeRoom(double(g->engine()->position()) / 1000.0));
            g.reset();
            hostMoves();
            await(guest.p().rejoinRoom());
            waitFor([&] { return guest.listening(); }, 10000);
            slow(guest);
            g = std::make_unique<Player>(guest);
            if (const auto e = errorAfterStart(*g))
                entryErrors[QStringLiteral("re-entry")] << *e;
        }
        std::fprintf(stderr, "entering rounds done\n");
        g.reset();
        await(guest.p().leaveRoom());
        await(host.p().leaveRoom());
    }

    std::printf("bench_wp_sync: %d rounds per action, feature.mp4 (16:9), libmpv vo=null ao=null\n", rounds);
    std::printf("| L (ms) | action | latency p50 | p95 | max | error p50 | p95 | max | no change |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const int latency : latencies) {
        for (const char *action : kActions) {
            const Samples &s = results[latency][QLatin1String(action)];
            std::printf("| %d | %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %d |\n", latency, action, percentile(s.latency, 0.5),
                        percentile(s.latency, 0.95), percentile(s.latency, 1.0), percentile(s.error, 0.5), percentile(s.error, 0.95),
                        percentile(s.error, 1.0), s.unchanged);
        }
    }
    std::printf("\n| L (ms) | entering | rounds | error 2 s after start p50 | p95 | max | within 1 s |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const char *kind : {"join", "re-entry"}) {
        const QList<double> &e = entryErrors[QLatin1String(kind)];
        const auto within = std::count_if(e.begin(), e.end(), [](double v) { return v <= 1000.0; });
        std::printf("| %d | %s | %d | %.0f | %.0f | %.0f | %d |\n", entryLatency, kind, int(e.size()), percentile(e, 0.5), percentile(e, 0.95),
                    percentile(e, 1.0), int(within));
    }
    return 0;
}
