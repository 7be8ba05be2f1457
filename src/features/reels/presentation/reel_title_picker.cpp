/*
 * Keeps the list of titles a user can pick from, fed by a debounced search or by the catalogue of
 * the current tab, and the one title chosen. Changes of text, tab, page or data end in
 * refreshRows, which works out the visible titles and merges them into the model. Searches and the
 * catalogue load are coroutines that run detached, so they check that the picker still exists
 * after waiting, and a search also checks its ticket before it applies anything. The selection
 * lives apart from the rows and outlasts them. setSources has to run before a search can start.
 */
#include "reel_title_picker.h"

#include "data/api/api_service.h"
#include "data/search/movie_search_engine.h"
#include "features/reels/domain/own_reel_rules.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"

// ---- ReelTitlesModel ----

QHash<int, QByteArray> ReelTitlesModel::roleNames() const
{
    return {{TitleIdRole, "titleId"}, {TitleRole, "title"}, {PosterUrlRole, "posterUrl"}, {YearRole, "yearText"},
            {ChosenRole, "chosen"}};
}

QVariant ReelTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReelTitleRow &row = rowAt(index.row());
    switch (role) {
    case TitleIdRole:
        return double(row.id);
    case TitleRole:
        return row.title;
    case PosterUrlRole:
        return row.posterUrl;
    case YearRole:
        return row.year;
    case ChosenRole:
        return row.chosen;
    default:
        return {};
    }
}

// Finds how many leading ids match and rebuilds only what follows. Shown ids 1, 2, 3 and new ids
// 1, 2, 4, 5 share two rows: 3 is removed, then 4 and 5 are appended.
void ReelTitlesModel::setTitles(const QList<Movie> &titles, std::optional<qint64> chosenId)
{
    QList<ReelTitleRow> rows;
    rows.reserve(titles.size());
    for (const Movie &m : titles)
        rows.append({m.id, m.title, m.posterUrl, PersianUtils::toFaDigits(m.displayYear()), chosenId && *chosenId == m.id});
    const int before = rowCount();
    int same = 0;
    while (same < before && same < rows.size() && rowAt(same).id == rows.at(same).id)
        ++same;
    // No common start, which includes an empty old or new list, so there is no row to keep.
    if (same == 0) {
        replaceRows(std::move(rows));
    } else {
        for (int i = 0; i < same; ++i) {
            if (rowAt(i).chosen != rows.at(i).chosen || rowAt(i).title != rows.at(i).title)
                setRow(i, rows.at(i), {});
        }
        // Removes from the end, so the indexes of the kept rows do not shift.
        while (rowCount() > same)
            removeRow(rowCount() - 1);
        appendRows(rows.mid(same));
    }
    if (rowCount() != before)
        Q_EMIT countChanged();
}

// Touches only rows whose mark differs: moving the choice from id 4 to id 9 updates at most those
// two cards when ids are unique.
void ReelTitlesModel::setChosen(std::optional<qint64> id)
{
    for (int i = 0; i < rowCount(); ++i) {
        const bool chosen = id && rowAt(i).id == *id;
        if (rowAt(i).chosen != chosen) {
            ReelTitleRow row = rowAt(i);
            row.chosen = chosen;
            setRow(i, row, {ChosenRole});
        }
    }
}

// ---- ReelTitlePicker ----

ReelTitlePicker::ReelTitlePicker(Mode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_titles(new ReelTitlesModel(this))
{
}

ReelTitlePicker::~ReelTitlePicker() = default;

void ReelTitlePicker::setSources(ApiService *api, MovieSearchEngine *engine, Clock *clock,
                                 std::function<QList<Movie>()> homeTitles)
{
    m_api = api;
    m_engine = engine;
    m_homeTitles = std::move(homeTitles);
    // Deleting the old timer also drops a search still waiting on it. With a null clock the system
    // clock makes the new one.
    delete m_debounce;
    m_debounce = (clock ? clock : Clock::system())->createTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &ClockTimer::timeout, this, [this] { runSearch(); });
}

QAbstractItemModel *ReelTitlePicker::titles() const
{
    return m_titles;
}

bool ReelTitlePicker::canLoadMore() const
{
    // Compares the rows cut by the last refreshRows with the full list they came from. At 20 a
    // page, 45 titles show as 20, 40, then 45, and then this turns false.
    return m_mode == Mode::Browse && m_shown.size() < (hasQuery() ? m_results : OwnReelRules::ofTab(m_catalogue, m_tab)).size();
}

QString ReelTitlePicker::emptyText() const
{
    if (m_mode == Mode::SearchOnly)
        return QStringLiteral("موردی یافت نشد");
    return m_tab == 1 ? QStringLiteral("سریالی موجود نیست") : QStringLiteral("فیلمی موجود نیست");
}

// Has to run after a change to the query, results, catalogue, tab or page, as it also sends the
// changed signal their properties rely on. In SearchOnly mode without a query the list stays
// empty.
void ReelTitlePicker::refreshRows()
{
    QList<Movie> all;
    if (hasQuery())
        all = m_results;
    else if (m_mode == Mode::Browse)
        all = OwnReelRules::ofTab(m_catalogue, m_tab);
    m_shown = m_mode == Mode::Browse ? all.mid(0, OwnReelRules::visibleCount(int(all.size()), m_page)) : all;
    m_titles->setTitles(m_shown, m_selectedId);
    Q_EMIT changed();
}

