/*
 * Checks the mapping between C++ records and JSON text in both directions. The records in
 * namespace sample cover the kinds of members supported, and ENGINE_JSON_RECORD makes them known
 * to ToJson and FromJson. Reading starts from a default-constructed record and overlays what the
 * text holds, so most tests compare against the defaults. FromJson returns an empty optional for
 * empty text or null and throws Error for text that does not fit, while JsonUtility returns a
 * plain value and throws on empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/data/JsonRecord.h"
#include "platform/data/JsonUtility.h"

namespace sample {

// The gap makes the number 5 differ from the position 2, so a test can tell that the enumerator's
// value is stored.
enum class Kind { First = 0, Second = 1, Fifth = 5 };

struct Inner {
    std::string name = "inner";
    float scale = 1.5f;
};
ENGINE_JSON_RECORD(Inner, name, scale)

struct Outer {
    // The defaults are mostly not zero, so a member left alone can be told from one that was
    // cleared. Only maybe and link start as none.
    bool flag = true;
    std::int32_t count = -1;
    std::uint8_t small = 7;
    double ratio = 0.25;
    float tenth = 0.1f;
    Kind kind = Kind::Fifth;
    std::string text = "a\"b";
    Inner inner;
    std::vector<int> numbers{1, 2};
    std::map<std::string, int> table{{"x", 1}};
    std::optional<int> maybe;
    std::shared_ptr<Inner> link;
};
// The keys in kOuterJson come in this order, which is also the order of declaration.
ENGINE_JSON_RECORD(Outer, flag, count, small, ratio, tenth, kind, text, inner, numbers, table, maybe, link)

struct Narrow {
    // Shares only count with Outer and has another default, 3 instead of -1, so a result shows
    // whether it was read.
    std::int32_t count = 3;
};
ENGINE_JSON_RECORD(Narrow, count)

// A type with its own JSON form: written as "HH:MM".
struct Clock {
    int minutes = 0;
};
// The JSON templates are included before this overload, so they find it through the namespace of
// Clock; it has to stay beside that type. 425 minutes are written as "07:05".
inline void JsonWrite(Engine::Json::Writer& writer, const Clock& clock) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", clock.minutes / 60, clock.minutes % 60);
    writer.String(text);
}
// The counterpart of JsonWrite, found the same way. "07:15" becomes 7 * 60 + 15 = 435 minutes.
inline void JsonRead(const Engine::Json::Node& node, Clock& clock) {
    std::string text = node.AsString();
    if (text.size() != 5 || text[2] != ':')
        throw Engine::Json::Error("Expected HH:MM");
    clock.minutes = std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3));
}

// Uses Clock both as a member and as an array element, as the custom form must work in either
// place.
struct Alarm {
    Clock at;
    std::vector<Clock> snoozes;
};
ENGINE_JSON_RECORD(Alarm, at, snoozes)

}  // namespace sample

namespace {

using Engine::Json::Error;
using Engine::Json::FromJson;
using Engine::Json::ToJson;
using sample::Outer;

// Has to equal the text of a default Outer byte for byte, so changing a default or adding a listed
// member means changing this too.
constexpr const char* kOuterJson =
    R"({"flag":true,"count":-1,"small":7,"ratio":0.25,"tenth":0.1,"kind":5,"text":"a\"b",)"
    R"("inner":{"name":"inner","scale":1.5},"numbers":[1,2],"table":{"x":1},"maybe":null,"link":null})";

TEST(JsonRecord, WritesCompactMembersInDeclarationOrder) {
    const Outer defaults;
    EXPECT_EQ(ToJson(defaults), kOuterJson);
    Outer changed;
    // A filled optional is written as its bare value and a shared_ptr as the object it points to,
    // with no wrapper around either.
    changed.maybe = 4;
    changed.link = std::make_shared<sample::Inner>();
    changed.link->name = "linked";
    changed.kind = sample::Kind::Second;
    std::string json = ToJson(changed);
    EXPECT_NE(json.find(R"("kind":1,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("maybe":4,"link":{"name":"linked","scale":1.5})"), std::string::npos) << json;
}

TEST(JsonRecord, ReadsBackWhatItWrote) {
    Outer original;
    original.flag = false;
    original.count = 123456;
    original.tenth = 0.3f;
    original.kind = sample::Kind::First;
    original.text = "Grüße \u2603";
    original.inner.name = "x";
    original.numbers = {5, -6, 7};
    original.table = {{"a", 1}, {"b", 2}};
    // Zero is a value and not none, so it must not come back as an empty optional.
    original.maybe = 0;
    original.link = std::make_shared<sample::Inner>(sample::Inner{"y", 2.0f});
    auto read = FromJson<Outer>(ToJson(original));
    ASSERT_TRUE(read);
    // Outer has no equality operator, and link would compare by address; comparing the texts
    // compares the linked contents.
    EXPECT_EQ(ToJson(*read), ToJson(original));
    EXPECT_EQ(read->tenth, 0.3f);
    EXPECT_EQ(read->text, original.text);
}

TEST(JsonRecord, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // A nested object is merged as well: only scale is given, so name keeps its default.
    auto read = FromJson<Outer>(R"({"count":9,"unknown":{"deep":[1,2]},"inner":{"scale":3},"maybe":null})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count, 9);
    EXPECT_TRUE(read->flag);
    EXPECT_EQ(read->inner.name, "inner");
    EXPECT_EQ(read->inner.scale, 3.0f);
    EXPECT_EQ(read->numbers, (std::vector<int>{1, 2}));
    // A record lacking a stored member loses it silently.
    auto narrow = FromJson<sample::Narrow>(kOuterJson);
    ASSERT_TRUE(narrow);
    // This -1 comes from the text; Narrow's own default would be 3.
    EXPECT_EQ(narrow->count, -1);
}

TEST(JsonRecord, EmptyTextAndNullAreNone) {
    EXPECT_FALSE(FromJson<Outer>(""));
    EXPECT_FALSE(FromJson<Outer>(" \n"));
    EXPECT_FALSE(FromJson<Outer>("null"));
    EXPECT_FALSE(FromJson<int>(""));
    EXPECT_EQ(FromJson<int>("5"), 5);
}

TEST(JsonRecord, TextThatDoesNotFitFailsWithTheFieldNamed) {
    // Numbers are never rounded or wrapped to fit: 1.5 is no count, 300 would become 44 in eight
    // bits and 4294967296 would become 0 in 32. Nor is 1 taken for true. A fault in a nested
    // record names the path to it, "inner: name".
    const std::pair<const char*, const char*> cases[] = {
        {"{bad", ""},
        {R"({"count":1} trailing)", ""},
        {"[1,2]", "object"},
        {R"({"count":"nine"})", "count"},
        {R"({"count":1.5})", "count"},
        {R"({"count":4294967296})", "count"},
        {R"({"small":300})", "small"},
        {R"({"flag":1})", "flag"},
        {R"({"inner":{"name":5}})", "inner: name"},
        {R"({"numbers":{"a":1}})", "numbers"},
    };
    for (auto [text, mention] : cases) {
        try {
            FromJson<Outer>(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(mention), std::string::npos)
                << text << ": " << error.what();
        }
    }
}

TEST(JsonRecord, NullLeavesValuesThatCannotBeNoneAlone) {
    // Only maybe can hold none. For the others null acts like a missing member, so the defaults
    // stay.
    auto read = FromJson<Outer>(R"({"count":null,"text":null,"inner":null,"maybe":null})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count, -1);
    EXPECT_EQ(read->text, "a\"b");
    EXPECT_EQ(read->inner.name, "inner");
}

TEST(JsonRecord, FloatsAreShortestAndNonFiniteOnesAreNull) {
    // Each float gets the fewest digits that still read back as the same float, so 0.1f is not
    // written as 0.100000001. JSON has no form for NaN or infinity, hence null.
    EXPECT_EQ(ToJson(std::vector<float>{0.1f, 1e-7f, 3.4028235e38f, NAN, INFINITY}),
              "[0.1,1e-07,3.4028235e+38,null,null]");
    // Exact equality is right here, since the shortest form loses nothing.
    EXPECT_EQ(FromJson<std::vector<float>>("[0.1,1e-07,3.4028235e+38]"),
              (std::vector<float>{0.1f, 1e-7f, 3.4028235e38f}));
}

TEST(JsonRecord, TypesWithTheirOwnFormJoinThroughJsonWriteAndJsonRead) {
    sample::Alarm alarm{{7 * 60 + 5}, {{7 * 60 + 15}}};
    EXPECT_EQ(ToJson(alarm), R"({"at":"07:05","snoozes":["07:15"]})");
    // The missing snoozes are no fault; that list just stays empty.
    auto read = FromJson<sample::Alarm>(R"({"at":"23:59"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at.minutes, 23 * 60 + 59);
    // "late" has four characters, so the length check refuses it before any digits are converted.
    EXPECT_THROW(FromJson<sample::Alarm>(R"({"at":"late"})"), Error);
}

TEST(JsonRecord, InspectShowsTheParsedDocument) {
    bool hasCount = false;
    Engine::Json::Inspect(R"({"count":2,"list":[true]})", [&](const Engine::Json::Node& root) {
        // Carried out of the callback so that the check after the call also proves the callback
        // ran; otherwise the expectations inside could be skipped unnoticed.
        hasCount = root.Find("count").has_value();
        EXPECT_TRUE(root.Find("list")->At(0).AsBool());
        EXPECT_FALSE(root.Find("absent"));
    });
    EXPECT_TRUE(hasCount);
    // Without a document there is no root to show, so empty text throws here instead of giving
    // none.
    EXPECT_THROW(Engine::Json::Inspect("", [](const Engine::Json::Node&) {}), Error);
}

TEST(JsonUtility, WritesTheSameFormPrettyOnRequestAndRejectsEmptyText) {
    const Outer defaults;
    EXPECT_EQ(Engine::JsonUtility::ToJson(defaults), kOuterJson);
    EXPECT_NE(Engine::JsonUtility::ToJson(sample::Narrow{}, true).find("\n    \"count\": 3"),
              std::string::npos);
    EXPECT_EQ(Engine::JsonUtility::FromJson<sample::Narrow>(R"({"count":8})").count, 8);
    // With no optional to return, null yields a default-constructed record, hence 3.
    EXPECT_EQ(Engine::JsonUtility::FromJson<sample::Narrow>("null").count, 3);
    EXPECT_THROW(Engine::JsonUtility::FromJson<sample::Narrow>(""), Error);
    sample::Narrow existing{42};
    // Overwriting works on the existing object: the text names no member, so 42 stays and is not
    // reset to the default 3.
    Engine::JsonUtility::FromJsonOverwrite("{}", Engine::Json::ValueRef::Of(existing));
    EXPECT_EQ(existing.count, 42);
}

}  // namespace
