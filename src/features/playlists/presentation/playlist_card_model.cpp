#include "playlist_card_model.h"

#include "features/playlists/domain/playlist_rules.h"
#include "foundation/json_read.h"

PlaylistCardRow PlaylistCardRow::fromMap(const QJsonObject &playlist, const ServerConfig &server)
{
    PlaylistCardRow row;
    row.id = PlaylistRules::idOf(playlist.value(QLatin1String("id")));
    row.coverUrl = PlaylistRules::imageUrl(server, JsonRead::text(playlist.value(QLatin1String("cover"))),
                                           ServerConfig::AbsoluteTest::HttpPrefix);
    row.name = JsonRead::text(playlist.value(QLatin1String("name")));
    row.titleCount = PlaylistRules::cardCount(playlist, {"count", "movies_count"});
    row.likeCount = PlaylistRules::cardCount(playlist, {"likes", "likes_count"});
    return row;
}

void PlaylistCardModel::setCards(QList<PlaylistCardRow> cards)
{
    const int before = rowCount();
    replaceRows(std::move(cards));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant PlaylistCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PlaylistCardRow &row = rowAt(index.row());
    switch (role) {
    case CoverRole:
        return row.coverUrl;
    case NameRole:
        return row.name;
    case TitleCountRole:
        return row.titleCount;
    case LikeCountRole:
        return row.likeCount;
    case OpensRole:
        return row.id > 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistCardModel::roleNames() const
{
    return {{CoverRole, "cover"}, {NameRole, "name"}, {TitleCountRole, "titleCount"}, {LikeCountRole, "likeCount"}, {OpensRole, "opens"}};
}

void PlaylistTitlesModel::setTitles(QList<Movie> titles)
{
    const int before = rowCount();
    m_maps.clear();
    m_maps.reserve(titles.size());
    for (const Movie &m : titles)
        m_maps.append(m.toJson().toVariantMap());
    replaceRows(std::move(titles));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant PlaylistTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case MovieRole:
        return m_maps.at(index.row());
    case OpensRole:
        return rowAt(index.row()).id != 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistTitlesModel::roleNames() const
{
    return {{MovieRole, "movie"}, {OpensRole, "opens"}};
}
