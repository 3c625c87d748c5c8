/*
 * Looks up the game controller and the services controller in the world, reads the user's group
 * for the first configured test and writes two settings into the game controller: the bar speed
 * and the ad interval. If a cheat panel exists, it then registers a drop-down whose callback can
 * run long after Start has returned. A missing controller or an empty test list ends Start before
 * any game setting is changed.
 */
#include "game/ABTestController.h"

#include <memory>
#include <string>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "frame/Controllers.h"
#include "game/GameController.h"
#include "game/StrengthBar.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "services/IAnalyticABTestService.h"
#include "services/ServicesController.h"

namespace ArmyBattle {

void ABTestController::Start() {
    gameController = GetWorld().FindObjectOfType<GameController>();
    servicesController = GetWorld().FindObjectOfType<Qarn::ServicesController>();
    if (!gameController || !servicesController)
        return;
    const auto& tests = servicesController->config.abTestConfigs;
    if (tests.empty())
        return;

    const Qarn::ABTestConfig& test = tests.front();
    Qarn::IAnalyticABTestService* abTest = servicesController->ABTest();
    // With no A/B service the group is 0, which selects the 30-second interval.
    std::int32_t group = abTest ? abTest->GetValue(test.KeyName, 0) : 0;
    if (gameController->strengthBar)
        gameController->strengthBar->barSpeed = kBarSpeed;
    float delay = group == 0 ? kDelayGroupZero : kDelayOtherGroups;
    gameController->fullAdsDelayTime = delay;

    QarnModules::CheatCode* panel = QarnModules::ModuleController::cheatCode.Get();
    if (!panel)
        return;
    // The picked group is shown as read from the registered services controller, as the panel's other
    // readers see it.
    Qarn::ServicesController* registered = Qarn::Controllers::Get<Qarn::ServicesController>();
    Qarn::IAnalyticABTestService* shown = registered ? registered->ABTest() : abTest;
    std::int32_t picked = shown ? shown->GetValue(test.KeyName, 0) : group;
    // The callback holds a checked reference, not the raw pointer, because the game controller may
    // be gone by the time a group is picked.
    Engine::Ref<GameController> game(gameController);
    panel->AddCheatCodeButtonWithDropdown(
        test.KeyName,
        [game, delay](QarnModules::CheatCodeParam& param) {
            Engine::Log::Info("AB test group picked: " + std::to_string(param.dropdownParam.value));
            // Picking a group only shows it: the interval keeps following the user's drawn group.
            if (GameController* controller = game.Get())
                controller->fullAdsDelayTime = delay;
        },
        test.ListEventsAB, picked);
}

}  // namespace ArmyBattle
