/*
 * Checks the stores as AppServices wires them, at shutdown and at sign-out. A fake clock is passed
 * in and never advanced, so no save delay can run out by itself during a test. The clock is
 * declared before the services that hold a pointer to it, so it outlives them.
 */
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/screen_cache.h"
#include "data/stores/profile_stats_cache.h"
#include "foundation/preferences.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QDir>
#include <QTest>

using namespace nivra::test;

class TestAppStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastBackdropPutsSurviveShutdown()
    {
        TempDir dir;
        FakeClock clock;
        AppServices::Options options;
        options.paths = AppPaths::under(dir.path());
        options.clock = &clock;
        {
            // The inner scope destroys the services before the preferences file is opened again
            // below. Fake time stands still, so the stored entry can come only from the teardown.
            AppServices services(options);
            AppStores *stores = services.stores();
            QVERIFY(stores);
            stores->cwBackdrops()->init();
            stores->cwBackdrops()->put(7, QStringLiteral("https://img/7.jpg"));
            QVERIFY(stores->cwBackdrops()->hasPendingFlush());
            // The window closes before the 600 ms save: the services go down in order.
        }
        Preferences prefs(QDir(options.paths.dataDir).filePath(QStringLiteral("preferences.json")));
        QCOMPARE(prefs.getString(QStringLiteral("cw_backdrop_urls_v1")), QStringLiteral("7=https://img/7.jpg"));
    }

    void signOutDropsTheUsersCaches()
    {
        FakeClock clock;
        AppServices::Options options;
        options.memoryPreferences = true;
        options.clock = &clock;
        AppServices services(options);
        AppStores *stores = services.stores();
        // Both caches are filled first, since the checks after clearing would pass on caches that
        // had always been empty.
        stores->screenCache()->set(QStringLiteral("favorites"), QVariantList{1, 2});
        stores->profileStats()->update(17, {.followers = 4});
        stores->clearUserCaches();
        QCOMPARE(stores->screenCache()->size(), 0);
        QVERIFY(!stores->profileStats()->counts(17).followers);
        QVERIFY(!stores->profileStats()->userId());
    }
};

QTEST_GUILESS_MAIN(TestAppStores)
#include "test_app_stores.moc"
