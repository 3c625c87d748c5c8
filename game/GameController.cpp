/*
 * Runs a level from set-up through the fight to the payout, and keeps the player's coins, army and
 * pending rewards in step with it. The state goes from Init to PrepareToFight, Fighting and
 * GameOver, and InitLevel starts the round again. A living unit stands in listUnit and in the list
 * of its side; its death takes it out of both, and an emptied side ends the fight. Lasting
 * progress sits in the pooled player record, while pendingReward holds what a restart must still
 * settle. Changes to it reach the store through StorePendingReward and are made durable by a
 * checkpoint.
 */
#include "game/GameController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "frame/EventList.h"
#include "frame/Pool.h"
#include "game/ArmyLayout.h"
#include "game/CharacterMelee.h"
#include "game/Confetti.h"
#include "game/EffectCoin.h"
#include "game/EffectController.h"
#include "game/GameSound.h"
#include "game/StrengthBar.h"
#include "game/ValueConfig.h"
#include "persistence/DataController.h"
#include "persistence/IDataService.h"
#include "persistence/PlayerSecret.h"
#include "persistence/StoredRecord.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/Tween.h"
#include "platform/core/World.h"
#include "platform/world/Button.h"
#include "platform/world/Widget.h"
#include "services/ServicesController.h"
#include "services/ads/IAdsService.h"

namespace ArmyBattle {

// Indexed by RatingIndex, so the order runs from the worst rating to the best and the count must
// match its results, 0 to 4.
const std::array<std::string, 5> GameController::handStrengthText = {"Oops!", "Good", "Great", "Awesome",
                                                                     "Perfect"};

namespace {
// Displayed levels 1 to 50 also get a numbered event of their own.
constexpr std::int32_t kNumberedLevelEvents = 50;
// The time between the fight button and the release, during which the state is PrepareToFight and
// the rating word rises.
constexpr float kFightDelaySeconds = 1.0f;
constexpr float kCelebrateDelaySeconds = 0.5f;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Brings a 64-bit result back to 32 bits by stopping at the nearest limit: 2147483647 + 1 stays
// 2147483647 instead of wrapping to a negative number.
std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), kInt32Max));
}

// The one-based level the player sees.
std::int32_t Displayed(std::int32_t level) {
    return Saturate(std::int64_t{level} + 1);
}

// `count` within [0, kMaxArmySize]; a count beyond the bound is reported.
std::int32_t FieldableCount(std::int64_t count, const char* what) {
    if (count > kMaxArmySize) {
        Engine::Log::Warning(std::string(what) + " beyond the most the game fields, " +
                             std::to_string(kMaxArmySize) + ": " + std::to_string(count));
        return kMaxArmySize;
    }
    // A negative count becomes 0 without a warning, because stored soldier counts and levels may
    // be negative.
    return static_cast<std::int32_t>(std::max<std::int64_t>(count, 0));
}

// Accepts null, so callers can pass optional objects without a check of their own.
void SetShown(Engine::GameObject* object, bool shown) {
    if (object)
        object->SetActive(shown);
}

// Finds the entry by address and keeps the order of the rest; a unit that is not listed changes
// nothing.
void Erase(GameController::UnitList& list, const CharacterMelee* unit) {
    auto it = std::find_if(list.begin(), list.end(),
                           [unit](const Engine::Ref<CharacterMelee>& entry) { return entry.Raw() == unit; });
    if (it != list.end())
        list.erase(it);
}
}  // namespace

// ---- creation ---------------------------------------------------------------------------------------

