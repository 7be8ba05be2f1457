#pragma once

#include "subtitle_parser.h"

#include <QList>

// Finds the cue to show at a position in O(log n). The answer is the one a scan of the file
// order gives (the first cue whose start <= position < end), overlaps and unsorted files
// included: the time line is cut at every start and end once, and each piece remembers its
// first covering cue.
class SubtitleCueIndex
{
public:
    SubtitleCueIndex() = default;
    explicit SubtitleCueIndex(const QList<SubtitleCue> &cues);

    // The index (in file order) of the cue to show, or -1.
    [[nodiscard]] qsizetype indexAt(qint64 positionMs) const;
    [[nodiscard]] bool isEmpty() const { return m_bounds.isEmpty(); }

    // The same answer by a plain scan (tests and the benchmark compare both).
    static qsizetype scanAt(const QList<SubtitleCue> &cues, qint64 positionMs);

private:
    // Sorted distinct starts and ends; piece k is [m_bounds[k], m_bounds[k + 1]).
    QList<qint64> m_bounds;
    // The cue of each piece, -1 for none.
    QList<qsizetype> m_cueOfPiece;
};
