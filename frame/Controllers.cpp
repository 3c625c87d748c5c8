/*
 * Holds the one table behind the templated Add and Get, keyed by the type_index they pass.
 */
#include "frame/Controllers.h"

#include <unordered_map>

#include "platform/core/Log.h"

namespace Qarn {

namespace {
std::unordered_map<std::type_index, Engine::Ref<Engine::Object>>& Dict() {
    // Built on first use, so a call from another file's static initialiser still finds a
    // constructed table.
    static std::unordered_map<std::type_index, Engine::Ref<Engine::Object>> m_Dict;
    return m_Dict;
}
}  // namespace

void Controllers::Store(std::type_index type, Engine::Ref<Engine::Object> controller) {
    if (!controller)
        Engine::Log::Error("add null controller");
    Dict()[type] = controller;
}

Engine::Object* Controllers::Find(std::type_index type) {
    auto it = Dict().find(type);
    return it == Dict().end() ? nullptr : it->second.Get();
}

}  // namespace Qarn
