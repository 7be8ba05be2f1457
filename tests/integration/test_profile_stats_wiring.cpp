/*
 * Logs a user in through the app's own auth provider, takes the sizes of four of that user's lists
 * through ApiService, and checks that ProfileStatsCache reports the same numbers. The API client
 * and the cache both come from one AppServices. Login has to come first, because the lists and the
 * cache are both asked for by the user id it yields.
 */
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "data/stores/profile_stats_cache.h"
#include "foundation/credential_store.h"
#include "services/app_paths.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/feature_wiring.h"
#include "test_support.h"

#include <QTest>

using namespace nivra::test;

// The profile counts as the running app fetches them: the app's own services against the dev
// server, no fake source.
class TestProfileStatsWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsComeFromTheUsersLists()
    {
        DevServerFixture fx;
        QVERIFY(fx.isListening());
        TempDir dir;
        MemoryCredentialStore credentials;
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        // Handed over by pointer: `credentials` is declared before `services`, so it is destroyed
        // after it.
        o.credentialStore = &credentials;
        AppServices services(o);
        const auto auth = FeatureWiring::makeAuthProvider(&services);
        await(auth->restored());
        QVERIFY(await(auth->login(devserver::DevServer::demoUsername(), QStringLiteral("nivra-demo-2024"))));
        const qint64 userId = auth->userId().value_or(0);
        QVERIFY(userId > 0);

        // Give the user something to count in each list, so a count of 0 cannot pass by accident.
        ApiService *api = services.api();
        const qint64 other = fx.server().userId(QStringLiteral("sara"));
        // toggleFollow() flips the state, so it is called only when the list is empty and a flip
        // can only add.
        if (other > 0 && await(api->getFollowing(userId)).isEmpty())
            await(api->toggleFollow(userId, other));
        // Measured after the follow above, so that the list sizes include it.
        const qint64 followers = await(api->getFollowers(userId)).size();
        const qint64 following = await(api->getFollowing(userId)).size();
        const qint64 reels = await(api->getUserReels(userId)).size();
        const qint64 playlists = await(api->getUserPlaylists(userId)).size();
        QVERIFY(followers + following + reels + playlists > 0);

        ProfileStatsCache *stats = services.stores()->profileStats();
        await(stats->preload(userId));
        const ProfileStatsCache::Counts counts = stats->counts(userId);
        // Compared as optionals: a count that was never loaded is nullopt and fails even against
        // an empty list's 0.
        QCOMPARE(counts.followers, std::optional<qint64>(followers));
        QCOMPARE(counts.following, std::optional<qint64>(following));
        QCOMPARE(counts.reels, std::optional<qint64>(reels));
        QCOMPARE(counts.playlists, std::optional<qint64>(playlists));
        QVERIFY(stats->isFresh());
    }
};

QTEST_GUILESS_MAIN(TestProfileStatsWiring)
#include "test_profile_stats_wiring.moc"
