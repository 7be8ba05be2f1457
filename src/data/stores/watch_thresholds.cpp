/*
 * Decides from position, duration and percent whether playback is finished; each later function
 * builds on the one before it.
 */
#include "watch_thresholds.h"

namespace WatchThresholds {

bool isNearlyFinished(double position, double duration, bool isEpisode)
{
    if (position <= 0 || duration <= 0)
        return false;
    // With a duration of 3600, an episode is nearly finished from 3300 on and a movie from 2700
    // on.
    const double left = duration - position;
    return left <= (isEpisode ? kEpisodeTailSeconds : kMovieTailSeconds);
}

bool isEpisodeComplete(double position, double duration, bool isEpisode, double progress)
{
    return isNearlyFinished(position, duration, isEpisode) || progress >= kCompleteProgress;
}

bool isIncompleteItem(double position, double duration, bool isEpisode, double progress)
{
    if (progress <= 0 && position <= 0)
        return false;
    return !isEpisodeComplete(position, duration, isEpisode, progress);
}

} // namespace WatchThresholds
