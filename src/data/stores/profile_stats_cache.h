#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class Clock;

// The signed-in user's follower, following, reel and playlist counts, fetched in the
// background at sign-in so the own profile can show numbers before its own requests return.
// The counts belong to one user: they are dropped at sign-out and never shown for another.
class ProfileStatsCache : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kFreshForMs = 10 * 60 * 1000;

    // Where the counts come from: each function answers the length of one of the user's lists
    // and throws when the request fails.
    struct Source
    {
        std::function<QCoro::Task<qint64>(qint64 userId)> followers;
        std::function<QCoro::Task<qint64>(qint64 userId)> following;
        std::function<QCoro::Task<qint64>(qint64 userId)> reels;
        std::function<QCoro::Task<qint64>(qint64 userId)> playlists;
    };

    // The "{}" lets callers name only the counts they know ({.reels = 12}) without a
    // missing-initializer warning for the rest.
    struct Counts
    {
        std::optional<qint64> followers{};
        std::optional<qint64> following{};
        std::optional<qint64> reels{};
        std::optional<qint64> playlists{};
    };

    explicit ProfileStatsCache(Clock *clock, QObject *parent = nullptr);

    void setSource(Source source) { m_source = std::move(source); }

    // Fetches the four counts at once, unless a fetch runs or the user's counts are fresh.
    // A failed request keeps that count as it was and leaves the counts not fresh, so the
    // next preload asks again.
    QCoro::Task<> preload(qint64 userId);
    // Fresh: fetched or updated less than 10 minutes ago.
    [[nodiscard]] bool isFresh() const;
    [[nodiscard]] bool isLoading() const { return m_loading; }
    // The user whose counts are held, if any.
    [[nodiscard]] std::optional<qint64> userId() const { return m_userId; }
    // The counts of `userId`; all none when another user's (or nobody's) are held.
    [[nodiscard]] Counts counts(qint64 userId) const;
    // Sets the given counts of `userId` (the own profile after its own loads).
    void update(qint64 userId, const Counts &counts);
    // Forgets everything (sign-out); a fetch still running is discarded when it ends.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void adoptUser(qint64 userId);

    Clock *m_clock;
    Source m_source;
    std::optional<qint64> m_userId;
    Counts m_counts;
    std::optional<qint64> m_fetchedAtMs;
    bool m_loading = false;
    quint64 m_generation = 0;
};
