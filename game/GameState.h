#pragma once
// The phases of one level, in the order a fight goes through them.

#include <cstdint>

namespace ArmyBattle {

enum class GameState : std::int32_t {
    Init = 0,            // a level is set up; the player may buy soldiers and press the fight button
    PrepareToFight = 1,  // the fight button was pressed; the rating word shows; both armies wait a second
    Fighting = 2,        // both armies fight
    GameOver = 3,        // one army has no living unit left; the win or the loss banner shows
};

}  // namespace ArmyBattle
