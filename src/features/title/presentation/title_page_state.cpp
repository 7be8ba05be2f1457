/*
 * Runs the title page: the route values fill the record, then started() takes the services and
 * launches the detail, saved-flag, cast and comment loads as detached coroutines. A new record
 * goes through setMovie(), which rebuilds the information rows, the countdown and, once started,
 * the related titles. The coroutines hold a QPointer to the page and test it after a co_await
 * before touching members, because the page can be destroyed while a request is out. Saving flips
 * the flag at the tap and leaves the requests to a queue sent one by one.
 */
#include "title_page_state.h"

#include "foundation/detached.h"
#include "title_failure.h"

#include "data/api/api_service.h"
#include "data/models/genre_country_translations.h"
#include "data/catalogue/app_bootstrap.h"
#include "features/title/domain/airing_countdown.h"
#include "features/title/domain/links_cache.h"
#include "features/title/domain/related_titles.h"
#include "foundation/clock.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTitlePage, "nivra.title")

namespace {

// Reads an id from a loosely typed route value: "12" gives 12, while "abc", null or an unset value
// gives none. The sign is not checked here; usable() is what asks for an id above 0.
std::optional<qint64> idOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

QVariantMap movieMap(const Movie &m)
{
    return m.toJson().toVariantMap();
}

} // namespace

// The names listed here are the keys the row maps below are built with, so the two are to be
// changed together.
TitlePageState::TitlePageState(QObject *parent)
    : ScreenState(parent)
    , m_information({"label", "value", "glyph", "last"})
    , m_cast({"name", "role", "initial", "actorId"})
    , m_related({"movie", "titleId", "title"})
{
}

TitlePageState::~TitlePageState() = default;

QVariant TitlePageState::routeMovie() const
{
    // Once the details have arrived this is the full record, no longer the one the route set.
    return m_hasRecord ? QVariant::fromValue(m_movie) : QVariant();
}

void TitlePageState::setRouteMovie(const QVariant &value)
{
    // A value of another type, a plain map included, is ignored without a signal and the current
    // record stays.
    if (value.metaType() != QMetaType::fromType<Movie>())
        return;
    // Set before setMovie(), whose changed() makes listeners read hasRecord and usable.
    m_hasRecord = true;
    setMovie(value.value<Movie>());
    Q_EMIT routeChanged();
}

void TitlePageState::setRouteMovieId(const QVariant &value)
{
    m_routeId = idOf(value);
    // A record's own id wins whichever property is set first: route id 7 followed by a record with
    // id 9 leaves 9, and so does the reverse order.
    if (!m_hasRecord && m_routeId)
        m_movie.id = *m_routeId;
    Q_EMIT routeChanged();
    Q_EMIT changed();
}

void TitlePageState::setScrollToCommentId(const QVariant &value)
{
    m_scrollCommentId = idOf(value);
    Q_EMIT routeChanged();
}

void TitlePageState::setHighlightReplyId(const QVariant &value)
{
    m_highlightReplyId = idOf(value);
    Q_EMIT routeChanged();
}

void TitlePageState::componentComplete()
{
    start();
}

void TitlePageState::started()
{
    m_env = TitleEnvironment::from(screenContext());
    // createTimer() below needs a clock even when the context brings none.
    if (!m_env.clock)
        m_env.clock = Clock::system();

    if (!usable()) {
        // Nothing to show: the error state, and no request at all.
        m_loadingDetails = false;
        m_awaitingInitialContent = false;
        m_castLoading = false;
        m_commentsLoading = false;
        Q_EMIT changed();
        return;
    }
    // A record from a row is drawn at once; its sections show their own loading.
    if (m_hasRecord)
        m_awaitingInitialContent = false;

    // The timer has to exist before updateCountdown(), which is what starts it. Records set
    // earlier pass through the same method with a null timer and only compute the target.
    m_ticker = m_env.clock->createTimer(this);
    connect(m_ticker, &ClockTimer::timeout, this, &TitlePageState::tick);
    updateCountdown(true);

    if (m_env.bootstrap)
        connect(m_env.bootstrap, &AppBootstrap::changed, this, &TitlePageState::refreshRelated);
    refreshRelated();

    runDetached(loadFullDetails());
    runDetached(loadSavedState());
    if (m_movie.id > 0 && m_env.links && m_env.api) {
        // The fetch function captures the id and a guarded service pointer, not the page, so it
        // does not touch this object. The pointer is tested when the function runs, since the
        // service may be gone by then.
        QPointer<ApiService> api = m_env.api;
        const qint64 id = m_movie.id;
        runDetached(m_env.links->prefetch(LinksCache::movieKey(id), [api, id]() -> QCoro::Task<QJsonObject> {
            if (!api)
                throw std::runtime_error("no api");
            co_return co_await api->getMovieLinks(id);
        }));
    }
    runDetached(loadCast());
    runDetached(loadComments());
}

