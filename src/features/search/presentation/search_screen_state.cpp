/*
 * Turns typed text into a quick local answer, then a debounced server answer, and merges the two
 * into the shown list. Each runSearch raises m_seq; the server coroutines carry the number they
 * began with and drop their answer once it differs. Results pass through setResults, which keeps
 * m_results unfiltered and refills the model the view reads. attach has to run before start,
 * because the timers, the clock and the collaborators used from then on are set there. The recent
 * lists, the confirm dialog, the trending row and the back action work beside the search on the
 * same object.
 */
#include "search_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/search/movie_search_engine.h"
#include "features/search/domain/recent_searches.h"
#include "features/search/domain/search_tab_ranking.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

#include <QSet>

#include <QCoroTimer>

#include <chrono>

namespace {

const QString kMovieRoute = QStringLiteral("/movie");

QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return SearchTabRanking::shownError(api->toString());
    return SearchTabRanking::shownError(QString::fromUtf8(e.what()));
}

// Numbers other than 1 to 3, negative ones too, mean no filter.
SearchContentType typeOf(int filter)
{
    switch (filter) {
    case 1:
        return SearchContentType::Movies;
    case 2:
        return SearchContentType::Series;
    case 3:
        return SearchContentType::Anime;
    default:
        return SearchContentType::All;
    }
}

} // namespace

// Makes the three models only, so they can be read before attach has run. The timers do not exist
// until then.
SearchScreenState::SearchScreenState(QObject *parent)
    : ScreenState(parent)
    , m_shown(new SearchTitlesModel(this))
    , m_trending(new SearchTitlesModel(this))
    , m_recentTitles(new SearchTitlesModel(this))
{
}

SearchScreenState::SearchScreenState(const Dependencies &deps, bool embedded, QObject *parent)
    : SearchScreenState(parent)
{
    m_embedded = embedded;
    attach(deps);
    start();
}

SearchScreenState::~SearchScreenState()
{
    // Leaving for good with a real query that found something keeps it among the recents.
    const QString q = m_query.trimmed();
    if (m_recents && q.size() >= 2 && !m_results.isEmpty())
        m_recents->addQuery(q);
    // The handler captures this, so it must be taken out before the object is gone.
    if (isStarted())
        BackActionInterceptor::unregisterHandler(this);
}

void SearchScreenState::componentComplete()
{
    // An object started by the constructor with dependencies keeps those; attaching again would
    // make a second pair of timers.
    if (isStarted())
        return;
    const ScreenContext &ctx = screenContext();
    Dependencies deps;
    if (AppServices *services = ctx.services) {
        deps.engine = services->searchEngine();
        deps.api = services->api();
        deps.clock = services->clock();
        // Without a preference store m_recents stays null, and the screen works without recents.
        if (services->preferences())
            deps.recents = RecentSearches::shared(services->preferences(), services->server());
    }
    deps.navigation = ctx.navigation();
    deps.bootstrap = ctx.catalogue();
    attach(deps);
    start();
}

void SearchScreenState::attach(const Dependencies &deps)
{
    m_engine = deps.engine;
    m_api = deps.api;
    m_bootstrap = deps.bootstrap;
    m_nav = deps.navigation;
    m_recents = deps.recents;
    // Falls back to the system clock, so the rest of the class uses m_clock without a null check.
    m_clock = deps.clock ? deps.clock : Clock::system();
    m_debounce = m_clock->createTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &ClockTimer::timeout, this, [this] {
        // m_seq is read when the timer fires. That is still the number of the pending query,
        // because runSearch stops this timer before it raises the number. serverSearch takes its
        // own copy of the text, so the member may change while it waits.
        auto task = serverSearch(m_pendingServerQuery, m_seq);
        QCoro::connect(std::move(task), this, [] {});
    });
    m_recentCommitTimer = m_clock->createTimer(this);
    m_recentCommitTimer->setSingleShot(true);
    connect(m_recentCommitTimer, &ClockTimer::timeout, this, &SearchScreenState::onRecentCommitTimer);
}

