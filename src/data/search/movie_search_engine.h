#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "foundation/off_thread.h"
#include "search_documents.h"
#include "search_gram_index.h"

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPromise>

#include <QCoroTask>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSearch)

class ApiService;
class Clock;
class ScoringPool;

// The whole catalogue in memory, so searches answer while the user types. In the background it
// downloads every title page by page and indexes each title's document under its prefix keys;
// screens that already hold titles hand them over with warm(), so they are searchable before the
// download reaches them. `version` rises whenever the catalogue grows.
//
// The application owns one engine; tests build their own (each with its own document cache).
// The engine lives on the UI thread, and searches do no I/O. A downloaded page's titles are
// read and their documents built on a pool thread; the UI thread only stores and indexes them,
// in short slices between which the event loop turns.
class MovieSearchEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)

public:
    enum class CatalogState { Idle, Loading, Partial, Ready };

    struct Sources
    {
        // One page of the whole catalogue ("get_movies_paginated", category "all"): the
        // envelope's data as it came. Throws on failure.
        std::function<QCoro::Task<QJsonValue>(int page, int limit)> catalogPage;
        // One page of the server's search. Throws on failure.
        std::function<QCoro::Task<QList<Movie>>(const QString &query, int limit, int page)> serverSearch;
    };

    struct Timing
    {
        qint64 retryPauseMs = 350;   // before a failed page is asked again
        qint64 pageGapMs = 60;       // between pages, so the download never starves the UI
        qint64 resumeAfterMs = 30000; // a download that ended part-way is not resumed sooner
        int pageSize = 60;
        int lastPage = 1100;
        int failuresInARow = 3;      // failed requests of one page that end the download
    };

    // The sources over the product API.
    static Sources sourcesFrom(ApiService *api);

    MovieSearchEngine(Clock *clock, ServerConfig server, Sources sources, Timing timing, QObject *parent = nullptr);
    MovieSearchEngine(Clock *clock, ServerConfig server, Sources sources, QObject *parent = nullptr);
    ~MovieSearchEngine() override;

    [[nodiscard]] int version() const { return m_version; }
    [[nodiscard]] CatalogState state() const { return m_state; }
    // The last catalogue page whose titles were stored (0: none).
    [[nodiscard]] int lastPage() const { return m_lastPage; }
    // When the last download ended part-way (ms since the epoch), if it did.
    [[nodiscard]] std::optional<qint64> lastFailureMs() const { return m_lastFailure; }
    // The longest uninterrupted stretch of reading and indexing downloaded titles on the UI
    // thread (ms); pages are indexed in slices of about 4 ms.
    [[nodiscard]] double longestSliceMs() const { return m_longestSliceMs; }

    // Starts the background download unless it is complete, running, or ended part-way less
    // than 30 s ago. The future ends with the current download (at once when nothing runs);
    // callers need not wait for it.
    QFuture<void> ensureCatalog();
    // Stores the titles the engine does not know yet (id 0 never), searchable at once.
    void warm(const QList<Movie> &titles);
    // The catalogue's size, from a caller that knows it (a list's page carries its total): the
    // stores are sized for it once, as the download sizes them from its first page, so that
    // titles warmed page after page never grow them by doubling (a title is large, and a store
    // of tens of thousands of them moved at once held up a turn for a tenth of a second or more).
    void expectTitles(qint64 total);
    // Threads that score a large batch side by side (1: the calling thread alone).
    void setScoringThreads(int threads);
    [[nodiscard]] int scoringThreads() const { return m_scoringThreads; }
    // Every title, in the order the engine stored it.
    [[nodiscard]] QList<Movie> allMovies() const { return m_movies; }

    // The best matches of the whole catalogue, at most `limit`; a blank query gives none.
    [[nodiscard]] QList<Movie> searchSync(const QString &query, int limit, SearchContentType type = SearchContentType::All);
    // The best matches among the warmed titles only (at most 200); under 2 characters none.
    [[nodiscard]] QList<Movie> searchFast(const QString &query);
    // The given titles that match, best first; a blank query gives them back as they are.
    [[nodiscard]] QList<Movie> rankAll(const QList<Movie> &titles, const QString &query,
                                       SearchContentType type = SearchContentType::All);
    [[nodiscard]] bool matchesType(const Movie &title, SearchContentType type);
    // The raw score of any title (0 for a blank query). Repeated calls with one query prepare
    // the query once.
    [[nodiscard]] int scoreMovie(const Movie &title, const QString &query);
    // The engine's document of a title (from its cache, or built and kept).
    [[nodiscard]] MovieDocPtr documentOf(const Movie &title);

    // The server's search, one page (for SmartSearch::searchCatalog). Throws.
    QCoro::Task<QList<Movie>> serverSearch(QString query, int limit, int page);

    // ---- scoring (pure) ----
    static int scoreDoc(const MovieDoc &doc, const RankedQuery &query);
    static bool skeletonMatch(const QString &q, const QString &d);
    // The order of results: 10 x score, plus rating, views (capped) and freshness.
    static double finalScore(const MovieDoc &doc, int score);

    // The local calendar year of the engine's clock.
    [[nodiscard]] int currentYear() const;

Q_SIGNALS:
    void versionChanged(int version);
    // A download ended (whatever its outcome).
    void catalogFinished();

