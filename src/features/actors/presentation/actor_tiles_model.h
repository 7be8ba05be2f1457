#pragma once

#include "foundation/list_model.h"

#include <QQmlEngine>
#include <QVariantMap>

// Actor records as tiles and cards of the directory and the favourites screen. The image-path
// rule is applied by the state that fills it (it knows the server).
struct ActorTile
{
    QVariantMap record;
    qint64 id = 0;
    QString avatarUrl;
};

class ActorTilesModel : public ListModel<ActorTile>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the actor screens")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        ActorIdRole = Qt::UserRole + 1,
        NameRole,
        NameEnRole,
        DisplayNameRole,
        AvatarRole,
        DirectoryInitialRole,
        WorksTextRole,
        FavouriteInitialRole,
        RoleBadgeRole,
        WorksLineRole,
    };
    using ListModel<ActorTile>::ListModel;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    void setTiles(QList<ActorTile> tiles);
    void addTiles(QList<ActorTile> tiles);
    // Gives the rows of actor `id` that have no portrait the looked-up one.
    void setPortrait(qint64 id, const QString &url);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}
};
