/*
 * Feeds the home page from the app's shared objects and carries out its taps. attach() takes those
 * objects from the screen context and builds the continue-watching feed on them; started() adds
 * the life cycle, whose signals become feed merges, reloads and section rebuilds. The getters
 * compute their answers on demand, so the three change signals are what make QML read them again.
 * Taps end as navigation pushes, some after a coroutine has asked the API for details. A coroutine
 * that uses members after a suspension first checks a QPointer to the page.
 */
#include "home_page_state.h"

#include "data/api/api_service.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/offline_watch_store.h"
#include "data/session/user_session.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/stores/daily_picks.h"
#include "data/session/tab_life_cycle.h"
#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QDesktopServices>
#include <QUrl>

Q_LOGGING_CATEGORY(lcHome, "nivra.home")

namespace {

// A free coroutine with its argument by value: the coroutine frame then owns the guarded pointer,
// while a lambda coroutine would lose its captures once the lambda object is gone. Nullopt keeps
// "no client to ask" apart from an empty list.
QCoro::Task<std::optional<QList<QJsonObject>>> serverListOf(QPointer<ApiService> api)
{
    if (!api)
        co_return std::nullopt;
    co_return co_await api->tryGetContinueWatching();
}

// The ids are taken by value because the task can suspend after the caller's own list has gone.
QCoro::Task<QList<Movie>> detailsOf(QPointer<ApiService> api, QList<qint64> ids)
{
    if (!api)
        co_return QList<Movie>{};
    co_return co_await api->getMovieDetailsBatch(std::move(ids), 6);
}

// The texts are UTF-8 literals and must go through QString::fromUtf8; the id also names the
// portrait file.
struct Actor
{
    int id;
    const char *name;
    const char *nameEn;
    const char *initial;
    int works;
};

// The featured actors of the home tab (content, not data: the list is built in).
const Actor kActors[] = {
    {1, "لئوناردو دی‌کاپریو", "Leonardo DiCaprio", "ل", 34},
    {2, "کیت بلانشت", "Cate Blanchett", "ک", 41},
    {3, "دنزل واشنگتن", "Denzel Washington", "د", 38},
    {4, "اسکارلت جوهانسون", "Scarlett Johansson", "ا", 45},
    {5, "کیلین مورفی", "Cillian Murphy", "ک", 29},
    {6, "ناتالی پورتمن", "Natalie Portman", "ن", 33},
    {7, "تام هنکس", "Tom Hanks", "ت", 52},
    {8, "مریل استریپ", "Meryl Streep", "م", 60},
    {9, "کیانو ریوز", "Keanu Reeves", "ک", 36},
    {10, "امی آدامز", "Amy Adams", "ا", 31},
};

} // namespace

// Leaves m_feed null, so continueWatching() serves the empty model until started() has attached
// the page. The server configuration from the environment is likewise a stand-by that attach()
// replaces with the services' own.
HomePageState::HomePageState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_sections(new HomeSectionsModel(this))
    , m_emptyRows(new CwRowsModel(m_server, this))
{
}

// Attaches at once, so the feed and sections exist before started() when the context has services.
// The given clock is stored before attach() runs, which therefore keeps it.
HomePageState::HomePageState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
    , m_server(ServerConfig::fromEnvironment())
    , m_sections(new HomeSectionsModel(this))
    , m_emptyRows(new CwRowsModel(m_server, this))
{
    attach();
}

// The life cycle is a child of this object and still exists here, because QObject deletes children
// only after this body has run. It is null when started() never got that far.
HomePageState::~HomePageState()
{
    if (m_lifeCycle)
        m_lifeCycle->setActive(false);
}

// Looked up on each call, so a clock that attach() sets later is picked up. The system clock
// serves when none was given or the given one has been destroyed.
Clock *HomePageState::clock() const
{
    return m_clock ? m_clock.data() : Clock::system();
}

// No session and a session without a user both give nullopt, so callers need a single test for
// "signed in".
std::optional<qint64> HomePageState::userId() const
{
    return m_auth ? m_auth->userId() : std::nullopt;
}