void GameController::CheckSceneFields() const {
    // Lists the references that later code uses without a null check. The services, effect and
    // data controllers are absent because they are looked up in Awake and tested at each use.
    const std::pair<const char*, const void*> fields[] = {
        {"valueConfig", valueConfig},
        {"groupInit", groupInit},
        {"groupFighting", groupFighting},
        {"groupGameOver", groupGameOver},
        {"groupUnitCount", groupUnitCount},
        {"strengthBar", strengthBar},
        {"effectStrengthBar", effectStrengthBar},
        {"confetti", confetti},
        {"allyGroup", allyGroup},
        {"buttonFight", buttonFight},
        {"buttonBuy", buttonBuy},
        {"buttonReplayFight", buttonReplayFight},
        {"buttonShowAdsX3", buttonShowAdsX3},
        {"buttonShowAdsBuyUnit", buttonShowAdsBuyUnit},
        {"textBuyCost", textBuyCost},
        {"textCurrentMoney", textCurrentMoney},
        {"textCurrentLevelMoney", textCurrentLevelMoney},
        {"textUnitCount", textUnitCount},
        {"textEnemyCount", textEnemyCount},
        {"textLevel", textLevel},
        {"gameOverWin", gameOverWin},
        {"gameOverLost", gameOverLost},
        {"gameOverButonNext", gameOverButonNext},
    };
    for (const auto& [name, field] : fields)
        if (!field)
            throw std::logic_error(std::string("GameController: the scene field ") + name + " is not set");
    // The layout's block number indexes this list, so a short list or a null entry would fail only
    // when the enemies are placed.
    if (enemyGroup.size() < 3 || std::find(enemyGroup.begin(), enemyGroup.end(), nullptr) != enemyGroup.end())
        throw std::logic_error("GameController: the scene field enemyGroup needs 3 enemy blocks");
    if (!unitTemplate)
        throw std::logic_error("GameController: the scene field unitTemplate is not set");
}

// The field check comes first, because the lines after it use valueConfig and the buttons
// directly. The player record is then repaired before Start builds anything from it.
void GameController::Awake() {
    CheckSceneFields();
    playerSecret = Qarn::Pool::Get<Qarn::PlayerSecret>();
    servicesController = GetWorld().FindObjectOfType<Qarn::ServicesController>(true);
    effectController = GetWorld().FindObjectOfType<EffectController>(true);
    dataController = GetWorld().FindObjectOfType<Qarn::DataController>(true);

    // A negative soldier count is kept: the army fields none, and the price follows it.
    if (playerSecret->money < 0)
        playerSecret->money = valueConfig->StartGold;
    // Zero stands for a count that was not set yet and becomes the starting army. A negative
    // balance is replaced in the same way above, while a balance of 0 is kept as a spent purse.
    if (playerSecret->currentUnitCount == 0)
        playerSecret->currentUnitCount = valueConfig->StartNumberAlly;
    if (playerSecret->currentUnitCount > kMaxArmySize)
        playerSecret->currentUnitCount = FieldableCount(playerSecret->currentUnitCount, "Soldier count");

    buttonFight->onClick.AddListener([this] { OnClickFight(); });
    buttonBuy->onClick.AddListener([this] { OnClickBuyUnit(); });
    buttonShowAdsX3->onClick.AddListener([this] { OnClickShowAdsX3(); });
    buttonShowAdsBuyUnit->onClick.AddListener([this] { OnClickShowAdsBuyUnit(); });
    buttonReplayFight->onClick.AddListener([this] { OnClickReplayFight(); });
    gameOverButonNext->onClick.AddListener([this] { OnClickGameOverNext(); });

    Engine::Tween::Scale(buttonFight->GetTransform(), {1.2f, 1.2f, 1.2f}, 0.5f)
        .SetLoops(-1, Engine::LoopType::Yoyo);
}

void GameController::Start() {
    SetShown(&effectStrengthBar->GetGameObject(), false);
    SetShown(groupUnitCount, false);
    DestroyAllRemainingUnit();
    UpdateUnitCountText();
    UpdatePriceText();
    UpdateMoneyText();
    // Must come before InitLevel, which takes over the soldiers restored here and then overwrites
    // their count in the pending record.
    SettleInterruptedRewards();
    InitLevel(playerSecret->level);
}

bool GameController::IsActive() {
    return GetGameObject().ActiveInHierarchy();
}

// A value on a boundary belongs to the higher rating: 0.4 gives 1, 0.85 gives 3, and 0.9 gives 4.
std::size_t GameController::RatingIndex(float q) {
    if (q < 0.4f)
        return 0;
    if (q < 0.6f)
        return 1;
    if (q < 0.8f)
        return 2;
    if (q < 0.9f)
        return 3;
    return 4;
}

int GameController::RatingFontSize(std::size_t ratingIndex) {
    return ratingIndex == 4 ? 150 : 100;
}

// ---- economy ----------------------------------------------------------------------------------------

