#pragma once

#include "playlist_card_model.h"
#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "data/search/smart_search.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// "/explore-playlists": the server's playlists, most liked first, filtered by name on every
// keystroke. The last list shows at once from the screen cache and is refreshed behind it; a
// refresh that fails while playlists are shown says nothing. Only the newest of overlapping loads
// (the first one, a pull, a change of playlists elsewhere) applies its answer.
class ExplorePlaylistsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // "loading", "error", "grid" or "empty".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)

public:
    explicit ExplorePlaylistsScreenState(QObject *parent = nullptr);
    explicit ExplorePlaylistsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~ExplorePlaylistsScreenState() override;

    [[nodiscard]] QString mode() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    // All playlists in the explore order, and those the grid shows for the query.
    [[nodiscard]] const QList<QJsonObject> &sorted() const { return m_sorted; }
    [[nodiscard]] const QList<QJsonObject> &shown() const { return m_shown; }
    [[nodiscard]] PlaylistCardModel *cards() const { return m_cards; }
    [[nodiscard]] QAbstractItemModel *cardsModel() const;

    // The side margin of the list screens: 24 px from a 600 px wide window, else 18 px.
    Q_INVOKABLE static int sideMargin(double width) { return width >= 600 ? 24 : 18; }

    // ---- actions ----
    // The pull to refresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void openFavorites();
    Q_INVOKABLE void back();

    QCoro::Task<> loadPlaylists();

Q_SIGNALS:
    void viewChanged();
    void queryChanged();
    void loadFinished();

protected:
    void started() override;

private:
    void refilter();

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

    QString m_query;
    QList<QJsonObject> m_sorted;
    // The sorted names made ready for the filter once per list.
    QList<SmartSearch::PreparedText> m_names;
    QList<QJsonObject> m_shown;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
    PlaylistCardModel *m_cards;
};
