/*
 * Turns drag points and a timed zigzag into strokes and touched grid cells, and reveals the ticket
 * when enough cells are marked. A drag runs panStart(), panUpdate() and panEnd(); the automatic
 * scratch runs startAuto() and then autoTick() with growing progress. Both go through markCell(),
 * which marks nothing until a size is set. After the reveal neither adds anything more.
 */
#include "scratch_ticket.h"

#include <algorithm>
#include <cmath>

namespace {

double easeOutCubic(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

} // namespace

int ScratchTicketModel::cellAt(QPointF point) const
{
    if (!sized())
        return 0;
    // On a width of 300, x = 160 gives 6 * 160 / 300 = 3.2, column 3. The right edge gives 6 and
    // is held at 5.
    const int column = int(std::clamp(kColumns * point.x() / m_size.width(), 0.0, double(kColumns - 1)));
    const int row = int(std::clamp(kRows * point.y() / m_size.height(), 0.0, double(kRows - 1)));
    return row * kColumns + column;
}

void ScratchTicketModel::markCell(QPointF point)
{
    if (!sized())
        return;
    m_cells.insert(cellAt(point));
    m_trail.append(point);
    while (m_trail.size() > kTrail)
        m_trail.removeFirst();
}

QList<QPointF> ScratchTicketModel::panStart(QPointF point)
{
    if (m_revealed)
        return {};
    m_strokes.append(Stroke{point});
    // An index, not a pointer, because startAuto() may append to the stroke list mid-drag and move
    // its elements.
    m_current = int(m_strokes.size()) - 1;
    markCell(point);
    return {point, point, point};
}

QList<QPointF> ScratchTicketModel::panUpdate(QPointF point)
{
    if (m_revealed || m_current < 0)
        return {};
    Stroke &stroke = m_strokes[m_current];
    const QPointF last = stroke.last();
    const double distance = std::hypot(point.x() - last.x(), point.y() - last.y());
    // The last point stays put, so slow movement adds up until it reaches 4.
    if (distance < 4)
        return {};
    if (distance > 14) {
        // A fast drag still draws a continuous line; only the reported point marks a cell.
        const int steps = int(std::ceil(distance / 10));
        // A distance of 25 gives 3 steps: two points in between, then the exact end point.
        for (int k = 1; k <= steps; ++k)
            stroke.append(k == steps ? point : last + (point - last) * (double(k) / steps));
    } else {
        stroke.append(point);
    }
    markCell(point);
    checkThreshold();
    return {point, point};
}

void ScratchTicketModel::panEnd()
{
    m_current = -1;
    m_trail.clear();
    // panStart() marks without checking, so a single tap on the 27th cell reveals here.
    checkThreshold();
}

QList<QPointF> ScratchTicketModel::autoPath() const
{
    QList<QPointF> path;
    if (!sized())
        return path;
    const double w = m_size.width();
    const double h = m_size.height();
    for (int r = 0; r < 5; ++r) {
        const double y = (0.14 + 0.18 * r) * h;
        for (int j = 0; j < 8; ++j) {
            const double f = r % 2 == 0 ? j / 7.0 : 1 - j / 7.0;
            path.append(QPointF((0.12 + 0.76 * f) * w, y));
        }
        if (r < 4)
            path.append(QPointF(r % 2 == 0 ? 0.88 * w : 0.12 * w, (0.14 + 0.18 * r + 0.09) * h));
    }
    return path;
}

bool ScratchTicketModel::startAuto()
{
    if (m_revealed || m_autoRunning || !sized())
        return false;
    m_autoPath = autoPath();
    if (m_autoPath.isEmpty())
        return false;
    m_strokes.append(Stroke{});
    m_autoStroke = int(m_strokes.size()) - 1;
    m_autoIndex = 0;
    m_autoRunning = true;
    return true;
}

QList<QPointF> ScratchTicketModel::autoTick(double progress)
{
    QList<QPointF> flakes;
    if (!m_autoRunning || m_autoStroke < 0 || m_autoPath.isEmpty())
        return flakes;
    const auto length = m_autoPath.size();
    // At progress 0.5 the easing gives 0.875, so 39 of the 44 points are due; a late tick catches
    // up on those it missed.
    const auto target = qsizetype(std::lround(double(length) * easeOutCubic(progress)));
    int inThisTick = 0;
    while (m_autoIndex < target && m_autoIndex < length) {
        const QPointF point = m_autoPath[m_autoIndex];
        m_strokes[m_autoStroke].append(point);
        markCell(point);
        if (inThisTick % 3 == 0)
            flakes << point << point;
        ++inThisTick;
        ++m_autoIndex;
    }
    if (progress >= 1) {
        m_autoRunning = false;
        m_trail.clear();
        // At an unchanged size the full zigzag crosses all six columns on five rows, at least 30
        // cells, which is past the 27 needed.
        checkThreshold();
    }
    return flakes;
}

void ScratchTicketModel::checkThreshold()
{
    if (!m_revealed && m_cells.size() >= kRevealCells)
        reveal();
}

void ScratchTicketModel::reveal()
{
    if (m_revealed)
        return;
    // Set before the callback, so the ticket already reads as revealed inside it.
    m_revealed = true;
    m_current = -1;
    // The automatic scratch stops where it is.
    m_autoRunning = false;
    m_trail.clear();
    if (m_onReveal)
        m_onReveal();
}
