#pragma once
// A two-level map: from K1 to an inner map from K2 to V, with every operation of such a map. Indexing
// by a K1 makes an empty inner map when there is none, so it never fails.

#include <unordered_map>

namespace Qarn {

template <class K1, class K2, class V>
class MultiKeyDictionary : public std::unordered_map<K1, std::unordered_map<K2, V>> {
public:
    using std::unordered_map<K1, std::unordered_map<K2, V>>::unordered_map;

    /// True only if an inner map exists for `key1` and holds `key2`; never makes an inner map.
    bool ContainsKey(const K1& key1, const K2& key2) const {
        auto inner = this->find(key1);
        return inner != this->end() && inner->second.count(key2) != 0;
    }
};

}  // namespace Qarn
