/*
 * Builds the continue-watching list from server rows, home records or offline records, and keeps
 * it current as pictures arrive and items are hidden. load() and applyFromHomeData() make a fresh
 * list, while mergeOffline() starts from the rows on show. All three pass through finish() and end
 * in apply(), which hands the list to CwRowsModel and raises the row version. Missing pictures are
 * fetched on the side and written into whatever rows are current when the answer comes.
 * prepareUser() belongs before these calls, because finish() filters by m_hidden and does not read
 * the hidden store itself.
 */
#include "continue_watching_feed.h"

#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QPointer>

Q_LOGGING_CATEGORY(lcContinueWatching, "nivra.home.cw")

namespace {

const QString kBackdrop = QStringLiteral("backdrop_url");

QString backdropOf(const QJsonObject &item)
{
    return JsonRead::text(item.value(kBackdrop));
}

} // namespace

// ---- rows model ----

CwRowsModel::CwRowsModel(ServerConfig server, QObject *parent)
    : ListModel<QJsonObject>(parent)
    , m_server(std::move(server))
{
}

QHash<int, QByteArray> CwRowsModel::roleNames() const
{
    return {{ItemRole, "item"},
            {KeyRole, "key"},
            {TitleRole, "title"},
            {BackdropRole, "backdrop"},
            {ProgressRole, "progress"},
            {RemainingRole, "remaining"},
            {EpisodeLabelRole, "episodeLabel"},
            {FromDownloadsRole, "fromDownloads"}};
}

QVariant CwRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QJsonObject &item = rowAt(index.row());
    switch (role) {
    case ItemRole:
        return item.toVariantMap();
    case KeyRole:
        return CwHiddenStore::buildId(item);
    case TitleRole:
        return cw_items::displayTitle(item);
    case BackdropRole:
        return m_server.absoluteMediaUrl(backdropOf(item));
    case ProgressRole:
        return cw_items::progressFraction(item);
    case RemainingRole: {
        const int minutes = cw_items::remainingMinutes(item);
        // With no minutes left to show, the role is an empty string, so "0 minutes" never reaches
        // the formatter.
        return minutes > 0 ? PersianUtils::formatRemaining(minutes) : QString();
    }
    case EpisodeLabelRole:
        return cw_items::episodeLabel(item);
    case FromDownloadsRole: {
        const QJsonValue v = item.value(QStringLiteral("from_downloads"));
        // Only a real JSON true counts; a 1 or the text "true" gives false. remove() uses the same
        // test.
        return v.isBool() && v.toBool();
    }
    default:
        return {};
    }
}

void CwRowsModel::setItems(QList<QJsonObject> items)
{
    // Rows are matched by buildId, not by value. With A, B, C on show, a list of A, changed B, C
    // updates row 1 alone, while A, C, B replaces everything. Comparing sizes first also keeps
    // rowAt(i) in range.
    bool sameOrder = items.size() == rowCount();
    for (int i = 0; sameOrder && i < items.size(); ++i)
        sameOrder = CwHiddenStore::buildId(items.at(i)) == CwHiddenStore::buildId(rowAt(i));
    if (!sameOrder) {
        replaceRows(std::move(items));
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i) != rowAt(i))
            setRow(i, items.at(i), {});
    }
}

QJsonObject CwRowsModel::itemAt(int row) const
{
    return row >= 0 && row < rowCount() ? rowAt(row) : QJsonObject();
}

// ---- feed ----

ContinueWatchingFeed::BackdropMemory *ContinueWatchingFeed::BackdropMemory::process()
{
    static BackdropMemory memory;
    return &memory;
}

