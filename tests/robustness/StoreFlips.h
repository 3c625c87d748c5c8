#pragma once
// Single-bit flips of a real store, as the game left it: a data directory made by the game itself
// (device role, headless bot), one bit of one of its files flipped, the store opened the way the game
// opens it and the player record read through the secure store. A flip is kept when the record still
// holds the level and coins of the last commit; it is lost when they differ, when the record cannot be
// read, or when the store does not open at all (it would never start again). Shared by the CI sample
// (test_store_flips.cpp) and the every-bit run (bench/persistence/bench_store_flips.cpp).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "tests/support/Files.h"

namespace store_flips {

namespace fs = std::filesystem;

using testing_support::ReadFile;

inline void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A fresh folder for the flips' work files, in /dev/shm where it exists: the flips measure the store,
/// not the disk's write-backs.
inline fs::path FreshWorkRoot(const std::string& name) {
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path root = base / ("armybattle-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root, error);
    fs::create_directories(root);
    return root;
}

/// Plays `levels` levels with the game binary into `dir` (device role); throws when it fails.
inline void MakeRealStore(const std::string& gameBinary, const fs::path& dir, int levels) {
    fs::remove_all(dir);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::string levelText = std::to_string(levels), dirText = dir.string();
        ::execl(gameBinary.c_str(), gameBinary.c_str(), "--headless", "--bot", "--levels", levelText.c_str(),
                "--seed", "3", "--data-dir", dirText.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the game could not make a store in " + dir.string());
}

struct Progress {
    int level = 0;
    int money = 0;
    bool operator==(const Progress&) const = default;
};

/// Opens the store in `dir` as the game does and reads the player record; none when the store does not
/// open or the record cannot be read.
inline std::optional<Progress> ReadProgress(const fs::path& dir) {
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule secure(json);
    if (!Engine::PlayerPrefs::Open(dir).ok)
        return std::nullopt;
    std::optional<Progress> progress;
    try {
        Qarn::PlayerSecret absent;
        absent.level = -1;
        Qarn::PlayerSecret record = secure.GetObject<Qarn::PlayerSecret>("PlayerData", absent);
        if (record.level >= 0)
            progress = Progress{record.level, record.money};
    } catch (const std::exception&) {
    }
    Engine::PlayerPrefs::CloseWithoutSaving();
    return progress;
}

struct Tally {
    int flips = 0;
    int kept = 0;
    int unopenable = 0;             // the store did not open (the game would exit 4 every time)
    std::vector<std::string> lost;  // "file bit N", for the failure messages (first few)
    double KeptPercent() const { return flips ? 100.0 * kept / flips : 100.0; }
};

/// Flips each bit of `bits` (bit N is bit N % 8 of byte N / 8) of `file` in a copy of the directory
/// `image` made in `work`, and tallies what the store kept.
inline void FlipBits(const fs::path& image, const fs::path& work, const std::string& file,
                     const std::vector<std::size_t>& bits, const Progress& expected, Tally& tally) {
    const std::string pristine = ReadFile(image / file);
    Engine::Log::SetConsoleEnabled(false);
    for (std::size_t bit : bits) {
        fs::remove_all(work);
        fs::copy(image, work, fs::copy_options::recursive);
        std::string bytes = pristine;
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        WriteAll(work / file, bytes);
        ++tally.flips;
        std::optional<Progress> read = ReadProgress(work);
        if (read == expected) {
            ++tally.kept;
            continue;
        }
        if (!Engine::PlayerPrefs::Open(work).ok)
            ++tally.unopenable;
        Engine::PlayerPrefs::CloseWithoutSaving();
        if (tally.lost.size() < 20)
            tally.lost.push_back(file + " bit " + std::to_string(bit));
    }
}

}  // namespace store_flips
