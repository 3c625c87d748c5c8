#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it at the end: the
// one way a test makes a folder of its own (a member of its fixture, so every test gets a new one).

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
public:
    /// <temporary folder>/armybattle-<name>-XXXXXX.
    explicit TempDir(std::string_view name = "prefs") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("armybattle-" + std::string(name) + "-XXXXXX"))
                .string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

}  // namespace testing_support
