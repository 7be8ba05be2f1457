// The progress saver on its own: the schedule on a fake clock, what a save writes where, the
// user it writes for, the episode freeze, the last save that outlives the saver, and offline
// records.
#include "data/api/api_service.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "features/player/domain/watch_progress_saver.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// A saver over the dev server and in-memory stores; `progress` is what the player would hand over.
class Rig
{
public:
    explicit Rig(DevServerFixture &fx, std::optional<qint64> signedIn)
        : user(signedIn)
    {
        AppServices::Options o;
        o.paths = AppPaths::under(m_tmp.path());
        o.server = ServerConfig(fx.origin(), QStringLiteral("nivra"));
        o.clock = &clock;
        o.memoryPreferences = true;
        services = std::make_unique<AppServices>(o);
        services->api()->setToken(fx.demoToken());
        progress.titleId = 2;
        progress.quality = QStringLiteral("720p");
        progress.videoUrl = fx.mediaUrl(QStringLiteral("feature.mp4"));
        progress.durationMs = 180000;
        saver = makeSaver();
        if (signedIn)
            services->stores()->positions()->init(*signedIn);
    }

    std::unique_ptr<WatchProgressSaver> makeSaver()
    {
        AppStores *s = services->stores();
        WatchProgressSaver::Stores stores{s->positions(), s->watchTracker(), s->linkPreference(), s->cwHidden(), s->offlineWatch()};
        return std::make_unique<WatchProgressSaver>(&clock, services->api(), stores, [this] { return user; },
                                                    [this] { return progress; });
    }

    // The position record written synchronously at the start of every online save.
    std::optional<qint64> recorded(qint64 userId) const
    {
        const auto rec = services->stores()->positions()->get(userId, progress.titleId, progress.episodeId);
        return rec ? std::optional<qint64>(rec->pos) : std::nullopt;
    }

    TempDir m_tmp;
    FakeClock clock;
    std::unique_ptr<AppServices> services;
    std::optional<qint64> user;
    WatchProgress progress;
    std::unique_ptr<WatchProgressSaver> saver;
};

QStringList saveLog(DevServerFixture &fx)
{
    QStringList out;
    for (const auto &r : fx.server().requestsFor(QStringLiteral("save_watch_status")))
        out << r.formValue(QStringLiteral("position")) + QLatin1Char('/') + r.formValue(QStringLiteral("duration"));
    return out;
}

} // namespace

