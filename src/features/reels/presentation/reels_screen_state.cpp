/*
 * Drives the reels feed. A start shows the remembered list when there is one, and otherwise loads;
 * refreshes, tab switches and reel change events also go through loadReels(), which fetches,
 * reorders and picks the page before showing anything. A generation ticket keeps an overtaken load
 * from touching the screen, and a guarded self pointer is checked after the fetch because the
 * screen may be gone by then. The destructor stores the list, page, tab and reel change counter,
 * and the next start compares that counter with the current one to decide whether to reload.
 */
#include "reels_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/models/movie.h"
#include "data/stores/screen_cache.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/key_scope.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QKeyEvent>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

const char *const kListKey = "list";
const char *const kPageKey = "page";
const char *const kTabKey = "tab";
const char *const kCounterKey = "counter";

int reelsCounter(const ScreenContext &context)
{
    // Without an event channel the counter is 0 on both sides of the comparison, so the remembered
    // list counts as current.
    const ReelsEvents *events = context.reelsEvents();
    return events ? events->counter() : 0;
}

} // namespace

// ---- ReelsScreenState ----

ReelsScreenState::ReelsScreenState(QObject *parent)
    : ReelsScreenState(ScreenContext::current(), parent)
{
}

ReelsScreenState::ReelsScreenState(ScreenContext context, QObject *parent)
    : ReelPagerState(std::move(context), parent)
{
}

ReelsScreenState::~ReelsScreenState()
{
    m_closed = true;
    HardwareKeyboard::instance()->removeHandler(this);
    if (isStarted()) {
        // Skipped for a screen that never started, since its empty list would overwrite the one
        // remembered earlier.
        remember();
        // Records how far the change counter had come when this screen went; any later change
        // makes the next start reload.
        if (ScreenCache *c = cache())
            c->set(cacheKey(kCounterKey), reelsCounter(screenContext()));
        commitWatchTime(m_currentPage);
    }
    // Cut before the pool closes, so no navigation or reel event calls into this object during the
    // rest of the teardown.
    if (m_nav)
        disconnect(m_nav, nullptr, this, nullptr);
    if (ReelsEvents *events = screenContext().reelsEvents())
        disconnect(events, nullptr, this, nullptr);
    m_pool->close();
}

void ReelsScreenState::setReelIdValue(double id)
{
    // Zero and negative ids mean no reel, which is also what reelIdValue() returns for an unset
    // id. A fraction is dropped by the cast.
    const std::optional<qint64> value = id > 0 ? std::optional<qint64>(qint64(id)) : std::nullopt;
    if (value == m_initialReelId)
        return;
    m_initialReelId = value;
    Q_EMIT argumentsChanged();
}

QVariant ReelsScreenState::openTargetValue() const
{
    return m_openTarget ? QVariant::fromValue(*m_openTarget) : QVariant();
}

void ReelsScreenState::setOpenTargetValue(const QVariant &target)
{
    // A value of any other type, an invalid QVariant included, clears the target.
    if (target.typeId() == qMetaTypeId<ReelsOpenTarget>())
        m_openTarget = target.value<ReelsOpenTarget>();
    else
        m_openTarget.reset();
    Q_EMIT argumentsChanged();
}

void ReelsScreenState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

QString ReelsScreenState::emptyText() const
{
    return m_tab == 1 ? QStringLiteral("هنوز کسی رو دنبال نمیکنی") : QStringLiteral("هنوز ریلی وجود ندارد");
}

ScreenCache *ReelsScreenState::cache() const
{
    return screenContext().cache();
}

QString ReelsScreenState::cacheKey(const char *name) const
{
    // The cache is emptied at sign-out; the user's id in the key also keeps apart what a screen
    // still open at the sign-out writes as it goes.
    const std::optional<qint64> user = screenContext().userId();
    // For user 7 the page is kept under "reels_feed/7/page"; without a user the id part is 0.
    return QStringLiteral("reels_feed/%1/%2").arg(user.value_or(0)).arg(QLatin1String(name));
}

std::optional<qint64> ReelsScreenState::wantedId() const
{
    // The open target wins over the plain reel id; a target without a positive id falls back to
    // it.
    if (m_openTarget && m_openTarget->reelId > 0)
        return m_openTarget->reelId;
    return m_initialReelId;
}

