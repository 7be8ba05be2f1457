#pragma once

#include "data/models/movie.h"
#include "foundation/list_model.h"

#include <QVariantMap>

// The titles of a browse grid. A list that only grows at its end appends rows, so the grid keeps
// its cells and place; any other change resets it.
class BrowseTitlesModel : public ListModel<Movie>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MovieRole = Qt::UserRole + 1, MovieIdRole, RatingTextRole, YearGenreRole };

    using ListModel<Movie>::ListModel;

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] int count() const { return rowCount(); }
    void setTitles(const QList<Movie> &titles);
    [[nodiscard]] QList<qint64> ids() const;

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    QList<QVariantMap> m_maps;
};
