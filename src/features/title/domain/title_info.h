#pragma once

#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the title page reads from a title record: the header's texts and the information and
// cast sections.
namespace TitleInfo {

// One cast entry; avatars always show the initial.
struct CastMember
{
    QString name;
    QString role;
    QString initial;

    friend bool operator==(const CastMember &, const CastMember &) = default;
};

// One cast member per map of the cast answer, in order: "name"; "role", else "character";
// "initial", else the first character of the name, else "ن".
QList<CastMember> castFromAnswer(const QList<QJsonObject> &maps);
// The actor ids of the same maps: an integer "id", else its text parsed, else 0.
QList<qint64> castIdsFromAnswer(const QList<QJsonObject> &maps);

struct InfoEntry
{
    QString label;
    QString value;
    int glyph = 0;

    friend bool operator==(const InfoEntry &, const InfoEntry &) = default;
};
// The glyph of an information label: the first keyword it contains decides.
int iconFor(const QString &label);
// The information tiles of a title, in order.
QList<InfoEntry> informationOf(const Movie &m);

// The trimmed description, else the trimmed summary, else "".
QString summaryOf(const Movie &m);
// The second title of the desktop header: original, else Persian title, else "".
QString secondTitleOf(const Movie &m);
// The genre chips: `genres` when the title has that list (even empty), else its single genre;
// empty texts dropped.
QStringList genreChipsOf(const Movie &m);
// The desktop facts line: kind, year, airing, episode count, runtime, country (each only when
// it has a value).
QStringList desktopFactsOf(const Movie &m);
// The IMDb badge of the desktop header: the score, else the rating with one decimal when above
// 0, else "8.0"; of the stacked header: the score, else "8.4".
QString desktopImdbOf(const Movie &m);
QString stackedImdbOf(const Movie &m);
// The backdrop picture: the backdrop, else the poster, else "" (painted art).
QString backdropSourceOf(const Movie &m);

} // namespace TitleInfo
