// The catalogue download reads each page's titles and builds their documents on a pool thread
// while the event loop keeps turning; the UI thread only stores them, in short slices. What the
// UI does meanwhile (warming the titles a screen shows, searching) meets a catalogue that is
// whole at every turn: one entry per title, whichever way it came in first.

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace nivra::test;

namespace {
constexpr int kTitles = 1800; // thirty pages of 60
constexpr int kPages = 30;
} // namespace

class TestSearchCatalogueIndexing : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ApiService> api;

    // Runs the event loop, moving the engine's clock on, until the download has ended.
    bool finish(const QFuture<void> &future)
    {
        QElapsedTimer t;
        t.start();
        while (!future.isFinished() && t.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock->advance(50);
        }
        return future.isFinished();
    }

private Q_SLOTS:
    void init()
    {
        devserver::DevServer::Options o;
        o.titles = kTitles;
        fx = std::make_unique<DevServerFixture>(o);
        QVERIFY(fx->isListening());
        clock = std::make_unique<FakeClock>();
        ApiService::Options ao;
        ao.server = ServerConfig::fromEnvironment();
        api = std::make_unique<ApiService>(ao);
        api->setToken(fx->demoToken());
    }
    void cleanup()
    {
        api.reset();
        fx.reset();
    }

    void titlesWarmedDuringTheDownloadAreStoredOnce()
    {
        // Every title as the server lists it, from a first download.
        MovieSearchEngine first(clock.get(), api->server(), MovieSearchEngine::sourcesFrom(api.get()));
        QVERIFY(finish(first.ensureCatalog()));
        const QList<Movie> all = first.allMovies();
        QCOMPARE(all.size(), kTitles);
        QSet<qint64> allIds;
        for (const Movie &m : all)
            allIds.insert(m.id);

        // Each turn of the event loop during the second download warms a title from the end of
        // the catalogue (pages still to come, some while they are being prepared) and searches
        // for the first title, whose answer must never name a title twice.
        MovieSearchEngine engine(clock.get(), api->server(), MovieSearchEngine::sourcesFrom(api.get()));
        qsizetype next = all.size();
        int turnsWhileLoading = 0;
        bool repeated = false;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            if (engine.state() != MovieSearchEngine::CatalogState::Loading)
                return;
            ++turnsWhileLoading;
            if (next > 0)
                engine.warm({all.at(--next)});
            QSet<qint64> seen;
            for (const Movie &m : engine.searchSync(all.first().title, 50)) {
                repeated = repeated || seen.contains(m.id);
                seen.insert(m.id);
            }
        });
        turn.start();
        const QFuture<void> loading = engine.ensureCatalog();
        QVERIFY(finish(loading));
        turn.stop();

        QCOMPARE(engine.state(), MovieSearchEngine::CatalogState::Ready);
        QVERIFY(!repeated);
        // The loop turned all through the download, more than once a page.
        QVERIFY2(turnsWhileLoading > kPages, qPrintable(QString::number(turnsWhileLoading)));
        const QList<Movie> stored = engine.allMovies();
        QSet<qint64> storedIds;
        for (const Movie &m : stored)
            storedIds.insert(m.id);
        QCOMPARE(stored.size(), kTitles);
        QCOMPARE(storedIds, allIds);
        // The warmed titles are searchable as such.
        QVERIFY(next < all.size());
        QVERIFY(!engine.searchFast(all.last().title).isEmpty());
    }

    // A download knows the catalogue's size from its first page and sizes its lists by it;
    // titles handed over without it grow their lists as they come. Both answer alike.
    void downloadedAndWarmedCataloguesAnswerAlike()
    {
        MovieSearchEngine downloaded(clock.get(), api->server(), MovieSearchEngine::sourcesFrom(api.get()));
        QVERIFY(finish(downloaded.ensureCatalog()));
        const QList<Movie> all = downloaded.allMovies();
        QCOMPARE(all.size(), kTitles);
        MovieSearchEngine warmed(clock.get(), api->server(), {});
        for (qsizetype i = 0; i < all.size(); i += 60)
            warmed.warm(all.mid(i, 60));

        // Queries from titles all along the catalogue, those indexed late included: whole and
        // partial titles, a typo, Persian titles, cast, years, genres.
        QStringList queries{QStringLiteral("the"), QStringLiteral("ab"), QStringLiteral("ما")};
        for (const qsizetype at : {qsizetype(0), qsizetype(kTitles / 3), qsizetype(kTitles - 1)}) {
            const Movie &m = all.at(at);
            queries << m.title << m.title.left(3);
            if (m.title.size() > 6)
                queries << m.title.left(2) + m.title.mid(3);
            if (m.persianTitle && !m.persianTitle->isEmpty())
                queries << *m.persianTitle << m.persianTitle->left(2);
            if (!m.cast.isEmpty())
                queries << m.cast.first();
            if (!m.genre.isEmpty())
                queries << m.genre;
            if (m.year && !m.year->isEmpty())
                queries << *m.year;
        }
        const auto ids = [](const QList<Movie> &found) {
            QList<qint64> out;
            for (const Movie &m : found)
                out.append(m.id);
            return out;
        };
        for (const QString &q : std::as_const(queries)) {
            const QList<qint64> fromDownload = ids(downloaded.searchSync(q, 200));
            QVERIFY2(!fromDownload.isEmpty(), qPrintable(q));
            QCOMPARE(fromDownload, ids(warmed.searchSync(q, 200)));
        }
    }
};

QTEST_GUILESS_MAIN(TestSearchCatalogueIndexing)
#include "test_search_catalogue_indexing.moc"
