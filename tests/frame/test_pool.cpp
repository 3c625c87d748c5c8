// The data pool, component maps with their recycling and id caches, and the two-level dictionary.
// The pool is process-wide, so every test uses record and component types of its own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "frame/ComponentMap.h"
#include "frame/MultiKeyDictionary.h"
#include "frame/Pool.h"

namespace {

using Qarn::ComponentMap;
using Qarn::Pool;

// Covers the process-wide pool of shared records, the component maps with their recycling and
// cached id lists, and the two-level dictionary. Records and maps are found by exact type and stay
// in the pool from one test to the next, so a type used by two tests would carry state between
// them.
struct Progress {
    int level = 0;
    int money = -1;
    bool isVibrate = true;
};
// Kept apart from the other records because its entry is set to null and stays that way for the
// rest of the process.
struct NulledRecord {
    int value = 5;
};
struct BaseRecord {
    int value = 1;
};
// Adds no members; only its type differs, which is enough to give it a separate entry in the pool.
struct DerivedRecord : BaseRecord {};

struct Health {
    int hp = 100;
};
struct Speed {
    float value = 1;
};
struct Tag {
    std::string name;
};

TEST(PoolTest, GetMakesOneDefaultRecordAndHandsOutThatSameRecord) {
    auto first = Pool::Get<Progress>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->money, -1);
    EXPECT_TRUE(first->isVibrate);
    first->level = 3;
    EXPECT_EQ(Pool::Get<Progress>(), first);
    EXPECT_EQ(Pool::Get<Progress>()->level, 3);

    // Puts a new record in the pool and does not write into the old one, so code that must see the
    // change has to call Get again.
    Pool::Set(Progress{7, 10, false});
    EXPECT_EQ(Pool::Get<Progress>()->level, 7);
    EXPECT_EQ(first->level, 3);  // a holder of the replaced record keeps it, intact
}

TEST(PoolTest, RecordSetToNoneStaysNoneAndTypesAreExactKeys) {
    Pool::Set<NulledRecord>(nullptr);
    EXPECT_EQ(Pool::Get<NulledRecord>(), nullptr);
    // Asked twice on purpose: the first Get must not have quietly made a default record.
    EXPECT_EQ(Pool::Get<NulledRecord>(), nullptr);

    auto derived = std::make_shared<DerivedRecord>();
    derived->value = 9;
    Pool::Set<BaseRecord>(derived);
    EXPECT_EQ(Pool::Get<BaseRecord>()->value, 9);
    EXPECT_EQ(Pool::Get<DerivedRecord>()->value, 1);  // a new default one: not found under the base
}

TEST(PoolTest, GetMapMakesOneMapPerTypeAndRemoveReachesEveryMap) {
    auto& health = Pool::GetMap<Health>();
    auto& speed = Pool::GetMap<Speed>();
    EXPECT_EQ(&Pool::GetMap<Health>(), &health);
    health.AddNew(1);
    health.AddNew(2);
    speed.AddNew(2);

    Pool::Remove(1);  // absent from the speed map: ignored there
    EXPECT_FALSE(health.IsContain(1));
    EXPECT_TRUE(health.IsContain(2));
    EXPECT_TRUE(speed.IsContain(2));
    Pool::Remove(2);
    EXPECT_EQ(health.Count(), 0u);
    EXPECT_EQ(speed.Count(), 0u);

    health.AddNew(3);
    speed.AddNew(4);
    Pool::RemoveAll();
    EXPECT_EQ(health.Count() + speed.Count(), 0u);
    // Removing ids 1 and 2 left two free components, adding id 3 took one of them, and RemoveAll
    // gave it back: 2 - 1 + 1 = 2.
    EXPECT_EQ(health.FreeCount(), 2u);
}

