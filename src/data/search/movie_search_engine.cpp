/*
 * Keeps a catalogue of titles in memory, filled page by page from the server, and answers ranked
 * text searches over it. loadAll fetches a page, lets a pool thread parse it and build its
 * documents, and passes each title to takeIn, which gives it one position used by all the parallel
 * stores. A search prepares its query, lets the gram and key indexes pick positions, scores them
 * by falling upper bounds in scoreTiers and turns the best back into titles in sortedTitles.
 * SmartSearch::searchCatalog joins such a local search with the server's own answer. The stores
 * have no lock, so calls belong on the engine's thread; just the read-only scoring loops are
 * shared out to helpers.
 */
#include "movie_search_engine.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "foundation/clock.h"
#include "foundation/off_thread.h"
#include "foundation/owner_pause.h"
#include "scoring_pool.h"
#include "smart_search.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include <QCoroCore>
#include <QCoroFuture>
#include <QCoroTimer>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcSearch, "nivra.search")

namespace {

// The longest stretch of indexing downloaded titles before the event loop gets a turn.
constexpr qint64 kSliceNs = 4'000'000;

// Free coroutines: their arguments are copied into the frame, so nothing they use lives in a
// closure that might be gone when they resume.
QCoro::Task<QJsonValue> catalogPageOf(QPointer<ApiService> api, int page, int limit)
{
    // Read raw: one title the record reader refuses must not cost its whole page. A page of
    // titles is parsed on a pool thread, as its titles are read there too.
    if (!api)
        throw std::runtime_error("the API client is gone");
    const ApiService::Params params{{QStringLiteral("page"), QString::number(page)},
                                    {QStringLiteral("limit"), QString::number(limit)},
                                    {QStringLiteral("category"), QStringLiteral("all")}};
    // Awaited here instead of handing the task on, so that `params` stays in this frame until the
    // request has ended.
    co_return co_await api->getReadOffThread(QStringLiteral("get_movies_paginated"), params);
}

QCoro::Task<QList<Movie>> serverSearchOf(QPointer<ApiService> api, QString query, int limit, int page)
{
    // Thrown inside a coroutine, this reaches the caller at its co_await and not at the call.
    // searchPages lets it through for page 1 and takes it as the end of the results for later
    // pages.
    if (!api)
        throw std::runtime_error("the API client is gone");
    co_return co_await api->searchMovies(query, limit, page);
}

} // namespace

// The lambdas hold a QPointer, so the sources may outlive the API client: a request made after it
// has gone fails with an exception instead of touching a dead object. They are plain lambdas that
// pass their arguments on by value to the free coroutines.
MovieSearchEngine::Sources MovieSearchEngine::sourcesFrom(ApiService *api)
{
    Sources s;
    QPointer<ApiService> guard(api);
    s.catalogPage = [guard](int page, int limit) { return catalogPageOf(guard, page, limit); };
    s.serverSearch = [guard](const QString &query, int limit, int page) { return serverSearchOf(guard, query, limit, page); };
    return s;
}

// Nothing is downloaded until ensureCatalog is called. The clock is kept as a plain pointer and
// has to outlive the engine; null selects the system clock.
MovieSearchEngine::MovieSearchEngine(Clock *clock, ServerConfig server, Sources sources, Timing timing, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? clock : Clock::system())
    , m_server(std::move(server))
    , m_sources(std::move(sources))
    , m_timing(timing)
{
}

MovieSearchEngine::MovieSearchEngine(Clock *clock, ServerConfig server, Sources sources, QObject *parent)
    : MovieSearchEngine(clock, std::move(server), std::move(sources), Timing{}, parent)
{
}

// Takes effect at the next large search, when shareOut sees that the pool has another size and
// replaces it. With 1 the scoring stays on the calling thread.
void MovieSearchEngine::setScoringThreads(int threads)
{
    m_scoringThreads = std::clamp(threads, 1, 8);
}

// Finishing the promise releases whoever waits on ensureCatalog's future. A loadAll that is still
// suspended finds its QPointer empty when it resumes and returns without touching a member.
MovieSearchEngine::~MovieSearchEngine()
{
    if (m_loading) {
        m_loading->finish();
        m_loading.reset();
    }
}

// The year in the local time zone. Callers read it once per page or call and pass it down, so the
// titles of one batch are built against the same year.
int MovieSearchEngine::currentYear() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).toLocalTime().date().year();
}

// ---------------------------------------------------------------------------------------------
// Download

QFuture<void> MovieSearchEngine::ensureCatalog()
{
    if (m_state == CatalogState::Ready)
        return QtFuture::makeReadyFuture();
    // Calls made during a download share its future, so there is one loadAll at a time.
    if (m_loading)
        return m_loadingFuture;
    // After a broken-off download, calls within the waiting time get a finished future and start
    // nothing. With resumeAfterMs at 60000 and a failure at 100000, a call at 159999 returns at
    // once and one at 160000 resumes the download.
    if (m_state == CatalogState::Partial && m_lastFailure && m_clock->nowMs() - *m_lastFailure < m_timing.resumeAfterMs)
        return QtFuture::makeReadyFuture();
    m_state = CatalogState::Loading;
    // The promise must exist before loadAll starts, because loadAll takes it out of `m_loading`
    // and finishes it, possibly without having suspended at all.
    m_loading = std::make_shared<QPromise<void>>();
    m_loading->start();
    m_loadingFuture = m_loading->future();
    // Copied before the coroutine starts. loadAll runs at once up to its first suspension and may
    // already have emitted catalogFinished, whose receivers can call in here again and replace the
    // member.
    const QFuture<void> future = m_loadingFuture;
    QCoro::connect(loadAll(), this, [] {});
    return future;
}

// A missing or null "movies" counts as an empty page, which ends the download; any other non-list
// throws and is retried by loadAll as a failed page. `more` becomes true for the JSON value true
// alone, so 1 or "true" mean that no page follows.
QJsonArray MovieSearchEngine::readPage(const QJsonValue &data, bool &more) const
{
    if (!data.isObject())
        throw ApiException(QStringLiteral("پاسخ get_movies_paginated نامعتبر است"));
    const QJsonObject map = data.toObject();
    const QJsonValue list = map.value(QLatin1String("movies"));
    if (!list.isUndefined() && !list.isNull() && !list.isArray())
        throw ApiException(QStringLiteral("پاسخ get_movies_paginated نامعتبر است"));
    more = map.value(QLatin1String("has_more")) == QJsonValue(true);
    return list.toArray();
}

