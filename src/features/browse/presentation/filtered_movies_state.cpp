/*
 * Collects the titles of one genre or country in shares. loadFirstPage() resets the paging state
 * and fills the first share; loadMore() continues from where m_page, m_hasMore and m_indexDone
 * stand. For a country both take a step through the id index before walking the general pages,
 * while a genre uses the walk alone. Matches gather in m_titles without duplicates, and publish()
 * shows them as they arrive, though viewMode() stays "loading" until the first load ends.
 */
#include "filtered_movies_state.h"

#include "all_movies_state.h"
#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/models/genre_country_translations.h"
#include "features/browse/domain/browse_rules.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"

namespace {

// The full text form of a failure: an API failure reads "ApiException: " and its message.
QString fullText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->toString();
    return QString::fromUtf8(e.what());
}

// A missing or non-boolean "has_more" counts as false, which ends the walk after that page.
bool hasMoreOf(const ApiService::MoviesPage &page)
{
    const QJsonValue v = page.data.value(QStringLiteral("has_more"));
    return v.isBool() && v.toBool();
}

} // namespace

FilteredMoviesState::FilteredMoviesState(QObject *parent)
    : ScreenState(parent)
{
    attach();
}

FilteredMoviesState::FilteredMoviesState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
    attach();
}

void FilteredMoviesState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_nav = ctx.navigation();
    if (AppServices *services = ctx.services)
        m_api = services->api();
}

void FilteredMoviesState::started()
{
    QCoro::connect(loadFirstPage(), this, [] {});
}

// Announces the change but does not reload, so the filter has to be in place before started()
// runs; a later change needs retry() to rebuild the list.
void FilteredMoviesState::setFilterType(const QString &type)
{
    if (type == m_filterType)
        return;
    m_filterType = type;
    Q_EMIT filterChanged();
}

void FilteredMoviesState::setFilterValue(const QString &value)
{
    if (value == m_filterValue)
        return;
    m_filterValue = value;
    Q_EMIT filterChanged();
}

// An invalid or null value clears the label, and title() falls back to the filter value. An empty
// string that is not null still counts as a label.
void FilteredMoviesState::setPersianLabel(const QVariant &label)
{
    std::optional<QString> next;
    if (label.isValid() && !label.isNull())
        next = label.toString();
    if (next == m_label)
        return;
    m_label = next;
    Q_EMIT filterChanged();
}

QString FilteredMoviesState::wantedKey() const
{
    return GenreCountryTranslations::normalizeKey(m_filterValue);
}