void HomePageState::attach()
{
    const ScreenContext &ctx = screenContext();
    // Returning here leaves m_feed null, which is how started() sees that attaching has not
    // happened yet.
    if (!ctx.services)
        return;
    m_bootstrap = ctx.catalogue();
    m_auth = ctx.session();
    m_nav = ctx.navigation();
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_stores = services->stores();
        m_server = services->server();
        if (!m_clock)
            m_clock = services->clock();
    }

    ContinueWatchingFeed::Sources sources;
    // The sources below capture guarded pointers instead of this. If the object behind one has
    // been destroyed, the call yields nullopt or an empty value rather than reaching into freed
    // memory.
    QPointer<ApiService> api = m_api;
    sources.serverList = [api] { return serverListOf(api); };
    sources.detailsBatch = [api](QList<qint64> ids) { return detailsOf(api, std::move(ids)); };
    QPointer<UserSession> auth = m_auth;
    sources.userId = [auth]() -> std::optional<qint64> { return auth ? auth->userId() : std::nullopt; };
    QPointer<AppBootstrap> bootstrap = m_bootstrap;
    // Reads the lists at the time of the call, so the feed gets the catalogue as it is after a
    // refresh and not as it was when attaching.
    sources.catalogue = [bootstrap]() -> ContinueWatchingFeed::Catalogue {
        if (!bootstrap)
            return {};
        return {bootstrap->allMovies(), bootstrap->series(), bootstrap->bestRecentSeries(), bootstrap->updatedSeries()};
    };
    if (m_stores) {
        sources.positions = m_stores->positions();
        sources.tracker = m_stores->watchTracker();
        sources.offline = m_stores->offlineWatch();
        sources.hidden = m_stores->cwHidden();
        sources.backdrops = m_stores->cwBackdrops();
    }
    // Must come after m_server has been replaced and the sources are filled, since both are handed
    // over here.
    m_feed = new ContinueWatchingFeed(m_server, std::move(sources), this);
    // The sections need only know whether the row has anything in it; the items stay in the feed's
    // own model. Going from 0 to 1 item shows the section, going back to 0 hides it.
    connect(m_feed, &ContinueWatchingFeed::itemsChanged, this,
            [this] { m_sections->setContinueWatchingShown(m_feed->rows()->rowCount() > 0); });

    // The sections are rebuilt before viewChanged is emitted, so a view that switches to "content"
    // finds them already filled.
    if (m_bootstrap)
        connect(m_bootstrap, &AppBootstrap::changed, this, [this] {
            rebuildSections();
            Q_EMIT viewChanged();
        });
    if (m_auth)
        connect(m_auth, &UserSession::changed, this, &HomePageState::userChanged);
    // The catalogue and session may have been filled before the connections above existed, and
    // those signals are not repeated, so the first update is made by hand.
    rebuildSections();
    Q_EMIT userChanged();
    Q_EMIT viewChanged();
}

// Attaches if the constructor could not, then wires the life cycle and starts the first load.
// Meant to run once per page: another run would create a second life cycle and double the
// connections.
void HomePageState::started()
{
    // The sections fill in from the event loop right after the page is complete, not while it
    // is being built: a row created during the page's own creation would find its cards'
    // components not ready.
    if (!m_feed)
        attach();
    // Still no services: the page keeps its empty models, and viewMode() stays at "loading"
    // because there is no catalogue.
    if (!m_feed)
        return;

    m_lifeCycle = new TabLifeCycle(clock(), 0, true, this);
    // The task runs on its own from here; the empty continuation only ties its completion to this
    // object, and nothing waits for the result.
    connect(m_lifeCycle, &TabLifeCycle::mergeRequested, this, [this] { QCoro::connect(m_feed->mergeOffline(), this, [] {}); });
    connect(m_lifeCycle, &TabLifeCycle::reloadRequested, this, [this] { QCoro::connect(m_feed->load(), this, [] {}); });
    // Reloading needs a user id, so nothing happens when signed out. The outcome reaches the feed
    // through the store's changed signal, connected further down.
    connect(m_lifeCycle, &TabLifeCycle::hiddenReloadRequested, this, [this] {
        if (const auto user = userId(); user && m_stores)
            m_stores->cwHidden()->reload(*user);
    });
    connect(m_lifeCycle, &TabLifeCycle::dayChanged, this, &HomePageState::rebuildSections);

    if (m_bootstrap)
        m_bootstrap->ensureSearchCatalog();

    // The life cycle is given the present tab, top route, stack depth and offline counter before
    // the change signals are connected, so it has a starting state when the first change arrives.
    // Without navigation that state is tab 0 with nothing pushed.
    const auto top = m_nav ? m_nav->pushedRoute() : std::nullopt;
    CwEvents *cwEvents = screenContext().cwEvents();
    m_lifeCycle->start(m_nav ? m_nav->currentIndex() : 0, top, m_nav ? int(m_nav->routeStack().size()) : 0,
                       cwEvents ? cwEvents->counter() : 0);
    if (m_nav)
        connect(m_nav, &NavigationProvider::changed, this, &HomePageState::onNavigationChanged);
    if (m_stores)
        connect(m_stores->cwHidden(), &CwHiddenStore::changed, m_feed, &ContinueWatchingFeed::onHiddenChanged);
    if (cwEvents)
        connect(cwEvents, &CwEvents::changed, m_lifeCycle, &TabLifeCycle::offlineCounterChanged);

    // Comes last, so that whatever the load changes finds every connection in place.
    QCoro::connect(firstLoad(), this, [] {});
}