// Gives nothing for an item that cannot be used, so one bad record costs itself and not its page.
// Id 0 marks a record without identity and is dropped here without a log line; takeIn and rankAll
// refuse it too. It runs on a pool thread, hence static, with the server settings passed in.
std::optional<Movie> MovieSearchEngine::readTitle(const ServerConfig &server, const QJsonValue &item, int page, qsizetype index)
{
    if (!item.isObject()) {
        qCWarning(lcSearch).noquote() << QStringLiteral("MovieSearchEngine: ⚠️ page %1, item %2 is not a title; skipped").arg(page).arg(index);
        return std::nullopt;
    }
    try {
        Movie m = Movie::fromJson(item.toObject(), server);
        if (m.id != 0)
            return m;
    } catch (const std::exception &e) {
        qCWarning(lcSearch).noquote() << QStringLiteral("MovieSearchEngine: ⚠️ page %1, item %2 unreadable, skipped: %3")
                                             .arg(page)
                                             .arg(index)
                                             .arg(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

MovieSearchEngine::PreparedTitles MovieSearchEngine::prepareTitles(const QJsonArray &items, const ServerConfig &server, int page,
                                                                   int year)
{
    PreparedTitles out;
    out.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (std::optional<Movie> m = readTitle(server, items.at(i), page, i)) {
            // The document is built before the title is moved into the result; the other way round
            // it would read an emptied record.
            MovieDocPtr doc = std::make_shared<const MovieDoc>(MovieDoc::build(*m, year));
            out.emplace_back(std::move(*m), std::move(doc));
        }
    }
    return out;
}

// A plain function, not a coroutine: the work's captures stay outside any coroutine frame.
QFuture<OffThread::Result<MovieSearchEngine::PreparedTitles>> MovieSearchEngine::prepareOnPool(QJsonArray items, ServerConfig server,
                                                                                             int page, int year)
{
    // The work owns its copies of the items and the settings, so it can run to its end even if the
    // engine is destroyed meanwhile.
    return OffThread::run([items = std::move(items), server = std::move(server), page, year] {
        return prepareTitles(items, server, page, year);
    });
}

QCoro::Task<> MovieSearchEngine::loadAll()
{
    // The engine can be deleted during any co_await below. Each one is therefore followed by a
    // test of `self` before a member is used again; a new suspension point needs the same test.
    QPointer<MovieSearchEngine> self(this);
    // Resumes behind the last page that was stored whole. If pages 1 to 6 are in and page 7
    // failed, the next run starts with 7. Titles of a page that was half stored are met again and
    // takeIn passes over them.
    int page = m_lastPage + 1;
    int failures = 0;
    bool endedPartWay = false;
    QElapsedTimer pageTimer;
    qint64 expectedTotal = 0;
    QString failure;
    try {
        while (page <= m_timing.lastPage) {
            QJsonArray items;
            bool more = false;
            bool read = false;
            try {
                // Thrown inside the inner try, so an engine without a source goes through the same
                // counted retries as a network failure and ends as Partial.
                if (!m_sources.catalogPage)
                    throw std::runtime_error("no catalogue source");
                const QJsonValue data = co_await m_sources.catalogPage(page, m_timing.pageSize);
                if (!self)
                    co_return;
                // Started after the answer has arrived: the timer measures how long the event loop
                // is held up, not how long the network took.
                pageTimer.start();
                items = readPage(data, more);
                // A missing or non-numeric "total" gives 0, and reserveFor then makes room for its
                // 1024 spare places alone.
                expectedTotal = data.toObject().value(QLatin1String("total")).toInteger(0);
                read = true;
            } catch (const std::exception &e) {
                if (!self)
                    co_return;
                failure = QString::fromUtf8(e.what());
                qCWarning(lcSearch).noquote() << QStringLiteral("MovieSearchEngine: ❌ page %1 failed: %2").arg(page).arg(failure);
            }
            // The retry is handled out here because C++ allows no co_await inside a catch block.
            if (!read) {
                // Counts failures in a row, as a stored page sets the count back to 0. With a
                // limit of 3, the first and second failure pause and ask for the same page again,
                // and the third ends the run.
                if (++failures >= m_timing.failuresInARow) {
                    // The network may be back later (an app started offline): resumable.
                    endedPartWay = true;
                    break;
                }
                co_await pauseWhileAlive(this, m_clock, m_timing.retryPauseMs);
                if (!self)
                    co_return;
                continue;
            }

            // Read once on the engine's thread and used both for the documents built on the pool
            // and for takeIn, so a page that spans New Year stays consistent.
            const int year = currentYear();
            // Reading the titles and building their documents is most of a page's work and
            // needs nothing of the engine: a pool thread does it while the event loop turns.
            const QFuture<OffThread::Result<PreparedTitles>> job = prepareOnPool(items, m_server, page, year);
            // Meanwhile the stores make room for the whole catalogue (once), a store at a time
            // in the same short slices as the indexing.
            for (int step = 0; reserveFor(expectedTotal, step); ++step) {
                if (pageTimer.nsecsElapsed() >= kSliceNs) {
                    m_longestSliceMs = std::max(m_longestSliceMs, double(pageTimer.nsecsElapsed()) / 1e6);
                    // A sleep of 0 ms goes back through the event loop, which may run searches,
                    // warm() or the engine's deletion before this line continues.
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    if (!self)
                        co_return;
                    pageTimer.start();
                }
            }
            OffThread::Result<PreparedTitles> done = co_await job;
            if (!self)
                co_return;
            const PreparedTitles prepared = done.take();
            pageTimer.start();
            int added = 0;
            const int titles = int(prepared.size());
            for (size_t i = 0; i < prepared.size(); ++i) {
                // Stored as not warm: downloaded titles are found by searchSync but not by
                // searchFast, which looks at warm titles.
                added += takeIn(prepared[i].first, false, year, prepared[i].second) ? 1 : 0;
                // Storing a page of titles can take longer than a frame on a busy machine:
                // between slices the event loop paints and answers input. The catalogue is
                // whole between any two titles, so searches in between see a consistent state;
                // `version` still rises once per page.
                if (pageTimer.nsecsElapsed() >= kSliceNs && i + 1 < prepared.size()) {
                    m_longestSliceMs = std::max(m_longestSliceMs, double(pageTimer.nsecsElapsed()) / 1e6);
                    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                    if (!self)
                        co_return;
                    pageTimer.start();
                }
            }
            // Moved on after the whole page is stored. Set earlier, a break-off between two slices
            // would make the next run skip the titles not yet taken in.
            m_lastPage = page;
            if (added > 0)
                bump();
            m_longestSliceMs = std::max(m_longestSliceMs, double(pageTimer.nsecsElapsed()) / 1e6);
            // `titles` counts the readable ones, so a page that yields none ends the download even
            // when the server announces more.
            if (!more || titles == 0)
                break;
            co_await pauseWhileAlive(this, m_clock, m_timing.pageGapMs);
            if (!self)
                co_return;
            failures = 0;
            ++page;
        }
    } catch (const std::exception &e) {
        // Whatever is thrown outside the page request, such as while storing titles, ends the run
        // at once without retries. `m_lastPage` still names the last whole page, so a later run
        // repeats this one.
        endedPartWay = true;
        failure = QString::fromUtf8(e.what());
    }

    // Partial can be resumed once the waiting time has passed, counted from `m_lastFailure`.
    // Everything else, including reaching the `lastPage` limit, ends as Ready, after which
    // ensureCatalog starts no further download.
    if (endedPartWay) {
        m_state = CatalogState::Partial;
        m_lastFailure = m_clock->nowMs();
        qCWarning(lcSearch).noquote() << QStringLiteral("MovieSearchEngine: ⚠️ catalogue download stopped after page %1 (%2 titles): %3")
                                             .arg(m_lastPage)
                                             .arg(m_movies.size())
                                             .arg(failure);
    } else {
        m_state = CatalogState::Ready;
        qCDebug(lcSearch).noquote() << QStringLiteral("MovieSearchEngine: ✅ catalogue ready, %1 titles").arg(m_movies.size());
    }
    // The state is final and `m_loading` empty before anyone is told. Code woken by the version
    // signal, the promise or catalogFinished may call ensureCatalog at once and must not be handed
    // the future of the run that is ending.
    const auto promise = std::move(m_loading);
    m_loading.reset();
    // Raised even if the last page brought nothing new, so listeners to the version also learn of
    // the changed state.
    bump();
    if (promise)
        promise->finish();
    Q_EMIT catalogFinished();
}

// ---------------------------------------------------------------------------------------------
// Storage

bool MovieSearchEngine::reserveFor(qint64 total, int step)
{
    // Growing the stores by doubling would copy every title stored so far in one go, a stall of
    // tens of milliseconds on a large catalogue: the first page tells how many are coming.
    // The first step decides; the store sized last is the titles' list, so a later page finds
    // the room made and does nothing.
    if (step == 0 && (total + 1024 <= m_movies.capacity() || total > 10'000'000))
        return false;
    // The 1024 spare places leave room for titles that come from elsewhere than the download. A
    // total of 50000 reserves 51024; when the next page reports 50000 again, step 0 finds that
    // capacity and stops. Totals above ten million are not believed and reserve nothing.
    const qsizetype n = qsizetype(total) + 1024;
    // True means that there may be a further step. The caller counts `step` up until it gets false
    // and may return to the event loop in between.
    switch (step) {
    case 0:
        m_expectedTitles = n;
        m_docs.reserve(size_t(n));
        m_filters.reserve(size_t(n));
        m_bonus.reserve(size_t(n));
        m_isWarm.reserve(size_t(n));
        return true;
    case 1:
        m_blobTrigrams.reserve(size_t(n));
        m_titleTrigrams.reserve(size_t(n));
        return true;
    case 2:
        m_pos.reserve(n);
        return true;
    case 3:
        m_cache.reserve(n);
        return true;
    case 4:
        m_grams.reserve(n);
        return true;
    case 5:
        m_movies.reserve(n);
        return true;
    default:
        return false;
    }
}

// Called once per batch, after its titles are stored, so a listener that searches again sees all
// of them. At INT_MAX the number stays put and no more signals are sent, rather than overflowing.
void MovieSearchEngine::bump()
{
    if (m_version == INT_MAX)
        return;
    ++m_version;
    Q_EMIT versionChanged(m_version);
}

void MovieSearchEngine::indexDoc(const MovieDoc &doc, int pos, const MovieDoc *previous)
{
    // Keys the previous document had are skipped, as the position is already listed under them and
    // would otherwise appear twice. Keys that only the old document had stay listed: a hit through
    // one costs a look at the title, which is then scored by its new document.
    for (const quint32 key : doc.keys) {
        if (previous && previous->keys.contains(key))
            continue;
        std::vector<int> &list = m_index[key];
        roomForPositions(list, 1, pos, m_expectedTitles);
        list.push_back(pos);
    }
    m_grams.add(doc, pos, previous);
}

// Returns true when the stores have changed, which is what callers count to decide on bump(). A
// title's position is its index in every parallel store and stays the same for good, since the
// indexes refer to it; a new per-title store has to be written in both branches. `warmed` counts
// when a title is first stored: replacing a thin copy leaves its mark as it was.
bool MovieSearchEngine::takeIn(const Movie &title, bool warmed, int year, const MovieDocPtr &built)
{
    if (title.id == 0)
        return false;
    const auto it = m_pos.constFind(title.id);
    if (it != m_pos.constEnd()) {
        const int pos = it.value();
        // A shared pointer of its own, because the entry in `m_docs` is overwritten below and
        // indexDoc still needs the old document's keys.
        const MovieDocPtr old = m_docs[size_t(pos)];
        // A thin copy (home rows read back from their cache) gives way to the full record.
        if (!old->fromThinRecord || MovieDoc::isThinRecord(title))
            return false;
        MovieDocPtr doc = m_cache.of(title, year, nullptr, built);
        // The title was just checked not to be thin, so a thin document coming from the cache
        // belongs to the earlier copy. Keeping it would leave the poorer texts in the index and
        // let each later full record replace the title again.
        if (doc->fromThinRecord)
            doc = std::make_shared<const MovieDoc>(MovieDoc::build(title, year));
        m_movies[pos] = title;
        m_docs[size_t(pos)] = doc;
        m_filters[size_t(pos)] = doc->filter;
        m_bonus[size_t(pos)] = bonusOf(*doc);
        m_blobTrigrams[size_t(pos)] = MovieDoc::blobTrigramsOf(*doc);
        m_titleTrigrams[size_t(pos)] = MovieDoc::titleTrigramsOf(*doc);
        indexDoc(*doc, pos, old.get());
        return true;
    }
    const MovieDocPtr doc = m_cache.of(title, year, nullptr, built);
    // Taken before the append, so it is the index that the new entry gets in all the lists.
    const int pos = int(m_movies.size());
    m_movies.append(title);
    m_docs.push_back(doc);
    m_filters.push_back(doc->filter);
    m_bonus.push_back(bonusOf(*doc));
    m_blobTrigrams.push_back(MovieDoc::blobTrigramsOf(*doc));
    m_titleTrigrams.push_back(MovieDoc::titleTrigramsOf(*doc));
    m_pos.insert(title.id, pos);
    indexDoc(*doc, pos, nullptr);
    m_isWarm.push_back(warmed ? 1 : 0);
    if (warmed)
        m_warm.push_back(pos);
    return true;
}

void MovieSearchEngine::expectTitles(qint64 total)
{
    for (int step = 0; reserveFor(total, step); ++step) {
    }
}

// Stores titles as warm, which makes them visible to searchFast, and raises the version at most
// once however many are new. The 1024 taken off the expected size is the reserve that reserveFor
// adds again: 51024 goes back to a total of 50000.
void MovieSearchEngine::warm(const QList<Movie> &titles)
{
    // A size told before (by a download's first page or a caller) that the stores have not been
    // sized for yet, as a download sizes them over several slices: sized now, before the titles
    // that would outgrow them.
    if (m_expectedTitles > 0 && m_movies.size() + titles.size() > m_movies.capacity())
        expectTitles(m_expectedTitles - 1024);
    const int year = currentYear();
    int added = 0;
    for (const Movie &m : titles)
        added += takeIn(m, true, year) ? 1 : 0;
    if (added > 0)
        bump();
}

MovieDocPtr MovieSearchEngine::documentOf(const Movie &title)
{
    return m_cache.of(title, currentYear());
}

// ---------------------------------------------------------------------------------------------
// Searches

const RankedQuery &MovieSearchEngine::prepared(const QString &trimmedQuery)
{
    // Remembers one query, so a loop that scores many titles against the same text prepares it
    // once. The returned reference lasts until a call with another text replaces it, so it must
    // not be held across a co_await or another search.
    if (!m_lastQuery || m_lastQueryText != trimmedQuery) {
        m_lastQuery = RankedQuery::of(trimmedQuery);
        m_lastQueryText = trimmedQuery;
    }
    return *m_lastQuery;
}

// Splits the indexes 0 to count into ranges that do not overlap and calls `run` on each. Calls can
// come from several threads at once, so `run` may write nowhere but at its own indexes. Below 1024
// entries all of it runs on the calling thread.
void MovieSearchEngine::shareOut(size_t count, const std::function<void(size_t, size_t)> &run) const
{
    // The documents and filters never change during a search, so they are read side by side.
    const size_t threads = count >= 1024 ? std::clamp<size_t>(std::thread::hardware_concurrency(), 1, size_t(m_scoringThreads)) : 1;
    if (threads <= 1) {
        run(0, count);
        return;
    }
    if (!m_pool || m_pool->helpers() != int(threads) - 1)
        m_pool = std::make_unique<ScoringPool>(int(threads) - 1);
    // More parts than threads, so a thread the machine holds back leaves its share to the others.
    const size_t parts = threads * 4;
    // Rounded up so that the parts cover everything. 1030 entries on 4 threads make 16 parts of
    // 65; the last would span 975 to 1040 and is cut to 1030.
    const size_t chunk = (count + parts - 1) / parts;
    const std::function<void(int)> job = [&](int part) {
        run(std::min(count, size_t(part) * chunk), std::min(count, size_t(part + 1) * chunk));
    };
    m_pool->run(int(parts), job);
}

// Scores a batch in parallel, each thread writing to its own slots, and then appends the hits to
// `kept` on the calling thread, so their order does not depend on timing. A title of another
// content type keeps score 0 and is dropped like one that does not match.
void MovieSearchEngine::scoreBatch(const int *positions, size_t count, const RankedQuery &query, const IndexHints &known,
                                   int cap, SearchContentType type, std::vector<Scored> &kept) const
{
    std::vector<int> scores(count, 0);
    shareOut(count, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const MovieDoc &doc = *m_docs[size_t(positions[i])];
            if (doc.passes(type))
                scores[i] = scoreRules(doc, query, strongBitsAt(known, positions[i]), cap);
        }
    });
    for (size_t i = 0; i < count; ++i) {
        if (scores[i] >= 1) {
            const int pos = positions[i];
            kept.push_back({pos, scores[i], finalScoreOf(m_bonus[size_t(pos)], scores[i])});
        }
    }
}

