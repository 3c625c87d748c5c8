#pragma once
// Reading a file whole: the one way a test looks at what the program wrote.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

/// The file's bytes as they are on disk; a file that cannot be opened reads as empty.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testing_support
