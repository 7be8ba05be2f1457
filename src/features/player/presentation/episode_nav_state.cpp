/*
 * Keeps the episode list and the playing episode's id, and works out the neighbours anew on each
 * request, so no derived value has to be kept in step. attach() must come before load(), which
 * otherwise ends at once. A new list and a new id are both announced through changed(), and
 * previous() and next() hand the chosen entry to the switcher as a map.
 */
#include "episode_nav_state.h"

#include "data/playback/player_log.h"
#include "foundation/persian_utils.h"

#include <QPointer>

EpisodeNavState::EpisodeNavState(QObject *parent)
    : QObject(parent)
{
}

void EpisodeNavState::attach(Loader load, Switcher goTo)
{
    m_load = std::move(load);
    m_goTo = std::move(goTo);
}

QCoro::Task<> EpisodeNavState::load()
{
    if (m_loaded || m_loading || !m_load)
        co_return;
    // The object can be deleted while the loader is awaited, so members are touched afterwards
    // only if this pointer is still set, in the failure branch too.
    QPointer<EpisodeNavState> self(this);
    m_loading = true;
    try {
        QList<EpisodeEntry> episodes = co_await m_load();
        if (!self)
            co_return;
        m_episodes = std::move(episodes);
        m_loaded = true;
        m_loading = false;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_loading = false;
        qCWarning(lcPlayer).noquote() << "player: episode list not loaded:" << e.what();
    }
}

void EpisodeNavState::setCurrentEpisode(std::optional<qint64> episodeId)
{
    if (m_current == episodeId)
        return;
    m_current = episodeId;
    Q_EMIT changed();
}

EpisodeOrder::Neighbours EpisodeNavState::neighbours() const
{
    if (!m_loaded)
        return {};
    return EpisodeOrder::neighbours(m_episodes, m_current);
}

std::optional<EpisodeEntry> EpisodeNavState::previousEpisode() const
{
    const auto n = neighbours();
    // A negative index stands for no neighbour; others index m_episodes directly.
    return n.previous >= 0 ? std::optional<EpisodeEntry>(m_episodes[n.previous]) : std::nullopt;
}

std::optional<EpisodeEntry> EpisodeNavState::nextEpisode() const
{
    const auto n = neighbours();
    return n.next >= 0 ? std::optional<EpisodeEntry>(m_episodes[n.next]) : std::nullopt;
}

QString EpisodeNavState::labelOf(const std::optional<EpisodeEntry> &entry)
{
    if (!entry)
        return {};
    // One positive number is enough for the numbered label: season 0 with episode 3 gets it,
    // season 0 with episode 0 shows the title.
    if (entry->seasonNumber <= 0 && entry->episodeNumber <= 0)
        return entry->title;
    return PersianUtils::toFaDigits(QStringLiteral("فصل %1 · قسمت %2").arg(entry->seasonNumber).arg(entry->episodeNumber));
}

QString EpisodeNavState::previousTitle() const
{
    return labelOf(previousEpisode());
}

QString EpisodeNavState::nextTitle() const
{
    return labelOf(nextEpisode());
}

void EpisodeNavState::previous()
{
    if (const auto entry = previousEpisode(); entry && m_goTo)
        m_goTo(entry->toMap());
}

void EpisodeNavState::next()
{
    if (const auto entry = nextEpisode(); entry && m_goTo)
        m_goTo(entry->toMap());
}
