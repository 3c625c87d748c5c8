#pragma once
// The reference the crowd step is measured against: the same battle as bench_world's, reduced to a bare
// single-thread kernel. Structure of arrays, a counting-sort grid rebuilt every frame, seek towards the
// target's position (braking onto it), separation from the neighbours within the crowd's reach, the
// acceleration limit, and the contact search that gives each soldier its "touching" count (and so its
// speed, as the marchers do). No navmesh, no paths, no objects, no callbacks: what is left is what a
// crowd of this size costs at the least.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Random.h"

namespace BenchWorld {

class BareKernel {
public:
    /// The layout of bench_world's BuildBattle: two blocks of `perSide` soldiers 0.5 apart, 12 units
    /// between the fronts, every eleventh of a block big, each soldier sent at a random enemy (the same
    /// draws from the same seed).
    void Build(int perSide) {
        Engine::Random::InitState(3);
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(perSide))));
        const std::size_t count = 2 * static_cast<std::size_t>(perSide);
        for (auto* field : {&m_X, &m_Z, &m_Vx, &m_Vz, &m_Radius, &m_Speed})
            field->assign(count, 0.0f);
        m_Target.assign(count, 0);
        m_Touching.assign(count, 0);
        for (int army = 0; army < 2; ++army)
            for (int i = 0; i < perSide; ++i) {
                const std::size_t a = static_cast<std::size_t>(army * perSide + i);
                const float row = 0.5f * static_cast<float>(i / columns);
                m_X[a] = -0.25f * static_cast<float>(columns) + 0.5f * static_cast<float>(i % columns);
                m_Z[a] = army == 0 ? -6.0f - row : 6.0f + row;
                m_Radius[a] = 0.5f * (i >= 10 && i % 10 == 0 ? 0.6f : 0.3f);
            }
        for (int army = 0; army < 2; ++army)
            for (int i = 0; i < perSide; ++i)
                m_Target[static_cast<std::size_t>(army * perSide + i)] =
                    static_cast<std::uint32_t>((1 - army) * perSide + Engine::Random::Range(0, perSide));
    }

    void Step(float deltaTime) {
        const std::size_t count = m_X.size();
        for (std::size_t a = 0; a < count; ++a)
            m_Speed[a] = m_Touching[a] > 0 ? 1.0f : 4.0f;
        SortIntoCells();
        // Seek, in cell order.
        m_WantX.resize(count);
        m_WantZ.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t a = m_Order[k];
            const std::uint32_t t = m_Target[a];
            const float dx = m_X[t] - m_SortedX[k], dz = m_Z[t] - m_SortedZ[k];
            const float distance = std::sqrt(dx * dx + dz * dz);
            float speed =
                std::min({m_SortedSpeed[k], std::sqrt(2 * kAcceleration * distance), distance / deltaTime});
            if (distance <= 1e-3f)
                speed = 0;
            m_WantX[k] = distance > 0 ? dx / distance * speed : 0;
            m_WantZ[k] = distance > 0 ? dz / distance * speed : 0;
            m_NewTouching[k] = 0;
        }
        // Separation and contacts, each near pair once.
        m_Contacts = 0;
        auto visit = [&](std::uint32_t k, std::uint32_t m) {
            const float dx = m_SortedX[k] - m_SortedX[m], dz = m_SortedZ[k] - m_SortedZ[m];
            const float sum = m_SortedRadius[k] + m_SortedRadius[m];
            const float distanceSq = dx * dx + dz * dz;
            if (distanceSq < sum * sum) {
                ++m_NewTouching[k];
                ++m_NewTouching[m];
                ++m_Contacts;
            }
            const float reach = sum * kSeparationReach;
            if (distanceSq >= reach * reach || distanceSq < 1e-12f)
                return;
            const float distance = std::sqrt(distanceSq);
            const float push = kSeparationWeight * (1 - distance / reach) / distance;
            m_WantX[k] += dx * push * m_SortedSpeed[k];
            m_WantZ[k] += dz * push * m_SortedSpeed[k];
            m_WantX[m] -= dx * push * m_SortedSpeed[m];
            m_WantZ[m] -= dz * push * m_SortedSpeed[m];
        };
        for (std::uint32_t cz = 0; cz < m_Rows; ++cz)
            for (std::uint32_t cx = 0; cx < m_Columns; ++cx) {
                const std::uint32_t c = cz * m_Columns + cx;
                const std::uint32_t begin = m_CellStart[c], end = m_CellStart[c + 1];
                for (std::uint32_t k = begin; k < end; ++k) {
                    for (std::uint32_t m = k + 1; m < end; ++m)
                        visit(k, m);
                    if (cx + 1 < m_Columns)
                        for (std::uint32_t m = m_CellStart[c + 1]; m < m_CellStart[c + 2]; ++m)
                            visit(k, m);
                    if (cz + 1 < m_Rows) {
                        const std::uint32_t x0 = cx > 0 ? cx - 1 : 0, x1 = std::min(m_Columns - 1, cx + 1);
                        for (std::uint32_t m = m_CellStart[(cz + 1) * m_Columns + x0];
                             m < m_CellStart[(cz + 1) * m_Columns + x1 + 1]; ++m)
                            visit(k, m);
                    }
                }
            }
        // The acceleration limit and the move, back into the soldiers' own order.
        const float limit = kAcceleration * deltaTime;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t a = m_Order[k];
            float dvx = m_WantX[k] - m_Vx[a], dvz = m_WantZ[k] - m_Vz[a];
            const float change = std::sqrt(dvx * dvx + dvz * dvz);
            if (change > limit) {
                dvx *= limit / change;
                dvz *= limit / change;
            }
            float vx = m_Vx[a] + dvx, vz = m_Vz[a] + dvz;
            const float speed = std::sqrt(vx * vx + vz * vz);
            if (speed > m_SortedSpeed[k]) {
                vx *= m_SortedSpeed[k] / speed;
                vz *= m_SortedSpeed[k] / speed;
            }
            m_Vx[a] = vx;
            m_Vz[a] = vz;
            m_X[a] = m_SortedX[k] + vx * deltaTime;
            m_Z[a] = m_SortedZ[k] + vz * deltaTime;
            m_Touching[a] = m_NewTouching[k];
        }
    }

    std::size_t Contacts() const { return m_Contacts; }