bool MovieSearchEngine::scoreTiers(const Tiers &tiers, const RankedQuery &query, const IndexHints &known,
                                   SearchContentType type, qsizetype enough, std::vector<Scored> &kept) const
{
    // A title can reach no more than the ceiling of its tier (see SearchGramIndex::Candidates)
    // nor the ceiling its filter allows (RankedQuery::ceiling); its final score no more than
    // finalScoreOf(its bonus, that ceiling). Titles are scored by falling ceilings, and within
    // one by falling bounds, until `enough` titles rank strictly above the bound of every title
    // left: those cannot be among the best `enough`, whatever the order of equal scores.
    static constexpr std::array<int, 3> tierCeiling{1350, 1150, 800};
    // Ties the ceilings above to the index's own thresholds: a title outside the first tier must
    // not be able to score over 1150, nor one in the last tier over 800. Were that untrue, the
    // early stop could lose results, so the build fails instead.
    static_assert(SearchGramIndex::kPrefixRulesFrom > 1150 && SearchGramIndex::kTitleRulesFrom > 800);
    // Every value RankedQuery::ceiling gives, highest first.
    static constexpr std::array<int, 22> levels{1350, 1330, 1310, 1270, 1250, 1230, 1190, 1150, 1080, 1050, 950,
                                                800,  600,  550,  500,  480,  450,  430,  420,  300,  120,  100};
    constexpr quint8 kNoLevel = 0xff;
    // A word whose trigrams the blob lacks is not held there (the weak words' rules).
    const bool heldKnown = !query.words.isEmpty() && query.words.size() <= 32;
    std::array<std::vector<int>, levels.size()> byLevel;
    std::vector<quint8> levelOf;
    // Sorts every candidate into the level of the highest score it could still reach. The threads
    // fill `levelOf` by index; the lists of `byLevel` grow afterwards on this thread, since
    // appending to them side by side would be a data race.
    for (size_t t = 0; t < tiers.size(); ++t) {
        const std::vector<int> &tier = tiers[t];
        levelOf.assign(tier.size(), kNoLevel);
        shareOut(tier.size(), [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const int pos = tier[i];
                CeilingHints hints = known.at(pos);
                const SearchKeys::TrigramMask &titles = m_titleTrigrams[size_t(pos)];
                hints.compactInTitles = titles.holds(query.compactTrigrams);
                hints.normInTitles = titles.holds(query.normTrigrams);
                // One bit per query word, hence the limit of 32 words. If the blob may hold the
                // first and third of three words, `held` gets bits 0 and 2, which is 5.
                if (heldKnown) {
                    hints.knowsHeld = true;
                    const SearchKeys::TrigramMask &blob = m_blobTrigrams[size_t(pos)];
                    for (qsizetype w = 0; w < query.wordTrigrams.size(); ++w)
                        hints.held |= blob.holds(query.wordTrigrams.at(w)) ? quint32(1) << w : 0;
                }
                // The lowest tier holds only titles the index ruled out of the title rules.
                hints.belowTitleRules = t == 2;
                // The lower of the two limits counts: a title whose filter would allow 1250 but
                // which sits in the second tier goes to level 1150. At 0 it cannot match and is
                // not scored at all.
                const int c = std::min(query.ceiling(m_filters[size_t(pos)], hints), tierCeiling[t]);
                if (c <= 0)
                    continue;
                // A ceiling not listed would only be placed too high, which costs time, not results.
                const auto at = std::find(levels.begin(), levels.end(), c);
                levelOf[i] = at == levels.end() ? 0 : quint8(at - levels.begin());
            }
        });
        for (size_t i = 0; i < tier.size(); ++i) {
            if (levelOf[i] != kNoLevel)
                byLevel[levelOf[i]].push_back(tier[i]);
        }
    }
    // The best bound of the titles of each level and below.
    std::array<double, levels.size() + 1> boundFrom{};
    // Built from the lowest level upwards, so `boundFrom[l]` is the best final score any title of
    // level l or below could reach. The lower levels have to be included because a high rating or
    // many views there can lift a title's bound. Minus infinity stands for no titles left.
    boundFrom[levels.size()] = -std::numeric_limits<double>::infinity();
    for (size_t l = levels.size(); l-- > 0;) {
        double bound = boundFrom[l + 1];
        for (const int pos : byLevel[l])
            bound = std::max(bound, finalScoreOf(m_bonus[size_t(pos)], levels[l]));
        boundFrom[l] = bound;
    }
    // Strictly above, because sortedTitles settles equal scores by position: an unread title that
    // ties with a kept one might still belong in front of it.
    const auto outrankAll = [&kept, enough](double bound) {
        if (qsizetype(kept.size()) < enough)
            return false;
        qsizetype above = 0;
        for (const Scored &r : kept) {
            if (r.finalScore > bound && ++above >= enough)
                return true;
        }
        return false;
    };
    std::vector<std::pair<double, int>> bounded;
    std::vector<int> order;
    for (size_t l = 0; l < levels.size(); ++l) {
        const std::vector<int> &group = byLevel[l];
        if (group.empty())
            continue;
        if (qsizetype(kept.size() + group.size()) < enough) {
            // Even all of it cannot make enough: no need to order it.
            scoreBatch(group.data(), group.size(), query, known, levels[l], type, kept);
        } else {
            bounded.clear();
            bounded.reserve(group.size());
            for (const int pos : group)
                bounded.emplace_back(finalScoreOf(m_bonus[size_t(pos)], levels[l]), pos);
            // With falling bounds, the first title not yet scored carries the best bound of the
            // rest of its group, which is what the stop test below relies on.
            std::sort(bounded.begin(), bounded.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            order.resize(bounded.size());
            for (size_t i = 0; i < bounded.size(); ++i)
                order[i] = bounded[i].second;
            // Growing slices: a few reads of `kept` between them, and large ones side by side.
            size_t from = 0;
            // The slices double: a group of 1000 is read as 0 to 256, 256 to 768 and 768 to 1000.
            // The early ones are small because a few good hits often settle the search, and
            // shareOut uses more threads from 1024 titles on.
            size_t slice = 256;
            while (from < order.size()) {
                const size_t to = std::min(order.size(), from + slice);
                scoreBatch(order.data() + from, to - from, query, known, levels[l], type, kept);
                from = to;
                slice *= 2;
                // Both the rest of this group and all lower levels must be outranked. After a
                // group's last slice the test after the loop takes over.
                if (from < order.size() && outrankAll(std::max(bounded[from].first, boundFrom[l + 1])))
                    return true;
            }
        }
        if (boundFrom[l + 1] != -std::numeric_limits<double>::infinity() && outrankAll(boundFrom[l + 1]))
            return true;
    }
    // False says that every candidate was scored, not that nothing was found.
    return false;
}

