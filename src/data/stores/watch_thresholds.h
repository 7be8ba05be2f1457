#pragma once

// When a title or an episode counts as finished, for continue watching and progress saving.
// Positions and durations in seconds, progress in percent (0 to 100).
namespace WatchThresholds {

inline constexpr double kEpisodeTailSeconds = 300;
inline constexpr double kMovieTailSeconds = 900;
inline constexpr double kCompleteProgress = 95;

// True when little enough is left: at most 300 s of an episode, 900 s of a movie.
// False while position or duration is unknown (0 or less).
bool isNearlyFinished(double position, double duration, bool isEpisode);
// Nearly finished, or watched to at least 95 %.
bool isEpisodeComplete(double position, double duration, bool isEpisode, double progress);
// Started (progress or position above 0) and not complete.
bool isIncompleteItem(double position, double duration, bool isEpisode, double progress);

} // namespace WatchThresholds
