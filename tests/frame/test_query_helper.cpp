// List operations that reuse the caller's containers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/QueryHelper.h"

namespace Query = Qarn::Query;

namespace {

struct Unit {
    std::string name;
    float speed = 0;
    int hp = 0;
};

const std::vector<Unit> kUnits{{"a", 3, 10}, {"b", 1, 30}, {"c", 2, 20}, {"d", 1, 30}};

TEST(QueryHelper, OrderBySortsTheGivenListInPlaceAndReturnsIt) {
    struct Case {
        std::vector<float> keys;
        std::vector<float> sorted;
    };
    const Case cases[] = {{{3, 1, 2}, {1, 2, 3}},
                          {{}, {}},
                          {{5}, {5}},
                          {{2, 2, 1}, {1, 2, 2}},
                          {{-1, 4, -7, 0}, {-7, -1, 0, 4}}};
    for (const Case& c : cases) {
        std::vector<float> keys = c.keys;
        std::vector<float>& result = Query::OrderBy(keys, [](float k) { return k; });
        EXPECT_EQ(&result, &keys) << "the very list passed in";
        EXPECT_EQ(keys, c.sorted);
    }
    // Keys are computed anew at every comparison, from the element where it now stands.
    std::vector<Unit> units = kUnits;
    int calls = 0;
    Query::OrderBy(units, [&](const Unit& u) {
        ++calls;
        return u.speed;
    });
    EXPECT_EQ(units[0].speed, 1);
    EXPECT_EQ(units[3].name, "a");
    EXPECT_EQ(calls, 4 + 3 + 2 + 1) << "one key per position, one per later position";
}

TEST(QueryHelper, FillingOperationsClearTheGivenContainerFirst) {
    std::vector<Unit> results{{"stale", 99, 99}, {"stale", 98, 98}};
    auto& slow = Query::Where(kUnits, results, [](const Unit& u) { return u.speed < 2; });
    EXPECT_EQ(&slow, &results);
    ASSERT_EQ(results.size(), 2u) << "nothing from the earlier contents survives";
    EXPECT_EQ(results[0].name, "b");
    EXPECT_EQ(results[1].name, "d");
    Query::Where(kUnits, results, [](const Unit&) { return false; });
    EXPECT_TRUE(results.empty());

    std::vector<int> hp{-1};
    Query::Select(kUnits, hp, [](const Unit& u) { return u.hp; });
    EXPECT_EQ(hp, (std::vector<int>{10, 30, 20, 30}));
    EXPECT_EQ(Query::Select(kUnits, [](const Unit& u) { return u.name; }),
              (std::vector<std::string>{"a", "b", "c", "d"}));

    std::vector<int> copy{7, 7, 7, 7, 7};
    Query::ToList(std::vector<int>{1, 2}, copy);
    EXPECT_EQ(copy, (std::vector<int>{1, 2}));

    std::map<std::string, Unit> byName{{"stale", {}}};
    Query::ToDictionary(kUnits, byName, [](const Unit& u) { return u.name; });
    EXPECT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName.at("c").hp, 20);
    EXPECT_THROW(Query::ToDictionary(kUnits, [](const Unit& u) { return u.hp; }), std::invalid_argument)
        << "a repeated key is an error of the map";
}

TEST(QueryHelper, SearchesFoldsAndExtremes) {
    const auto slow = [](const Unit& u) { return u.speed < 2; };
    EXPECT_EQ(Query::FindIndex(kUnits, slow), 1);
    EXPECT_EQ(Query::FindIndex(kUnits, [](const Unit& u) { return u.hp > 100; }), -1);
    EXPECT_EQ(Query::Find(kUnits, slow).name, "b");
    EXPECT_EQ(Query::Find(kUnits, [](const Unit& u) { return u.hp > 100; }).name, "") << "the empty value";
    EXPECT_TRUE(Query::Any(kUnits, slow));
    EXPECT_FALSE(Query::All(kUnits, slow));
    EXPECT_TRUE(Query::All(std::vector<Unit>{}, slow)) << "an empty list passes All";
    EXPECT_FALSE(Query::Any(std::vector<Unit>{}, slow));
    EXPECT_EQ(
        Query::Aggregate(kUnits, std::string(">"), [](std::string s, const Unit& u) { return s + u.name; }),
        ">abcd");
    EXPECT_FLOAT_EQ(Query::Sum(kUnits, [](const Unit& u) { return u.speed; }), 7);
    EXPECT_EQ(Query::Min(kUnits, [](const Unit& u) { return u.hp; }), 10);
    EXPECT_EQ(Query::Max(kUnits, [](const Unit& u) { return u.hp; }), 30);
    EXPECT_FLOAT_EQ(Query::Min(kUnits, [](const Unit& u) { return u.speed; }), 1.0f);
    EXPECT_EQ(Query::First(kUnits).name, "a");
    EXPECT_EQ(Query::Last(kUnits).name, "d");

    const std::vector<Unit> none;
    EXPECT_THROW(Query::First(none), std::out_of_range);
    EXPECT_THROW(Query::Last(none), std::out_of_range);
    EXPECT_THROW(Query::Min(none, [](const Unit& u) { return u.hp; }), std::out_of_range);
    EXPECT_THROW(Query::Max(none, [](const Unit& u) { return u.speed; }), std::out_of_range);
}

}  // namespace