private:
    static constexpr qsizetype kFastLimit = 200;

    struct Scored
    {
        int pos;
        int score;
        double finalScore;
    };
    // What the final score adds to 10 x score, kept by position beside the filters so a search
    // can bound what a title may reach without reading its document.
    struct Bonus
    {
        double rating = 0;
        qint64 views = 0;
        double recencyBoost = 0;
    };
    static Bonus bonusOf(const MovieDoc &doc) { return {doc.rating, doc.views, doc.recencyBoost}; }
    static double finalScoreOf(const Bonus &bonus, int score);
    // scoreDoc for a document that passed the query's cheap rejection test.
    // `strong`: a bit for each of the first 32 words that may be strong in the document (see
    // SearchGramIndex::Hints); a word without its bit is not tested. `cap`: a score the document
    // is known not to exceed (RankedQuery::ceiling); the rules above it are not tested.
    static int scoreRules(const MovieDoc &doc, const RankedQuery &query, quint32 strong = ~quint32(0), int cap = INT_MAX);

    QCoro::Task<> loadAll();
    // The titles of one page as they came; throws when the page as a whole cannot be read.
    QJsonArray readPage(const QJsonValue &data, bool &more) const;
    // One title of a page; one that cannot be read is skipped and logged.
    static std::optional<Movie> readTitle(const ServerConfig &server, const QJsonValue &item, int page, qsizetype index);
    // The readable titles of a page with their documents: pure work, done on a pool thread.
    using PreparedTitles = std::vector<std::pair<Movie, MovieDocPtr>>;
    static PreparedTitles prepareTitles(const QJsonArray &items, const ServerConfig &server, int page, int year);
    static QFuture<OffThread::Result<PreparedTitles>> prepareOnPool(QJsonArray items, ServerConfig server, int page, int year);
    // Stores a title (or a fuller record of a title stored thin); true when it changed the catalogue.
    // `built`: the title's document when it was built beforehand.
    bool takeIn(const Movie &title, bool warmed, int year, const MovieDocPtr &built = {});
    void indexDoc(const MovieDoc &doc, int pos, const MovieDoc *previous);
    void bump();
    // Makes room for a catalogue of `total` titles, one store a step (0, 1, ...); false once
    // there is nothing (more) to do.
    bool reserveFor(qint64 total, int step);
    const RankedQuery &prepared(const QString &trimmedQuery);
    // Every title that scores above 0, or at least all that can be among the best `limit`.
    std::vector<Scored> searchDocs(const RankedQuery &query, SearchContentType type, qsizetype limit) const;
    // What the index tells exactly of each title for the query (see SearchGramIndex::Hints).
    using IndexHints = SearchGramIndex::Hints;
    [[nodiscard]] static quint32 strongBitsAt(const IndexHints &hints, int pos)
    {
        return hints.strong.empty() ? ~quint32(0) : hints.strong[size_t(pos)];
    }
    // Candidates by the highest rule they may reach (see SearchGramIndex::Candidates).
    using Tiers = std::array<std::vector<int>, 3>;
    // Scores the candidates of the tiers, those that may score highest first, into `kept` and
    // stops once `enough` titles outrank every title not scored yet; true when it stopped early.
    bool scoreTiers(const Tiers &tiers, const RankedQuery &query, const IndexHints &known, SearchContentType type,
                    qsizetype enough, std::vector<Scored> &kept) const;
    // Scores the documents at `positions` (each passed the query's rejection test) and appends
    // those above 0 to `kept`, in order.
    void scoreBatch(const int *positions, size_t count, const RankedQuery &query, const IndexHints &known, int cap,
                    SearchContentType type, std::vector<Scored> &kept) const;
    // Runs `run` over [0, count) in ranges, side by side on the scoring pool when it is large.
    void shareOut(size_t count, const std::function<void(size_t, size_t)> &run) const;
    QList<Movie> sortedTitles(std::vector<Scored> &records, qsizetype limit) const;

    Clock *m_clock;
    ServerConfig m_server;
    Sources m_sources;
    Timing m_timing;

    int m_version = 0;
    CatalogState m_state = CatalogState::Idle;
    std::shared_ptr<QPromise<void>> m_loading;
    QFuture<void> m_loadingFuture;
    int m_lastPage = 0;
    std::optional<qint64> m_lastFailure;
    double m_longestSliceMs = 0;

    // Storage: parallel lists by position, in insertion order.
    QList<Movie> m_movies;
    std::vector<MovieDocPtr> m_docs;
    std::vector<DocFilter> m_filters;
    std::vector<Bonus> m_bonus;
    // MovieDoc::blobTrigramsOf and titleTrigramsOf by position.
    std::vector<SearchKeys::TrigramMask> m_blobTrigrams;
    std::vector<SearchKeys::TrigramMask> m_titleTrigrams;
    QHash<qint64, int> m_pos;
    QHash<quint32, std::vector<int>> m_index;
    qsizetype m_expectedTitles = 0; // from the catalogue's total (0: not known)
    SearchGramIndex m_grams;
    std::vector<int> m_warm; // positions of the titles that came in through warm(), in order
    std::vector<char> m_isWarm; // by position
    int m_scoringThreads = 4;
    // Started on the first batch large enough to share, and kept: starting threads for every
    // keystroke costs more than a small batch takes.
    mutable std::unique_ptr<ScoringPool> m_pool;
    MovieDocCache m_cache;

    QString m_lastQueryText;
    std::optional<RankedQuery> m_lastQuery;
};

namespace SmartSearch {
// The server's search and the local one together; when the server finds nothing, shorter
// queries are tried (see fallbackQueries). Never fails: a failing step adds nothing.
QCoro::Task<QList<Movie>> searchCatalog(MovieSearchEngine *engine, QString query);
// The titles ranked by the engine; a blank query, or one that matches none, gives them back.
QList<Movie> rankMovies(MovieSearchEngine *engine, const QList<Movie> &titles, const QString &query);
// The shorter queries tried when the server finds nothing, in order (the first 4 are used).
QStringList fallbackQueries(const QString &query);
} // namespace SmartSearch