std::vector<MovieSearchEngine::Scored> MovieSearchEngine::searchDocs(const RankedQuery &query, SearchContentType type,
                                                                     qsizetype limit) const
{
    // The titles that can score at all, by the highest rule they may reach, when the pairs of
    // the query tell (see SearchGramIndex): the others would score 0 wherever they are found.
    IndexHints known;
    m_grams.hintsFor(query, known);
    SearchGramIndex::Candidates found;
    const bool narrowed = m_grams.candidates(query, found, &known);
    // Per position: 1 + its tier, 0 when it cannot score, kRead once read.
    constexpr char kRead = 9;
    // What a position means that the index did not list. Without narrowing any title might match,
    // so it counts as first tier, which has the highest ceiling; if the index left its last tier
    // unlisted, it is third tier; otherwise it cannot score and is 0.
    const char unlisted = !narrowed ? 1 : (found.otherIsRest ? 3 : 0);
    std::vector<char> state(m_docs.size(), unlisted);
    for (const int pos : found.prefix)
        state[size_t(pos)] = 1;
    for (const int pos : found.title)
        state[size_t(pos)] = 2;
    for (const int pos : found.other)
        state[size_t(pos)] = 3;
    // The titles found under the query's prefix keys first.
    Tiers keyed;
    for (const quint32 key : query.keys) {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            continue;
        for (const int pos : it.value()) {
            const char s = state[size_t(pos)];
            // A title is often listed under several of the query's keys. Marking it as read keeps
            // it from being scored, and returned, more than once, here and in the second pass.
            if (s == kRead || s == 0)
                continue;
            state[size_t(pos)] = kRead;
            keyed[size_t(s - 1)].push_back(pos);
        }
    }
    std::vector<Scored> kept;
    // With 5 or more found under the keys the rest of the catalogue is not read.
    const qsizetype enough = std::max<qsizetype>(limit, 5);
    // `enough` is at least 5, so true means that five or more titles were kept and the pass below
    // would not have run anyway.
    if (scoreTiers(keyed, query, known, type, enough, kept))
        return kept;
    // The second pass covers candidates that none of the query's keys led to. It is left out for
    // queries under 3 compacted units, so a two-letter query finds what its keys list and no more.
    if (kept.size() < 5 && query.compacted.size() >= 3) {
        Tiers rest;
        for (size_t pos = 0; pos < state.size(); ++pos) {
            const char s = state[pos];
            if (s != kRead && s != 0)
                rest[size_t(s - 1)].push_back(int(pos));
        }
        scoreTiers(rest, query, known, type, enough, kept);
    }
    return kept;
}

