// The persistent per-event counter over the plain preference-backed store.
#include <gtest/gtest.h>

#include <limits>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/data/PlayerPrefs.h"
#include "services/analytics/EventCountModule.h"

using namespace Qarn;

namespace {

class EventCountModuleTest : public ::testing::Test {
protected:
    // Switching to the in-memory store before and after each test keeps counts from leaking
    // between tests.
    void SetUp() override { Engine::PlayerPrefs::UseInMemory(); }
    void TearDown() override { Engine::PlayerPrefs::UseInMemory(); }

    JsonSerializerModule json;
    // Built from json, so it must be declared after it.
    PrefsModule store{json};
};

TEST_F(EventCountModuleTest, CountsPerNameUnderItsKeyAndResets) {
    EventCountModule counter(store);
    EXPECT_EQ(counter.GetCount("x"), 0);
    EXPECT_EQ(counter.IncreaseCount("x"), 1);
    EXPECT_EQ(counter.IncreaseCount("x"), 2);
    EXPECT_EQ(counter.IncreaseCount("y"), 1);
    EXPECT_EQ(EventCountModule::GetSaveKey("show_full_ad"), "EventCount.show_full_ad");
    // The default of -1 tells a missing key from a stored zero.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("EventCount.x", -1), 2);
    EXPECT_EQ(counter.GetCount("x"), 2);

    // A new module over the same store (the next run) goes on from the stored count.
    EventCountModule nextRun(store);
    EXPECT_EQ(nextRun.IncreaseCount("x"), 3);

    // Reset stores a zero and keeps the key; other names are untouched.
    counter.ResetCount("x");
    EXPECT_EQ(counter.GetCount("x"), 0);
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey("EventCount.x"));
    EXPECT_EQ(counter.GetCount("y"), 1);
}

TEST_F(EventCountModuleTest, ACounterAtTheTopOfItsRangeStaysThere) {
    EventCountModule counter(store);
    // Written past the counter, straight to its key, to reach 2147483647 without counting. One
    // more would overflow a signed 32-bit integer, so the count must stop there.
    store.SetInt("EventCount.x", std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(counter.IncreaseCount("x"), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
