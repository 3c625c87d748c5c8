// Configuration assets: every member of every record present, not null and fitting its field, with
// one message naming the file and the member.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/data/JsonAsset.h"
#include "tests/support/TempDir.h"

namespace asset {

// Value is a signed 32-bit member, so its largest number is 2147483647; the range cases below go
// past that.
struct Entry {
    std::string KeyName;
    std::int32_t Value = 0;
};
ENGINE_JSON_RECORD(Entry, KeyName, Value)

struct Settings {
    bool enabled = false;
    std::uint8_t level = 0;
    std::vector<Entry> entries;
    std::vector<std::string> tags;
};
ENGINE_JSON_RECORD(Settings, enabled, level, entries, tags)

}  // namespace asset

namespace {

// The fault cases edit this text by searching for exact substrings, so its spacing and order
// matter to them. The null sits inside a member that Settings does not list, which shows that the
// null check applies to listed members.
const std::string kGood =
    R"({"enabled": true, "level": 3, "entries": [{"KeyName": "a", "Value": 1}, {"KeyName": "b", "Value": 2}],
        "tags": ["x"], "unknown": {"ignored": null}})";

TEST(JsonAsset, ReadsEveryMemberAndIgnoresTheOnesTheRecordsDoNotList) {
    auto settings = Engine::Json::ReadAsset<asset::Settings>(kGood, "s.json");
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.level, 3);
    ASSERT_EQ(settings.entries.size(), 2u);
    EXPECT_EQ(settings.entries[1].KeyName, "b");
    EXPECT_EQ(settings.entries[1].Value, 2);
    EXPECT_EQ(settings.tags, std::vector<std::string>{"x"});
}

TEST(JsonAsset, TheFirstFaultNamesTheFileAndTheMember) {
    struct Case {
        std::string from, to, message;
    };
    for (const Case& c : {
             // The numbers sit just outside their fields: 256 is one past a uint8_t. 4294967296 is
             // 2^32 and 18446744073709551615 is 2^64 - 1, which plain narrowing to 32 bits would
             // turn into 0 and -1, so both must be refused before any cast.
             Case{R"("level": 3, )", "", R"(s.json: member "level" is missing)"},
             Case{R"("level": 3)", R"("level": null)", R"(s.json: member "level" is null)"},
             Case{R"("level": 3)", R"("level": 256)",
                  R"(s.json: member "level" is invalid: The number 256 is out)"},
             Case{R"("Value": 2)", R"("Value": 18446744073709551615)",
                  R"(member "entries[1].Value" is invalid)"},
             Case{R"("Value": 2)", R"("Value": 4294967296)", R"(member "entries[1].Value" is invalid)"},
             Case{R"(, "Value": 2)", "", R"(s.json: member "entries[1].Value" is missing)"},
             Case{R"("KeyName": "b")", R"("KeyName": 7)",
                  R"(member "entries[1].KeyName" is invalid: Expected a string)"},
             Case{R"([{"KeyName": "a")", R"([7, {"KeyName": "a")", R"(member "entries[0]" is not an object)"},
             Case{R"("entries": [)", R"("entries": {"a": 1}, "was": [)",
                  R"(member "entries" is not an array)"},
             Case{R"("enabled": true)", R"("enabled": "yes")", R"(member "enabled" is invalid)"},
             Case{kGood, "[1, 2]", "s.json: the top level is not an object"},
             Case{kGood, " \n", "s.json: the file is empty"},
             Case{R"("tags")", R"("tags)", "s.json: not valid JSON"},
         }) {
        std::string text = kGood;
        // Swaps the one fragment for its faulty form; a case whose from is kGood replaces the
        // whole text. If a fragment is not found, replace throws std::out_of_range, so an outdated
        // case fails instead of testing the good text.
        text.replace(text.find(c.from), c.from.size(), c.to);
        try {
            Engine::Json::ReadAsset<asset::Settings>(text, "s.json");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Engine::Json::Error& error) {
            // Searches for a fragment because some messages go on with the JSON library's own
            // wording.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << error.what() << "\nexpected: " << c.message;
        }
    }
}

// Only a regular file, or a link to one, of at most 1 MB is read; anything else is named as it is.
TEST(JsonAsset, LoadsAFileAndNamesAFileItCannotRead) {
    testing_support::TempDir dir;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadAsset reads it.
    std::ofstream(dir.Path() / "s.json") << kGood;
    EXPECT_EQ(Engine::Json::LoadAsset<asset::Settings>(dir.Path() / "s.json").level, 3);
    std::filesystem::create_symlink(dir.Path() / "s.json", dir.Path() / "link.json");
    EXPECT_EQ(Engine::Json::LoadAsset<asset::Settings>(dir.Path() / "link.json").level, 3);

    std::filesystem::create_directory(dir.Path() / "folder.json");
    // Reading /dev/zero has no end, so the kind of file must be checked through the link before
    // its content is read.
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.json");
    std::string large = kGood;
    // The spaces go in just before the closing brace, so the text is still valid JSON and its size
    // is the one reason to refuse it.
    large.insert(large.size() - 1, std::string(Engine::Json::kLargestTextFile, ' '));
    std::ofstream(dir.Path() / "large.json") << large;
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"absent.json", ": cannot be read (no such file)"},
        {"folder.json", ": is a folder, not a file"},
        {"zero.json", ": is not a regular file (a device, pipe or socket)"},
        {"large.json", ": is larger than 1024 KB, more than any configuration file"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        try {
            Engine::Json::LoadAsset<asset::Settings>(path);
            ADD_FAILURE() << "read " << c.name;
        } catch (const Engine::Json::Error& error) {
            // Compares the whole message, so it must begin with the path exactly as passed.
            EXPECT_EQ(std::string(error.what()), path + c.problem);
        }
    }
}

}  // namespace