QList<Movie> MovieSearchEngine::sortedTitles(std::vector<Scored> &records, qsizetype limit) const
{
    // Equal final scores keep the order in which the engine stored the titles, so a result
    // repeats exactly.
    const auto better = [](const Scored &a, const Scored &b) {
        if (a.finalScore != b.finalScore)
            return a.finalScore > b.finalScore;
        return a.pos < b.pos;
    };
    // A negative limit counts as 0. When there are more records than wanted, just the best n are
    // put in order, and the rest of `records` is left unordered.
    const size_t n = std::min(records.size(), size_t(std::max<qsizetype>(0, limit)));
    if (n < records.size())
        std::partial_sort(records.begin(), records.begin() + qsizetype(n), records.end(), better);
    else
        std::sort(records.begin(), records.end(), better);
    QList<Movie> out;
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out.append(m_movies.at(records[i].pos));
    return out;
}

// Answers at once from the titles stored so far and does not start a download, so results can grow
// while the catalogue loads. A blank query or a limit below 1 gives an empty list.
QList<Movie> MovieSearchEngine::searchSync(const QString &query, int limit, SearchContentType type)
{
    const QString q = query.trimmed();
    if (q.isEmpty() || limit <= 0)
        return {};
    const RankedQuery &rq = prepared(q);
    std::vector<Scored> records = searchDocs(rq, type, limit);
    if (records.empty())
        return {};
    return sortedTitles(records, limit);
}

