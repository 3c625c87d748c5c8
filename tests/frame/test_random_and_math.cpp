// Random picks, weighted indices, shuffles and small arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <set>
#include <vector>

#include "frame/MathHelper.h"
#include "frame/RandomHelper.h"
#include "frame/RandomUtils.h"
#include "platform/core/Random.h"

namespace {

TEST(RandomUtils, SampleDrawsEveryMemberFromTheEngineGeneratorAndRefusesAnEmptyList) {
    std::vector<int> list{10, 20, 30};
    std::map<int, int> seen;
    MathHelper::SetRandomSeed(7);
    std::vector<int> first;
    for (int i = 0; i < 600; ++i) {
        const int value = RandomUtils::Sample(list);
        ++seen[value];
        if (i < 20)
            first.push_back(value);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [value, count] : seen)
        EXPECT_GT(count, 140) << value << " drawn about a third of the time";

    MathHelper::SetRandomSeed(7);  // the same seed repeats the same picks
    for (int expected : first)
        EXPECT_EQ(RandomUtils::Sample(list), expected);

    int& picked = RandomUtils::Sample(list);
    EXPECT_TRUE(&picked >= list.data() && &picked < list.data() + list.size()) << "a reference into the list";
    std::vector<int> empty;
    EXPECT_THROW(RandomUtils::Sample(empty), std::out_of_range);
}

TEST(RandomUtils, ShuffleKeepsTheMembersAndReachesEveryOrder) {
    RandomUtils::rng.seed(11);
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 1200; ++i) {
        std::vector<int> list{1, 2, 3};
        RandomUtils::Shuffle(list);
        ++orders[list];
    }
    EXPECT_EQ(orders.size(), 6u);
    for (const auto& [order, count] : orders)
        EXPECT_GT(count, 120) << "each of the six orders about a sixth of the time";
    std::vector<int> one{5}, none;
    RandomUtils::Shuffle(one);
    RandomUtils::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(MathHelper, WeightedIndexFollowsThePositiveWeights) {
    MathHelper::SetRandomSeed(3);
    struct Case {
        std::vector<float> weights;
        int itemLength;
        std::set<int> allowed;
    };
    const Case cases[] = {
        {{0, 0, 5}, 3, {2}},          {{}, 4, {0, 1, 2, 3}},
        {{0, 0}, 5, {0, 1, 2, 3, 4}},  // no positive weight: uniform over itemLength
        {{-3, 0, 2}, 3, {2}},          // negative weights only shorten the draw
        {{1, 0, 1}, 3, {0, 2}},       {{0.25f, 0.75f}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        std::set<int> drawn;
        std::vector<int> intWeights(c.weights.begin(), c.weights.end());
        for (int i = 0; i < 400; ++i) {
            drawn.insert(
                MathHelper::GetRandomIndexByRatioList(std::span<const float>(c.weights), c.itemLength));
            drawn.insert(
                MathHelper::GetRandomIndexByRatioList(std::span<const int>(intWeights), c.itemLength));
        }
        for (int index : drawn)
            EXPECT_TRUE(c.allowed.count(index)) << "index " << index;
        if (c.weights.empty() || c.allowed.size() > 1) {
            EXPECT_EQ(drawn.size(), c.allowed.size()) << "every allowed index comes up";
        }
    }

    // Shares follow the weights: 1 : 3.
    std::array<int, 2> counts{};
    const std::array<float, 2> weights{1, 3};
    for (int i = 0; i < 4000; ++i)
        ++counts[static_cast<std::size_t>(MathHelper::GetRandomIndexByRatioList(weights, 2))];
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.04);
}

TEST(MathHelper, ClampVectorsAndRanges) {
    struct Case {
        int value, min, max, expected;
    };
    for (const Case& c : {Case{5, 10, 0, 0}, Case{-3, 0, 10, 0}, Case{12, 0, 10, 10}, Case{4, 0, 10, 4}})
        EXPECT_EQ(MathHelper::ClampInt(c.value, c.min, c.max), c.expected) << c.value;
    EXPECT_EQ(MathHelper::DivideVector({6, 8, -9}, {2, 4, 3}), Engine::Vector3(3, 2, -3));
    EXPECT_EQ(MathHelper::MultiplyVector({6, 8, -9}, {2, 0.5f, 3}), Engine::Vector3(12, 4, -27));

    bool sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        const int n = RandomHelper::Range(2, 5);
        EXPECT_TRUE(n >= 2 && n < 5);
        const float f = RandomHelper::Range(0.0f, 1.0f);
        EXPECT_TRUE(f >= 0 && f <= 1);
        sawMax = sawMax || n == 4;
    }
    EXPECT_TRUE(sawMax);
}

}  // namespace
