#pragma once
// Configuration assets: JSON files that set values outside the program and must spell out every one.
// An asset is described by records (ENGINE_JSON_RECORD, JsonRecord.h). Reading one requires every
// listed member of every record, at every depth and in every array element, to be present and not
// null, and every value to fit its field in kind and range; members the records do not list are
// ignored. The first fault stops the read with one message that names the file and the member as a
// dotted path:
//
//     assets/game_tuning.json: member "Camera.minZoom" is missing
//     services_config.json: member "abTestConfigs[1].KeyName" is invalid: Expected a string, found number
//
// Checks a record cannot express (a range, an order between members) go through RefuseMember, so that
// they read the same.

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/data/JsonRecord.h"

namespace Engine::Json {

/// The most a configuration file may hold: 1 MB.
inline constexpr std::size_t kLargestTextFile = 1024 * 1024;

/// The whole file at `path` as text. Only a regular file (or a link to one) of at most
/// kLargestTextFile bytes is read; for anything else (missing, a folder, a device, pipe or socket,
/// larger, unreadable) it throws Error("<path>: <what is wrong>").
std::string ReadTextFile(const std::filesystem::path& path);

/// Throws Error("<fileName>: member \"<member>\" <reason>").
[[noreturn]] void RefuseMember(std::string_view fileName, std::string_view member, std::string_view reason);

/// `text`, from the file `fileName`, read as an asset of type T. Throws Error naming the file.
template <class T>
T ReadAsset(std::string_view text, const std::string& fileName);

/// The file at `path` read as an asset of type T. Throws Error naming the file.
template <class T>
T LoadAsset(const std::filesystem::path& path) {
    return ReadAsset<T>(ReadTextFile(path), path.string());
}

// ---- implementation ----------------------------------------------------------------------------

namespace detail {

/// A member that is missing, null or does not fit; the reader adds the file name.
struct MemberFault {
    std::string member;
    std::string reason;
};

/// Parses `text` and hands its root to `read`, turning a MemberFault into the asset's Error.
void ReadAssetText(std::string_view text, std::string_view fileName,
                   const std::function<void(const Node&)>& read);

template <class T>
void ReadRequired(const Node& node, T& value, const std::string& path);

template <class Record, class Member>
void ReadRequiredField(const Node& node, Record& record, const Field<Record, Member>& field,
                       const std::string& path) {
    std::string where = path.empty() ? field.name : path + "." + field.name;
    auto member = node.Find(field.name);
    if (!member)
        throw MemberFault{where, "is missing"};
    if (member->IsNull())
        throw MemberFault{where, "is null"};
    ReadRequired(*member, record.*(field.member), where);
}

template <class T>
void ReadRequired(const Node& node, T& value, const std::string& path) {
    if constexpr (Record<T>) {
        if (!node.IsObject())
            throw MemberFault{path, "is not an object"};
        std::apply([&](const auto&... fields) { (ReadRequiredField(node, value, fields, path), ...); },
                   EngineJsonFields(static_cast<const T*>(nullptr)));
    } else if constexpr (IsVector<T>::value) {
        if (!node.IsArray())
            throw MemberFault{path, "is not an array"};
        value.clear();
        value.resize(node.Size());
        for (std::size_t i = 0; i < value.size(); ++i)
            ReadRequired(node.At(i), value[i], path + "[" + std::to_string(i) + "]");
    } else {
        try {
            Read(node, value);
        } catch (const Error& error) {
            throw MemberFault{path, std::string("is invalid: ") + error.what()};
        }
    }
}

}  // namespace detail

template <class T>
T ReadAsset(std::string_view text, const std::string& fileName) {
    T value{};
    detail::ReadAssetText(text, fileName, [&](const Node& root) { detail::ReadRequired(root, value, ""); });
    return value;
}

}  // namespace Engine::Json
