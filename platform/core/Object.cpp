#include "platform/core/Object.h"

namespace Engine {

namespace detail {
namespace {
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}
}  // namespace
}  // namespace detail

Object::Object() {
    auto& slots = detail::HandleSlots();
    auto& free = detail::FreeSlots();
    if (free.empty()) {
        m_Slot = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    } else {
        m_Slot = free.back();
        free.pop_back();
    }
    slots[m_Slot].live = true;
    // A reused slot keeps its raised generation: if an object in slot 3 dies at generation 1, the
    // next one there gets 2.
    m_Generation = slots[m_Slot].generation;
}

Object::~Object() {
    auto& entry = detail::HandleSlots()[m_Slot];
    entry.live = false;
    // Generation 0 means "no handle", so it is skipped when the counter wraps.
    if (++entry.generation == 0)
        entry.generation = 1;
    detail::FreeSlots().push_back(m_Slot);
}

}  // namespace Engine
