#pragma once
// The arguments of one bus event: a sender and five payload values, each an untyped reference that
// may be none.
//
// An EventValue is one of:
//   - none;
//   - a handle to an engine object (a component, a game object): generation-checked, so a listener
//     that asks for it after the object was destroyed gets nullptr, never a dangling pointer;
//   - a plain value (bool, 64-bit integer, double), stored inline;
//   - a boxed value of any copyable type (a text, a record), shared and read-only.
// The first three kinds never allocate, so an EventParam built from objects and plain values costs
// nothing on the heap to make, copy or deliver. Boxing allocates once, when the value is boxed;
// copies share it. A listener reads a value back by asking for the type it expects and gets none
// when the kind or type differs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

#include "platform/core/Object.h"

namespace Qarn {

class EventValue {
public:
    enum class Kind : std::uint8_t { None, Object, Bool, Int, Float, Boxed };

    EventValue() = default;
    EventValue(std::nullptr_t) {}
    /// A handle to `object` (none when nullptr).
    EventValue(Engine::Object* object) {
        if (object)
            m_Value = ObjectHandle{object, object->HandleSlot(), object->HandleGeneration()};
    }
    /// A handle to the engine object behind `ref` (none when the ref is none or its object is gone).
    template <class T>
    requires std::is_polymorphic_v<T> EventValue(const Engine::Ref<T>& ref)
        : EventValue(dynamic_cast<Engine::Object*>(ref.Get())) {}
    /// Exactly bool: pointers and numbers must not turn into flags by accident.
    template <class B>
    requires std::is_same_v<B, bool> EventValue(B value) : m_Value(value) {}
    EventValue(int value) : m_Value(static_cast<std::int64_t>(value)) {}
    EventValue(long value) : m_Value(static_cast<std::int64_t>(value)) {}
    EventValue(long long value) : m_Value(static_cast<std::int64_t>(value)) {}
    EventValue(float value) : m_Value(static_cast<double>(value)) {}
    EventValue(double value) : m_Value(value) {}
    /// Texts are boxed (one allocation here, none when copied).
    EventValue(std::string text) : EventValue(Box(std::move(text))) {}
    EventValue(std::string_view text) : EventValue(Box(std::string(text))) {}
    EventValue(const char* text) : EventValue(Box(std::string(text ? text : ""))) {}

    /// Boxes a copy of `value`; read it back with GetBoxed<T>() of the same T.
    template <class T>
    static EventValue Box(T value) {
        EventValue boxed;
        boxed.m_Value = BoxedValue{std::make_shared<const T>(std::move(value)), &typeid(T)};
        return boxed;
    }

    Kind GetKind() const { return static_cast<Kind>(m_Value.index()); }
    bool IsNone() const { return GetKind() == Kind::None; }

    /// The engine object as a T (a component type or an interface it implements); nullptr when this
    /// holds no object, the object is gone or it is not a T.
    template <class T>
    T* GetObject() const {
        const auto* handle = std::get_if<ObjectHandle>(&m_Value);
        if (!handle || !Engine::detail::IsLive(handle->slot, handle->generation))
            return nullptr;
        return dynamic_cast<T*>(handle->object);
    }
    /// The boxed value when it was boxed as exactly T; nullptr otherwise. Read-only, shared by copies.
    template <class T>
    const T* GetBoxed() const {
        const auto* boxed = std::get_if<BoxedValue>(&m_Value);
        if (!boxed || *boxed->type != typeid(T))
            return nullptr;
        return static_cast<const T*>(boxed->value.get());
    }

    // Inline on purpose: out of line, GCC returns these optionals through a stack slot it writes in
    // parts and reads whole, which stalls the listener on every read.
    std::optional<bool> GetBool() const {
        if (const bool* value = std::get_if<bool>(&m_Value))
            return *value;
        return std::nullopt;
    }
    std::optional<std::int64_t> GetInt() const {
        if (const std::int64_t* value = std::get_if<std::int64_t>(&m_Value))
            return *value;
        return std::nullopt;
    }
    /// Integers read as doubles too.
    std::optional<double> GetFloat() const {
        if (const double* value = std::get_if<double>(&m_Value))
            return *value;
        if (const std::int64_t* value = std::get_if<std::int64_t>(&m_Value))
            return static_cast<double>(*value);
        return std::nullopt;
    }
    /// The boxed text, or nullptr.
    const std::string* GetText() const { return GetBoxed<std::string>(); }

private:
    struct ObjectHandle {
        Engine::Object* object;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    struct BoxedValue {
        std::shared_ptr<const void> value;
        const std::type_info* type;
    };
    // Alternatives in the order of Kind.
    std::variant<std::monostate, ObjectHandle, bool, std::int64_t, double, BoxedValue> m_Value;
};

/// A value record handed unchanged to every listener of one event. Fields the constructor does not
/// take are none; the default value has all six none.
struct EventParam {
    EventValue sender;
    EventValue p0;
    EventValue p1;
    EventValue p2;
    EventValue p3;
    EventValue p4;

    EventParam() = default;
    explicit EventParam(EventValue aSender) : sender(std::move(aSender)) {}
    EventParam(EventValue aSender, EventValue aP0) : sender(std::move(aSender)), p0(std::move(aP0)) {}
    EventParam(EventValue aSender, EventValue aP0, EventValue aP1)
        : sender(std::move(aSender)), p0(std::move(aP0)), p1(std::move(aP1)) {}
    EventParam(EventValue aSender, EventValue aP0, EventValue aP1, EventValue aP2)
        : sender(std::move(aSender)), p0(std::move(aP0)), p1(std::move(aP1)), p2(std::move(aP2)) {}
    EventParam(EventValue aSender, EventValue aP0, EventValue aP1, EventValue aP2, EventValue aP3)
        : sender(std::move(aSender)),
          p0(std::move(aP0)),
          p1(std::move(aP1)),
          p2(std::move(aP2)),
          p3(std::move(aP3)) {}
    EventParam(EventValue aSender, EventValue aP0, EventValue aP1, EventValue aP2, EventValue aP3,
               EventValue aP4)
        : sender(std::move(aSender)),
          p0(std::move(aP0)),
          p1(std::move(aP1)),
          p2(std::move(aP2)),
          p3(std::move(aP3)),
          p4(std::move(aP4)) {}
};

}  // namespace Qarn