bool ReelsScreenState::covered() const
{
    // Compares with the depth at the start, not with 0, because a pushed "/reels" route has itself
    // in the count. Started at depth 1, it is covered from depth 2 on; without a navigator it is
    // never covered.
    return m_nav && m_nav->depth() > m_ownDepth;
}

bool ReelsScreenState::keysActive() const
{
    // The shell disposes the tab's page on a tab switch, so a living page that is shown and not
    // covered is the top screen.
    return KeyScope::keysActive([this] { return !m_closed && m_shown && !covered(); });
}

void ReelsScreenState::started()
{
    const ScreenContext &ctx = screenContext();
    m_nav = ctx.navigation();
    if (ReelsEvents *events = ctx.reelsEvents())
        connect(events, &ReelsEvents::changed, this, [this] { onReelsChanged(); });
    if (m_nav) {
        // Must be set before covered() is called, which reads it.
        m_ownDepth = m_nav->depth();
        m_wasCovered = covered();
        connect(m_nav, &NavigationProvider::changed, this, [this] { onNavigationChanged(); });
    }
    HardwareKeyboard::instance()->addHandler(this, [this](const QKeyEvent &event) {
        return handleKey(event.key(), event.type() == QEvent::KeyPress, event.isAutoRepeat());
    });

    ScreenCache *c = cache();
    const int rememberedPage = c ? c->get<int>(cacheKey(kPageKey)).value_or(0) : 0;
    m_tab = c ? c->get<int>(cacheKey(kTabKey)).value_or(0) : 0;
    // Sent even when the tab is still 0: routeInstance uses the same signal and depends on the
    // depth taken above.
    Q_EMIT tabChanged();
    const QList<QJsonObject> remembered = c ? c->get<QList<QJsonObject>>(cacheKey(kListKey)).value_or(QList<QJsonObject>()) : QList<QJsonObject>();
    if (remembered.isEmpty()) {
        // The lambda captures nothing and gets the pointer as a parameter. Parameters live in the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        runDetached([](QPointer<ReelsScreenState> self) -> QCoro::Task<> {
            if (self)
                co_await self->loadReels(false);
        }(this));
        return;
    }

    // A remembered page past the end lands on the last reel: page 9 of 4 reels becomes 3. The list
    // is known to be non-empty here, which the clamp needs.
    int page = std::clamp(rememberedPage, 0, int(remembered.size()) - 1);
    m_list->setReels(remembered);
    if (const auto id = wantedId()) {
        // When the wanted reel is not in the remembered list, m_targetHandled stays false and the
        // next load looks for it again.
        const qsizetype at = m_list->indexOfId(*id);
        if (at >= 0) {
            page = int(at);
            m_targetHandled = true;
        }
    }
    setLoading(false);
    setCurrentPage(page);
    Q_EMIT listChanged();
    Q_EMIT pageRequested(page, false);

    const int counter = reelsCounter(screenContext());
    // A missing counter takes the current value, so it does not cause a reload by itself.
    const int rememberedCounter = c ? c->get<int>(cacheKey(kCounterKey)).value_or(counter) : counter;
    if (rememberedCounter != counter) {
        // Reels were posted, edited or deleted while the feed was away: the old list shows
        // until the new one replaces it.
        runDetached([](QPointer<ReelsScreenState> self) -> QCoro::Task<> {
            if (self)
                co_await self->loadReels(true);
        }(this));
        // The page is not started here, because the load starts a page of its own once the new
        // list is in.
        return;
    }
    showPage(page);
}

void ReelsScreenState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ReelsScreenState::remember()
{
    ScreenCache *c = cache();
    if (!c)
        return;
    c->set(cacheKey(kListKey), QVariant::fromValue(m_list->reels()));
    c->set(cacheKey(kPageKey), m_currentPage);
    c->set(cacheKey(kTabKey), m_tab);
}

void ReelsScreenState::showList(QList<QJsonObject> list, int page)
{
    m_list->setReels(std::move(list));
    setLoading(false);
    setCurrentPage(page);
    // Runs after both the list and the page are set, so the cache holds a pair that belongs
    // together.
    remember();
    Q_EMIT listChanged();
    Q_EMIT pageRequested(page, false);
}

void ReelsScreenState::showPage(int page)
{
    startPage(page);
    maybeOpenCommentsForTarget(page);
}