void SearchScreenState::started()
{
    if (m_recents) {
        connect(m_recents, &RecentSearches::queriesChanged, this, [this] {
            Q_EMIT recentQueriesChanged();
            Q_EMIT recentsChanged();
        });
        connect(m_recents, &RecentSearches::titlesChanged, this, &SearchScreenState::onRecentTitlesChanged);
        // The signals tell of later changes only, so what is already stored is copied in once
        // here.
        m_recentTitles->setTitles(m_recents->titles());
        // QML read the lists before the collaborators were attached.
        Q_EMIT recentQueriesChanged();
        Q_EMIT recentsChanged();
    }
    auto trendingTask = loadTrending();
    QCoro::connect(std::move(trendingTask), this, [] {});
    if (m_engine) {
        connect(m_engine, &MovieSearchEngine::versionChanged, this, &SearchScreenState::onCatalogGrew);
        if (m_bootstrap) {
            // Each list is warmed by a call of its own, so an exception from one does not keep the
            // next ones out.
            const AppBootstrap &b = *m_bootstrap;
            for (const QList<Movie> *list : {&b.allMovies(), &b.trending(), &b.newReleases(), &b.bestRecentMovies(),
                                             &b.bestRecentSeries(), &b.animeRow(), &b.recentlyUpdated(), &b.randomPool()})
                warmEngine(*list);
        }
        m_engine->ensureCatalog();
    }
    BackActionInterceptor::registerHandler(this, [this] { return softBack(); });
}

void SearchScreenState::setEmbedded(bool embedded)
{
    if (m_embedded == embedded)
        return;
    m_embedded = embedded;
    Q_EMIT embeddedChanged();
}

// The order of the tests decides. Loading and error count only while there are no results, so
// local finds stay on screen during a server search or after it failed. The last test reads the
// filtered model: 12 results of which none fits the type filter give "empty".
QString SearchScreenState::view() const
{
    if (m_query.isEmpty())
        return QStringLiteral("idle");
    if (m_isLoading && m_results.isEmpty())
        return QStringLiteral("loading");
    if (!m_error.isEmpty() && m_results.isEmpty())
        return QStringLiteral("error");
    if (m_shown->count() == 0)
        return QStringLiteral("empty");
    return QStringLiteral("results");
}

void SearchScreenState::setTypeFilter(int filter)
{
    const SearchContentType type = typeOf(filter);
    // A new filter runs no search. It is applied to the results already held, so going back to All
    // shows them again.
    if (type == m_typeFilter)
        return;
    m_typeFilter = type;
    refreshShown();
    Q_EMIT typeFilterChanged();
    Q_EMIT viewChanged();
}

QStringList SearchScreenState::recentQueries() const
{
    return m_recents ? m_recents->queries() : QStringList();
}

bool SearchScreenState::hasRecents() const
{
    return m_recents && (!m_recents->queries().isEmpty() || !m_recents->titles().isEmpty());
}

QString SearchScreenState::dialogTitle() const
{
    // m_dialog is "clear", "remove" or empty while no dialog is open; title and confirm text
    // follow from it.
    if (m_dialog == QLatin1String("clear"))
        return QStringLiteral("پاک کردن جستجوهای اخیر");
    if (m_dialog == QLatin1String("remove"))
        return QStringLiteral("حذف از جستجوهای اخیر");
    return {};
}

QString SearchScreenState::dialogConfirm() const
{
    if (m_dialog == QLatin1String("clear"))
        return QStringLiteral("بله، پاک کن");
    if (m_dialog == QLatin1String("remove"))
        return QStringLiteral("بله، حذف کن");
    return {};
}

// ---- typing ---------------------------------------------------------------------------------

void SearchScreenState::runSearch(const QString &text)
{
    // Compared untrimmed, so a trailing space is signalled as a new text although the search below
    // uses the trimmed one.
    const bool queryChangedNow = text != m_query;
    m_query = text;
    // The server request still waiting for the former text is not sent.
    m_debounce->stop();
    // Every change numbers a new search, a blank one too, so an answer still on its way for
    // the text before can never land in the idle view.
    ++m_seq;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_isLoading = false;
        m_error.clear();
        m_page = 1;
        m_hasMore = true;
        m_serverResults.clear();
        m_serverQuery.clear();
        m_recentCommitTimer->stop();
        setResults({});
        if (queryChangedNow)
            Q_EMIT queryChanged();
        Q_EMIT viewChanged();
        return;
    }
    // Remembered so that onRecentCommitTimer can tell whether the text is still the same when it
    // fires.
    m_recentCommitQuery = t;
    m_recentCommitTimer->start(kRecentCommitMs);
    // Comes before the local search, so titles the bootstrap has loaded since the last keystroke
    // can be found by it.
    refreshCache();
    m_searchStartedAt = m_clock->nowMs();
    QList<Movie> local = m_engine ? m_engine->searchFast(t) : QList<Movie>();
    // Set even when local titles were found: view() still says "results" then, but load-more is
    // held back until the server has answered.
    m_isLoading = true;
    m_error.clear();
    m_page = 1;
    m_hasMore = true;
    // The old answer goes and m_serverQuery moves to the new text together. If the catalogue grows
    // before the new answer comes, onCatalogGrew then merges an empty server list, not titles of
    // the former text.
    m_serverResults.clear();
    m_serverQuery = t;
    m_pendingServerQuery = t;
    setResults(std::move(local));
    if (queryChangedNow)
        Q_EMIT queryChanged();
    Q_EMIT viewChanged();
    m_debounce->start(kDebounceMs);
}

