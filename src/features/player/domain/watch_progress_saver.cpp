/*
 * Writes watch progress to the local stores and the server. Timers call saveNow(), which runs
 * save() detached; save() takes a snapshot from the progress callback and either hands it to
 * saveOffline(), which works without waiting, or writes the position locally and then talks to the
 * server. saveOnClose() does the last save from copied values, since the object may be destroyed
 * before the server answers. The saves share two pieces of state: the last known user, and the
 * episode whose siblings are already frozen.
 */
#include "watch_progress_saver.h"

#include "foundation/detached.h"
#include "foundation/secret_redaction.h"

#include "data/playback/player_log.h"
#include "data/playback/player_rules.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "foundation/clock.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <exception>

using PlayerRules::offlineSaveWrites;
using PlayerRules::savedPositionSeconds;
using PlayerRules::wholeSeconds;

namespace {

// A failure as it may be logged: the API's own message, else the text without the query of
// any URL in it (it may carry a token).
QString failureText(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return SecretRedaction::forDisplay(QString::fromUtf8(e.what())).trimmed();
}

QJsonArray toArray(const ApiService::MapList &list)
{
    QJsonArray items;
    for (const QJsonObject &o : list)
        items.append(o);
    return items;
}

} // namespace

WatchProgressSaver::WatchProgressSaver(Clock *clock, ApiService *api, Stores stores, CurrentUser currentUser,
                                       Progress progress, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_api(api)
    , m_stores(stores)
    , m_currentUser(std::move(currentUser))
    , m_progress(std::move(progress))
{
}

// An exception from the callback is read as no user, which lets the saves fall back on the user
// they already know.
std::optional<qint64> WatchProgressSaver::currentUser() const
{
    if (!m_currentUser)
        return std::nullopt;
    try {
        return m_currentUser();
    } catch (...) {
        return std::nullopt;
    }
}

// One missing store turns saving off altogether; the code behind this check uses the pointers
// without testing them again.
bool WatchProgressSaver::hasStores() const
{
    return m_stores.positions && m_stores.watchTracker && m_stores.linkPreference && m_stores.cwHidden
        && m_stores.offlineWatch;
}

void WatchProgressSaver::start()
{
    // The timers are created and connected only once. Connecting again at each restart would make
    // one timeout save several times.
    if (!m_firstSaveTimer) {
        m_firstSaveTimer = m_clock->createTimer(this);
        m_firstSaveTimer->setSingleShot(true);
        connect(m_firstSaveTimer, &ClockTimer::timeout, this, &WatchProgressSaver::saveNow);
        m_autoSaveTimer = m_clock->createTimer(this);
        m_autoSaveTimer->setSingleShot(false);
        connect(m_autoSaveTimer, &ClockTimer::timeout, this, &WatchProgressSaver::saveNow);
    }
    // Both timers run side by side from the same moment, so saves fall at 3 s, 10 s, 20 s, 30 s
    // and so on. A restart begins that count anew.
    m_firstSaveTimer->stop();
    m_autoSaveTimer->stop();
    m_firstSaveTimer->start(kFirstSaveMs);
    m_autoSaveTimer->start(kAutoSaveMs);
}

void WatchProgressSaver::stop()
{
    if (m_firstSaveTimer)
        m_firstSaveTimer->stop();
    if (m_autoSaveTimer)
        m_autoSaveTimer->stop();
}

bool WatchProgressSaver::isRunning() const
{
    return m_autoSaveTimer && m_autoSaveTimer->isActive();
}

void WatchProgressSaver::saveNow()
{
    runDetached(save());
}

QCoro::Task<> WatchProgressSaver::save(std::optional<qint64> positionSeconds)
{
    const WatchProgress progress = m_progress();
    if (progress.offline) {
        saveOffline(progress, positionSeconds);
        co_return;
    }
    // An online save prefers the user signed in now and uses the last known one only when the
    // callback yields none.
    const auto user = currentUser() ? currentUser() : m_userId;
    if (!user || !hasStores())
        co_return;
    m_userId = user;
    // A given position wins even when it is 0: save(0) writes 0 although the player stands
    // elsewhere. The save is dropped only if the duration is 0 as well.
    const qint64 pos = positionSeconds.value_or(savedPositionSeconds(progress.positionMs, progress.lastKnownPositionMs));
    const qint64 dur = wholeSeconds(progress.durationMs);
    if (pos == 0 && dur == 0)
        co_return;

    // Everything the save needs is taken now: the player may be gone when the server answers.
    QPointer<WatchProgressSaver> self(this);
    // The service is held by a guarded pointer and tested again after each wait, because it may be
    // destroyed while the coroutine is suspended. The store pointers are copied, as the members go
    // away with this object.
    QPointer<ApiService> api = m_api;
    const Stores stores = m_stores;
    const qint64 titleId = progress.titleId;
    const std::optional<qint64> episode = progress.episodeId;

    // Comes before the first wait, so the position is kept locally even when the server cannot be
    // reached or there is no service.
    stores.positions->record(*user, titleId, episode, pos, dur);

    // Runs once per episode: after episode 11 was frozen, a save of 12 freezes again, and further
    // saves of 12 skip this. The id is remembered only after success, so a failed attempt is
    // repeated at the next save, while the current save goes on to send its status.
    if (episode && m_frozenEpisodeId != episode && api) {
        try {
            const ApiService::MapList list = co_await api->getContinueWatching(*user);
            if (!api)
                co_return;
            stores.watchTracker->freezeOtherEpisodes(*user, titleId, episode, toArray(list));
            if (self)
                self->m_frozenEpisodeId = episode;
        } catch (const std::exception &e) {
            qCWarning(lcPlayer).noquote() << "player: freezing the other episodes failed:" << failureText(e);
        }
    }
    if (!api)
        co_return;
    // The three store updates stand behind the request in the same try, so an exception from the
    // server skips them and is reported as a failed save.
    try {
        co_await api->saveWatchStatus(*user, titleId, pos, dur, episode, progress.quality);
        if (!api)
            co_return;
        stores.watchTracker->record(*user, titleId, episode);
        if (!progress.videoUrl.isEmpty())
            stores.linkPreference->set(*user, titleId, episode, progress.videoUrl);
        stores.cwHidden->unhide(*user, CwHiddenStore::buildIdFromParts(titleId, episode, progress.isSeries));
        if (self)
            Q_EMIT self->saveFinished(true);
    } catch (const std::exception &e) {
        qCWarning(lcPlayer).noquote() << "❌ saveWatchStatus FAILED:" << failureText(e);
        if (self)
            Q_EMIT self->saveFinished(false);
    }
}

void WatchProgressSaver::saveOffline(const WatchProgress &progress, std::optional<qint64> positionSeconds)
{
    // The order is the reverse of the online save: the known user comes first, and the callback is
    // asked only when there is none.
    const auto user = m_userId ? m_userId : currentUser();
    if (!user || !hasStores())
        return;
    m_userId = user;
    const qint64 pos = positionSeconds.value_or(savedPositionSeconds(progress.positionMs, progress.lastKnownPositionMs));
    qint64 dur = wholeSeconds(progress.durationMs);
    if (pos == 0 && dur == 0)
        return;
    const bool isEpisode = progress.episodeId.has_value();
    // An episode is recorded under its own id and a film under the title id. The isEpisode flag
    // goes along to the store, so episode 42 and film 42 are asked for differently.
    const qint64 contentId = isEpisode ? *progress.episodeId : progress.titleId;
    OfflineWatchStore *store = m_stores.offlineWatch;
    store->init(*user);
    const auto existing = store->get(*user, contentId, isEpisode);
    // Without a duration from the player, the engine's is taken if it is at least 1000 ms, then
    // the one in the existing record, else 0. This keeps a known duration from being overwritten
    // with 0.
    if (dur < 1) {
        if (progress.engineDurationMs >= 1000)
            dur = wholeSeconds(progress.engineDurationMs);
        else if (existing && existing->dur >= 1)
            dur = existing->dur;
        else
            dur = 0;
    }
    // The stored position, or none for a first record, goes into the rule that decides whether
    // this save may write. A refusal leaves the record untouched and sends no signal.
    if (!offlineSaveWrites(pos, existing ? std::optional<qint64>(existing->pos) : std::nullopt))
        return;
    OfflineWatchEntry entry;
    entry.contentId = contentId;
    entry.isEpisode = isEpisode;
    entry.position = pos;
    entry.duration = dur;
    entry.title = isEpisode && !progress.seriesTitle.isEmpty() ? progress.seriesTitle : progress.title;
    entry.rowTitle = progress.rowTitle;
    entry.poster = progress.posterUrl;
    entry.backdrop = progress.backdropUrl;
    entry.seriesId = progress.seriesId;
    entry.seasonNumber = progress.seasonNumber;
    entry.episodeNumber = progress.episodeNumber;
    entry.filePath = progress.videoUrl;
    entry.quality = progress.quality;
    store->record(*user, entry);
    try {
        // An episode's id is built from the series id and the episode id, a film's from the title
        // id alone. A failure here is ignored, since the record is already written and still has
        // to be announced.
        const QString id = isEpisode ? CwHiddenStore::buildIdFromParts(progress.seriesId, contentId, true, true)
                                     : CwHiddenStore::buildIdFromParts(progress.titleId, std::nullopt, false, true);
        m_stores.cwHidden->unhide(*user, id);
    } catch (...) {
    }
    Q_EMIT offlineRecorded();
}

void WatchProgressSaver::saveOnClose()
{
    // Stops the timers first, so that no scheduled save starts after the last one.
    stop();
    const WatchProgress progress = m_progress();
    const qint64 pos = savedPositionSeconds(progress.positionMs, progress.lastKnownPositionMs);
    const qint64 dur = wholeSeconds(progress.durationMs);
    // Only the user already known is used, without asking the callback; if none was set and no
    // save found one, nothing is written.
    const std::optional<qint64> user = m_userId;
    if (!user || (pos <= 0 && dur <= 0))
        return;
    if (progress.offline) {
        saveOffline(progress, pos);
        return;
    }
    if (!hasStores())
        return;
    const qint64 titleId = progress.titleId;
    const std::optional<qint64> episode = progress.episodeId;
    // The last save outlives the player: it uses only the values taken here and the shared
    // services, and stops if those are gone.
    const bool freeze = episode && m_frozenEpisodeId != episode;
    // The lambda captures nothing and takes its data as parameters. Parameters are moved or copied
    // into the coroutine's frame, while captures would live in the temporary lambda object, which
    // is gone after this statement although the coroutine may still be waiting.
    runDetached([](QPointer<ApiService> api, Stores stores, qint64 userId, qint64 title, std::optional<qint64> episodeId,
              qint64 position, qint64 duration, QString quality, QString url, bool isSeries,
              bool freezeFirst) -> QCoro::Task<> {
        if (!api)
            co_return;
        try {
            // A failed freeze is swallowed, so the position is still sent afterwards.
            if (freezeFirst) {
                const ApiService::MapList list = co_await api->getContinueWatching(userId);
                if (!api)
                    co_return;
                stores.watchTracker->freezeOtherEpisodes(userId, title, episodeId, toArray(list));
            }
        } catch (...) {
        }
        if (!api)
            co_return;
        try {
            co_await api->saveWatchStatus(userId, title, position, duration, episodeId, quality);
        } catch (const std::exception &e) {
            qCWarning(lcPlayer).noquote() << "❌ saveWatchStatus FAILED:" << failureText(e);
        }
        if (!api)
            co_return;
        stores.watchTracker->record(userId, title, episodeId);
        if (!url.isEmpty())
            stores.linkPreference->set(userId, title, episodeId, url);
        stores.cwHidden->unhide(userId, CwHiddenStore::buildIdFromParts(title, episodeId, isSeries));
    }(m_api, m_stores, *user, titleId, episode, pos, dur, progress.quality, progress.videoUrl, progress.isSeries, freeze));
    // Written here and not inside the coroutine, so the local position is stored before this
    // method returns, whatever becomes of the request.
    m_stores.positions->record(*user, titleId, episode, pos, dur);
}