QCoro::Task<bool> ReelsScreenState::loadReels(bool silent)
{
    const QPointer<ReelsScreenState> self(this);
    // A later begin(), or the invalidate() in switchTab(), makes this ticket stale.
    const LoadGeneration::Ticket ticket = m_generation.begin();
    // A silent load leaves the old list on screen without the loading state, but with no reels to
    // show it loads visibly all the same.
    if (!silent || m_list->size() == 0)
        setLoading(true);
    m_pool->disposeAll();
    m_pool->bumpGeneration();
    // Copied before the first await, so the choice of feed and the shuffle below follow the same
    // tab even if m_tab changes meanwhile.
    const int tab = m_tab;
    QList<QJsonObject> list;
    try {
        // Thrown inside the try, so a missing client ends like a failed request.
        if (!m_api)
            throw std::runtime_error("no API client");
        if (tab == 1)
            list = co_await fetchFollowingOnly();
        else
            list = co_await m_api->getReels();
    } catch (...) {
        // self is tested first because m_generation belongs to this object. An overtaken load
        // reports nothing; a current one that fails leaves the list as it was.
        if (self && m_generation.isCurrent(ticket)) {
            m_lastLoadError = std::current_exception();
            setLoading(false);
            Q_EMIT loadFinished(false);
        }
        co_return false;
    }
    // Nothing of this object may be read after the await until self has been checked.
    if (!self || m_closed || !m_generation.isCurrent(ticket))
        co_return false;
    AppStores *stores = screenContext().services ? screenContext().services->stores() : nullptr;
    // Applied before the shuffle and the search, so both work on the rows that will be shown.
    if (stores && stores->reelEdits())
        list = stores->reelEdits()->overlayList(list);
    if (stores && stores->reelWatchTime())
        stores->reelWatchTime()->init();
    if (tab == 0) {
        // A fresh order at every load of the for-you feed.
        std::random_device seed;
        std::mt19937 random(seed());
        std::shuffle(list.begin(), list.end(), random);
    }
    int page = 0;
    // Searched after the shuffle, since the page is an index into the final order: a wanted reel
    // that ends up in row 3 opens page 3. The target counts as handled even when it is not found,
    // so the feed then opens at page 0 and later loads do not look again.
    if (!m_targetHandled) {
        if (const auto id = wantedId()) {
            m_targetHandled = true;
            for (int i = 0; i < list.size(); ++i) {
                if (ReelRecord::idOf(list.at(i)) == *id) {
                    page = i;
                    break;
                }
            }
        }
    }
    m_lastLoadError = nullptr;
    // The list must be in place before showPage(), which reads the reel at that page to match the
    // comments target.
    showList(std::move(list), page);
    showPage(page);
    Q_EMIT loadFinished(true);
    co_return true;
}

QCoro::Task<QList<QJsonObject>> ReelsScreenState::fetchFollowingOnly()
{
    // Held in a local because the screen can be destroyed during the awaits below; after the first
    // one only locals are used.
    const QPointer<ApiService> api = m_api;
    const std::optional<qint64> user = screenContext().userId();
    QList<QJsonObject> reels = co_await api->getFollowingReels();
    // Without a user id the followed accounts cannot be asked for, so the server's list is
    // returned unfiltered.
    if (!user || !api)
        co_return reels;
    try {
        const QList<QJsonObject> followed = co_await api->getFollowing(*user);
        QSet<qint64> ids;
        for (const QJsonObject &u : followed) {
            bool ok = false;
            // Going through text accepts an id sent as a number or as a string: 42 and "42" both
            // give 42. Missing, non-numeric and non-positive ids are skipped.
            const qint64 id = u.value(QStringLiteral("id")).toVariant().toString().toLongLong(&ok);
            if (ok && id > 0)
                ids.insert(id);
        }
        // A user who follows nobody gets an empty feed, whatever the server returned.
        if (ids.isEmpty())
            co_return QList<QJsonObject>();
        co_return ReelRecord::byFollowed(reels, ids);
    } catch (...) {
        // Without the followed users the server's own list stands.
        co_return reels;
    }
}

void ReelsScreenState::refresh()
{
    runDetached(runRefresh());
}

