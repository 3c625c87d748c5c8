#pragma once

#include <optional>

#include "frame/Pool.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Random.h"
#include "platform/headless/HeadlessHost.h"
#include "services/ServiceData.h"

namespace BenchSupport {

/// The record of a player at level 30 who owns `soldiers` and no coins.
inline Qarn::PlayerSecret Level30Record(int soldiers) {
    Qarn::PlayerSecret record;
    record.money = 0;
    record.level = 29;
    record.currentUnitCount = soldiers;
    return record;
}

/// Seeds the engine's generator, pools a level-30 record with `soldiers` and a fresh service record,
/// and sets the game's scene up on a new headless host, one frame in: FIGHT is the next step. The
/// host is the caller's, so that it decides when the scene ends.
inline ArmyBattle::GameScene SetUpLevel30(std::optional<Engine::HeadlessHost>& host,
                                          const ArmyBattle::GameTuning& tuning, int soldiers, int seed,
                                          bool persistPlayerData) {
    Engine::Random::InitState(seed);
    Qarn::Pool::Set<Qarn::PlayerSecret>(Level30Record(soldiers));
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    host.emplace();
    ArmyBattle::GameScene scene;
    host->LoadScene([&] {
        scene = ArmyBattle::BuildGameScene({.tuning = tuning,
                                            .servicesConfig = Qarn::ServicesConfig{},
                                            .persistPlayerData = persistPlayerData});
    });
    host->Frame();
    return scene;
}

}  // namespace BenchSupport