void ReelTitlePicker::setTab(int tab)
{
    if (tab != 0 && tab != 1)
        return;
    m_tab = tab;
    m_page = 0;
    m_results.clear();
    m_searching = false;
    m_searched = false;
    if (m_debounce)
        m_debounce->stop();
    // Makes a search already in flight for the old tab stale, so its answer is dropped.
    m_searches.invalidate();
    if (hasQuery())
        setQueryText(m_query);
    else
        refreshRows();
}

void ReelTitlePicker::setQueryText(const QString &text)
{
    m_query = text;
    m_page = 0;
    if (m_debounce)
        m_debounce->stop();
    if (!text.trimmed().isEmpty()) {
        // The former results stay in m_results, so they remain on show until the new answer comes.
        m_searching = true;
        m_searched = false;
        m_searches.invalidate();
        // Each keystroke restarts the wait: with keys at 0, 150 and 300 ms, one search runs at 700
        // ms.
        if (m_debounce)
            m_debounce->start(kDebounceMs);
        refreshRows();
        return;
    }
    m_results.clear();
    m_searching = false;
    m_searched = false;
    m_searches.invalidate();
    refreshRows();
    // Returns at once when titles are held or on their way, so clearing the field also retries a
    // load that brought nothing.
    if (m_mode == Mode::Browse)
        runDetached(loadCatalogue());
}

void ReelTitlePicker::clearQuery()
{
    setQueryText(QString());
}

void ReelTitlePicker::runSearch()
{
    const LoadGeneration::Ticket ticket = m_searches.begin();
    runDetached(search(m_query.trimmed(), ticket));
}

QCoro::Task<> ReelTitlePicker::search(QString query, LoadGeneration::Ticket ticket)
{
    const QPointer<ReelTitlePicker> self(this);
    QList<Movie> found;
    try {
        const QList<Movie> raw = co_await SmartSearch::searchCatalog(m_engine, query);
        // The picker may have been destroyed during the wait; m_engine and m_tab are members and
        // may not be read before this check.
        if (!self)
            co_return;
        const QList<Movie> ranked = SmartSearch::rankMovies(m_engine, raw, query);
        // The tab at the moment the answer comes decides.
        found = OwnReelRules::ofTab(ranked.isEmpty() ? raw : ranked, m_tab);
    } catch (...) {
        // A failed search ends like one that found nothing, so the searching state does not hang.
        found.clear();
    }
    // Covers both the answer and the failure. A stale search leaves the flags alone too, since
    // they now belong to the newer one.
    if (!self || !m_searches.isCurrent(ticket))
        co_return;
    m_results = found;
    m_searching = false;
    m_searched = true;
    refreshRows();
    Q_EMIT searchFinished();
}

void ReelTitlePicker::tapTitle(int row)
{
    if (row < 0 || row >= m_titles->rowCount())
        return;
    const ReelTitleRow &card = m_titles->rowAt(row);
    if (m_mode == Mode::Browse && m_selectedId && *m_selectedId == card.id)
        setSelection(std::nullopt, QString());
    else
        setSelection(card.id, card.title);
}

void ReelTitlePicker::clearSelection()
{
    setSelection(std::nullopt, QString());
}

void ReelTitlePicker::select(qint64 id, const QString &title)
{
    // An id of 0 or less clears the choice together with its title. A card that is not listed yet
    // gets its mark when refreshRows next passes m_selectedId.
    setSelection(id > 0 ? std::optional<qint64>(id) : std::nullopt, id > 0 ? title : QString());
}

void ReelTitlePicker::setSelection(std::optional<qint64> id, const QString &title)
{
    m_selectedId = id;
    // Copied before setChosen: after a tap, `title` may refer to the very row that setChosen
    // rewrites.
    m_selectedTitle = title;
    m_titles->setChosen(id);
    Q_EMIT selectionChanged();
}

void ReelTitlePicker::loadMore()
{
    if (!canLoadMore())
        return;
    ++m_page;
    refreshRows();
}

QCoro::Task<> ReelTitlePicker::loadCatalogue()
{
    // The loading flag is needed beside the empty check: without home titles the catalogue stays
    // empty during the requests, and a second call would fetch again.
    if (m_mode != Mode::Browse || !m_catalogue.isEmpty() || m_loadingCatalogue)
        co_return;
    const QPointer<ReelTitlePicker> self(this);
    if (m_homeTitles)
        m_catalogue = m_homeTitles();
    m_loadingCatalogue = true;
    refreshRows();
    QList<Movie> fetched;
    const QPointer<ApiService> api = m_api;
    for (const QString &category : {QStringLiteral("movies"), QStringLiteral("series")}) {
        if (!api)
            break;
        try {
            // The requests run one after the other, films first, each for page 1 with 50 titles.
            const ApiService::MoviesPage page = co_await api->getMoviesPaginated(category, 50, 1);
            fetched.append(page.movies);
        } catch (...) {
            // A failed half is left out; the other half and the home titles still serve.
        }
        if (!self)
            co_return;
    }
    // Replaces the home titles as a whole, and only if something came: 50 films with a failed
    // series request leave those 50 films, while two failures keep the home titles.
    if (!fetched.isEmpty())
        m_catalogue = fetched;
    m_loadingCatalogue = false;
    refreshRows();
    Q_EMIT catalogueLoaded();
}
