/*
 * Drives the screen on which a room is made: it fills the grid with titles, asks for the episode
 * and quality sheets by signal, and has the provider create the room. Loads and searches draw
 * tickets from one counter, so an answer overtaken by a newer request is dropped. A choice runs
 * from openTitle, by way of episodeChosen for a series, to qualityConfirmed and createRoom, and
 * finishCreate reports the outcome. While m_creating is set, new choices, closing and a second
 * attempt are held off.
 */
#include "create_room_screen_state.h"

#include "data/api/api_service.h"
#include "features/watch_party/data/watch_party_api.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/kit/snack_bar.h"
#include "presentation/navigation/back_handling.h"
#include "services/app_services.h"
#include "services/watch_party_provider.h"

#include <QHash>

namespace {

// Shown when creating fails and the provider has no error text of its own.
const QString kCreateFailed = QStringLiteral(u"خطا در ساخت Room");

} // namespace

// ---------------------------------------------------------------------------------------------
// The grid's cells

void CreateRoomTitlesModel::setCells(QList<CreateRoomTitleCell> cells)
{
    // Taken before the rows are replaced, as the old count is gone afterwards. New cells in the
    // same number emit no countChanged.
    const int before = rowCount();
    replaceRows(std::move(cells));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant CreateRoomTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CreateRoomTitleCell &cell = rowAt(index.row());
    switch (role) {
    case TitleIdRole:
        // A number for QML, which has no 64-bit integer; ids stay far below 2^53.
        return double(cell.titleId);
    case TitleRole:
        return cell.title;
    case PosterRole:
        return cell.poster;
    case IsSeriesRole:
        return cell.isSeries;
    default:
        return {};
    }
}

QHash<int, QByteArray> CreateRoomTitlesModel::roleNames() const
{
    return {{TitleIdRole, "titleId"}, {TitleRole, "title"}, {PosterRole, "poster"}, {IsSeriesRole, "isSeries"}};
}

// ---------------------------------------------------------------------------------------------
// Life

CreateRoomScreenState::CreateRoomScreenState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_cells(new CreateRoomTitlesModel(this))
{
    attach();
}

CreateRoomScreenState::CreateRoomScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
    , m_server(ServerConfig::fromEnvironment())
    , m_cells(new CreateRoomTitlesModel(this))
{
    attach();
}

CreateRoomScreenState::~CreateRoomScreenState()
{
    // The handler was registered with this object as its key, so it has to be removed before the
    // object goes.
    BackActionInterceptor::unregisterHandler(this);
    // Cut by hand here because Qt would drop the connection only in the QObject destructor, after
    // this class's members are gone.
    QObject::disconnect(m_enteredWatch);
}

void CreateRoomScreenState::attach()
{
    const ScreenContext &ctx = screenContext();
    // Without services the screen keeps the server settings from the environment that the
    // constructor gave it. A clock passed to the constructor takes precedence over the one of the
    // services.
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_server = services->server();
        if (!m_clock)
            m_clock = services->clock();
    }
    m_party = ctx.watchParty();
    // The clock must be settled by now, since both the snack bar and the debounce timer are built
    // on it.
    m_snack = new SnackBarState(clock(), this);
    m_debounce = clock()->createTimer(this);
    m_debounce->setSingleShot(true);
    // The text is trimmed when the timer fires, so a search of nothing but spaces counts as empty
    // and loads the catalogue.
    connect(m_debounce, &ClockTimer::timeout, this, [this] { QCoro::connect(searchNow(m_searchText.trimmed()), this, [] {}); });
}

void CreateRoomScreenState::started()
{
    QPointer<CreateRoomScreenState> self(this);
    // The handler holds a guarded pointer: called after the screen is gone, it answers false and
    // leaves the back action to others.
    BackActionInterceptor::registerHandler(this, [self] { return self && self->softBack(); });
    QCoro::connect(loadMovies(), this, [] {});
}

// ---------------------------------------------------------------------------------------------
// The titles

