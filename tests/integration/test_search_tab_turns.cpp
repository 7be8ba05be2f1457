// What the search tab does with a server answer while the event loop must keep drawing: the
// answer's titles join the engine, the whole catalogue is searched and both are merged, each in
// a turn of the event loop of its own, and the growth the answer's own titles make does not
// re-rank the results a second time in between. Done in one go, beside the catalogue download
// on a large catalogue, that work held the window for longer than a frame.

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "features/search/presentation/search_screen_state.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace nivra::test;

class TestSearchTabTurns : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<MovieSearchEngine> engine;

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        clock = std::make_unique<FakeClock>();
        clock->setNowUtc(QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));
        ApiService::Options ao;
        ao.server = ServerConfig::fromEnvironment();
        api = std::make_unique<ApiService>(ao);
        api->setToken(fx->demoToken());
        // The download finds an empty catalogue: only the answers make the engine grow.
        MovieSearchEngine::Sources sources = MovieSearchEngine::sourcesFrom(api.get());
        sources.catalogPage = [](int, int) -> QCoro::Task<QJsonValue> {
            co_return QJsonObject{{QStringLiteral("movies"), QJsonArray()}, {QStringLiteral("has_more"), false}};
        };
        engine = std::make_unique<MovieSearchEngine>(clock.get(), api->server(), sources);
    }
    void cleanup()
    {
        engine.reset();
        api.reset();
        fx.reset();
    }

    void eachAnswerIsTakenInOverSeveralTurns_data()
    {
        QTest::addColumn<int>("titles");
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 30 << 1;
        QTest::newRow("three pages (deepened)") << 120 << 3;
    }
    void eachAnswerIsTakenInOverSeveralTurns()
    {
        QFETCH(int, titles);
        QFETCH(int, pages);
        // Titles only the server knows, so that each page's titles make the engine grow.
        for (int i = 0; i < titles; ++i) {
            devserver::DevSeed::Title title;
            title.id = 900000 + i;
            title.title = QStringLiteral("kelvorn ") + QString::number(i + 1);
            title.rating = 7.0;
            title.views = 1000 - i;
            fx->server().seed().addTitle(title);
        }
        SearchScreenState::Dependencies d;
        d.engine = engine.get();
        d.api = api.get();
        d.clock = clock.get();
        SearchScreenState st(d, true);
        QTRY_COMPARE(engine->state(), MovieSearchEngine::CatalogState::Ready);
        QTRY_VERIFY(!st.trendingLoading());

        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] { ++turns; });
        ticker.start();
        QList<int> grewAt;
        QList<int> shownAt;
        connect(engine.get(), &MovieSearchEngine::versionChanged, this, [&] { grewAt.append(turns); });
        st.runSearch(QStringLiteral("kelvorn"));
        connect(&st, &SearchScreenState::resultsUpdated, this, [&] { shownAt.append(turns); });
        clock->advance(SearchScreenState::kDebounceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!st.isLoading() && st.page() == pages && st.allResults().size() == titles, 30000);

        // One growth and one update of the results per page of the answer, the update in a
        // later turn than the growth.
        QCOMPARE(grewAt.size(), pages);
        QCOMPARE(shownAt.size(), pages);
        for (int i = 0; i < pages; ++i)
            QVERIFY2(shownAt.at(i) > grewAt.at(i), qPrintable(QStringLiteral("page %1: grew in turn %2, shown in turn %3")
                                                                   .arg(i + 1)
                                                                   .arg(grewAt.at(i))
                                                                   .arg(shownAt.at(i))));
    }
};

QTEST_GUILESS_MAIN(TestSearchTabTurns)
#include "test_search_tab_turns.moc"
