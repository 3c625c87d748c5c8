#pragma once
// JSON for plain records, without pulling the JSON library into every header.
//
// A record lists its public fields once, in declaration order, next to its definition and in the
// same namespace:
//
//     struct PlayerSecret { bool isNoAds = false; int level = 0; };
//     ENGINE_JSON_RECORD(PlayerSecret, isNoAds, level)
//
// Writing gives one compact object whose members are the listed fields in that order, named as the
// fields. Reading starts from the record's defaults and sets the members the text holds; members the
// text lacks (or gives as null) keep their defaults, members the record lacks are ignored.
//
// Field types: bool, integers, float, double, enumerations (as their integer values), std::string,
// other registered records, std::vector, std::map with text keys, and std::optional, std::shared_ptr
// or std::unique_ptr (none is written as null). Any other type can join by declaring, in its own
// namespace, `void JsonWrite(Engine::Json::Writer&, const T&)` and `void JsonRead(const Engine::Json::Node&,
// T&)`. Floats are written in their shortest round-trip decimal form; NaN and infinities as null.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Engine::Json {

/// Text that is not JSON, or a value of the wrong kind for the field it is read into.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Builds one JSON document value by value; the library stays in the .cpp.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Null();
    void Bool(bool value);
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    void Float(float value);
    void Double(double value);
    void String(std::string_view value);
    /// Members follow as Key then one value each, until EndObject.
    void BeginObject();
    void Key(std::string_view name);
    void EndObject();
    void BeginArray();
    void EndArray();

    /// The document: compact for indent < 0, else pretty with that many spaces.
    std::string Dump(int indent = -1) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

/// A read-only view of one value of a parsed document; valid while the document it came from lives.
/// The As... accessors throw Error for a value of another kind or out of range.
class Node {
public:
    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool AsBool() const;
    std::int64_t AsInt() const;
    std::uint64_t AsUInt() const;
    double AsDouble() const;
    std::string AsString() const;
    /// Elements of an array (throws Error for anything else, and At for an index past the end).
    std::size_t Size() const;
    Node At(std::size_t index) const;
    /// The member of an object, or none (also none when this is not an object).
    std::optional<Node> Find(std::string_view name) const;
    /// Every member of an object in text order (throws Error for anything else).
    void ForEachMember(const std::function<void(std::string_view, const Node&)>& visit) const;

    explicit Node(const void* value) : m_Value(value) {}

private:
    const void* m_Value;
};

/// One field of a record: its name and where it lives.
template <class Record, class Member>
struct Field {
    const char* name;
    Member Record::*member;
};

/// A type-erased reference to a value that can be written, so that interfaces can take "any record".
struct ConstValueRef {
    const void* object = nullptr;
    void (*write)(Writer&, const void*) = nullptr;
    template <class T>
    static ConstValueRef Of(const T& value);
};

/// A type-erased reference to a value that can be read into.
struct ValueRef {
    void* object = nullptr;
    void (*read)(const Node&, void*) = nullptr;
    template <class T>
    static ValueRef Of(T& value);
};

/// `value` as JSON text: compact for indent < 0.
std::string Serialize(ConstValueRef value, int indent = -1);
/// Reads `text` into `target` and returns true; returns false, leaving `target` alone, for an empty
/// (or white-space) text and for null. Throws Error for text that is not JSON or does not fit (the
/// target may then be partly read).
bool Deserialize(std::string_view text, ValueRef target);

/// Parses `text` and hands its root to `visit` (for checks a record cannot express, such as required
/// members). Throws Error for text that is not JSON, empty text included.
void Inspect(std::string_view text, const std::function<void(const Node& root)>& visit);

// ---- generic writing and reading ---------------------------------------------------------------

namespace detail {
template <class T>
concept Record = requires(const T* record) {
    EngineJsonFields(record);
};
template <class T>
concept Custom = requires(Writer& writer, const Node& node, const T& in, T& out) {
    JsonWrite(writer, in);
    JsonRead(node, out);
};
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class V, class C, class A>
struct IsTextMap<std::map<std::string, V, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};
template <class T>
struct IsPointer : std::false_type {};
template <class E>
struct IsPointer<std::shared_ptr<E>> : std::true_type {};
template <class E>
struct IsPointer<std::unique_ptr<E>> : std::true_type {};
template <class T>
inline constexpr bool kAlwaysFalse = false;

[[noreturn]] void Rethrow(std::string_view where, const Error& error);
}  // namespace detail

