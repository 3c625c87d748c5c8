// The game's sound: the effects' recipes, where a sound sits on the screen, every effect heard in a
// played level, and the speaker switch, stored on its own key and leaving the player's record alone.
#include <cmath>

#include "frame/Controllers.h"
#include "game/GameSound.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/World.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

using ArmyBattle::SoundEffect;

// Renders each effect once, and MeterStop once per rating, then checks the recipe's length and the
// loudest sample. The scan takes absolute values, so negative swings count too, and it starts at
// 0, so a render with no samples fails the lower bound.
TEST(GameSoundRecipes, EveryEffectIsShortAndAudibleAndNeverBeyondFullScale) {
    for (int i = 0; i < ArmyBattle::kSoundEffectCount; ++i) {
        for (int rating = 0; rating < ArmyBattle::kRatingCount; ++rating) {
            const auto effect = static_cast<SoundEffect>(i);
            if (rating > 0 && effect != SoundEffect::MeterStop)
                continue;
            SCOPED_TRACE(testing::Message() << "effect " << i << " rating " << rating);
            const Engine::SoundRecipe recipe = ArmyBattle::EffectRecipe(effect, rating);
            EXPECT_LT(Engine::RecipeSeconds(recipe), 1.5f);
            const std::vector<float> samples = Engine::RenderSound(recipe, Engine::Audio::kSampleRate);
            float peak = 0;
            for (float sample : samples)
                peak = std::max(peak, std::abs(sample));
            EXPECT_GT(peak, 0.3f);
            EXPECT_LE(peak, 1.0f);
        }
    }
}

// The screen is 1080 by 1920, so its centre is (540, 960), where gain is 1 and pan 0. The edge
// points each move along one axis, which ties pan to the horizontal offset alone: at the top edge
// pan stays 0 while gain drops.
TEST(GameSoundPlacement, ASoundIsFullAndCentredAtTheCentreAndQuieterAndToItsSideAwayFromIt) {
    const Engine::Vector2 screen{1080, 1920};
    const Engine::VoiceParams centre = ArmyBattle::PlacedVoice({540, 960}, screen);
    EXPECT_FLOAT_EQ(centre.gain, 1);
    EXPECT_FLOAT_EQ(centre.pan, 0);
    const Engine::VoiceParams right = ArmyBattle::PlacedVoice({1080, 960}, screen);
    const Engine::VoiceParams left = ArmyBattle::PlacedVoice({0, 960}, screen);
    EXPECT_GT(right.pan, 0.5f);
    EXPECT_FLOAT_EQ(left.pan, -right.pan);
    EXPECT_LT(right.gain, 1);
    const Engine::VoiceParams top = ArmyBattle::PlacedVoice({540, 1920}, screen);
    EXPECT_FLOAT_EQ(top.pan, 0);
    EXPECT_LT(top.gain, right.gain);  // half a height up is further than half a width aside
    // This point lies 2460 to the right of the centre, over four half-widths of 540, so a pan that
    // grew in step with the distance would pass 1 without a limit.
    const Engine::VoiceParams offScreen = ArmyBattle::PlacedVoice({3000, -2000}, screen);
    EXPECT_LT(offScreen.gain, 0.2f);
    EXPECT_LE(offScreen.pan, 1);
}

