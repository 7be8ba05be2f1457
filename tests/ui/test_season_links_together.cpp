// The season download asks for every episode's links at the same time: on a slow server the
// sheet comes after the slowest answer, not after their sum. The background prefetch of the
// season's links does the same, and a download started during it shares its requests.
#include "features/title/domain/watch_seasons.h"
#include "features/title/presentation/watch_screen_state.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

class TestSeasonLinksTogether : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // Each episode's links answer this late, so that what runs together shows in the time.
    static constexpr int delayMs = 1500;

    // The multi-season series on `page`, its episode links slowed down.
    void showSeries(WatchScreenState &page)
    {
        Movie m;
        m.id = devserver::DevSeed::MultiSeason;
        m.title = QStringLiteral("سریال");
        m.isSeries = true;
        page.setMovieValue(QVariant::fromValue(m));
        devserver::Fault slow;
        slow.delayMs = delayMs;
        fx->server().setFault(QStringLiteral("get_episode_links"), slow);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
    }

    void slowServerCostsTheSlowestEpisode()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        WatchSeasons::episodesCache().clear();
        // Without a links cache the page prefetches nothing, so what is timed is the download's
        // own requests.
        ScreenContext noLinks = rig.context();
        noLinks.noLinksCache = true;
        const ScreenContextScope scope(noLinks);
        WatchScreenState page;
        showSeries(page);
        page.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.episodes()->count() >= 5, 10000);

        QSignalSpy sheet(&page, &WatchScreenState::seasonSheetRequested);
        QElapsedTimer clock;
        clock.start();
        page.downloadSeason();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.size(), 1, 30000);
        const qint64 took = clock.elapsed();
        fx->server().clearFaults();
        // Five episodes one after another would take at least 7.5 s.
        QVERIFY2(took >= delayMs - 50, qPrintable(QString::number(took)));
        QVERIFY2(took < 2 * delayMs, qPrintable(QString::number(took)));
        QCOMPARE(page.sheetCategories().isEmpty(), false);
    }

    // The page prefetches the season's links as it shows the episodes, every episode at once;
    // a download of the whole season started meanwhile waits for those requests instead of
    // asking again, and the sheet still comes after the slowest answer.
    void prefetchTogetherAndShared()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        WatchSeasons::episodesCache().clear();
        const ScreenContextScope scope(rig.context());
        WatchScreenState page;
        showSeries(page);
        fx->server().clearRequestLog();
        page.componentComplete();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.episodes()->count() >= 5, 10000);
        const int episodes = page.episodes()->count();
        QElapsedTimer clock;
        clock.start();
        // Every episode is on its way before the first answer could have come.
        QTRY_COMPARE_WITH_TIMEOUT(fx->server().requestCount(QStringLiteral("get_episode_links")), episodes, 10000);
        QVERIFY2(clock.elapsed() < delayMs, qPrintable(QString::number(clock.elapsed())));

        QSignalSpy sheet(&page, &WatchScreenState::seasonSheetRequested);
        page.downloadSeason();
        QTRY_COMPARE_WITH_TIMEOUT(sheet.size(), 1, 30000);
        fx->server().clearFaults();
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_episode_links")), episodes);
        QCOMPARE(page.sheetCategories().isEmpty(), false);
        for (const QString &key : rig.links->keys())
            QVERIFY(!rig.links->fetching(key));
        QCOMPARE(rig.links->keys().size(), episodes);
    }
};

QTEST_MAIN(TestSeasonLinksTogether)
#include "test_season_links_together.moc"