void TitlePageState::setMovie(const Movie &movie)
{
    m_movie = movie;
    rebuildDerived();
    Q_EMIT changed();
}

void TitlePageState::rebuildDerived()
{
    const QList<TitleInfo::InfoEntry> entries = TitleInfo::informationOf(m_movie);
    QList<QVariantMap> rows;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Only the final entry carries "last": with three entries that is the row at i = 2.
        rows.append({{QStringLiteral("label"), entries.at(i).label},
                     {QStringLiteral("value"), entries.at(i).value},
                     {QStringLiteral("glyph"), entries.at(i).glyph},
                     {QStringLiteral("last"), i == entries.size() - 1}});
    }
    m_information.setRows(rows);
    const QString key = AiringCountdown::scheduleKey(m_movie.airingDays, m_movie.airingTime);
    // The next airing is worked out again only if the days or time differ from the stored key, so
    // the comparison must come before the key is overwritten. Details that repeat the schedule
    // keep the current target.
    updateCountdown(key != m_scheduleKey);
    m_scheduleKey = key;
    // Before the start there is no environment to pick from, and started() makes the first pick
    // itself.
    if (isStarted())
        refreshRelated();
}

QString TitlePageState::yearText() const
{
    return PersianUtils::toFaDigits(m_movie.displayYear());
}

double TitlePageState::scrollProgress() const
{
    // Runs from 0 to 1 over the first 280 pixels: 140 gives 0.5, a negative overscroll gives 0 and
    // 400 gives 1.
    return std::clamp(m_scrollOffset / kScrollFull, 0.0, 1.0);
}

void TitlePageState::setScrollOffset(double pixels)
{
    // Small movements do not redraw the page.
    if (std::abs(pixels - m_scrollOffset) <= 0.5)
        return;
    // Stored only when a move is accepted, so slow scrolling adds up: from 10.0, a move to 10.3 is
    // skipped but 10.6 passes.
    m_scrollOffset = pixels;
    Q_EMIT scrollChanged();
}

// ---------------------------------------------------------------------------------------------
// Loads

QCoro::Task<> TitlePageState::loadFullDetails()
{
    QPointer<TitlePageState> self(this);
    QPointer<ApiService> api = m_env.api;
    const qint64 id = m_movie.id;
    // Without an id or a service the load ends as a failure, so whoever waits for
    // detailsFinished() still gets an answer.
    if (id <= 0 || !api) {
        m_loadingDetails = false;
        Q_EMIT changed();
        Q_EMIT detailsFinished(false);
        co_return;
    }
    try {
        const Movie full = co_await api->getMovieDetails(id);
        if (!self)
            co_return;
        // Both flags change before setMovie(), so its single changed() announces them together
        // with the new record.
        m_loadingDetails = false;
        m_hasRecord = true;
        setMovie(full);
        Q_EMIT detailsFinished(true);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Silent: the page keeps the record it was given.
        qCDebug(lcTitlePage).noquote() << "❌ details of" << id << "failed:" << titleFailureText(e);
        m_loadingDetails = false;
        Q_EMIT changed();
        Q_EMIT detailsFinished(false);
    }
}