// Fills the continue-watching row from the list that came with the home data if there is one, and
// otherwise through the feed's own load().
QCoro::Task<> HomePageState::firstLoad()
{
    QPointer<HomePageState> self(this);
    if (userId()) {
        m_feed->prepareUser();
        // Preloading is started but not awaited, so the row does not wait for the catalogue; the
        // sections follow through AppBootstrap::changed. The test for a running load avoids
        // starting a second one.
        if (m_bootstrap && !m_bootstrap->hasData() && !m_bootstrap->isLoading())
            QCoro::connect(m_bootstrap->preload(), this, [] {});
    }
    if (m_bootstrap && !m_bootstrap->continueWatching().isEmpty()) {
        m_feed->applyFromHomeData(m_bootstrap->continueWatching());
        co_return;
    }
    co_await m_feed->load();
    Q_UNUSED(self);
}

void HomePageState::onNavigationChanged()
{
    if (!m_nav || !m_lifeCycle)
        return;
    m_lifeCycle->navigationChanged(m_nav->currentIndex(), m_nav->pushedRoute(), int(m_nav->routeStack().size()));
}

void HomePageState::rebuildSections()
{
    // Without a catalogue the sections keep what they hold.
    if (!m_bootstrap)
        return;
    // The continue-watching flag comes from the same row count as in the itemsChanged handler, so
    // both paths agree on whether the section is shown.
    m_sections->update(m_bootstrap->rows(), m_stores ? m_stores->dailyPicks() : nullptr,
                       m_feed && m_feed->rows()->rowCount() > 0);
}

// ---- view ----

QString HomePageState::viewMode() const
{
    if (!m_bootstrap)
        return QStringLiteral("loading");
    // Loading hides the page only while there is nothing to show; a refresh over existing data
    // stays at "content". This test precedes the error test, so a running load wins over an error
    // still set from before.
    if (m_bootstrap->isLoading() && !m_bootstrap->hasData() && !m_bootstrap->isLoaded())
        return QStringLiteral("loading");
    // An error replaces the page only when the movie list is empty: with 200 movies present the
    // view remains "content", with none it becomes "error".
    if (!m_bootstrap->fatalError().isEmpty() && m_bootstrap->allMovies().isEmpty())
        return QStringLiteral("error");
    return QStringLiteral("content");
}

QString HomePageState::fatalError() const
{
    QString text = m_bootstrap ? m_bootstrap->fatalError() : QString();
    // The prefix is 14 characters long, counting the colon and space: "ApiException: timeout" is
    // shown as "timeout". Text without it at the start is left as it is.
    if (text.startsWith(QStringLiteral("ApiException: ")))
        text.remove(0, 14);
    return text;
}

// Builds the portrait address from the id, so actor 3 gets "/nivra/uploads/actors/3.jpg" made
// absolute by the server configuration.
QVariantList HomePageState::featuredActors() const
{
    QVariantList out;
    for (const Actor &a : kActors) {
        out.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("name"), QString::fromUtf8(a.name)},
            {QStringLiteral("nameEn"), QString::fromUtf8(a.nameEn)},
            {QStringLiteral("avatar"), m_server.absoluteMediaUrl(QStringLiteral("/nivra/uploads/actors/%1.jpg").arg(a.id))},
            {QStringLiteral("avatar_initial"), QString::fromUtf8(a.initial)},
            {QStringLiteral("worksCount"), a.works},
        });
    }
    return out;
}

bool HomePageState::isPersian(const QString &text)
{
    // One character in the range is enough, so mixed text such as "Ali علی" counts as Persian. The
    // range also covers Persian digits and the Arabic comma, not letters alone.
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    }
    return false;
}

