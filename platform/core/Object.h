#pragma once
// Generation-checked handles. Everything the engine can destroy derives from Object and holds a slot
// in one process-wide table; destroying it bumps the slot's generation, so every Ref taken earlier
// turns falsy instead of dangling.

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t HandleSlot() const { return m_Slot; }
    std::uint32_t HandleGeneration() const { return m_Generation; }

private:
    std::uint32_t m_Slot;
    std::uint32_t m_Generation;
};

namespace detail {
struct HandleSlotEntry {
    std::uint32_t generation = 1;
    bool live = false;
};
// Every object's entry, by its slot; made at the first object's birth. Defined here so that the check
// below is inlined wherever a Ref is read (a call for each was most of delivering a contact's notice).
inline std::vector<HandleSlotEntry>& HandleSlots() {
    static std::vector<HandleSlotEntry> slots;
    return slots;
}
inline bool IsLive(std::uint32_t slot, std::uint32_t generation) {
    const auto& slots = HandleSlots();
    return generation != 0 && slot < slots.size() && slots[slot].generation == generation && slots[slot].live;
}
}  // namespace detail

/// A non-owning reference to an engine object, or to an interface of one. Falsy once the object is
/// destroyed; Get() then answers nullptr. Compare against nullptr to ask "is it gone".
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// From an object that is itself an engine object.
    template <class U,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && std::is_base_of_v<Object, U>>>
    Ref(U* object) {
        if (object)
            Bind(object, *object);
    }
    /// From an interface pointer and the engine object that carries it.
    Ref(T* pointer, const Object& owner) {
        if (pointer)
            Bind(pointer, owner);
    }
    /// Widening between refs (a Ref<Derived> becomes a Ref<Base>).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other)
        : m_Pointer(other.Raw()), m_Slot(other.Slot()), m_Generation(other.Generation()) {}

    T* Get() const { return detail::IsLive(m_Slot, m_Generation) ? m_Pointer : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return Get() == other.Get();
    }

    // The raw parts, for conversions; Raw() is unchecked and may dangle.
    T* Raw() const { return m_Pointer; }
    std::uint32_t Slot() const { return m_Slot; }
    std::uint32_t Generation() const { return m_Generation; }

private:
    void Bind(T* pointer, const Object& owner) {
        m_Pointer = pointer;
        m_Slot = owner.HandleSlot();
        m_Generation = owner.HandleGeneration();
    }

    T* m_Pointer = nullptr;
    std::uint32_t m_Slot = 0;
    std::uint32_t m_Generation = 0;
};

}  // namespace Engine