QCoro::Task<> TitlePageState::loadSavedState()
{
    QPointer<TitlePageState> self(this);
    QPointer<ApiService> api = m_env.api;
    // Calling an empty std::function throws, so a missing callback counts as nobody signed in.
    const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
    if (m_movie.id <= 0 || !user || !api)
        co_return;
    try {
        const QList<qint64> ids = co_await api->getFavorites(*user);
        if (!self)
            co_return;
        // A tap made meanwhile is the newer truth.
        if (m_saveRunning || !m_saveQueue.isEmpty())
            co_return;
        const bool saved = ids.contains(m_movie.id);
        if (saved != m_isSaved) {
            m_isSaved = saved;
            Q_EMIT savedChanged();
        }
    } catch (const std::exception &) {
        // The flag stays as it is.
    }
}

QCoro::Task<> TitlePageState::loadCast()
{
    QPointer<TitlePageState> self(this);
    QPointer<ApiService> api = m_env.api;
    // A reload shows as loading and drops the old error at once, while the earlier rows stay until
    // a new answer replaces them.
    m_castLoading = true;
    m_castError.clear();
    Q_EMIT castChanged();
    try {
        // Thrown inside the try so that a missing service ends in castError by the same path as a
        // refused request.
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        const ApiService::MapList maps = co_await api->getMovieCast(m_movie.id);
        if (!self)
            co_return;
        m_castMembers = TitleInfo::castFromAnswer(maps);
        m_castIds = TitleInfo::castIdsFromAnswer(maps);
        QList<QVariantMap> rows;
        for (qsizetype i = 0; i < m_castMembers.size(); ++i) {
            const auto &c = m_castMembers.at(i);
            // value(i) gives 0 where the id list is shorter than the member list, and openActor()
            // turns down such an id.
            rows.append({{QStringLiteral("name"), c.name},
                         {QStringLiteral("role"), c.role},
                         {QStringLiteral("initial"), c.initial},
                         {QStringLiteral("actorId"), m_castIds.value(i)}});
        }
        m_cast.setRows(rows);
        m_castLoading = false;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_castError = titleFailureText(e);
        m_castLoading = false;
    }
    Q_EMIT castChanged();
    maybeFireInitialLoadComplete();
}

QCoro::Task<> TitlePageState::loadComments()
{
    QPointer<TitlePageState> self(this);
    QPointer<ApiService> api = m_env.api;
    m_commentsLoading = true;
    m_commentsError.clear();
    Q_EMIT commentsChanged();
    try {
        if (!api)
            throw ApiException(QStringLiteral("سرویس در دسترس نیست"));
        const ApiService::MapList maps = co_await api->getComments(m_movie.id);
        if (!self)
            co_return;
        // Replaced only on success, so a failed reload keeps the earlier comments and their count
        // beside the error.
        m_comments = maps;
        m_commentsLoading = false;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_commentsError = titleFailureText(e);
        m_commentsLoading = false;
    }
    Q_EMIT commentsChanged();
    maybeFireInitialLoadComplete();
}

void TitlePageState::reloadCast()
{
    runDetached(loadCast());
}

void TitlePageState::reloadComments()
{
    runDetached(loadComments());
}

// Called at the end of both the cast and the comment load, whether they succeed or fail. Both
// loading flags start true, so the first load to end returns here and the second goes on, even if
// the cast load ends before the comment load begins. The fired flag keeps later reloads from
// announcing the content again.
void TitlePageState::maybeFireInitialLoadComplete()
{
    if (m_initialLoadFired || m_castLoading || m_commentsLoading)
        return;
    m_initialLoadFired = true;
    // After the frame in which the second load ended.
    QTimer::singleShot(0, this, [this] {
        // Still true only for a page opened by id alone; a route record cleared it in started().
        if (m_awaitingInitialContent) {
            m_awaitingInitialContent = false;
            Q_EMIT changed();
        }
        Q_EMIT initialContentReady();
    });
}

// ---------------------------------------------------------------------------------------------
// Saving

void TitlePageState::showInfo(const QString &text)
{
    if (m_env.toast)
        m_env.toast->info(text);
}