// Takes the display name, then the username, then a fixed Persian text. Both names are trimmed
// first, so a display name of spaces falls through to the username.
QString HomePageState::userName() const
{
    if (!m_auth)
        return QStringLiteral("نیورا");
    const QString display = m_auth->displayName().value_or(QString()).trimmed();
    if (!display.isEmpty())
        return display;
    const QString username = m_auth->username().value_or(QString()).trimmed();
    return username.isEmpty() ? QStringLiteral("نیورا") : username;
}

bool HomePageState::userNameIsPersian() const
{
    return isPersian(userName());
}

QString HomePageState::avatarUrl() const
{
    return m_auth ? m_auth->avatar().value_or(QString()) : QString();
}

QString HomePageState::initial() const
{
    return m_auth ? m_auth->initial() : QString();
}

bool HomePageState::verified() const
{
    return m_auth && m_auth->isVerified();
}

int HomePageState::unreadCount() const
{
    return m_auth ? m_auth->unreadNotifications() : 0;
}

QString HomePageState::removeDialogText() const
{
    if (!m_pendingRemoval)
        return {};
    const QString title = JsonRead::text(m_pendingRemoval->value(QStringLiteral("title")));
    // Without a title the general wording is used, since the other sentence would show an empty
    // pair of quotes.
    if (title.isEmpty())
        return QStringLiteral("آیا مطمئنی این مورد از لیست ادامه تماشا حذف شود؟");
    return PersianUtils::sentence(QStringLiteral("آیا مطمئنی «%1» از لیست ادامه تماشا حذف شود؟"), {title});
}

// ---- actions ----

void HomePageState::openDetails(const Movie &movie)
{
    if (m_nav)
        m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(movie));
}

void HomePageState::openTitle(const QString &rowKey, int index)
{
    // The key and index come from QML, so an unknown row or an index beyond its present end is
    // ignored.
    HomeTitleRowModel *row = m_sections->rowModel(rowKey);
    if (!row || index < 0 || index >= row->rowCount())
        return;
    openDetails(row->rowAt(index));
}

void HomePageState::openSectionAll(const QString &key)
{
    if (m_nav)
        m_nav->push(QStringLiteral("/all-movies"), key);
}

void HomePageState::openContinueWatching(int index)
{
    if (!m_feed || index < 0 || index >= m_feed->rows()->rowCount())
        return;
    // The item itself is handed over, not its index, so later changes to the row do not affect
    // which title opens.
    QCoro::connect(openContinueWatchingItem(m_feed->rows()->itemAt(index)), this, [] {});
}

// A downloaded item plays from its file without asking the API. Any other item needs details
// first: with them it resumes in the player, or opens the details page if it is a series with no
// known episode.
QCoro::Task<> HomePageState::openContinueWatchingItem(QJsonObject item)
{
    QPointer<HomePageState> self(this);
    const bool series = cw_items::isSeries(item);
    const auto episodeId = cw_items::episodeIdOf(item);
    const QJsonValue fromDownloads = item.value(QStringLiteral("from_downloads"));
    // Only a JSON true counts; a 1 or the text "true" takes the online path.
    if (fromDownloads.isBool() && fromDownloads.toBool()) {
        if (JsonRead::text(item.value(QStringLiteral("offline_path"))).isEmpty()) {
            if (AppToast *toast = screenContext().toast)
                toast->info(QStringLiteral("فایل دانلودشده در دسترس نیست"));
            co_return;
        }
        if (m_nav)
            m_nav->push(QStringLiteral("/player"), cw_items::offlinePlayerArguments(item, episodeId));
        co_return;
    }
    const qint64 id = cw_items::integer(item, QStringLiteral("id"));
    std::optional<Movie> details;
    // A failed request is logged and leaves details empty, the same state as having no API client,
    // so both are handled by the fallback below.
    try {
        if (m_api)
            details = co_await m_api->getMovieDetails(id);
    } catch (const std::exception &e) {
        qCInfo(lcHome) << "details for continue watching failed:" << e.what();
    }
    // The page may have been destroyed during the wait. self has to be tested first, because m_nav
    // is itself a member.
    if (!self || !m_nav)
        co_return;
    // Without an answer the details page still opens, on a movie built from the row's own data.
    if (!details) {
        openDetails(cw_items::movieFromItem(item, m_server));
        co_return;
    }
    if (series && !episodeId) {
        openDetails(*details);
        co_return;
    }
    const QVariantMap args = cw_items::playerArguments(item, *details);
    qCInfo(lcHome) << "resume" << id << "episode" << args.value(QStringLiteral("episode_id")) << "at"
                   << args.value(QStringLiteral("start_position")) << "ms, quality" << args.value(QStringLiteral("quality"))
                   << "S" << args.value(QStringLiteral("season_number")) << "E" << args.value(QStringLiteral("episode_number"));
    m_nav->push(QStringLiteral("/player"), args);
}

