#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// Season and episode read out of a download's title ("<series> فصل <n> قسمت <m>").
struct ParsedEpisodeTitle
{
    QString seriesTitle;
    int seasonNumber = 0;
    int episodeNumber = 0;
};

namespace DownloadedMedia {

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits as ASCII digits; all else
// unchanged.
QString normalizeDigits(QString text);
// None when the title does not start with a series name, the season word and number and the
// episode word and number (Latin, Persian or Arabic-Indic digits).
std::optional<ParsedEpisodeTitle> parseDownloadEpisodeTitle(const QString &title);
// Lower case, without zero-width non-joiners, white space folded to single blanks, trimmed.
QString normTitle(const QString &text);
// The completed download rows of one series, by season then episode. A row belongs to the
// series by its `series_id` when both ids are known, else by its parsed series title.
QVariantList completedEpisodesOfSeries(const QVariantList &rows, qint64 seriesId, const QString &seriesTitle);

} // namespace DownloadedMedia
