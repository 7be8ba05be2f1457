/*
 * Runs the media players behind a feed of reels. A controller takes one player through opening,
 * playing and disposal, and the pool keeps controllers by reel id around the current page. A page
 * change pauses every entry, evicts distant ones and loads the page's reel; once that plays, the
 * next page is opened ahead. The coroutines can outlive the objects they work on, so they keep
 * QPointer guards and check them, along with the state flags, after a wait before going on.
 */
#include "reel_player_pool.h"

#include "reel_list.h"
#include "reel_record.h"

#include "data/api/server_config.h"
#include "foundation/signal_wait.h"

#include <QSet>

#include <chrono>

#include <stdexcept>

namespace {

// Runs a task that nobody awaits to its end; it handles its own failures.
void detach(QCoro::Task<> task)
{
    // QCoro tasks start when called and run on after their Task object is destroyed, so dropping
    // it here does not cancel the work.
    Q_UNUSED(task)
}

} // namespace

// ---- ReelController ----

QList<QPair<QString, QString>> ReelController::playerProperties()
{
    // The read-ahead limit applies to each player, so five open entries read ahead about 160 MiB
    // at most (5 x 32). loop-file starts a reel over when it ends.
    return {
        {QStringLiteral("network-timeout"), QStringLiteral("30")},
        {QStringLiteral("cache-secs"), QStringLiteral("15")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("32MiB")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("15")},
        {QStringLiteral("force-seekable"), QStringLiteral("yes")},
        {QStringLiteral("loop-file"), QStringLiteral("yes")},
        {QStringLiteral("framedrop"), QStringLiteral("vo")},
        {QStringLiteral("video-sync"), QStringLiteral("audio")},
    };
}

ReelController::ReelController(ReelPlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
}

ReelController::~ReelController()
{
    // Whoever waits for a running initialisation hears of the entry's end; the initialisation
    // itself ends on its own once the released player answers.
    dispose();
}

QCoro::Task<> ReelController::initialize(QString url, bool muted)
{
    if (m_initializing) {
        const QPointer<ReelController> self(this);
        // The wait ends with the initialisation or with the entry; an open has its own time-out.
        co_await signalWithin(this, &ReelController::initializeFinished, std::chrono::hours(12));
        if (!self || m_disposed)
            co_return;
        // Callers that waited get the same exception as the caller that started the opening.
        if (m_initError)
            std::rethrow_exception(m_initError);
        co_return;
    }
    // An opening that failed after its player was made leaves m_created set, so this entry is not
    // tried again; the pool drops it and makes a new one.
    if (m_created || m_ready || m_disposed)
        co_return;
    co_await doInitialize(std::move(url), muted);
}

QCoro::Task<> ReelController::doInitialize(QString url, bool muted)
{
    if (m_created || m_ready || m_disposed)
        co_return;
    const QPointer<ReelController> self(this);
    m_initializing = true;
    m_initError = nullptr;
    // The running flag and the error are set before the signals go out, so whoever they wake
    // already sees the outcome.
    const auto finish = [this](std::exception_ptr error) {
        m_initializing = false;
        m_initError = error;
        Q_EMIT stateChanged();
        Q_EMIT initializeFinished();
    };

    // The local shared pointer keeps the player alive through the waits below, even when the entry
    // and its own pointer are destroyed.
    std::shared_ptr<ReelPlayer> player = m_factory ? m_factory() : nullptr;
    if (!player) {
        const auto error = std::make_exception_ptr(std::runtime_error("no player could be made"));
        // Storing the error serves callers waiting in initialize; the rethrow below serves this
        // one.
        finish(error);
        std::rethrow_exception(error);
    }
    // Stored before the first wait, so that dispose can reach and release a player that is still
    // opening.
    m_player = player;
    m_created = true;
    Q_EMIT stateChanged();

    // Disposal releases the player at once; an initialisation that finds the entry disposed
    // (or gone) after a wait stops there, releasing it once more in case it was made after.
    const auto cutShort = [&self, &player, this, &finish] {
        // The guard is tested first, because m_disposed can only be read while the entry exists.
        if (self && !m_disposed)
            return false;
        player->release();
        // Being cut short is not a failure: no error is stored, and waiting callers return
        // quietly.
        if (self)
            finish(nullptr);
        return true;
    };

    co_await player->applyProperties(playerProperties());
    if (cutShort())
        co_return;
    try {
        co_await player->open(url);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // An opening that fails after disposal counts as cut short, so its error is neither stored
        // nor thrown.
        if (self)
            finish(self->m_disposed ? nullptr : error);
        // Tested again because slots run by finish may have disposed or deleted the entry.
        if (!self || m_disposed) {
            player->release();
            co_return;
        }
        std::rethrow_exception(error);
    }
    if (cutShort())
        co_return;
    co_await applyMute(player, muted);
    if (cutShort())
        co_return;
    player->pause();
    // Set only after the pause, so an entry becomes usable with its player opened, its mute
    // setting applied and playback paused.
    m_ready = true;
    finish(nullptr);
}