// A headless scene with a mixer installed as the output, as a host with a device has it.
class GameSoundTest : public GameSceneTest {
protected:
    // The mixer goes in before the test body calls Load, since a scene loaded without an output
    // makes no sounds at all.
    void SetUp() override {
        GameSceneTest::SetUp();
        Engine::Audio::SetOutput(&mixer);
    }
    // The mixer is a member of this fixture and dies with it, so the output pointer is cleared
    // here; the base teardown runs first, with the mixer still installed.
    void TearDown() override {
        GameSceneTest::TearDown();
        Engine::Audio::SetOutput(nullptr);
    }
    // Looks the controller up on each call and dereferences it, so a scene must be loaded first.
    // After a second Load, call it again instead of using an older reference.
    ArmyBattle::GameSound& Sound() { return *Qarn::Controllers::Get<ArmyBattle::GameSound>(); }
    std::int64_t Starts(SoundEffect effect) {
        return mixer.Starts(Sound().Bank().ids[static_cast<int>(effect)]);
    }
    // The host mixes each frame's share; the game's frames come from the headless host.
    void MixedFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            std::vector<float> block(2 * Engine::Audio::kSampleRate / 60);
            mixer.Mix(block);
            mostVoices = std::max(mostVoices, mixer.ActiveVoices());
        }
    }
    // The condition is checked before each frame and once more at the end, so false means it still
    // did not hold when the frames ran out. The default of 7200 frames is two minutes at 60 a
    // second. Stepping through MixedFrames keeps mostVoices current during the wait.
    bool MixedUntil(const std::function<bool()>& condition, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames && !condition(); ++i)
            MixedFrames(1);
        return condition();
    }

    Engine::Mixer mixer{Engine::Audio::kSampleRate};
    int mostVoices = 0;
};

TEST_F(GameSoundTest, EveryEffectOfAPlayedLevelIsHeardAndNoMoreThanSixteenAtOnce) {
    Qarn::PlayerSecret record;
    record.level = 9;
    record.money = 2000;
    record.currentUnitCount = 30;
    Load(record);
    EXPECT_EQ(mixer.SoundCount(),
              static_cast<std::size_t>(ArmyBattle::kSoundEffectCount + ArmyBattle::kRatingCount));
    EXPECT_GT(Sound().MakeSeconds(), 0);

    Tap(*Game().buttonBuy);
    EXPECT_EQ(Starts(SoundEffect::Buy), 1);
    SetNeedle(0);  // the centre: "Perfect"
    Tap(*Game().buttonFight);
    EXPECT_EQ(Starts(SoundEffect::Fight), 1);
    const auto& stops = Sound().Bank().meterStops;
    // The centre earns the last rating, so the last stop sound starts once and the first not at
    // all.
    EXPECT_EQ(mixer.Starts(stops[ArmyBattle::kRatingCount - 1]), 1);
    EXPECT_EQ(mixer.Starts(stops[0]), 0);
    ASSERT_TRUE(MixedUntil([&] { return Game().currentGameState == ArmyBattle::GameState::GameOver; }));
    const bool win = Game().gameOverWin->ActiveInHierarchy();
    // The checks below need a victory, with its fanfare and no Loss, so a defeat ends the test
    // here.
    ASSERT_TRUE(win) << "a perfect press against this army wins";
    MixedFrames(60);
    EXPECT_GT(Starts(SoundEffect::SwordHit) + Starts(SoundEffect::BigHit), 0);
    EXPECT_GT(Starts(SoundEffect::Death), 0);
    EXPECT_GT(Starts(SoundEffect::Coin), 0);
    EXPECT_GT(Starts(SoundEffect::PursePop), 0);
    EXPECT_EQ(Starts(SoundEffect::WinFanfare), 1);
    EXPECT_EQ(Starts(SoundEffect::Loss), 0);
    EXPECT_GT(Starts(SoundEffect::Confetti), 0);
    Tap(*Game().buttonShowAdsX3);  // the development host grants at once
    MixedFrames(5);
    EXPECT_EQ(Starts(SoundEffect::RewardX3), 1);
    const std::int64_t taps = Starts(SoundEffect::Tap);
    Tap(*Game().gameOverButonNext);
    EXPECT_EQ(Starts(SoundEffect::Tap), taps + 1);
    EXPECT_LE(mostVoices, Engine::Mixer::kMaxVoices);
}

