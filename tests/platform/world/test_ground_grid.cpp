// The ground grid finds every pair of points closer than its cell width, once each, however the points
// spread (the far-flung case coarsens the cells).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/world/GroundGrid.h"

using namespace Engine;

namespace {

// Checks the ground grid against brute force and against its own row-by-row visit. A grid is built
// from a list of points, after which Order() gives the point index at each place and Places()
// gives the place of each point. The visits hand out places, not point indices, so this helper
// maps both ends through Order() and stores the smaller index first, which lets callers look up a
// pair as {a, b} with a < b. The set swallows repeats, so a pair visited twice shows up as more
// visits than stored pairs.
std::set<std::pair<std::uint32_t, std::uint32_t>> NearPairs(const GroundGrid& grid, std::size_t count) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::size_t visits = 0;
    grid.ForEachNearPair([&](std::uint32_t k, std::uint32_t m) {
        EXPECT_LT(k, m);
        std::uint32_t a = grid.Order()[k], b = grid.Order()[m];
        pairs.insert({std::min(a, b), std::max(a, b)});
        ++visits;
    });
    EXPECT_EQ(visits, pairs.size()) << "a pair was visited twice";
    EXPECT_LE(pairs.size(), count * (count - 1) / 2);
    return pairs;
}

TEST(GroundGrid, EveryPairCloserThanTheCellIsVisitedOnce) {
    std::mt19937 random(5);
    // The same cell width of 1 meets a packed cloud, a looser one and a very sparse one.
    for (float spread : {3.0f, 40.0f, 5000.0f}) {
        std::uniform_real_distribution<float> coordinate(-spread, spread);
        std::vector<Vector2> points(600);
        for (Vector2& p : points)
            p = {coordinate(random), coordinate(random)};
        points.push_back(points[7]);  // a point on top of another
        // At coordinates near 5000 a float rounds by at most about 0.00025, so this pair stays
        // closer than 1 at the widest spread too.
        points.push_back(points[9] + Vector2{0.999f, 0});
        const double cell = 1.0;
        GroundGrid grid;
        grid.Build(points, cell);
        ASSERT_EQ(grid.Order().size(), points.size());
        std::vector<std::uint32_t> sorted = grid.Order();
        std::sort(sorted.begin(), sorted.end());
        for (std::uint32_t i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(sorted[i], i) << "Order() is not a permutation";
        for (std::uint32_t k = 0; k < grid.Order().size(); ++k)
            ASSERT_EQ(grid.Places()[grid.Order()[k]], k) << "Places() is not the inverse of Order()";

        // The check runs one way: each pair closer than the cell must be found, while a visit may
        // also report pairs farther apart.
        auto found = NearPairs(grid, points.size());
        for (std::uint32_t a = 0; a < points.size(); ++a)
            for (std::uint32_t b = a + 1; b < points.size(); ++b)
                if (glm::length(points[a] - points[b]) < cell) {
                    EXPECT_TRUE(found.count({a, b})) << "spread " << spread << ": missed " << a << ", " << b;
                }
    }
}

TEST(GroundGrid, KeepsTheGivenOrderWithinACellAndHandlesNoPoints) {
    GroundGrid grid;
    std::vector<Vector2> points{{0.5f, 0.5f}, {5, 5}, {0.2f, 0.1f}, {0.7f, 0.9f}};
    grid.Build(points, 1.0);
    // Points 0, 2 and 3 span only 0.5 by 0.8 and share a cell, so they keep their given order;
    // point 1 at (5, 5) lies in a later cell.
    EXPECT_EQ(grid.Order(), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    // Rebuilding the same grid with no points must also drop the four places from before.
    grid.Build({}, 1.0);
    EXPECT_TRUE(grid.Order().empty());
    grid.ForEachNearPair([](std::uint32_t, std::uint32_t) { ADD_FAILURE() << "a pair without points"; });
}

}  // namespace

// The crowd visits rows two apart at the same time: a row's pairs must reach that row and the next
// only, and the rows together must make up the whole visit in its order.
TEST(GroundGrid, RowsTwoApartShareNoPointAndTheRowsMakeUpTheWholeVisit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-12, 12);
    std::vector<Vector2> points(800);
    for (Vector2& p : points)
        p = {coordinate(random), coordinate(random)};
    GroundGrid grid;
    grid.Build(points, 1.0);
    // At least five rows give the last loop three or more pairs of rows to compare.
    ASSERT_GT(grid.Rows(), 4u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> whole, byRows;
    grid.ForEachNearPair([&](std::uint32_t k, std::uint32_t m) { whole.emplace_back(k, m); });
    std::vector<std::set<std::uint32_t>> touched(grid.Rows());
    for (std::uint32_t row = 0; row < grid.Rows(); ++row)
        grid.ForEachNearPairInRow(row, [&](std::uint32_t k, std::uint32_t m) {
            byRows.emplace_back(k, m);
            touched[row].insert({k, m});
        });
    // Comparing vectors, not sets, makes the order of the visits count too.
    EXPECT_EQ(byRows, whole);
    // RowPlaces: the rows' ranges of places follow each other and cover every point.
    EXPECT_EQ(grid.RowPlaces(0, grid.Rows()), std::make_pair(0u, static_cast<std::uint32_t>(points.size())));
    for (std::uint32_t row = 0; row + 1 < grid.Rows(); ++row)
        EXPECT_EQ(grid.RowPlaces(row, row + 1).second, grid.RowPlaces(row + 1, row + 2).first);
    for (std::uint32_t row = 0; row < grid.Rows(); ++row)
        for (std::uint32_t k : touched[row]) {
            // The end is exclusive, and the last row has no next one, so its range stops at
            // Rows().
            auto [begin, end] = grid.RowPlaces(row, std::min(row + 2, grid.Rows()));
            EXPECT_TRUE(k >= begin && k < end) << "row " << row << " reaches place " << k;
        }
    for (std::uint32_t row = 0; row + 2 < grid.Rows(); ++row)
        for (std::uint32_t k : touched[row])
            EXPECT_FALSE(touched[row + 2].count(k)) << "rows " << row << " and " << row + 2 << " share " << k;
}
