/*
 * Fills the saved reels grid from two sources: the constructor shows the cached list, then the
 * start step and each reload fetch the server's. Every new list goes through show(), which keeps
 * the raw reels and builds the cells from them in the same order, so a cell's index is also the
 * index the viewer opens at. A successful fetch replaces the list on screen and the cache entry; a
 * failed one reports its error only when there is nothing to show.
 */
#include "saved_reels_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "features/reels/domain/reel_record.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"
#include "services/app_services.h"

#include <stdexcept>

namespace {

QString failureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is reached; the pointer must not be
        // null. Anything not derived from std::exception gets a general message.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return ApiException::shownText(e);
    } catch (...) {
        return QStringLiteral("خطای ناشناخته");
    }
}

} // namespace

QVariant SavedReelCellModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and foreign indexes as well as children, so rowAt() below
    // gets an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SavedReelCell &cell = rowAt(index.row());
    switch (role) {
    case CoverUrlRole:
        return cell.coverUrl;
    case VideoUrlRole:
        return cell.videoUrl;
    case ViewsTextRole:
        return cell.viewsText;
    default:
        return {};
    }
}

QHash<int, QByteArray> SavedReelCellModel::roleNames() const
{
    // These names are what QML delegates bind to, so renaming one breaks the view without a
    // compile error.
    return {{CoverUrlRole, "coverUrl"}, {VideoUrlRole, "videoUrl"}, {ViewsTextRole, "viewsText"}};
}

SavedReelsScreenState::SavedReelsScreenState(QObject *parent)
    : SavedReelsScreenState(ScreenContext::current(), parent)
{
}

SavedReelsScreenState::SavedReelsScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_cells(new SavedReelCellModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    // Must come before the cached list is shown, since show() builds the cover and video addresses
    // with m_server. Without services the environment's configuration stays.
    if (ctx.services)
        m_server = ctx.services->server();
    // The last list shows at once, before the refresh answers.
    if (ScreenCache *cache = ctx.cache()) {
        if (auto cached = cache->get<QList<QJsonObject>>(cacheKey())) {
            show(std::move(*cached));
            m_loading = false;
        }
    }
}

QAbstractItemModel *SavedReelsScreenState::cells() const
{
    return m_cells;
}

QString SavedReelsScreenState::cacheKey() const
{
    // For user 7 this is "saved_reels/7"; without a user the number is 0.
    return QStringLiteral("saved_reels/%1").arg(screenContext().userId().value_or(0));
}

QString SavedReelsScreenState::countText() const
{
    return PersianUtils::toFaDigits(QString::number(count())) + QStringLiteral(" ریلز ذخیره‌شده");
}

QString SavedReelsScreenState::viewMode() const
{
    // Each of the first three modes requires an empty list, so reels on screen stay a grid during
    // a refresh and after a failed one. Loading is tested before the error, so a retry from the
    // error page shows as loading.
    if (m_loading && m_reels.isEmpty())
        return QStringLiteral("loading");
    if (!m_error.isEmpty() && m_reels.isEmpty())
        return QStringLiteral("error");
    if (m_reels.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

void SavedReelsScreenState::show(QList<QJsonObject> reels)
{
    // The parameter is moved from here, so the loop below has to read m_reels.
    m_reels = std::move(reels);
    QList<SavedReelCell> cells;
    cells.reserve(m_reels.size());
    for (const QJsonObject &r : m_reels) {
        cells.append({ReelRecord::coverUrl(r, m_server), ReelRecord::videoUrl(r, m_server),
                      PersianUtils::toFaDigits(QString::number(ReelRecord::views(r)))});
    }
    m_cells->setCells(std::move(cells));
}

void SavedReelsScreenState::started()
{
    m_nav = screenContext().navigation();
    runDetached(loadSavedReels());
}

void SavedReelsScreenState::reload()
{
    runDetached(loadSavedReels());
}

QCoro::Task<> SavedReelsScreenState::loadSavedReels()
{
    const QPointer<SavedReelsScreenState> self(this);
    const QPointer<ApiService> api = m_api;
    // Only an empty screen goes back to the loading state and drops its old error; over a visible
    // list the refresh runs quietly.
    if (m_reels.isEmpty()) {
        m_loading = true;
        m_error.clear();
        Q_EMIT changed();
    }
    QList<QJsonObject> list;
    try {
        // Thrown inside the try so that a missing client takes the same error path as a failed
        // request.
        if (!api)
            throw std::runtime_error("no API client");
        list = co_await api->getSavedReels();
    } catch (...) {
        // The screen may be destroyed while the request runs, so no member is touched before this
        // check, here or on the success path.
        if (!self)
            co_return;
        // A list on screen stays, without a message; with nothing shown the error takes its place.
        if (m_reels.isEmpty())
            m_error = failureText(std::current_exception());
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT loadFinished(false);
        co_return;
    }
    if (!self)
        co_return;
    m_error.clear();
    m_loading = false;
    // Passed as a copy, because the same list is stored in the cache below.
    show(list);
    if (ScreenCache *cache = screenContext().cache())
        cache->set(cacheKey(), QVariant::fromValue(list));
    Q_EMIT changed();
    Q_EMIT loadFinished(true);
}

void SavedReelsScreenState::openReel(int index)
{
    // Rejects a tap whose index no longer fits, for instance after a reload brought a shorter
    // list.
    if (index < 0 || index >= m_reels.size())
        return;
    // A like or a save in the viewer lands in this screen's list (the grid keeps its cells until
    // the screen is opened again).
    showReelViewer(m_reels, index, this, [this](int at, const QJsonObject &reel) {
        if (at >= 0 && at < m_reels.size())
            m_reels[at] = reel;
    });
}

void SavedReelsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