void SearchScreenState::refreshCache()
{
    if (!m_engine)
        return;
    if (m_bootstrap)
        warmEngine(m_bootstrap->allMovies());
    m_engine->ensureCatalog();
}

void SearchScreenState::warmEngine(const QList<Movie> &titles)
{
    if (!m_engine || titles.isEmpty())
        return;
    try {
        m_engine->warm(titles);
    } catch (const std::exception &) {
        // A title the engine cannot take in costs only its own searchability.
    }
}

void SearchScreenState::setResults(QList<Movie> results)
{
    m_results = std::move(results);
    refreshShown();
}

void SearchScreenState::refreshShown()
{
    // The engine decides which type a title has, so without one the filter has no effect.
    if (m_typeFilter == SearchContentType::All || !m_engine) {
        m_shown->setTitles(m_results);
    } else {
        QList<Movie> shown;
        shown.reserve(m_results.size());
        for (const Movie &m : std::as_const(m_results)) {
            if (m_engine->matchesType(m, m_typeFilter))
                shown.append(m);
        }
        m_shown->setTitles(shown);
    }
    Q_EMIT resultsUpdated();
}

// ---- the server ------------------------------------------------------------------------------

QCoro::Task<QList<Movie>> SearchScreenState::backendSearchWithFallback(QString query)
{
    QPointer<SearchScreenState> self(this);
    // Held weakly, since the service may be deleted while a request is awaited.
    QPointer<ApiService> api = m_api;
    if (!api)
        throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
    // An exception from this first request, like the one thrown above, passes on to serverSearch,
    // which turns it into the error text. A failing fallback request is merely skipped.
    QList<Movie> first = co_await api->searchMovies(query, kPageSize, 1);
    if (!first.isEmpty())
        co_return first;
    const QStringList candidates = SmartSearch::fallbackQueries(query);
    // At most four more requests, one after the other, ending at the first that finds something;
    // one search thus costs up to five.
    for (qsizetype i = 0; i < std::min<qsizetype>(4, candidates.size()); ++i) {
        if (!self || !api)
            break;
        QList<Movie> got;
        try {
            got = co_await api->searchMovies(candidates.at(i), kPageSize, 1);
        } catch (const std::exception &) {
            continue;
        }
        if (!got.isEmpty())
            co_return got;
    }
    // `first` is empty here, so the caller sees a search that found nothing and not a failure,
    // even if each fallback request failed.
    co_return first;
}

QCoro::Task<> SearchScreenState::serverSearch(QString t, int seq)
{
    QPointer<SearchScreenState> self(this);
    QList<Movie> list;
    QString failure;
    bool failed = false;
    try {
        auto task = backendSearchWithFallback(t);
        list = co_await std::move(task);
    } catch (const std::exception &e) {
        failed = true;
        failure = failureText(e);
    }
    // The screen may have been deleted during the wait, so self is tested before any member is
    // touched, m_seq included.
    if (!self)
        co_return;
    if (m_seq != seq) {
        ++m_dropped;
        co_return;
    }
    if (failed) {
        m_isLoading = false;
        // With local results on screen a server failure stays silent; its text is kept only when
        // there is nothing to show.
        m_error = m_results.isEmpty() ? failure : QString();
        Q_EMIT viewChanged();
        co_return;
    }
    // Taking an answer in is three pieces of work (its titles into the engine, the search of
    // the whole catalogue, the merge), each a few milliseconds on a large catalogue and more on
    // a busy machine: done in one go while the catalogue downloads, they held the window for
    // longer than a frame. Each gets a turn of the event loop of its own.
    takeInAnswer(list);
    // Stored before the waits below, so a re-rank by onCatalogGrew between two turns already
    // includes this answer.
    m_serverResults = list;
    m_serverQuery = t;
    if (const bool still = co_await nextTurnStillFor(seq); !self || !still)
        co_return;
    // Runs after the answer was taken in, so the local search can find the server's titles too.
    const QList<Movie> local = m_engine ? m_engine->searchSync(t, kSyncLimit) : QList<Movie>();
    if (const bool still = co_await nextTurnStillFor(seq); !self || !still)
        co_return;
    setResults(SearchTabRanking::mergeAndRank(m_engine, local, list, t));
    m_isLoading = false;
    // A full page is read as a sign that more follow; a shorter one ends the paging.
    m_hasMore = list.size() >= kPageSize;
    Q_EMIT viewChanged();
    if (list.size() >= kPageSize) {
        // Not awaited: the first page is already shown, and the deeper ones join it as they come,
        // under the same search number.
        auto deeper = deepen(t, seq);
        QCoro::connect(std::move(deeper), this, [] {});
    }
}

