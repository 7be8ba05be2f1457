/*
 * Shows the signed-in user's reels as a grid with totals, and opens, edits or deletes one by its
 * position. Lists from the cache and from the server both go through show(), which lays local
 * edits over them and fills m_reels and the tile model in the same order, so a tile's index is
 * also its index in m_reels. Each load takes a ticket from m_generation, and an answer whose
 * ticket is no longer current is dropped. A change announced on ReelsEvents, a finished delete and
 * a pull to refresh all lead to reload().
 */
#include "manage_reels_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/stores/screen_cache.h"
#include "features/reels/domain/own_reel_rules.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QUrl>

#include <stdexcept>

namespace {

const QString kManageLoadAction = QStringLiteral("بارگذاری ریلزها");
const QString kDeleteAction = QStringLiteral("حذف ریل");
const QString kSignedOut = QStringLiteral("وارد نشده‌اید");
// Spelt with the Arabic yeh, as the server's own messages spell the word.
const QString kDeleted = QStringLiteral("ريل حذف شد");

} // namespace

// ---- ManageReelTilesModel ----

QHash<int, QByteArray> ManageReelTilesModel::roleNames() const
{
    return {{ReelIdRole, "reelId"},       {LocalCoverRole, "localCover"}, {CoverUrlRole, "coverUrl"},
            {VideoUrlRole, "videoUrl"},   {PublishedRole, "published"},   {TimeAgoRole, "timeAgo"},
            {LikesTextRole, "likesText"}, {ViewsTextRole, "viewsText"}};
}

QVariant ManageReelTilesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ManageReelTile &t = rowAt(index.row());
    switch (role) {
    case ReelIdRole:
        // Handed to QML as a double, its number type, which is exact for whole numbers up to 2^53.
        return double(t.id);
    case LocalCoverRole:
        return t.localCover;
    case CoverUrlRole:
        return t.coverUrl;
    case VideoUrlRole:
        return t.videoUrl;
    case PublishedRole:
        return t.published;
    case TimeAgoRole:
        return t.timeAgo;
    case LikesTextRole:
        return t.likesText;
    case ViewsTextRole:
        return t.viewsText;
    default:
        return {};
    }
}

void ManageReelTilesModel::setTiles(QList<ManageReelTile> tiles)
{
    // The count is read before the rows are replaced, so countChanged goes out only when it
    // differs: 5 tiles replaced by 5 others send none.
    const int before = rowCount();
    replaceRows(std::move(tiles));
    if (rowCount() != before)
        Q_EMIT countChanged();
}

// ---- ManageReelsScreenState ----

ManageReelsScreenState::ManageReelsScreenState(QObject *parent)
    : ManageReelsScreenState(ScreenContext::current(), parent)
{
}

ManageReelsScreenState::ManageReelsScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_tiles(new ManageReelTilesModel(this))
{
    m_api = screenContext().api();
}

ManageReelsScreenState::~ManageReelsScreenState() = default;

QAbstractItemModel *ManageReelsScreenState::tiles() const
{
    return m_tiles;
}

QString ManageReelsScreenState::reelsTotal() const
{
    // The totals are worked out anew from m_reels on each read, so they include the local edits
    // and need no update of their own; show() sends the changed() that makes QML read them again.
    return PersianUtils::faNumber(OwnReelRules::totals(m_reels).reels);
}

QString ManageReelsScreenState::likesTotal() const
{
    return PersianUtils::faNumber(OwnReelRules::totals(m_reels).likes);
}

QString ManageReelsScreenState::viewsTotal() const
{
    return PersianUtils::faNumber(OwnReelRules::totals(m_reels).views);
}

QString ManageReelsScreenState::cacheKey() const
{
    // User 42 gets "manage_reels/42" and a signed-out state "manage_reels/0", so one account's
    // list is not shown to another.
    return kCacheKey + QLatin1Char('/') + QString::number(screenContext().userId().value_or(0));
}

