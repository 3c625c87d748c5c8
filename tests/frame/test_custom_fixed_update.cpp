// The fixed-step updater: step balance, property rules, argument errors and the real-time budget.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/CustomFixedUpdate.h"

namespace {

using Qarn::CustomFixedUpdate;

TEST(CustomFixedUpdateTest, StepsAreOwedAndCarriedAsTheBalanceSays) {
    std::vector<float> calls;
    CustomFixedUpdate updater(0.25f, [&](float dt) { calls.push_back(dt); });
    // Timer() is a balance: below zero means steps are owed, above zero is time already covered. A
    // balance of exactly zero owes nothing.
    updater.Update(0);
    EXPECT_TRUE(calls.empty());

    // The balance drops to -0.625 and each step adds 0.25: -0.375, -0.125, 0.125. Three steps run
    // and the surplus is carried over. All values are exact in binary, so plain equality works.
    updater.Update(0.625f);
    EXPECT_EQ(calls, (std::vector<float>{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(updater.Timer(), 0.125f);
    // Uses up the surplus exactly; at 0 no step is due yet.
    updater.Update(0.125f);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(updater.Timer(), 0.0f);
    updater.Update(0.125f);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_EQ(updater.Timer(), 0.125f);
}

TEST(CustomFixedUpdateTest, ConstructorsSetStepAndBudget) {
    auto noop = [](float) {};
    // A rate becomes a step of 1 / fps, so 50 gives 0.02. With only a callback the step is 0.01,
    // and an omitted budget is 0, which means no limit.
    struct Case {
        const char* name;
        CustomFixedUpdate updater;
        float step;
        float budget;
    };
    Case cases[] = {
        {"step, callback, budget", CustomFixedUpdate(0.5f, noop, 0.004f), 0.5f, 0.004f},
        {"step, callback", CustomFixedUpdate(0.5f, noop), 0.5f, 0},
        {"callback", CustomFixedUpdate(noop), 0.01f, 0},
        {"callback, fps, budget", CustomFixedUpdate(noop, 50.0f, 0.004f), 0.02f, 0.004f},
        {"callback, fps", CustomFixedUpdate(noop, 50.0f), 0.02f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.updater.deltaTime(), c.step) << c.name;
        EXPECT_EQ(c.updater.MaxAllowedTimeStep(), c.budget) << c.name;
    }
}

TEST(CustomFixedUpdateTest, BadArgumentsFailWithFixedMessagesCallbackFirst) {
    auto noop = [](float) {};
    // Runs `make` and returns the error text. Only std::invalid_argument is caught, so any other
    // exception escapes and fails the test.
    auto message = [](auto make) {
        try {
            make();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string noCallback = "CustomFixedUpdate needs a valid callback";
    const std::string badStep = "TimeStep needs to be greater than 0";
    // Both arguments are bad here, which pins down the order: the callback is checked before the
    // step.
    EXPECT_EQ(message([] { CustomFixedUpdate(0.0f, nullptr); }), noCallback);
    EXPECT_EQ(message([] { CustomFixedUpdate(CustomFixedUpdate::OnFixedUpdateCallback{}); }), noCallback);
    EXPECT_EQ(message([&] { CustomFixedUpdate(0.0f, noop); }), badStep);
    EXPECT_EQ(message([&] { CustomFixedUpdate(-0.1f, noop, 1.0f); }), badStep);
    EXPECT_EQ(message([&] { CustomFixedUpdate(noop, -30.0f); }), badStep);
    EXPECT_EQ(message([&] { CustomFixedUpdate(noop, 0.0f); }), badStep);  // 1 / 0 is no step length
    // NaN fails every comparison, so the check has to ask whether the step is greater than 0;
    // testing for "0 or less" would let it through.
    EXPECT_EQ(message([&] { CustomFixedUpdate(std::nanf(""), noop); }), badStep);
    EXPECT_EQ(message([&] { CustomFixedUpdate(noop, 60.0f); }), "no error");
}

TEST(CustomFixedUpdateTest, PropertiesKeepTheStepPositive) {
    CustomFixedUpdate updater([](float) {});
    // Unlike the constructor, the setter does not throw; it raises the value to the smallest step,
    // 0.000001.
    updater.SetDeltaTime(0);
    EXPECT_EQ(updater.deltaTime(), 0.000001f);
    updater.SetDeltaTime(-3);
    EXPECT_EQ(updater.deltaTime(), 0.000001f);
    // Rate and step are two views of one value: 1 / 50 = 0.02.
    updater.SetUpdateRate(50);
    EXPECT_FLOAT_EQ(updater.deltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(updater.updateRate(), 50.0f);
    updater.SetMaxAllowedTimeStep(-1);
    // The budget is kept as given, even below zero.
    EXPECT_EQ(updater.MaxAllowedTimeStep(), -1.0f);
}

TEST(CustomFixedUpdateTest, ACallbackChangingTheStepAffectsTheFollowingCallsOfTheSameUpdate) {
    std::vector<float> calls;
    // The callback needs the updater it is being passed to, so it goes through a pointer that is
    // filled in before the first Update.
    CustomFixedUpdate* self = nullptr;
    CustomFixedUpdate updater(0.5f, [&](float dt) {
        calls.push_back(dt);
        self->SetDeltaTime(0.25f);
    });
    self = &updater;
    updater.Update(1.0f);  // 0.5 run as one step, the other 0.5 as two steps of 0.25
    EXPECT_EQ(calls, (std::vector<float>{0.5f, 0.25f, 0.25f}));
    // The balance is credited with the length handed to the callback, not the one it sets: -1.0,
    // -0.5, -0.25, 0. Crediting the new 0.25 for the first call would add a fourth step.
    EXPECT_EQ(updater.Timer(), 0.0f);
}

TEST(CustomFixedUpdateTest, BudgetSmallerThanOneCallRunsOneStepPerUpdateAndTheDebtGrows) {
    double now = 100;
    int calls = 0;
    CustomFixedUpdate updater(
        0.25f,
        [&](float) {
            ++calls;
            now += 0.010;  // each step takes 10 ms of real time
        },
        0.004f);
    // A hand-driven clock makes the budget test repeatable: time moves only when a step runs.
    updater.SetRealClock([&] { return now; });

    updater.Update(1.0f);  // four steps owed
    EXPECT_EQ(calls, 1);
    // The first step takes 10 ms against a budget of 4 ms, so the loop stops at -1.0 + 0.25 =
    // -0.75 and keeps the rest as debt.
    EXPECT_EQ(updater.Timer(), -0.75f);
    updater.Update(1.0f);
    EXPECT_EQ(calls, 2);
    // -0.75 - 1.0 + 0.25 = -1.5: with one step per update the debt grows by 0.75 each time.
    EXPECT_EQ(updater.Timer(), -1.5f);

    // Steps start at 0, 10, 20 and 30 ms; at 40 ms the 35 ms are exceeded. Four steps bring the
    // balance from -1.5 to -0.5.
    updater.SetMaxAllowedTimeStep(0.035f);  // room for four calls
    updater.Update(0);
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(updater.Timer(), -0.5f);
    // Two steps of 0.25 clear the remaining 0.5.
    updater.SetMaxAllowedTimeStep(0);  // no budget: the debt is worked off
    updater.Update(0);
    EXPECT_EQ(calls, 8);
    EXPECT_EQ(updater.Timer(), 0.0f);
}

TEST(CustomFixedUpdateTest, BudgetIsCheckedBeforeTheFirstCallToo) {
    double now = 0;
    int calls = 0;
    CustomFixedUpdate updater(
        0.1f, [&](float) { ++calls; }, 0.001f);
    // Each reading moves the clock by 2 ms, twice the budget, so the very first check already
    // finds it used up. No step runs and the time stays owed.
    updater.SetRealClock([&] { return now += 0.002; });  // time passes between every reading
    updater.Update(1.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(updater.Timer(), 0);
}

TEST(CustomFixedUpdateTest, DebtTooLargeForTheStepStaysOwedInsteadOfHanging) {
    long long calls = 0;
    CustomFixedUpdate updater(0.000001f, [&](float) { ++calls; });
    // Floats near 100000 lie about 0.008 apart, so adding 0.000001 leaves the balance unchanged.
    // The loop has to stop when a step makes no progress, or it would never end.
    updater.Update(100000.0f);  // one step is below the precision of the balance
    EXPECT_EQ(calls, 1);
    EXPECT_LT(updater.Timer(), 0);
}

}  // namespace
