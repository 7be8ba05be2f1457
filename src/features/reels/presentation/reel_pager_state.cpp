/*
 * Turns wheel, flick and key input into page changes over a list of reels, and on a change settles
 * the watch time of the page left, starts the new page's player and reports its view. Input goes
 * through m_input, which picks a target page; goToPage then asks the view to scroll and hands over
 * to onPageChanged. The card model and the player pool are built on the same ReelList, so a page
 * number is also a row. Pagers share one mute flag and stay in a registry while they live. Without
 * a clock there is no paging input and no watch time.
 */
#include "reel_pager_state.h"

#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/models/movie.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_player_pool.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "features/reels/presentation/reel_media_player.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/media/media_engine.h"
#include "services/app_services.h"
#include "services/app_stores.h"

#include <algorithm>
#include <vector>

namespace {

// Change it through setProcessMuted: a direct write would reach neither the pools nor the
// mutedChanged listeners.
bool s_muted = false;
// Every pager alive, so one mute toggle reaches them all.
std::vector<ReelPagerState *> &pagers()
{
    static std::vector<ReelPagerState *> all;
    return all;
}

} // namespace

// ---- ReelCardModel ----

ReelCardModel::ReelCardModel(ReelList *list, const ServerConfig &server, QObject *parent)
    : QAbstractListModel(parent)
    , m_list(list)
    , m_server(server)
{
    // Views read the old rows until the reset begins and the new ones once it has ended, so
    // the list changes between the two.
    connect(list, &ReelList::aboutToReset, this, [this] { beginResetModel(); });
    connect(list, &ReelList::reset, this, [this] { endResetModel(); });
    // No role list is given, which tells views that any role of the row may have changed; a like
    // needs this, as both the liked flag and the likes text are read from the reel.
    connect(list, &ReelList::reelChanged, this, [this](qsizetype row) {
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at);
    });
}

int ReelCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent gets 0 rows. The list is a guarded pointer,
    // and once it is gone the model reads as empty.
    return parent.isValid() || !m_list ? 0 : int(m_list->size());
}

