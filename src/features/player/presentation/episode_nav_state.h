#pragma once

#include "features/player/domain/episode_order.h"

#include <QObject>
#include <QQmlEngine>

#include <QCoroTask>

#include <functional>
#include <optional>

// The previous and next episode of the series the title player plays: the episode list in
// play order (online from the server's seasons, offline from the completed downloads), the
// current episode's place in it, and the two buttons' actions.
class EpisodeNavState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The title player's state owns its episode navigation")

    // The list is loaded and holds the playing episode.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(QString previousTitle READ previousTitle NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using Loader = std::function<QCoro::Task<QList<EpisodeEntry>>()>;
    using Switcher = std::function<void(const QVariantMap &entry)>;

    explicit EpisodeNavState(QObject *parent = nullptr);

    // `load` fetches the list (it may throw: the list then stays unloaded and a later load()
    // tries again); `goTo` switches the player to an entry.
    void attach(Loader load, Switcher goTo);
    // Loads the list once; does nothing once it is loaded or while a load runs.
    QCoro::Task<> load();
    void setCurrentEpisode(std::optional<qint64> episodeId);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const QList<EpisodeEntry> &episodes() const { return m_episodes; }
    [[nodiscard]] std::optional<EpisodeEntry> previousEpisode() const;
    [[nodiscard]] std::optional<EpisodeEntry> nextEpisode() const;
    [[nodiscard]] bool available() const { return m_loaded && neighbours().current >= 0; }
    [[nodiscard]] bool hasPrevious() const { return previousEpisode().has_value(); }
    [[nodiscard]] bool hasNext() const { return nextEpisode().has_value(); }
    [[nodiscard]] QString previousTitle() const;
    [[nodiscard]] QString nextTitle() const;
    [[nodiscard]] int count() const { return int(m_episodes.size()); }

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] EpisodeOrder::Neighbours neighbours() const;
    static QString labelOf(const std::optional<EpisodeEntry> &entry);

    Loader m_load;
    Switcher m_goTo;
    QList<EpisodeEntry> m_episodes;
    std::optional<qint64> m_current;
    bool m_loaded = false;
    bool m_loading = false;
};