TEST_F(GameSoundTest, TheSwitchMutesAndIsStoredOnItsOwnKeyWithoutTouchingThePlayersRecord) {
    Load();
    ArmyBattle::GameSound& sound = Sound();
    ASSERT_NE(sound.buttonSound, nullptr);
    EXPECT_TRUE(sound.SoundOn());
    EXPECT_EQ(sound.iconSound->sprite, "speaker");
    // Sound is on by default without a stored value; the key is written once the switch is used.
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(ArmyBattle::GameSound::SOUND_ON_KEY));
    const Qarn::PlayerSecret before = Record();
    const std::int32_t price = Game().CurrentPrice();

    Tap(*sound.buttonSound);
    EXPECT_FALSE(sound.SoundOn());
    EXPECT_EQ(sound.iconSound->sprite, "speaker_off");
    // The fallback is 1, so a missing key would read as on and fail; the check for the stored 1 at
    // the end passes 0 for the same reason.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(ArmyBattle::GameSound::SOUND_ON_KEY, 1), 0);
    EXPECT_TRUE(mixer.Muted());
    Tap(*Game().buttonBuy);
    EXPECT_EQ(Starts(SoundEffect::Buy), 0);
    const Qarn::PlayerSecret& after = Record();
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.money, before.money - price);  // only the purchase changed it
    EXPECT_EQ(after.currentUnitCount, before.currentUnitCount + 1);
    EXPECT_EQ(after.isVibrate, before.isVibrate);
    EXPECT_EQ(after.isNoAds, before.isNoAds);

    // A new scene (a restart) reads the switch back.
    Load(Record());
    EXPECT_FALSE(Sound().SoundOn());
    EXPECT_TRUE(mixer.Muted());
    EXPECT_EQ(Sound().iconSound->sprite, "speaker_off");
    Tap(*Sound().buttonSound);
    EXPECT_TRUE(Sound().SoundOn());
    EXPECT_FALSE(mixer.Muted());
    // A muted effect is not counted as started, as Buy showed, so this count means the mute was
    // lifted before the tap effect was requested.
    EXPECT_EQ(Starts(SoundEffect::Tap), 1);  // turning it on is heard
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(ArmyBattle::GameSound::SOUND_ON_KEY, 0), 1);
}

TEST_F(GameSoundTest, TheSwitchSitsOnTheStartScreenClearOfTheCheatCornersAndOtherButtons) {
    Load();
    const Engine::Rect rect = Sound().buttonSound->CanvasRect();
    EXPECT_TRUE(Sound().buttonSound->GetGameObject().ActiveInHierarchy());
    // Canvas rectangles measure y from the top edge down, whereas the positions given to
    // PlacedVoice have the top at y = 1920.
    EXPECT_LT(rect.y + rect.height, 200);  // in the top bar
    // A fifth of the width is 216, which leaves x from 216 to 864 for the button.
    const float cornerWidth = 0.2f * 1080;
    EXPECT_GE(rect.x, cornerWidth);
    EXPECT_LE(rect.x + rect.width, 1080 - cornerWidth);
    for (const Engine::Button* other : {Game().buttonBuy, Game().buttonFight, Game().buttonShowAdsBuyUnit}) {
        const Engine::Rect o = other->CanvasRect();
        EXPECT_TRUE(rect.x + rect.width <= o.x || o.x + o.width <= rect.x || rect.y + rect.height <= o.y ||
                    o.y + o.height <= rect.y);
    }
    Tap(*Game().buttonFight);
    ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == ArmyBattle::GameState::Fighting; }));
    EXPECT_FALSE(Sound().buttonSound->GetGameObject().ActiveInHierarchy());  // not during the fight
}

TEST_F(GameSoundTest, WithoutAnOutputNothingIsMadeNothingPlaysAndNothingIsLoggedAsAnError) {
    // Undoes the fixture's SetUp before Load; the mixer object still exists, so its empty sound
    // count shows that nothing was made for it.
    Engine::Audio::SetOutput(nullptr);
    const std::uint64_t errors = Engine::Log::Count(Engine::LogType::Error);
    Load();
    EXPECT_EQ(Sound().MakeSeconds(), 0);
    EXPECT_EQ(mixer.SoundCount(), 0u);
    Tap(*Game().buttonFight);
    Frames(60 * 10);
    EXPECT_EQ(mixer.SoundCount(), 0u);
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors);
}

}  // namespace
}  // namespace GameTest