QVariant ReelCardModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows out of range as well as invalid indexes, so the list is not read past its end.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_list)
        return {};
    const QJsonObject reel = m_list->at(index.row());
    switch (role) {
    case ReelIdRole:
        // QML's JavaScript numbers are doubles, which hold whole ids exactly up to 2^53.
        return double(ReelRecord::idOf(reel));
    case ThumbnailRole:
        return ReelRecord::thumbnailUrl(reel, m_server);
    case PosterNameRole:
        return ReelRecord::posterName(reel);
    case InitialRole:
        return ReelRecord::posterInitial(reel);
    case AvatarRole:
        return ReelRecord::posterAvatarUrl(reel, m_server);
    case VerifiedRole:
        return ReelRecord::posterVerified(reel);
    case CaptionRole:
        return ReelRecord::caption(reel);
    case HasChipRole:
        return ReelRecord::hasTitleChip(reel);
    case ChipTitleRole:
        return ReelRecord::movieTitle(reel);
    case ChipYearRole:
        return PersianUtils::toFaDigits(ReelRecord::movieYear(reel));
    case LikesTextRole:
        return ReelFormat::count(ReelRecord::likes(reel));
    case CommentsTextRole:
        return ReelFormat::count(ReelRecord::comments(reel));
    case LikedRole:
        return ReelRecord::isLiked(reel);
    case SavedRole:
        return ReelRecord::isSaved(reel);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReelCardModel::roleNames() const
{
    return {
        {ReelIdRole, "reelId"},
        {ThumbnailRole, "thumbnailUrl"},
        {PosterNameRole, "posterName"},
        {InitialRole, "posterInitial"},
        {AvatarRole, "avatarUrl"},
        {VerifiedRole, "verified"},
        {CaptionRole, "caption"},
        {HasChipRole, "hasChip"},
        {ChipTitleRole, "chipTitle"},
        {ChipYearRole, "chipYear"},
        {LikesTextRole, "likesText"},
        {CommentsTextRole, "commentsText"},
        {LikedRole, "liked"},
        {SavedRole, "saved"},
    };
}

// ---- ReelPagerState ----

ReelPagerState::ReelPagerState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_list(new ReelList(this))
{
    // The constructor's argument has been moved into the base, so the context is read back from
    // there.
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_clock = ctx.clock();
    // The environment's server is the fallback when there are no services. This has to be settled
    // before the card model is made, since the model keeps its own copy.
    if (ctx.services)
        m_server = ctx.services->server();
    m_cards = new ReelCardModel(m_list, m_server, this);
    m_pool = new ReelFeedPool(m_list, m_server, ReelMediaPlayer::factory(ctx.createEngine), this);
    // A new pool has to be given the current flag here, because setProcessMuted tells pagers about
    // later changes only.
    m_pool->setMuted(s_muted);
    connect(m_pool, &ReelFeedPool::entriesChanged, this, [this] {
        ++m_poolRevision;
        Q_EMIT poolChanged();
    });
    connect(m_pool, &ReelFeedPool::videoLoadingChanged, this, &ReelPagerState::videoLoadingChanged);
    // The callback holds its own copy of the context and asks for the user id when it is called,
    // not now.
    m_reactions = new ReelReactions(m_api, [ctx] { return ctx.userId(); }, this);
    if (m_clock)
        m_input = std::make_unique<ReelFeedInput>(m_clock);
    pagers().push_back(this);
}

ReelPagerState::~ReelPagerState()
{
    // Leaves the registry before the members and child objects go, so a later mute toggle does not
    // reach a dead pager.
    auto &all = pagers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ReelPagerState::setClock(Clock *clock)
{
    // The input rules were built on the former clock, so they are built anew; a null clock
    // switches wheel, flick and keys off. A running m_watchStartMs is kept, so swapping clocks in
    // the middle of a page would subtract readings of two different clocks.
    m_clock = clock;
    m_input = clock ? std::make_unique<ReelFeedInput>(clock) : nullptr;
}

bool ReelPagerState::processMuted()
{
    return s_muted;
}

void ReelPagerState::setProcessMuted(bool muted)
{
    if (s_muted == muted)
        return;
    s_muted = muted;
    // A copy: a pager may go while it hears of the change.
    const std::vector<ReelPagerState *> all = pagers();
    for (ReelPagerState *p : all) {
        p->m_pool->setMuted(muted);
        Q_EMIT p->mutedChanged();
    }
}

int ReelPagerState::count() const
{
    return int(m_list->size());
}

QAbstractItemModel *ReelPagerState::cards() const
{
    return m_cards;
}

bool ReelPagerState::videoLoading() const
{
    return m_pool->videoLoading();
}

QList<qint64> ReelPagerState::reelIds() const
{
    QList<qint64> out;
    for (const QJsonObject &r : m_list->reels())
        out.append(ReelRecord::idOf(r));
    return out;
}

void ReelPagerState::setCurrentPage(int page)
{
    if (m_currentPage == page)
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}

// Leaves m_currentPage alone. Watch time is later charged to m_currentPage, so the caller has to
// have set it to this same page.
void ReelPagerState::startPage(int page)
{
    if (!m_list->contains(page))
        return;
    runDetached(m_pool->showPage(page));
    recordView(page);
}

void ReelPagerState::goToPage(int page)
{
    if (m_closed || page == m_currentPage || !m_list->contains(page))
        return;
    // Sent while m_currentPage still names the old page; onPageChanged moves it right after.
    Q_EMIT pageRequested(page, true);
    onPageChanged(page);
}

void ReelPagerState::onPageChanged(int page)
{
    // Has to come before setCurrentPage, while m_currentPage is still the page being left;
    // otherwise the time would go to the new reel.
    commitWatchTime(m_currentPage);
    // A page returned to counts its watch time again from now.
    if (!m_watchStartMs && m_clock)
        m_watchStartMs = m_clock->nowMs();
    setCurrentPage(page);
    runDetached(m_pool->showPage(page));
    recordView(page);
}

void ReelPagerState::commitWatchTime(int page)
{
    // Takes the start and clears it in one step, so a second commit for the same page adds
    // nothing. The start is spent even when a check below drops the time.
    const std::optional<qint64> start = std::exchange(m_watchStartMs, std::nullopt);
    if (!start || !m_clock || !m_list->contains(page))
        return;
    const qint64 id = ReelRecord::idOf(m_list->at(page));
    if (id <= 0)
        return;
    // A start at 10000 ms and a clock now at 12500 ms give 2.5 s, which is added; at 10400 ms the
    // 0.4 s is dropped as a mere pass over the page.
    const double seconds = double(m_clock->nowMs() - *start) / 1000.0;
    if (seconds < 0.5)
        return;
    AppStores *stores = screenContext().services ? screenContext().services->stores() : nullptr;
    if (stores && stores->reelWatchTime())
        stores->reelWatchTime()->addSeconds(id, seconds);
}

void ReelPagerState::recordView(int page)
{
    if (!m_list->contains(page))
        return;
    const qint64 id = ReelRecord::idOf(m_list->at(page));
    if (id <= 0 || m_viewedIds.contains(id))
        return;
    // Marked before the request goes out, so coming back to the page while it is pending, or after
    // it failed, sends no second view.
    m_viewedIds.insert(id);
    if (m_api) {
        // The pointer and the id are parameters, not captures: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        runDetached([](QPointer<ApiService> api, qint64 reelId) -> QCoro::Task<> {
            try {
                if (api)
                    co_await api->recordView(reelId);
            } catch (...) {
                // A lost view is not tried again.
            }
        }(m_api, id));
    }
    // Reached on a reel's first view only. For a reel seen before, the early return above skips it
    // and onPageChanged has already started the clock.
    if (m_clock)
        m_watchStartMs = m_clock->nowMs();
    // Says that the view was counted here, not that the server took it: it is sent without waiting
    // for the request, and without an API too.
    Q_EMIT viewRecorded(id);
}

