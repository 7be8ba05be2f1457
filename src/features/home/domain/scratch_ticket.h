#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <functional>

// What a lucky-draw ticket knows of its scratching: the strokes that erase its cover, the cells
// of a 6 x 9 grid touched so far, the short trail of the last marking points, and the reveal
// once half the grid (27 of 54 cells) is scratched. Drags and the automatic scratch (a zigzag
// played over 800 ms) may run together; both add to the same strokes and cells.
class ScratchTicketModel
{
public:
    static constexpr int kColumns = 6;
    static constexpr int kRows = 9;
    static constexpr int kCells = kColumns * kRows;
    static constexpr int kRevealCells = 27;
    static constexpr int kTrail = 10;

    using Stroke = QList<QPointF>;

    void setSize(QSizeF size) { m_size = size; }
    [[nodiscard]] QSizeF size() const { return m_size; }

    // The cell of a point (0..53), row by row.
    [[nodiscard]] int cellAt(QPointF point) const;

    // Drag handling. Each returns the points where flakes fly (the caller draws them).
    QList<QPointF> panStart(QPointF point);
    QList<QPointF> panUpdate(QPointF point);
    void panEnd();

    // The automatic scratch. `start` returns false when it cannot start (revealed, already
    // running, or no size yet); `autoTick` plays it up to `progress` (0..1, before easing)
    // and returns the points that spawn flakes; at 1 it ends and checks the threshold.
    bool startAuto();
    QList<QPointF> autoTick(double progress);
    [[nodiscard]] bool autoRunning() const { return m_autoRunning; }
    // The zigzag: five rows of eight points with a connector after each of the first four.
    [[nodiscard]] QList<QPointF> autoPath() const;

    [[nodiscard]] bool revealed() const { return m_revealed; }
    [[nodiscard]] const QList<Stroke> &strokes() const { return m_strokes; }
    [[nodiscard]] const QSet<int> &cells() const { return m_cells; }
    [[nodiscard]] const QList<QPointF> &trail() const { return m_trail; }
    // The share of the grid scratched (0..1).
    [[nodiscard]] double scratchedShare() const { return double(m_cells.size()) / kCells; }

    // Called once, when the ticket reveals itself.
    void setOnReveal(std::function<void()> onReveal) { m_onReveal = std::move(onReveal); }

private:
    [[nodiscard]] bool sized() const { return m_size.width() > 0 && m_size.height() > 0; }
    void markCell(QPointF point);
    void checkThreshold();
    void reveal();

    QSizeF m_size;
    QList<Stroke> m_strokes;
    int m_current = -1;  // index of the drag's stroke, -1 for none
    QSet<int> m_cells;
    QList<QPointF> m_trail;
    QList<QPointF> m_autoPath;
    int m_autoStroke = -1;
    int m_autoIndex = 0;
    bool m_autoRunning = false;
    bool m_revealed = false;
    std::function<void()> m_onReveal;
};
