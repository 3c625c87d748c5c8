#include "fuzz/FuzzEntries.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "devtools/GoogleSheetToCSV.h"
#include "devtools/ZipUtils.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurityPrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/Crypto.h"
#include "platform/data/JsonRecord.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/datetime/DateTime.h"
#include "platform/datetime/IntegerText.h"
#include "services/location/UserLocationIP.h"
#include "tests/persistence/ReferenceCrypto.h"

namespace FuzzEntries {

namespace {

[[noreturn]] void Fail(const char* entry, const std::string& why) {
    std::fprintf(stderr, "fuzz entry %s: %s\n", entry, why.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string_view Text(Input input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// The logs of the code under test would drown the fuzzer's own output.
void Quiet() {
    static const bool once = [] {
        Engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)once;
}

Qarn::JsonSerializerModule& Json() {
    static Qarn::JsonSerializerModule json;
    return json;
}

bool SameRecord(const Qarn::PlayerSecret& a, const Qarn::PlayerSecret& b) {
    return a.isNoAds == b.isNoAds && a.highScore == b.highScore && a.currentUnitCount == b.currentUnitCount &&
           a.level == b.level && a.money == b.money && a.isVibrate == b.isVibrate;
}

}  // namespace

// ---- CSV ----------------------------------------------------------------------------------------

void Csv(Input input) {
    Quiet();
    using Sheet = QarnModules::GoogleSheetToCSV;
    const std::string_view text = Text(input);
    const std::string cleaned = Sheet::CleanReturnInCsvTexts(text);
    const auto lines = Sheet::SplitLines(cleaned);
    if (lines.empty())
        Fail("csv", "no line at all");
    // Every line break makes a row, except a carriage return inside quotes, which stays in its cell
    // (and may widen the first line beyond what the plain split sees: its first row tells then).
    const bool returns = text.find('\r') != std::string_view::npos;
    const std::size_t columns =
        returns ? Sheet::ParseCSV(text, false).front().size() : Sheet::SplitFields(lines.front()).size();
    for (bool skip : {false, true}) {
        const Sheet::Table table = Sheet::ParseCSV(text, skip);
        const std::size_t breaks = lines.size() - (skip ? 1 : 0);
        if (returns ? table.size() > breaks : table.size() != breaks)
            Fail("csv", "one row per line break outside quotes expected");
        for (const auto& row : table)
            if (row.empty() || row.size() > columns)
                Fail("csv", "a row with no cell or more cells than the first line");
    }
}

// ---- JSON record ----------------------------------------------------------------------------------

void JsonRecord(Input input) {
    Quiet();
    std::optional<Qarn::PlayerSecret> record;
    try {
        record = Json().FromJson<Qarn::PlayerSecret>(Text(input));
    } catch (const Engine::Json::Error&) {
        return;  // the documented failure of text that is not the record
    }
    if (!record)
        return;
    const std::string written = Json().ToJson(*record);
    const auto again = Json().FromJson<Qarn::PlayerSecret>(written);
    if (!again || !SameRecord(*record, *again))
        Fail("json_record", "a record read from text does not survive writing and reading: " + written);
}

// ---- encrypted entry ------------------------------------------------------------------------------

// First byte even: the rest is the stored text as it lies in the store. Odd: the rest is a plain text
// that is encrypted with the shipped keys, so the digest check and the number and JSON readers behind
// the decryption get explored too.
void EncryptedEntry(Input input) {
    Quiet();
    static const reference::ShippedKeys keys;
    static Qarn::SecurePrefsModule store(Json());
    if (input.empty())
        return;
    const std::string rest(Text(input.subspan(1)));
    const std::string stored = (input[0] & 1) ? keys.Encode(rest) : rest;
    const std::string name = SecurityPrefs::StoredName("Fuzz.Entry");
    Engine::PlayerPrefs::SetString(name, stored);

    std::optional<std::string> expected = keys.Decode(stored);
    if (expected && expected->empty())
        expected.reset();  // an empty value reads as absent
    constexpr std::string_view kDefault =
        "\x01"
        "default";
    try {
        const std::string value = store.GetString("Fuzz.Entry", kDefault);
        const bool accepted = value != kDefault;
        if (accepted && value != expected)
            Fail("encrypted_entry", "accepted a value whose digest does not match");
        if (!accepted && expected && *expected != kDefault)
            Fail("encrypted_entry", "refused a value whose digest matches");
        if (store.HasKey("Fuzz.Entry") != accepted)
            Fail("encrypted_entry", "HasKey disagrees with GetString");
        (void)store.GetInt("Fuzz.Entry", 7);
        (void)store.GetFloat("Fuzz.Entry", 7.0f);
        (void)store.GetBool("Fuzz.Entry", true);
    } catch (const Engine::CryptoError&) {
        if (expected)
            Fail("encrypted_entry", "a well-formed entry failed to decrypt");
        return;  // the documented failure of a text that is not Base64 or does not decrypt
    }
    try {
        (void)store.GetObject<Qarn::PlayerSecret>("Fuzz.Entry", Qarn::PlayerSecret{});
    } catch (const Engine::Json::Error&) {
        // a verified text that is not the record's JSON: the JSON service's documented failure
    }
    Engine::PlayerPrefs::DeleteKey(name);
}

// ---- zip ------------------------------------------------------------------------------------------

void Zip(Input input) {
    Quiet();
    namespace fs = std::filesystem;
    constexpr std::int64_t kCap = 1 << 20;
    static const fs::path scratch = [] {
        Engine::Settings::Set(QarnModules::ZipUtils::kMaxTotalBytesSetting, std::to_string(kCap));
        Engine::Settings::Set(QarnModules::ZipUtils::kMaxEntriesSetting, "200");
        // Memory-backed when the system has it: every input touches the file system.
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("armybattle-fuzz-zip-" + std::to_string(::getpid()));
    }();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);  // ExtractZipFile creates the target with its parents
    const fs::path target = scratch / "out";
    try {
        QarnModules::ZipUtils::ExtractZipFile(input, target, 4096);
    } catch (const std::runtime_error&) {
        // a bad archive, or one over the caps: the documented failures
    }
    std::int64_t total = 0;
    if (!fs::exists(scratch))
        return;
    for (const auto& item : fs::recursive_directory_iterator(scratch)) {
        const fs::path relative = fs::relative(item.path(), target);
        if (relative.empty() || *relative.begin() == "..")
            Fail("zip", "wrote outside the target folder: " + item.path().string());
        if (item.is_symlink())
            Fail("zip", "created a symbolic link: " + item.path().string());
        if (item.is_regular_file())
            total += static_cast<std::int64_t>(item.file_size());
    }
    if (total > kCap)
        Fail("zip", "wrote more than the size cap: " + std::to_string(total));
    fs::remove_all(scratch, ignored);
}

// ---- time server body -----------------------------------------------------------------------------

void TimeServerBody(Input input) {
    Quiet();
    const std::string_view body = Text(input);
    const std::optional<std::int64_t> seconds = Engine::TryParseInt64(body);

    // What the endpoint protocol allows: white space, an optional sign, digits, white space.
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    std::string_view core = body;
    core.remove_prefix(std::min(core.size(), core.find_first_not_of(kSpace)));
    core.remove_suffix(core.size() - std::min(core.size(), core.find_last_not_of(kSpace) + 1));
    std::string_view digits = core;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    std::optional<std::int64_t> expected;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        std::string_view number = core[0] == '+' ? core.substr(1) : core;
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc() && end == number.data() + number.size())
            expected = value;
    }
    if (seconds != expected)
        Fail("time_server_body", "integer text read differently from the protocol");
    if (!seconds)
        return;

    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z in seconds since 1970.
    constexpr std::int64_t kFirst = -62135596800, kLast = 253402300799;
    const std::optional<Engine::DateTime> utc = Engine::DateTime::FromUnixSeconds(*seconds);
    if (utc.has_value() != (*seconds >= kFirst && *seconds <= kLast))
        Fail("time_server_body", "range check wrong for " + std::to_string(*seconds));
    if (utc && utc->ToLocalTime().ToUniversalTime().ToString().empty())
        Fail("time_server_body", "a moment with no text form");
}

// ---- IP lookup answer -----------------------------------------------------------------------------

void IpLookup(Input input) {
    Quiet();
    using Info = Qarn::UserLocationIP::CountryInfoIP;
    std::optional<Info> info;
    try {
        info = Json().FromJson<Info>(Text(input));
    } catch (const Engine::Json::Error&) {
        return;  // an unreadable answer is a failed lookup
    }
    if (!info)
        return;
    const auto again = Json().FromJson<Info>(Json().ToJson(*info));
    if (!again || again->ipAddress != info->ipAddress || again->countryCode != info->countryCode ||
        again->countryName != info->countryName || again->region != info->region)
        Fail("ip_lookup", "an answer does not survive writing and reading");
}

std::span<const Entry> All() {
    static constexpr Entry kEntries[] = {
        {"csv", Csv}, {"json_record", JsonRecord},          {"encrypted_entry", EncryptedEntry},
        {"zip", Zip}, {"time_server_body", TimeServerBody}, {"ip_lookup", IpLookup},
    };
    return kEntries;
}

}  // namespace FuzzEntries
