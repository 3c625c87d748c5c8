// The tuning asset: read strictly, with every refusal naming the file and the member, and values that
// would make a level that never ends or a meter and a camera that cannot work refused.
#include <gtest/gtest.h>

#include <string>

#include "game/GameTuning.h"

namespace GameTest {
namespace {

// The accepted baseline that the parsing tests share: one reads it unchanged, the other edits a
// copy for each refusal. The edits search for pieces of this text literally, spacing included,
// such as "[0, 1.5, 2]" or "-230", so reformatting it or changing a number breaks those searches
// as well as the values expected below.
const std::string kGood = R"({"ValueConfig": {"StartGold": 1, "KillGold": 2, "StartNumberAlly": 3,
        "StartNumberEnemy": 4, "EnemyEachLevel": 5},
      "Camera": {"rotation": [55, 0, 0], "mainCamOffset": [0, 1.5, 2], "minZoom": 4, "maxZoom": 10},
      "StrengthBar": {"leftMarkerX": -230, "barWidth": 864, "barSpeed": 15}})";

// The numbers differ within each group, so a parser that filled a field from a neighbouring member
// would fail here.
TEST(GameTuningTest, ReadsEveryMember) {
    ArmyBattle::GameTuning tuning = ArmyBattle::ParseGameTuning(kGood, "t.json");
    EXPECT_EQ(tuning.values.StartGold, 1);
    EXPECT_EQ(tuning.values.KillGold, 2);
    EXPECT_EQ(tuning.values.StartNumberAlly, 3);
    EXPECT_EQ(tuning.values.StartNumberEnemy, 4);
    EXPECT_EQ(tuning.values.EnemyEachLevel, 5);
    EXPECT_EQ(tuning.camera.rotation, Engine::Vector3(55, 0, 0));
    // 1.5 has an exact binary form, so narrowing it to float loses nothing and comparing for
    // equality is sound.
    EXPECT_EQ(tuning.camera.mainCamOffset, Engine::Vector3(0, 1.5f, 2));
    EXPECT_EQ(tuning.camera.minZoom, 4);
    EXPECT_EQ(tuning.camera.maxZoom, 10);
    EXPECT_EQ(tuning.meter.leftMarkerX, -230);
    EXPECT_EQ(tuning.meter.barWidth, 864);
    EXPECT_EQ(tuning.meter.barSpeed, 15);
}

