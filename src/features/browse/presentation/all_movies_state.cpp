/*
 * Drives the all-titles screen from cache, server and search engine. m_titles holds the paged list
 * and m_filtered the search result; showList() gives the grid one or the other, depending on
 * whether m_query is empty. The category has to be set before the start, which shows any cached
 * list and then requests page one. Typed text passes a debounce timer, then the local result
 * appears and the server's answer is merged in later. The coroutines hold a QPointer to the screen
 * and check it after waiting, since the screen may be gone by then.
 */
#include "all_movies_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/search/movie_search_engine.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"

Q_LOGGING_CATEGORY(lcBrowse, "nivra.browse")

namespace {

SearchContentType scopeOf(const QString &scope)
{
    if (scope == u"movies")
        return SearchContentType::Movies;
    if (scope == u"series")
        return SearchContentType::Series;
    if (scope == u"anime")
        return SearchContentType::Anime;
    return SearchContentType::All;
}

// An ApiException supplies its own message; any other exception's text is read as UTF-8 and loses
// a leading "ApiException: ".
QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return browse::shownError(QString::fromUtf8(e.what()));
}

} // namespace

AllMoviesState::AllMoviesState(QObject *parent)
    : ScreenState(parent)
{
    attach();
}

AllMoviesState::AllMoviesState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
{
    attach();
}

AllMoviesState::~AllMoviesState() = default;

Clock *AllMoviesState::clock() const
{
    // m_clock is a QPointer, so the system clock also takes over when a given clock has been
    // destroyed.
    return m_clock ? m_clock.data() : Clock::system();
}

void AllMoviesState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_bootstrap = ctx.catalogue();
    m_nav = ctx.navigation();
    // Without services the API, engine and cache pointers stay null, which is why their users test
    // them first.
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_engine = services->searchEngine();
        m_cache = ctx.cache();
        m_server = services->server();
        // A clock passed to the constructor wins over the one from the services.
        if (!m_clock)
            m_clock = services->clock();
    }
}

void AllMoviesState::setCategory(const QString &key)
{
    // Ignored after the start, because the cache lookup and the first request have already used
    // the old category.
    if (isStarted() || key == m_key)
        return;
    m_key = key;
    m_category = browse::categoryOf(key);
    Q_EMIT categoryChanged();
}

void AllMoviesState::started()
{
    m_debounce = clock()->createTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &ClockTimer::timeout, this, [this] {
        // The query is set before the search runs, and the local result is shown without waiting
        // for the server.
        m_query = m_searchText.trimmed();
        recomputeSearch();
        Q_EMIT changed();
        QCoro::connect(fetchServerResults(m_query), this, [] {});
    });

    if (m_cache) {
        if (const auto cached = m_cache->get<CachedTitlePages>(browse::allTitlesCacheKey(m_category.apiCategory));
            cached && !cached->titles.isEmpty()) {
            m_titles = cached->titles;
            m_loading = false;
            // A list with titles spans at least one page; with 0 here, loadMore() would ask for
            // page 1 again. Three cached pages make it ask for page 4.
            m_page = qMax(1, cached->pages);
            m_hasMore = cached->hasMore;
            m_total = cached->total;
        }
    }
    if (m_engine) {
        if (m_bootstrap) {
            m_engine->warm(m_bootstrap->allMovies());
            m_engine->warm(m_bootstrap->randomPool());
        }
        m_engine->warm(m_titles);
        m_engine->ensureCatalog();
        connect(m_engine, &MovieSearchEngine::versionChanged, this, &AllMoviesState::onCatalogGrew);
    }
    showList();
    Q_EMIT changed();
    QCoro::connect(loadFirstPage(), this, [] {});
}

