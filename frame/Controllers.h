#pragma once
// The process-wide registry of controllers, one per type. Entries are non-owning handles: a
// controller that was destroyed (at a scene load, say) stays registered until another of its type
// registers, and until then Get answers nullptr for it, never a dangling pointer.

#include <type_traits>
#include <typeindex>

#include "platform/core/Object.h"

namespace Qarn {

class Controllers {
public:
    /// Stores `controller` under T, replacing any earlier entry. nullptr logs the error
    /// "add null controller" and is stored all the same (Get then answers nullptr).
    template <class T>
    static void Add(T* controller) {
        static_assert(std::is_base_of_v<Engine::Object, T>, "controllers are engine objects");
        Store(std::type_index(typeid(T)), Engine::Ref<Engine::Object>(controller));
    }

    /// The live controller registered under T, or nullptr (never added, added as nullptr, or gone).
    template <class T>
    static T* Get() {
        static_assert(std::is_base_of_v<Engine::Object, T>, "controllers are engine objects");
        Engine::Object* entry = Find(std::type_index(typeid(T)));
        return entry ? dynamic_cast<T*>(entry) : nullptr;
    }

private:
    static void Store(std::type_index type, Engine::Ref<Engine::Object> controller);
    static Engine::Object* Find(std::type_index type);
};

}  // namespace Qarn
