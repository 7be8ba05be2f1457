/*
 * Exposes a list of maps to QML by giving each key the role number Qt::UserRole + 1 plus its
 * position. data() and roleNames() must keep the same offset, or QML would read the wrong key.
 */
#include "title_rows_model.h"

TitleRowsModel::TitleRowsModel(QList<QByteArray> roles, QObject *parent)
    : ListModel<QVariantMap>(parent)
    , m_roles(std::move(roles))
{
    setAtEnd(true);
}

QVariant TitleRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // With five roles, Qt::UserRole + 5 maps to position 4, while Qt::DisplayRole comes out
    // negative and returns an invalid QVariant.
    const int at = role - (Qt::UserRole + 1);
    if (at < 0 || at >= m_roles.size())
        return {};
    return rowAt(index.row()).value(QString::fromLatin1(m_roles.at(at)));
}

QHash<int, QByteArray> TitleRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles.at(i));
    return names;
}

QVariantMap TitleRowsModel::get(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rowAt(row);
}

void TitleRowsModel::setRows(QList<QVariantMap> rows)
{
    const int before = rowCount();
    replaceRows(std::move(rows));
    // Replacing three rows with three others keeps the count, so bindings on it are not woken.
    if (before != rowCount())
        Q_EMIT countChanged();
}

void TitleRowsModel::updateRow(int row, QVariantMap value)
{
    if (row < 0 || row >= rowCount())
        return;
    ListModel<QVariantMap>::setRow(row, std::move(value), {});
}
