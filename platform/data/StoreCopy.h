#pragma once
// The preference store's second copy: every value of the last commit in a small file beside the
// SQLite file ("prefs.sqlite3.copy"), so that damage to either file alone never loses a value. It is
// written at every commit after the SQLite commit, to a temporary that is made durable and then
// renamed, so a kill at any moment leaves the old copy or the new one whole.
//
// Format (little-endian):
//   "QARN-PREFS-COPY\n" (16 bytes), generation (u32: the commit it holds, the SQLite file's
//   user_version), count (u32), then per value in key order: key length (u32), key bytes, type
//   (u8: 0 int, 1 float, 2 text), value (i32, the float's 32 bits, or length (u32) and bytes); then
//   the SHA-256 of every byte before it (32 bytes).
// The stored texts are those of the SQLite file: encrypted entries stay encrypted.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace Engine::detail {

using StoreValues = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

struct StoreCopy {
    enum class State { Missing, Damaged, Valid };
    State state = State::Missing;
    std::uint32_t generation = 0;
    StoreValues values;
    std::string problem;  // why a damaged copy does not serve
};

/// The copy's bytes for `values` at `generation`.
std::string EncodeStoreCopy(std::uint32_t generation, const StoreValues& values);
/// True when both hold the same keys with the same types and bits.
bool SameValues(const StoreValues& a, const StoreValues& b);
/// Reads and checks the copy at `path`; Missing when there is no file.
StoreCopy ReadStoreCopy(const std::filesystem::path& path);
/// Writes the copy durably (temporary, fsync, rename, fsync of the folder); false, with the reason
/// in `failure`, when it could not, the old copy then left as it was.
bool WriteStoreCopy(const std::filesystem::path& path, std::uint32_t generation, const StoreValues& values,
                    std::string& failure);

}  // namespace Engine::detail
