#pragma once

#include "playlist_grid_screen_state.h"
#include "data/search/smart_search.h"

#include <QJsonObject>
#include <QQmlEngine>

// "/explore-playlists": the server's playlists, most liked first, filtered by name on every
// keystroke. Loading, the cache and the status are PlaylistGridScreenState's.
class ExplorePlaylistsScreenState : public PlaylistGridScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    explicit ExplorePlaylistsScreenState(QObject *parent = nullptr);
    explicit ExplorePlaylistsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~ExplorePlaylistsScreenState() override;

    [[nodiscard]] QString emptyText() const override;
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    // All playlists in the explore order, and those the grid shows for the query.
    [[nodiscard]] const QList<QJsonObject> &sorted() const { return m_sorted; }
    [[nodiscard]] const QList<QJsonObject> &shown() const { return m_shown; }

    // The side margin of the list screens: 24 px from a 600 px wide window, else 18 px.
    Q_INVOKABLE static int sideMargin(double width) { return width >= 600 ? 24 : 18; }

    // ---- actions ----
    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void openFavorites();

Q_SIGNALS:
    void queryChanged();

protected:
    [[nodiscard]] QString cacheKey() const override;
    [[nodiscard]] QCoro::Task<QList<QJsonObject>> request(ApiService &api) const override;
    void showPlaylists() override;

private:
    void refilter();

    QString m_query;
    QList<QJsonObject> m_sorted;
    // The sorted names made ready for the filter once per list.
    QList<SmartSearch::PreparedText> m_names;
    QList<QJsonObject> m_shown;
};
