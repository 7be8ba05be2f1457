// The season download asks for every episode's links at the same time: on a slow server the
// sheet comes after the slowest answer, not after their sum.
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
        WatchScreenState page;
        page.setEnvironment(rig.environment());
        Movie m;
        m.id = devserver::DevSeed::MultiSeason;
        m.title = QStringLiteral("سریال");
        m.isSeries = true;
        page.setMovieValue(QVariant::fromValue(m));

        constexpr int delayMs = 1500;
        devserver::Fault slow;
        slow.delayMs = delayMs;
        fx->server().setFault(QStringLiteral("get_episode_links"), slow);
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
};

QTEST_MAIN(TestSeasonLinksTogether)
#include "test_season_links_together.moc"
