/*
 * Serves actor tiles to QML lists, working out most role values from each tile's raw record
 * through ActorFormat when they are asked for. The avatar address is kept apart from the record,
 * so a portrait found later can be filled in without rebuilding the list. One model covers both
 * the directory and the favourite cards, which differ in their initials and works texts.
 */
#include "actor_tiles_model.h"

#include "features/actors/domain/actor_format.h"
#include "foundation/persian_utils.h"

QHash<int, QByteArray> ActorTilesModel::roleNames() const
{
    return {
        {ActorIdRole, "actorId"},
        {NameRole, "name"},
        {NameEnRole, "nameEn"},
        {DisplayNameRole, "displayName"},
        {AvatarRole, "avatarUrl"},
        {DirectoryInitialRole, "directoryInitial"},
        {WorksTextRole, "worksText"},
        {FavouriteInitialRole, "favouriteInitial"},
        {RoleBadgeRole, "roleBadge"},
        {WorksLineRole, "worksLine"},
    };
}

QVariant ActorTilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ActorTile &t = rowAt(index.row());
    switch (role) {
    case ActorIdRole:
        return t.id;
    case NameRole:
        return ActorFormat::textOf(t.record.value(QStringLiteral("name")));
    case NameEnRole:
        return ActorFormat::latinName(t.record);
    case DisplayNameRole:
        return ActorFormat::displayName(t.record);
    case AvatarRole:
        return t.avatarUrl;
    case DirectoryInitialRole:
        return ActorFormat::directoryInitial(t.record);
    case WorksTextRole: {
        const int works = ActorFormat::directoryWorks(t.record);
        // A count of 0 or an unreadable one gives an empty text here, whereas the favourites'
        // works line shows a zero.
        return works > 0 ? PersianUtils::toFaDigits(QString::number(works)) + QStringLiteral(" اثر") : QString();
    }
    case FavouriteInitialRole:
        return ActorFormat::favouriteInitial(t.record);
    case RoleBadgeRole:
        return ActorFormat::roleBadge(t.record);
    case WorksLineRole:
        return ActorFormat::favouriteWorksLine(t.record);
    default:
        return {};
    }
}

void ActorTilesModel::setTiles(QList<ActorTile> tiles)
{
    const int before = rowCount();
    replaceRows(std::move(tiles));
    // Rows may be replaced without a count signal when the new list is equally long.
    if (before != rowCount())
        Q_EMIT countChanged();
}

void ActorTilesModel::addTiles(QList<ActorTile> tiles)
{
    // An empty batch changes nothing, so it must not announce a new count.
    if (tiles.isEmpty())
        return;
    appendRows(std::move(tiles));
    Q_EMIT countChanged();
}

void ActorTilesModel::setPortrait(qint64 id, const QString &url)
{
    for (int i = 0; i < rowCount(); ++i) {
        const ActorTile &t = rowAt(i);
        // Goes through the whole list, so repeated entries of one actor are all filled; a tile
        // that already has a picture keeps it.
        if (t.id != id || !t.avatarUrl.isEmpty())
            continue;
        // Edits a copy and hands it to setRow with just the avatar role, so the tile's other
        // values are not announced as changed.
        ActorTile changed = t;
        changed.avatarUrl = url;
        setRow(i, std::move(changed), {AvatarRole});
    }
}
