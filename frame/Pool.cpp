#include "frame/Pool.h"

namespace Qarn {

// Function-local tables: made on first use, so records may be pooled from other static initialisers.
std::vector<IComponentMap*>& Pool::ListMap() {
    static std::vector<IComponentMap*> s_ListMap;
    return s_ListMap;
}

std::unordered_map<std::type_index, std::shared_ptr<void>>& Pool::Records() {
    static std::unordered_map<std::type_index, std::shared_ptr<void>> m_Dict;
    return m_Dict;
}

std::unordered_map<std::type_index, std::unique_ptr<IComponentMap>>& Pool::Maps() {
    static std::unordered_map<std::type_index, std::unique_ptr<IComponentMap>> m_DictMap;
    return m_DictMap;
}

void Pool::Remove(std::int32_t objID) {
    for (IComponentMap* map : ListMap())
        map->Remove(objID);
}

void Pool::RemoveAll() {
    for (IComponentMap* map : ListMap())
        map->RemoveAll();
}

}  // namespace Qarn