QCoro::Task<> ReelsScreenState::runRefresh()
{
    const QPointer<ReelsScreenState> self(this);
    // Done first, while the page number still refers to the reel that was watched; the load
    // replaces the list.
    commitWatchTime(m_currentPage);
    m_pool->disposeAll();
    m_viewedIds.clear();
    Q_EMIT pageRequested(0, false);
    const bool ok = co_await loadReels(false);
    if (!self || m_closed)
        co_return;
    AppToast *toast = screenContext().toast;
    if (!toast)
        co_return;
    // An overtaken load also answers false, but without storing an error of its own.
    if (ok)
        toast->success(QStringLiteral("ریلزهای جدید در خدمت شما"));
    else if (m_lastLoadError)
        toast->error(friendlyError(m_lastLoadError, QStringLiteral("بارگذاری ریلزها")));
}

void ReelsScreenState::switchTab(int tab)
{
    // Tapping the current tab does not reload it, and only the two feeds 0 and 1 exist.
    if (tab == m_tab || tab < 0 || tab > 1)
        return;
    // Voids a running load before the tab changes, so the old feed's reels cannot land under the
    // new tab.
    m_generation.invalidate();
    // Must come before the list is emptied and the page reset to 0, after which m_currentPage no
    // longer points at the watched reel.
    commitWatchTime(m_currentPage);
    m_pool->pauseAll();
    m_tab = tab;
    m_list->setReels({});
    setCurrentPage(0);
    m_viewedIds.clear();
    Q_EMIT tabChanged();
    Q_EMIT listChanged();
    runDetached([](QPointer<ReelsScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->loadReels(false);
    }(this));
}

void ReelsScreenState::onReelsChanged()
{
    // The following feed keeps its list: a change elsewhere does not reorder it under the user.
    if (m_closed || !m_shown || m_tab != 0)
        return;
    // With reels on screen the reload is silent and the old list stays until the new one arrives;
    // with none it shows the loading state.
    runDetached([](QPointer<ReelsScreenState> self, bool silent) -> QCoro::Task<> {
        if (self)
            co_await self->loadReels(silent);
    }(this, m_list->size() > 0));
}

void ReelsScreenState::onNavigationChanged()
{
    const bool now = covered();
    // The navigator also reports changes that leave the cover state as it was. For a feed started
    // at depth 0, going 0, 1, 2, 1, 0 pauses once at the first push and resumes once at the last
    // pop.
    if (now == m_wasCovered)
        return;
    m_wasCovered = now;
    if (now)
        m_pool->pauseAll();
    else
        runDetached(resumeCurrent());
}

QCoro::Task<> ReelsScreenState::resumeCurrent()
{
    // A player that is still usable resumes in place; when there is none, or it cannot be used,
    // the page's video is loaded again.
    ReelController *entry = m_pool->controllerForPage(m_currentPage);
    if (entry && entry->isUsable())
        co_await entry->play(processMuted());
    else
        co_await m_pool->loadVideoForPage(m_currentPage);
}

void ReelsScreenState::maybeOpenCommentsForTarget(int page)
{
    if (!m_openTarget || !m_openTarget->commentId || !m_list->contains(page) || !m_clock)
        return;
    // The page may hold another reel, for example page 0 when the target was not in the list; the
    // comments then stay closed.
    if (ReelRecord::idOf(m_list->at(page)) != m_openTarget->reelId)
        return;
    ClockTimer *timer = m_clock->createTimer(this);
    timer->setSingleShot(true);
    // Copied, so a new openTarget set during the delay does not change which comments open.
    const ReelsOpenTarget target = *m_openTarget;
    connect(timer, &ClockTimer::timeout, this, [this, timer, target] {
        // Deferred because the timer is still emitting its own signal. The connection has this
        // screen as its context, so a screen destroyed within the delay opens nothing.
        timer->deleteLater();
        if (!m_closed)
            openComments(target.reelId, target.commentId, target.parentCommentId);
    });
    timer->start(kCommentsDelayMs);
}

void ReelsScreenState::openAuthor(int index)
{
    if (!m_nav)
        return;
    // The feed stays alive under the pushed route; the navigator's change signal makes
    // onNavigationChanged() pause it.
    if (const std::optional<qint64> user = authorAt(index))
        m_nav->push(QStringLiteral("/public-profile"), *user);
}

void ReelsScreenState::openTitle(int index)
{
    if (!m_nav)
        return;
    if (const std::optional<Movie> movie = titleAt(index))
        m_nav->push(QStringLiteral("/movie"), QVariant::fromValue(*movie));
}

void ReelsScreenState::createReel()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/create-reel"));
}

