// The development host's ad substitute.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/HeadlessHost.h"
#include "services/ads/AdsMock.h"

using namespace Qarn;

namespace {

// Checks the ad substitute and the event arguments it reports with. The mock is run with its flag
// off and on: loading follows the flag, while showing succeeds unskipped either way. A table then
// pins the flags and text of the shared results.
TEST(AdsMock, AnswersByItsTestFlagButEveryShowGrantsTheReward) {
    Engine::HeadlessHost host;
    for (bool isTestLoaded : {false, true}) {
        AdsMock mock(isTestLoaded);
        for (AdsEnum kind :
             {AdsEnum::BANNER_TOP, AdsEnum::BANNER_BOTTOM, AdsEnum::INTERSTITIAL, AdsEnum::REWARD}) {
            std::vector<AdsEventArgs> loads, shows;
            // No frame is stepped before the checks, so both callbacks must run inside the calls.
            // Collecting them in vectors catches a missing call as well as a doubled one.
            mock.Load(kind, [&](const AdsEventArgs& args) { loads.push_back(args); });
            mock.Show(kind, [&](const AdsEventArgs& args) { shows.push_back(args); });
            EXPECT_EQ(mock.IsLoaded(kind), isTestLoaded);
            ASSERT_EQ(loads.size(), 1u);
            EXPECT_EQ(loads[0].isSuccess, isTestLoaded);
            ASSERT_EQ(shows.size(), 1u);
            EXPECT_TRUE(shows[0].isSuccess);
            EXPECT_FALSE(shows[0].isSkip);
            EXPECT_EQ(mock.GetInfo(kind), "AdsMock");
        }
        EXPECT_TRUE(mock.IsAcceptGDPR());
        EXPECT_EQ(mock.GetEcpm(AdsEnum::REWARD), 0.0);
        // 420 / 160 = 2.625, times 50 gives 131.25.
        EXPECT_FLOAT_EQ(mock.GetBannerHeight(), 420.0f / 160.0f * 50.0f);
        mock.Load(AdsEnum::REWARD, nullptr);  // an empty callback is skipped
    }
}

TEST(AdsEventArgs, TheSharedInstancesCarryTheirFlags) {
    struct Case {
        const AdsEventArgs& args;
        bool isSuccess, isSkip;
        const char* message;
    };
    // The text cannot tell FAIL_NO_ID from FAIL_NOT_LOADED, and DONE equals DONE_SKIP in all three
    // values.
    const Case cases[] = {
        {AdsEventArgs::FAIL, false, true, ""},
        {AdsEventArgs::FAIL_NO_ID, false, true, "Empty ads ID"},
        {AdsEventArgs::FAIL_NOT_LOADED, false, true, "Empty ads ID"},
        {AdsEventArgs::DONE, true, true, ""},
        {AdsEventArgs::DONE_SKIP, true, true, ""},
        {AdsEventArgs::DONE_NO_SKIP, true, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.args.isSuccess, c.isSuccess);
        EXPECT_EQ(c.args.isSkip, c.isSkip);
        EXPECT_EQ(c.args.message, c.message);
    }
    EXPECT_TRUE(AdsEventArgs(false, "x").isSkip) << "the two-argument form counts as skipped";
    EXPECT_EQ(AdsEnumName(AdsEnum::INTERSTITIAL), "INTERSTITIAL");
    // A value outside the named kinds comes back as its number in digits.
    EXPECT_EQ(AdsEnumName(static_cast<AdsEnum>(7)), "7");
}

}  // namespace
