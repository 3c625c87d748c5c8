#pragma once
// Random choice from lists. Sample draws from the engine's one generator (Engine::Random), so a run
// seeded with --seed picks the same members every time; Shuffle uses a generator of its own.

#include <cstddef>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Random.h"

class RandomUtils {
public:
    /// The generator of Shuffle, seeded from the platform's entropy source when the program starts.
    /// Tests may re-seed it.
    inline static std::mt19937 rng{std::random_device{}()};

    /// A uniformly chosen member of `list` (a reference into it): index = Engine::Random::Range(0, count).
    /// `list` is any container with size() and operator[]. Throws std::out_of_range for an empty list.
    template <class List>
    static decltype(auto) Sample(List& list) {
        const std::size_t count = list.size();
        if (count == 0)
            throw std::out_of_range("RandomUtils::Sample: the list is empty");
        const int index = Engine::Random::Range(0, static_cast<int>(count));
        return list[static_cast<std::size_t>(index)];
    }

    /// Shuffles `list` in place with `rng`; every order is equally likely.
    template <class List>
    static void Shuffle(List& list) {
        using std::swap;
        std::size_t n = list.size();
        while (n > 1) {
            std::uniform_int_distribution<std::size_t> pick(0, n - 1);
            const std::size_t k = pick(rng);
            --n;
            swap(list[k], list[n]);
        }
    }
};
