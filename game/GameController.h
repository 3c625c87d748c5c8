#pragma once
// Runs the battle game: sets each level up from the player's progress record, spawns both armies from
// one unit template and lays them out in blocks, sells soldiers, rates the frozen strength meter when
// the fight button is pressed, releases the armies a second later, collects the kill rewards into the
// level's purse, decides the outcome and pays the purse when the player moves on. Rewarded ads triple
// the purse or grant a free soldier; an interstitial is asked for between levels; the bottom banner is
// shown once the ad service is ready. Every analytics event goes through the services facade.
//
// Coins, purse, price and level saturate at the 32-bit limits instead of wrapping. Each side fields at
// most kMaxArmySize units (ValueConfig.h): a record owning more soldiers, or a level setting more
// enemies, is clamped with a warning.
//
// Checkpoints: besides the saves at pause and quit, the progress is saved at each game over and right
// after a reward is granted, and what the rewarded ads earned is kept as a PendingReward until the
// record holds it, so that an app killed without warning loses at most the fight in progress and
// every earned reward is granted exactly once.
//
// One per game scene, placed below the event bus (which delivers its events). Its creation step needs
// the progress record already in the data pool and the services controller and effect spawner in the
// scene. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/EventInterfaces.h"
#include "game/GameState.h"
#include "game/PendingReward.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"

namespace Engine {
class GameObject;
class Transform;
class Button;
class Text;
}  // namespace Engine

namespace Qarn {
struct PlayerSecret;
class ServicesController;
class DataController;
class IDataService;
}  // namespace Qarn

namespace ArmyBattle {

class ValueConfig;
class StrengthBar;
class EffectCoin;
class Confetti;
class EffectController;
class CharacterMelee;

class GameController final : public Engine::Component, public Qarn::IEventListener {
public:
    using GameState = ArmyBattle::GameState;
    using UnitList = std::vector<Engine::Ref<CharacterMelee>>;

    /// The rating words, from the worst meter position to the best.
    static const std::array<std::string, 5> handStrengthText;

    // ---- set in the scene (every one must be provided) ---------------------------------------------
    ValueConfig* valueConfig = nullptr;
    Engine::GameObject* groupInit = nullptr;       // shown while a level is set up and the armies wait
    Engine::GameObject* groupFighting = nullptr;   // shown during the fight
    Engine::GameObject* groupGameOver = nullptr;   // the result screen
    Engine::GameObject* groupUnitCount = nullptr;  // the two army count texts; hidden from the first frame
    StrengthBar* strengthBar = nullptr;
    EffectCoin* effectStrengthBar = nullptr;  // the rating popup
    Confetti* confetti = nullptr;
    Engine::Transform* allyGroup = nullptr;      // parent of every player soldier
    std::vector<Engine::Transform*> enemyGroup;  // parents of the enemy blocks; 3 entries used
    Engine::Button* buttonFight = nullptr;
    Engine::Button* buttonBuy = nullptr;
    Engine::Button* buttonReplayFight = nullptr;
    Engine::Button* buttonShowAdsX3 = nullptr;
    Engine::Button* buttonShowAdsBuyUnit = nullptr;
    Engine::Text* textBuyCost = nullptr;
    Engine::Text* textCurrentMoney = nullptr;  // its parent object is the coin display
    Engine::Text* textCurrentLevelMoney = nullptr;
    Engine::Text* textUnitCount = nullptr;
    Engine::Text* textEnemyCount = nullptr;
    Engine::Text* textLevel = nullptr;
    Engine::GameObject* gameOverWin = nullptr;
    Engine::GameObject* gameOverLost = nullptr;
    Engine::Button* gameOverButonNext = nullptr;
    Engine::Template unitTemplate;  // every unit of both armies is a copy; it must carry a CharacterMelee

    // ---- state ---------------------------------------------------------------------------------------
    GameState currentGameState = GameState::Init;
    UnitList listUnit;                                 // every living unit of both armies, in spawn order
    UnitList listAlly;                                 // living player units, in spawn order
    UnitList listEnemy;                                // living enemy units, in spawn order
    std::shared_ptr<Qarn::PlayerSecret> playerSecret;  // the pooled record, changed in place
    Qarn::ServicesController* servicesController = nullptr;  // found at creation; may be none
    EffectController* effectController = nullptr;            // found at creation; may be none
    Qarn::DataController* dataController = nullptr;  // found at creation; none saves only at pause and quit
    PendingReward pendingReward;                     // mirrored in the secure store under its key
    float fullAdsDelayTime = 30;                     // minimum real seconds between two interstitials
    float damageMultiplier = 0.1f;                   // damage per frame of contact before the strength factor
    std::int32_t currentLevelMoney = 0;              // the level's purse, not yet paid

