/*
 * Keeps the paged directory and the server search behind one tile model, whose contents switch
 * between m_actors and m_results. Opening the screen fetches the first page, scroll reports fetch
 * further ones, and runSearch answers from the cache or starts a request. showList rebuilds the
 * model from the list the query selects, while loadMore only appends to it. The coroutines share
 * flags and query with the synchronous methods, so after a co_await they check that the object
 * still lives before touching it.
 */
#include "all_actors_state.h"

#include "foundation/detached.h"
#include "data/api/api_service.h"
#include "features/actors/domain/actor_format.h"
#include "data/search/smart_search.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"

#include <QPointer>

#include <algorithm>

namespace {

// One cache shared by all instances and used without a lock, so callers must stay on one thread.
// Keys are trimmed but case-sensitive, and entries stay until clearSearchCache.
QHash<QString, QList<QVariantMap>> &searchCache()
{
    static QHash<QString, QList<QVariantMap>> cache;
    return cache;
}

QList<QVariantMap> plainMaps(const ApiService::MapList &list)
{
    QList<QVariantMap> out;
    out.reserve(list.size());
    for (const auto &o : list)
        out.append(o.toVariantMap());
    return out;
}

QString messageOf(const std::exception &e)
{
    return ActorFormat::failureText(QString::fromUtf8(e.what()));
}

} // namespace

AllActorsState::AllActorsState(QObject *parent)
    : ScreenState(parent)
{
}

AllActorsState::~AllActorsState() = default;

void AllActorsState::started()
{
    // The environment must be in place before loadFirst, which runs up to its first wait at once
    // and reads m_env.api.
    m_env = ActorEnvironment::from(screenContext());
    loadFirst();
}

bool AllActorsState::searchCached(const QString &text)
{
    return searchCache().contains(text);
}

void AllActorsState::clearSearchCache()
{
    searchCache().clear();
}

QString AllActorsState::countText() const
{
    // Counts the records loaded so far, not a server total: after two full pages it shows 200,
    // with the scroll hint while more may follow.
    QString t = PersianUtils::toFaDigits(QString::number(m_actors.size())) + QStringLiteral(" بازیگر");
    if (m_hasMore)
        t += QStringLiteral(" · برای بیشتر اسکرول کنید");
    return t;
}

QString AllActorsState::emptyText() const
{
    if (searchMode())
        return PersianUtils::sentence(QStringLiteral("بازیگری برای «%1» پیدا نشد"), {m_query});
    return QStringLiteral("هنوز بازیگری ثبت نشده");
}

double AllActorsState::barOpacity() const
{
    // Fades in over the first 220 pixels: an offset of 110 gives 0.5, and overscroll at either end
    // is clamped.
    return std::clamp(m_lastOffset / 220.0, 0.0, 1.0);
}

ActorTile AllActorsState::tileOf(const QVariantMap &record) const
{
    ActorTile t;
    t.record = record;
    t.id = ActorFormat::idOf(QVariant(ActorFormat::textOf(record.value(QStringLiteral("id")))));
    const QString avatar = ActorFormat::textOf(record.value(QStringLiteral("avatar")));
    // Without an API there is no server address to resolve against, so the path is kept as it
    // came.
    t.avatarUrl = m_env.api ? m_env.api->server().absoluteMediaUrl(avatar) : avatar;
    // Portraits found earlier are put back here; otherwise each rebuild of the list would lose
    // them, since requestPortrait does not ask twice for an id.
    if (t.avatarUrl.isEmpty())
        t.avatarUrl = m_portraits.value(t.id);
    return t;
}

QList<ActorTile> AllActorsState::tilesOf(const QList<QVariantMap> &records) const
{
    QList<ActorTile> out;
    out.reserve(records.size());
    for (const auto &r : records)
        out.append(tileOf(r));
    return out;
}

void AllActorsState::showList()
{
    // Records what the model now holds. This can briefly differ from searchMode(), because
    // runSearch changes the query before it rebuilds the tiles.
    m_showingSearch = searchMode();
    m_tiles.setTiles(tilesOf(m_showingSearch ? m_results : m_actors));
}

void AllActorsState::loadFirst()
{
    runDetached(loadFirstPage());
}

QCoro::Task<> AllActorsState::loadFirstPage()
{
    // The screen may close during the request; this guarded pointer is how the resumed coroutine
    // notices, in the catch branch too.
    QPointer<AllActorsState> self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    QPointer<ApiService> api = m_env.api;
    try {
        // Thrown inside the try so that a missing API ends like a failed request, with the flags
        // reset and pageFinished(false) sent.
        if (!api)
            throw std::runtime_error("no api");
        auto task = api->getActors(0);
        const ApiService::MapList page = co_await std::move(task);
        if (!self)
            co_return;
        m_actors = plainMaps(page);
        m_offset = int(page.size());
        // A full page is the only sign that more may follow: 100 records keep paging on, 99 end
        // it. If the last page is exactly full, one further request returns nothing and ends it.
        m_hasMore = page.size() >= kPageSize;
        m_loading = false;
        // With a query active the page is only stored; clearing the query shows it later.
        if (!searchMode())
            showList();
        Q_EMIT changed();
        Q_EMIT pageFinished(true);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error = messageOf(e);
        m_loading = false;
        Q_EMIT changed();
        Q_EMIT pageFinished(false);
    }
}

