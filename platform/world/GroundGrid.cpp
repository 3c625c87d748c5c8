/*
 * Places ground points into grid cells with a counting sort in two passes over the input. The
 * first pass finds each point's cell and counts it, a running sum turns counts into start places,
 * and the second pass hands out those places. Each build replaces the last one's result.
 */
#include "platform/world/GroundGrid.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void GroundGrid::Build(std::span<const Vector2> points, double minCell) {
    m_Order.clear();
    m_Places.clear();
    // The single zero keeps RowPlaces(0, 0) a valid empty range when there are no points.
    m_CellStart.assign(1, 0);
    m_Columns = m_Rows = 0;
    if (points.empty())
        return;
    float minX = points[0].x, maxX = points[0].x, minZ = points[0].y, maxZ = points[0].y;
    for (const Vector2& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.y);
        maxZ = std::max(maxZ, p.y);
    }
    double cell = minCell;
    const double width = static_cast<double>(maxX) - minX, depth = static_cast<double>(maxZ) - minZ;
    const double budget = 4.0 * static_cast<double>(points.size()) + 64;
    if ((width / cell + 1) * (depth / cell + 1) > budget)
        cell = std::sqrt(width * depth / budget) + cell;
    const auto cellSize = static_cast<float>(cell);
    m_Columns = static_cast<std::uint32_t>(width / cell) + 1;
    m_Rows = static_cast<std::uint32_t>(depth / cell) + 1;

    // Counting sort into cells (compressed rows).
    m_CellStart.assign(static_cast<std::size_t>(m_Columns) * m_Rows + 1, 0);
    m_PointCell.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The float division can round up to m_Columns at the far edge, hence the clamp.
        auto cx = std::min(m_Columns - 1, static_cast<std::uint32_t>((points[i].x - minX) / cellSize));
        auto cz = std::min(m_Rows - 1, static_cast<std::uint32_t>((points[i].y - minZ) / cellSize));
        m_PointCell[i] = cz * m_Columns + cx;
        // Counted one entry late, so counts 2, 0, 3 sum to starts 0, 2, 2, 5.
        ++m_CellStart[m_PointCell[i] + 1];
    }
    for (std::size_t c = 1; c < m_CellStart.size(); ++c)
        m_CellStart[c] += m_CellStart[c - 1];
    m_Order.resize(points.size());
    m_Places.resize(points.size());
    m_Fill.assign(m_CellStart.begin(), m_CellStart.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Taking points in input order keeps the sort stable.
        m_Places[i] = m_Fill[m_PointCell[i]]++;
        m_Order[m_Places[i]] = static_cast<std::uint32_t>(i);
    }
}

}  // namespace Engine