QString FilteredMoviesState::viewMode() const
{
    if (m_loading)
        return QStringLiteral("loading");
    // An error shows only with an empty list: titles found before the failure stay visible as a
    // grid.
    if (!m_error.isEmpty() && m_titles.isEmpty())
        return QStringLiteral("error");
    if (m_titles.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

QString FilteredMoviesState::countText() const
{
    return PersianUtils::toFaDigits(QString::number(m_titles.size())) + QStringLiteral(" مورد");
}

QString FilteredMoviesState::emptyText() const
{
    return PersianUtils::sentence(QStringLiteral("فیلمی برای «%1» پیدا نشد"), {title()});
}

void FilteredMoviesState::publish()
{
    m_model->setTitles(m_titles);
    Q_EMIT changed();
}

// Takes one step of at most kIndexStep ids that are not listed yet. The index supplies just ids,
// so their details are fetched and checked against the filter again.
QCoro::Task<> FilteredMoviesState::loadFromCountryIndex()
{
    QPointer<FilteredMoviesState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    QSet<qint64> listed;
    for (const Movie &m : m_titles)
        listed.insert(m.id);
    QList<qint64> pending;
    for (qint64 id : api->getMovieIdsForCountry(wantedKey())) {
        if (!listed.contains(id))
            pending.append(id);
    }
    if (pending.isEmpty()) {
        m_indexDone = true;
        co_return;
    }
    const QList<qint64> step = pending.mid(0, kIndexStep);
    m_detailRequests += int(step.size());
    auto task = api->getMovieDetailsBatch(step, kDetailsAtOnce);
    const QList<Movie> details = co_await std::move(task);
    if (!self)
        co_return;
    QList<Movie> matches;
    for (const Movie &m : details) {
        if (browse::matchesFilter(m, true, wantedKey()))
            matches.append(m);
    }
    browse::appendNew(m_titles, matches);
    publish();
    // Unmatched ids never enter m_titles and would be pending again next time, so a step with any
    // miss ends the index. With 45 pending ids and 20 matches, 25 remain for the next step; with
    // 19 matches the index is done and the page walk has to find the rest.
    if (pending.size() <= kIndexStep || matches.size() < kIndexStep)
        m_indexDone = true;
}

// Appends whole pages of matches, so it can pass the goal: for 20 wanted, pages adding 13 and 12
// stop at 25. It also stops at the last page or after too many pages without a new title.
QCoro::Task<> FilteredMoviesState::fetchUntilMatchesFound(int wanted)
{
    if (wanted <= 0)
        co_return;
    QPointer<FilteredMoviesState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    const bool country = byCountry();
    const QString key = wantedKey();
    int found = 0;
    int dryPages = 0;
    while (found < wanted) {
        auto task = api->getMoviesPaginated(QStringLiteral("all"), kPageSize, m_page + 1);
        const ApiService::MoviesPage page = co_await std::move(task);
        if (!self)
            co_return;
        // Advanced only after the page has arrived, so a failed page request is repeated with the
        // same number next time.
        ++m_page;
        m_hasMore = hasMoreOf(page);
        if (page.movies.isEmpty()) {
            m_hasMore = false;
            co_return;
        }
        QList<Movie> titles = page.movies;
        // For a country the test runs on the fetched details instead of the page's own entries.
        // Entries without a positive id cannot be looked up and are left out.
        if (country) {
            QList<qint64> ids;
            for (const Movie &m : page.movies) {
                if (m.id > 0)
                    ids.append(m.id);
            }
            titles.clear();
            if (!ids.isEmpty()) {
                m_detailRequests += int(ids.size());
                auto details = api->getMovieDetailsBatch(ids, kDetailsAtOnce);
                titles = co_await std::move(details);
                if (!self)
                    co_return;
            }
        }
        QList<Movie> matches;
        for (const Movie &m : titles) {
            if (browse::matchesFilter(m, country, key))
                matches.append(m);
        }
        // A title the list already holds (from the country index or an earlier page) is not
        // listed again, and a page of only such titles counts as a page without matches.
        const int added = browse::appendNew(m_titles, matches);
        if (added > 0) {
            found += added;
            dryPages = 0;
            publish();
            if (found >= wanted)
                break;
        } else if (++dryPages >= kPagesWithoutMatch) {
            // Eight pages in a row without a new title end the walk for good, as loadMore()
            // refuses to run once m_hasMore is false. Seven such pages followed by one addition
            // start the count again from zero.
            m_hasMore = false;
            break;
        }
        if (!m_hasMore)
            break;
    }
}

QCoro::Task<> FilteredMoviesState::loadFirstPage()
{
    QPointer<FilteredMoviesState> self(this);
    m_loading = true;
    m_error.clear();
    m_titles.clear();
    m_page = 0;
    m_hasMore = true;
    m_indexDone = false;
    publish();
    try {
        if (byCountry()) {
            auto index = loadFromCountryIndex();
            co_await std::move(index);
            if (!self)
                co_return;
        }
        if (m_titles.size() < kPageSize && m_hasMore) {
            // Asks for the remainder of the share: 12 titles from the index leave 8 to find, and
            // 20 skip the walk.
            auto walk = fetchUntilMatchesFound(kPageSize - int(m_titles.size()));
            co_await std::move(walk);
        }
        if (!self)
            co_return;
        m_loading = false;
        publish();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = fullText(e);
        m_loading = false;
        publish();
    }
}

QCoro::Task<> FilteredMoviesState::loadMore()
{
    // Overlapping runs would both advance m_page and the shared list. After a failed first load
    // the way on is retry(), which clears the error.
    if (m_loadingMore || m_loading || !m_hasMore || !m_error.isEmpty())
        co_return;
    QPointer<FilteredMoviesState> self(this);
    m_loadingMore = true;
    Q_EMIT changed();
    try {
        if (byCountry() && !m_indexDone) {
            auto index = loadFromCountryIndex();
            co_await std::move(index);
            if (!self)
                co_return;
        }
        if (m_hasMore) {
            auto walk = fetchUntilMatchesFound(kPageSize);
            co_await std::move(walk);
        }
    } catch (const std::exception &e) {
        // The failure is only logged and m_error stays empty, so the grid remains and the user can
        // ask again while m_hasMore holds.
        qCDebug(lcBrowse).noquote() << "FilteredMovies: loadMore error:" << fullText(e);
    }
    if (!self)
        co_return;
    m_loadingMore = false;
    publish();
}

void FilteredMoviesState::retry()
{
    QCoro::connect(loadFirstPage(), this, [] {});
}

void FilteredMoviesState::viewMore()
{
    QCoro::connect(loadMore(), this, [] {});
}

void FilteredMoviesState::openMovie(int index)
{
    if (m_nav && index >= 0 && index < m_titles.size())
        m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(m_titles.at(index)));
}

void FilteredMoviesState::back()
{
    if (m_nav)
        m_nav->pop();
}