// Fetches pages 2 to kLastDeepPage one at a time and ranks the whole list anew after each. A
// failed page ends the run without an error; m_page then still names the last page merged, and
// load-more goes on from there.
QCoro::Task<> SearchScreenState::deepen(QString q, int seq)
{
    QPointer<SearchScreenState> self(this);
    for (int p = 2; p <= kLastDeepPage; ++p) {
        QPointer<ApiService> api = m_api;
        if (!api)
            co_return;
        QList<Movie> list;
        try {
            list = co_await api->searchMovies(q, kPageSize, p);
        } catch (const std::exception &) {
            co_return;
        }
        if (!self)
            co_return;
        if (m_seq != seq) {
            ++m_dropped;
            co_return;
        }
        if (list.isEmpty())
            co_return;
        // As with the first page: a turn for each step.
        takeInAnswer(list);
        if (const bool still = co_await nextTurnStillFor(seq); !self || !still)
            co_return;
        const QList<Movie> local = m_engine ? m_engine->searchSync(q, kSyncLimit) : QList<Movie>();
        if (const bool still = co_await nextTurnStillFor(seq); !self || !still)
            co_return;
        // Starts from all server titles so far, so the ranking covers every page merged and not
        // just the new one.
        QList<Movie> combined = m_serverResults;
        QSet<qint64> inPage;
        for (const Movie &m : std::as_const(list)) {
            // Drops repeats within this page only: ids 7, 0, 7, 9 add 7 and 9. A title known from
            // an earlier page is caught by id in mergeAndRank.
            if (m.id == 0 || inPage.contains(m.id))
                continue;
            inPage.insert(m.id);
            combined.append(m);
        }
        m_serverResults = combined;
        m_serverQuery = q;
        setResults(SearchTabRanking::mergeAndRank(m_engine, local, combined, q));
        // Scrolling continues after the deep pages: with page 3 merged, the next load-more asks
        // for page 4.
        m_page = p;
        Q_EMIT viewChanged();
        if (list.size() < kPageSize)
            co_return;
    }
}

void SearchScreenState::takeInAnswer(const QList<Movie> &titles)
{
    // Warming can make the engine report a new version. The flag keeps onCatalogGrew from ranking
    // in the middle of this, as the caller merges by itself afterwards. warmEngine catches
    // standard exceptions, so the flag is cleared after those too.
    m_takingInAnswer = true;
    warmEngine(titles);
    m_takingInAnswer = false;
}

QCoro::Task<bool> SearchScreenState::nextTurnStillFor(int seq)
{
    QPointer<SearchScreenState> self(this);
    // A wait of zero still goes through the event loop, so input and painting get their turn, and
    // the text may have changed by the time this resumes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return false;
    if (m_seq != seq) {
        ++m_dropped;
        co_return false;
    }
    co_return true;
}

// ---- paging ----------------------------------------------------------------------------------

void SearchScreenState::scrolled(qreal distanceToEnd)
{
    // Asks ahead of the end: at a distance of 150 the next page is requested, at 250 it is not.
    if (distanceToEnd <= 200 && !m_isLoadingMore && m_hasMore && !m_isLoading && !m_results.isEmpty())
        loadMore();
}