std::int32_t GameController::CurrentPrice() const {
    // The starting army size costs 30 and each soldier above it adds 40, so two more make it 110.
    // One below the start would give -10, which is raised to 0.
    std::int64_t extra = std::int64_t{playerSecret->currentUnitCount} - valueConfig->StartNumberAlly;
    return Saturate(std::max<std::int64_t>(0, 30 + 40 * extra));
}

// Computed in 64 bits so that extreme stored levels cannot overflow. The result may be negative
// for levels below the first; FieldableCount turns that into no enemies.
std::int64_t GameController::LevelEnemyCount(std::int32_t level) const {
    return std::int64_t{valueConfig->StartNumberEnemy} + std::int64_t{level} * valueConfig->EnemyEachLevel;
}

// Solves LevelEnemyCount for the last level that fits. With room for 95 more enemies and 10 added
// per level, the result is 9, since 90 fits and 100 does not. A result of -1 means that not even
// level 0 fits.
std::int32_t GameController::HighestLevel() const {
    const std::int64_t room = std::int64_t{kMaxArmySize} - valueConfig->StartNumberEnemy;
    if (room < 0)
        return -1;
    // A level beyond the stored record's bound would be brought back to it at the next start.
    std::int64_t highest = kMaxLevel;
    // Without growth from level to level there is nothing to divide by, and the record's own bound
    // is the limit.
    if (valueConfig->EnemyEachLevel > 0)
        highest = std::min(highest, room / valueConfig->EnemyEachLevel);
    return static_cast<std::int32_t>(highest);
}

// The ad offer depends on the balance alone, while buying also needs a free place in the army.
// Call it after a change to the coins or the soldier count, as both decide the outcome.
void GameController::RefreshBuyButtons() {
    std::int32_t price = CurrentPrice();
    SetShown(&buttonShowAdsBuyUnit->GetGameObject(), playerSecret->money < price);
    buttonBuy->interactable = playerSecret->money >= price && playerSecret->currentUnitCount < kMaxArmySize;
}

// Changes the record in memory and the label; saving is left to the caller. A negative amount
// takes coins away.
void GameController::AddMoney(std::int32_t money) {
    playerSecret->money = Saturate(std::int64_t{playerSecret->money} + money);
    textCurrentMoney->text = std::to_string(playerSecret->money);
}

// Collects coins for the running attempt, apart from the player's balance until Next pays them.
// InitLevel passes 0 to refresh the label without the sound.
void GameController::AddTempMoney(std::int32_t money) {
    currentLevelMoney = Saturate(std::int64_t{currentLevelMoney} + money);
    textCurrentLevelMoney->text = std::to_string(currentLevelMoney);
    if (money > 0)
        PlaySound(SoundEffect::PursePop);
    Engine::Transform& transform = textCurrentLevelMoney->GetTransform();
    // Kills in quick succession restart the pop from 1.4; without this, the earlier tween would
    // still be changing the same scale.
    Engine::Tween::KillAll(transform);
    transform.SetLocalScale({1.4f, 1.4f, 1.4f});
    Engine::Tween::Scale(transform, {1, 1, 1}, 0.2f);
}

void GameController::UpdateUnitCountText() {
    textUnitCount->text = "Ally: " + std::to_string(listAlly.size());
    textEnemyCount->text = "Enemy: " + std::to_string(listEnemy.size());
}

void GameController::UpdateMoneyText() {
    textCurrentMoney->text = std::to_string(playerSecret->money);
}

void GameController::UpdatePriceText() {
    textBuyCost->text = std::to_string(CurrentPrice());
}

// An empty key sends the event without parameters, in which case number is ignored. Without a
// services controller the event is dropped.
void GameController::PushEvent(std::string_view eventName, float value, std::string_view key,
                               std::int32_t number) {
    if (!servicesController)
        return;
    Qarn::AnalyticParamsPtr param;
    if (!key.empty())
        param = std::make_shared<Qarn::AnalyticParams>(Qarn::AnalyticParams{{std::string(key), number}});
    servicesController->PushEvent(eventName, value, std::move(param));
}

// ---- checkpoints ------------------------------------------------------------------------------------

Qarn::IDataService* GameController::SecureStore() {
    // Null means that there is no place to keep rewards, and the callers then skip storing while
    // the game goes on.
    return servicesController ? servicesController->DataSecure() : nullptr;
}

