#include "frame/MathHelper.h"

#include "platform/core/Random.h"

namespace {

// The draw runs against the sum of every weight (negative ones included, which shorten it), then
// walks the positive weights only; with none positive the index is uniform.
template <class Weight>
int WeightedIndex(std::span<const Weight> ratio, int itemLength) {
    if (ratio.empty())
        return Engine::Random::Range(0, itemLength);
    float sum = 0;
    for (Weight weight : ratio)
        sum += static_cast<float>(weight);
    const float r = Engine::Random::Range(0.0f, sum);
    float total = 0;
    for (std::size_t i = 0; i < ratio.size(); ++i) {
        if (!(ratio[i] > Weight(0)))
            continue;
        total += static_cast<float>(ratio[i]);
        if (r <= total)
            return static_cast<int>(i);
    }
    return Engine::Random::Range(0, itemLength);
}

}  // namespace

int MathHelper::ClampInt(int value, int min, int max) {
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

void MathHelper::SetRandomSeed(std::uint64_t seed) {
    Engine::Random::InitState(seed);
}

int MathHelper::GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength) {
    return WeightedIndex(ratio, itemLength);
}

int MathHelper::GetRandomIndexByRatioList(std::span<const float> ratio, int itemLength) {
    return WeightedIndex(ratio, itemLength);
}