ReelEditStore *ManageReelsScreenState::edits() const
{
    AppServices *services = screenContext().services;
    return services && services->stores() ? services->stores()->reelEdits() : nullptr;
}

void ManageReelsScreenState::started()
{
    m_nav = screenContext().navigation();
    if (ReelsEvents *events = screenContext().reelsEvents())
        connect(events, &ReelsEvents::changed, this, [this] { reload(); });
    // A cached list is shown before the reload starts. With m_reels filled, loadReels() neither
    // turns loading back on nor reports a failure over the list. An empty cached list is skipped,
    // which leaves the loading state up until the server answers.
    if (ScreenCache *cache = screenContext().cache()) {
        if (const auto cached = cache->get<QList<QJsonObject>>(cacheKey()); cached && !cached->isEmpty()) {
            // Set before show(), whose changed() makes QML read loading and showTotals.
            m_loading = false;
            show(*cached);
        }
    }
    reload();
}

// Expects the list as the server sent it, because the edits are laid over it here. Tiles are
// appended in the order of m_reels with none skipped, which view(), edit() and deleteAt() rely on
// for their index.
void ManageReelsScreenState::show(const QList<QJsonObject> &serverList)
{
    ReelEditStore *store = edits();
    m_reels = store ? store->overlayList(serverList) : serverList;
    QList<ManageReelTile> tiles;
    tiles.reserve(m_reels.size());
    for (const QJsonObject &r : m_reels) {
        ManageReelTile t;
        t.id = ReelRecord::idOf(r);
        const QString local = ReelRecord::coverOverride(r);
        if (!local.isEmpty())
            t.localCover = QUrl::fromLocalFile(local).toString();
        t.coverUrl = ReelRecord::coverUrl(r, m_server);
        t.videoUrl = ReelRecord::videoUrl(r, m_server);
        t.published = ReelRecord::isPublished(r);
        t.timeAgo = ReelRecord::timeAgo(r);
        t.likesText = PersianUtils::faNumber(ReelRecord::manageLikes(r));
        t.viewsText = PersianUtils::faNumber(ReelRecord::views(r));
        tiles.append(t);
    }
    m_tiles->setTiles(std::move(tiles));
    Q_EMIT changed();
}

void ManageReelsScreenState::reload()
{
    // The QPointer travels as a parameter, which the coroutine's frame keeps; a capture would be
    // gone once this statement ends.
    runDetached([](QPointer<ManageReelsScreenState> self) -> QCoro::Task<> {
        if (self)
            co_await self->loadReels();
    }(this));
}

// True only when this call's own answer was shown. A call overtaken by a newer one returns false
// without loadFinished, and leaves the state to the newer one.
QCoro::Task<bool> ManageReelsScreenState::loadReels()
{
    const QPointer<ManageReelsScreenState> self(this);
    const std::optional<qint64> user = screenContext().userId();
    if (!user) {
        // A request still running for the former user must not fill the list again after it was
        // emptied here.
        m_generation.invalidate();
        m_loading = false;
        m_error = kSignedOut;
        m_reels.clear();
        m_tiles->setTiles({});
        Q_EMIT changed();
        Q_EMIT loadFinished(false);
        co_return false;
    }
    const LoadGeneration::Ticket ticket = m_generation.begin();
    // Loading shows only when there is nothing on screen; otherwise the refresh runs behind the
    // present list.
    if (m_reels.isEmpty()) {
        m_loading = true;
        m_error.clear();
        Q_EMIT changed();
    }
    // Taken before the wait, so the answer is stored under the user it was asked for, even if the
    // account changes meanwhile.
    const QString key = cacheKey();
    QList<QJsonObject> answer;
    try {
        if (!m_api)
            throw std::runtime_error("no API client");
        answer = co_await m_api->getUserReels(*user);
    } catch (...) {
        if (self && m_generation.isCurrent(ticket)) {
            // With reels on screen a failed refresh keeps them and sets no error, as an error
            // would also hide the totals.
            if (m_reels.isEmpty())
                m_error = friendlyError(std::current_exception(), kManageLoadAction);
            m_loading = false;
            Q_EMIT changed();
            Q_EMIT loadFinished(false);
        }
        co_return false;
    }
    if (!self || !m_generation.isCurrent(ticket))
        co_return false;
    m_loading = false;
    m_error.clear();
    show(answer);
    // The plain server answer is cached, not m_reels: show() lays the edits over it at the next
    // opening, so an edit cleared since then does not linger in the cache.
    if (ScreenCache *cache = screenContext().cache())
        cache->set(key, QVariant::fromValue(answer));
    Q_EMIT loadFinished(true);
    co_return true;
}