void HomePageState::requestRemoveContinueWatching(int index)
{
    if (!userId() || !m_feed || index < 0 || index >= m_feed->rows()->rowCount())
        return;
    // Keeps a copy of the item rather than its index: if the row at 2 moves to 3 while the dialog
    // is open, the confirmed title is still the one removed. Holding a value here is also what
    // makes the dialog count as open.
    m_pendingRemoval = m_feed->rows()->itemAt(index);
    Q_EMIT removeDialogChanged();
}

void HomePageState::answerRemoveDialog(bool remove)
{
    if (!m_pendingRemoval)
        return;
    // Copied out before the reset destroys it. The dialog closes before the removal starts, so a
    // second answer finds nothing pending and does nothing.
    const QJsonObject item = *m_pendingRemoval;
    m_pendingRemoval.reset();
    Q_EMIT removeDialogChanged();
    if (!remove || !m_feed)
        return;
    m_feed->remove(item);
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("از لیست ادامه تماشا حذف شد"));
}

void HomePageState::retry()
{
    QCoro::connect(refresh(), this, [] {});
}

// Waits for the catalogue before reloading the feed, because the feed's sources read the
// catalogue's lists. The page can disappear during either wait, hence a check after each.
QCoro::Task<> HomePageState::refresh()
{
    QPointer<HomePageState> self(this);
    if (m_bootstrap)
        co_await m_bootstrap->refresh();
    if (!self)
        co_return;
    if (m_feed)
        co_await m_feed->load();
    if (!self)
        co_return;
    AppToast *toast = screenContext().toast;
    // A soft error leaves the page as it is and is reported only here, once both reloads have
    // ended.
    if (toast && m_bootstrap && !m_bootstrap->softError().isEmpty())
        toast->error(m_bootstrap->softError());
}

void HomePageState::openProfile()
{
    if (m_nav)
        m_nav->jumpToTab(3);
}

void HomePageState::openNotifications()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/notifications"));
}

void HomePageState::openActor(const QVariant &id)
{
    bool ok = false;
    // QML may pass a number or text. " 7 " gives 7, while "abc" fails to parse and 0 or -3 is
    // stopped by the lower bound.
    const qint64 n = id.toString().trimmed().toLongLong(&ok);
    if (ok && n >= 1 && m_nav)
        m_nav->push(QStringLiteral("/actor"), n);
}

void HomePageState::openAllActors()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/all-actors"));
}

void HomePageState::openSocial(const QString &which)
{
    // Any value other than "instagram" opens the Telegram page. A launch that fails is only
    // logged.
    const QString url = which == QLatin1String("instagram") ? kInstagramUrl : kTelegramUrl;
    if (!QDesktopServices::openUrl(QUrl(url)))
        qCInfo(lcHome).noquote() << (which == QLatin1String("instagram") ? "Instagram page launch failed: " : "Telegram channel launch failed: ")
                                 << url;
}

void HomePageState::openSliderEntry(const QVariantMap &entry)
{
    QCoro::connect(openSliderAsync(QJsonObject::fromVariantMap(entry)), this, [] {});
}

QCoro::Task<> HomePageState::openSliderAsync(QJsonObject entry)
{
    // An entry that names no movie is not an error: the tap does nothing.
    if (!entry.contains(QStringLiteral("movie_id")) || entry.value(QStringLiteral("movie_id")).isNull())
        co_return;
    // The loaded catalogue is tried first, which opens the title without a request. An id of 0
    // means no match there.
    const Movie title = home_sections::resolveSliderMovie(entry, m_bootstrap ? m_bootstrap->allMovies() : QList<Movie>{});
    if (title.id != 0) {
        openDetails(title);
        co_return;
    }
    QPointer<HomePageState> self(this);
    std::optional<Movie> details;
    // A failed request, like a missing API client, leaves details empty and ends in the "not
    // found" toast below.
    try {
        if (m_api)
            details = co_await m_api->getMovieDetails(cw_items::integer(entry, QStringLiteral("movie_id")));
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (details)
        openDetails(*details);
    else if (AppToast *toast = screenContext().toast)
        toast->error(QStringLiteral("فیلم یافت نشد"));
}