// Puts the record into the store but does not make it durable; callers that must survive a sudden
// stop follow it with SaveCheckpoint.
void GameController::StorePendingReward() {
    if (Qarn::IDataService* store = SecureStore())
        store->SetObject(PendingReward::KEY, pendingReward);
}

void GameController::SaveCheckpoint() {
    if (dataController)
        dataController->SaveCheckpoint();
}

void GameController::SettleInterruptedRewards() {
    Qarn::IDataService* store = SecureStore();
    if (!store)
        return;
    // An unreadable entry is kept aside and reported, and nothing is paid from it.
    pendingReward = Qarn::LoadRecordOrDefaults<PendingReward>(*store, PendingReward::KEY, "pending reward");
    // Only this controller writes the record; a value it never writes is brought within range, and the
    // rest of the record still counts.
    const PendingReward stored = pendingReward;
    // The copy taken above keeps the values as they were read, so the comparison can detect a
    // correction and the warning can show the original numbers.
    pendingReward.purse = std::max(pendingReward.purse, 0);
    pendingReward.soldiers = std::clamp(pendingReward.soldiers, 0, kMaxArmySize);
    pendingReward.rewardsGranted = std::max(pendingReward.rewardsGranted, 0);
    if (pendingReward.purse != stored.purse || pendingReward.soldiers != stored.soldiers ||
        pendingReward.rewardsGranted != stored.rewardsGranted)
        Engine::Log::Warning("The stored pending reward was out of range and is brought within it: purse " +
                             std::to_string(stored.purse) + ", soldiers " + std::to_string(stored.soldiers) +
                             ", rewards granted " + std::to_string(stored.rewardsGranted));
    // Free soldiers stay pending: they join the attempt that this start sets up.
    m_RestoredSoldiers = pendingReward.soldiers;
    // Restored soldiers alone need no write here, because InitLevel stores the record again once
    // they are placed.
    if (pendingReward.showing.empty() && pendingReward.purse == 0)
        return;
    if (!pendingReward.showing.empty())
        Engine::Log::Warning("A rewarded ad was interrupted before it earned its reward: " +
                             pendingReward.showing);
    if (pendingReward.purse > 0) {
        Engine::Log::Info("Paying the purse of the level that ended before the app stopped: " +
                          std::to_string(pendingReward.purse));
        // The payment and the clearing of the purse both happen before the one checkpoint below.
        // Saving between them could pay the same purse again after a restart.
        AddMoney(pendingReward.purse);
    }
    pendingReward.showing.clear();
    pendingReward.purse = 0;
    StorePendingReward();
    SaveCheckpoint();
}

// ---- states -----------------------------------------------------------------------------------------

void GameController::SetState(GameState gameState) {
    // The new value must be set before the call, since OnStateChange reads it to choose what is
    // visible.
    currentGameState = gameState;
    OnStateChange();
}

void GameController::OnStateChange() {
    // Waiting for the release keeps the set-up group on screen, which is why OnClickFight hides
    // its two buttons one by one.
    bool init = currentGameState == GameState::Init || currentGameState == GameState::PrepareToFight;
    bool fighting = currentGameState == GameState::Fighting;
    bool over = currentGameState == GameState::GameOver;
    SetShown(groupInit, init);
    SetShown(groupFighting, fighting);
    SetShown(groupGameOver, over);
    // The balance is hidden through its label's parent, which takes the whole display with it. The
    // attempt's own coins show during the fight and on the result screen, so both amounts are
    // visible at the end.
    if (Engine::Transform* coinDisplay = textCurrentMoney->GetTransform().Parent())
        SetShown(&coinDisplay->GetGameObject(), !fighting);
    SetShown(&textCurrentLevelMoney->GetGameObject(), fighting || over);
}

// ---- level set-up -----------------------------------------------------------------------------------