private:
    static constexpr float kAcceleration = 8.0f;
    static constexpr float kSeparationReach = 1.25f;
    static constexpr float kSeparationWeight = 0.5f;

    // Cells as wide as the largest separation reach; a sorted copy of what the pair loop reads.
    void SortIntoCells() {
        const std::size_t count = m_X.size();
        float minX = m_X[0], maxX = m_X[0], minZ = m_Z[0], maxZ = m_Z[0], maxRadius = 0;
        for (std::size_t a = 0; a < count; ++a) {
            minX = std::min(minX, m_X[a]);
            maxX = std::max(maxX, m_X[a]);
            minZ = std::min(minZ, m_Z[a]);
            maxZ = std::max(maxZ, m_Z[a]);
            maxRadius = std::max(maxRadius, m_Radius[a]);
        }
        const float cell = 2 * maxRadius * kSeparationReach;
        m_Columns = static_cast<std::uint32_t>((maxX - minX) / cell) + 1;
        m_Rows = static_cast<std::uint32_t>((maxZ - minZ) / cell) + 1;
        m_CellStart.assign(static_cast<std::size_t>(m_Columns) * m_Rows + 1, 0);
        m_CellOf.resize(count);
        for (std::size_t a = 0; a < count; ++a) {
            const auto cx = std::min(m_Columns - 1, static_cast<std::uint32_t>((m_X[a] - minX) / cell));
            const auto cz = std::min(m_Rows - 1, static_cast<std::uint32_t>((m_Z[a] - minZ) / cell));
            m_CellOf[a] = cz * m_Columns + cx;
            ++m_CellStart[m_CellOf[a] + 1];
        }
        for (std::size_t c = 1; c < m_CellStart.size(); ++c)
            m_CellStart[c] += m_CellStart[c - 1];
        m_Fill.assign(m_CellStart.begin(), m_CellStart.end() - 1);
        m_Order.resize(count);
        for (auto* field : {&m_SortedX, &m_SortedZ, &m_SortedRadius, &m_SortedSpeed})
            field->resize(count);
        m_NewTouching.resize(count);
        for (std::size_t a = 0; a < count; ++a) {
            const std::uint32_t k = m_Fill[m_CellOf[a]]++;
            m_Order[k] = static_cast<std::uint32_t>(a);
            m_SortedX[k] = m_X[a];
            m_SortedZ[k] = m_Z[a];
            m_SortedRadius[k] = m_Radius[a];
            m_SortedSpeed[k] = m_Speed[a];
        }
    }

    std::vector<float> m_X, m_Z, m_Vx, m_Vz, m_Radius, m_Speed;
    std::vector<std::uint32_t> m_Target;
    std::vector<int> m_Touching;
    // One frame's scratch.
    std::uint32_t m_Columns = 0, m_Rows = 0;
    std::vector<std::uint32_t> m_CellStart, m_CellOf, m_Fill, m_Order;
    std::vector<float> m_SortedX, m_SortedZ, m_SortedRadius, m_SortedSpeed, m_WantX, m_WantZ;
    std::vector<int> m_NewTouching;
    std::size_t m_Contacts = 0;
};

}  // namespace BenchWorld