QCoro::Task<> ReelController::applyMute(std::shared_ptr<ReelPlayer> player, bool muted)
{
    // The answer goes into a variable first: g++ 12 mishandles a co_await inside a condition.
    const bool set = co_await player->setMuteProperty(muted);
    // The volume is a fallback for when the mute property could not be set: 0 silences the player
    // and 100 restores it. Otherwise the volume is left alone.
    if (!set)
        player->setVolume(muted ? 0.0 : 100.0);
}

QCoro::Task<> ReelController::play(bool muted)
{
    if (!isUsable())
        co_return;
    const QPointer<ReelController> self(this);
    const std::shared_ptr<ReelPlayer> player = m_player;
    co_await applyMute(player, muted);
    // The entry may have been disposed or deleted during the wait, and its player must then not
    // start.
    if (!self || !isUsable())
        co_return;
    player->play();
}

void ReelController::pause()
{
    if (isUsable())
        m_player->pause();
}

QCoro::Task<> ReelController::setMuted(bool muted)
{
    if (!isUsable())
        co_return;
    co_await applyMute(m_player, muted);
}

void ReelController::dispose()
{
    if (m_disposed)
        return;
    // The flags change before the player is touched, so isUsable is false at once and a suspended
    // initialisation stops at its next check. m_player is kept, so player() and videoSource()
    // still reach the released player.
    m_disposed = true;
    m_ready = false;
    if (m_player) {
        m_player->pause();
        m_player->stop();
        m_player->release();
    }
    Q_EMIT stateChanged();
}

// ---- ReelFeedPool ----

ReelFeedPool::ReelFeedPool(ReelList *reels, const ServerConfig &server, ReelPlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_reels(reels)
    , m_server(std::make_unique<ServerConfig>(server))
    , m_factory(std::move(factory))
{
}

ReelFeedPool::~ReelFeedPool()
{
    close();
}

void ReelFeedPool::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    for (const Entry &e : m_entries) {
        // Each task is started without being awaited, so mutedChanged may go out before every
        // player has taken the setting.
        if (e.controller && e.controller->isUsable())
            detach(e.controller->setMuted(muted));
    }
    Q_EMIT mutedChanged();
}

void ReelFeedPool::setVideoLoading(bool on)
{
    if (m_videoLoading == on)
        return;
    m_videoLoading = on;
    Q_EMIT videoLoadingChanged();
}

qint64 ReelFeedPool::reelIdAt(int page) const
{
    // The same -1 that ReelRecord::idOf gives for an unreadable id, so callers cover both cases by
    // testing for an id above 0.
    if (!m_reels || !m_reels->contains(page))
        return -1;
    return ReelRecord::idOf(m_reels->at(page));
}

QString ReelFeedPool::videoUrlAt(int page) const
{
    if (!m_reels || !m_reels->contains(page))
        return {};
    return ReelRecord::videoUrl(m_reels->at(page), *m_server);
}

ReelController *ReelFeedPool::controllerFor(qint64 reelId) const
{
    for (const Entry &e : m_entries) {
        if (e.reelId == reelId)
            return e.controller;
    }
    return nullptr;
}

ReelController *ReelFeedPool::controllerForPage(int page) const
{
    const qint64 id = reelIdAt(page);
    return id > 0 ? controllerFor(id) : nullptr;
}

QList<qint64> ReelFeedPool::reelIds() const
{
    QList<qint64> out;
    for (const Entry &e : m_entries)
        out.append(e.reelId);
    return out;
}

ReelController *ReelFeedPool::addEntry(qint64 reelId)
{
    auto *controller = new ReelController(m_factory, this);
    // Added before its opening starts, so that controllerFor finds it meanwhile and the reel does
    // not get a second player.
    m_entries.push_back(Entry{reelId, controller});
    Q_EMIT entriesChanged();
    return controller;
}

void ReelFeedPool::dropEntry(qint64 reelId, ReelController *controller)
{
    if (!controller)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // Both must match: a later load may have put a new entry under the same reel id, and that
        // one has to stay.
        if (it->reelId == reelId && it->controller == controller) {
            m_entries.erase(it);
            Q_EMIT entriesChanged();
            break;
        }
    }
    controller->dispose();
    // Deletion is deferred because this can run while the controller's own coroutine or signal is
    // still on the call stack.
    controller->deleteLater();
}

void ReelFeedPool::pauseAllExcept(const ReelController *keep)
{
    for (const Entry &e : m_entries) {
        if (e.controller && e.controller != keep)
            e.controller->pause();
    }
}

void ReelFeedPool::pauseAll()
{
    pauseAllExcept(nullptr);
}

QCoro::Task<> ReelFeedPool::showPage(int page)
{
    // Done before any wait, so the previous reel stops at once and not only when the new one has
    // opened.
    pauseAll();
    // Entries left more than two pages behind go at once, opening or not: paging faster than
    // reels open would otherwise keep a player for every page passed until one plays.
    evictFarControllers(page);
    setVideoLoading(true);
    co_await loadVideoForPage(page);
}