void GameController::InitLevel(std::int32_t level) {
    // Calls due for the last level would release or cheer the new armies.
    CancelInvoke("OnFightStart");
    CancelInvoke("CelebrateEveryone");
    SetState(GameState::Init);
    // Hidden by the fight button until the release, which may not have come.
    SetShown(&buttonBuy->GetGameObject(), true);
    SetShown(&buttonFight->GetGameObject(), true);
    confetti->isShowingConfetti = false;
    textLevel->text = "Level " + std::to_string(Displayed(level));
    strengthBar->isActive = true;
    currentLevelMoney = 0;
    AddTempMoney(0);
    // Has to run before any unit is created, because it removes every CharacterMelee found in the
    // world and would take the new ones too.
    DestroyAllRemainingUnit();
    CreateSavedUnitFromData();
    // A free soldier serves one attempt: this one gets only those that a killed app's attempt earned.
    pendingReward.soldiers = std::exchange(m_RestoredSoldiers, 0);
    // Relies on the saved army being in listAlly already. With two places left and five restored
    // soldiers, two join. The exchange above has emptied m_RestoredSoldiers, so a later attempt
    // does not receive them again.
    pendingReward.soldiers = std::min(pendingReward.soldiers,
                                      std::max(0, kMaxArmySize - static_cast<std::int32_t>(listAlly.size())));
    if (pendingReward.soldiers > 0)
        AddCharacterUnits(true, pendingReward.soldiers);
    // Written even when the count is 0, so that soldiers of the previous attempt do not remain in
    // the store.
    StorePendingReward();
    CreateEnemyLevel(level);
    RefreshBuyButtons();
    PushEvent("play_level", static_cast<float>(Displayed(level)), "level", Displayed(level));
    // The level is zero-based here: 49 sends play_level_50, and 50 sends no numbered event.
    if (level < kNumberedLevelEvents)
        PushEvent("play_level_" + std::to_string(level + 1), 1);
}

void GameController::DestroyAllRemainingUnit() {
    // Removal waits for the end of the frame; switched off now, the old units neither walk, touch nor
    // fight among the new ones meanwhile.
    for (CharacterMelee* unit : GetWorld().FindObjectsOfType<CharacterMelee>(true)) {
        unit->isFighting = false;
        unit->GetGameObject().SetActive(false);
        Engine::Destroy(unit->GetGameObject());
    }
    // Emptied at once although the objects go later, so the counts and the layout that follow see
    // the new units alone.
    listUnit.clear();
    listAlly.clear();
    listEnemy.clear();
}

void GameController::CreateSavedUnitFromData() {
    AddCharacterUnits(true, FieldableCount(playerSecret->currentUnitCount, "Soldier count"));
}

void GameController::CreateEnemyLevel(std::int32_t level) {
    AddCharacterUnits(false, FieldableCount(LevelEnemyCount(level), "Enemy count"));
}

void GameController::AddCharacterUnit(bool isAlly) {
    AddCharacterUnits(isAlly, 1);
}

// The layout places every unit of the side, so it runs once for the whole batch.
void GameController::AddCharacterUnits(bool isAlly, std::int32_t count) {
    // With a count of 0 no unit is made, but the layout and both labels are still brought up to
    // date.
    for (std::int32_t i = 0; i < count; ++i)
        SpawnUnit(isAlly);
    ResetUnitPosition(isAlly);
    UpdateUnitCountText();
    UpdatePriceText();
}

void GameController::SpawnUnit(bool isAlly) {
    Engine::GameObject& copy = unitTemplate.Instantiate();
    auto* unit = copy.GetComponent<CharacterMelee>();
    Engine::Transform& transform = copy.GetTransform();
    // Enemies start under the first block; ResetUnitPosition moves them to the block that the
    // layout assigns.
    transform.SetParent(isAlly ? allyGroup : enemyGroup[0], true);
    transform.SetLocalRotation(Engine::kQuaternionIdentity);
    unit->isEnemy = !isAlly;
    (isAlly ? listAlly : listEnemy).emplace_back(unit);
    // Each unit is entered twice, here and in its side's list. OnUnitDead must remove it from
    // both, or a side would never count as empty.
    listUnit.emplace_back(unit);
}