// Every case breaks the good text in one place, so the refusal can only come from that edit.
TEST(GameTuningTest, ABadAssetIsRefusedNamingTheFileAndTheMember) {
    // The first occurrence of from is replaced by to, and an empty to deletes it. The message is a
    // fragment of the expected error; only the cases that begin with "t.json: " also pin the file
    // name.
    struct Case {
        std::string from, to, message;
    };
    // Edits that aim at a member keep the text valid JSON: dropping KillGold takes its comma
    // along, and the Camera case moves the old object under "x". The integers sit just past the
    // 32-bit limits, 2147483648 and -2147483649, or at the top of unsigned 64-bit. As a float,
    // 1e39 overflows, while 1e-45 still rounds to a tiny positive number that a plain check for
    // more than zero would let through. A maxZoom of 3 is within 0.5 to 1000 and fails only
    // against the minZoom of 4.
    for (const Case& c : {
             // the shape
             Case{R"("KillGold": 2,)", "", R"(t.json: member "ValueConfig.KillGold" is missing)"},
             Case{R"("KillGold": 2)", R"("KillGold": null)",
                  R"(t.json: member "ValueConfig.KillGold" is null)"},
             Case{R"("KillGold": 2)", R"("KillGold": 2.5)", R"(member "ValueConfig.KillGold" is invalid)"},
             Case{R"("KillGold": 2)", R"("KillGold": "2")", R"(member "ValueConfig.KillGold" is invalid)"},
             Case{"[0, 1.5, 2]", "[0, 1.5]", R"(member "Camera.mainCamOffset" is invalid)"},
             Case{R"([55, 0, 0])", R"([55, 0, "0"])", R"(member "Camera.rotation" is invalid)"},
             Case{R"("Camera": {)", R"("Camera": [], "x": {)", R"(member "Camera" is not an object)"},
             Case{R"({"ValueConfig")", "{{", "t.json: not valid JSON"},
             // values beyond the field's range
             Case{R"("StartGold": 1)", R"("StartGold": 18446744073709551615)",
                  R"(member "ValueConfig.StartGold" is invalid)"},
             Case{R"("StartGold": 1)", R"("StartGold": 2147483648)",
                  R"(member "ValueConfig.StartGold" is invalid)"},
             Case{R"("KillGold": 2)", R"("KillGold": -2147483649)",
                  R"(member "ValueConfig.KillGold" is invalid)"},
             // counts that make a level that never ends
             Case{R"("StartNumberAlly": 3)", R"("StartNumberAlly": 0)",
                  R"(member "ValueConfig.StartNumberAlly" must be at least 1)"},
             Case{R"("StartNumberEnemy": 4)", R"("StartNumberEnemy": -1)",
                  R"(member "ValueConfig.StartNumberEnemy" must be at least 1)"},
             Case{R"("EnemyEachLevel": 5)", R"("EnemyEachLevel": -1)",
                  R"(member "ValueConfig.EnemyEachLevel" must not be negative)"},
             // sizes and their order
             // coins
             Case{R"("KillGold": 2)", R"("KillGold": -5)",
                  R"(member "ValueConfig.KillGold" must not be negative)"},
             Case{R"("StartGold": 1)", R"("StartGold": -1)",
                  R"(member "ValueConfig.StartGold" must not be negative)"},
             // sizes and their order: finite as floats, within what can be drawn and played
             Case{R"("minZoom": 4)", R"("minZoom": 0)",
                  R"(member "Camera.minZoom" must be a number from 0.5 to 1000)"},
             Case{R"("minZoom": 4)", R"("minZoom": 1e-45)",
                  R"(member "Camera.minZoom" must be a number from 0.5 to 1000)"},
             Case{R"("maxZoom": 10)", R"("maxZoom": -10)",
                  R"(member "Camera.maxZoom" must be a number from 0.5 to 1000)"},
             Case{R"("maxZoom": 10)", R"("maxZoom": 1e39)",
                  R"(member "Camera.maxZoom" must be a number from 0.5 to 1000)"},
             Case{R"("maxZoom": 10)", R"("maxZoom": 3)", R"(member "Camera.maxZoom" must not be less than)"},
             Case{R"([55, 0, 0])", R"([1e39, 0, 0])",
                  R"(member "Camera.rotation[0]" must be a number from -360 to 360)"},
             Case{"[0, 1.5, 2]", "[0, 1.5, -1e39]",
                  R"(member "Camera.mainCamOffset[2]" must be a number from -10000 to 10000)"},
             Case{"-230", "230", R"(member "StrengthBar.leftMarkerX" must be a number from -10000 to -1)"},
             Case{"-230", "-1e39", R"(member "StrengthBar.leftMarkerX" must be a number from -10000 to -1)"},
             Case{R"("barWidth": 864)", R"("barWidth": 0)",
                  R"(member "StrengthBar.barWidth" must be a number from 1 to 10000)"},
             Case{R"("barSpeed": 15)", R"("barSpeed": -15)",
                  R"(member "StrengthBar.barSpeed" must be a number from 0.01 to 1000)"},
             Case{R"("barSpeed": 15)", R"("barSpeed": 1e-45)",
                  R"(member "StrengthBar.barSpeed" must be a number from 0.01 to 1000)"},
         }) {
        // A fresh copy for each case keeps one edit from carrying over into the next.
        std::string text = kGood;
        // If from is not in the text, find returns npos and replace throws std::out_of_range. That
        // happens outside the try block, so a stale case stops the test instead of parsing
        // unedited text.
        text.replace(text.find(c.from), c.from.size(), c.to);
        try {
            ArmyBattle::ParseGameTuning(text, "t.json");
            // Reached only when the parser did not throw. The failure is non-fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ArmyBattle::TuningError& error) {
            // A substring match leaves the rest of the wording free, such as what follows "must
            // not be less than".
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << error.what() << "\nexpected: " << c.message;
        }
    }
}

// Loading is checked apart from parsing, since here there is no text to parse.
TEST(GameTuningTest, AFileThatCannotBeReadIsNamed) {
    try {
        ArmyBattle::LoadGameTuning("/nonexistent/game_tuning.json");
        ADD_FAILURE() << "read a missing file";
    } catch (const ArmyBattle::TuningError& error) {
        // The whole message is compared, so the path must appear exactly as it was passed in,
        // followed by the reason.
        EXPECT_EQ(std::string(error.what()), "/nonexistent/game_tuning.json: cannot be read (no such file)");
    }
}

}  // namespace
}  // namespace GameTest