// Shows the new state at once and queues the wanted state, not a "toggle". Two quick taps on an
// unsaved title queue true and then false; both are sent and the button ends unsaved.
void TitlePageState::toggleSave()
{
    const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
    if (!user) {
        showInfo(kSignInText);
        return;
    }
    const bool was = m_isSaved;
    m_isSaved = !was;
    Q_EMIT savedChanged();
    m_saveQueue.append(!was);
    // A running queue picks up the new entry in its own loop; a second run beside it would break
    // the tap order.
    if (!m_saveRunning)
        runDetached(runSaveQueue());
}

QCoro::Task<> TitlePageState::runSaveQueue()
{
    // Requests leave strictly in tap order, one after the other, so the server ends where the
    // last tap left the button.
    QPointer<TitlePageState> self(this);
    // Set before the first co_await, so a tap made while a request is out only appends to the
    // queue.
    m_saveRunning = true;
    bool failed = false;
    bool lastWasBefore = false;
    while (self && !m_saveQueue.isEmpty()) {
        const bool add = m_saveQueue.takeFirst();
        QPointer<ApiService> api = m_env.api;
        // Read again for each request, because the user may sign out while earlier ones are under
        // way.
        const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
        const qint64 id = m_movie.id;
        try {
            if (!api || !user)
                throw ApiException(kSaveFailedText);
            if (add)
                co_await api->addFavorite(*user, id);
            else
                co_await api->removeFavorite(*user, id);
            if (!self)
                co_return;
            showInfo(add ? kSavedText : kRemovedText);
        } catch (const std::exception &) {
            if (!self)
                co_return;
            failed = true;
            // The state before the refused request: a refused add leaves false here, a refused
            // removal true.
            lastWasBefore = !add;
            showInfo(kSaveFailedText);
        }
    }
    if (!self)
        co_return;
    if (failed && m_saveQueue.isEmpty()) {
        // A refused request leaves the server's state unknown here: read it back rather than
        // trust the local flag.
        QPointer<ApiService> api = m_env.api;
        const std::optional<qint64> user = m_env.currentUserId ? m_env.currentUserId() : std::nullopt;
        // Stands in when the list cannot be read back. After a refused add the flag then returns
        // from true to false.
        bool truth = lastWasBefore;
        try {
            if (api && user) {
                const QList<qint64> ids = co_await api->getFavorites(*user);
                if (!self)
                    co_return;
                truth = ids.contains(m_movie.id);
            }
        } catch (const std::exception &) {
            if (!self)
                co_return;
        }
        // A tap made during the read-back wins; its own request is on its way.
        if (m_saveQueue.isEmpty() && truth != m_isSaved) {
            m_isSaved = truth;
            Q_EMIT savedChanged();
        }
    }
    // Kept true through the read-back, so a tap made then was only queued. It is cleared before
    // the check below, which starts a new run for such taps; savesSettled() comes only from a run
    // that finds the queue empty.
    m_saveRunning = false;
    if (!m_saveQueue.isEmpty()) {
        runDetached(runSaveQueue());
        co_return;
    }
    Q_EMIT savesSettled();
}

// ---------------------------------------------------------------------------------------------
// Countdown

void TitlePageState::updateCountdown(bool scheduleChanged)
{
    if (scheduleChanged) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch((m_env.clock ? m_env.clock : Clock::system())->nowMs());
        m_airingTarget = AiringCountdown::nextAiring(m_movie.airingDays, m_movie.airingTime, now);
    }
    // Brings the shown units up to date first, so they are right even when the timer is not
    // needed.
    tick();
    // One tick a second, and only while a card counts down.
    if (m_ticker) {
        // A film, a series that is not airing or a target already reached needs no timer.
        const bool counting = countdownVisible() && countdownRemainingMs().value_or(0) > 0;
        if (counting && !m_ticker->isActive())
            m_ticker->start(kTickMs);
        else if (!counting && m_ticker->isActive())
            m_ticker->stop();
    }
}

std::optional<qint64> TitlePageState::countdownRemainingMs() const
{
    if (!m_airingTarget)
        return std::nullopt;
    const qint64 now = (m_env.clock ? m_env.clock : Clock::system())->nowMs();
    // A target in the past counts as 0, not as a negative time: target 5000 with the clock at 6500
    // gives 0.
    return std::max<qint64>(0, m_airingTarget->toMSecsSinceEpoch() - now);
}

