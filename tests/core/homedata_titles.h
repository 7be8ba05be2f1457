#pragma once

// Small builders of title maps as the server sends them, shared by the home-data tests.

#include "data/models/movie.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <initializer_list>

namespace homedata_test {

struct T
{
    qint64 id = 0;
    QString year = {};
    double rating = 0;
    qint64 views = 0;
    QString imdb = {};
    bool series = false;
    bool poster = true;
};

inline QJsonObject title(const T &t)
{
    QJsonObject o{{QStringLiteral("id"), t.id},
                  {QStringLiteral("title"), QStringLiteral("Title %1").arg(t.id)},
                  {QStringLiteral("rating"), t.rating},
                  {QStringLiteral("views_count"), t.views},
                  {QStringLiteral("is_series"), t.series ? 1 : 0},
                  {QStringLiteral("poster_url"), t.poster ? QStringLiteral("posters/%1.jpg").arg(t.id) : QString()}};
    if (!t.year.isNull())
        o.insert(QStringLiteral("year"), t.year);
    if (!t.imdb.isNull())
        o.insert(QStringLiteral("imdb_score"), t.imdb);
    return o;
}

inline QJsonObject title(qint64 id, bool series = false)
{
    return title(T{.id = id, .series = series});
}

// Titles first..last (inclusive), movies unless `series`.
inline QJsonArray titles(qint64 first, qint64 last, bool series = false)
{
    QJsonArray a;
    for (qint64 id = first; id <= last; ++id)
        a.append(title(id, series));
    return a;
}

inline QJsonArray list(std::initializer_list<QJsonObject> items)
{
    QJsonArray a;
    for (const auto &o : items)
        a.append(o);
    return a;
}

// The ids of a list of titles, in order.
inline QList<qint64> ids(const QList<Movie> &list)
{
    QList<qint64> out;
    for (const Movie &m : list)
        out.append(m.id);
    return out;
}

// first..last, counting down when last is smaller.
inline QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> out;
    if (first <= last) {
        for (qint64 i = first; i <= last; ++i)
            out.append(i);
    } else {
        for (qint64 i = first; i >= last; --i)
            out.append(i);
    }
    return out;
}

} // namespace homedata_test