QCoro::Task<> CreateRoomScreenState::loadMovies()
{
    QPointer<CreateRoomScreenState> self(this);
    // Taken before the first wait, so that any load or search begun later outdates this one.
    const LoadGeneration::Ticket ticket = m_loads.begin();
    m_loading = true;
    Q_EMIT viewChanged();

    QPointer<ApiService> api = m_api;
    QPointer<WatchPartyProvider> party = m_party;
    // The three requests run side by side; each is awaited in turn.
    auto moviesTask = api ? std::optional(api->getMoviesPaginated(QStringLiteral("best-recent-movies"), kCatalogueLimit, 1)) : std::nullopt;
    auto seriesTask = api ? std::optional(api->getMoviesPaginated(QStringLiteral("best-recent-series"), kCatalogueLimit, 1)) : std::nullopt;
    WatchPartyApi *roomApi = party ? party->api() : nullptr;
    auto searchTask = roomApi ? std::optional(roomApi->searchMovies(QString())) : std::nullopt;

    QList<Movie> movies, series;
    QList<WatchPartyMovie> searched;
    std::optional<QString> failure;
    try {
        // Each request has its own try block: a failed catalogue request leaves its list empty and
        // the others are still awaited.
        if (moviesTask)
            movies = (co_await std::move(*moviesTask)).movies;
    } catch (const std::exception &) {
    }
    try {
        if (seriesTask)
            series = (co_await std::move(*seriesTask)).movies;
    } catch (const std::exception &) {
    }
    try {
        // A missing room API is thrown as an error so that it takes the same path as a failed
        // request and ends in the same message.
        if (!searchTask)
            throw WatchPartyException(QStringLiteral(u"خطا در جستجو"), WatchPartyException::Kind::Transport);
        searched = co_await std::move(*searchTask);
    } catch (const std::exception &e) {
        failure = WatchPartyException::textOf(e);
    }
    // The screen is tested first, because m_loads is its member. An outdated load leaves the flags
    // alone, as they now belong to the newer request.
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    // setTitles is not reached on this path, so the grid keeps the titles it had.
    if (failure) {
        m_loading = false;
        Q_EMIT viewChanged();
        m_snack->show(QStringLiteral(u"خطا: ") + *failure);
        Q_EMIT loadFinished();
        co_return;
    }
    QHash<qint64, WatchPartyMovie> byId;
    // Should an id occur twice, the later entry replaces the earlier one.
    for (const WatchPartyMovie &m : std::as_const(searched))
        byId.insert(m.id, m);
    // One non-empty catalogue list is enough to seed the grid; the search answer is shown by
    // itself when both are empty.
    if (!movies.isEmpty() || !series.isEmpty())
        setTitles(LobbyRules::seedTitles(movies, series, byId));
    else
        setTitles(LobbyRules::searchFallback(searched));
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

void CreateRoomScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // Each change restarts the full delay, so "abc" typed quickly leads to one search for "abc",
    // not three.
    m_debounce->stop();
    m_debounce->start(kSearchDelayMs);
}

QCoro::Task<> CreateRoomScreenState::searchNow(QString text)
{
    // No ticket is drawn on this path, because loadMovies draws its own.
    if (text.isEmpty()) {
        co_await loadMovies();
        co_return;
    }
    QPointer<CreateRoomScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    WatchPartyApi *roomApi = m_party ? m_party->api() : nullptr;
    m_searching = true;
    // A load overtaken by this search returns at its ticket check without clearing the flag, so it
    // is cleared here.
    m_loading = false;
    Q_EMIT viewChanged();
    // Unset means that no answer came, and the grid stays as it is; an empty list means that
    // nothing matched, and the grid is emptied.
    std::optional<QList<WatchPartyMovie>> found;
    try {
        if (roomApi)
            found = co_await roomApi->searchMovies(text);
    } catch (const std::exception &) {
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    if (found)
        setTitles(LobbyRules::orderSearchResults(*found));
    m_searching = false;
    Q_EMIT viewChanged();
    Q_EMIT searchFinished();
}

void CreateRoomScreenState::clearSearch()
{
    // A timer left running would fire after the text is cleared and load the catalogue a second
    // time.
    m_debounce->stop();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        Q_EMIT searchTextChanged();
    }
    QCoro::connect(loadMovies(), this, [] {});
}

bool CreateRoomScreenState::softBack()
{
    // True means the back action is used up: nothing may leave the screen while a room is being
    // created.
    if (m_creating)
        return true;
    // With a sheet open, or no search to clear, the back action is passed on.
    if (m_sheetOpen || m_searchText.isEmpty())
        return false;
    clearSearch();
    return true;
}

void CreateRoomScreenState::close()
{
    if (!m_creating)
        Q_EMIT closeRequested();
}

void CreateRoomScreenState::setSheetOpen(bool open)
{
    if (open == m_sheetOpen)
        return;
    m_sheetOpen = open;
    Q_EMIT sheetOpenChanged();
}

QString CreateRoomScreenState::absPosterUrl(const QString &path) const
{
    return m_server.absoluteMediaUrl(path);
}

QVariantMap CreateRoomScreenState::titleMap(const WatchPartyMovie &title) const
{
    return {{QStringLiteral("id"), title.id},
            {QStringLiteral("title"), title.title},
            {QStringLiteral("poster"), absPosterUrl(title.posterUrl)},
            {QStringLiteral("isSeries"), title.isSeries}};
}

