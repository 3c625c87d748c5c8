#pragma once
// The entry points that the libFuzzer targets (targets/) and the seed replay test
// (tests/robustness) drive with the same bytes. Each one feeds its input through the real parser and
// checks what must hold for every input; a broken promise prints the reason and aborts, so libFuzzer
// records the input as a crash and the replay test fails on it.
//
//   csv               GoogleSheetToCSV::ParseCSV, both with and without the first line
//   json_record       the JSON service reading a PlayerSecret, and writing it back
//   encrypted_entry   SecurePrefsModule reading a stored text under a key (raw text, or a chosen
//                     plain text encrypted with the shipped keys)
//   zip               ZipUtils::ExtractZipFile into a scratch folder
//   time_server_body  the time server's answer: integer text to a moment
//   ip_lookup         the IP-lookup answer read as CountryInfoIP

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace FuzzEntries {

using Input = std::span<const std::uint8_t>;

void Csv(Input input);
void JsonRecord(Input input);
void EncryptedEntry(Input input);
void Zip(Input input);
void TimeServerBody(Input input);
void IpLookup(Input input);

struct Entry {
    std::string_view name;  // also the name of the target's corpus folder
    void (*run)(Input);
};

/// Every entry, in the order above.
std::span<const Entry> All();

}  // namespace FuzzEntries