// Lays a side out in blocks (see ArmyLayout.h).
void GameController::ResetUnitPosition(bool isAlly) {
    UnitList& list = isAlly ? listAlly : listEnemy;
    // The slots depend on the size of the whole side, so adding one soldier can move those already
    // standing.
    const int n = static_cast<int>(list.size());
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i) {
        CharacterMelee* unit = list[static_cast<std::size_t>(i)].Get();
        // A unit that no longer exists leaves its slot empty, and the others keep the slots of
        // their own index.
        if (!unit)
            continue;
        const ArmySlot slot = ArmyLayoutSlot(i, n, isAlly);
        Engine::Transform& transform = unit->GetTransform();
        if (!isAlly) {
            Engine::Transform* block = enemyGroup[static_cast<std::size_t>(slot.block)];
            // The parent is settled before the rotation and position below, since both are
            // relative to it.
            if (transform.Parent() != block)
                transform.SetParent(block, true);
            transform.SetLocalRotation(Engine::kQuaternionIdentity);
        }
        transform.SetLocalPosition(slot.localPosition);
        unit->SetIsBigUnit(slot.big);
    }
    // Puts the whole side into idle, not just the new units. A caller that adds a soldier while
    // the army stands ready must therefore prepare it again.
    for (const auto& entry : list)
        if (CharacterMelee* unit = entry.Get())
            unit->SetIdle();
}

// ---- buttons ----------------------------------------------------------------------------------------

void GameController::OnClickBuyUnit() {
    // Taken before the count goes up, because the price follows the count: the buyer pays 30 at
    // the starting size, and the next soldier costs 70.
    std::int32_t price = CurrentPrice();
    // Tested again here, so the purchase does not depend on the button's state being current.
    if (playerSecret->money < price || playerSecret->currentUnitCount >= kMaxArmySize)
        return;
    playerSecret->money -= price;
    UpdateMoneyText();
    playerSecret->currentUnitCount += 1;
    AddCharacterUnit(true);
    RefreshBuyButtons();
    PushEvent("click_buy_unit", 1);
}

// Stops the meter, shows the rating and schedules the release. The meter's position is read here
// for the rating and again in OnFightStart for the units.
void GameController::OnClickFight() {
    SetState(GameState::PrepareToFight);
    SetShown(&buttonBuy->GetGameObject(), false);
    SetShown(&buttonFight->GetGameObject(), false);
    strengthBar->isActive = false;
    // The rating runs against the meter: a position of 0.05 gives 0.95 and the top word, while 0.7
    // gives 0.3 and the lowest.
    float q = 1.0f - strengthBar->percentage();

    Engine::Text* label = effectStrengthBar->labelText;
    std::size_t rating = RatingIndex(q);
    label->fontSize = RatingFontSize(rating);
    label->text = handStrengthText[rating];
    effectStrengthBar->ShowEffect();

    OnPrepareToStartFight();
    // The name must match the one InitLevel cancels; otherwise a level set up during the wait
    // would have its new units released by the old call.
    Invoke("OnFightStart", kFightDelaySeconds, [this] { OnFightStart(); });
    PushEvent("click_fight", 1);
    PushEvent("strength_bar_value", q);
}

void GameController::OnPrepareToStartFight() {
    for (const auto& entry : listUnit)
        if (CharacterMelee* unit = entry.Get())
            unit->PrepareFight();
}

void GameController::OnFightStart() {
    SetState(GameState::Fighting);
    SetShown(&buttonBuy->GetGameObject(), true);
    SetShown(&buttonFight->GetGameObject(), true);
    // The death handlers are attached before any unit starts to fight, so no death goes unheard.
    // Doing it at the release also covers a soldier added during the wait.
    AddAllUnitEvent();
    float p = strengthBar->percentage();
    // Releasing can kill nobody (no contact has been counted yet), so the list stays as it is.
    for (const auto& entry : listUnit)
        if (CharacterMelee* unit = entry.Get())
            unit->StartFight(p, damageMultiplier);
    // No death will ever decide a fight that a side entered with nobody.
    EndFightIfASideIsEmpty();
}

void GameController::AddAllUnitEvent() {
    for (const auto& entry : listUnit) {
        CharacterMelee* unit = entry.Get();
        if (!unit)
            continue;
        unit->gameController = this;
        // The callback holds a handle instead of a plain pointer, so a unit that has been
        // destroyed is found missing and not used.
        Engine::Ref<CharacterMelee> handle(unit);
        unit->onDead = [this, handle] {
            if (CharacterMelee* dead = handle.Get())
                OnUnitDead(*dead);
        };
    }
}

