#pragma once

#include "foundation/list_model.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QList>
#include <QVariantMap>

// A list of the title page's small rows (information tiles, cast avatars, related titles,
// links), each a map whose keys are the roles QML reads. A row that changes updates only
// itself.
class TitleRowsModel : public ListModel<QVariantMap>
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles`: the keys every row carries, in role order.
    explicit TitleRowsModel(QList<QByteArray> roles, QObject *parent = nullptr);

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // One row's map (empty out of range).
    Q_INVOKABLE QVariantMap get(int row) const;

    void setRows(QList<QVariantMap> rows);
    // Changes one row in place.
    void updateRow(int row, QVariantMap value);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    QList<QByteArray> m_roles;
};
