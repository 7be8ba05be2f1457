#pragma once

#include "movie.h"

#include <QMetaType>

#include <optional>

// Arguments of pushed routes that carry more than one value.

// Opens a title's page at a comment: the page scrolls to `scrollToCommentId` (for a reply,
// its parent comment) and highlights `highlightReplyId`.
struct MovieDetailsFocusArgs {
    Movie movie;
    std::optional<qint64> scrollToCommentId;
    std::optional<qint64> highlightReplyId;

    friend bool operator==(const MovieDetailsFocusArgs &, const MovieDetailsFocusArgs &) = default;
};

// Opens the reels feed at a reel, and its comments at a comment when one is given.
struct ReelsOpenTarget {
    qint64 reelId = 0;
    std::optional<qint64> commentId;
    std::optional<qint64> parentCommentId;

    friend bool operator==(const ReelsOpenTarget &, const ReelsOpenTarget &) = default;
};

Q_DECLARE_METATYPE(MovieDetailsFocusArgs)
Q_DECLARE_METATYPE(ReelsOpenTarget)