template <class T>
void Write(Writer& writer, const T& value) {
    if constexpr (detail::Custom<T>) {
        JsonWrite(writer, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        writer.Bool(value);
    } else if constexpr (std::is_enum_v<T>) {
        Write(writer, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writer.Int(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.UInt(value);
    } else if constexpr (std::is_same_v<T, float>) {
        writer.Float(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        writer.Double(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        writer.String(value);
    } else if constexpr (detail::Record<T>) {
        writer.BeginObject();
        std::apply(
            [&](const auto&... fields) {
                ((writer.Key(fields.name), Write(writer, value.*(fields.member))), ...);
            },
            EngineJsonFields(static_cast<const T*>(nullptr)));
        writer.EndObject();
    } else if constexpr (detail::IsVector<T>::value) {
        writer.BeginArray();
        for (const auto& element : value)
            Write(writer, element);
        writer.EndArray();
    } else if constexpr (detail::IsTextMap<T>::value) {
        writer.BeginObject();
        for (const auto& [key, element] : value) {
            writer.Key(key);
            Write(writer, element);
        }
        writer.EndObject();
    } else if constexpr (detail::IsOptional<T>::value || detail::IsPointer<T>::value) {
        if (value)
            Write(writer, *value);
        else
            writer.Null();
    } else {
        static_assert(detail::kAlwaysFalse<T>,
                      "This type has no JSON form: register it with ENGINE_JSON_RECORD");
    }
}

/// Reads `node` into `value`; a null node leaves a value that cannot be none unchanged.
template <class T>
void Read(const Node& node, T& value) {
    if constexpr (detail::IsOptional<T>::value) {
        if (node.IsNull()) {
            value.reset();
        } else {
            typename T::value_type element{};
            Read(node, element);
            value = std::move(element);
        }
    } else if constexpr (detail::IsPointer<T>::value) {
        if (node.IsNull()) {
            value.reset();
        } else {
            auto element = std::make_unique<typename T::element_type>();
            Read(node, *element);
            value = std::move(element);
        }
    } else if (node.IsNull()) {
        return;
    } else if constexpr (detail::Custom<T>) {
        JsonRead(node, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        value = node.AsBool();
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        Read(node, raw);
        value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        std::int64_t raw = node.AsInt();
        if (raw < std::numeric_limits<T>::min() || raw > std::numeric_limits<T>::max())
            throw Error("The number " + std::to_string(raw) + " is out of range");
        value = static_cast<T>(raw);
    } else if constexpr (std::is_integral_v<T>) {
        std::uint64_t raw = node.AsUInt();
        if (raw > std::numeric_limits<T>::max())
            throw Error("The number " + std::to_string(raw) + " is out of range");
        value = static_cast<T>(raw);
    } else if constexpr (std::is_floating_point_v<T>) {
        value = static_cast<T>(node.AsDouble());
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = node.AsString();
    } else if constexpr (detail::Record<T>) {
        if (!node.IsObject())
            throw Error("Expected a JSON object");
        std::apply(
            [&](const auto&... fields) {
                auto readField = [&](const auto& field) {
                    auto member = node.Find(field.name);
                    if (!member)
                        return;
                    try {
                        Read(*member, value.*(field.member));
                    } catch (const Error& error) {
                        detail::Rethrow(field.name, error);
                    }
                };
                (readField(fields), ...);
            },
            EngineJsonFields(static_cast<const T*>(nullptr)));
    } else if constexpr (detail::IsVector<T>::value) {
        value.clear();
        const std::size_t size = node.Size();
        value.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            Read(node.At(i), value[i]);
    } else if constexpr (detail::IsTextMap<T>::value) {
        value.clear();
        node.ForEachMember([&](std::string_view key, const Node& member) {
            typename T::mapped_type element{};
            Read(member, element);
            value.insert_or_assign(std::string(key), std::move(element));
        });
    } else {
        static_assert(detail::kAlwaysFalse<T>,
                      "This type has no JSON form: register it with ENGINE_JSON_RECORD");
    }
}

template <class T>
ConstValueRef ConstValueRef::Of(const T& value) {
    return {&value,
            [](Writer& writer, const void* object) { Write(writer, *static_cast<const T*>(object)); }};
}

template <class T>
ValueRef ValueRef::Of(T& value) {
    return {&value, [](const Node& node, void* object) { Read(node, *static_cast<T*>(object)); }};
}

/// Compact JSON of `value`.
template <class T>
std::string ToJson(const T& value) {
    return Serialize(ConstValueRef::Of(value));
}

/// The value read from `text` starting from T's defaults; none for an empty text or null.
template <class T>
std::optional<T> FromJson(std::string_view text) {
    // Built in place: the value is read where it will be returned.
    std::optional<T> value(std::in_place);
    if (!Deserialize(text, ValueRef::Of(*value)))
        value.reset();
    return value;
}

}  // namespace Engine::Json

// ---- registration ------------------------------------------------------------------------------

/// Lists the JSON fields of `Type` in declaration order; use it in the namespace that holds `Type`.
#define ENGINE_JSON_RECORD(Type, ...)                                                         \
    [[maybe_unused]] inline auto EngineJsonFields(const Type*) {                              \
        return std::make_tuple(ENGINE_JSON_FOR_EACH_(ENGINE_JSON_FIELD_, Type, __VA_ARGS__)); \
    }

#define ENGINE_JSON_FIELD_(Type, name)                  \
    ::Engine::Json::Field<Type, decltype(Type::name)> { \
#name, &Type::name                              \
    }

// Up to 64 fields.
#define ENGINE_JSON_EXPAND_(x) x
#define ENGINE_JSON_F1_(m, t, a) m(t, a)
#define ENGINE_JSON_F2_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F1_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F3_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F2_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F4_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F3_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F5_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F4_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F6_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F5_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F7_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F6_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F8_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F7_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F9_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F8_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F10_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F9_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F11_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F10_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F12_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F11_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F13_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F12_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F14_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F13_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F15_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F14_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F16_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F15_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F17_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F16_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F18_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F17_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F19_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F18_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F20_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F19_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F21_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F20_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F22_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F21_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F23_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F22_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F24_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F23_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F25_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F24_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F26_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F25_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F27_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F26_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F28_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F27_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F29_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F28_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F30_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F29_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F31_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F30_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F32_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F31_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F33_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F32_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F34_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F33_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F35_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F34_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F36_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F35_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F37_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F36_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F38_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F37_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F39_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F38_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F40_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F39_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F41_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F40_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F42_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F41_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F43_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F42_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F44_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F43_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F45_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F44_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F46_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F45_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F47_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F46_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F48_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F47_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F49_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F48_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F50_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F49_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F51_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F50_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F52_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F51_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F53_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F52_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F54_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F53_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F55_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F54_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F56_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F55_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F57_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F56_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F58_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F57_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F59_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F58_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F60_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F59_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F61_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F60_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F62_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F61_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F63_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F62_(m, t, __VA_ARGS__))
#define ENGINE_JSON_F64_(m, t, a, ...) m(t, a), ENGINE_JSON_EXPAND_(ENGINE_JSON_F63_(m, t, __VA_ARGS__))
#define ENGINE_JSON_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, \
                          _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34,  \
                          _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50,  \
                          _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, NAME, ...) \
    NAME
#define ENGINE_JSON_FOR_EACH_(m, t, ...)                                                          \
    ENGINE_JSON_EXPAND_(ENGINE_JSON_PICK_(                                                        \
        __VA_ARGS__, ENGINE_JSON_F64_, ENGINE_JSON_F63_, ENGINE_JSON_F62_, ENGINE_JSON_F61_,      \
        ENGINE_JSON_F60_, ENGINE_JSON_F59_, ENGINE_JSON_F58_, ENGINE_JSON_F57_, ENGINE_JSON_F56_, \
        ENGINE_JSON_F55_, ENGINE_JSON_F54_, ENGINE_JSON_F53_, ENGINE_JSON_F52_, ENGINE_JSON_F51_, \
        ENGINE_JSON_F50_, ENGINE_JSON_F49_, ENGINE_JSON_F48_, ENGINE_JSON_F47_, ENGINE_JSON_F46_, \
        ENGINE_JSON_F45_, ENGINE_JSON_F44_, ENGINE_JSON_F43_, ENGINE_JSON_F42_, ENGINE_JSON_F41_, \
        ENGINE_JSON_F40_, ENGINE_JSON_F39_, ENGINE_JSON_F38_, ENGINE_JSON_F37_, ENGINE_JSON_F36_, \
        ENGINE_JSON_F35_, ENGINE_JSON_F34_, ENGINE_JSON_F33_, ENGINE_JSON_F32_, ENGINE_JSON_F31_, \
        ENGINE_JSON_F30_, ENGINE_JSON_F29_, ENGINE_JSON_F28_, ENGINE_JSON_F27_, ENGINE_JSON_F26_, \
        ENGINE_JSON_F25_, ENGINE_JSON_F24_, ENGINE_JSON_F23_, ENGINE_JSON_F22_, ENGINE_JSON_F21_, \
        ENGINE_JSON_F20_, ENGINE_JSON_F19_, ENGINE_JSON_F18_, ENGINE_JSON_F17_, ENGINE_JSON_F16_, \
        ENGINE_JSON_F15_, ENGINE_JSON_F14_, ENGINE_JSON_F13_, ENGINE_JSON_F12_, ENGINE_JSON_F11_, \
        ENGINE_JSON_F10_, ENGINE_JSON_F9_, ENGINE_JSON_F8_, ENGINE_JSON_F7_, ENGINE_JSON_F6_,     \
        ENGINE_JSON_F5_, ENGINE_JSON_F4_, ENGINE_JSON_F3_, ENGINE_JSON_F2_,                       \
        ENGINE_JSON_F1_)(m, t, __VA_ARGS__))
