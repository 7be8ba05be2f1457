#pragma once

#include "playlist_card_model.h"
#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// What the explore and liked playlist grids share: one list of server playlists that shows at
// once from the screen cache and is refreshed behind it, the cards the grid shows of it, and the
// status of the grid. A refresh that fails while playlists are shown says nothing; only the
// newest of overlapping loads (the first one, a pull, a change of playlists elsewhere) applies
// its answer. The subclass names the request and the cache entry and decides which of the
// playlists become cards (showPlaylists()).
class PlaylistGridScreenState : public ScreenState
{
    Q_OBJECT

    Q_PROPERTY(Status status READ status NOTIFY viewChanged)
    // The Error status's sentence.
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    // The Empty status's sentence and the line below it (empty when there is none).
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString emptyHint READ emptyHint CONSTANT)
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)

public:
    // Empty: the playlists loaded, but the grid has no card to show.
    enum class Status { Loading, Ready, Empty, Error };
    Q_ENUM(Status)

    ~PlaylistGridScreenState() override;

    [[nodiscard]] Status status() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] virtual QString emptyText() const = 0;
    [[nodiscard]] virtual QString emptyHint() const { return {}; }
    // The playlists as the server (or the cache) last gave them.
    [[nodiscard]] const QList<QJsonObject> &playlists() const { return m_playlists; }
    [[nodiscard]] PlaylistCardModel *cards() const { return m_cards; }
    [[nodiscard]] QAbstractItemModel *cardsModel() const;

    // ---- actions ----
    // The pull to refresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void back();

    QCoro::Task<> loadPlaylists();

Q_SIGNALS:
    void viewChanged();
    void loadFinished();

protected:
    PlaylistGridScreenState(ScreenContext context, QObject *parent);

    void started() override;

    // The screen-cache entry of the list; empty: none is read or written.
    [[nodiscard]] virtual QString cacheKey() const = 0;
    // The Error status's sentence when no request can be made (nobody signed in), else none.
    [[nodiscard]] virtual std::optional<QString> unavailable() const { return std::nullopt; }
    [[nodiscard]] virtual QCoro::Task<QList<QJsonObject>> request(ApiService &api) const = 0;
    // A new list arrived (playlists() holds it): the subclass shows its cards with setCards().
    virtual void showPlaylists() = 0;
    void setCards(QList<PlaylistCardRow> rows);
    // After the cards changed without a new list: tells the view when the grid turned empty or
    // stopped being so.
    void cardsChangedFrom(bool wasEmpty);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

private:
    QList<QJsonObject> m_playlists;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
    PlaylistCardModel *m_cards;
};
