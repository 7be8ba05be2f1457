#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "foundation/list_model.h"

#include <QJsonObject>
#include <QSet>
#include <QVariant>
#include <QVariantMap>

// One playlist card of the explore and liked grids.
struct PlaylistCardRow
{
    // The id as a number; 0 or less when the map carries none that reads (the card then does
    // nothing when tapped).
    qint64 id = 0;
    QString coverUrl;
    QString name;
    // As the server sent them (a number or a numeric text); the card writes them in Persian digits.
    QVariant titleCount;
    QVariant likeCount;

    // A card of a server playlist map; covers take the image-path rule's "http" prefix variant.
    static PlaylistCardRow fromMap(const QJsonObject &playlist, const ServerConfig &server);
};

class PlaylistCardModel : public ListModel<PlaylistCardRow>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { CoverRole = Qt::UserRole + 1, NameRole, TitleCountRole, LikeCountRole, OpensRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    void setCards(QList<PlaylistCardRow> cards);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};

// The titles of the playlist page's poster grid.
class PlaylistTitlesModel : public ListModel<Movie>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MovieRole = Qt::UserRole + 1, OpensRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    void setTitles(QList<Movie> titles);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    QList<QVariantMap> m_maps;
};

// The titles a playlist screen offers to choose (a kind's first page, search results): each row
// with its poster, title, year in Persian digits and whether it is chosen.
class PlaylistPickModel : public ListModel<Movie>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, YearRole, PosterRole, SelectedRole };
    using ListModel::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    // New rows, marked against the chosen ids; the same titles in the same order only update
    // their marks.
    void setTitles(QList<Movie> titles, const QSet<qint64> &chosen);
    // The marks of the rows held, after the chosen ids changed.
    void setChosen(const QSet<qint64> &chosen);
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    QSet<qint64> m_chosen;
};