void SearchScreenState::loadMore()
{
    if (m_isLoadingMore || !m_hasMore || m_isLoading || m_query.trimmed().isEmpty())
        return;
    // Set before the task begins, so further scroll events stop at the test above while the page
    // is on its way.
    m_isLoadingMore = true;
    Q_EMIT viewChanged();
    auto task = loadMoreTask();
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<> SearchScreenState::loadMoreTask()
{
    QPointer<SearchScreenState> self(this);
    // Read before the wait. seq shows afterwards whether the text changed, and p becomes m_page
    // only on success, so a failed page is asked for under the same number again.
    const int seq = m_seq;
    const int p = m_page + 1;
    QPointer<ApiService> api = m_api;
    QList<Movie> list;
    bool failed = !api;
    try {
        if (api)
            list = co_await api->searchMovies(m_query.trimmed(), kPageSize, p);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    // A failed page is asked again on the next scroll; a page of a query typed over is
    // dropped, and either way the next load-more may start.
    if (failed || m_seq != seq) {
        if (m_seq != seq)
            ++m_dropped;
        m_isLoadingMore = false;
        Q_EMIT viewChanged();
        co_return;
    }
    // New titles go to the end and the list is not ranked again as a whole, so the rows already on
    // screen keep their places.
    const QList<Movie> kept = SearchTabRanking::keptFromPage(m_engine, m_results, list, m_query);
    setResults(m_results + kept);
    m_page = p;
    m_isLoadingMore = false;
    // Counted on the page as it came, not on what was kept: a full page of known titles leaves
    // paging open.
    m_hasMore = list.size() >= kPageSize;
    Q_EMIT viewChanged();
}

void SearchScreenState::onCatalogGrew()
{
    const QString q = m_query.trimmed();
    // loadMoreTask adds its titles to m_results but not to m_serverResults, so a merge from page 2
    // on would lose them.
    if (q.isEmpty() || m_page >= 2 || !m_engine || m_takingInAnswer)
        return;
    const qint64 now = m_clock->nowMs();
    // Growth within the gap is skipped, not put off; the next signal after it brings the list up
    // to date.
    if (now - m_lastRerankAt < kRerankGapMs)
        return;
    m_lastRerankAt = now;
    // Early on this is the search runSearch used, later the one serverSearch uses.
    const QList<Movie> local = now - m_searchStartedAt <= kFastWindowMs ? m_engine->searchFast(q)
                                                                        : m_engine->searchSync(q, kSyncLimit);
    const QList<Movie> server = m_serverQuery == q ? m_serverResults : QList<Movie>();
    setResults(SearchTabRanking::mergeAndRank(m_engine, local, server, q));
    Q_EMIT viewChanged();
}

// ---- recents and opening -------------------------------------------------------------------

void SearchScreenState::commitRecent()
{
    // Stopped so the timer does not add the same query a second time.
    m_recentCommitTimer->stop();
    const QString q = m_query.trimmed();
    if (q.size() >= 2 && m_recents)
        m_recents->addQuery(q);
}

void SearchScreenState::onRecentCommitTimer()
{
    // The timer keeps a query only if it is still in the field and found something.
    if (m_query.trimmed() == m_recentCommitQuery && !m_results.isEmpty())
        commitRecent();
}

// The change may come from another search screen, since the recents are shared, so the model is
// refilled from them.
void SearchScreenState::onRecentTitlesChanged()
{
    if (m_recents)
        m_recentTitles->setTitles(m_recents->titles());
    Q_EMIT recentsChanged();
}

void SearchScreenState::openMovie(const Movie &title)
{
    // Opening a title keeps the query at once, without waiting for the timer. From the idle view
    // the query is empty and nothing is added.
    commitRecent();
    if (m_recents)
        m_recents->addTitle(title);
    if (m_nav)
        m_nav->push(kMovieRoute, QVariant::fromValue(title));
}

void SearchScreenState::openResult(int row)
{
    if (const auto m = m_shown->titleAt(row))
        openMovie(*m);
}

void SearchScreenState::openTrending(int row)
{
    if (const auto m = m_trending->titleAt(row))
        openMovie(*m);
}

void SearchScreenState::openRecentTitle(int row)
{
    if (const auto m = m_recentTitles->titleAt(row))
        openMovie(*m);
}

void SearchScreenState::tapRecentQuery(const QString &query)
{
    // The signal only asks the field to show the text; the search is started here.
    Q_EMIT fieldTextRequested(query);
    runSearch(query);
    // Moves the query to the front now, whether or not it finds anything.
    if (m_recents)
        m_recents->addQuery(query);
}

void SearchScreenState::removeRecentQuery(const QString &query)
{
    if (m_recents)
        m_recents->removeQuery(query);
}

void SearchScreenState::askRemoveRecentTitle(int row)
{
    const auto m = m_recentTitles->titleAt(row);
    if (!m)
        return;
    m_dialog = QStringLiteral("remove");
    // The id is kept and not the row, because the list may change while the dialog is open.
    m_dialogTitleId = m->id;
    m_dialogMessage = PersianUtils::sentence(QStringLiteral("«%1» از جستجوهای اخیر حذف بشه؟"), {m->title});
    Q_EMIT dialogChanged();
}

void SearchScreenState::askClearAll()
{
    m_dialog = QStringLiteral("clear");
    const bool withTitles = m_recents && !m_recents->titles().isEmpty();
    m_dialogMessage = withTitles ? QStringLiteral("همه‌ی جستجوهای اخیر و فیلم‌های بازدیدشده‌ی این بخش حذف بشن؟")
                                 : QStringLiteral("همه‌ی جستجوهای اخیر حذف بشن؟");
    Q_EMIT dialogChanged();
}

void SearchScreenState::confirmDialog()
{
    // Copied first, as declineDialog empties m_dialog. It leaves m_dialogTitleId alone, so the id
    // still holds below, and the dialog is closed before the lists change.
    const QString which = m_dialog;
    declineDialog();
    if (!m_recents)
        return;
    if (which == QLatin1String("clear"))
        m_recents->clearAll();
    else if (which == QLatin1String("remove"))
        m_recents->removeTitle(m_dialogTitleId);
}

void SearchScreenState::declineDialog()
{
    if (m_dialog.isEmpty())
        return;
    m_dialog.clear();
    m_dialogMessage.clear();
    Q_EMIT dialogChanged();
}

// ---- back ------------------------------------------------------------------------------------

void SearchScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}

bool SearchScreenState::softBack()
{
    // Acts only for the embedded screen while its tab is current and no page can be popped.
    // Returning false leaves the back action to others.
    if (!m_embedded || !m_nav || m_nav->currentIndex() != kSearchTab || m_nav->canPop())
        return false;
    if (m_query.isEmpty())
        return false;
    Q_EMIT fieldTextRequested(QString());
    // A blank search resets results, paging and timers, and raises m_seq so that a late answer is
    // dropped.
    runSearch(QString());
    Q_EMIT unfocusRequested();
    return true;
}

// ---- trending --------------------------------------------------------------------------------

QCoro::Task<> SearchScreenState::loadTrending()
{
    // Tries the sources in turn: the bootstrap's trending titles, the server's top searches, then
    // the best rated of all movies. The first shows ten by views at once and is replaced if the
    // server has a top list.
    QPointer<SearchScreenState> self(this);
    QPointer<ApiService> api = m_api;
    m_trendingLoading = true;
    Q_EMIT trendingLoadingChanged();
    try {
        if (m_bootstrap && (m_bootstrap->hasData() || m_bootstrap->isLoaded()) && !m_bootstrap->trending().isEmpty()) {
            m_trending->setTitles(SearchTabRanking::topByViews(m_bootstrap->trending(), 10));
            m_trendingLoading = false;
            Q_EMIT trendingLoadingChanged();
            if (!api)
                co_return;
            const auto top = co_await api->tryGetTopSearches();
            // Loading has already ended here, so a missing or empty answer leaves the bootstrap's
            // titles in place.
            if (self && top && !top->isEmpty())
                m_trending->setTitles(top->mid(0, 10));
            co_return;
        }
        // Caught below: loading ends and the row stays empty, with no error shown.
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        const auto top = co_await api->tryGetTopSearches();
        if (!self)
            co_return;
        if (top && !top->isEmpty()) {
            m_trending->setTitles(top->mid(0, 10));
            m_trendingLoading = false;
            Q_EMIT trendingLoadingChanged();
            co_return;
        }
        const QList<Movie> all = co_await api->getMovies();
        if (!self)
            co_return;
        m_trending->setTitles(SearchTabRanking::topByRating(all, 5));
        m_trendingLoading = false;
        Q_EMIT trendingLoadingChanged();
    } catch (const std::exception &) {
        // The exception may arrive after the screen is gone, so self is tested before the member.
        // If loading had already ended, no second signal is sent.
        if (self && m_trendingLoading) {
            m_trendingLoading = false;
            Q_EMIT trendingLoadingChanged();
        }
    }
}