    /// The rating of q = 1 - meter percentage, as an index into handStrengthText: below 0.4, 0.6, 0.8
    /// and 0.9 the first four words, from 0.9 on "Perfect".
    static std::size_t RatingIndex(float q);
    /// The rating popup's font size for a rating: 150 for "Perfect", 100 otherwise.
    static int RatingFontSize(std::size_t ratingIndex);

    /// Price of the next soldier: 30 + 40 * (owned - StartNumberAlly), never below 0, so that a cut-down
    /// army makes soldiers free and never pays the player for one.
    std::int32_t CurrentPrice() const;
    /// The enemies zero-based `level` sets: StartNumberEnemy + level * EnemyEachLevel, before the clamp.
    std::int64_t LevelEnemyCount(std::int32_t level) const;
    /// The highest zero-based level whose enemies the game can field and its record can hold, or -1
    /// when none can be fielded.
    std::int32_t HighestLevel() const;

    /// Sets zero-based `level` up: new armies, empty purse, meter moving, "play_level" events. The
    /// delayed release and celebration that the last level left pending are cancelled.
    void InitLevel(std::int32_t level);
    /// Stores the state, then applies its visibility.
    void SetState(GameState gameState);
    /// Applies the visibility of `currentGameState`.
    void OnStateChange();
    /// Ends the fight: banners, level advance and confetti on a win, celebration half a second later.
    void GameOver(bool isWin);
    /// Adds to the player's coins (may be negative; saturates) and refreshes the coin text.
    void AddMoney(std::int32_t money);
    /// Adds to the purse (saturates), refreshes the purse text and pops it.
    void AddTempMoney(std::int32_t money);
    /// Spawns one unit of that side and lays the side out again.
    void AddCharacterUnit(bool isAlly);
    /// Spawns `count` units of that side, then lays the side out once.
    void AddCharacterUnits(bool isAlly, std::int32_t count);
    /// Lays one side out in blocks (see the .cpp); every unit of the side goes idle.
    void ResetUnitPosition(bool isAlly);
    /// Destroys every unit in the scene (the dead and any free soldier included); empties the lists.
    void DestroyAllRemainingUnit();
    /// Spawns the soldiers the player owns.
    void CreateSavedUnitFromData();
    /// Spawns the level's enemies (LevelEnemyCount), at most kMaxArmySize.
    void CreateEnemyLevel(std::int32_t level);

    void OnClickFight();
    void OnClickBuyUnit();
    void OnClickGameOverNext();
    /// Every unit plays its preparation.
    void OnPrepareToStartFight();
    /// Releases both armies with the frozen meter position; a side with nobody in it loses at once.
    void OnFightStart();
    /// Binds every unit to this controller and to the death handler.
    void AddAllUnitEvent();
    void UpdateUnitCountText();
    void UpdateMoneyText();
    void UpdatePriceText();

    // ---- bus listener ----------------------------------------------------------------------------
    /// Shows the bottom banner on "Service.INIT_AD_DONE"; ignores every other event.
    void OnEventRaise(std::string_view gameEvent, const Qarn::EventParam& param) override;
    /// True while the controller's own object is active.
    bool IsActive() override;

protected:
    /// Throws std::logic_error naming the first scene field left unset (every one must be provided).
    void CheckSceneFields() const;
    void Awake() override;
    void Start() override;

private:
    void OnClickShowAdsX3();
    void OnClickShowAdsBuyUnit();
    /// Shows a rewarded ad; `reward` applies when the ad's reward comes while `grantable` holds for
    /// the game's state then, and is refused otherwise.
    void ShowRewardAd(Engine::Button* offer, bool (*grantable)(GameState), const char* kind,
                      std::string eventName, void (GameController::*reward)());
    void TriplePurse();
    void AddFreeSoldier();
    void OnClickReplayFight();
    void CelebrateEveryone();
    void OnUnitDead(CharacterMelee& unit);
    void EndFightIfASideIsEmpty();
    void SpawnUnit(bool isAlly);
    void RefreshBuyButtons();
    /// The secure store of the services controller; none without one.
    Qarn::IDataService* SecureStore();
    /// Writes `pendingReward` to the secure store (durable at the next save).
    void StorePendingReward();
    /// Saves the record and every other change since the last save in one commit.
    void SaveCheckpoint();
    /// At start-up: pays a purse that a killed app left unpaid and drops an ad that never earned.
    void SettleInterruptedRewards();
    void PushEvent(std::string_view eventName, float value, std::string_view key = {},
                   std::int32_t number = 0);

    std::int32_t m_RestoredSoldiers = 0;  // free soldiers a killed app's attempt earned, for the next set-up
};

}  // namespace ArmyBattle
