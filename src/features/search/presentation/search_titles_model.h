#pragma once

#include "data/models/movie.h"
#include "foundation/list_model.h"

#include <QHash>
#include <QQmlEngine>
#include <QVariantMap>

// A list of titles for the search screen (results, trending, recent titles). A new list
// changes the rows in place: a row whose title stays the same is left alone, changed rows get
// dataChanged, and only the tail is inserted or removed, so a grid keeps its cells while the
// user types. The card's map is built when a view first asks for it.
class SearchTitlesModel : public ListModelBase
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MovieRole = Qt::UserRole + 1,
        MovieIdRole,
        TitleRole,
        PersianTitleRole,
        PosterUrlRole,
    };

    explicit SearchTitlesModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<Movie> &titles() const { return m_rows; }
    [[nodiscard]] std::optional<Movie> titleAt(int row) const;
    // The card map of a row (the title's JSON plus what cards read beyond it).
    Q_INVOKABLE QVariantMap movieAt(int row) const;

    void setTitles(const QList<Movie> &titles);

    static QVariantMap cardMap(const Movie &title);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override {}

private:
    QList<Movie> m_rows;
    mutable QHash<qint64, QVariantMap> m_maps;
};
