#pragma once

#include "data/models/movie.h"
#include "data/stores/offline_watch_store.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct DownloadGroup;

// The decisions of the downloads screen's actions that need no engine, network or view: which
// fresh link continues a file, where offline playback starts, what the player is handed, the
// dialog and toast texts, and how a title is found again from a download.
namespace DownloadActionRules {

// The link that continues a partial download, from a links answer ({"links": [...]}): only
// download links (type not "watch", URL not empty); with a quality, only one of exactly that
// quality (trimmed), since the stored file must go on in the quality it was started in; with
// none, the first download link. Empty when there is no such link.
QString freshLinkFor(const QVariantMap &linksAnswer, const QString &rowQuality);

// Where offline playback of a record starts, in seconds, and whether the player asks first:
// only from a position of at least 6 s that lies more than 60 s before the end.
struct ResumePoint
{
    qint64 startSeconds = 0;
    bool ask = false;
};
ResumePoint resumePointOf(const std::optional<OfflineWatchRecord> &record);

// The season and episode of an episode row (0 when its title does not carry them) and the series
// title (the row's title when the title does not read as an episode's).
struct EpisodeFacts
{
    bool isEpisode = false;
    QString seriesTitle;
    int season = 0;
    int episode = 0;
};
EpisodeFacts episodeFactsOf(const QVariantMap &row);

// The "/player" argument of a completed row.
QVariantMap playerArguments(const QVariantMap &row, const ResumePoint &resume, const QString &backdropUrl);

// Titles are compared lower-cased, without zero-width non-joiners and with white space folded.
QString norm(const QString &text);
bool nameMatches(const Movie &movie, const QString &normalisedKey);

// The home data's title lists in the order a download's title is looked for in them.
using HomeLists = QList<QList<Movie>>;
std::optional<Movie> findById(const HomeLists &lists, qint64 id, bool needBackdrop = false);
std::optional<Movie> findByName(const HomeLists &lists, const QString &name);
// Of the server's search results: the first whose name matches, else the only series.
std::optional<Movie> pickSearchResult(const QList<Movie> &results, const QString &name);
// A title record that holds only what a download row knows.
Movie stubMovie(qint64 id, const QString &title, const QString &posterUrl, bool isSeries);

// The deletion dialogs' texts.
QString deleteRowText(const QVariantMap &row);
QString deleteGroupText(const DownloadGroup &group);

// A bulk action's outcome as a toast: all done gives `allText`; some "<done> از <total> <rest>".
QString partialText(int done, int total, const QString &rest);

} // namespace DownloadActionRules