QCoro::Task<> ReelFeedPool::loadVideoForPage(int page)
{
    if (m_closed)
        co_return;
    // Set before the first wait, so that suspended loads of other pages fail their page check when
    // they resume.
    m_currentPage = page;
    const qint64 id = reelIdAt(page);
    const QString url = videoUrlAt(page);
    if (id <= 0 || url.isEmpty()) {
        // Nothing to load: the card shows its cover without a spinner.
        setVideoLoading(false);
        co_return;
    }
    const QPointer<ReelFeedPool> self(this);
    const int generation = m_generation;
    // If page 3 is still opening when the user moves to page 4, m_currentPage is 4 and the load of
    // page 3 will not play. The id check catches a list whose reels have shifted under the same
    // page number.
    const auto stillCurrent = [&] {
        return self && !m_closed && generation == m_generation && page == m_currentPage && reelIdAt(page) == id;
    };

    if (ReelController *existing = controllerFor(id); existing && existing->isUsable()) {
        pauseAllExcept(existing);
        co_await existing->play(m_muted);
        if (!self || m_closed)
            co_return;
        // A newer load now owns the spinner, the eviction and the preload.
        if (page != m_currentPage)
            co_return;
        setVideoLoading(false);
        // Paging forward resumes the entry opened ahead, so eviction runs here too: otherwise
        // every page passed would keep its player until the next reload.
        evictFarControllers(page);
        co_await preloadNext(page + 1);
        co_return;
    }

    setVideoLoading(true);
    // An entry found here is not usable yet, for instance because preloadNext is still opening it;
    // initialize then waits for that opening.
    ReelController *made = controllerFor(id);
    if (!made)
        made = addEntry(id);
    // Eviction or a reload can delete the entry while it opens.
    const QPointer<ReelController> entry(made);
    try {
        co_await made->initialize(url, m_muted);
    } catch (...) {
        if (!self)
            co_return;
        dropEntry(id, entry);
        // The reel shows its cover; a later visit tries again with a new entry.
        if (!m_closed && page == m_currentPage && generation == m_generation)
            setVideoLoading(false);
        co_return;
    }
    if (!self || m_closed || !entry)
        co_return;
    // A load that lost its page leaves an opened entry paused in the pool, where a return to that
    // page can resume it.
    if (!stillCurrent() || !entry->isUsable()) {
        entry->pause();
        co_return;
    }
    pauseAllExcept(entry);
    co_await entry->play(m_muted);
    if (!self || m_closed)
        co_return;
    if (page == m_currentPage)
        setVideoLoading(false);
    evictFarControllers(page);
    co_await preloadNext(page + 1);
}

QCoro::Task<> ReelFeedPool::preloadNext(int page)
{
    // On the last page, page + 1 lies outside the list and nothing is opened ahead.
    if (m_closed || !m_reels || !m_reels->contains(page))
        co_return;
    const qint64 id = reelIdAt(page);
    const QString url = videoUrlAt(page);
    if (id <= 0 || url.isEmpty() || controllerFor(id))
        co_return;
    const QPointer<ReelFeedPool> self(this);
    ReelController *made = addEntry(id);
    const QPointer<ReelController> entry(made);
    try {
        co_await made->initialize(url, m_muted);
    } catch (...) {
        // The failure stays silent, and with the entry gone a visit to that page starts afresh.
        if (self)
            dropEntry(id, entry);
    }
}

void ReelFeedPool::evictFarControllers(int page)
{
    if (!m_reels || !m_reels->contains(page))
        return;
    QSet<qint64> keep;
    // Page 5 of a list of 10 keeps pages 3 to 7, page 0 keeps 0 to 2, and page 9 keeps 7 to 9.
    for (int p = std::max(0, page - 2); p <= page + 2 && m_reels->contains(p); ++p) {
        const qint64 id = reelIdAt(p);
        if (id > 0)
            keep.insert(id);
    }
    std::vector<Entry> far;
    // Distant entries leave m_entries before any is disposed, because dispose emits stateChanged
    // and a connected slot may call back into the pool.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (keep.contains(it->reelId)) {
            ++it;
        } else {
            far.push_back(*it);
            it = m_entries.erase(it);
        }
    }
    if (far.empty())
        return;
    for (const Entry &e : far) {
        if (e.controller) {
            e.controller->dispose();
            e.controller->deleteLater();
        }
    }
    Q_EMIT entriesChanged();
}

void ReelFeedPool::disposeAll()
{
    // Emptied first, so slots that run during disposal see a pool without these entries.
    const std::vector<Entry> all = std::exchange(m_entries, {});
    for (const Entry &e : all) {
        if (e.controller) {
            e.controller->dispose();
            e.controller->deleteLater();
        }
    }
    if (!all.empty())
        Q_EMIT entriesChanged();
}

void ReelFeedPool::close()
{
    if (m_closed)
        return;
    // Set before the disposal, so that a load woken by it already finds the pool closed.
    m_closed = true;
    disposeAll();
    // Loads return early once the pool is closed, so the spinner has to be cleared here.
    setVideoLoading(false);
}