// The quick variant: it looks at warm titles alone, needs at least 2 characters and returns at
// most kFastLimit titles. The index covers the whole catalogue, so its candidates are cut down to
// the warm ones before scoring.
QList<Movie> MovieSearchEngine::searchFast(const QString &query)
{
    const QString q = query.trimmed();
    if (q.size() < 2)
        return {};
    const RankedQuery &rq = prepared(q);
    std::vector<Scored> records;
    IndexHints known;
    m_grams.hintsFor(rq, known);
    SearchGramIndex::Candidates found;
    Tiers tiers;
    if (m_grams.candidates(rq, found, &known)) {
        const auto warmOnly = [this](std::vector<int> &list) {
            list.erase(std::remove_if(list.begin(), list.end(), [this](int pos) { return !m_isWarm[size_t(pos)]; }), list.end());
        };
        warmOnly(found.prefix);
        warmOnly(found.title);
        tiers[0] = std::move(found.prefix);
        tiers[1] = std::move(found.title);
        // Here the index names the last tier merely as everything it did not list. The warm titles
        // outside the first two tiers are collected for it, with `listed` keeping a title from
        // entering two tiers and so being scored twice.
        if (found.otherIsRest) {
            std::vector<char> listed(m_docs.size(), 0);
            for (int t = 0; t < 2; ++t) {
                for (const int pos : tiers[size_t(t)])
                    listed[size_t(pos)] = 1;
            }
            for (const int pos : m_warm) {
                if (!listed[size_t(pos)])
                    tiers[2].push_back(pos);
            }
        } else {
            warmOnly(found.other);
            tiers[2] = std::move(found.other);
        }
    } else {
        // Without narrowing, the warm titles go into the first tier, whose ceiling is the highest
        // and so rules none of them out wrongly.
        tiers[0] = m_warm;
    }
    scoreTiers(tiers, rq, known, SearchContentType::All, kFastLimit, records);
    if (records.empty())
        return {};
    return sortedTitles(records, kFastLimit);
}

// Filters as well as sorts: titles with id 0, repeated ids, other content types and scores below 1
// are dropped. A blank query is the exception and returns the list as it came, repeats included.
QList<Movie> MovieSearchEngine::rankAll(const QList<Movie> &titles, const QString &query, SearchContentType type)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return titles;
    const RankedQuery &rq = prepared(q);
    const int year = currentYear();
    struct Kept
    {
        MovieDocPtr doc;
        double finalScore;
    };
    std::vector<Kept> kept;
    QSet<qint64> seen;
    for (const Movie &m : titles) {
        if (m.id == 0 || seen.contains(m.id))
            continue;
        seen.insert(m.id);
        MovieDocPtr doc;
        // For a title the engine holds, its stored document is scored and, further down, its
        // stored record returned, which may be fuller than the copy passed in.
        const auto it = m_pos.constFind(m.id);
        if (it != m_pos.constEnd())
            doc = m_docs[size_t(it.value())];
        else
            doc = m_cache.of(m, year);
        if (!doc->passes(type))
            continue;
        const int score = scoreDoc(*doc, rq);
        if (score >= 1)
            kept.push_back({doc, finalScore(*doc, score)});
    }
    // Stable, so titles with equal final scores keep the order of the list given. searchCatalog
    // puts local results first and thereby gives them precedence in a tie.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.finalScore > b.finalScore; });
    QList<Movie> out;
    out.reserve(qsizetype(kept.size()));
    for (const Kept &k : kept) {
        const auto it = m_pos.constFind(k.doc->id);
        out.append(it != m_pos.constEnd() ? m_movies.at(it.value()) : k.doc->movie);
    }
    return out;
}

bool MovieSearchEngine::matchesType(const Movie &title, SearchContentType type)
{
    return documentOf(title)->passes(type);
}

int MovieSearchEngine::scoreMovie(const Movie &title, const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return 0;
    return scoreDoc(*documentOf(title), prepared(q));
}

// Not a coroutine, so a missing source throws at the call itself. `query` ends when this returns
// while the task may still be running, so a source has to copy it before it suspends, as
// serverSearchOf does by taking it by value.
QCoro::Task<QList<Movie>> MovieSearchEngine::serverSearch(QString query, int limit, int page)
{
    if (!m_sources.serverSearch)
        throw std::runtime_error("no server search");
    return m_sources.serverSearch(query, limit, page);
}

// ---------------------------------------------------------------------------------------------
// Scoring

bool MovieSearchEngine::skeletonMatch(const QString &q, const QString &d)
{
    // An empty skeleton matches nothing. Without this test a one-letter `q` would pass, being a
    // single edit away from it.
    if (d.isEmpty())
        return false;
    if (q == d)
        return true;
    // 0.3 x length rounded up, in whole numbers so no rounding of 0.3 creeps in.
    const int limit = std::clamp(int((3 * d.size() + 9) / 10), 1, 3);
    // The edits allowed follow the length of `d`: 3 units give (9 + 9) / 10 = 1, 5 units give 2,
    // and from 7 units on it is 3.
    return SmartSearch::editDistanceWithin(q, d, limit);
}

double MovieSearchEngine::finalScore(const MovieDoc &doc, int score)
{
    return finalScoreOf(bonusOf(doc), score);
}

// Score 950, rating 7.5, 12000 views and no recency boost make 9500 + 15 + 12 = 9527. Views count
// up to 20000 and so add at most 20, as much as 2 points of score. scoreTiers feeds ceilings in
// here, so the result must not fall when the score rises.
double MovieSearchEngine::finalScoreOf(const Bonus &bonus, int score)
{
    // Rises with the score, also as rounded: what a title may reach bounds what it gets.
    const double views = double(std::min<qint64>(bonus.views, 20000)) / 1000.0;
    return 10.0 * score + 2.0 * bonus.rating + views + bonus.recencyBoost;
}

int MovieSearchEngine::scoreDoc(const MovieDoc &d, const RankedQuery &q)
{
    return q.mayMatch(d.filter) ? scoreRules(d, q) : 0;
}

