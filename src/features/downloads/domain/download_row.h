#pragma once

#include "data/download/download_database.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One row of the downloads database as the screen's actions use it: the columns they act on,
// read once from the engine's map (a missing or unreadable column counts as 0 or empty). The
// map stays with it for the rules that read a row whole (the player's argument, the deletion
// dialog) and for the screen's list, which the actions change in place.
struct DownloadRow
{
    QVariantMap columns;
    // The engine's key as text ("title:12"), and as the engine takes it.
    QString key;
    DownloadKey engineKey;
    qint64 movieId = 0;
    // 0 or less: the row names no series.
    qint64 seriesId = 0;
    QString status;
    QString quality;
    QString title;
    QString posterUrl;
    QString filePath;
    // An episode by the engine's kind or by its title.
    bool episode = false;

    static DownloadRow of(const QVariantMap &row);
    static QList<DownloadRow> of(const QList<QVariantMap> &rows);
};
