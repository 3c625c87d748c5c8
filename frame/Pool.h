#pragma once
// The process-wide data pool: one shared record of each type, so that every controller reads and
// changes the same object, and one component map of each component type.
//
// Records are held by shared pointers: a controller that keeps the record it got stays safe when
// another replaces the entry with Set (it keeps the old record, as the pool no longer does). The key is
// exactly the type named in the call, so a record stored as a base type is found only under that base.
// Nothing is ever removed from the tables; records and maps live for the whole process. Main thread
// only, not locked.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/ComponentMap.h"
#include "frame/IComponentMap.h"

namespace Qarn {

class Pool {
public:
    /// Stores `t` as the shared record of type T, replacing any earlier one; `t` may be nullptr.
    template <class T>
    static void Set(std::shared_ptr<T> t) {
        Records()[std::type_index(typeid(T))] = std::move(t);
    }
    /// Stores a copy of `t` as a new shared record of type T.
    template <class T>
    requires(!std::is_pointer_v<T>) static void Set(T t) { Set<T>(std::make_shared<T>(std::move(t))); }

    /// The shared record of type T, made with T's defaults on the first request. An entry set to
    /// nullptr stays nullptr (no record is made for it).
    template <class T>
    static std::shared_ptr<T> Get() {
        static_assert(std::is_default_constructible_v<T>, "pooled records are made with no arguments");
        auto& records = Records();
        auto it = records.find(std::type_index(typeid(T)));
        if (it == records.end())
            it = records.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
        return std::static_pointer_cast<T>(it->second);
    }

    /// The component map of type T, made on the first request; owned by the pool for the whole run.
    template <class T>
    static ComponentMap<T>& GetMap() {
        auto& maps = Maps();
        auto it = maps.find(std::type_index(typeid(T)));
        if (it == maps.end()) {
            auto made = std::make_unique<ComponentMap<T>>();
            ListMap().push_back(made.get());
            it = maps.emplace(std::type_index(typeid(T)), std::move(made)).first;
        }
        return static_cast<ComponentMap<T>&>(*it->second);
    }

    /// Removes `objID` from every map made through the pool, in creation order (absent ids are ignored).
    static void Remove(std::int32_t objID);
    /// Empties every map made through the pool, in creation order.
    static void RemoveAll();

private:
    static std::vector<IComponentMap*>& ListMap();
    static std::unordered_map<std::type_index, std::shared_ptr<void>>& Records();
    static std::unordered_map<std::type_index, std::unique_ptr<IComponentMap>>& Maps();
};

}  // namespace Qarn
