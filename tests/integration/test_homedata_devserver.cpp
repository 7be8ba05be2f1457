// The home data against the dev server: the first run, the cached answer on the next start,
// fatal and soft errors, the random page past the end of the catalogue and a change of user.

#include "../core/homedata_probe.h"
#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Runs AppBootstrap with a real ApiService against a local dev server, while time comes from a
// fake clock and the random page is fixed. Preferences and clock outlive a single bootstrap within
// a test, so building a second one over them plays an app restart. A test awaits preload(),
// refresh() or retryFromError(), and then waits for the derived rows, which are still being worked
// out after the load has finished. Server faults set between the steps bring about the slow and
// failing answers.
class TestHomeDataDevServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<ApiService> api;

    // Replaces the random page source with a fixed number, 977 by default, so the request log can
    // be predicted. initWasEverLoaded() is awaited before the object is handed out, so
    // wasEverLoaded() already reflects the stored flag when a test reads it.
    std::unique_ptr<AppBootstrap> makeBootstrap(int randomPage = 977)
    {
        AppBootstrap::Sources s = AppBootstrap::sourcesFrom(api.get());
        s.randomPage = [randomPage](int, int) { return randomPage; };
        auto b = std::make_unique<AppBootstrap>(prefs.get(), clock.get(), api->server(), s);
        await(b->initWasEverLoaded());
        return b;
    }

    static void waitForDerived(AppBootstrap &b)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!b.derivingInProgress(), 10000);
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        clock = std::make_unique<FakeClock>();
        prefs = std::make_unique<Preferences>();
        ApiService::Options o;
        // The address is read from the environment here, after the fixture is listening; the
        // faults and request logs used below depend on it leading to that fixture.
        o.server = ServerConfig::fromEnvironment();
        api = std::make_unique<ApiService>(o);
        api->setToken(fx->demoToken());
    }
    void cleanup()
    {
        // The client goes before the server it talks to.
        api.reset();
        fx.reset();
    }

    void firstRunThenCachedStart()
    {
        {
            // The inner block destroys this bootstrap, so the second one below can know the rows
            // only from the preferences.
            auto b = makeBootstrap();
            await(b->preload());
            QVERIFY2(b->isLoaded(), qPrintable(b->fatalError()));
            QVERIFY(b->wasEverLoaded());
            QVERIFY(!b->allMovies().isEmpty());
            QVERIFY(prefs->boolean(QStringLiteral("nivra_was_ever_loaded")));
            // The stamp is compared exactly, which works because it is taken from the fake clock.
            QCOMPARE(prefs->integer(QStringLiteral("nivra_home_cache_ts")), clock->nowMs());
            QVERIFY(QJsonDocument::fromJson(prefs->string(QStringLiteral("nivra_home_cache")).toUtf8()).isObject());
            waitForDerived(*b);
            QVERIFY(!b->recentlyUpdated().isEmpty());

            // The random page lies past the end of the sample catalogue: page 1 stands in.
            QStringList pages;
            for (const auto &r : fx->server().requestsFor("get_movies_paginated")) {
                if (r.queryValue("category") == "all")
                    pages.append(r.queryValue("page"));
            }
            // Order matters here: page 977 is asked for first, and page 1 only after it.
            QCOMPARE(pages, (QStringList{"977", "1"}));
            QVERIFY(!b->randomPool().isEmpty());
        }

        // The next start shows the cache at once and replaces it with the fresh answer.
        clock->advance(23 * 3600 * 1000LL + 59 * 60 * 1000LL);
        devserver::Fault slow;
        // The delay holds the fresh answer back long enough to observe the state in between:
        // cached data present, still loading, not yet loaded.
        slow.delayMs = 400;
        fx->server().setFault("home_preload", slow);
        auto b = makeBootstrap();
        QVERIFY(b->wasEverLoaded());
        // The task is kept and not awaited yet, so the checks below run while the request is in
        // flight.
        auto task = b->preload();
        QTRY_VERIFY(b->hasData());
        QVERIFY(b->isLoading());
        QVERIFY(!b->isLoaded());
        await(std::move(task));
        QVERIFY(b->isLoaded());
        QVERIFY(b->softError().isEmpty());
        // The clock was moved since the first run, so a matching stamp means the cache was written
        // again.
        QCOMPARE(prefs->integer(QStringLiteral("nivra_home_cache_ts")), clock->nowMs());
        waitForDerived(*b);
    }

    void fatalThenSoft()
    {
        devserver::Fault down;
        down.answer = devserver::Fault::Answer::Disconnect;
        fx->server().setFault("home_preload", down);
        auto b = makeBootstrap();
        await(b->preload());
        QVERIFY(!b->fatalError().isEmpty());
        // The text is meant for the user, so it must not begin with the exception's type name.
        QVERIFY(!b->fatalError().startsWith("ApiException"));
        QVERIFY(!b->hasData() && !b->isLoaded());

        // The fault is lifted first so that the retry gets a real answer.
        fx->server().clearFaults();
        await(b->retryFromError());
        QVERIFY(b->isLoaded());
        QVERIFY(b->fatalError().isEmpty());
        waitForDerived(*b);

        // Loaded before: a failed refresh is soft and keeps the rows.
        const qsizetype count = b->allMovies().size();
        fx->server().setFault("home_preload", down);
        await(b->refresh());
        QVERIFY(!b->softError().isEmpty());
        QVERIFY(b->fatalError().isEmpty());
        QCOMPARE(b->allMovies().size(), count);
    }

    void signOutThenAnotherUser()
    {
        auto b = makeBootstrap();
        await(b->preload());
        QVERIFY(b->isLoaded());
        waitForDerived(*b);
        const QList<Movie> demoRow = b->continueWatching();

        // Sign-out.
        await(b->clearCache());
        // The stored cache is cleared first, then the rows in memory. The later check that
        // wasEverLoaded() is false shows that the stored flag went too.
        b->reset();
        QVERIFY(everyHomeRowId(*b).isEmpty());

        // Another user signs in.
        const QString token = fx->server().signIn("sara", "nivra-sample-2024");
        QVERIFY(!token.isEmpty());
        // Client and bootstrap stay the same; the token alone changes the user.
        api->setToken(token);
        await(b->initWasEverLoaded());
        QVERIFY(!b->wasEverLoaded());
        await(b->preload());
        QVERIFY(b->isLoaded());
        waitForDerived(*b);
        const auto reqs = fx->server().requestsFor("home_preload");
        // Checks the latest preload, since the log also holds the first user's.
        QVERIFY(reqs.last().header("Authorization").endsWith(token.toUtf8()));

        // Nothing of the first user's continue-watching rows is left unless the second user has
        // the same title there too.
        QSet<qint64> saraIds;
        for (const Movie &m : b->continueWatching())
            saraIds.insert(m.id);
        for (const Movie &m : demoRow) {
            // A title both users have in progress may stay, so shared ids are left out.
            if (!saraIds.contains(m.id))
                QVERIFY2(!b->continueWatching().contains(m), qPrintable(QString::number(m.id)));
        }
    }
};

QTEST_GUILESS_MAIN(TestHomeDataDevServer)
#include "test_homedata_devserver.moc"
