/*
 * Cuts the time line once, so that later lookups need only a binary search. The constructor turns
 * cues into start and end edges, sweeps them in time order and stores one cue index per piece;
 * indexAt reads those two lists, which no other method changes.
 */
#include "subtitle_cue_index.h"

#include <algorithm>
#include <set>

SubtitleCueIndex::SubtitleCueIndex(const QList<SubtitleCue> &cues)
{
    struct Edge
    {
        qint64 at;
        qsizetype cue;
        bool opens;
    };
    QList<Edge> edges;
    edges.reserve(cues.size() * 2);
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const SubtitleCue &c = cues[i];
        if (c.startMs >= c.endMs)
            continue; // never shown
        edges.append({c.startMs, i, true});
        edges.append({c.endMs, i, false});
        m_bounds.append(c.startMs);
        m_bounds.append(c.endMs);
    }
    std::sort(m_bounds.begin(), m_bounds.end());
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    // Edges at equal times may come in either order: the sweep applies all of them before it
    // stores the piece, and a cue's own two edges never share a time.
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.at < b.at; });

    m_cueOfPiece.resize(std::max<qsizetype>(0, m_bounds.size() - 1), -1);
    std::set<qsizetype> active;
    qsizetype e = 0;
    for (qsizetype k = 0; k + 1 < m_bounds.size(); ++k) {
        // Every edge at this boundary: cues ending here leave, cues starting here join.
        while (e < edges.size() && edges[e].at == m_bounds[k]) {
            if (edges[e].opens)
                active.insert(edges[e].cue);
            else
                active.erase(edges[e].cue);
            ++e;
        }
        // The set is ordered by file index, so its first element wins overlaps: cues 0-10 and 5-15
        // give pieces 0, 0, 1.
        m_cueOfPiece[k] = active.empty() ? -1 : *active.begin();
    }
}

qsizetype SubtitleCueIndex::indexAt(qint64 positionMs) const
{
    const auto it = std::upper_bound(m_bounds.cbegin(), m_bounds.cend(), positionMs);
    // Before the first boundary k is -1; at or after the last one it passes the final piece.
    const qsizetype k = (it - m_bounds.cbegin()) - 1;
    if (k < 0 || k >= m_cueOfPiece.size())
        return -1;
    return m_cueOfPiece[k];
}

qsizetype SubtitleCueIndex::scanAt(const QList<SubtitleCue> &cues, qint64 positionMs)
{
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (cues[i].startMs <= positionMs && positionMs < cues[i].endMs)
            return i;
    }
    return -1;
}