// Returns the value of the best rule that holds, or 0. `cap` is a ceiling already known for the
// title: a group of rules is skipped when even its lowest value lies above it, so a cap of 1150
// goes straight to the typo rules. A cleared bit i in `strongBits` says that word i cannot be
// strong. Both save work and must not be tighter than the truth, or matches are lost. It runs on
// several threads at once and changes nothing shared.
int MovieSearchEngine::scoreRules(const MovieDoc &d, const RankedQuery &q, quint32 strongBits, int cap)
{
    using SmartSearch::boundaryCheck;
    using SmartSearch::containsUnits;
    using SmartSearch::endsWithUnits;
    using SmartSearch::startsWithUnits;
    using SmartSearch::editDistanceWithin;
    const qsizetype L = q.compacted.size();
    const QString &c = q.compacted;
    const DocFilter &f = d.filter;
    // Cheap necessary conditions in front of the text tests (see RankedQuery::ceiling): equal
    // texts have equal lengths and hashes, a text starts with another only where their first
    // two units agree, and one holds another only where it holds its characters and pairs.
    const auto within = [](quint64 part, quint64 whole) { return (part & ~whole) == 0; };
    const auto startsWith = [](const QString &text, quint32 textStart, const QString &part, quint32 partStart) {
        return (part.size() < 2 || textStart == partStart) && startsWithUnits(text, part);
    };
    int s = 0;
    auto raise = [&s](int v) { s = std::max(s, v); };

    if (L >= 2 && cap >= 1310) {
        if (f.originalCompactLength == L && d.originalCompact == c)
            raise(1350);
        if (f.titleCompactLength == L && d.titleCompact == c)
            raise(1330);
        if (f.persianCompactLength == L && d.persianCompact == c)
            raise(1310);
    }
    // Each rule only raises the score, and the rules come in falling order of their values:
    // once the score reaches the best value left, the rest cannot change it.
    if (s >= 1270)
        return s;
    if (!q.synonyms.isEmpty() && cap >= 1270) {
        for (const QString &syn : q.synonyms) {
            if (syn == d.originalCompact || syn == d.titleCompact || syn == d.persianCompact) {
                raise(1270);
                break;
            }
        }
    }
    if (s >= 1250)
        return s;
    if (L >= 2 && cap >= 1190) {
        if (startsWith(d.originalCompact, f.originalStart, c, q.compactStart)
            || (!q.translit.isEmpty() && startsWith(d.originalCompact, f.originalStart, q.translit, q.translitStart)))
            raise(1250);
        if (startsWith(d.titleCompact, f.titleStart, c, q.compactStart) || startsWith(d.persianCompact, f.persianStart, c, q.compactStart))
            raise(1230);
        if (startsWith(d.originalNorm, f.originalNormStart, q.norm, q.normStart)
            || startsWith(d.titleNorm, f.titleNormStart, q.norm, q.normStart)
            || startsWith(d.persianNorm, f.persianNormStart, q.norm, q.normStart))
            raise(1190);
    }
    if (s >= 1150)
        return s;
    // Typing errors: one edit for 6 to 9 units, two from 10 on. Texts whose lengths differ by more
    // than that cannot be within reach, so a query of 8 units skips a title of 10 without
    // comparing them.
    if (L >= 6 && s < 1150 && cap >= 1120) {
        const int m = L < 10 ? 1 : 2;
        const auto close = [L, m](int length) { return std::abs(length - L) <= m; };
        if (close(f.originalCompactLength) && editDistanceWithin(d.originalCompact, c, m))
            raise(1150);
        else if (close(f.titleCompactLength) && editDistanceWithin(d.titleCompact, c, m))
            raise(1130);
        else if (close(f.persianCompactLength) && editDistanceWithin(d.persianCompact, c, m))
            raise(1120);
    }
    if (s >= 1080)
        return s;
    if (q.latinSkeleton && q.latinSkeleton->size() >= 5 && cap >= 1060) {
        if (skeletonMatch(*q.latinSkeleton, d.originalSkeleton))
            raise(1080);
        else if (skeletonMatch(*q.latinSkeleton, d.titleSkeleton))
            raise(1060);
    }
    if (s >= 1050)
        return s;
    // Needs equality, whereas the Latin skeletons above tolerate a few edits.
    if (cap >= 1050 && q.persianSkeleton && q.persianSkeleton->size() >= 5 && d.persianSkeleton == *q.persianSkeleton)
        raise(1050);
    if (s >= 950)
        return s;
    // The masks say cheaply when a containment test cannot hold.
    const bool normInTitles = cap >= 950 && within(q.normMask, d.filter.titleMask) && d.filter.titlePairs.holds(q.normPairs) && q.mayBeAtBoundary(f);
    if (normInTitles
        && (boundaryCheck(d.originalNorm, q.norm) || boundaryCheck(d.titleNorm, q.norm) || boundaryCheck(d.persianNorm, q.norm)))
        raise(950);
    if (s >= 800)
        return s;

    // Word rules. A word is strong if a title word starts or ends with it or, from 5 units on, is
    // one edit away; a weak word is merely found in the blob.
    if (!q.words.isEmpty() && cap >= 300) {
        const qsizetype n = q.words.size();
        qsizetype strong = 0;
        // Weak words only count next to a strong one, so the blob is read only then.
        std::array<bool, 32> strongAt{};
        for (qsizetype wi = 0; wi < n; ++wi) {
            const QString &w = q.words.at(wi);
            const quint64 wm = q.wordMasks.at(wi);
            const SearchKeys::PairMask &wp = q.wordPairs.at(wi);
            const bool inTitles = within(wm, d.filter.titleMask) && d.filter.titlePairs.holds(wp);
            // A title word equal to it also starts with it.
            bool isStrong = false;
            // `strongBits` covers the first 32 words. Later ones take the full test, and testing
            // `wi` first avoids a shift by 32 or more, which is undefined.
            const bool mayBeStrong = wi >= 32 || ((strongBits >> wi) & 1) != 0;
            if (mayBeStrong && inTitles && q.mayStartOrEnd(wi, d.filter)) {
                for (const QString &dw : d.words) {
                    if (startsWithUnits(dw, w) || endsWithUnits(dw, w)) {
                        isStrong = true;
                        break;
                    }
                }
            }
            // One edit brings in at most one character the titles lack and breaks at most two
            // neighbouring pairs: "matrux" for "matrix" adds u and the pairs ru and ux. Words
            // missing more than that are passed over before the costly distance test.
            if (!isStrong && mayBeStrong && w.size() >= 5 && SearchKeys::bitCount(wm & ~d.filter.titleMask) <= 1 && d.filter.titlePairs.missing(wp) <= 2
                && (d.filter.wordLengths & q.wordNearLengths.at(wi)) != 0) {
                for (const QString &dw : d.words) {
                    if (std::abs(dw.size() - w.size()) <= 1 && editDistanceWithin(dw, w, 1)) {
                        isStrong = true;
                        break;
                    }
                }
            }
            if (isStrong)
                ++strong;
            if (wi < qsizetype(strongAt.size()))
                strongAt[size_t(wi)] = isStrong;
        }
        if (strong == n) {
            raise(800);
        } else if (strong > 0) {
            // Starts from the strong words and adds the weak ones found. Of 5 words, 1 strong and
            // 4 weak give 600, 1 strong and 2 weak reach the half rounded up, 3, for 550, and 1
            // strong with 1 weak gives 300. With no strong word this block adds nothing.
            qsizetype matched = strong;
            for (qsizetype wi = 0; wi < n; ++wi) {
                if (wi < qsizetype(strongAt.size()) ? strongAt[size_t(wi)] : false)
                    continue;
                const QString &w = q.words.at(wi);
                if (wi >= qsizetype(strongAt.size())) {
                    // A query of more than 32 words: tell strong words apart the slow way.
                    bool st = d.wordSet.contains(w);
                    for (const QString &dw : d.words)
                        st = st || startsWithUnits(dw, w) || endsWithUnits(dw, w)
                            || (w.size() >= 5 && std::abs(dw.size() - w.size()) <= 1 && editDistanceWithin(dw, w, 1));
                    if (st)
                        continue;
                }
                if (within(q.wordMasks.at(wi), d.filter.blobMask) && d.filter.blobPairs.holds(q.wordPairs.at(wi))
                    && containsUnits(d.blob, w))
                    ++matched;
            }
            if (matched == n)
                raise(600);
            else if (matched >= (n + 1) / 2)
                raise(550);
            else
                raise(300);
        }
    }

    const bool inFields = within(q.compactMask, d.filter.fieldMask) || within(q.normMask, d.filter.fieldMask);
    // Equal texts have equal hashes.
    const auto yearMatches = [&] {
        return f.hasYear && (f.yearHash == q.compactedHash || f.yearHash == q.normHash || f.yearNormHash == q.compactedHash)
            && (d.year == c || d.year == q.norm || d.yearNorm == c);
    };
    // If the field mask rules out both forms of the query, the containment tests cannot hold, but
    // the year is compared for equality on its own and still has to be tried.
    if (L >= 2 && s < 500 && !inFields) {
        if (yearMatches())
            raise(430);
    } else if (L >= 2 && s < 500) {
        const bool compactInFields = within(q.compactMask, f.fieldMask) && f.fieldPairs.holds(q.compactPairs);
        const bool normInFields = !q.norm.isEmpty() && within(q.normMask, f.fieldMask) && f.fieldPairs.holds(q.normPairs);
        const auto holds = [&](const QString &field) {
            return (compactInFields && containsUnits(field, c)) || (normInFields && boundaryCheck(field, q.norm));
        };
        // Tried by falling value, and the first that holds decides, so a name found in both cast
        // and director gives 500. These rules can also lift a 300 from the word rules; from 500 up
        // the block is skipped.
        if (holds(d.castNorm))
            raise(500);
        else if (holds(d.directorNorm))
            raise(480);
        else if (holds(d.genreNorm))
            raise(450);
        else if (yearMatches())
            raise(430);
        else if (holds(d.countryNorm))
            raise(420);
    }

    // Last resort for a query no rule has matched: a piece from inside a title gives 120. The blob
    // is searched for the whole text just when the query has no words, as words were already
    // looked up there.
    if (s == 0 && L >= 3) {
        if (within(q.compactMask, f.titleMask) && f.titlePairs.holds(q.compactPairs)
            && (containsUnits(d.originalCompact, c) || containsUnits(d.titleCompact, c) || containsUnits(d.persianCompact, c)))
            s = 120;
        else if (q.words.isEmpty() && within(q.compactMask, f.blobMask) && f.blobPairs.holds(q.compactPairs) && containsUnits(d.blob, c))
            s = 100;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Combined search

namespace SmartSearch {

// Makes looser queries for when the server finds nothing: first without the last word, then
// without the first, then the longest word cut shorter. "star wars saga" gives "star wars", "wars
// saga" and "sta"; "batman" gives "batma", "batm" and "bat". Cutting stops at half the word,
// rounded up, and at 3 units.
QStringList fallbackQueries(const QString &query)
{
    QStringList parts;
    {
        const QString t = query.trimmed();
        qsizetype start = -1;
        // Runs one step past the end, where the end counts as a space and closes the last word;
        // testing `i` first keeps `at` within the text.
        for (qsizetype i = 0; i <= t.size(); ++i) {
            const bool space = i == t.size() || isWhiteSpace(t.at(i).unicode());
            if (!space && start < 0)
                start = i;
            else if (space && start >= 0) {
                parts.append(t.mid(start, i - start));
                start = -1;
            }
        }
    }
    QStringList out;
    if (parts.isEmpty())
        return out;
    if (parts.size() >= 2) {
        out.append(parts.mid(0, parts.size() - 1).join(QLatin1Char(' ')));
        out.append(parts.mid(1).join(QLatin1Char(' ')));
    }
    QString longest;
    for (const QString &p : std::as_const(parts)) {
        // Strictly longer, so the first of several equally long words is the one shortened.
        if (p.size() > longest.size())
            longest = p;
    }
    const qsizetype a = longest.size();
    const qsizetype floor = std::max<qsizetype>(3, (a + 1) / 2);
    for (qsizetype j = a - 1; j >= floor; --j)
        out.append(longest.left(j));
    return out;
}

namespace {

// Collects up to three pages of 50 and drops repeated ids. A failure on page 1 goes to the caller,
// who can then tell it from an empty answer; a later one just ends the collecting, and the pages
// already read are returned.
QCoro::Task<QList<Movie>> searchPages(QPointer<MovieSearchEngine> engine, QString query)
{
    QList<Movie> out;
    QSet<qint64> seen;
    for (int page = 1; page <= 3; ++page) {
        QList<Movie> got;
        if (page == 1) {
            if (!engine)
                co_return out;
            got = co_await engine->serverSearch(query, 50, page);
        } else {
            bool failed = false;
            try {
                if (!engine)
                    co_return out;
                got = co_await engine->serverSearch(query, 50, page);
            } catch (const std::exception &) {
                failed = true;
            }
            if (failed)
                break;
        }
        for (const Movie &m : std::as_const(got)) {
            if (m.id != 0 && !seen.contains(m.id)) {
                seen.insert(m.id);
                out.append(m);
            }
        }
        // Compared before repeats are taken out: a page short of 50 is the last one, so no request
        // is spent on an empty page.
        if (got.size() < 50)
            break;
    }
    co_return out;
}

} // namespace

QCoro::Task<QList<Movie>> searchCatalog(MovieSearchEngine *engine, QString query)
{
    QPointer<MovieSearchEngine> guard(engine);
    if (!guard)
        co_return QList<Movie>{};
    // Started but not awaited: the catalogue loads in the background, and this search uses what is
    // stored by the time the server has answered.
    guard->ensureCatalog();

    QList<Movie> server;
    try {
        server = co_await searchPages(guard, query);
    } catch (const std::exception &e) {
        qCDebug(lcSearch).noquote() << "SmartSearch: server search failed:" << e.what();
    }
    if (!guard)
        co_return server;
    QList<Movie> local;
    try {
        // Run after the server's answer, so titles that arrived while waiting are included.
        local = guard->searchSync(query, 50);
    } catch (const std::exception &) {
    }

    // Looser queries are sent one after another, four at most, and the first that brings anything
    // is used. One that fails leaves `got` empty and the next is tried.
    if (server.isEmpty()) {
        const QStringList fallbacks = fallbackQueries(query);
        for (qsizetype i = 0; i < std::min<qsizetype>(4, fallbacks.size()); ++i) {
            QList<Movie> got;
            try {
                if (!guard)
                    break;
                got = co_await guard->serverSearch(fallbacks.at(i), 50, 1);
            } catch (const std::exception &) {
            }
            if (!got.isEmpty()) {
                server = got;
                break;
            }
        }
    }
    // Without the engine nothing can be ranked, so both lists are simply joined and may hold a
    // title twice.
    if (!guard)
        co_return local + server;
    if (!server.isEmpty()) {
        try {
            // Puts the server's titles into the stores, so that the next local search and
            // searchFast find them and rankAll uses their stored documents.
            guard->warm(server);
        } catch (const std::exception &) {
        }
    }
    if (server.isEmpty() && local.isEmpty())
        co_return QList<Movie>{};
    if (local.isEmpty())
        co_return server;
    if (server.isEmpty())
        co_return local;
    const QList<Movie> both = local + server;
    // Ranked by the original query, even if the server's titles came from a shortened one. Those
    // may all score 0, and then the unranked join is returned rather than nothing.
    const QList<Movie> ranked = guard->rankAll(both, query);
    co_return ranked.isEmpty() ? both : ranked;
}

// Titles that do not match are dropped, unless that would drop all of them: then the list comes
// back as it was, as it does for a null engine or a blank query.
QList<Movie> rankMovies(MovieSearchEngine *engine, const QList<Movie> &titles, const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty() || !engine)
        return titles;
    const QList<Movie> ranked = engine->rankAll(titles, q);
    return ranked.isEmpty() ? titles : ranked;
}

} // namespace SmartSearch
