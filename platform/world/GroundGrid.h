#pragma once
// The uniform grid of ground positions (x, z) that contacts and steering search their neighbours in.
// Build sorts the points into square cells at least `minCell` wide, so that any two points closer than
// that lie in the same or in neighbouring cells; the cells coarsen when the points spread so far that
// there would be more than four cells a point (plus 64), so that far-flung points cannot blow up
// memory. The sort is stable: within a cell, points keep the order they were given in.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace Engine {

class GroundGrid {
public:
    /// Sorts `points` (x, z) into cells at least `minCell` (> 0) wide.
    void Build(std::span<const Vector2> points, double minCell);

    /// The indices of the points in cell order: row by row, then column by column.
    const std::vector<std::uint32_t>& Order() const { return m_Order; }
    /// Each point's place in Order() (its inverse).
    const std::vector<std::uint32_t>& Places() const { return m_Places; }

    /// Calls visit(k, m) once for each pair of places k < m in Order() whose cells are the same or
    /// neighbours: each cell against itself, then against the four cells ahead of it (the next one in
    /// its row, then the three below it from left to right).
    template <class Visit>
    void ForEachNearPair(Visit&& visit) const;
    /// Rows of cells (along z).
    std::uint32_t Rows() const { return m_Rows; }
    /// The places in Order() of the points of rows [first, last), a range.
    std::pair<std::uint32_t, std::uint32_t> RowPlaces(std::uint32_t first, std::uint32_t last) const {
        return {m_CellStart[first * m_Columns], m_CellStart[last * m_Columns]};
    }
    /// The part of ForEachNearPair that starts in row `row`: its pairs involve points of that row and of
    /// the next one only, so rows two apart can be visited at the same time.
    template <class Visit>
    void ForEachNearPairInRow(std::uint32_t row, Visit&& visit) const;

private:
    std::uint32_t m_Columns = 0;
    std::uint32_t m_Rows = 0;
    std::vector<std::uint32_t> m_CellStart;  // places in Order() of each cell's first point; one more
    std::vector<std::uint32_t> m_PointCell;
    std::vector<std::uint32_t> m_Order;
    std::vector<std::uint32_t> m_Places;
    std::vector<std::uint32_t> m_Fill;  // the write cursor of each cell while sorting
};

template <class Visit>
void GroundGrid::ForEachNearPair(Visit&& visit) const {
    for (std::uint32_t cz = 0; cz < m_Rows; ++cz)
        ForEachNearPairInRow(cz, visit);
}

template <class Visit>
void GroundGrid::ForEachNearPairInRow(std::uint32_t cz, Visit&& visit) const {
    for (std::uint32_t cx = 0; cx < m_Columns; ++cx) {
        const std::uint32_t c = cz * m_Columns + cx;
        const std::uint32_t begin = m_CellStart[c], end = m_CellStart[c + 1];
        if (begin == end)
            continue;
        for (std::uint32_t k = begin; k < end; ++k)
            for (std::uint32_t m = k + 1; m < end; ++m)
                visit(k, m);
        if (cx + 1 < m_Columns)
            for (std::uint32_t k = begin; k < end; ++k)
                for (std::uint32_t m = m_CellStart[c + 1]; m < m_CellStart[c + 2]; ++m)
                    visit(k, m);
        if (cz + 1 < m_Rows) {
            // The three cells below are adjacent in Order().
            const std::uint32_t x0 = cx > 0 ? cx - 1 : 0, x1 = std::min(m_Columns - 1, cx + 1);
            const std::uint32_t from = m_CellStart[(cz + 1) * m_Columns + x0];
            const std::uint32_t to = m_CellStart[(cz + 1) * m_Columns + x1 + 1];
            for (std::uint32_t k = begin; k < end; ++k)
                for (std::uint32_t m = from; m < to; ++m)
                    visit(k, m);
        }
    }
}

}  // namespace Engine
