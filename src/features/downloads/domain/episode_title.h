#pragma once

#include "data/download/downloaded_media.h"

#include <QString>

#include <optional>

// The downloads screen's reading of a stored episode title ("<series> فصل <n> قسمت <m>").
// One reader serves the screen, offline playback and the stores: these names reach it.
namespace DownloadsEpisodes {

// The series title (trimmed), season and episode; none when the title is not of that form.
inline std::optional<ParsedEpisodeTitle> parseEpisodeTitle(const QString &title)
{
    return DownloadedMedia::parseDownloadEpisodeTitle(title);
}

inline QString normalizeDigits(const QString &text)
{
    return DownloadedMedia::normalizeDigits(text);
}

} // namespace DownloadsEpisodes