void AllActorsState::setScroll(double offset, double maxOffset)
{
    // Smaller moves leave m_lastOffset alone, so slow scrolling adds up: from 0, an offset of 0.3
    // is skipped and 0.6 is reported.
    if (std::abs(offset - m_lastOffset) > 0.5) {
        m_lastOffset = offset;
        Q_EMIT offsetChanged();
    }
    if (searchMode() || !m_hasMore || m_loadingMore || m_loading)
        return;
    // With a largest offset of 5000, loading starts at 4400. In a list that scrolls less than 600
    // pixels the limit is negative, so an offset of 0 is already enough.
    if (offset >= maxOffset - kPrefetchPx)
        runDetached(loadMore());
}

QCoro::Task<> AllActorsState::loadMore()
{
    // Repeats the check in setScroll because this method is public and can be called directly; two
    // runs at once would fetch the same offset and append it twice.
    if (m_loadingMore)
        co_return;
    QPointer<AllActorsState> self(this);
    m_loadingMore = true;
    Q_EMIT changed();
    QPointer<ApiService> api = m_env.api;
    try {
        if (!api)
            throw std::runtime_error("no api");
        auto task = api->getActors(m_offset);
        const ApiService::MapList page = co_await std::move(task);
        if (!self)
            co_return;
        const QList<QVariantMap> records = plainMaps(page);
        m_actors.append(records);
        m_offset += int(records.size());
        m_hasMore = records.size() >= kPageSize;
        m_loadingMore = false;
        // Appends only when the model holds the directory and no query is active. Otherwise the
        // records wait in m_actors until showList rebuilds from it.
        if (!m_showingSearch && !searchMode())
            m_tiles.addTiles(tilesOf(records));
        Q_EMIT changed();
        Q_EMIT pageFinished(true);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // Silent: the next scroll near the end asks for the same offset again.
        m_loadingMore = false;
        Q_EMIT changed();
        Q_EMIT pageFinished(false);
    }
}

void AllActorsState::runSearch(const QString &text)
{
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        const bool was = searchMode();
        m_query.clear();
        m_results.clear();
        // Rebuilds only when leaving a search, so clearing an already empty query does not reset
        // the directory tiles.
        if (was || m_showingSearch)
            showList();
        Q_EMIT changed();
        return;
    }
    m_query = q;
    Q_EMIT changed();
    const auto it = searchCache().constFind(q);
    if (it != searchCache().cend()) {
        m_results = *it;
        showList();
        Q_EMIT changed();
        return;
    }
    // Coming from the directory, m_results is empty, so the tiles are cleared while the request
    // runs. When a search is already shown, its old results stay until the new answer arrives.
    if (!m_showingSearch)
        showList();
    runDetached(search(q));
}

// Takes the text by value: the coroutine outlives the call that started it, and a reference could
// dangle after the wait.
QCoro::Task<> AllActorsState::search(QString text)
{
    QPointer<AllActorsState> self(this);
    QPointer<ApiService> api = m_env.api;
    try {
        if (!api)
            throw std::runtime_error("no api");
        auto task = api->searchActors(text);
        const ApiService::MapList answer = co_await std::move(task);
        if (!self)
            co_return;
        const std::function<QString(const QVariantMap &)> textOf = [](const QVariantMap &r) { return ActorFormat::searchText(r); };
        const QList<QVariantMap> ranked = SmartSearch::rankTexts<QVariantMap>(plainMaps(answer), text, textOf);
        searchCache().insert(text, ranked);
        // An answer overtaken by a newer text waits in the cache for that text to come back.
        if (m_query.trimmed() == text) {
            m_results = ranked;
            showList();
            Q_EMIT changed();
        }
        Q_EMIT searchFinished(text, true);
    } catch (const std::exception &) {
        // Nothing is cached on failure, so the same text goes to the server again next time.
        if (!self)
            co_return;
        Q_EMIT searchFinished(text, false);
    }
}

void AllActorsState::openActor(int index)
{
    if (index < 0 || index >= m_tiles.count() || !m_env.navigation)
        return;
    const qint64 id = m_tiles.rowAt(index).id;
    // Records without a usable id stay visible but open nothing.
    if (id > 0)
        m_env.navigation->push(QStringLiteral("/actor"), id);
}

void AllActorsState::requestPortrait(int index)
{
    if (index < 0 || index >= m_tiles.count() || !m_env.photoFor)
        return;
    const ActorTile &t = m_tiles.rowAt(index);
    if (!t.avatarUrl.isEmpty() || t.id <= 0 || m_portraitAsked.contains(t.id))
        return;
    // Marked before the look-up starts, so repeated requests for a visible tile start only one.
    // The mark stays when nothing is found, so this object asks once per id.
    m_portraitAsked.insert(t.id);
    const qint64 id = t.id;
    auto task = m_env.photoFor(id, ActorFormat::textOf(t.record.value(QStringLiteral("name"))), ActorFormat::latinName(t.record));
    QPointer<AllActorsState> self(this);
    // Captures the id rather than the row, since the tiles may be replaced or reordered before the
    // answer arrives.
    std::move(task).then([self, id](const std::optional<QString> &url) {
        if (!self || !url || url->isEmpty())
            return;
        // Kept beside the model so that tileOf can reuse it in later rebuilds; setPortrait updates
        // only the rows shown now.
        self->m_portraits.insert(id, *url);
        self->m_tiles.setPortrait(id, *url);
    });
}

void AllActorsState::openFavorites()
{
    if (m_env.navigation)
        m_env.navigation->push(QStringLiteral("/favorite-actors"));
}

void AllActorsState::back()
{
    if (m_env.navigation)
        m_env.navigation->pop();
}
