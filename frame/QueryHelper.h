#pragma once
// List operations that walk a list by index from 0 upwards. Those that produce a container take the
// caller's (cleared, then filled and returned) so that one container can be reused without new
// allocations, or make a new one in the overload without it. Plain templates over std::vector; the
// callables are anything invocable with an element (and, for Aggregate, the running value).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qarn::Query {

namespace detail {
[[noreturn]] inline void ThrowEmpty(const char* operation) {
    throw std::out_of_range(std::string("Query::") + operation + ": the list is empty");
}
}  // namespace detail

/// Calls `action` on each item.
template <class T, class Action>
void Foreach(const std::vector<T>& items, Action&& action) {
    for (std::size_t i = 0; i < items.size(); ++i)
        action(items[i]);
}

/// The items for which `func` is true, in order, in `results` (cleared first); returns `results`.
template <class T, class Func>
std::vector<T>& Where(const std::vector<T>& items, std::vector<T>& results, Func&& func) {
    results.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (func(items[i]))
            results.push_back(items[i]);
    return results;
}
template <class T, class Func>
std::vector<T> Where(const std::vector<T>& items, Func&& func) {
    std::vector<T> results;
    Where(items, results, std::forward<Func>(func));
    return results;
}

/// `func` of each item, in order, in `results` (cleared first); returns `results`.
template <class T, class R, class Func>
std::vector<R>& Select(const std::vector<T>& items, std::vector<R>& results, Func&& func) {
    results.clear();
    results.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        results.push_back(func(items[i]));
    return results;
}
template <class T, class Func>
auto Select(const std::vector<T>& items, Func&& func) {
    std::vector<std::decay_t<std::invoke_result_t<Func&, const T&>>> results;
    Select(items, results, std::forward<Func>(func));
    return results;
}

/// Every item of `source`, in order, in `results` (cleared first); returns `results`.
template <class T>
std::vector<T>& ToList(const std::vector<T>& source, std::vector<T>& results) {
    results.clear();
    results.insert(results.end(), source.begin(), source.end());
    return results;
}
template <class T>
std::vector<T> ToList(const std::vector<T>& source) {
    return source;
}

/// A map from `keySelector(item)` to item in `dictionary` (cleared first); returns `dictionary`.
/// Throws std::invalid_argument for a repeated key (the map keeps the items before it).
template <class T, class Map, class KeySelector>
Map& ToDictionary(const std::vector<T>& items, Map& dictionary, KeySelector&& keySelector) {
    dictionary.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!dictionary.emplace(keySelector(items[i]), items[i]).second)
            throw std::invalid_argument(
                "Query::ToDictionary: an item with the same key has already been added");
    return dictionary;
}
template <class T, class KeySelector>
auto ToDictionary(const std::vector<T>& items, KeySelector&& keySelector) {
    std::unordered_map<std::decay_t<std::invoke_result_t<KeySelector&, const T&>>, T> dictionary;
    ToDictionary(items, dictionary, std::forward<KeySelector>(keySelector));
    return dictionary;
}

/// The left fold: `seed`, then `accumulator(current, item)` for each item.
template <class T, class Acc, class Accumulator>
Acc Aggregate(const std::vector<T>& items, Acc seed, Accumulator&& accumulator) {
    for (std::size_t i = 0; i < items.size(); ++i)
        seed = accumulator(std::move(seed), items[i]);
    return seed;
}

/// False at the first item for which `func` is false; true otherwise (an empty list too).
template <class T, class Func>
bool All(const std::vector<T>& items, Func&& func) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!func(items[i]))
            return false;
    return true;
}

/// True at the first item for which `func` is true; false otherwise.
template <class T, class Func>
bool Any(const std::vector<T>& items, Func&& func) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (func(items[i]))
            return true;
    return false;
}

/// The index of the first match, or -1.
template <class T, class Func>
int FindIndex(const std::vector<T>& items, Func&& func) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (func(items[i]))
            return static_cast<int>(i);
    return -1;
}

/// The first match, or a value-initialised T (nullptr for pointers, 0, empty text).
template <class T, class Func>
T Find(const std::vector<T>& items, Func&& func) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (func(items[i]))
            return items[i];
    return T{};
}

/// Element 0 / the last element; throws std::out_of_range for an empty list.
template <class T>
const T& First(const std::vector<T>& items) {
    if (items.empty())
        detail::ThrowEmpty("First");
    return items[0];
}
template <class T>
const T& Last(const std::vector<T>& items) {
    if (items.empty())
        detail::ThrowEmpty("Last");
    return items[items.size() - 1];
}

/// The smallest key (an int or a float, as `func` gives it), starting from element 0's; only a
/// strictly smaller key replaces it. Throws std::out_of_range for an empty list.
template <class T, class Func>
auto Min(const std::vector<T>& items, Func&& func) {
    if (items.empty())
        detail::ThrowEmpty("Min");
    auto best = func(items[0]);
    for (std::size_t i = 1; i < items.size(); ++i)
        if (auto key = func(items[i]); key < best)
            best = key;
    return best;
}

/// The largest key, as Min.
template <class T, class Func>
auto Max(const std::vector<T>& items, Func&& func) {
    if (items.empty())
        detail::ThrowEmpty("Max");
    auto best = func(items[0]);
    for (std::size_t i = 1; i < items.size(); ++i)
        if (auto key = func(items[i]); key > best)
            best = key;
    return best;
}

/// The single-precision sum of the keys, in order.
template <class T, class Func>
float Sum(const std::vector<T>& items, Func&& func) {
    float sum = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        sum += static_cast<float>(func(items[i]));
    return sum;
}

/// Sorts `items` in place by the float key `func`, ascending, and returns the same list. An exchange
/// sort that computes keys anew at every comparison: equal keys are never swapped with each other,
/// though their order is not kept in general.
template <class T, class Func>
std::vector<T>& OrderBy(std::vector<T>& items, Func&& func) {
    using std::swap;
    for (std::size_t i = 0; i < items.size(); ++i) {
        float a = static_cast<float>(func(items[i]));
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const float b = static_cast<float>(func(items[j]));
            if (a > b) {
                swap(items[i], items[j]);
                a = b;
            }
        }
    }
    return items;
}

}  // namespace Qarn::Query
