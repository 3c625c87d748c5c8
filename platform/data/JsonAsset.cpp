/*
 * Loads a configuration file as text and turns faults found while reading it into an Error that
 * names the file. ReadTextFile supplies the text, and ReadAssetText parses it and runs the
 * caller's typed reader on the root.
 */
#include "platform/data/JsonAsset.h"

#include <fstream>
#include <string>
#include <system_error>

namespace Engine::Json {

std::string ReadTextFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);  // a link is judged by what it names
    // Checked before `error`, so a missing file gets its own message even if an error code is set
    // as well.
    if (status.type() == fs::file_type::not_found)
        throw Error(path.string() + ": cannot be read (no such file)");
    if (error)
        throw Error(path.string() + ": cannot be read (" + error.message() + ")");
    if (fs::is_directory(status))
        throw Error(path.string() + ": is a folder, not a file");
    // Refused before opening, since opening a pipe can block and a device may have no end.
    if (!fs::is_regular_file(status))
        throw Error(path.string() + ": is not a regular file (a device, pipe or socket)");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Error(path.string() + ": cannot be read");
    // One byte past the limit tells a file that grew after it was looked at.
    std::string text(kLargestTextFile + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file within the limit ends before the buffer is full, which sets the fail bit; only the
    // bad bit means a real read error.
    if (file.bad())
        throw Error(path.string() + ": cannot be read");
    // A 10-byte file leaves 10 of the 1,048,577 bytes.
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestTextFile)
        throw Error(path.string() + ": is larger than " + std::to_string(kLargestTextFile / 1024) +
                    " KB, more than any configuration file");
    return text;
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
        // ReadAsset starts with an empty path, so an empty member means the root itself is at
        // fault.
        if (fault.member.empty())
            throw Error(std::string(fileName) + ": the top level " + fault.reason);
        // Thrown from inside a handler, this Error is not caught by the next one and so is not
        // reported as invalid JSON.
        RefuseMember(fileName, fault.member, fault.reason);
    } catch (const Error& error) {
        throw Error(std::string(fileName) + ": not valid JSON (" + error.what() + ")");
    }
}

}  // namespace detail

}  // namespace Engine::Json