// Takes the unit out of the lists before the end of the fight is checked, since that check looks
// at nothing but their sizes. The survivors left in listUnit are the ones that celebrate.
void GameController::OnUnitDead(CharacterMelee& unit) {
    Erase(listUnit, &unit);
    PlaySoundAt(SoundEffect::Death, unit.screenPosition());
    if (unit.isEnemy) {
        // Added before EndFightIfASideIsEmpty runs, so the coins for the last enemy are part of
        // the purse that GameOver records.
        AddTempMoney(valueConfig->KillGold);
        Erase(listEnemy, &unit);
        if (effectController)
            effectController->StartEffectCoin(unit.screenPosition());
    } else {
        Erase(listAlly, &unit);
    }
    UpdateUnitCountText();
    EndFightIfASideIsEmpty();
}

void GameController::EndFightIfASideIsEmpty() {
    // Enemies are checked first, so a fight with nobody on either side counts as won.
    if (listEnemy.empty())
        GameOver(true);
    else if (listAlly.empty())
        GameOver(false);
}

void GameController::GameOver(bool isWin) {
    SetState(GameState::GameOver);
    PlaySound(isWin ? SoundEffect::WinFanfare : SoundEffect::Loss);
    // The level advances here and not at Next, so a win is kept even if the app stops on the
    // result screen. A loss leaves the level as it is.
    if (isWin) {
        // The last level the record's bound holds is played again and again.
        playerSecret->level = std::min(Saturate(std::int64_t{playerSecret->level} + 1), kMaxLevel);
        confetti->StartEffect();
    }
    Invoke("CelebrateEveryone", kCelebrateDelaySeconds, [this] { CelebrateEveryone(); });
    SetShown(gameOverWin, isWin);
    SetShown(gameOverLost, !isWin);
    SetShown(&buttonShowAdsX3->GetGameObject(), true);
    Engine::Transform& banner = (isWin ? gameOverWin : gameOverLost)->GetTransform();
    // The banner is reused, so an earlier tween is stopped and the scale set back to 1 before it
    // grows to 1.5 again.
    Engine::Tween::KillAll(banner);
    banner.SetLocalScale({1, 1, 1});
    Engine::Tween::Scale(banner, {1.5f, 1.5f, 1.5f}, 0.5f);

    // The attempt is over (its free soldiers with it); its purse waits for Next.
    pendingReward.purse = currentLevelMoney;
    pendingReward.soldiers = 0;
    StorePendingReward();
    // Commits the result together with the unpaid purse. If the app stops before Next, the
    // following start pays that purse through SettleInterruptedRewards.
    SaveCheckpoint();
}

void GameController::CelebrateEveryone() {
    for (const auto& entry : listUnit)
        if (CharacterMelee* unit = entry.Get())
            unit->Celebrate();
}

void GameController::OnClickGameOverNext() {
    if (servicesController)
        servicesController->ShowFullAdsWithTime(fullAdsDelayTime, nullptr, nullptr);
    // Must come before InitLevel, which sets the attempt's coins back to 0.
    AddMoney(currentLevelMoney);
    // The paid coins and the cleared purse go to the store together, durable at its next save (by
    // whoever saves); until then a restart pays the purse instead.
    pendingReward.purse = 0;
    StorePendingReward();
    if (dataController)
        dataController->WriteRecord();
    // After a win the record already names the next level and after a loss the same one, so a
    // single call serves both.
    InitLevel(playerSecret->level);
    confetti->isShowingConfetti = false;
}

void GameController::OnClickReplayFight() {
    pendingReward.purse = 0;  // forfeited
    StorePendingReward();
    SaveCheckpoint();
    InitLevel(playerSecret->level);
    PushEvent("replay_level", 1, "level", Displayed(playerSecret->level));
}

void GameController::OnClickShowAdsX3() {
    // Tripling is granted on the result screen alone, where the purse is final and not yet paid.
    ShowRewardAd(
        buttonShowAdsX3, [](GameState state) { return state == GameState::GameOver; }, "x3",
        "show_reward_ads_x3_money", &GameController::TriplePurse);
}

// Until the release: a soldier granted during the wait joins the release with the others.
void GameController::OnClickShowAdsBuyUnit() {
    ShowRewardAd(
        buttonShowAdsBuyUnit,
        [](GameState state) { return state == GameState::Init || state == GameState::PrepareToFight; },
        "unit", "show_reward_ads_buy_unit", &GameController::AddFreeSoldier);
}

