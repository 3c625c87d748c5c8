/*
 * Loads asset text and turns read, parse and member failures into an Error that names the file.
 * ReadAssetText parses through Inspect, lets the callback fill the asset, and translates what
 * either one throws.
 */
#include "platform/data/JsonAsset.h"

#include <fstream>
#include <sstream>

namespace Engine::Json {

std::string ReadTextFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    // An empty file sets the fail bit on `text`, not on `file`, so it comes back as empty text and
    // ReadAssetText reports it.
    if (!file || file.bad())
        throw Error(path.string() + ": cannot be read");
    return text.str();
}

void RefuseMember(std::string_view fileName, std::string_view member, std::string_view reason) {
    throw Error(std::string(fileName) + ": member \"" + std::string(member) + "\" " + std::string(reason));
}

namespace detail {

void ReadAssetText(std::string_view text, std::string_view fileName,
                   const std::function<void(const Node&)>& read) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw Error(std::string(fileName) + ": the file is empty");
    try {
        Inspect(text, read);
    } catch (const MemberFault& fault) {
        // An empty path means the root itself did not fit, such as an array where a record is
        // expected.
        if (fault.member.empty())
            throw Error(std::string(fileName) + ": the top level " + fault.reason);
        // The handler below does not catch what this one throws, so the file name is added once.
        RefuseMember(fileName, fault.member, fault.reason);
    } catch (const Error& error) {
        throw Error(std::string(fileName) + ": not valid JSON (" + error.what() + ")");
    }
}

}  // namespace detail

}  // namespace Engine::Json
