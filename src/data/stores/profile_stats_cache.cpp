/*
 * Keeps four counts for one user and refreshes them through requests that run side by side. Both
 * preload and update pass through adoptUser, which drops another user's counts before new ones are
 * stored. While preload waits, clear may run, so preload compares the generation it copied at the
 * start with the current one and discards its results if they differ. After a fetch, the freshness
 * time is set only when all four requests succeeded.
 */
#include "profile_stats_cache.h"

#include "foundation/clock.h"
#include "foundation/store_json.h"

#include <QPointer>

namespace {

// Runs one count request; none when it is missing or fails.
QCoro::Task<std::optional<qint64>> countOf(QCoro::Task<qint64> task)
{
    // A task's exception is rethrown at co_await, so catching it here keeps one failed request
    // from ending preload before the other results are stored.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<qint64> missingSource()
{
    throw std::runtime_error("no source");
    // Never reached, but it makes this function a coroutine: the exception is then held in the
    // task and caught by countOf.
    co_return 0;
}

} // namespace

ProfileStatsCache::ProfileStatsCache(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

bool ProfileStatsCache::isFresh() const
{
    // The limit itself is excluded: at 599999 ms the counts are fresh, at 600000 ms they are not.
    return m_fetchedAtMs && m_clock->nowMs() - *m_fetchedAtMs < kFreshForMs;
}

ProfileStatsCache::Counts ProfileStatsCache::counts(qint64 userId) const
{
    if (m_userId != userId)
        return {};
    return m_counts;
}

void ProfileStatsCache::adoptUser(qint64 userId)
{
    if (m_userId == userId)
        return;
    m_userId = userId;
    m_counts = {};
    m_fetchedAtMs.reset();
}

void ProfileStatsCache::clear()
{
    ++m_generation;
    m_userId.reset();
    m_counts = {};
    m_fetchedAtMs.reset();
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ProfileStatsCache::preload(qint64 userId)
{
    if (m_loading || (m_userId == userId && isFresh()))
        co_return;
    adoptUser(userId);
    m_loading = true;
    const quint64 generation = m_generation;
    // The cache may be destroyed during the waits below, so this pointer must be tested before any
    // member is touched again.
    QPointer<ProfileStatsCache> self(this);

    auto start = [&](const std::function<QCoro::Task<qint64>(qint64)> &fn) {
        return countOf(fn ? fn(userId) : missingSource());
    };
    // Started together; awaited one after another.
    auto followers = start(m_source.followers);
    auto following = start(m_source.following);
    auto reels = start(m_source.reels);
    auto playlists = start(m_source.playlists);
    const auto nFollowers = co_await std::move(followers);
    const auto nFollowing = co_await std::move(following);
    const auto nReels = co_await std::move(reels);
    const auto nPlaylists = co_await std::move(playlists);

    if (!self || generation != m_generation)
        co_return; // signed out meanwhile: a newer state owns the flag
    m_loading = false;
    if (m_userId != userId)
        co_return; // another user's counts were set meanwhile
    if (nFollowers)
        m_counts.followers = *nFollowers;
    if (nFollowing)
        m_counts.following = *nFollowing;
    if (nReels)
        m_counts.reels = *nReels;
    if (nPlaylists)
        m_counts.playlists = *nPlaylists;
    if (nFollowers && nFollowing && nReels && nPlaylists)
        m_fetchedAtMs = m_clock->nowMs();
    else
        qCWarning(lcStores) << "ProfileStatsCache: some counts could not be fetched; kept the previous ones";
    Q_EMIT changed();
}

void ProfileStatsCache::update(qint64 userId, const Counts &counts)
{
    adoptUser(userId);
    if (counts.followers)
        m_counts.followers = counts.followers;
    if (counts.following)
        m_counts.following = counts.following;
    if (counts.reels)
        m_counts.reels = counts.reels;
    if (counts.playlists)
        m_counts.playlists = counts.playlists;
    m_fetchedAtMs = m_clock->nowMs();
    Q_EMIT changed();
}
