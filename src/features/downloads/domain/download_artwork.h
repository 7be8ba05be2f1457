#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

// The pictures of downloaded titles that their rows lack, fetched once per title id for the
// life of the process (a failed lookup is remembered too and never retried).
namespace DownloadArtwork {

// The id whose title details give a row's pictures: its series id, else a title's own id.
// An episode without its series id has none: its own id is the episode's, and the details of
// that number belong to an unrelated title.
qint64 artworkIdOf(const QVariantMap &row);
// The artwork ids of the rows not looked up yet, in row order, each once.
QList<qint64> missingIds(const QList<QVariantMap> &rows);
// Records a lookup: the title's poster and record, or (nullptr) a failure.
void store(qint64 id, const Movie *movie);
// The poster URL of a looked-up id ("" for a failure or an unknown id).
QString posterOf(qint64 id);
// The backdrop of a looked-up id, or "".
QString backdropOf(qint64 id);
// Puts fetched posters on the rows that differ from them; true when a row changed.
// Fetched paths go through the server's media-path rule ("http://" and "https://" stay).
bool applyTo(QList<QVariantMap> &rows, const ServerConfig &server);
// Tests start each case from an empty process.
void clearForTests();

} // namespace DownloadArtwork