void ReelPagerState::openComments(qint64 reelId, std::optional<qint64> highlight, std::optional<qint64> expandParent)
{
    Q_EMIT commentsRequested(double(reelId), double(highlight.value_or(0)), double(expandParent.value_or(0)));
}

void ReelPagerState::openCommentsAt(int index)
{
    if (m_closed || !m_list->contains(index))
        return;
    const qint64 id = ReelRecord::idOf(m_list->at(index));
    if (id > 0)
        openComments(id, std::nullopt, std::nullopt);
}

void ReelPagerState::toggleMute()
{
    setProcessMuted(!s_muted);
}

void ReelPagerState::toggleLike(int index)
{
    runDetached(react(index, true));
}

void ReelPagerState::toggleSave(int index)
{
    runDetached(react(index, false));
}

QCoro::Task<> ReelPagerState::react(int index, bool like)
{
    // Guarded copies kept in the coroutine's frame. Nothing after the co_await reads a member, so
    // this coroutine has no need of the pager once the reaction is under way.
    const QPointer<ReelReactions> reactions = m_reactions;
    const QPointer<ReelList> list = m_list;
    if (like)
        co_await reactions->toggleLike(list, index);
    else
        co_await reactions->toggleSave(list, index);
}

std::optional<Movie> ReelPagerState::titleAt(int index) const
{
    if (!m_list->contains(index))
        return std::nullopt;
    AppBootstrap *catalogue = screenContext().catalogue();
    const QList<Movie> none;
    return ReelRecord::titleRecord(m_list->at(index), catalogue ? catalogue->allMovies() : none, m_server);
}

std::optional<qint64> ReelPagerState::authorAt(int index) const
{
    if (!m_list->contains(index))
        return std::nullopt;
    const qint64 user = ReelRecord::posterIdOf(m_list->at(index));
    // An id of 0 or less counts as no author.
    return user > 0 ? std::optional<qint64>(user) : std::nullopt;
}

ReelController *ReelPagerState::controllerAt(int index) const
{
    return m_pool->controllerForPage(index);
}

QObject *ReelPagerState::controllerObjectAt(int index) const
{
    return controllerAt(index);
}

// The vertical delta changes sign on its way in: a notch of 120 away from the user is passed as
// -120, towards an earlier page. The flick velocity below is passed as it comes.
void ReelPagerState::wheel(double angleDeltaX, double angleDeltaY)
{
    if (!m_input)
        return;
    // Qt's positive delta rolls away from the user, which scrolls back.
    if (const auto target = m_input->wheel(angleDeltaX, -angleDeltaY, m_currentPage, count()))
        goToPage(*target);
}

void ReelPagerState::flick(double velocityY)
{
    if (!m_input)
        return;
    if (const auto target = m_input->flick(velocityY, m_currentPage, count()))
        goToPage(*target);
}

// Returns whether the key was taken, which the decision reports apart from its action. Releases
// and auto-repeats are passed on too, so that m_input can judge them.
bool ReelPagerState::handleKey(int key, bool press, bool autoRepeat)
{
    if (!m_input || m_closed)
        return false;
    // Only the pager's keys pay for the scope check.
    if (key != Qt::Key_Space && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const ReelFeedInput::KeyDecision decision = m_input->key(key, press, autoRepeat, keysActive(), m_currentPage, count());
    switch (decision.action) {
    case ReelFeedInput::KeyAction::TogglePlay:
        // A counter, not a flag: its value differs after each toggle, so the property notifies the
        // view every time without the pager knowing whether the reel plays.
        ++m_spaceTicks;
        Q_EMIT spaceTicksChanged();
        break;
    case ReelFeedInput::KeyAction::Move:
        goToPage(decision.target);
        break;
    case ReelFeedInput::KeyAction::None:
        break;
    }
    return decision.handled;
}