// The feed is the parent of the row model, so one check that the feed is alive covers m_rows as
// well. The stores in Sources are plain pointers that the feed never deletes; they must outlive
// it.
ContinueWatchingFeed::ContinueWatchingFeed(ServerConfig server, Sources sources, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_sources(std::move(sources))
    , m_rows(new CwRowsModel(server, this))
{
}

ContinueWatchingFeed::BackdropMemory &ContinueWatchingFeed::memory() const
{
    return m_sources.memory ? *m_sources.memory : *BackdropMemory::process();
}

// The user is asked for again on each call, so a sign-in or sign-out takes effect at the next step
// and not only after a new feed is made.
cw_items::Local ContinueWatchingFeed::local() const
{
    return {m_sources.userId ? m_sources.userId() : std::nullopt, m_sources.positions, m_sources.tracker};
}

void ContinueWatchingFeed::prepareUser()
{
    const auto user = m_sources.userId ? m_sources.userId() : std::nullopt;
    if (!user)
        return;
    if (m_sources.hidden) {
        m_sources.hidden->init(*user);
        m_hidden = m_sources.hidden->snapshot(*user);
    }
    if (m_sources.tracker)
        m_sources.tracker->init(*user);
    if (m_sources.positions)
        m_sources.positions->init(*user);
}

// The order matters: offline records are merged first so that their rows also get pictures, a
// place in the sort and the hidden filter. Without a user, the offline, stored-picture and
// catalogue steps are skipped and the remaining three still run.
void ContinueWatchingFeed::finish(QList<QJsonObject> &items, bool mergeOfflineRecords)
{
    const cw_items::Local loc = local();
    if (loc.userId) {
        if (mergeOfflineRecords && m_sources.offline) {
            m_sources.offline->init(*loc.userId);
            const QList<OfflineWatchRecord> records = m_sources.offline->all(*loc.userId);
            if (!records.isEmpty())
                mergeOfflineIntoCwFlat(items, records);
        }
        if (m_sources.backdrops && !items.isEmpty()) {
            m_sources.backdrops->init();
            cw_items::applyPersistedBackdrops(items, *m_sources.backdrops);
        }
        if (m_sources.catalogue && !items.isEmpty()) {
            // This local copy keeps the four lists alive while enrichArtwork() reads them through
            // pointers.
            const Catalogue c = m_sources.catalogue();
            cw_items::enrichArtwork(items, {&c.all, &c.series, &c.bestRecentSeries, &c.updatedSeries}, m_sources.backdrops);
        }
    }
    fillMissingBackdrops(items);
    cw_items::globalSort(items, loc);
    cw_items::removeHidden(items, m_hidden);
}

void ContinueWatchingFeed::fillMissingBackdrops(QList<QJsonObject> &items)
{
    BackdropMemory &mem = memory();
    if (m_sources.backdrops) {
        // Brings stored pictures into the shared memory first, so that a title with a known
        // picture is not requested below.
        for (const QJsonObject &item : items) {
            const qint64 id = cw_items::integer(item, QStringLiteral("id"));
            if (id <= 0 || mem.urls.contains(id))
                continue;
            const QString url = m_sources.backdrops->urlFor(id);
            if (!url.isEmpty())
                mem.urls.insert(id, url);
        }
    }
    QList<qint64> missing;
    for (const QJsonObject &item : items) {
        const qint64 id = cw_items::integer(item, QStringLiteral("id"));
        // Several episodes can share one title id, hence the last test: rows with ids 7, 7 and 9,
        // none with a picture and only 9 in the memory, give a single request for 7.
        if (id > 0 && backdropOf(item).isEmpty() && !mem.urls.contains(id) && !mem.tried.contains(id) && !missing.contains(id))
            missing.append(id);
    }
    for (QJsonObject &item : items) {
        const qint64 id = cw_items::integer(item, QStringLiteral("id"));
        if (id >= 1 && backdropOf(item).isEmpty() && !mem.urls.value(id).isEmpty())
            item.insert(kBackdrop, mem.urls.value(id));
    }
    if (missing.isEmpty() || !m_sources.detailsBatch)
        return;
    // Marked before the request starts, so another pass made while it is pending does not ask
    // again. The ids stay marked when the request fails.
    for (qint64 id : missing)
        mem.tried.insert(id);
    QCoro::connect(fetchBackdrops(missing), this, [] {});
}

// The ids are taken by value because the coroutine outlives the caller's list.
QCoro::Task<> ContinueWatchingFeed::fetchBackdrops(QList<qint64> ids)
{
    QPointer<ContinueWatchingFeed> self(this);
    QList<Movie> titles;
    try {
        titles = co_await m_sources.detailsBatch(ids);
    } catch (const std::exception &e) {
        qCDebug(lcContinueWatching) << "backdrop details failed:" << e.what();
        co_return;
    }
    // The feed may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    BackdropMemory &mem = memory();
    for (const Movie &m : titles) {
        if (m.backdropUrl.isEmpty())
            continue;
        mem.urls.insert(m.id, m.backdropUrl);
        if (m_sources.backdrops)
            m_sources.backdrops->put(m.id, m.backdropUrl);
    }
    // Read after the wait, since the rows may have been replaced while the request ran.
    QList<QJsonObject> items = m_rows->rows();
    bool changed = false;
    for (QJsonObject &item : items) {
        const qint64 id = cw_items::integer(item, QStringLiteral("id"));
        if (id >= 1 && backdropOf(item).isEmpty() && !mem.urls.value(id).isEmpty()) {
            item.insert(kBackdrop, mem.urls.value(id));
            changed = true;
        }
    }
    // This bypasses apply(), so m_rowsVersion stays the same: a picture does not count as a
    // replacement of the rows.
    if (changed) {
        // Same items, same order: only the cards that got a picture repaint.
        m_rows->setItems(std::move(items));
        Q_EMIT itemsChanged();
    }
}

// itemsChanged goes out on each call, even when the new rows equal the old ones.
void ContinueWatchingFeed::apply(QList<QJsonObject> items)
{
    ++m_rowsVersion;
    m_rows->setItems(std::move(items));
    Q_EMIT itemsChanged();
}

QCoro::Task<> ContinueWatchingFeed::load()
{
    if (!m_sources.userId || !m_sources.userId() || !m_sources.serverList)
        co_return;
    QPointer<ContinueWatchingFeed> self(this);
    // Numbers the loads by start. If load 2 lands before load 1, m_lastLoadApplied is 2, and load
    // 1 then fails the test 1 < 2 and is dropped.
    const quint64 generation = ++m_loadsStarted;
    std::optional<QList<QJsonObject>> server;
    try {
        server = co_await m_sources.serverList();
    } catch (const std::exception &e) {
        // Nothing is rethrown: `server` stays unset, so an exception takes the same path as an
        // absent answer. An empty list is set and goes on to replace the rows.
        qCDebug(lcContinueWatching) << "server list failed:" << e.what();
    }
    if (!self)
        co_return;
    if (!server) {
        // The rows on screen stay; only the offline records are merged into them.
        co_await mergeOffline();
        co_return;
    }
    if (generation < m_lastLoadApplied) {
        qCDebug(lcContinueWatching) << "an older load finished after a newer one: dropped";
        co_return;
    }
    // Asked again because the user may have signed out during the wait.
    const cw_items::Local loc = local();
    if (!loc.userId)
        co_return;
    if (m_sources.tracker)
        m_sources.tracker->init(*loc.userId);
    if (m_sources.positions)
        m_sources.positions->init(*loc.userId);
    QList<QJsonObject> items = cw_items::flattenServerRows(*server, m_sources.catalogue ? m_sources.catalogue().all : QList<Movie>{}, loc);
    finish(items, true);
    m_lastLoadApplied = generation;
    apply(std::move(items));
}

QCoro::Task<> ContinueWatchingFeed::mergeOffline()
{
    const auto user = m_sources.userId ? m_sources.userId() : std::nullopt;
    if (!user || !m_sources.offline)
        co_return;
    m_sources.offline->init(*user);
    const QList<OfflineWatchRecord> records = m_sources.offline->all(*user);
    if (records.isEmpty())
        co_return;
    // Taken together with the copy of the rows, so that a call of apply() in between shows up as a
    // different number and the outdated copy is not shown.
    const quint64 version = m_rowsVersion;
    QList<QJsonObject> items = m_rows->rows();
    mergeOfflineIntoCwFlat(items, records);
    // False because the records were merged just above; the other finishing steps run again over
    // the merged rows.
    finish(items, false);
    if (version != m_rowsVersion)
        co_return;
    apply(std::move(items));
}

void ContinueWatchingFeed::applyFromHomeData(const QList<Movie> &records)
{
    QList<QJsonObject> items = cw_items::fromHomeData(records, m_sources.catalogue ? m_sources.catalogue().all : QList<Movie>{}, local());
    finish(items, true);
    // A load that started earlier and lands later is older than these rows.
    m_lastLoadApplied = m_loadsStarted;
    apply(std::move(items));
}

void ContinueWatchingFeed::onHiddenChanged()
{
    const auto user = m_sources.userId ? m_sources.userId() : std::nullopt;
    if (!user || !m_sources.hidden)
        return;
    // Stored even when no row goes away, since the next finish() filters by it. An item that is no
    // longer hidden returns only with a rebuild, as the current rows have already lost it.
    m_hidden = m_sources.hidden->snapshot(*user);
    QList<QJsonObject> items = m_rows->rows();
    const qsizetype before = items.size();
    cw_items::removeHidden(items, m_hidden);
    if (items.size() != before)
        apply(std::move(items));
}

void ContinueWatchingFeed::remove(const QJsonObject &item)
{
    const auto user = m_sources.userId ? m_sources.userId() : std::nullopt;
    if (!user)
        return;
    const QString id = CwHiddenStore::buildId(item);
    // The store notifies its listeners (this feed among them) while hiding.
    if (m_sources.hidden)
        m_sources.hidden->hide(*user, id);
    const QJsonValue fromDownloads = item.value(QStringLiteral("from_downloads"));
    if (fromDownloads.isBool() && fromDownloads.toBool() && m_sources.offline) {
        m_sources.offline->init(*user);
        // With an episode_id the offline record is removed by episode (true); without one it is
        // removed by title id (false).
        if (const auto episode = cw_items::integerOf(item.value(QStringLiteral("episode_id"))))
            m_sources.offline->remove(*user, *episode, true);
        else {
            const QJsonValue titleId = item.value(QStringLiteral("id"));
            m_sources.offline->remove(*user, titleId.isDouble() ? cw_items::integerOf(titleId).value_or(0) : 0, false);
        }
    }
    // Read after hide(), so rows already dropped by the store's notification are not put back.
    QList<QJsonObject> items = m_rows->rows();
    items.removeIf([&](const QJsonObject &row) { return CwHiddenStore::buildId(row) == id; });
    // The store's set wins when there is one. Without it the id is kept in m_hidden alone, once,
    // and lasts as long as this feed.
    if (m_sources.hidden)
        m_hidden = m_sources.hidden->snapshot(*user);
    else if (!m_hidden.contains(id))
        m_hidden.append(id);
    apply(std::move(items));
}
