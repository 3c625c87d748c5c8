/*
 * Implements Writer and Node over nlohmann's ordered_json, whose insertion order keeps record
 * fields in the order they were written. Writer grows a tree in memory and Dump turns it into
 * text. Node is a bare pointer into a tree that Inspect owns while its callback runs. Serialize
 * and Deserialize join these to the function pointers in the type-erased references, which lead
 * back to the templates in the header.
 */
#include "platform/data/JsonRecord.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/FloatChars.h"

namespace Engine::Json {

using Value = nlohmann::ordered_json;

namespace {

// The cast is unchecked, so a Node must be built only from the address of a Value.
const Value& Get(const void* value) {
    return *static_cast<const Value*>(value);
}

[[noreturn]] void WrongKind(const char* expected, const Value& value) {
    throw Error(std::string("Expected ") + expected + ", found " + value.type_name());
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

namespace detail {
// Each enclosing record adds its field name in front, so a bad `level` inside `player` reads
// "player: level: Expected an integer, found string".
void Rethrow(std::string_view where, const Error& error) {
    throw Error(std::string(where) + ": " + error.what());
}
}  // namespace detail

// ---- Writer ------------------------------------------------------------------------------------

struct Writer::Impl {
    Value root;
    // The open objects and arrays, innermost last. Only the innermost one grows, so the pointers to
    // the outer ones stay valid.
    std::vector<Value*> open;
    // The name for the next value placed in an object. A nested object is attached under it before
    // its own members overwrite it.
    std::string key;

    // Places a value as the root, as the next array element or under the current key, and returns
    // where it now lives so that BeginObject and BeginArray can keep a pointer to it.
    Value& Put(Value value) {
        if (open.empty()) {
            root = std::move(value);
            return root;
        }
        Value& container = *open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return container.back();
        }
        // A repeated key finds the existing slot, so the later value replaces the earlier one and
        // keeps its position.
        Value& slot = container[key];
        slot = std::move(value);
        return slot;
    }
};

Writer::Writer() : m_Impl(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

void Writer::Null() {
    m_Impl->Put(nullptr);
}
void Writer::Bool(bool value) {
    m_Impl->Put(value);
}
void Writer::Int(std::int64_t value) {
    m_Impl->Put(value);
}
void Writer::UInt(std::uint64_t value) {
    m_Impl->Put(value);
}

void Writer::Float(float value) {
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    // Through the float's shortest decimal form, so that 0.1f is written as 0.1 and not as the
    // double nearest to it.
    char buffer[32];
    auto end = FloatChars::ToChars(buffer, buffer + sizeof buffer, value).ptr;
    double widened = 0;
    // Widening 0.1f directly would give 0.10000000149011612; parsing its short text gives the
    // double that prints as 0.1.
    FloatChars::FromChars(buffer, end, widened);
    m_Impl->Put(widened);
}

void Writer::Double(double value) {
    if (!std::isfinite(value))
        Null();
    else
        m_Impl->Put(value);
}

void Writer::String(std::string_view value) {
    m_Impl->Put(std::string(value));
}

void Writer::BeginObject() {
    // The empty object joins its parent first and is then filled in place through the pointer,
    // which is why EndObject only has to pop.
    m_Impl->open.push_back(&m_Impl->Put(Value::object()));
}
void Writer::Key(std::string_view name) {
    m_Impl->key = name;
}
void Writer::EndObject() {
    // Needs a matching BeginObject, since pop_back on an empty vector is undefined.
    m_Impl->open.pop_back();
}
void Writer::BeginArray() {
    m_Impl->open.push_back(&m_Impl->Put(Value::array()));
}
void Writer::EndArray() {
    m_Impl->open.pop_back();
}

std::string Writer::Dump(int indent) const {
    // Texts that are not UTF-8 are written with the replacement character rather than failing.
    return m_Impl->root.dump(indent, ' ', false, Value::error_handler_t::replace);
}

// ---- Node --------------------------------------------------------------------------------------

bool Node::IsNull() const {
    return Get(m_Value).is_null();
}
bool Node::IsObject() const {
    return Get(m_Value).is_object();
}
bool Node::IsArray() const {
    return Get(m_Value).is_array();
}

bool Node::AsBool() const {
    const Value& value = Get(m_Value);
    if (!value.is_boolean())
        WrongKind("a boolean", value);
    return value.get<bool>();
}

std::int64_t Node::AsInt() const {
    const Value& value = Get(m_Value);
    // This test must come first: is_number_integer is also true for unsigned values, and
    // 9223372036854775808 would then turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw Error("The number " + std::to_string(raw) + " is out of range");
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double raw = value.get<double>();
        // Whole floats are accepted, so 1e3 reads as 1000 while 2.5 is refused. The bounds sit
        // just inside the 64-bit range, about 9.223e18, so the cast cannot overflow.
        if (raw == std::trunc(raw) && raw >= -9.2e18 && raw <= 9.2e18)
            return static_cast<std::int64_t>(raw);
        throw Error("The number " + value.dump() + " is not a whole number in range");
    }
    WrongKind("an integer", value);
}

std::uint64_t Node::AsUInt() const {
    const Value& value = Get(m_Value);
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // Everything not stored as unsigned takes AsInt's rules, so 5.0 reads as 5, and -1 gets
    // through AsInt only to be refused below.
    std::int64_t raw = AsInt();
    if (raw < 0)
        throw Error("The number " + std::to_string(raw) + " is out of range");
    return static_cast<std::uint64_t>(raw);
}

double Node::AsDouble() const {
    const Value& value = Get(m_Value);
    if (!value.is_number())
        WrongKind("a number", value);
    return value.get<double>();
}

std::string Node::AsString() const {
    const Value& value = Get(m_Value);
    if (!value.is_string())
        WrongKind("a string", value);
    return value.get<std::string>();
}

std::size_t Node::Size() const {
    const Value& value = Get(m_Value);
    if (!value.is_array())
        WrongKind("an array", value);
    return value.size();
}

Node Node::At(std::size_t index) const {
    // Size also throws for anything but an array, so the unchecked operator[] below sees only an
    // array and a valid index.
    if (index >= Size())
        throw Error("Index " + std::to_string(index) + " is past the end of the array");
    return Node(&Get(m_Value)[index]);
}

// A member that is present but null still yields a Node, which lets callers tell null from
// missing.
std::optional<Node> Node::Find(std::string_view name) const {
    const Value& value = Get(m_Value);
    if (!value.is_object())
        return std::nullopt;
    auto it = value.find(name);
    if (it == value.end())
        return std::nullopt;
    return Node(&*it);
}

void Node::ForEachMember(const std::function<void(std::string_view, const Node&)>& visit) const {
    const Value& value = Get(m_Value);
    if (!value.is_object())
        WrongKind("an object", value);
    for (auto it = value.begin(); it != value.end(); ++it)
        visit(it.key(), Node(&it.value()));
}

// ---- documents ---------------------------------------------------------------------------------

std::string Serialize(ConstValueRef value, int indent) {
    Writer writer;
    // Needs a reference made by Of; a default-constructed one holds a null function pointer.
    value.write(writer, value.object);
    return writer.Dump(indent);
}

void Inspect(std::string_view text, const std::function<void(const Node& root)>& visit) {
    Value root;
    try {
        root = Value::parse(text);
        // The visit runs inside the try so that library exceptions raised while reading also
        // become Error, while other exception types pass through unchanged. The tree dies with
        // this call, so the callback must not keep a Node.
        visit(Node(&root));
    } catch (const nlohmann::json::exception& error) {
        throw Error(error.what());
    }
}

bool Deserialize(std::string_view text, ValueRef target) {
    // Blank text is caught before Inspect, where the parser would throw for it.
    if (IsBlank(text))
        return false;
    // Set only after a complete read, so a null root returns false; a failed read leaves by
    // exception instead.
    bool read = false;
    Inspect(text, [&](const Node& root) {
        if (root.IsNull())
            return;
        target.read(root, target.object);
        read = true;
    });
    return read;
}

}  // namespace Engine::Json