TEST(ComponentMapTest, RemovedComponentIsHandedOutAgainWithItsOldValues) {
    ComponentMap<Health> map;
    Health& five = map.AddNew(5);
    five.hp = 12;
    map.Remove(5);
    Health& nine = map.AddNew(9);
    EXPECT_EQ(&nine, &five);
    // Recycling does not reset the fields, so whoever calls AddNew must set every value it relies
    // on.
    EXPECT_EQ(nine.hp, 12);
    EXPECT_EQ(&map.Get(9), &nine);
    EXPECT_EQ(map.AddNew(10).hp, 100);  // pool empty again: a new one
}

TEST(ComponentMapTest, RemoveAllFreesInIdOrderSoTheLastIdComesBackFirst) {
    ComponentMap<Tag> map;
    for (int id : {30, 10, 20})
        map.AddNew(id).name = std::to_string(id);
    // The components are freed as 10, 20, 30 whatever the order of adding, and the last one freed
    // is handed out first, so id 1 receives the component named "30".
    map.RemoveAll();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.AddNew(1).name, "30");
    EXPECT_EQ(map.AddNew(2).name, "20");
    EXPECT_EQ(map.AddNew(3).name, "10");
}

TEST(ComponentMapTest, BadIdsFailAsMapErrorsAndChangeNothing) {
    ComponentMap<Health> map;
    map.AddNew(1).hp = 7;
    map.Remove(99);  // absent: nothing happens
    // Holds the cached array so that the last check can tell by pointer whether a failed call made
    // the map rebuild it.
    auto ids = map.GetArrayObjID();
    EXPECT_THROW(map.AddNew(1), std::invalid_argument);
    EXPECT_THROW(map.Add(1, std::make_unique<Health>()), std::invalid_argument);
    EXPECT_THROW(map.Get(2), std::out_of_range);
    EXPECT_EQ(map.Get(1).hp, 7);
    EXPECT_EQ(map.Count(), 1u);
    EXPECT_EQ(map.FreeCount(), 0u);
    EXPECT_EQ(map.GetArrayObjID(), ids);  // no change, so the cache was kept
}

TEST(ComponentMapTest, IdArrayIsRebuiltOnlyAfterAChange) {
    ComponentMap<Speed> map;
    map.AddNew(4);
    map.AddNew(2);
    auto first = map.GetArrayObjID();
    EXPECT_EQ(map.GetArrayObjID(), first);
    // The ids come out in ascending order, although 4 was added before 2.
    EXPECT_EQ(*first, (std::vector<std::int32_t>{2, 4}));
    const auto* list = &map.GetListObjID();
    EXPECT_EQ(*list, *first);

    map.Add(3, std::make_unique<Speed>());
    auto second = map.GetArrayObjID();
    // The comparison is between pointers: a change leads to a new array, so code that holds the
    // old one keeps a stable snapshot.
    EXPECT_NE(second, first);
    EXPECT_EQ(*second, (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(*first, (std::vector<std::int32_t>{2, 4}));  // an earlier array keeps its content
    EXPECT_EQ(&map.GetListObjID(), list);                  // the list is one object, refilled
    EXPECT_EQ(map.GetListObjID(), *second);

    map.Remove(2);
    EXPECT_EQ(*map.GetArrayObjID(), (std::vector<std::int32_t>{3, 4}));
}

TEST(MultiKeyDictionaryTest, ContainsKeyNeverMakesAnInnerMapButIndexingDoes) {
    Qarn::MultiKeyDictionary<std::string, int, float> dict;
    EXPECT_FALSE(dict.ContainsKey("a", 1));
    EXPECT_TRUE(dict.empty());
    // Indexing an absent key inserts an empty inner map, which is why the size is 1 on the next
    // line.
    EXPECT_TRUE(dict["a"].empty());
    EXPECT_EQ(dict.size(), 1u);
    dict["a"][1] = 2.5f;
    EXPECT_TRUE(dict.ContainsKey("a", 1));
    EXPECT_FALSE(dict.ContainsKey("a", 2));
    EXPECT_FALSE(dict.ContainsKey("b", 1));
    EXPECT_EQ(dict.size(), 1u);
}

}  // namespace