void CreateRoomScreenState::setTitles(QList<WatchPartyMovie> titles)
{
    // The titles and the cells share order and length, which lets openTitle use a grid index on
    // m_titles. The titles keep the poster path as received; the cells get the absolute address.
    m_titles = std::move(titles);
    QList<CreateRoomTitleCell> cells;
    cells.reserve(m_titles.size());
    for (const WatchPartyMovie &t : std::as_const(m_titles))
        cells.append(CreateRoomTitleCell{t.id, t.title, absPosterUrl(t.posterUrl), t.isSeries});
    m_cells->setCells(std::move(cells));
}

// ---------------------------------------------------------------------------------------------
// Sheets and creating

void CreateRoomScreenState::openTitle(int index)
{
    if (index < 0 || index >= m_titles.size() || m_creating)
        return;
    m_chosen = m_titles.at(index);
    // Resets an earlier choice, so that a film opened after an episode is not created with that
    // episode's numbers.
    m_episode = {};
    if (m_chosen.isSeries) {
        Q_EMIT episodeSheetRequested(titleMap(m_chosen));
        return;
    }
    QVariantMap args = titleMap(m_chosen);
    // A film fills the same keys as an episode does, with 0 and an empty title for "no episode".
    args.insert(QStringLiteral("episodeId"), 0);
    args.insert(QStringLiteral("episodeTitle"), QString());
    Q_EMIT qualitySheetRequested(args);
}

void CreateRoomScreenState::episodeChosen(const QVariantMap &episode)
{
    // Sent before the quality sheet is requested, so that the close request does not hit the new
    // sheet.
    Q_EMIT sheetsCloseRequested();
    m_episode = LobbyRules::episodeChoice(QJsonObject::fromVariantMap(episode));
    QVariantMap args = titleMap(m_chosen);
    args.insert(QStringLiteral("episodeId"), m_episode.episodeId);
    args.insert(QStringLiteral("episodeTitle"), m_episode.episodeTitle);
    Q_EMIT qualitySheetRequested(args);
}

void CreateRoomScreenState::qualityConfirmed(const QString &quality, const QString &url)
{
    Q_UNUSED(url)
    Q_EMIT sheetsCloseRequested();
    // The title, quality and episode are passed by value, so the coroutine works on its own copies
    // even if another title is chosen later.
    QCoro::connect(createRoom(m_chosen, quality, m_episode), this, [] {});
}

QCoro::Task<> CreateRoomScreenState::createRoom(WatchPartyMovie title, QString quality, LobbyRules::EpisodeChoice episode)
{
    if (m_creating)
        co_return;
    QPointer<CreateRoomScreenState> self(this);
    QPointer<WatchPartyProvider> party = m_party;
    // Set before the first wait, so a second confirmation during leaveRoom ends at the check
    // above.
    m_creating = true;
    Q_EMIT viewChanged();
    if (!party) {
        finishCreate(false);
        co_return;
    }
    if (party->inRoom()) {
        co_await party->leaveRoom();
        // Either object may have gone during the wait. The screen is tested first, since
        // finishCreate needs it.
        if (!self)
            co_return;
        if (!party) {
            finishCreate(false);
            co_return;
        }
    }
    // Entering the room ends the wait even before createRoom returns.
    m_enteredWatch = connect(party, &WatchPartyProvider::changed, this, [this, party] {
        if (party && party->inRoom())
            finishCreate(true);
    });
    // An id or number of 0 or less stands for "not known" and is sent as none: 7 stays 7, 0
    // becomes none.
    const auto optional = [](qint64 n) { return n > 0 ? std::optional<qint64>(n) : std::nullopt; };
    // An episode without an id of its own still has its season and number: the room's record
    // keeps them, so the lobby's card names the episode.
    QCoro::connect(party->createRoom(title.id, quality, optional(episode.episodeId), optional(episode.seasonNumber),
                                     optional(episode.episodeNumber),
                                     episode.episodeTitle.isEmpty() ? std::nullopt : std::optional<QString>(episode.episodeTitle)),
                   this, [this](bool created) { finishCreate(created); });
}

void CreateRoomScreenState::finishCreate(bool created)
{
    // Both the change watch and the result of createRoom may report the same attempt; the first
    // report clears the flag and the second stops here.
    if (!m_creating)
        return;
    QObject::disconnect(m_enteredWatch);
    m_creating = false;
    Q_EMIT viewChanged();
    // Being in a room counts as success even when the result was false.
    const bool entered = created || (m_party && m_party->inRoom());
    if (entered) {
        Q_EMIT closeRequested();
    } else {
        const QString error = m_party ? m_party->errorText() : QString();
        m_snack->show(error.isEmpty() ? kCreateFailed : error);
    }
    // Sent last, when the flag is cleared and the close request or message is already out.
    Q_EMIT createFinished(entered);
}

Clock *CreateRoomScreenState::clock() const
{
    // With no clock from the constructor or the services, or once that clock is gone, the system
    // clock is used.
    return m_clock ? m_clock.data() : Clock::system();
}
