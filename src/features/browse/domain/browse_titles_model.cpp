/*
 * Feeds the browse grid from the list's rows and a parallel list of the same titles as variant
 * maps, so data() returns a ready map instead of converting on each read. Both lists change only
 * in setTitles and must keep the same length and order.
 */
#include "browse_titles_model.h"

#include "browse_rules.h"
#include "foundation/persian_utils.h"

QHash<int, QByteArray> BrowseTitlesModel::roleNames() const
{
    return {{MovieRole, "movie"}, {MovieIdRole, "movieId"}, {RatingTextRole, "ratingText"}, {YearGenreRole, "yearGenre"}};
}

QVariant BrowseTitlesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Movie &m = rowAt(index.row());
    switch (role) {
    case MovieRole:
        return m_maps.at(index.row());
    case MovieIdRole:
        return m.id;
    case RatingTextRole:
        return browse::ratingText(m.rating);
    case YearGenreRole:
        return PersianUtils::toFaDigits(m.displayYear()) + QStringLiteral(" · ") + m.genre;
    default:
        return {};
    }
}

void BrowseTitlesModel::setTitles(const QList<Movie> &titles)
{
    const int old = rowCount();
    // Growth means that the old rows are an unchanged start of the new list: A, B to A, B, C
    // appends C, while A, C, B or a shorter list replaces everything.
    bool grows = titles.size() >= old && old > 0;
    for (int i = 0; grows && i < old; ++i)
        grows = titles.at(i) == rowAt(i);
    if (grows) {
        if (titles.size() == old)
            return;
        const QList<Movie> tail = titles.mid(old);
        // The maps come first, because a view may call data() for the new rows as soon as they are
        // announced.
        for (const Movie &m : tail)
            m_maps.append(m.toJson().toVariantMap());
        appendRows(tail);
    } else {
        if (old == 0 && titles.isEmpty())
            return;
        m_maps.clear();
        m_maps.reserve(titles.size());
        for (const Movie &m : titles)
            m_maps.append(m.toJson().toVariantMap());
        replaceRows(titles);
    }
    Q_EMIT countChanged();
}

QList<qint64> BrowseTitlesModel::ids() const
{
    QList<qint64> out;
    for (const Movie &m : rows())
        out.append(m.id);
    return out;
}