class TestWatchProgressSaver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void schedule()
    {
        DevServerFixture fx;
        const qint64 u = fx.demoUserId();
        Rig rig(fx, u);
        rig.services->stores()->positions()->init(u);
        WatchProgressSaver &saver = *rig.saver;
        QVERIFY(!saver.isRunning());
        saver.start();
        QVERIFY(saver.isRunning());

        // 3 s after the start...
        rig.progress.positionMs = 2900;
        rig.clock.advance(2999);
        QCOMPARE(rig.recorded(u), std::nullopt);
        rig.clock.advance(1);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(2));
        QTRY_COMPARE(saveLog(fx), QStringList{QStringLiteral("2/180")});
        // ... then every 10 s from the start. Each save is waited for before the clock moves on:
        // the client's own request time-out runs on the same clock, and a jump past it while a
        // request is still on its way (a busy machine) would send it again.
        rig.progress.positionMs = 9800;
        rig.clock.advance(6999);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(2));
        rig.clock.advance(1);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(9));
        QTRY_COMPARE(saveLog(fx).size(), 2);
        rig.progress.positionMs = 19500;
        rig.clock.advance(10000);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(19));
        QTRY_COMPARE(saveLog(fx).size(), 3);

        // A restart counts from the restart.
        rig.clock.advance(5000);
        rig.progress.positionMs = 30000;
        saver.start();
        rig.clock.advance(2999);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(19));
        rig.clock.advance(1);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(30));
        QTRY_COMPARE(saveLog(fx).size(), 4);

        // Stopped: time passes without a save.
        rig.progress.positionMs = 40000;
        saver.stop();
        QVERIFY(!saver.isRunning());
        rig.clock.advance(60000);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(30));
        QTRY_COMPARE(saveLog(fx).size(), 4);
        // The last save shows the others have arrived; nothing came after it.
        QCOMPARE(saveLog(fx).last(), QStringLiteral("30/180"));
    }

    void whatASaveWrites()
    {
        DevServerFixture fx;
        const qint64 u = fx.demoUserId();
        Rig rig(fx, u);
        AppStores *stores = rig.services->stores();
        stores->cwHidden()->init(u);
        stores->cwHidden()->hide(u, CwHiddenStore::buildIdFromParts(2, std::nullopt, false));
        QSignalSpy finished(rig.saver.get(), &WatchProgressSaver::saveFinished);

        // Under 1 s the position before a failed reopen is written.
        rig.progress.positionMs = 400;
        rig.progress.lastKnownPositionMs = 42900;
        await(rig.saver->save());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(saveLog(fx), QStringList{QStringLiteral("42/180")});
        const auto sent = fx.server().requestsFor(QStringLiteral("save_watch_status")).constLast();
        QCOMPARE(sent.formValue(QStringLiteral("quality")), QStringLiteral("720p"));
        QCOMPARE(sent.formValue(QStringLiteral("movie_id")), QStringLiteral("2"));
        QCOMPARE(rig.saver->userId(), std::optional<qint64>(u));
        stores->linkPreference()->init(u);
        QCOMPARE(stores->linkPreference()->get(u, 2, std::nullopt), std::optional<QString>(rig.progress.videoUrl));
        stores->watchTracker()->init(u);
        QVERIFY(stores->watchTracker()->get(u, 2, std::nullopt));
        QVERIFY(!stores->cwHidden()->isHidden(u, CwHiddenStore::buildIdFromParts(2, std::nullopt, false)));

        // A position given by the caller wins (the end saves the whole duration).
        await(rig.saver->save(180));
        QCOMPARE(saveLog(fx).last(), QStringLiteral("180/180"));

        // The server refuses: kept on this computer, reported, nothing else marked.
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::HtmlError;
        fx.server().setFault(QStringLiteral("save_watch_status"), f);
        rig.progress.titleId = 3;
        rig.progress.positionMs = 50000;
        await(rig.saver->save());
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.at(2).at(0).toBool(), false);
        QCOMPARE(rig.recorded(u), std::optional<qint64>(50));
        QVERIFY(!stores->watchTracker()->get(u, 3, std::nullopt));
    }

    void theUserOfASave()
    {
        DevServerFixture fx;
        const qint64 u = fx.demoUserId();
        Rig rig(fx, std::nullopt);
        rig.progress.positionMs = 20000;
        rig.services->stores()->positions()->init(u);
        // Nobody signed in and nobody known: nothing at all.
        await(rig.saver->save());
        QCOMPARE(rig.recorded(u), std::nullopt);
        // The user known from the start serves when nobody is signed in now.
        rig.saver->setUserId(u);
        await(rig.saver->save());
        QCOMPARE(rig.recorded(u), std::optional<qint64>(20));
        QCOMPARE(saveLog(fx).size(), 1);
        // Nothing known of the playback: nothing is written.
        rig.progress = WatchProgress{};
        rig.progress.titleId = 4;
        await(rig.saver->save());
        QCOMPARE(rig.recorded(u), std::nullopt);
        QCOMPARE(saveLog(fx).size(), 1);
        // A user lookup that throws counts as nobody.
        Rig failing(fx, std::nullopt);
        AppStores *s = failing.services->stores();
        WatchProgressSaver throwing(&failing.clock, failing.services->api(),
                                    {s->positions(), s->watchTracker(), s->linkPreference(), s->cwHidden(), s->offlineWatch()},
                                    []() -> std::optional<qint64> { throw std::runtime_error("signed out meanwhile"); },
                                    [&failing] { return failing.progress; });
        QCOMPARE(throwing.currentUser(), std::nullopt);
    }

    void episodesFreezeTheirSiblingsOnce()
    {
        DevServerFixture fx;
        const qint64 u = fx.demoUserId();
        Rig rig(fx, u);
        rig.progress.titleId = 4;
        rig.progress.isSeries = true;
        rig.progress.episodeId = 41;
        rig.progress.positionMs = 12000;
        await(rig.saver->save());
        await(rig.saver->save());
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_continue_watching")), 1);
        rig.progress.episodeId = 42;
        await(rig.saver->save());
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_continue_watching")), 2);
        QCOMPARE(saveLog(fx).size(), 3);
    }

    void theLastSaveOutlivesTheSaver()
    {
        DevServerFixture fx;
        const qint64 u = fx.demoUserId();
        Rig rig(fx, u);
        rig.saver->setUserId(u);
        rig.saver->start();
        rig.progress.episodeId = 41;
        rig.progress.titleId = 4;
        rig.progress.isSeries = true;
        rig.progress.positionMs = 75000;
        rig.saver->saveOnClose();
        QVERIFY(!rig.saver->isRunning());
        rig.saver.reset();
        // Kept on this computer at once; the server and the other stores follow.
        QCOMPARE(rig.recorded(u), std::optional<qint64>(75));
        QTRY_COMPARE(saveLog(fx), QStringList{QStringLiteral("75/180")});
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_continue_watching")), 1);
        AppStores *stores = rig.services->stores();
        stores->watchTracker()->init(u);
        QTRY_VERIFY(stores->watchTracker()->get(u, 4, 41));
        stores->linkPreference()->init(u);
        QCOMPARE(stores->linkPreference()->get(u, 4, 41), std::optional<QString>(rig.progress.videoUrl));

        // Only a user known before the close is saved for.
        Rig unknown(fx, u);
        unknown.progress.titleId = 5;
        unknown.progress.positionMs = 30000;
        unknown.saver->saveOnClose();
        QCOMPARE(unknown.recorded(u), std::nullopt);
    }

    void offlineRecords()
    {
        DevServerFixture fx;
        Rig rig(fx, 5);
        rig.progress = WatchProgress{};
        rig.progress.offline = true;
        rig.progress.titleId = 40;
        rig.progress.episodeId = 41;
        rig.progress.title = QStringLiteral("قسمت ۲");
        rig.progress.seriesTitle = QStringLiteral("سریال آفلاین");
        rig.progress.rowTitle = QStringLiteral("فصل ۱ قسمت ۲");
        rig.progress.seriesId = 40;
        rig.progress.seasonNumber = 1;
        rig.progress.episodeNumber = 2;
        rig.progress.videoUrl = QStringLiteral("/d/nivra_41_480p.mp4");
        rig.progress.quality = QStringLiteral("480p");
        rig.progress.positionMs = 65000;
        // No duration from the player: the engine's.
        rig.progress.engineDurationMs = 200000;
        OfflineWatchStore *store = rig.services->stores()->offlineWatch();
        QSignalSpy recorded(rig.saver.get(), &WatchProgressSaver::offlineRecorded);
        await(rig.saver->save());
        QCOMPARE(recorded.count(), 1);
        OfflineWatchRecord rec = *store->get(5, 41, true);
        QCOMPARE(rec.pos, 65);
        QCOMPARE(rec.dur, 200);
        QCOMPARE(rec.title, QStringLiteral("سریال آفلاین"));
        QCOMPARE(rec.seriesId, 40);
        QCOMPARE(rec.path, QStringLiteral("/d/nivra_41_480p.mp4"));
        // Neither knows one: the stored duration stays.
        rig.progress.engineDurationMs = 0;
        rig.progress.positionMs = 70000;
        await(rig.saver->save());
        rec = *store->get(5, 41, true);
        QCOMPARE(rec.pos, 70);
        QCOMPARE(rec.dur, 200);
        // 3 s never replaces a stored 70 s; the last save on close writes too.
        rig.progress.positionMs = 3000;
        await(rig.saver->save());
        QCOMPARE(store->get(5, 41, true)->pos, 70);
        rig.progress.positionMs = 90000;
        rig.saver->saveOnClose();
        QCOMPARE(store->get(5, 41, true)->pos, 90);
        QCOMPARE(recorded.count(), 3);
        // Nothing reaches the server from offline playback.
        QCOMPARE(saveLog(fx).size(), 0);
    }
};

QTEST_MAIN(TestWatchProgressSaver)
#include "test_watch_progress_saver.moc"
