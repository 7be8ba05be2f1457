/*
 * Loads the home feed and keeps its rows, flags and error texts current through coroutines that
 * resume on the UI thread. An answer, cached or from the server, has its rows built on a pool
 * thread, is swapped in by applyRows, and there starts a derived pass that fetches category pages
 * and refines the rows. Because the object can be destroyed or reset during any wait, the long
 * passes remember the generation they started under and test it before touching members again. The
 * cache epoch does the same job for writes to the preference store. The ever-loaded flag has to be
 * read by initWasEverLoaded before preload, or a stored answer is not considered.
 */
#include "app_bootstrap.h"

#include "data/stores/slider_palette_cache.h"

#include "data/api/api_service.h"
#include "foundation/clock.h"
#include "foundation/off_thread.h"
#include "foundation/preferences.h"
#include "foundation/secret_redaction.h"
#include "data/stores/daily_picks.h"
#include "home_load_errors.h"
#include "home_search_catalog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>

#include <QCoroCore>
#include <QCoroFuture>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcBootstrap, "nivra.bootstrap")

namespace {

// The arguments are taken by value because a coroutine can outlive its caller's locals: a
// reference would dangle once the call suspends.
QCoro::Task<QList<Movie>> pageTitles(QPointer<ApiService> api, QString category, int limit, int page)
{
    if (!api)
        throw std::runtime_error("the API client is gone");
    ApiService::MoviesPage answer = co_await api->getMoviesPaginated(category, limit, page);
    // A member of a local is not moved implicitly on return, so without std::move the list would
    // be copied.
    co_return std::move(answer.movies);
}

QCoro::Task<QJsonObject> homeAnswer(QPointer<ApiService> api)
{
    if (!api)
        throw std::runtime_error("the API client is gone");
    co_return co_await api->homePreload();
}

// The cached copy of an answer is its JSON text, megabytes of it: written out on a pool thread
// while the UI goes on. The answer is only read there; the UI thread has finished reading it.
QFuture<OffThread::Result<QString>> cacheTextOf(QJsonObject answer)
{
    return OffThread::run([answer = std::move(answer)] {
        return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
}

// The rows of an answer are built on a pool thread too: reading thousands of title records is
// the bulk of a load, and it needs nothing but the answer and the server settings (copies).
// The rows that only the category pages fill are joined in on the UI thread (see applyRows).
QFuture<OffThread::Result<home_rows::HomeRows>> rowsOf(QJsonObject answer, ServerConfig server)
{
    // Both values move into the lambda, so the worker reads only its own copies and never this
    // object's members. An exception thrown there surfaces when applyRows calls take() on the
    // result.
    return OffThread::run([answer = std::move(answer), server = std::move(server)] {
        return home_rows::rowsFromPreload(answer, server, home_rows::HomeRows{});
    });
}

} // namespace

AppBootstrap::Sources AppBootstrap::sourcesFrom(ApiService *api)
{
    Sources s;
    // With no client the functions stay empty: loadFreshAnswer then throws, and the derived pass
    // treats each category page as missing.
    if (!api)
        return s;
    // The lambdas hold a QPointer, so a client destroyed between two loads turns into an exception
    // that the load reports, not a dangling pointer.
    QPointer<ApiService> guard(api);
    s.homePreload = [guard] { return homeAnswer(guard); };
    s.categoryPage = [guard](const QString &category, int limit, int page) {
        return pageTitles(guard, category, limit, page);
    };
    return s;
}

void AppBootstrap::connectDailyPicks(Sources &sources, DailyPicks *picks)
{
    if (!picks)
        return;
    // load() runs straight through without suspending; the task form only fits the signature that
    // preload awaits.
    sources.loadDailyPicks = [picks]() -> QCoro::Task<> {
        picks->load();
        co_return;
    };
    sources.handDailyPickPools = [picks](const DailyPickPools &pools, bool final) {
        picks->setPools(pools.movies, pools.series, pools.anime, final);
    };
}

void AppBootstrap::connectSliderPalette(Sources &sources, SliderPaletteCache *palette)
{
    if (!palette)
        return;
    // The guard is tested at call time and also serves as the context of the connection, while the
    // empty callback drops the result: nobody waits for the colours.
    QPointer<SliderPaletteCache> guard(palette);
    sources.warmSliderPalette = [guard](const QStringList &urls) {
        if (guard)
            QCoro::connect(guard->warm(urls), guard.data(), [] {});
    };
}

AppBootstrap::AppBootstrap(Preferences *prefs, Clock *clock, ServerConfig server, Sources sources, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_clock(clock ? clock : Clock::system())
    , m_server(std::move(server))
    , m_sources(std::move(sources))
{
    if (!m_prefs) {
        // No shared store (a bare root view in tests): keep the cache in memory.
        m_prefs = new Preferences(this);
    }
}

AppBootstrap::~AppBootstrap() = default;

int AppBootstrap::currentYear() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()).date().year();
}

HomeSearchCatalog *AppBootstrap::search() const
{
    return m_sources.search ? m_sources.search : StubSearchCatalog::instance();
}

int AppBootstrap::drawRandomPage(int first, int last)
{
    if (m_sources.randomPage)
        return m_sources.randomPage(first, last);
    // bounded() excludes its upper end, hence the + 1: for 1 to 980 it is called with 1 and 981,
    // so 980 can still be drawn.
    return QRandomGenerator::global()->bounded(first, last + 1);
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> AppBootstrap::preload(bool force)
{
    // `force` overrides only the "already loaded" test. A running load still blocks a forced one,
    // so two passes never compete for the loading flag.
    if (m_isLoading || (!force && m_isLoaded))
        co_return;

    QPointer<AppBootstrap> self(this);
    const quint64 generation = m_generation;
    const quint64 cacheEpoch = m_cacheEpoch;
    // `self` has to be tested first: after destruction the generation can no longer be read. A
    // pass found abandoned returns without clearing the loading flag, as reset() has done so
    // already and a newer load may have set it again.
    auto abandoned = [&] { return !self || self->m_generation != generation; };

    m_isLoading = true;
    m_fatalError.clear();
    m_softError.clear();
    Q_EMIT changed();

    if (m_sources.loadDailyPicks) {
        try {
            co_await m_sources.loadDailyPicks();
        } catch (const std::exception &e) {
            // Saved picks are optional for the feed, so their failure is logged and the load goes
            // on.
            qCDebug(lcBootstrap) << "⚠️ daily picks not loaded:" << e.what();
        }
        if (abandoned())
            co_return;
    }

    bool cacheShown = false;
    // A forced load skips the stored answer. So does an installation whose ever-loaded flag is
    // false, even if a cached text exists.
    if (!force && m_wasEverLoaded) {
        if (const auto cached = loadFromCache()) {
            OffThread::Result<home_rows::HomeRows> built = co_await rowsOf(*cached, m_server);
            if (abandoned())
                co_return;
            if (applyRows(std::move(built))) {
                // The cached rows become visible here, but m_isLoading stays true and m_isLoaded
                // is left alone until the server has answered or failed.
                m_hasData = true;
                cacheShown = true;
                Q_EMIT changed();
            } else {
                // The text parsed as JSON but gave no rows, so it would fail again at the next
                // start. Only the answer and its time go; the ever-loaded flag stays.
                clearCacheOnly();
            }
        }
    }

    std::exception_ptr failure;
    try {
        const bool applied = co_await loadFreshAnswer(generation, cacheEpoch);
        if (!applied)
            co_return;
        m_hasData = true;
        m_isLoaded = true;
        m_wasEverLoaded = true;
        m_isLoading = false;
        qCInfo(lcBootstrap) << "✅ home data loaded:" << m_rows.allMovies.size() << "titles";
        Q_EMIT changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that arrives after a reset belongs to the previous session and must not show up as
    // an error in the new one.
    if (abandoned())
        co_return;

    const QString sentence = home_errors::friendlyNetworkError(failure);
    qCWarning(lcBootstrap).noquote() << "❌ home preload failed:" << sentence;
    m_isLoading = false;
    // Three outcomes. With cached rows on screen the load counts as done, so a later preload()
    // without `force` does nothing. Without them, but after an earlier success, only the soft
    // error is set and the data flags keep their values. A first load that fails gets the fatal
    // error.
    if (cacheShown) {
        m_hasData = true;
        m_isLoaded = true;
        m_softError = sentence;
    } else if (m_wasEverLoaded) {
        m_softError = sentence;
    } else {
        m_hasData = false;
        m_isLoaded = false;
        m_fatalError = sentence;
    }
    Q_EMIT changed();
}

// Asks the server for a fresh answer, swaps its rows in and caches it (unless the cache was
// cleared meanwhile). False when the pass was abandoned on the way (sign-out); a failure is
// thrown.
QCoro::Task<bool> AppBootstrap::loadFreshAnswer(quint64 generation, quint64 cacheEpoch)
{
    QPointer<AppBootstrap> self(this);
    auto abandoned = [&] { return !self || self->m_generation != generation; };

    // The wording matters: friendlyNetworkError looks for "Connection refused" in the text and
    // answers with its sentence about the connection.
    if (!m_sources.homePreload)
        throw std::runtime_error("Connection refused: no API client");
    const QJsonObject answer = co_await m_sources.homePreload();
    if (abandoned())
        co_return false;
    OffThread::Result<home_rows::HomeRows> built = co_await rowsOf(answer, m_server);
    if (abandoned())
        co_return false;
    // applyRows reports failure as false; throwing turns that into the same error path as a failed
    // request, and nothing is cached.
    if (!applyRows(std::move(built)))
        throw std::runtime_error("the home answer could not be applied");
    // The epoch is compared twice. This test avoids writing out the text for nothing; the one
    // after the wait catches a clearCache() that ran while the pool thread was busy, which would
    // otherwise see its deleted entry return.
    if (m_cacheEpoch == cacheEpoch) {
        OffThread::Result<QString> text = co_await cacheTextOf(answer);
        if (abandoned())
            co_return false;
        if (m_cacheEpoch == cacheEpoch) {
            saveToCache(std::move(text));
            persistWasEverLoaded();
        }
    }
    co_return true;
}

QCoro::Task<> AppBootstrap::refresh()
{
    if (m_isLoading)
        co_return;

    QPointer<AppBootstrap> self(this);
    const quint64 generation = m_generation;
    const quint64 cacheEpoch = m_cacheEpoch;
    auto abandoned = [&] { return !self || self->m_generation != generation; };

    // Unlike preload, a refresh leaves fatalError, the saved picks and the cached answer alone,
    // and its failure changes only the loading flag and the soft error.
    m_softError.clear();
    m_isLoading = true;
    Q_EMIT changed();

    std::exception_ptr failure;
    try {
        const bool applied = co_await loadFreshAnswer(generation, cacheEpoch);
        if (!applied)
            co_return;
        m_hasData = true;
        m_isLoaded = true;
        m_wasEverLoaded = true;
        m_isLoading = false;
        Q_EMIT changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (abandoned())
        co_return;

    m_isLoading = false;
    m_softError = home_errors::friendlyNetworkError(failure);
    qCWarning(lcBootstrap).noquote() << "❌ home refresh failed:" << m_softError;
    Q_EMIT changed();
}

QCoro::Task<> AppBootstrap::retryFromError()
{
    m_fatalError.clear();
    m_hasData = false;
    m_isLoaded = false;
    Q_EMIT changed();
    // Forced, so the stored answer is skipped. If another load is running, preload returns at once
    // and that load decides the outcome.
    co_await preload(true);
}

void AppBootstrap::reset()
{
    // Raised so that suspended passes see a different number when they resume. For example, a load
    // started under 4 finds 5 and returns without applying its answer.
    ++m_generation;
    m_rows = home_rows::HomeRows{};
    m_isLoaded = false;
    m_hasData = false;
    // With this flag down, the next preload ignores the stored answer until initWasEverLoaded()
    // has read the flag again; the preference store itself is not touched here.
    m_wasEverLoaded = false;
    m_isLoading = false;
    // The pass of the previous user is abandoned (see m_generation); the next user's answer
    // must be able to start its own.
    m_derivingInProgress = false;
    m_fatalError.clear();
    m_softError.clear();
    Q_EMIT changed();
}

QCoro::Task<> AppBootstrap::clearCache()
{
    // Raised before the removal, so a load already under way finds its epoch outdated and does not
    // write its answer back. The m_wasEverLoaded value in memory stays as it is.
    ++m_cacheEpoch;
    m_prefs->removeAll({kCacheKey, kCacheTimeKey, kEverLoadedKey});
    co_return;
}

QCoro::Task<> AppBootstrap::initWasEverLoaded()
{
    m_wasEverLoaded = m_prefs->getBool(kEverLoadedKey).value_or(false);
    co_return;
}

// ---------------------------------------------------------------------------------------------
// Cache

std::optional<QJsonObject> AppBootstrap::loadFromCache()
{
    const QString text = m_prefs->getString(kCacheKey).value_or(QString());
    if (text.isEmpty())
        return std::nullopt;
    // A missing time counts as 0, the start of 1970, which makes the entry far too old. An age of
    // exactly 86,400,000 ms is still accepted; one millisecond more is not.
    const qint64 writtenAt = m_prefs->getInt(kCacheTimeKey).value_or(0);
    if (m_clock->nowMs() - writtenAt > kCacheMaxAgeMs)
        return std::nullopt;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // An entry that cannot be read never will be: drop it instead of parsing it on every start.
        qCWarning(lcBootstrap) << "⚠️ home cache unreadable, dropped";
        clearCacheOnly();
        return std::nullopt;
    }
    return doc.object();
}

void AppBootstrap::saveToCache(OffThread::Result<QString> text)
{
    try {
        // take() rethrows a failure from the pool thread before either key is written, so an older
        // text keeps the time that belongs to it.
        m_prefs->setString(kCacheKey, text.take());
        m_prefs->setInt(kCacheTimeKey, m_clock->nowMs());
    } catch (const std::exception &e) {
        // The load still counts: only the copy for the next start is missing.
        qCWarning(lcBootstrap) << "⚠️ home cache not written:" << e.what();
    }
}

void AppBootstrap::clearCacheOnly()
{
    m_prefs->removeAll({kCacheKey, kCacheTimeKey});
}

void AppBootstrap::persistWasEverLoaded()
{
    m_prefs->setBool(kEverLoadedKey, true);
}

// ---------------------------------------------------------------------------------------------
// Applying an answer

bool AppBootstrap::applyRows(OffThread::Result<home_rows::HomeRows> built)
{
    home_rows::HomeRows rows;
    try {
        // take() may throw, and it fills a local first, so m_rows is untouched when the build
        // failed.
        rows = built.take();
    } catch (const std::exception &e) {
        qCWarning(lcBootstrap) << "❌ home answer not applied:" << e.what();
        return false;
    }
    // Filled only by the category pages loaded after an answer: kept across answers, and part
    // of the random pool.
    if (!m_rows.recentlyUpdated.isEmpty()) {
        rows.recentlyUpdated = m_rows.recentlyUpdated;
        // The pool made on the worker started from empty HomeRows and knows nothing of the row
        // just carried over, so it has to be computed again.
        rows.randomPool = home_rows::randomPoolOf(rows);
    }
    m_rows = std::move(rows);

    if (m_sources.handDailyPickPools) {
        try {
            // These pools come from the answer alone, hence `false`; the derived pass hands over
            // its own with `true`. An exception here does not undo the applied rows.
            m_sources.handDailyPickPools({m_rows.bestRecentMoviesMore, m_rows.bestRecentSeriesMore, m_rows.animeMore},
                                         false);
        } catch (const std::exception &e) {
            qCDebug(lcBootstrap) << "⚠️ daily picks pools:" << e.what();
        }
    }

    warmSearch({&m_rows.allMovies, &m_rows.trending, &m_rows.randomPool}, false);

    if (m_sources.warmSliderPalette) {
        try {
            const QStringList urls = home_rows::sliderImageUrls(m_rows.sliders, m_server);
            if (!urls.isEmpty())
                m_sources.warmSliderPalette(urls);
        } catch (const std::exception &e) {
            qCDebug(lcBootstrap) << "⚠️ slider colours:" << e.what();
        }
    }

    // Started last, because the task runs at once up to its first real wait and works on the
    // m_rows set above. If a pass is already running, the new one returns immediately.
    QCoro::connect(loadDerivedSections(), this, [] {});
    return true;
}

void AppBootstrap::warmSearch(std::initializer_list<const QList<Movie> *> rows, bool thenDownload)
{
    // The lists are read through pointers during this call only. Search is an extra, so an
    // exception ends the warm-up but not the load that asked for it.
    try {
        HomeSearchCatalog *catalog = search();
        for (const QList<Movie> *row : rows)
            catalog->warm(*row);
        if (thenDownload)
            catalog->ensureCatalog();
    } catch (const std::exception &e) {
        qCDebug(lcBootstrap) << "⚠️ search warm-up skipped:" << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Derived rows

QCoro::Task<> AppBootstrap::loadDerivedSections()
{
    if (m_derivingInProgress)
        co_return;
    m_derivingInProgress = true;

    QPointer<AppBootstrap> self(this);
    const quint64 generation = m_generation;
    auto abandoned = [&] { return !self || self->m_generation != generation; };

    // A page of a category; a failure or a missing source gives no value.
    auto fetch = [this](const QString &category, int limit, int page) -> QCoro::Task<std::optional<QList<Movie>>> {
        if (!m_sources.categoryPage)
            co_return std::nullopt;
        try {
            // Awaited inside the try so that an error of the request is caught here; returning the
            // task unawaited would let it escape to the caller.
            co_return co_await m_sources.categoryPage(category, limit, page);
        } catch (const std::exception &e) {
            qCDebug(lcBootstrap).noquote() << "⚠️ category" << category << "page" << page << "failed:"
                                           << SecretRedaction::forLog(QString::fromUtf8(e.what()));
        }
        co_return std::nullopt;
    };

    // Recently updated.
    {
        const auto page = co_await fetch(QStringLiteral("updated"), 12, 1);
        if (abandoned())
            co_return;
        // A failed or empty page leaves the row from the earlier pass in place.
        if (page && !page->isEmpty())
            m_rows.recentlyUpdated = page->mid(0, 12);
    }

    // Ranked rows.
    struct Ranked
    {
        // Each entry pairs a category with pointers to the two members it fills, so one loop
        // serves three pairs of rows.
        QString category;
        QList<Movie> home_rows::HomeRows::*row;
        QList<Movie> home_rows::HomeRows::*more;
    };
    const Ranked ranked[] = {
        {QStringLiteral("best-recent-movies"), &home_rows::HomeRows::bestRecentMovies,
         &home_rows::HomeRows::bestRecentMoviesMore},
        {QStringLiteral("best-recent-series"), &home_rows::HomeRows::bestRecentSeries,
         &home_rows::HomeRows::bestRecentSeriesMore},
        {QStringLiteral("anime"), &home_rows::HomeRows::animeRow, &home_rows::HomeRows::animeMore},
    };
    for (const Ranked &r : ranked) {
        const auto page = co_await fetch(r.category, 60, 1);
        if (abandoned())
            co_return;
        if (!page)
            continue;
        QList<Movie> list = home_rows::trendRank(*page, currentYear(), true);
        // Too few titles survived the first ranking, so the same page is ranked again with the
        // last argument false. With 9 titles the second ranking is used; with 12 the first one
        // stands.
        if (list.size() < 12)
            list = home_rows::trendRank(*page, currentYear(), false);
        if (!list.isEmpty()) {
            auto split = home_rows::splitRanked(std::move(list));
            m_rows.*(r.row) = std::move(split.row);
            m_rows.*(r.more) = std::move(split.more);
        }
    }

    std::exception_ptr failure;
    // An exception escaping from this part would leave m_derivingInProgress set, and later passes
    // would return at their first line. It is kept in `failure` and logged after the flag is
    // cleared.
    try {
        // Anime top-up from the search catalogue when the row is thin.
        if (m_rows.animeRow.size() < 9) {
            try {
                QSet<qint64> present;
                for (const Movie &m : std::as_const(m_rows.animeRow))
                    present.insert(m.id);
                HomeSearchCatalog *catalog = search();
                QList<Movie> extra;
                for (const Movie &m : catalog->allMovies()) {
                    // Titles without a positive id cannot be compared with the row and are left
                    // out, as are those the row already holds.
                    if (m.id > 0 && !present.contains(m.id) && catalog->isAnime(m))
                        extra.append(m);
                }
                if (!extra.isEmpty()) {
                    QList<Movie> combined = m_rows.animeRow;
                    // The present titles stay in front and only the additions are ranked, so the
                    // top-up does not push the server's choice down.
                    combined.append(home_rows::trendRank(extra, currentYear(), false));
                    auto split = home_rows::splitRanked(std::move(combined));
                    m_rows.animeRow = std::move(split.row);
                    m_rows.animeMore = std::move(split.more);
                }
            } catch (const std::exception &e) {
                qCDebug(lcBootstrap) << "⚠️ anime top-up skipped:" << e.what();
            }
        }

        // Newest releases.
        {
            const auto page = co_await fetch(QStringLiteral("new-releases"), 60, 1);
            if (abandoned())
                co_return;
            if (page) {
                QList<Movie> sorted = home_rows::sortByReleaseYear(*page, currentYear(), home_rows::kRowSize);
                // An empty result does not replace the row that came with the answer.
                if (!sorted.isEmpty())
                    m_rows.newReleases = std::move(sorted);
            }
        }

        // A random page of the whole catalogue spreads the random pool; past the end of the
        // catalogue the first page stands in.
        QList<Movie> randomTitles;
        {
            const int pageNo = drawRandomPage(1, 980);
            auto page = co_await fetch(QStringLiteral("all"), 60, pageNo);
            if (abandoned())
                co_return;
            // Only a page that arrived empty is replaced by page 1. If 700 is drawn from a
            // catalogue of 500 pages, the first page is fetched; a failed request has no value and
            // is not repeated.
            if (page && page->isEmpty() && pageNo != 1) {
                page = co_await fetch(QStringLiteral("all"), 60, 1);
                if (abandoned())
                    co_return;
            }
            if (page)
                randomTitles = *page;
        }

        // The present pool is one of the inputs, and the result is assigned after the call, so
        // titles gathered earlier remain candidates.
        m_rows.randomPool = home_rows::uniquePosterPool(
            {&m_rows.randomPool, &randomTitles, &m_rows.trending, &m_rows.movies, &m_rows.series, &m_rows.newReleases,
             &m_rows.recentlyUpdated, &m_rows.updatedSeries, &m_rows.bestRecentMovies, &m_rows.bestRecentMoviesMore,
             &m_rows.bestRecentSeries, &m_rows.bestRecentSeriesMore, &m_rows.animeRow, &m_rows.animeMore});
    } catch (...) {
        failure = std::current_exception();
    }
    if (abandoned())
        co_return;

    // Cleared before the signals go out, so a listener reading derivingInProgress sees false. This
    // point is reached after a failure too, and whatever rows were finished are still handed on.
    m_derivingInProgress = false;
    // The only warm-up that also asks for the catalogue download; it comes after the category
    // requests of this pass.
    warmSearch({&m_rows.recentlyUpdated, &m_rows.bestRecentMovies, &m_rows.bestRecentSeries, &m_rows.animeRow}, true);
    if (m_sources.handDailyPickPools) {
        try {
            m_sources.handDailyPickPools({m_rows.bestRecentMoviesMore, m_rows.bestRecentSeriesMore, m_rows.animeMore},
                                         true);
        } catch (const std::exception &e) {
            qCDebug(lcBootstrap) << "⚠️ daily picks pools:" << e.what();
        }
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            qCWarning(lcBootstrap) << "❌ derived home rows:" << e.what();
        } catch (...) {
            qCWarning(lcBootstrap) << "❌ derived home rows: unknown failure";
        }
    }
    Q_EMIT changed();
    Q_EMIT derivedRowsFinished();
}

void AppBootstrap::ensureSearchCatalog()
{
    // No try here, unlike warmSearch: an exception from the catalogue reaches the caller.
    search()->ensureCatalog();
}