QString AllMoviesState::viewMode() const
{
    // The order decides: loading and error show only while there are no titles, so a refresh or
    // its failure never hides a filled grid. A search without hits comes before the plain empty
    // view.
    if (m_loading && m_titles.isEmpty())
        return QStringLiteral("loading");
    if (!m_error.isEmpty() && m_titles.isEmpty())
        return QStringLiteral("error");
    if (!m_query.isEmpty() && m_filtered.isEmpty())
        return QStringLiteral("searchEmpty");
    if (m_titles.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

QString AllMoviesState::countText() const
{
    if (!m_query.isEmpty())
        return PersianUtils::toFaDigits(QString::number(m_filtered.size())) + QStringLiteral(" نتیجه در کلِ این دسته");
    // A total below 1 is not usable as a count, so the loaded titles are counted instead: total 0
    // with 30 titles shows 30.
    const qint64 n = m_total < 1 ? m_titles.size() : m_total;
    return PersianUtils::toFaDigits(QString::number(n)) + QStringLiteral(" مورد");
}

void AllMoviesState::showList()
{
    m_visible->setTitles(m_query.isEmpty() ? m_titles : m_filtered);
}

void AllMoviesState::storeCache()
{
    if (m_cache)
        m_cache->set(browse::allTitlesCacheKey(m_category.apiCategory),
                     QVariant::fromValue(CachedTitlePages{m_titles, m_page, m_hasMore, m_total}));
}

void AllMoviesState::reload()
{
    QCoro::connect(loadFirstPage(), this, [] {});
}

QCoro::Task<> AllMoviesState::loadFirstPage()
{
    QPointer<AllMoviesState> self(this);
    QPointer<ApiService> api = m_api;
    // Taken before the wait, it separates a first load, which resets the paging and shows the
    // loading view, from a refresh behind a visible list.
    const bool hadTitles = !m_titles.isEmpty();
    if (!hadTitles) {
        m_loading = true;
        m_error.clear();
        m_titles.clear();
        m_page = 0;
        m_hasMore = true;
        showList();
        Q_EMIT changed();
    }
    if (!api)
        co_return;
    try {
        auto task = api->getMoviesPaginated(m_category.apiCategory, kPageSize, 1);
        const ApiService::MoviesPage page = co_await std::move(task);
        if (!self)
            co_return;
        // Read after the wait, so it reflects where the user is now. With 90 titles loaded, an
        // offset of 150 cuts the list back to page one, while at 1000 all 90 stay, so the grid
        // does not jump.
        const bool nearTop = m_offset < kNearTop;
        if (!hadTitles || nearTop) {
            m_titles = page.movies;
            m_page = 1;
            m_hasMore = page.data.value(QStringLiteral("has_more")).isBool()
                && page.data.value(QStringLiteral("has_more")).toBool();
        }
        // A kept longer list keeps its own page count and end flag: the next page continues after it.
        m_total = page.data.value(QStringLiteral("total")).toInteger(0);
        m_loading = false;
        if (m_engine)
            m_engine->warm(page.movies);
        storeCache();
        if (!m_query.isEmpty())
            recomputeSearch();
        showList();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // With titles on screen a failed refresh is dropped silently and the old list stays.
        if (m_titles.isEmpty())
            m_error = failureText(e);
        m_loading = false;
        Q_EMIT changed();
    }
}

void AllMoviesState::scrolled(double offset, double maxOffset)
{
    m_offset = offset;
    // Loading starts 400 before the end: with a largest offset of 1000, from 600 on. A grid too
    // short to scroll qualifies at once.
    if (offset >= maxOffset - kLoadAhead)
        QCoro::connect(loadMore(), this, [] {});
}

QCoro::Task<> AllMoviesState::loadMore()
{
    // Scroll reports come in quick succession, so the flag, set before the wait, keeps a page from
    // being requested twice.
    if (m_loadingMore || m_loading || !m_hasMore || !m_api)
        co_return;
    QPointer<AllMoviesState> self(this);
    m_loadingMore = true;
    Q_EMIT changed();
    // m_page moves on only after success, so a failed page is the one asked for next time.
    const int next = m_page + 1;
    try {
        auto task = m_api->getMoviesPaginated(m_category.apiCategory, kPageSize, next);
        const ApiService::MoviesPage page = co_await std::move(task);
        if (!self)
            co_return;
        // Pages can overlap when the server's list shifts between requests; repeated ids are left
        // out.
        browse::appendNew(m_titles, page.movies);
        m_page = next;
        m_hasMore = page.data.value(QStringLiteral("has_more")).isBool()
            && page.data.value(QStringLiteral("has_more")).toBool();
        m_loadingMore = false;
        if (m_engine)
            m_engine->warm(page.movies);
        storeCache();
        // During a search the list grows unseen, and the new titles appear once the query is
        // cleared.
        if (m_query.isEmpty())
            showList();
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCDebug(lcBrowse).noquote() << "all titles: page" << next << "failed:" << e.what();
        m_loadingMore = false;
        Q_EMIT changed();
    }
}

void AllMoviesState::setSearchText(const QString &text)
{
    if (text != m_searchText) {
        m_searchText = text;
        Q_EMIT searchChanged();
    }
    // Each change restarts the wait: keys at 0, 100 and 200 ms lead to one search at 360 ms.
    if (m_debounce)
        m_debounce->stop();
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        if (m_debounce)
            m_debounce->start(kDebounceMs);
        return;
    }
    // Blank text ends the search at once, without the delay. The grid needs refreshing only if a
    // query was active, so this is read before clearing.
    const bool had = !m_query.isEmpty();
    m_query.clear();
    m_serverResults.clear();
    m_serverQuery.clear();
    m_filtered.clear();
    if (had) {
        showList();
        Q_EMIT changed();
    }
}

// The query is taken by value, because the coroutine goes on after the call while m_query may
// change.
QCoro::Task<> AllMoviesState::fetchServerResults(QString q)
{
    if (!m_api || q.isEmpty())
        co_return;
    QPointer<AllMoviesState> self(this);
    try {
        auto task = m_api->searchMovies(q, 60, 1);
        const QList<Movie> results = co_await std::move(task);
        if (!self)
            co_return;
        // An answer for "ma" that arrives when the query is already "mat" must not reach the list.
        if (q != m_query) {
            Q_EMIT serverAnswered(q, false);
            co_return;
        }
        if (m_engine)
            m_engine->warm(results);
        m_serverResults = results;
        // Set together with the results, as recomputeSearch() uses them only when this equals the
        // current query.
        m_serverQuery = q;
        recomputeSearch();
        Q_EMIT changed();
        Q_EMIT serverAnswered(q, true);
    } catch (const std::exception &e) {
        qCDebug(lcBrowse).noquote() << "all titles: server search failed:" << e.what();
        if (self)
            Q_EMIT serverAnswered(q, false);
    }
}

void AllMoviesState::recomputeSearch()
{
    if (m_query.isEmpty()) {
        m_filtered.clear();
        showList();
        return;
    }
    ++m_searchComputations;
    const SearchContentType type = scopeOf(m_category.scope);
    const QList<Movie> local = m_engine ? m_engine->searchSync(m_query, 200, type) : QList<Movie>();
    const QList<Movie> server = m_serverQuery == m_query ? m_serverResults : QList<Movie>();
    QList<Movie> typed;
    for (const Movie &m : server) {
        // The server request carries no category, so titles of other types are removed here.
        if (!m_engine || m_engine->matchesType(m, type))
            typed.append(m);
    }
    // If only one side has hits, its order is kept. Ranking both needs the engine, which must
    // exist there because local hits come only from it.
    if (typed.isEmpty())
        m_filtered = local;
    else if (local.isEmpty())
        m_filtered = typed;
    else
        m_filtered = m_engine->rankAll(local + typed, m_query, type);
    showList();
}

void AllMoviesState::onCatalogGrew()
{
    if (m_query.isEmpty())
        return;
    const qint64 now = clock()->nowMs();
    // Limits recomputing while the catalogue grows: after a run at 1000 ms, growth at 1500 is
    // skipped and at 1800 runs again. Zero means no run yet.
    if (m_lastRegrow != 0 && now - m_lastRegrow < kRegrowMs)
        return;
    m_lastRegrow = now;
    recomputeSearch();
    Q_EMIT changed();
}

void AllMoviesState::toggleSearch()
{
    if (m_searchOpen) {
        closeSearch();
        return;
    }
    m_searchOpen = true;
    Q_EMIT searchChanged();
}

void AllMoviesState::closeSearch()
{
    // Nothing to close, so no signals are sent; openMovie() calls this whether or not a search is
    // open.
    if (!m_searchOpen && m_searchText.isEmpty() && m_query.isEmpty())
        return;
    m_searchOpen = false;
    if (m_debounce)
        m_debounce->stop();
    m_searchText.clear();
    const bool had = !m_query.isEmpty();
    m_query.clear();
    m_serverQuery.clear();
    m_serverResults.clear();
    m_filtered.clear();
    Q_EMIT searchChanged();
    if (had) {
        showList();
        Q_EMIT changed();
    }
}

void AllMoviesState::openMovie(int index)
{
    if (index < 0 || index >= m_visible->rowCount())
        return;
    // Copied before closeSearch(), which may put the full list back into the grid, where the same
    // index would mean another title.
    const Movie movie = m_visible->rowAt(index);
    closeSearch();
    if (m_nav)
        m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(movie));
}

void AllMoviesState::back()
{
    if (m_nav)
        m_nav->pop();
}
