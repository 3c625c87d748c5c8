/*
 * Fills the developer cheat panel with the game's entries and carries out what the player of the
 * panel asks for. Awake looks up the game and services controllers once and hands their raw
 * pointers to the callbacks, so both objects must still exist whenever the panel calls back. Typed
 * text passes through the parsing helpers, which return no value for text that is not a number,
 * and the callback then changes nothing. The soldier and level entries write the pooled player
 * record first and then call InitLevel, which rebuilds the field from it.
 */
#include "game/CheatCodeController.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "frame/Pool.h"
#include "game/GameController.h"
#include "game/StrengthBar.h"
#include "game/ValueConfig.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"
#include "services/ServicesController.h"

namespace ArmyBattle {

namespace {
using QarnModules::CheatCodeParam;
using QarnModules::CheatValue;
using QarnModules::InputParam;

// Makes a new field at each call, so no two entries share a value or a label.
std::vector<std::shared_ptr<InputParam>> OneField(CheatValue initial) {
    auto field = std::make_shared<InputParam>();
    field->value = std::move(initial);
    return {field};
}

// Reads the first field alone; an entry without fields gives an empty text, which goes through the
// same parsing as typed text.
std::string FieldText(const CheatCodeParam& param) {
    return param.inputParams.empty() ? std::string()
                                     : QarnModules::CheatValueText(param.inputParams[0]->value);
}

// The field as a whole number; a text that is not one changes nothing and is logged.
std::optional<std::int32_t> FieldInt(const CheatCodeParam& param) {
    std::string text = FieldText(param);
    // Parsed by the rules of the current culture, so the accepted notation follows that culture
    // and not a fixed one.
    auto value = Engine::Culture::Current().ParseInt32(text);
    if (!value)
        Engine::Log::Error(param.buttonText + ": not a whole number: " + text);
    return value;
}

std::optional<float> FieldFloat(const CheatCodeParam& param) {
    std::string text = FieldText(param);
    auto value = Engine::Culture::Current().ParseFloat(text);
    if (!value)
        Engine::Log::Error(param.buttonText + ": not a number: " + text);
    return value;
}

// Shows why a value was refused next to its field (cleared by the next accepted value) and logs it.
void Refuse(CheatCodeParam& param, std::string shown, const std::string& logged) {
    Engine::Log::Error(param.buttonText + ": " + logged);
    if (!param.inputParams.empty())
        param.inputParams[0]->label = std::move(shown);
}

// Removes the message that Refuse left beside the field; the typed value itself stays.
void Accept(CheatCodeParam& param) {
    if (!param.inputParams.empty())
        param.inputParams[0]->label.clear();
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}
}  // namespace

// The panel and the game controller are required, and without either nothing is registered. The
// services controller may be missing, since the one callback that uses it checks for null.
void CheatCodeController::Awake() {
    m_GameController = GetWorld().FindObjectOfType<GameController>();
    m_ServicesController = GetWorld().FindObjectOfType<Qarn::ServicesController>();
    QarnModules::CheatCode* panel = QarnModules::ModuleController::cheatCode.Get();
    if (!panel || !m_GameController) {
        Engine::Log::Error("CheatCodeController needs the cheat panel and the game controller in the scene");
        return;
    }
    // The callbacks capture these local pointers by value instead of this component, so they don't
    // reach through it when they run.
    GameController* game = m_GameController;
    Qarn::ServicesController* services = m_ServicesController;

    panel->AddCheatCodeButton("RESET Player Data!!!!!", [](CheatCodeParam&) {
        Engine::PlayerPrefs::DeleteAll();
        // Clearing the preferences alone would leave the old progress in the record in memory, so
        // that record is reset before quitting.
        Qarn::Pool::Get<Qarn::PlayerSecret>()->Init();
        // The quit path stores the record, now at its defaults.
        Engine::Application::Quit(0);
    });
    // The multiplier is handed to the units when they are released, so a change made during a
    // fight counts from the next release.
    panel->AddCheatCodeButtonWithInput(
        "Unit Damage Multiplier",
        [game](CheatCodeParam& param) {
            if (auto value = FieldFloat(param))
                game->damageMultiplier = *value;
        },
        OneField(game->damageMultiplier));
    panel->AddCheatCodeButtonWithInput(
        "Add Money",
        [game](CheatCodeParam& param) {
            if (auto value = FieldInt(param))
                game->AddMoney(*value);
        },
        OneField(std::int32_t{1000}));
    panel->AddCheatCodeButtonWithInput(
        "Add Ally Unit",
        [game](CheatCodeParam& param) {
            auto value = FieldInt(param);
            if (!value)
                return;
            // Negative amounts remove soldiers, down to a negative count (which fields none); the army
            // stops at the most the game fields.
            auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
            // The sum is taken in 64 bits: 10 soldiers plus a typed 2147483647 would overflow 32
            // bits, but here it is cut to kMaxArmySize.
            record->currentUnitCount = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{record->currentUnitCount} + *value,
                                         std::numeric_limits<std::int32_t>::min(), kMaxArmySize));
            // Rebuilding the level drops the running attempt along with the coins collected in it.
            game->InitLevel(record->level);
        },
        OneField(std::int32_t{10}));
    panel->AddCheatCodeButtonWithInput(
        "Set Level",
        [game](CheatCodeParam& param) {
            auto value = FieldInt(param);
            if (!value)
                return;
            // The field shows the one-based level the player sees; 0 and below give the levels below
            // the first, as stored records may hold them. Only the top is bounded: the game fields no
            // level with more enemies.
            const std::int32_t highest = game->HighestLevel() + 1;
            // HighestLevel is zero-based and gives -1 when even the first level is too large; the
            // limit is then 0, and a typed 1 is refused.
            if (*value > highest) {
                Refuse(param, "at most " + std::to_string(highest),
                       "level " + std::to_string(*value) + " is above " + std::to_string(highest) +
                           ", the last level with at most " + std::to_string(kMaxArmySize) + " enemies");
                return;
            }
            Accept(param);
            auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
            // A typed 50 is stored as 49. The subtraction is done in 64 bits because the smallest
            // 32-bit number minus one would overflow.
            record->level = static_cast<std::int32_t>(
                std::max<std::int64_t>(std::int64_t{*value} - 1, std::numeric_limits<std::int32_t>::min()));
            game->InitLevel(record->level);
        },
        OneField(std::int32_t{50}));
    panel->AddCheatCodeButtonWithInput(
        "Set Ads Delay",
        [game](CheatCodeParam& param) {
            // Read at the next press of Next, which passes it to the full-screen ad call.
            if (auto value = FieldInt(param))
                game->fullAdsDelayTime = static_cast<float>(*value);
        },
        OneField(game->fullAdsDelayTime));
    panel->AddCheatCodeButtonWithInput(
        "Strength Bar Speed",
        [game](CheatCodeParam& param) {
            auto value = FieldInt(param);
            if (value && game->strengthBar)
                game->strengthBar->barSpeed = static_cast<float>(*value);
        },
        OneField(game->strengthBar ? game->strengthBar->barSpeed : 0.0f));
    panel->AddCheatCodeButton("Toggle Ads", [services](CheatCodeParam& param) {
        if (!services)
            return;
        services->config.IsNoAds = !services->config.IsNoAds;
        // The button shows the opposite of the stored flag: IsNoAds true reads as "Enable Ads:
        // False".
        param.buttonText = std::string("Enable Ads: ") + TrueFalse(!services->config.IsNoAds);
    });
    panel->AddCheatCodeButton("Toggle Unit Count", [game](CheatCodeParam& param) {
        if (!game->groupUnitCount)
            return;
        // The state is read from the object at each press, so the toggle stays correct after
        // GameController::Start hides the group.
        bool show = !game->groupUnitCount->ActiveSelf();
        game->groupUnitCount->SetActive(show);
        param.buttonText = std::string("Show Unit Count: ") + TrueFalse(show);
    });
}

}  // namespace ArmyBattle
