/*
 * Drives the grid of titles in progress. started() shows a non-empty cached list first and then
 * starts loadData(), whose answer replaces both the shown list and the cached one. The list, the
 * loading flag and the error text are the whole view state: viewMode() derives the page from them,
 * and publish() follows a change to them so that the model and the bound properties move together.
 */
#include "archive_state.h"

#include "all_movies_state.h"
#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/stores/screen_cache.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"

ArchiveState::ArchiveState(QObject *parent)
    : ScreenState(parent)
{
    attach();
}

ArchiveState::ArchiveState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
{
    attach();
}

// Without services m_api and m_cache stay null and m_server keeps its environment default, so
// later methods test the pointers before use.
void ArchiveState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_nav = ctx.navigation();
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_cache = ctx.cache();
        m_server = services->server();
    }
}

void ArchiveState::started()
{
    if (m_cache) {
        if (const auto cached = m_cache->get<QList<Movie>>(kCacheKey); cached && !cached->isEmpty()) {
            m_items = *cached;
            m_loading = false;
            publish();
        }
    }
    reload();
}

QString ArchiveState::viewMode() const
{
    // The order matters: a first load has no items yet and would otherwise read as "empty".
    if (m_loading)
        return QStringLiteral("loading");
    if (!m_error.isEmpty())
        return QStringLiteral("error");
    if (m_items.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

QString ArchiveState::countText() const
{
    return PersianUtils::toFaDigits(QString::number(m_items.size())) + QStringLiteral(" مورد در حال تماشا");
}

void ArchiveState::publish()
{
    m_model->setTitles(m_items);
    Q_EMIT changed();
}

void ArchiveState::reload()
{
    QCoro::connect(loadData(), this, [] {});
}

QCoro::Task<> ArchiveState::loadData()
{
    QPointer<ArchiveState> self(this);
    if (m_items.isEmpty()) {
        m_loading = true;
        m_error.clear();
        publish();
    }
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    // The form of the request that tells a failure from an empty list: taken as empty, one
    // offline reload would wipe the shown and the cached list.
    auto task = api->tryGetContinueWatching();
    const std::optional<ApiService::MapList> rows = co_await std::move(task);
    // The screen can be destroyed while the request is pending, so members may be touched only
    // after this check.
    if (!self)
        co_return;
    if (!rows) {
        if (m_items.isEmpty())
            m_error = ErrorMessages::networkSentence(QStringLiteral("دریافت فهرست"));
        m_loading = false;
        publish();
        co_return;
    }
    QList<Movie> items;
    for (const QJsonObject &row : *rows) {
        // The try sits inside the loop so that a bad row costs only itself: ten rows with one
        // unreadable give nine titles.
        try {
            items.append(Movie::fromJson(row, m_server));
        } catch (const std::exception &e) {
            qCDebug(lcBrowse).noquote() << "archive: unreadable row left out:" << e.what();
        }
    }
    m_items = items;
    m_loading = false;
    m_error.clear();
    publish();
    // An empty answer is stored too; started() skips an empty cached list, so the next opening
    // begins with the loading view.
    if (m_cache)
        m_cache->set(kCacheKey, QVariant::fromValue(items));
}

void ArchiveState::openTitle(int index)
{
    if (m_nav && index >= 0 && index < m_items.size())
        m_nav->push(QStringLiteral("/player"), QVariant::fromValue(m_items.at(index)));
}

void ArchiveState::back()
{
    if (m_nav)
        m_nav->pop();
}