void TitlePageState::tick()
{
    const std::optional<qint64> remaining = countdownRemainingMs();
    // No airing is shown like a reached one, as zero units; countdownVisible() tells the two
    // apart.
    const AiringCountdown::Units u = AiringCountdown::unitsOf(remaining.value_or(0));
    const Units next{u.days, u.hours, u.minutes, u.seconds};
    // An unchanged count (at zero, or no airing) redraws nothing.
    if (next.days == m_units.days && next.hours == m_units.hours && next.minutes == m_units.minutes
        && next.seconds == m_units.seconds)
        return;
    m_units = next;
    Q_EMIT countdownChanged();
    if (m_ticker && m_ticker->isActive() && countdownRemainingMs().value_or(0) == 0)
        m_ticker->stop();
}

// ---------------------------------------------------------------------------------------------
// Related titles

void TitlePageState::refreshRelated()
{
    // Stays empty without a bootstrap, which also clears titles picked earlier.
    QList<Movie> picked;
    if (m_env.bootstrap) {
        const AppBootstrap *b = m_env.bootstrap;
        const QList<Movie> pool = RelatedTitles::poolOf({b->allMovies(), b->series(), b->bestRecentSeries(), b->updatedSeries(),
                                                         b->recentlyUpdated(), b->newReleases(), b->trending()});
        picked = RelatedTitles::computeRelated(m_movie, pool);
    }
    // The bootstrap can signal changes that do not affect this pick, so the rows are reset only
    // when a title, its data or the order differs.
    const bool same = [&] {
        if (picked.size() != m_relatedTitles.size())
            return false;
        for (qsizetype i = 0; i < picked.size(); ++i) {
            if (!(picked.at(i) == m_relatedTitles.at(i)))
                return false;
        }
        return true;
    }();
    if (same)
        return;
    m_relatedTitles = picked;
    QList<QVariantMap> rows;
    // The list now shares its data with m_relatedTitles; iterating it as const avoids a needless
    // deep copy.
    for (const Movie &m : std::as_const(picked))
        rows.append({{QStringLiteral("movie"), movieMap(m)}, {QStringLiteral("titleId"), m.id}, {QStringLiteral("title"), m.title}});
    m_related.setRows(rows);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TitlePageState::back()
{
    if (m_env.navigation)
        m_env.navigation->pop();
}

void TitlePageState::openWatch()
{
    // The flag tells the picker its purpose: false to watch, true to download.
    Q_EMIT linkPickerRequested(false);
}

void TitlePageState::openDownload()
{
    Q_EMIT linkPickerRequested(true);
}

void TitlePageState::openEpisodes()
{
    if (m_env.navigation)
        m_env.navigation->push(QStringLiteral("/watch"), QVariant::fromValue(m_movie));
}

void TitlePageState::openActor(int index)
{
    // The index is a row of the cast model, whose order m_castIds follows. With three ids, 0 to 2
    // pass and 3 is ignored.
    if (index < 0 || index >= m_castIds.size())
        return;
    const qint64 id = m_castIds.at(index);
    if (id <= 0 || !m_env.navigation)
        return;
    m_env.navigation->push(QStringLiteral("/actor"), id);
}

void TitlePageState::openGenre(const QString &genre)
{
    if (!m_env.navigation)
        return;
    // The translated name serves as both the filter value and the label on the target screen.
    const QString persian = GenreCountryTranslations::genreToPersian(genre);
    m_env.navigation->push(QStringLiteral("/filtered-movies"),
                           QVariantMap{{QStringLiteral("filterType"), QStringLiteral("genre")},
                                       {QStringLiteral("filterValue"), persian},
                                       {QStringLiteral("persianLabel"), persian}});
}

void TitlePageState::openRelated(int index)
{
    // Rows and m_relatedTitles are filled from the same list in refreshRelated(), so a row index
    // fits both.
    if (index < 0 || index >= m_relatedTitles.size() || !m_env.navigation)
        return;
    m_env.navigation->push(QStringLiteral("/movie"), QVariant::fromValue(m_relatedTitles.at(index)));
}