// An earned reward hides its offer; the reward applies, and its event reports the grant, only while
// the game is still where the offer was made. One that comes later is refused and reported by nothing
// but a warning: a soldier granted after the release would stand in the fight for ever, and a tripled
// purse after Next would pay a level already paid.
//
// The ad is noted as showing, durably, before it shows; the grant and the cleared note share one
// commit, so an app killed in between finds the note and grants nothing, and one killed after it
// finds the reward held (see PendingReward).
void GameController::ShowRewardAd(Engine::Button* offer, bool (*grantable)(GameState), const char* kind,
                                  std::string eventName, void (GameController::*reward)()) {
    if (!servicesController)
        return;
    // The kind is stored as text so that the next start can name the interrupted ad in its
    // warning.
    pendingReward.showing = kind;
    StorePendingReward();
    SaveCheckpoint();
    // The ad may end after this controller is gone. The handle then gives null, and the callbacks
    // return before touching the offer button.
    Engine::Ref<GameController> self(this);
    servicesController->ShowRewardAds(
        [self, offer, grantable, eventName = std::move(eventName), reward] {
            GameController* controller = self.Get();
            if (!controller)
                return;
            SetShown(&offer->GetGameObject(), false);
            controller->pendingReward.showing.clear();
            // Judged by the state at the time the reward arrives, not by the state when the button
            // was pressed.
            const bool granted = grantable(controller->currentGameState);
            if (granted) {
                (controller->*reward)();
                controller->pendingReward.rewardsGranted =
                    Saturate(std::int64_t{controller->pendingReward.rewardsGranted} + 1);
            } else
                Engine::Log::Warning("Reward ad: the game moved on, reward not given: " + eventName);
            controller->StorePendingReward();
            // The reward, its count and the cleared note are all in place before this single
            // commit, so a stop cannot separate them. The event goes out afterwards, and just for
            // a granted reward.
            controller->SaveCheckpoint();
            if (granted)
                controller->PushEvent(eventName, 1);
        },
        [self] {
            if (GameController* controller = self.Get()) {
                // No reward was given, so the cleared note may wait for the next save. A stop
                // before that costs one warning at the next start and changes no balance.
                controller->pendingReward.showing.clear();
                controller->StorePendingReward();
            }
        });
}

void GameController::TriplePurse() {
    // Adds twice the purse to what is there: 50 coins gain 100 and become 150. The doubling is
    // done in 64 bits, so a very large purse stops at the limit instead of overflowing.
    AddTempMoney(Saturate(2 * std::int64_t{currentLevelMoney}));
    PlaySound(SoundEffect::RewardX3);
    pendingReward.purse = currentLevelMoney;  // what Next pays, or a restart
}

void GameController::AddFreeSoldier() {
    // Counts the soldiers on the field and not the saved number, because free soldiers are not
    // part of the saved army.
    if (static_cast<std::int32_t>(listAlly.size()) >= kMaxArmySize) {
        Engine::Log::Warning("Free soldier: the army is as large as the game fields");
        return;
    }
    // The saved soldier count stays unchanged, so the free soldier neither raises the price nor
    // returns in the next attempt.
    AddCharacterUnit(true);
    pendingReward.soldiers += 1;  // for this attempt, a restarted one included
    // Setting the army out again stood it idle; during the wait it stands ready for the release.
    if (currentGameState == GameState::PrepareToFight)
        for (const auto& entry : listAlly)
            if (CharacterMelee* unit = entry.Get())
                unit->PrepareFight();
}

// ---- bus ------------------------------------------------------------------------------------------

void GameController::OnEventRaise(std::string_view gameEvent, const Qarn::EventParam&) {
    // The banner is requested once the ad service reports that it is ready; other events on the
    // bus are ignored.
    if (gameEvent != Qarn::EventList::Service::INIT_AD_DONE || !servicesController)
        return;
    if (Qarn::IAdsService* ads = servicesController->Ads()) {
        ads->Load(Qarn::AdsEnum::BANNER_BOTTOM, nullptr);
        ads->Show(Qarn::AdsEnum::BANNER_BOTTOM, nullptr);
    }
}

}  // namespace ArmyBattle