void ManageReelsScreenState::view(int index)
{
    // The index comes from QML and may be older than the list, so it is checked against the
    // present size.
    if (index < 0 || index >= m_reels.size() || !m_nav)
        return;
    ReelViewer::create(m_nav)->openList(m_reels, index);
}

void ManageReelsScreenState::edit(int index)
{
    if (index < 0 || index >= m_reels.size() || !m_nav)
        return;
    m_nav->push(QStringLiteral("/edit-reel"), OwnReelRules::editId(m_reels.at(index)));
}

void ManageReelsScreenState::askDelete(int index)
{
    if (index < 0 || index >= m_reels.size())
        return;
    // Any value from 0 up means the dialog is open; -1 means closed.
    m_pendingDelete = index;
    Q_EMIT changed();
}

void ManageReelsScreenState::answerDelete(bool confirmed)
{
    const int index = m_pendingDelete;
    // Reset for both answers, so the dialog closes on a refusal too. An answer with no dialog open
    // carries -1, which deleteAt() turns away.
    m_pendingDelete = -1;
    Q_EMIT changed();
    if (confirmed)
        deleteAt(index);
}

void ManageReelsScreenState::deleteAt(int index)
{
    if (index < 0 || index >= m_reels.size())
        return;
    // The id is read before the request starts, so a reload that reorders the list while it runs
    // cannot change which reel is deleted.
    const qint64 id = ReelRecord::idOf(m_reels.at(index));
    // A record without a usable id has nothing the server could delete.
    if (id <= 0)
        return;
    runDetached([](QPointer<ManageReelsScreenState> self, qint64 reelId) -> QCoro::Task<> {
        if (self)
            co_await self->deleteReel(reelId);
    }(this, id));
}

// Ends with deleteFinished and a toast only while the screen exists; the change notice and the
// clearing of the local edit happen without it. A failure leaves the list and the local edit
// untouched.
QCoro::Task<bool> ManageReelsScreenState::deleteReel(qint64 reelId)
{
    const QPointer<ManageReelsScreenState> self(this);
    const QPointer<ApiService> api = m_api;
    // The services outlive every screen: the local edit goes even when the screen has closed.
    ReelEditStore *store = edits();
    // Fetched before the wait, because screenContext() belongs to a screen that may be gone
    // afterwards.
    const QPointer<ReelsEvents> reelsEvents = screenContext().reelsEvents();
    try {
        if (!api)
            throw std::runtime_error("no API client");
        co_await api->deleteReel(reelId);
    } catch (...) {
        if (self) {
            if (AppToast *toast = screenContext().toast)
                toast->error(friendlyError(std::current_exception(), kDeleteAction));
            Q_EMIT deleteFinished(false);
        }
        co_return false;
    }
    if (reelsEvents)
        reelsEvents->notifyChanged();
    if (store)
        store->clearEdit(QString::number(reelId));
    if (!self)
        co_return true;
    if (AppToast *toast = screenContext().toast)
        toast->success(kDeleted);
    Q_EMIT deleteFinished(true);
    // The tile is not removed by hand; it goes when the fresh list arrives.
    reload();
    co_return true;
}

void ManageReelsScreenState::createReel()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/create-reel"));
}

void ManageReelsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
