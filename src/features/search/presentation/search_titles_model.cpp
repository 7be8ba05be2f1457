/*
 * Holds the rows of a title list and answers a view's role queries from them, building a title's
 * card map only when it is requested and then keeping it by title id. setTitles() is the one place
 * that writes rows: it overwrites the part both lists share, then appends or cuts the tail,
 * dropping cached maps along the way.
 */
#include "search_titles_model.h"

SearchTitlesModel::SearchTitlesModel(QObject *parent)
    : ListModelBase(parent)
{
    // The screen pages through its own scroll watch, not the view's fetch-more.
    setAtEnd(true);
}

int SearchTitlesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SearchTitlesModel::roleNames() const
{
    return {{MovieRole, "movie"},
            {MovieIdRole, "movieId"},
            {TitleRole, "title"},
            {PersianTitleRole, "persianTitle"},
            {PosterUrlRole, "posterUrl"}};
}

QVariantMap SearchTitlesModel::cardMap(const Movie &title)
{
    // The inserts come after the JSON conversion, so they replace any keys of the same name; a
    // title without a Persian name gets an empty string.
    QVariantMap map = title.toJson().toVariantMap();
    map.insert(QStringLiteral("year"), title.displayYear());
    map.insert(QStringLiteral("persian_title"), title.persianTitle.value_or(QString()));
    map.insert(QStringLiteral("views_count"), title.viewsCount);
    return map;
}

QVariant SearchTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Movie &m = m_rows.at(index.row());
    switch (role) {
    case MovieRole: {
        // Reading may fill the mutable cache. The key is the id, not the row, so two rows with one
        // id share a map.
        auto it = m_maps.constFind(m.id);
        if (it == m_maps.constEnd())
            it = m_maps.insert(m.id, cardMap(m));
        return *it;
    }
    case MovieIdRole:
        return m.id;
    case TitleRole:
        return m.title;
    case PersianTitleRole:
        return m.persianTitle.value_or(QString());
    case PosterUrlRole:
        return m.posterUrl;
    default:
        return {};
    }
}

std::optional<Movie> SearchTitlesModel::titleAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

QVariantMap SearchTitlesModel::movieAt(int row) const
{
    const auto m = titleAt(row);
    return m ? data(index(row), MovieRole).toMap() : QVariantMap();
}

void SearchTitlesModel::setTitles(const QList<Movie> &titles)
{
    const int before = int(m_rows.size());
    const int common = std::min(before, int(titles.size()));
    // Rows whose id stays put keep their cell; a title with new data under the same id gets
    // its map rebuilt.
    int firstChanged = -1;
    int lastChanged = -1;
    // Rows are compared by position: going from ids 1, 2, 3 to 1, 5, 3, 4 rewrites row 1 only and
    // later inserts row 3.
    for (int i = 0; i < common; ++i) {
        const Movie &now = titles.at(i);
        Movie &was = m_rows[i];
        if (was.id == now.id && was == now)
            continue;
        if (was.id == now.id || m_maps.contains(now.id))
            m_maps.remove(now.id);
        was = now;
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    // One signal spans the first to the last changed row, including unchanged rows between them.
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
    if (int(titles.size()) > before) {
        beginInsertRows(QModelIndex(), before, int(titles.size()) - 1);
        m_rows.append(titles.mid(before));
        endInsertRows();
    } else if (int(titles.size()) < before) {
        beginRemoveRows(QModelIndex(), int(titles.size()), before - 1);
        m_rows.resize(titles.size());
        endRemoveRows();
    }
    // With up to 64 rows the cache may hold 256 maps, with 100 rows 400; beyond that it is emptied
    // and refills on demand.
    if (m_maps.size() > 4 * std::max<qsizetype>(64, m_rows.size()))
        m_maps.clear();
    if (before != int(m_rows.size()))
        Q_EMIT countChanged();
}
