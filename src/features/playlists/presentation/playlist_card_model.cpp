/*
 * Supplies views with playlist cards, poster titles and titles to choose from, through three list
 * models. PlaylistCardRow::fromMap() turns a server map into a card row, while the other two
 * models hold Movie rows. A new list goes in through replaceRows(), and countChanged() follows
 * only if the number of rows differs. Views then read single values through data(), by the roles
 * that roleNames() gives names to.
 */
#include "playlist_card_model.h"

#include "features/playlists/domain/playlist_rules.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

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
    // Taken before the swap, as the old number is gone afterwards: 12 cards replaced by 12 others
    // emit no countChanged(), 12 replaced by 9 do.
    const int before = rowCount();
    replaceRows(std::move(cards));
    if (before != rowCount())
        Q_EMIT countChanged();
}

QVariant PlaylistCardModel::data(const QModelIndex &index, int role) const
{
    // An index kept from a longer list can lie past the end; it gets an empty value instead of a
    // read out of range.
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
    // The maps are built once per list, so data() hands out a ready one instead of converting the
    // movie at each read. This has to happen before titles is moved away.
    QList<QVariantMap> maps;
    maps.reserve(titles.size());
    for (const Movie &m : titles)
        maps.append(m.toJson().toVariantMap());
    // m_maps changes in the callback and not after the call, because data() checks the index
    // against the rows but reads m_maps: a view reading in between would meet the old maps. The
    // callback holds the local list by reference, so it must run before this method returns.
    replaceRows(std::move(titles), [this, &maps] { m_maps = std::move(maps); });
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
        // Any id but 0 opens here, while a playlist card needs one above 0.
        return rowAt(index.row()).id != 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistTitlesModel::roleNames() const
{
    return {{MovieRole, "movie"}, {OpensRole, "opens"}};
}

void PlaylistPickModel::setTitles(QList<Movie> titles, const QSet<qint64> &chosen)
{
    // The lists match only with equal length and the same ids in the same order: 5, 8 against 8, 5
    // counts as new. On a match the rows held stay and only the marks are updated.
    bool same = titles.size() == rowCount();
    for (int i = 0; same && i < titles.size(); ++i)
        same = titles.at(i).id == rowAt(i).id;
    if (same) {
        setChosen(chosen);
        return;
    }
    const int before = rowCount();
    // Set before the rows are swapped, so a view reading SelectedRole during the swap gets marks
    // from the new set.
    m_chosen = chosen;
    replaceRows(std::move(titles));
    if (before != rowCount())
        Q_EMIT countChanged();
}

void PlaylistPickModel::setChosen(const QSet<qint64> &chosen)
{
    // The old set is kept for comparison: going from ids 3, 5 to 5, 9 signals the rows of 3 and 9
    // and leaves 5 alone. A chosen id without a row is stored but signals nothing.
    const QSet<qint64> before = m_chosen;
    m_chosen = chosen;
    for (int i = 0; i < rowCount(); ++i) {
        const qint64 id = rowAt(i).id;
        if (before.contains(id) != chosen.contains(id))
            Q_EMIT dataChanged(index(i), index(i), {SelectedRole});
    }
}

QVariant PlaylistPickModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Movie &movie = rowAt(index.row());
    switch (role) {
    case TitleRole:
        return movie.title;
    case YearRole:
        return PersianUtils::toFaDigits(movie.displayYear());
    case PosterRole:
        return movie.posterUrl;
    case SelectedRole:
        return m_chosen.contains(movie.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistPickModel::roleNames() const
{
    return {{TitleRole, "title"}, {YearRole, "year"}, {PosterRole, "posterUrl"}, {SelectedRole, "selected"}};
}
